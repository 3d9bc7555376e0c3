// CRC-16 of the LZH format (polynomial 0xA001, reflected, initial 0), used
// for member data and for the level-2 header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vu::unlha {

uint16_t Crc16(uint16_t crc, const void* data, size_t size);

}  // namespace vu::unlha
