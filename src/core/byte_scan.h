// The first and the last byte of a run that differs from one value, read words at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace rip {

// The lowest address is the low byte of a word read from memory.
static_assert(std::endian::native == std::endian::little);

// The first i in [0, n) where bytes[i] != value, or n: 32 bytes a step over long runs of the
// value, then a word at a time.
inline std::int64_t FirstByteNot(const std::uint8_t* bytes, std::uint8_t value, std::int64_t n) {
  const std::uint64_t spread = 0x0101010101010101ull * value;
  std::int64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    std::uint64_t v[4];
    std::memcpy(v, bytes + i, sizeof v);
    if (((v[0] ^ spread) | (v[1] ^ spread) | (v[2] ^ spread) | (v[3] ^ spread)) != 0) break;
  }
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if (const std::uint64_t differs = word ^ spread) return i + std::countr_zero(differs) / 8;
  }
  for (; i < n; ++i)
    if (bytes[i] != value) return i;
  return n;
}

// The last i in [0, n) where bytes[i] != value, or -1.
inline std::int64_t LastByteNot(const std::uint8_t* bytes, std::uint8_t value, std::int64_t n) {
  const std::uint64_t spread = 0x0101010101010101ull * value;
  std::int64_t i = n;
  for (; i >= 8; i -= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i - 8, 8);
    if (const std::uint64_t differs = word ^ spread) return i - 1 - std::countl_zero(differs) / 8;
  }
  for (; i > 0; --i)
    if (bytes[i - 1] != value) return i - 1;
  return -1;
}

}  // namespace rip
