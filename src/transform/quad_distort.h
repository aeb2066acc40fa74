// The four-corner distortion's forward map: every source pixel (plain) or every cell between
// four neighbouring source pixels (smooth) is mapped to a small quadrilateral of the
// destination, and each destination pixel inside it is written.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/types.h"

namespace rip {

// Lays the source rectangle onto the quadrilateral whose corners pixels are `points` (x0, y0
// ... x3, y3: top-left, top-right, bottom-right, bottom-left of the source), sampled smoothly
// or plainly. The render state's background colour (already in the source's model) fills
// what the smooth pass reads beyond the source. True also when nothing is drawn (a flat
// quadrilateral, a background that cannot be packed); false for an unsupported type, a
// failed lock, or a progress callback that answers 0. With `fill`, the destination (which then
// has no alpha image and is not the source) is painted in that colour first, as a solid
// rectangle over the whole of it would paint it: each row just before the map first reaches it,
// while it is still in the cache, the rest at the end.
bool QuadDistortImage(_tag_RS* rs, const std::int32_t (&points)[8], _rimage& destination, const RRECT& rect,
                      _rimage& source, bool smooth, const CLR_COLORSPEC* fill);

}  // namespace rip
