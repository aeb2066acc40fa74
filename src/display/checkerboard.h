// Checkerboards of two colours: painted into a rectangle of an image, or laid under its pixels
// where a coverage image says they are transparent.
#pragma once

#include <cstdint>

#include "rip/color.h"
#include "rip/image.h"

namespace rip::display {

// Paints the checkerboard of squares of `side` (a power of two from 4 to 32) into the
// rectangle (x, y, width, height) cut to the image and its clip rectangle. A pixel's phase is
// (origin_x + its column - the cut rectangle's left, origin_y + its row - the cut rectangle's
// bottom); it takes `second` where the square columns and rows of its phase differ in parity.
// With `coverage` (8-bit, laid at `coverage_rect`, null: its lower-left corner at the image's)
// each pixel keeps its colour by the coverage byte, and the phase is absolute: (origin_x +
// column, origin_y + row). False for a bad side, a colour that cannot be converted or a tile
// that cannot be locked; true when nothing lies inside.
bool PaintCheckerboard(_rimage* image, _rimage* coverage, const RRECT* coverage_rect, std::int32_t x,
                       std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t origin_x,
                       std::int32_t origin_y, std::int32_t side, const CLR_COLORSPEC& first,
                       const CLR_COLORSPEC& second, WAppColorInfo* info);

inline bool FillCheckerboard(_rimage* image, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, std::int32_t origin_x, std::int32_t origin_y,
                             std::int32_t side, const CLR_COLORSPEC& first, const CLR_COLORSPEC& second,
                             WAppColorInfo* info) {
  return PaintCheckerboard(image, nullptr, nullptr, x, y, width, height, origin_x, origin_y, side, first,
                           second, info);
}

}  // namespace rip::display
