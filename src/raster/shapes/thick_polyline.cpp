// Thick polylines through a render state, in the outline colour. Aliased and anti-aliased on
// whole pixels, the stroke's pieces are painted into a stencil of its visible part (1-bit, or
// a soft mask when anti-aliased), which lays the colour once, so that overlapping segments
// and joins blend once; at 1/256 pixel the pieces' exact union is laid as one coverage.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/mapping.h"
#include "raster/primitives/antialiased.h"
#include "raster/primitives/drawing_common.h"
#include "raster/primitives/polygon_fill.h"
#include "raster/shapes/shape_common.h"
#include "raster/shapes/stroke_geometry.h"
#include "rip/draw.h"
#include "rip/fill.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/shapes.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// Lets a unique_ptr release the temporary fill on the early returns as well as at the end.
struct FillModeDeleter {
  void operator()(FILLMODE* fill) const noexcept { RIPDestroyFillMode(fill); }
};

// Paints each piece in white through the polygon and ellipse primitives into a stencil whose
// pixel (0, 0) is the drawing point `origin`.
class StencilStrokePainter final : public StrokePainter {
 public:
  // Both references must outlive the painter. `disc` is the full size across, not a radius.
  StencilStrokePainter(_tag_RS& rs, _rimage& stencil, POINT origin, std::int32_t disc)
      : rs_(rs), stencil_(stencil), origin_(origin), disc_(disc) {}
  bool Polygon(const std::vector<StrokePoint>& points) override {
    std::vector<POINT> moved;
    for (const StrokePoint& p : points) moved.push_back(Moved(p));
    return RIPPolygon(&rs_, &stencil_, moved.data(), std::int32_t(moved.size())) != 0;
  }
  bool Disc(StrokePoint centre) override {
    // The ellipse takes its centre from the current position, so drawing a disc changes the render
    // state. The painter must therefore be given a private copy, never the caller's state.
    rs_.current_position = Moved(centre);
    return RIPEllipse(&rs_, &stencil_, disc_, disc_) != 0;
  }

 private:
  // The subtraction is done in 64 bits and narrowed afterwards. With an origin of (100, 50), the
  // point (103, 49) becomes (3, -1), which lies outside the stencil.
  POINT Moved(StrokePoint p) const {
    return POINT{std::int32_t(p.x - origin_.x), std::int32_t(p.y - origin_.y)};
  }
  _tag_RS& rs_;
  _rimage& stencil_;
  POINT origin_;
  std::int32_t disc_;
};

// Gathers the pieces, in 1/256 pixel, as rings of one figure, each turned counter-clockwise
// so that their union is what the non-zero rule fills.
class RingStrokePainter final : public StrokePainter {
 public:
  // The radius is in whole pixels although the points arrive in 1/256 pixel; Disc scales the
  // centre down and adds the radius as it is.
  explicit RingStrokePainter(double radius) : radius_(radius) {}
  bool Polygon(const std::vector<StrokePoint>& points) override {
    std::vector<DPOINT> ring;
    for (const StrokePoint& p : points) ring.push_back(DPOINT{double(p.x) / 256, double(p.y) / 256});
    Add(ring);
    return true;
  }
  bool Disc(StrokePoint centre) override {
    // The corners lie on the circle, so the middle of a side falls about 0.2% of the radius short
    // of it: some 0.02 pixel at radius 10.
    constexpr int kSides = 48;
    std::vector<DPOINT> ring;
    for (int k = 0; k < kSides; ++k) {
      const double a = 2 * std::numbers::pi * k / kSides;
      ring.push_back(DPOINT{double(centre.x) / 256 + radius_ * std::cos(a),
                            double(centre.y) / 256 + radius_ * std::sin(a)});
    }
    Add(ring);
    return true;
  }
  const FloatRings& Rings() const { return rings_; }

