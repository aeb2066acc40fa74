// Elliptical arcs through a render state, always aliased: the arc as a one-pixel outline, the
// wedge between the arc and its two radii filled in the fill colour, or that wedge laid with a
// fill of another kind through a 1-bit stencil of its visible part.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "raster/primitives/drawing_common.h"
#include "raster/primitives/polygon_fill.h"
#include "raster/primitives/span_target.h"
#include "raster/shapes/arc_geometry.h"
#include "raster/shapes/ellipse_canvas.h"
#include "raster/shapes/ellipse_walk.h"
#include "raster/shapes/shape_common.h"
#include "rip/fill.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/shapes.h"

namespace rip {
namespace {

// A pixel of the ellipse with whether the arc holds it.
struct RingPixel {
  POINT at;
  bool admitted;
};

// One quadrant's walk as it matters for `box` (quadrant offsets that can show): every point
// inside the box, and of each stretch outside it only the first and last points. A stretch
// is cut wherever the arc's admission or the box's sides could change, so each one lies
// beyond one side of the box in every mirror image, and so do the chords that stand in for
// it: the wedge's fill is the same inside the box.
std::vector<POINT> QuadrantPoints(const ArcGeometry& arc, const EllipseAxes& axes, const QuadrantBox& box) {
  const std::int64_t columns[] = {
      0, 1, arc.xs, std::int64_t(arc.xs) + 1, arc.xe, std::int64_t(arc.xe) + 1, box.x0, box.x1 + 1};
  const std::int64_t rows[] = {0,      arc.ys,    std::int64_t(arc.ys) - 1, arc.ye, std::int64_t(arc.ye) - 1,
                               box.y1, box.y0 - 1};
  struct Cut {
    WalkPoint at, before;
    bool has_before;
  };
  std::vector<Cut> cuts;
  const auto seek = [&](std::int64_t x0, std::int64_t y1) {
    Cut cut{};
    if (SeekEllipseWalk(axes, false, x0, y1, cut.at, &cut.before, &cut.has_before)) cuts.push_back(cut);
  };
  for (const std::int64_t x : columns) seek(x, INT64_MAX / 4);
  for (const std::int64_t y : rows) seek(0, y);
  // In the walk's order: x never falls and y never rises.
  std::sort(cuts.begin(), cuts.end(),
            [](const Cut& p, const Cut& q) { return p.at.x != q.at.x ? p.at.x < q.at.x : p.at.y > q.at.y; });
  cuts.erase(std::unique(cuts.begin(), cuts.end(),
                         [](const Cut& p, const Cut& q) { return p.at.x == q.at.x && p.at.y == q.at.y; }),
             cuts.end());
  std::vector<POINT> points;
  const auto add = [&](std::int64_t x, std::int64_t y) {
    if (points.empty() || points.back().x != x || points.back().y != y)
      points.push_back(POINT{std::int32_t(x), std::int32_t(y)});
  };
  RowProgress quiet(nullptr, 0);
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const WalkPoint& first = cuts[i].at;
    const Cut* next = i + 1 < cuts.size() ? &cuts[i + 1] : nullptr;
    if (box.Holds(first.x, first.y)) {
      WalkEllipseQuadrant(
          axes, false, first.x, first.y, quiet,
          [&](std::int64_t x, std::int64_t y) { return next && x == next->at.x && y == next->at.y; },
          [&](std::int32_t x, std::int32_t y) {
            add(x, y);
            return true;
          });
    } else {
      add(first.x, first.y);
      if (next && next->has_before) add(next->before.x, next->before.y);
    }
  }
  return points;
}

// The ellipse's pixels counter-clockwise from angle 0, each once, with the arc's verdict:
// the quadrant walk from the top to the side is read backwards in q0 and q2. The arc's
// pixels are one run of the ring. Only what can show in `area` (drawing coordinates) is
// walked pixel by pixel.
std::vector<RingPixel> ArcRing(const ArcGeometry& arc, POINT centre, const RRECT& area) {
  EllipseAxes axes;
  axes.a = arc.rx;
  axes.b = arc.ry;
  const QuadrantBox box = MirrorBox(area, centre.x, centre.y, false, false).Grown(2);
  const std::vector<POINT> walk = QuadrantPoints(arc, axes, box);
  std::vector<RingPixel> ring;
  ring.reserve(walk.size() * 4);
  static constexpr int kSignX[] = {1, -1, -1, 1}, kSignY[] = {1, 1, -1, -1};
  for (int q = 0; q < 4; ++q) {
    for (std::size_t k = 0; k < walk.size(); ++k) {
      const POINT p = q % 2 == 0 ? walk[walk.size() - 1 - k] : walk[k];
      const RingPixel pixel{POINT{std::int32_t(centre.x + kSignX[q] * std::int64_t(p.x)),
                                  std::int32_t(centre.y + kSignY[q] * std::int64_t(p.y))},
                            arc.Admits(q, p.x, p.y)};
      // A pixel on an axis ends one quadrant and begins the next: one entry, held by the
      // arc when either quadrant admits it.
      if (!ring.empty() && ring.back().at.x == pixel.at.x && ring.back().at.y == pixel.at.y) {
        ring.back().admitted = ring.back().admitted || pixel.admitted;
      } else {
        ring.push_back(pixel);
      }
    }
  }
  if (ring.size() > 1 && ring.back().at.x == ring.front().at.x && ring.back().at.y == ring.front().at.y) {
    ring.front().admitted = ring.front().admitted || ring.back().admitted;
    ring.pop_back();
  }
  return ring;
}

// The image's visible part in drawing coordinates, for an image whose pixel (0, 0) is the
// drawing point `origin`; false when nothing shows.
bool DrawingArea(const _rimage& image, POINT origin, RRECT& area) {
  if (!VisibleArea(image, area)) return false;
  area = RRECT{area.left + origin.x, area.top + origin.y, area.right + origin.x, area.bottom + origin.y};
  return true;
}

bool DrawArcOutline(const _tag_RS& rs, _rimage& image, const ArcGeometry& arc, POINT centre) {
  EllipseCanvas canvas(rs, image, rs.outline_color, centre, EllipseAxes{});
  if (!canvas.Ready()) return false;
  RRECT area{};
  if (!DrawingArea(image, POINT{0, 0}, area)) return true;
  for (const RingPixel& p : ArcRing(arc, centre, area))
    if (p.admitted && !canvas.PlotAt(p.at.x, p.at.y, 255)) return false;
  return true;
}

POINT EndPoint(POINT centre, std::int32_t angle, std::int32_t x, std::int32_t y) {
  const bool right = angle < 900 || angle >= 2700, upper = angle < 1800;
  return POINT{std::int32_t(centre.x + (right ? std::int64_t(x) : -std::int64_t(x))),
               std::int32_t(centre.y + (upper ? std::int64_t(y) : -std::int64_t(y)))};
}

// The wedge as one polygon: the centre, the start point, the arc's pixels in order, the end
// point. Its edges are the radii and the arc itself, so the fill holds the outline.
std::vector<POINT> WedgePolygon(const ArcGeometry& arc, POINT centre, const RRECT& area) {
  const std::vector<RingPixel> ring = ArcRing(arc, centre, area);
  const std::size_t n = ring.size();
  std::vector<POINT> polygon{centre, EndPoint(centre, arc.start, arc.xs, arc.ys)};
  const auto add = [&](POINT p) {
    if (p.x != polygon.back().x || p.y != polygon.back().y) polygon.push_back(p);
  };
  // The arc is one run of the ring; it begins where an admitted pixel follows one that is not.
  std::size_t first = n;
  bool all = true;
  for (std::size_t i = 0; i < n; ++i) {
    all = all && ring[i].admitted;
    if (ring[i].admitted && !ring[(i + n - 1) % n].admitted) first = i;
  }
  if (all) first = 0;
  if (first < n) {
    for (std::size_t k = 0; k < n && ring[(first + k) % n].admitted; ++k) add(ring[(first + k) % n].at);
  }
  add(EndPoint(centre, arc.end, arc.xe, arc.ye));
  return polygon;
}

bool FillWedge(const _tag_RS& rs, _rimage& image, const CLR_COLORSPEC& color, const ArcGeometry& arc,
               POINT centre, POINT origin = {0, 0}) {
  SpanTarget target(const_cast<_tag_RS*>(&rs), image, color, rs.rop);
  if (!target.Ready()) return false;
  target.SetOrigin(origin.x, origin.y);
  RRECT area{};
  if (!DrawingArea(image, origin, area)) return true;
  const std::vector<POINT> polygon = WedgePolygon(arc, centre, area);
  return FillPolygonSolid(target, polygon, {}, FillRule::kNonZeroWinding);
}

bool FillWedgeThroughStencil(_tag_RS& rs, _rimage& image, const ArcGeometry& arc, POINT centre) {
  const RRECT box{std::int32_t(std::max<std::int64_t>(INT32_MIN, std::int64_t(centre.x) - arc.rx)),
                  std::int32_t(std::min<std::int64_t>(INT32_MAX, std::int64_t(centre.y) + arc.ry)),
                  std::int32_t(std::min<std::int64_t>(INT32_MAX, std::int64_t(centre.x) + arc.rx)),
                  std::int32_t(std::max<std::int64_t>(INT32_MIN, std::int64_t(centre.y) - arc.ry))};
  RRECT part{};
  bool visible = false;
  ImageHandle stencil = MakeStencil(kImageBlackWhite1, image, box, part, visible);
  if (!visible) return true;
  if (!stencil) return false;
  _tag_RS plain = InDeviceUnits(rs);
  plain.rop = kRopCopy;
  plain.opacity = 255;
  plain.progress = nullptr;
  return FillWedge(plain, *stencil, WhiteSpec(), arc, centre, POINT{part.left, part.bottom}) &&
         LayStencil(rs, image, *stencil, part, nullptr);
}

}  // namespace

