// What the shapes share: the render state seen in device pixels, the box of an ellipse, and
// the scratch stencils that carry a shape's visible part to the fill services.
#pragma once

#include <cstdint>

#include "core/handles.h"
#include "raster/shapes/ellipse_walk.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/types.h"

namespace rip {

// A copy of `rs` whose mapping is the identity with both origins at 0: shapes already in
// device pixels are drawn through it with the caller's colours, fill, raster operation,
// opacity and progress. The copy refers to the caller's fill mode and brushes; it must never
// be given back.
_tag_RS InDeviceUnits(const _tag_RS& rs);

// The pixels an ellipse of these axes covers about `centre`.
RRECT EllipseBox(POINT centre, const EllipseAxes& axes);

// A scratch image of `type` (kImageBlackWhite1 or kImageSoftMask8) holding the part of `box`
// that lies in the image and its clip rectangle, all 0. `part` becomes that part; the handle
// is empty when nothing is visible (`visible` false) or the image cannot be made.
ImageHandle MakeStencil(IMAGETYPE type, const _rimage& image, const RRECT& box, RRECT& part, bool& visible);

// Lays the render state's fill (or `color` when given) through a stencil made by MakeStencil
// for `part`: a 1-bit stencil by RIPFillWithBWImage or RIPStencilArea, a soft mask by
// RIPFillWithMask or RIPDrawSoftMask. The answer of that call.
bool LayStencil(_tag_RS& rs, _rimage& image, _rimage& stencil, const RRECT& part, const CLR_COLORSPEC* color);

}  // namespace rip

namespace rip {

// The arc of radii rx, ry (device pixels) about the current position from `start` to `end`
// (tenths of a degree) by the render state's fill kind; false for no fill mode or an unknown
// kind, a colour that cannot be converted or a failed paint.
bool DrawArcDevice(_tag_RS& rs, _rimage& image, std::int32_t rx, std::int32_t ry, std::int32_t start,
                   std::int32_t end);

}  // namespace rip
