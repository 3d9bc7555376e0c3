#include "unlha/member_decoder.h"

#include <lhasa.h>

#include <memory>
#include <string>
#include <vector>

#include "unlha/crc16.h"
#include "unlha/unlha.h"

namespace vu::unlha {
namespace {

// A decoder asks again after the data has ended only a few times before it
// stops; lhasa's -pm1- decoder asks on and on and makes output from nothing,
// which a lying original size would let fill the disk.
constexpr unsigned kMaxReadsPastEnd = 4096;

struct Input {
  ByteSource* src;
  uint64_t pos;
  uint64_t left;
  bool failed = false;
  unsigned reads_past_end = 0;
};

size_t ReadCompressed(void* buf, size_t len, void* data) {
  auto* in = static_cast<Input*>(data);
  if (in->left == 0) {
    ++in->reads_past_end;
    return 0;
  }
  if (len > in->left) len = static_cast<size_t>(in->left);
  if (len == 0) return 0;
  long long n = in->src->ReadAt(in->pos, buf, len);
  if (n <= 0) {
    in->failed = n < 0;
    in->left = 0;
    return 0;
  }
  in->pos += static_cast<uint64_t>(n);
  in->left -= static_cast<uint64_t>(n);
  return static_cast<size_t>(n);
}

struct DecoderFree {
  void operator()(LHADecoder* d) const { lha_decoder_free(d); }
};

}  // namespace

int DecodeMember(ByteSource& src, const MemberHeader& h,
                 const std::function<bool(const uint8_t*, size_t)>& sink) {
  std::string method = h.method;
  LHADecoderType* type = lha_decoder_for_name(method.data());
  if (type == nullptr) return kErrorUnknownMethod;
  Input in{&src, h.offset + h.header_size, h.packed_size};
  std::unique_ptr<LHADecoder, DecoderFree> dec(
      lha_decoder_new(type, ReadCompressed, &in, static_cast<size_t>(h.original_size)));
  if (!dec) return kErrorMemory;
  std::vector<uint8_t> buf(1 << 16);
  uint64_t total = 0;
  uint16_t crc = 0;
  for (;;) {
    size_t n = lha_decoder_read(dec.get(), buf.data(), buf.size());
    if (n == 0) break;
    if (in.reads_past_end > kMaxReadsPastEnd) return kErrorHuffman;
    crc = Crc16(crc, buf.data(), n);
    total += n;
    if (!sink(buf.data(), n)) return kErrorWrite;
  }
  if (in.failed) return kErrorArchiveRead;
  if (total != h.original_size) return method == "-lh0-" || method == "-lz4-" ? kErrorArchiveRead : kErrorHuffman;
  if (crc != h.crc) return kErrorChecksum;
  return kOk;
}

}  // namespace vu::unlha