bool DrawArcDevice(_tag_RS& rs, _rimage& image, std::int32_t rx, std::int32_t ry, std::int32_t start,
                   std::int32_t end) {
  if (!rs.fill_mode || !KnownFillKind(*rs.fill_mode)) return false;
  const ArcGeometry arc = MakeArcGeometry(rx < 0 ? -rx : rx, ry < 0 ? -ry : ry, start, end);
  const POINT centre = rs.current_position;
  switch (rs.fill_mode->kind) {
    case kFillKindNone:
      return DrawArcOutline(rs, image, arc, centre);
    case kFillKindSolid:
      return FillWedge(rs, image, rs.fill_mode->colors[0], arc, centre);
    default:
      return FillWedgeThroughStencil(rs, image, arc, centre);
  }
}

namespace {

std::int32_t Arc(_tag_RS* rs, _rimage* image, std::int32_t rx, std::int32_t ry, std::int32_t start,
                 std::int32_t end) {
  if (!rs || !DrawableImage(image) || rx < 1 || ry < 1) return 0;
  return DrawArcDevice(*rs, *image, RIPLogHIntToDevInt(rs, rx), RIPLogVIntToDevInt(rs, ry), start, end) ? 1
                                                                                                        : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPArc(_tag_RS* rs, _rimage* image, int32_t rx, int32_t ry, int32_t start,
                                  int32_t end) {
  return rip::Door<int32_t>(0, [&] { return rip::Arc(rs, image, rx, ry, start, end); });
}
