// Exact quarter and half turns of a whole image into a new one, or into a given one.
#pragma once

#include "core/handles.h"
#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// A new image (tiled, of the source's type, resolutions and palette, the palette shared)
// holding the source turned by half a turn: pixel (x, y) comes from (w - 1 - x, h - 1 - y).
// The render state (or null) gives only progress. Null for the float and 32-bit value types,
// a failed lock or allocation, or a callback that answers 0; the source is never changed.
ImageHandle RotateImage180(_tag_RS* rs, _rimage& source);
// The same by a quarter turn into an h x w image. Clockwise: pixel (x, y) comes from
// (w - 1 - y, x); counter-clockwise from (y, h - 1 - x).
ImageHandle RotateImage90(_tag_RS* rs, _rimage& source, bool clockwise);

// The same turns written straight into `destination`, an image of the source's type and of the
// turned size that is not the source: every pixel of it is written. `quarters` counts quarter
// turns counter-clockwise (1, 2 or 3). False for a refused type or size, a failed lock, or a
// callback that answers 0 (what was written stays).
bool TurnInto(_tag_RS* rs, _rimage& source, _rimage& destination, int quarters);

}  // namespace rip
