// The box average of a soft mask, rows and then columns.
#pragma once

#include <bit>
#include <cstdint>

#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// Division of the sums of one window by its size d, exact for every sum up to 255 d: a product
// with m = ceil(2^k / d) and a shift by k, where 255 d (m d - 2^k) < 255 d d < 2^k keeps the
// error below one step. Sizes too large for that in 64 bits divide.
class WindowDivisor {
 public:
  explicit WindowDivisor(std::uint64_t d) : d_(d) {
    if (d < 1 || d >= kLargest) return;
    while ((std::uint64_t{1} << shift_) <= 255 * d * d) ++shift_;
    exact_ = true;
    multiplier_ = ((std::uint64_t{1} << shift_) + d - 1) / d;
  }
  std::uint8_t operator()(std::uint64_t sum) const {
    return std::uint8_t(exact_ ? (sum * multiplier_) >> shift_ : sum / d_);
  }

 private:
  // 255 d d stays below 2^48, and so does every product.
  static constexpr std::uint64_t kLargest = std::uint64_t{1} << 20;
  std::uint64_t d_, multiplier_ = 0;
  int shift_ = 0;
  bool exact_ = false;
};

// Windows of up to this many places sum in 16 bits and divide in lanes.
inline constexpr std::int64_t kLaneWindow = 255;

// Division of the sums of one window of d places (d odd, 3 to kLaneWindow; a sum at most
// 255 d) by the high half of a 16-bit product with m = ceil(2^(16 + k) / d), 2^k the largest
// power of two below d, shifted by k: for d up to 129 the error stays below one step, as
// 255 d (d - 1) < 2^15 (d + 1) <= 2^(16 + k). Larger windows take a 32-bit product with
// ceil(2^24 / d), exact as 255 d d < 2^24.
class LaneDivisor {
 public:
  explicit LaneDivisor(std::int64_t d)
      : short_(d <= 129),
        shift_(std::bit_width(std::uint64_t(d)) - 1),
        short_multiplier_(
            std::uint16_t(((std::uint64_t{1} << (16 + shift_)) + std::uint64_t(d) - 1) / std::uint64_t(d))),
        multiplier_(std::uint32_t(((std::uint64_t{1} << 24) + std::uint64_t(d) - 1) / std::uint64_t(d))) {}
  // out[i] = sums[i] / d for the n sums.
  void Divide(const std::uint16_t* sums, std::uint8_t* out, std::int64_t n) const {
    if (short_) {
      const std::uint32_t m = short_multiplier_;
      for (std::int64_t i = 0; i < n; ++i)
        out[i] = std::uint8_t(std::uint16_t((std::uint32_t{sums[i]} * m) >> 16) >> shift_);
    } else {
      for (std::int64_t i = 0; i < n; ++i)
        out[i] = std::uint8_t((std::uint32_t{sums[i]} * multiplier_) >> 24);
    }
  }

 private:
  bool short_;
  int shift_;
  std::uint16_t short_multiplier_;
  std::uint32_t multiplier_;
};

// Each pixel of `area` (null: the whole image; cut to the image and its clip rectangle)
// becomes the sum of the 2r + 1 pixels around it along the row, then along the column, over
// 2r + 1, the pixels beyond the area counting as 0. A radius of 0 or less changes nothing.
// True also for an empty area; false when a line access fails or progress is stopped.
bool BoxAverageSoftMask(_tag_RS* rs, _rimage& soft_mask, std::int64_t radius, const RRECT* area);

}  // namespace rip
