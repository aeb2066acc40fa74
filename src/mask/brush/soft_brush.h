// The numbers of a soft brush's tip: the values of its rings from the outside in, and the
// factor by which fading scales them. The exports build on these; tests hold them to models.
#pragma once

#include <cstdint>
#include <vector>

namespace rip {

// The value of the innermost ring (hi) and of the outermost (lo), from the percents.
struct RingLevels {
  std::int32_t hi;
  std::int32_t lo;
};
RingLevels SoftBrushRingLevels(std::uint32_t edge_percent, std::uint32_t center_percent);

// The rings of a tip `diameter` pixels across: diameter / 2 of them, at least 1.
std::int32_t SoftBrushRings(std::int32_t diameter);

// The value each ring is filled with, ring 0 (the outermost) first: ring 0 takes lo, and ring
// i the profile's value after ring i - 1.
std::vector<std::uint8_t> SoftBrushRingValues(std::uint32_t falloff, RingLevels levels, std::int32_t rings);

// The fading factor in thousandths for a percent in [0, 100).
std::int32_t SoftBrushFadeFactor(double percent);

}  // namespace rip

struct _rimage;
struct CLR_COLORSPEC;

namespace rip {

// One filled ellipse of a drawn tip or shape: its size around the centre and its colour.
struct TipEllipse {
  std::int32_t width;
  std::int32_t height;
  const CLR_COLORSPEC* color;
};

// Fills the ellipses around the pixel (cx, cy) of `image` in their order, each over the ones
// before, through the drawing exports (identity mapping, a plain copy, no anti-aliasing).
// False when a scratch record cannot be made or an ellipse fails.
bool FillTipEllipses(_rimage& image, std::int32_t cx, std::int32_t cy,
                     const std::vector<TipEllipse>& ellipses);

}  // namespace rip
