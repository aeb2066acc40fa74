// The filled ellipses that round brush tips and shapes are made of, drawn through the drawing
// exports on a render state of the call's own.
#include <memory>

#include "core/handles.h"
#include "mask/brush/soft_brush.h"
#include "rip/fill.h"
#include "rip/render_state.h"
#include "rip/shapes.h"

namespace rip {

bool FillTipEllipses(_rimage& image, std::int32_t cx, std::int32_t cy,
                     const std::vector<TipEllipse>& ellipses) {
  if (ellipses.empty()) return true;
  RenderStateHandle rs(RIPCreateRS());
  if (!rs) return false;
  FILLMODE* fill = RIPCreateFillMode(kFillKindSolid, 0, 1, ellipses.front().color, nullptr, nullptr, nullptr,
                                     0, 0, 0, 0, nullptr, nullptr, kFillFourConnected);
  if (!fill) return false;
  RIPDestroyFillMode(RIPSetFillMode(rs.get(), fill));  // the render state owns it from here
  const POINT centre{cx, cy};
  RIPSetCurrentPosition(rs.get(), &centre);
  for (const TipEllipse& e : ellipses) {
    RIPSetFillColor(nullptr, fill, e.color, 0);
    if (RIPEllipse(rs.get(), &image, e.width, e.height) != 1) return false;
  }
  return true;
}

}  // namespace rip
