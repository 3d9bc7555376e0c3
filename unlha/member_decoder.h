// Decoding one member's data with the lhasa library, which knows every
// method of the format. The data is checked against the stored length and
// CRC-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "unlha/byte_source.h"
#include "unlha/header_reader.h"

namespace vu::unlha {

// Hands the original bytes to `sink` in pieces (returning false stops with
// kErrorWrite). Returns 0, kErrorUnknownMethod, kErrorHuffman (the data
// ends before the stored length), kErrorChecksum, kErrorArchiveRead,
// kErrorMemory or kErrorWrite.
int DecodeMember(ByteSource& src, const MemberHeader& h,
                 const std::function<bool(const uint8_t*, size_t)>& sink);

}  // namespace vu::unlha
