// Packed residuals: the small signed differences a predictor leaves, packed in groups that
// share one bit width, each group announced by a one-byte header. The 8-bit form codes
// bytes (groups of 1 to 32, width codes 0 to 7); the 16-bit form codes 16-bit samples
// (groups of 1 to 16, classes 0 to 15).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rip {

// Encode `count` samples of `src` into `dst` (room for `capacity` bytes); the bytes
// written, or -1 when they would not fit. The 8-bit form also counts the byte at its final
// bit position (one byte more when the stream ends on a byte boundary), and writes it as 0.
std::int64_t PackResiduals8(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* src,
                            std::int64_t count);
std::int64_t PackResiduals16(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* src,
                             std::int64_t count);

// Decode exactly `count` samples into `dst` from `src_size` bytes; false when the stream
// runs past its end or a group would run past `count`.
bool UnpackResiduals8(std::uint8_t* dst, std::int64_t count, const std::uint8_t* src, std::size_t src_size);
bool UnpackResiduals16(std::uint8_t* dst, std::int64_t count, const std::uint8_t* src, std::size_t src_size);

// The class of a signed value: the bits it needs beyond its sign, except that -1 counts
// as 1. A value of class k >= 1 is stored in k + 1 bits; class 0 is the value 0.
constexpr int ResidualClass(std::int32_t value) {
  if (value == 0) return 0;
  if (value == -1) return 1;
  std::uint32_t magnitude = static_cast<std::uint32_t>(value < 0 ? ~value : value);
  int bits = 0;
  while (magnitude != 0) {
    ++bits;
    magnitude >>= 1;
  }
  return bits;
}

}  // namespace rip
