// Device curves: the host's list of figures made of straight pieces and Beziers, grown one
// step at a time, flattened by the Beziers' size on the device and drawn as open chains or
// filled together as one polygon.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/door.h"
#include "core/mapping.h"
#include "platform/allocation.h"
#include "raster/primitives/antialiased.h"
#include "raster/primitives/drawing_common.h"
#include "raster/primitives/polygon.h"
#include "raster/primitives/polygon_fill.h"
#include "raster/shapes/bezier_flatten.h"
#include "raster/shapes/shape_common.h"
#include "rip/draw.h"
#include "rip/fill.h"
#include "rip/render_state.h"
#include "rip/shapes.h"

namespace rip {
namespace {

std::uint32_t KindOf(std::uint32_t node) { return node & kCurveNodeKindMask; }

DEVRCURVE* CreateCurve(std::uint32_t capacity) {
  if (capacity == 0 || capacity > std::uint32_t(INT32_MAX)) return nullptr;
  auto* curve = static_cast<DEVRCURVE*>(Calloc(1, sizeof(DEVRCURVE)));
  if (!curve) return nullptr;
  curve->points = static_cast<POINT*>(Malloc(sizeof(POINT) * capacity));
  curve->nodes = static_cast<std::uint32_t*>(Malloc(sizeof(std::uint32_t) * capacity));
  if (!curve->points || !curve->nodes) {
    Free(curve->points);
    Free(curve->nodes);
    Free(curve);
    return nullptr;
  }
  curve->growth = curve->free_slots = capacity;
  return curve;
}

// Moves `array` into a block of `slots` entries; false (the array as it was) when it cannot.
template <class T>
bool Grow(T*& array, std::size_t used, std::size_t slots) {
  T* grown = static_cast<T*>(Malloc(sizeof(T) * slots));
  if (!grown) return false;
  if (used) std::memcpy(grown, array, sizeof(T) * used);
  Free(array);
  array = grown;
  return true;
}

std::uint32_t AddPoint(DEVRCURVE* curve, const POINT* point, std::uint32_t node) {
  if (!curve || !point || curve->count < 0 || !curve->points || !curve->nodes) return 0;
  if (curve->free_slots == 0) {
    const std::uint64_t slots = std::uint64_t(curve->count) + std::max<std::uint32_t>(curve->growth, 1);
    if (slots > std::uint64_t(INT32_MAX)) return 0;
    // A grown points array is kept when the words cannot follow: the count stays true.
    if (!Grow(curve->points, std::size_t(curve->count), slots)) return 0;
    if (!Grow(curve->nodes, std::size_t(curve->count), slots)) return 0;
    curve->free_slots = std::uint32_t(slots - std::uint64_t(curve->count));
  }
  curve->points[curve->count] = *point;
  curve->nodes[curve->count] = node;
  ++curve->count;
  --curve->free_slots;
  return 1;
}

// The flattened curve in logical units: each Bezier replaced by the start points of its
// pieces and its end point, as a straight piece.
struct FlatCurve {
  std::vector<POINT> points;
  std::vector<std::uint32_t> nodes;
};

bool Flatten(const _tag_RS& rs, const DEVRCURVE& curve, FlatCurve& out) {
  const std::int32_t n = curve.count;
  const auto kind = [&](std::int32_t i) { return i < n ? KindOf(curve.nodes[i]) : ~0u; };
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint32_t node = curve.nodes[i];
    switch (KindOf(node)) {
      case kCurveMoveTo:
        if (kind(i + 1) == kCurveMoveTo) break;  // an empty figure
        out.points.push_back(curve.points[i]);
        out.nodes.push_back(node);
        break;
      case kCurveLineTo:
        out.points.push_back(curve.points[i]);
        out.nodes.push_back(node);
        break;
      case kCurveBezierControl: {
        if (i == 0 || kind(i + 1) != kCurveBezierControl || kind(i + 2) != kCurveBezierEnd) return false;
        const std::array<POINT, 4> p{curve.points[i - 1], curve.points[i], curve.points[i + 1],
                                     curve.points[i + 2]};
        std::array<POINT, 4> device{};
        for (int k = 0; k < 4; ++k) device[std::size_t(k)] = LogToDev(rs, p[std::size_t(k)]);
        RRECT box{};
        BoundingRect(device, box);
        const std::int64_t side =
            std::max(std::int64_t(box.right) - box.left, std::int64_t(box.top) - box.bottom);
        for (const POINT& q : FlattenBezierFixed(p, BezierStepCount(side))) {
          out.points.push_back(q);
          out.nodes.push_back(kCurveLineTo);
        }
        out.points.push_back(p[3]);
        out.nodes.push_back((curve.nodes[i + 2] & ~std::uint32_t{2}) | kCurveLineTo);
        i += 2;
        break;
      }
      default:
        return false;  // a Bezier end without its controls
    }
  }
  return true;
}

// The figures' sizes: the first begins at node 0, every later start node begins the next.
std::vector<std::int32_t> FigureSizes(const FlatCurve& flat) {
  std::vector<std::int32_t> sizes;
  for (std::size_t i = 0; i < flat.points.size(); ++i) {
    if (i == 0 || KindOf(flat.nodes[i]) == kCurveMoveTo)
      sizes.push_back(1);
    else
      ++sizes.back();
  }
  return sizes;
}

bool ClosesAFigure(const DEVRCURVE& curve) {
  for (std::int32_t i = 1; i < curve.count; ++i)
    if (curve.nodes[i] & kCurveClose) return true;
  return false;
}

// The points in pixel units: whole pixels at their corners, or at 1/256 pixel in the
// sub-pixel mode.
bool FinePoints(const _tag_RS& rs, const FlatCurve& flat, std::vector<DPOINT>& out) {
  return MapToSubpixels(rs, flat.points, out);
}

bool DrawOutline(_tag_RS& rs, _rimage& image, const FlatCurve& flat) {
  const std::vector<std::int32_t> sizes = FigureSizes(flat);
  if (sizes.empty()) return false;
  std::vector<DPOINT> fine;
  const bool subpixel = rs.antialias_mode == kAntialiasSubpixel;
  if (subpixel && !FinePoints(rs, flat, fine)) return false;
  _tag_RS device = InDeviceUnits(rs);
  bool ok = true;
  std::size_t first = 0;
  POINT last_start = rs.current_position;
  for (const std::int32_t n : sizes) {
    std::vector<POINT> chain;
    for (std::int32_t k = 0; k < n; ++k) chain.push_back(LogToDev(rs, flat.points[first + std::size_t(k)]));
    last_start = chain[0];
    if (subpixel && n >= 2) {
      FloatRings lines;
      for (std::int32_t k = 1; k < n; ++k)
        lines.AddLine(fine[first + std::size_t(k) - 1], fine[first + std::size_t(k)]);
      ok = PaintCoverage(rs, image, lines, FillRule::kNonZeroWinding, &rs.outline_color) && ok;
      last_start = POINT{FloorToInt(fine[first].x), FloorToInt(fine[first].y)};
    } else if (n >= 2) {
      ok = RIPPolyLine(&device, &image, chain.data(), n) != 0 && ok;
    }
    first += std::size_t(n);
  }
  rs.current_position = last_start;
  return ok;
}

// The closed figures drawn as the polygon of their points: one figure as RIPPolygon draws it,
// several as the rings of RIPPolyPolygon, in the render state's anti-aliasing mode.
bool FillFigures(_tag_RS& rs, _rimage& image, const FlatCurve& flat) {
  const std::vector<std::int32_t> sizes = FigureSizes(flat);
  if (sizes.empty()) return false;
  if (sizes.size() == 1) return RIPPolygon(&rs, &image, flat.points.data(), sizes[0]) != 0;
  // RIPPolyPolygon draws no rings anti-aliased on whole pixels; the road beneath it does.
  if (rs.antialias_mode == kAntialiasPixel) return DrawPolygonRings(rs, image, flat.points.data(), sizes);
  return RIPPolyPolygon(&rs, &image, flat.points.data(), sizes.data(), std::int32_t(sizes.size())) != 0;
}

std::int32_t Curve(_tag_RS* rs, _rimage* image, const DEVRCURVE* curve) {
  if (!rs || !DrawableImage(image) || !curve || curve->count < 0 || !DrawableAntialiasMode(*rs)) return 0;
  if (curve->count > 0 && (!curve->points || !curve->nodes)) return 0;
  if (!rs->fill_mode) return 1;
  if (!KnownFillKind(*rs->fill_mode)) return 0;
  const bool outline = rs->fill_mode->kind == kFillKindNone;
  if (!outline && (curve->count < 3 || !ClosesAFigure(*curve))) return 1;
  FlatCurve flat;
  if (!Flatten(*rs, *curve, flat)) return 0;
  return (outline ? DrawOutline(*rs, *image, flat) : FillFigures(*rs, *image, flat)) ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API DEVRCURVE* RIPCreateDevRCurve(uint32_t capacity) {
  return rip::Door<DEVRCURVE*>(nullptr, [&] { return rip::CreateCurve(capacity); });
}

extern "C" RIP_API uint32_t RIPAddDevRCurvePoint(DEVRCURVE* curve, const POINT* point, uint32_t node) {
  return rip::Door<uint32_t>(0, [&] { return rip::AddPoint(curve, point, node); });
}

extern "C" RIP_API uint32_t RIPDestroyDevRCurve(DEVRCURVE* curve) {
  return rip::Door<uint32_t>(0, [&]() -> uint32_t {
    if (!curve) return 0;
    rip::Free(curve->points);
    rip::Free(curve->nodes);
    rip::Free(curve);
    return 1;
  });
}

extern "C" RIP_API int32_t RIPCurve(_tag_RS* rs, _rimage* image, const DEVRCURVE* curve) {
  return rip::Door<int32_t>(0, [&] { return rip::Curve(rs, image, curve); });
}