 private:
  void Add(std::vector<DPOINT>& ring) {
    // This sums to twice the signed area, negative for a clockwise ring: (0, 0), (0, 1), (1, 1),
    // (1, 0) gives -2 and is reversed. Left as it is, such a ring would count -1 where it overlaps
    // a counter-clockwise one, and the sum of 0 would leave a hole.
    double area = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const DPOINT& a = ring[i];
      const DPOINT& b = ring[(i + 1) % ring.size()];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(ring.begin(), ring.end());
    rings_.AddRing(ring);
  }
  double radius_;
  FloatRings rings_;
};

// The geometry adds offsets to the coordinates, which could overflow 32 bits near the limits.
std::vector<StrokePoint> Widen(const std::vector<POINT>& points) {
  std::vector<StrokePoint> out;
  for (const POINT& p : points) out.push_back(StrokePoint{p.x, p.y});
  return out;
}

// At 1/256 pixel: the stroke's union laid once in the outline colour. The band is the width
// itself here, and the discs the width across.
bool StrokeSubpixel(_tag_RS& rs, _rimage& image, const POINT* points, std::int32_t count, std::int32_t width,
                    bool closed, JoinStyle style) {
  std::vector<DPOINT> fine;
  if (!MapToSubpixels(rs, std::span(points, std::size_t(count)), fine)) return false;
  std::vector<StrokePoint> p;
  // The geometry works on integers, so the mapped points are rounded to 1/256 pixel: 10.5 becomes
  // 2688.
  for (const DPOINT& q : fine) p.push_back(StrokePoint{std::llround(q.x * 256), std::llround(q.y * 256)});
  RingStrokePainter painter(width / 2.0);
  // GetSegmentQuad sets the sides width - 1 units apart, so the + 1 makes the band exactly `width`
  // pixels: 3 gives 769 and sides 768 units apart. The answer can be ignored because this
  // painter's Polygon and Disc always return true.
  StrokePolyline(p, std::int64_t(width) * 256 + 1, closed, style, painter);
  return PaintCoverage(rs, image, painter.Rings(), FillRule::kNonZeroWinding, &rs.outline_color);
}

// Points are mapped to device pixels here, but `width` is used unmapped, so it counts device
// pixels whatever the mapping.
bool StrokeThroughStencil(_tag_RS& rs, _rimage& image, const POINT* points, std::int32_t count,
                          std::int32_t width, bool closed, JoinStyle style) {
  std::vector<POINT> device(points, points + count);
  for (POINT& p : device) p = LogToDev(rs, p);
  const std::vector<StrokePoint> p = Widen(device);
  RRECT box{};
  if (style == JoinStyle::kPointed) {
    // A mitre at a sharp turn can reach many widths from its point, so a fixed margin would cut it
    // off. The other styles stay within one width of the chain.
    box = PointedStrokeBounds(p, width, closed);
  } else {
    BoundingRect(device, box);
    RIPInflateRRect(&box, width, width);
  }
  const bool smooth = rs.antialias_mode == kAntialiasPixel;
  RRECT part{};
  bool visible = false;
  ImageHandle stencil = MakeStencil(smooth ? kImageSoftMask8 : kImageBlackWhite1, image, box, part, visible);
  // A stroke wholly outside the visible area counts as success; a visible one without a stencil is
  // a failure.
  if (!visible) return true;
  if (!stencil) return false;
  const CLR_COLORSPEC white = WhiteSpec(), colors[] = {white, white};
  // `plain` below keeps a bare pointer to this fill, so `solid` must stay alive until the last
  // piece is painted.
  std::unique_ptr<FILLMODE, FillModeDeleter> solid(RIPCreateFillMode(kFillKindSolid, 1, 1, colors, nullptr,
                                                                     &white, &white, 0, 0, 0, 0, nullptr,
                                                                     nullptr, kFillFourConnected));
  if (!solid) return false;
  // The points are already in device pixels, so the pieces need the identity mapping or they would
  // be mapped twice. Copy at full opacity makes overlapping pieces leave the same white; the
  // caller's raster operation and opacity stay in `rs` and take effect in LayStencil. Progress is
  // cleared so that the pieces do not report to the caller.
  _tag_RS plain = InDeviceUnits(rs);
  plain.fill_mode = solid.get();
  plain.rop = kRopCopy;
  plain.opacity = 255;
  plain.progress = nullptr;
  plain.progress_data = nullptr;
  plain.antialias_mode = smooth ? kAntialiasPixel : kAntialiasNone;
  // The origin is the lower left pixel of the visible part, the same corner at which LayStencil
  // puts the stencil back.
  StencilStrokePainter painter(plain, *stencil, POINT{part.left, part.bottom}, width + (smooth ? 1 : 0));
  const bool stroked = StrokePolyline(p, width, closed, style, painter);
  // LayStencil comes first in the condition on purpose: when a piece fails, what was painted
  // before it is still laid, and the call then answers false. With the operands swapped, nothing
  // would appear.
  return LayStencil(rs, image, *stencil, part, &rs.outline_color) && stroked;
}

