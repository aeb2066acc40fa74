// What the drawing primitives check and share before they draw.
#pragma once

#include <cstdint>
#include <span>

#include "rip/color.h"
#include "rip/fill.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/types.h"

namespace rip {

// An anti-aliasing mode that the primitives know.
bool DrawableAntialiasMode(const _tag_RS& rs);
// An image with pixels that the paints reach: paletted images of under 8 bits are not (their
// drawing is refused rather than passed over as done).
bool DrawableImage(const _rimage* image);
// A fill mode of a kind that the shapes fill with (every kind but the flood).
bool KnownFillKind(const FILLMODE& fill);
// The smallest rectangle holding every point; false for none.
bool BoundingRect(std::span<const POINT> points, RRECT& out);
// White in RGB, the colour of a stencil's set pixels.
CLR_COLORSPEC WhiteSpec();

}  // namespace rip
