/*
 * Feeds the AVX2 row functions with bounds derived from the ordered kernels' own tables. Take
 * comes first and must answer true before Row is used: it fixes the lanes, the choice between cube
 * and bits, and the bounds that each later row reads. Row then turns the matrix position into an
 * offset into the cube bounds, or BitRow into a rotated copy of the thresholds.
 */
#include "display/lane_rows.h"

#include "color/dither_render_mode.h"
#include "color/dither_row_kernels.h"
#include "core/bit_row.h"
#include "platform/simd/simd_kernels.h"

namespace rip::display {

const DitherLanes* ActiveDitherLanes() noexcept {
  return ActiveSimd().level == SimdLevel::kAvx2 ? &kAvx2DitherLanes : nullptr;
}

bool LaneRows::Take(const BandPlan& plan, const _RDISPLAY& record, std::int32_t highest) {
  lanes_ = ActiveDitherLanes();
  if (!lanes_ || !record.dither_render_mode) return false;
  if (plan.kernel == DitherRgbRowTo8BitOrdered) return TakeCube(record, highest);
  if (plan.kernel != DitherRgbRowTo1BitOrdered) return false;
  side_ = OrderedBitThresholds(*record.dither_render_mode, nullptr, false, thresholds_);
  bits_ = true;
  // The lanes take bounds in one or two groups of eight, so no other matrix side fits.
  return side_ == 8 || side_ == 16;
}

// Each place's table of levels must climb from 0 by steps of one, to at most 5: then a value's
// level is the number of the place's bounds below it, the bound of level k + 1 being the last
// value of level k or less (255 where the level is never reached).
bool LaneRows::TakeCube(const _RDISPLAY& record, std::int32_t highest) {
  const OrderedTables& tables = OrderedCube(*record.dither_render_mode);
  int top = 0;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const std::uint8_t* level = tables[r][c];
      if (level[0] != 0) return false;
      std::uint8_t bound[5] = {255, 255, 255, 255, 255};
      for (int v = 1; v < 256; ++v) {
        const int step = level[v] - level[v - 1];
        if (step < 0 || step > 1 || level[v] > 5) return false;
        // If the level rises from 0 to 1 between 30 and 31, bound[0] becomes 30, and exactly the
        // values above 30 count it.
        if (step == 1) bound[level[v] - 1] = static_cast<std::uint8_t>(v - 1);
      }
      top = level[255] > top ? level[255] : top;
      // The eight columns repeat over 40 bytes because a row may start at column 7 and 32 bytes
      // are loaded from there.
      for (int k = 0; k < 5; ++k)
        for (int j = c; j < kCubeBoundStride; j += 8) cube_bounds_[r][k][j] = bound[k];
    }
  }
  // The largest index has all three channels at top: 36 + 6 + 1 = 43 times it, so 215 for level 5.
  return 43 * top <= highest;
}

void LaneRows::Row(const std::uint8_t* src, std::int32_t width, std::uint8_t* dst, std::int32_t bit_offset,
                   std::int32_t x, std::int32_t y) {
  if (bits_) return BitRow(src, width, dst, bit_offset, x, y);
  lanes_->cube(src, width, &cube_bounds_[y & 7][0][x & 7], dst);
}

void LaneRows::BitRow(const std::uint8_t* src, std::int32_t width, std::uint8_t* dst, std::int32_t bit_offset,
                      std::int32_t x, std::int32_t y) {
  const int mask = side_ - 1;
  const std::int32_t* row = &thresholds_[static_cast<std::size_t>((y & mask) * side_)];
  std::int32_t bounds[16];
  // Rotating puts pixel 0's threshold first: with side 8 and x = 3 the columns run 3 to 7, then 0
  // to 2.
  for (int i = 0; i < side_; ++i) bounds[i] = row[(x + i) & mask];
  const std::int32_t whole = width / 8, rest = width % 8;
  if (bit_offset == 0) {
    const std::uint8_t last = lanes_->bits(src, width, bounds, side_ / 8, dst);
    if (rest) {
      // For a width of 13, rest is 5 and keep is 0x07, so the three bits past the row survive.
      const auto keep = static_cast<std::uint8_t>(0xFFu >> rest);
      dst[whole] = static_cast<std::uint8_t>((dst[whole] & keep) | last);
    }
    return;
  }
  // The lanes write whole bytes only, so a row starting inside a byte is built here first, with
  // one more byte for the tail, and then shifted into place. That byte is 0 when the width divides
  // by eight, and CopyBitRow is given only width bits.
  row_bits_.resize(static_cast<std::size_t>(whole) + 1);
  row_bits_[static_cast<std::size_t>(whole)] = lanes_->bits(src, width, bounds, side_ / 8, row_bits_.data());
  CopyBitRow(dst, bit_offset, row_bits_.data(), 0, static_cast<std::uint32_t>(width));
}

}  // namespace rip::display