std::int32_t ThickPolyline(_tag_RS* rs, _rimage* image, const POINT* points, std::int32_t count,
                           std::int32_t width, std::uint32_t flags) {
  if (!rs || !DrawableImage(image) || !points || count < 2 || width < 1) return 0;
  // The closing flag is ignored for two points, since the way back would retrace the same segment.
  const bool closed = (flags & kStrokeClosed) != 0 && count > 2;
  // Width 1 leaves before the style is checked, so flags that name no style are accepted here and
  // fail from width 2 up. The points are passed on unmapped, and a closed chain repeats its first
  // point: three points become four.
  if (width == 1) {
    std::vector<POINT> chain(points, points + count);
    if (closed) chain.push_back(points[0]);
    return RIPPolyLine(rs, image, chain.data(), std::int32_t(chain.size()));
  }
  JoinStyle style{};
  if (!StrokeStyleOf(flags, style) || !DrawableAntialiasMode(*rs)) return 0;
  if (rs->antialias_mode == kAntialiasSubpixel)
    return StrokeSubpixel(*rs, *image, points, count, width, closed, style) ? 1 : 0;
  return StrokeThroughStencil(*rs, *image, points, count, width, closed, style) ? 1 : 0;
}

std::int32_t ThickLine(_tag_RS* rs, _rimage* image, const POINT* from, const POINT* to, std::int32_t width) {
  if (!rs || !DrawableImage(image) || !from || !to) return 0;
  // A width of 0 or less draws nothing and still succeeds, whereas ThickPolyline answers 0 for it.
  if (width <= 0) return 1;
  if (width == 1) return RIPLine(rs, image, from, to);
  const POINT points[] = {*from, *to};
  // With one segment there is no join to bevel, so this paints a single quadrilateral with square
  // ends.
  return ThickPolyline(rs, image, points, 2, width, std::uint32_t(JoinStyle::kBevel));
}

// The style bits are not looked at: the box is that of a pointed stroke whatever the flags say.
// `out` is written only once the arguments have passed the checks.
std::int32_t PointedPolyBBox(RRECT* out, const POINT* points, std::int32_t count, std::int32_t width,
                             std::uint32_t flags) {
  if (!out || !points || count < 2) return 0;
  *out = PointedStrokeBounds(Widen(std::vector<POINT>(points, points + count)), width,
                             (flags & kStrokeClosed) != 0);
  return 1;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPThickPolyline(_tag_RS* rs, _rimage* image, const POINT* points, int32_t count,
                                            int32_t width, uint32_t flags) {
  return rip::Door<int32_t>(0, [&] { return rip::ThickPolyline(rs, image, points, count, width, flags); });
}

extern "C" RIP_API int32_t RIPThickLine(_tag_RS* rs, _rimage* image, const POINT* from, const POINT* to,
                                        int32_t width) {
  return rip::Door<int32_t>(0, [&] { return rip::ThickLine(rs, image, from, to, width); });
}

// No render state is involved, so the points are not mapped, and both the width and the resulting
// box are in the units of the points passed in.
extern "C" RIP_API int32_t RIPPointedPolyBBox(RRECT* out, const POINT* points, int32_t count, int32_t width,
                                              uint32_t flags) {
  return rip::Door<int32_t>(0, [&] { return rip::PointedPolyBBox(out, points, count, width, flags); });
}
