// Enlargement of 8-bit-channel images with the cubic filter, destination tile by destination
// tile, through weights precomputed for 256 sub-pixel phases.
#pragma once

#include <array>
#include <cstdint>

#include "rip/image.h"

namespace rip {

struct CubicWeights {
  std::array<std::array<float, 4>, 256> real;          // taps at -1, 0, +1, +2
  std::array<std::array<std::int16_t, 4>, 256> fixed;  // 6 fraction bits, each phase summing to 64
};

// The least destination area of one task.
constexpr std::int64_t kLeastCubicPiecePixels = 65536;

// Built once, on first use.
const CubicWeights& CubicWeightTables() noexcept;

// Maps src_rect of src onto dst_rect of dst over `area` (already cut to the destination),
// both images of one type of 8-bit channels. The result codes of RIPResample. With `split`
// (never when dst is src) an area of more than kLeastCubicPiecePixels runs as several tasks,
// rows of tiles each, with the bytes of one.
std::int32_t ResampleCubicEnlarge8(_tag_RS* rs, _rimage& dst, const RRECT& area, const RRECT& dst_rect,
                                   _rimage& src, const RRECT& src_rect, bool split) noexcept;

}  // namespace rip
