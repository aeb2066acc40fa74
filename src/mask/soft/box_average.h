// The box average of a soft mask, rows and then columns.
#pragma once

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

// Each pixel of `area` (null: the whole image; cut to the image and its clip rectangle)
// becomes the sum of the 2r + 1 pixels around it along the row, then along the column, over
// 2r + 1, the pixels beyond the area counting as 0. A radius of 0 or less changes nothing.
// True also for an empty area; false when a line access fails or progress is stopped.
bool BoxAverageSoftMask(_tag_RS* rs, _rimage& soft_mask, std::int64_t radius, const RRECT* area);

}  // namespace rip
