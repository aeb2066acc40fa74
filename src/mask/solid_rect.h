// Solid rectangles: one colour over a rectangle of device pixels, the painter that masks,
// fills, transforms and the drawing primitives share.
#pragma once

#include <cstdint>

#include "rip/color.h"
#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// The device rectangle of the logical rectangle at corner (x, y) with extents w and h under
// the render state's mapping: both corners are mapped and ordered, so a mirrored axis still
// gives left <= right and bottom <= top. A negative extent reaches the other way from the
// corner (x + w + 1 .. x); false for an extent of 0, which covers nothing.
bool MapRectangleToDevice(RRECT& out, const _tag_RS& rs, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h);

// Paints `rect` in `color` (converted for the image through the render state's colour
// context) with the render state's raster-operation code and opacity, under the image's clip
// rectangle, mask and alpha image. False for a colour that cannot be converted or a failed
// paint.
bool FillRRectWithColor(_tag_RS& rs, _rimage& image, const RRECT& rect, const CLR_COLORSPEC& color);

}  // namespace rip
