#include "catalog/crc32_parts.h"
#include "catalog/journal.h"

#include <isa-l/crc.h>
#include <zlib.h>

#include <algorithm>
#include <string>

namespace vu::catalog {

// ISA-L's sum of the gzip polynomial (several times quicker than the other
// libraries' on processors with carry-less multiplication) takes and gives
// the finished sum, as zlib does, so a sum runs on from the one before. An
// empty piece leaves the sum, whatever pointer its view holds.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  if (bytes.empty()) return crc;
  return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The sum is linear: combining with a sum of 0 moves `first` past `len`
// bytes, which is what both helpers below are built from.
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t second_len) {
  return static_cast<std::uint32_t>(crc32_combine64(first, second, static_cast<z_off64_t>(second_len)));
}

std::uint32_t Crc32Suffix(std::uint32_t whole, std::uint32_t prefix, std::uint64_t suffix_len) {
  return whole ^ Crc32Combine(prefix, 0, suffix_len);
}

std::uint32_t Crc32Changed(std::uint32_t crc, std::uint64_t len, std::uint64_t at, std::string_view before,
                           std::string_view after) {
  // The sums of two messages of one length differ by the sum, without its
  // start and end values, of their difference.
  std::string diff(before.size(), '\0');
  for (std::size_t i = 0; i < diff.size(); ++i) diff[i] = static_cast<char>(before[i] ^ after[i]);
  const std::uint32_t raw = Crc32(diff) ^ Crc32(std::string(diff.size(), '\0'));
  return crc ^ Crc32Combine(raw, 0, len - at - diff.size());
}

std::string_view Crc32Parts::Share(int part) const {
  const std::size_t n = sums_.size(), p = static_cast<std::size_t>(part);
  const std::size_t from = bytes_.size() / n * p + std::min(p, bytes_.size() % n);
  const std::size_t to = bytes_.size() / n * (p + 1) + std::min(p + 1, bytes_.size() % n);
  return bytes_.substr(from, to - from);
}

std::uint32_t Crc32Copied(const CopyBytes& copy, std::uint64_t at, std::uint64_t n, std::uint32_t crc) {
  constexpr std::size_t kPiece = 256 * 1024;
  thread_local std::string piece;
  piece.resize(kPiece);
  while (n > 0) {
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, kPiece));
    copy(at, k, piece.data());
    crc = Crc32(std::string_view(piece.data(), k), crc);
    at += k;
    n -= k;
  }
  return crc;
}

void Crc32Parts::Begin(std::string_view bytes, int parts) {
  bytes_ = bytes;
  sums_.assign(static_cast<std::size_t>(std::max(parts, 1)), 0);
  copy_ = nullptr;
}

void Crc32Parts::Sum(int part) {
  const std::string_view share = Share(part);
  sums_[static_cast<std::size_t>(part)] =
      copy_ ? Crc32Copied(copy_, static_cast<std::uint64_t>(share.data() - bytes_.data()), share.size()) : Crc32(share);
}

std::uint32_t Crc32Parts::Total() const {
  // Each share's sum joined onto the sum of the bytes before it.
  std::uint32_t total = sums_[0];
  for (int p = 1; p < parts(); ++p) total = Crc32Combine(total, sums_[static_cast<std::size_t>(p)], Share(p).size());
  return total;
}

}  // namespace vu::catalog
