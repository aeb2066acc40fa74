// The circular median of a soft mask: a histogram of the disc around each pixel, moved one
// column at a time by the samples that enter and leave it.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/door.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "mask/soft_lines.h"
#include "rip/mask.h"

namespace rip {
namespace {

constexpr std::int32_t kLargestMedianRadius = 1023;

// The samples of one window and the median among them: `median` is the value at sorted
// place count / 2, and `below` the samples smaller than it.
class MedianHistogram {
 public:
  explicit MedianHistogram(std::int64_t count) : half_(count / 2) {}
  void Clear() {
    counts_.fill(0);
    median_ = 0;
    below_ = 0;
  }
  void Add(std::uint8_t v) {
    ++counts_[v];
    if (v < median_) ++below_;
  }
  void Remove(std::uint8_t v) {
    --counts_[v];
    if (v < median_) --below_;
  }
  std::uint8_t Median() {
    while (below_ > half_) below_ -= counts_[--median_];
    while (below_ + counts_[median_] <= half_) below_ += counts_[median_++];
    return std::uint8_t(median_);
  }

 private:
  std::array<std::int64_t, 256> counts_{};
  std::int64_t half_;
  std::int32_t median_ = 0;
  std::int64_t below_ = 0;
};

bool MedianSoftMask(_tag_RS* rs, _rimage& soft_mask, std::int32_t radius) {
  const std::int32_t r = std::clamp(radius, 1, kLargestMedianRadius);
  const std::int32_t w = soft_mask.width, h = soft_mask.height, rows = 2 * r + 1;
  // Half-widths of the disc's rows, row offset i - r.
  std::vector<std::int32_t> half_width(static_cast<std::size_t>(rows));
  std::int64_t count = 0;
  for (std::int32_t i = 0; i < rows; ++i) {
    const std::int32_t dy = i - r;
    half_width[std::size_t(i)] =
        dy == 0 ? r : std::max(1, TruncToInt(std::sqrt(double(r) * r - double(dy) * dy) + 0.5));
    count += 2 * half_width[std::size_t(i)] + 1;
  }
  // Row y + i - r of the image lives in line (y + i) mod rows, padded by r on either side.
  const std::size_t padded = std::size_t(w) + 2 * std::size_t(r);
  std::vector<std::uint8_t> lines(padded * std::size_t(rows)), out(static_cast<std::size_t>(w));
  auto line = [&](std::int64_t slot) { return &lines[std::size_t(slot % rows) * padded]; };
  for (std::int32_t i = 0; i < rows; ++i) {
    if (!ReadPaddedSoftRow(soft_mask, i - r, 0, w, r, line(i))) return false;
  }
  MedianHistogram histogram(count);
  RowProgress progress(rs, std::uint32_t(h));
  for (std::int32_t y = 0; y < h; ++y) {
    if (!progress.Advance()) return false;
    histogram.Clear();
    for (std::int32_t i = 0; i < rows; ++i) {
      const std::uint8_t* row = line(std::int64_t(y) + i);
      const std::int32_t hw = half_width[std::size_t(i)];
      for (std::int32_t k = r - hw; k <= r + hw; ++k) histogram.Add(row[k]);
    }
    for (std::int32_t x = 0; x < w; ++x) {
      out[std::size_t(x)] = histogram.Median();
      if (x + 1 == w) break;
      for (std::int32_t i = 0; i < rows; ++i) {
        const std::uint8_t* row = line(std::int64_t(y) + i);
        const std::int32_t hw = half_width[std::size_t(i)];
        const std::uint8_t entering = row[r + x + hw + 1], leaving = row[r + x - hw];
        if (entering == leaving) continue;
        histogram.Add(entering);
        histogram.Remove(leaving);
      }
    }
    // Row y is needed no more than the lines hold it; the line of row y - r takes y + r + 1.
    if (!WriteSoftLine(soft_mask, 0, y, w, false, out.data())) return false;
    if (y + 1 < h && !ReadPaddedSoftRow(soft_mask, y + r + 1, 0, w, r, line(y))) return false;
  }
  return true;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPSmoothSoftMask(_tag_RS* rs, _rimage* soft_mask, int32_t radius) {
  return rip::Door<int32_t>(0, [&] {
    if (!rip::IsByteMask(soft_mask)) return 0;
    return rip::FilterAnswer(*soft_mask, rip::MedianSoftMask(rs, *soft_mask, radius));
  });
}
