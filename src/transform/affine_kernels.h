// The row kernels of the affine distortion: each fills one destination row from the source,
// sampled at a position that moves by a constant step a column, by nearest neighbour or
// bilinearly, in 14-bit fixed point.
#pragma once

#include <cstdint>

#include "rip/image.h"

namespace rip {

inline constexpr std::int32_t kAffineUnit = 16384;  // the fixed-point one: 14 fraction bits
inline constexpr int kAffineFractionBits = 14;

// What the driver hands a kernel for one row. Positions are source pixels in 14-bit fixed
// point, measured from the source's lower-left corner; for bilinear sampling they are already
// moved back by half a pixel, so that the integer part names the lower-left pixel of the
// 2 x 2 neighbourhood and the fraction is the weight of the right column or the upper row.
// They are 64-bit, so that a long row never wraps.
struct AFFINEROWARGS {
  _rimage* destination;
  std::int32_t row;            // the destination row written
  _rimage* source;             // of the destination's type
  std::int32_t column_offset;  // added to first and last to give destination columns
  std::int32_t first;          // the span, inclusive; empty when first > last
  std::int32_t last;
  std::int64_t x;  // the sample position of the first column
  std::int64_t y;
  std::int64_t dx;  // its change from one column to the next
  std::int64_t dy;
  // The background as pixel bytes of the destination's type (blue, green, red for a paletted
  // image, whose kernel never reads it); read by the bilinear kernels only.
  const std::uint8_t* background;
};

// Fills the span of one row. False when a tile of its own walk could not be found, locked or
// unlocked; what was written stays written. A column whose whole neighbourhood lies outside
// the source keeps its old pixel.
using AffineRowKernel = bool (*)(const AFFINEROWARGS& args);

// The kernel for `source`'s type and sampling, or null where there is none (a unit other than
// kAffineUnit, four-bit paletted images, the float and model-less types).
AffineRowKernel SelectAffineRowKernel(const _rimage& source, std::int32_t unit, bool bilinear);

}  // namespace rip
