// Beziers through a render state, drawn as one-pixel aliased lines, and the same flattening
// appended to a device curve.
#include <array>
#include <cstdint>

#include "core/door.h"
#include "core/mapping.h"
#include "raster/primitives/drawing_common.h"
#include "raster/primitives/hairline.h"
#include "raster/primitives/span_target.h"
#include "raster/shapes/bezier_flatten.h"
#include "rip/render_state.h"
#include "rip/shapes.h"

namespace rip {
namespace {

// The pieces of each accepted interval leave out their last pixel; the end point is painted
// once at the end. The AND of the lines' answers.
bool DrawBezierDevice(_tag_RS& rs, _rimage& image, const std::array<POINT, 4>& p) {
  SpanTarget target(&rs, image, rs.outline_color, rs.rop);
  if (!target.Ready()) return false;
  bool ok = true;
  FlattenBezierAdaptive(p, [&](POINT previous, POINT middle, POINT end) {
    // The line is drawn before `ok` is consulted, so one failed piece does not keep the later ones
    // from being drawn. Each joint is left to the piece that starts there, because painting it
    // twice could show under a raster operation that reads the destination.
    ok = DrawHairline(target, previous, middle, false, true) && ok;
    ok = DrawHairline(target, middle, end, false, true) && ok;
    return true;
  });
  return DrawHairline(target, p[3], p[3], false, false) && ok;
}

// The current position is already in device units and is used unmapped, while the other three
// points are converted. This function does not move it to the curve's end.
std::int32_t BezierTo(_tag_RS* rs, _rimage* image, const POINT* c1, const POINT* c2, const POINT* end) {
  if (!rs || !DrawableImage(image) || !c1 || !c2 || !end) return 0;
  const std::array<POINT, 4> p{rs->current_position, LogToDev(*rs, *c1), LogToDev(*rs, *c2),
                               LogToDev(*rs, *end)};
  return DrawBezierDevice(*rs, *image, p) ? 1 : 0;
}

std::int32_t Bezier(_tag_RS* rs, _rimage* image, const POINT* start, const POINT* c1, const POINT* c2,
                    const POINT* end) {
  if (!rs || !DrawableImage(image) || !start || !c1 || !c2 || !end) return 0;
  // Set only after the null checks, so a rejected call leaves the state alone. BezierTo reads it
  // back as the first point, and it stays at the start afterwards.
  rs->current_position = LogToDev(*rs, *start);
  return BezierTo(rs, image, c1, c2, end);
}

// Works in the units of the given points: nothing is mapped here, so the flatness limit is
// measured in those units too. A straight curve with x at 0, 30, 60 and 90 appends x = 0, 22, 45
// and 67. An interval's end is the next one's first point and is not added; `end` itself is left
// out.
std::int32_t BezierToCurve(DEVRCURVE* curve, const POINT* start, const POINT* c1, const POINT* c2,
                           const POINT* end, std::uint32_t node) {
  if (!curve || !start || !c1 || !c2 || !end) return 0;
  const std::array<POINT, 4> p{*start, *c1, *c2, *end};
  return FlattenBezierAdaptive(p,
                               [&](POINT previous, POINT middle, POINT) {
                                 // A failed append stops the walk and returns 0, but the points
                                 // added before it remain in the curve.
                                 if (!RIPAddDevRCurvePoint(curve, &previous, node)) return false;
                                 // Only the first point carries the caller's word unchanged. Later
                                 // ones become straight pieces and keep its bits outside the mask.
                                 node = (node & ~std::uint32_t{6}) | kCurveLineTo;
                                 return RIPAddDevRCurvePoint(curve, &middle, node) != 0;
                               })
             ? 1
             : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPBezier(_tag_RS* rs, _rimage* image, const POINT* start, const POINT* control1,
                                     const POINT* control2, const POINT* end) {
  return rip::Door<int32_t>(0, [&] { return rip::Bezier(rs, image, start, control1, control2, end); });
}

extern "C" RIP_API int32_t RIPBezierTo(_tag_RS* rs, _rimage* image, const POINT* control1,
                                       const POINT* control2, const POINT* end) {
  return rip::Door<int32_t>(0, [&] { return rip::BezierTo(rs, image, control1, control2, end); });
}

extern "C" RIP_API int32_t RIPBezierToDevRCurve(DEVRCURVE* curve, const POINT* start, const POINT* control1,
                                                const POINT* control2, const POINT* end, uint32_t node) {
  return rip::Door<int32_t>(0,
                            [&] { return rip::BezierToCurve(curve, start, control1, control2, end, node); });
}
