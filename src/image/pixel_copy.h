// Copying pixels between two images of one pixel format, tile by tile.
#pragma once

#include <cstdint>

#include "rip/image.h"

namespace rip {

// Copies the width x height pixels of src at (sx, sy) into dst at (dx, dy), both of the same
// bits a pixel. The rectangles are cut to the whole of src and to dst's clip rectangle,
// each cut moving the other side alike. False when nothing remains, when the two share their
// tiles, or when a tile lock fails.
bool CopySameFormatPixels(_rimage& dst, std::int32_t dx, std::int32_t dy, _rimage& src, std::int32_t sx,
                          std::int32_t sy, std::int32_t width, std::int32_t height);

// Cuts a pair of equal rectangles, A at (xa, ya) and B at (xb, yb), to their bounds, moving
// the other alike; true when at least one pixel remains. Whole-image bounds only.
bool ClipSrcDstRects(const RRECT& bounds_a, std::int32_t xa, std::int32_t ya, std::int32_t width,
                     std::int32_t height, const RRECT& bounds_b, std::int32_t xb, std::int32_t yb,
                     RRECT& out_b, RRECT& out_a);

}  // namespace rip
