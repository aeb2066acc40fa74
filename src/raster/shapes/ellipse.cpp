// Ellipses through a render state: the outline, the solid fill and fills of the other kinds,
// aliased or anti-aliased, and outlines of a given thickness. The ellipse stands on the
// current position; an even size puts its extra column on the left and its extra row at the
// bottom.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/progress_scope.h"
#include "core/rgb_spec.h"
#include "core/row_progress.h"
#include "core/tables.h"
#include "raster/primitives/drawing_common.h"
#include "raster/shapes/ellipse_canvas.h"
#include "raster/shapes/ellipse_fringe.h"
#include "raster/shapes/ellipse_smooth.h"
#include "raster/shapes/ellipse_walk.h"
#include "raster/shapes/shape_common.h"
#include "rip/draw.h"
#include "rip/fill.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/shapes.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

bool OutlineAliased(const _tag_RS& rs, _rimage& image, const CLR_COLORSPEC& color, POINT centre,
                    const EllipseAxes& axes) {
  EllipseCanvas canvas(rs, image, color, centre, axes);
  if (!canvas.Ready()) return false;
  const QuadrantBox box = canvas.Box();
  RowProgress progress(&rs, WalkUnits(axes, box));
  return box.Empty() || WalkEllipseQuadrant(
                            axes, false, box.x0, box.y1, progress,
                            [&](std::int64_t x, std::int64_t y) { return x > box.x1 || y < box.y0; },
                            [&](std::int32_t x, std::int32_t y) { return canvas.Plot(x, y, 255); });
}

bool OutlineSmooth(const _tag_RS& rs, _rimage& image, const CLR_COLORSPEC& color, POINT centre,
                   const EllipseAxes& axes) {
  EllipseCanvas canvas(rs, image, color, centre, axes);
  const std::uint8_t* profile = FalloffProfile(1);
  if (!canvas.Ready() || !profile) return false;
  const QuadrantBox box = canvas.Box();
  RowProgress progress(&rs, WalkUnits(axes, box));
  return DrawEllipseOutlineSmooth(axes, box, profile, kFalloffProfile1Entries, canvas, progress);
}

// The solid fill, each row once; `origin` is the drawing point of the target's pixel (0, 0).
bool FillSolid(const _tag_RS& rs, const _tag_RS& reporting, _rimage& image, const CLR_COLORSPEC& color,
               POINT centre, const EllipseAxes& axes, POINT origin = {0, 0}) {
  EllipseCanvas canvas(rs, image, color, centre, axes);
  if (!canvas.Ready()) return false;
  canvas.SetOrigin(origin.x, origin.y);
  const QuadrantBox box = canvas.Box();
  RowProgress progress(&reporting, WalkUnits(axes, box));
  return WalkEllipseRows(axes, box, progress,
                         [&](std::int32_t y, std::int32_t x) { return canvas.Rows(y, x); });
}

bool FillSmooth(const _tag_RS& rs, const _tag_RS& reporting, _rimage& image, const CLR_COLORSPEC& color,
                POINT centre, const EllipseAxes& axes, POINT origin) {
  EllipseCanvas canvas(rs, image, color, centre, axes);
  if (!canvas.Ready()) return false;
  canvas.SetOrigin(origin.x, origin.y);
  const QuadrantBox box = canvas.Box();
  RowProgress progress(&reporting, WalkUnits(axes, box));
  return FillEllipseSmooth(axes, box, canvas, progress);
}

// The aliased ring of thickness t (2t below both sizes): on each row pair the runs between
// the outer and the inner edge, both edges worked out from the row's own height, and a cap
// on the top and bottom rows.
bool Ring(const _tag_RS& rs, _rimage& image, const CLR_COLORSPEC& color, POINT centre, std::int64_t dw,
          std::int64_t dh, std::int64_t t) {
  EllipseCanvas canvas(rs, image, color, centre, EllipseAxes::Of(dw, dh));
  if (!canvas.Ready()) return false;
  const std::int64_t ao = (dw - 2) / 2, bo = (dh - 1) / 2, ai = (dw - 2 * t) / 2, bi = (dh - 2 * t - 1) / 2;
  const std::int64_t e = dw % 2 == 1 ? 1 : 0, eh = dh % 2 == 0 ? 1 : 0;
  const std::int64_t cx = centre.x, cy = centre.y;
  const double ao2 = double(ao) * ao, ai2 = double(ai) * ai;
  const auto outer = [&](std::int64_t j) {
    const double jj = double(j) * j;
    return std::int64_t(TruncToInt(std::sqrt(std::max(0.0, ao2 - jj * ao2 / (double(bo) * bo))) + 0.5));
  };
  // Only the row pairs that can show are worked out.
  const QuadrantBox box = canvas.Box();
  const std::int64_t first = std::max<std::int64_t>(box.y0, 0), last = std::min(box.y1, bo - 1);
  RowProgress progress(&rs, std::uint32_t(std::clamp<std::int64_t>(last - first + 1, 1, bo)));
  for (std::int64_t j = first; j <= last; ++j) {
    const double jj = double(j) * j;
    const std::int64_t xo = outer(j);
    std::int64_t xi = 0;
    if (bi > 0 && ai2 > jj * ai2 / (double(bi) * bi))
      xi = std::max<std::int64_t>(0, TruncToInt(std::sqrt(ai2 - jj * ai2 / (double(bi) * bi)) + 0.5 - e));
    const std::int64_t rows[] = {cy - j - eh, cy + j};
    for (int r = 0; r < 2; ++r) {
      if (r == 1 && rows[1] == rows[0]) break;
      const bool painted = xi > 0 ? canvas.Run(cx - 1 - xo, cx - 1 - xi, rows[r]) &&
                                        canvas.Run(cx + xi + e, cx + xo + e, rows[r])
                                  : canvas.Run(cx - 1 - xo, cx + xo + e, rows[r]);
      if (!painted) return false;
    }
    if (!progress.Advance()) return false;
  }
  // The caps stand on the ring's middle: the centre column of an odd width, the pair of
  // columns about the centre of an even one.
  const std::int64_t last_xo = bo > 0 ? outer(bo - 1) : ao;
  const std::int64_t half = std::max(last_xo / 2, last_xo / bo);
  const std::int64_t left = cx - 1 - half + e, right = cx + half;
  return canvas.Run(left, right, cy - bo - eh) && canvas.Run(left, right, cy + bo);
}

// Sizes below 3 draw their bounding rectangle by the rules of the fill kind.
std::int32_t Degenerate(const _tag_RS& rs, _rimage& image, POINT centre, std::int64_t dw, std::int64_t dh) {
  _tag_RS device = InDeviceUnits(rs);
  const POINT corner{std::int32_t(centre.x - dw / 2), std::int32_t(centre.y - dh / 2)};
  return RIPRectangle(&device, &image, &corner, std::int32_t(dw), std::int32_t(dh));
}

// A plain render state that copies at full opacity, for drawing into a stencil.
_tag_RS StencilPainter(const _tag_RS& rs) {
  _tag_RS plain = InDeviceUnits(rs);
  plain.rop = kRopCopy;
  plain.opacity = 255;
  plain.progress = nullptr;
  plain.progress_data = nullptr;
  return plain;
}

// Kinds 3 to 9, aliased: the solid fill into a 1-bit stencil of the visible part, and the fill
// laid through it.
bool FillThroughStencil(_tag_RS& rs, _rimage& image, POINT centre, const EllipseAxes& axes) {
  RRECT part{};
  bool visible = false;
  ImageHandle stencil = MakeStencil(kImageBlackWhite1, image, EllipseBox(centre, axes), part, visible);
  if (!visible) return true;
  if (!stencil) return false;
  const _tag_RS plain = StencilPainter(rs);
  return FillSolid(plain, rs, *stencil, WhiteSpec(), centre, axes, POINT{part.left, part.bottom}) &&
         LayStencil(rs, image, *stencil, part, nullptr);
}

// The interior runs of a smooth fill by offset row, taken from its walk alone: -1 on a row
// without one.
class SmoothRuns {
 public:
  explicit SmoothRuns(const QuadrantBox& box)
      : first_(std::max<std::int64_t>(box.y0, 0)),
        runs_(std::size_t(std::max<std::int64_t>(box.y1 - first_ + 1, 0)), -1) {}
  bool Plot(std::int32_t, std::int32_t, std::uint8_t) { return true; }
  bool Rows(std::int32_t y, std::int32_t x) {
    if (y >= first_ && std::size_t(y - first_) < runs_.size()) runs_[std::size_t(y - first_)] = x;
    return true;
  }
  std::int32_t At(std::int64_t y) const {
    return y >= first_ && std::size_t(y - first_) < runs_.size() ? runs_[std::size_t(y - first_)] : -1;
  }
  // Whether on every row where `inner` has a run this one has a longer run: its edge pixels
  // then never fall on the inner run.
  bool Holds(const SmoothRuns& inner) const {
    for (std::size_t i = 0; i < runs_.size(); ++i)
      if (inner.runs_[i] >= 0 && runs_[i] <= inner.runs_[i]) return false;
    return true;
  }

 private:
  std::int64_t first_;
  std::vector<std::int32_t> runs_;
};

// A ring's outer fill with the inner fill's runs left out of its rows (the mask is 0 there
// already, and the inner fill would paint them 0 again), and the inner fill's edge alone.
class RingCanvas {
 public:
  RingCanvas(EllipseCanvas& canvas, POINT centre, const EllipseAxes& axes, const SmoothRuns* hole)
      : canvas_(canvas), centre_(centre), axes_(axes), hole_(hole) {}
  bool Plot(std::int32_t x, std::int32_t y, std::uint8_t v) { return canvas_.Plot(x, y, v); }
  bool Rows(std::int32_t y, std::int32_t x) {
    if (!hole_) return true;
    const std::int32_t xi = hole_->At(y);
    if (xi < 0) return canvas_.Rows(y, x);
    const std::int64_t ew = axes_.even_w ? 1 : 0, eh = axes_.even_h ? 1 : 0;
    const std::int64_t cx = centre_.x, cy = centre_.y;
    const std::int64_t rows[] = {cy + y, cy - y - eh};
    for (int r = 0; r < (y == 0 && eh == 0 ? 1 : 2); ++r)
      if (!canvas_.Run(cx - x - ew, cx - xi - ew - 1, rows[r]) || !canvas_.Run(cx + xi + 1, cx + x, rows[r]))
        return false;
    return true;
  }

 private:
  EllipseCanvas& canvas_;
  POINT centre_;
  EllipseAxes axes_;
  const SmoothRuns* hole_;
};

// The smooth ring into the soft mask `soft` whose pixel (0, 0) is the drawing point `origin`.
bool RingSmooth(const _tag_RS& plain, const _tag_RS& reporting, _rimage& soft, POINT centre,
                const EllipseAxes& outer, const EllipseAxes& inner, POINT origin, ScopedProgress& scope) {
  EllipseCanvas outside(plain, soft, GraySpec(255), centre, outer),
      inside(plain, soft, GraySpec(0), centre, inner);
  if (!outside.Ready() || !inside.Ready()) return false;
  outside.SetOrigin(origin.x, origin.y);
  inside.SetOrigin(origin.x, origin.y);
  const QuadrantBox box = outside.Box();
  SmoothRuns outer_runs(box), inner_runs(box);
  RowProgress quiet(nullptr, 0);
  FillEllipseSmooth(outer, box, outer_runs, quiet);
  FillEllipseSmooth(inner, box, inner_runs, quiet);
  if (!outer_runs.Holds(inner_runs)) {
    // The plain way: the outer fill, then the inner one in 0 over it.
    RowProgress first(&reporting, WalkUnits(outer, box));
    if (!FillEllipseSmooth(outer, box, outside, first)) return false;
    scope.Advance();
    RowProgress second(&reporting, WalkUnits(inner, box));
    return FillEllipseSmooth(inner, box, inside, second);
  }
  RingCanvas rim(outside, centre, outer, &inner_runs), hole(inside, centre, inner, nullptr);
  RowProgress first(&reporting, WalkUnits(outer, box));
  if (!FillEllipseSmooth(outer, box, rim, first)) return false;
  scope.Advance();
  RowProgress second(&reporting, WalkUnits(inner, box));
  return FillEllipseSmooth(inner, box, hole, second);
}

// The anti-aliased fills: the ellipse (less the inner one of a ring) drawn at full strength
// into a soft mask of its visible part, which then lays `color` or, without one, the render
// state's fill at the render state's opacity.
bool FillSmoothThroughStencil(_tag_RS& rs, _rimage& image, POINT centre, std::int64_t dw, std::int64_t dh,
                              std::int64_t thickness, const CLR_COLORSPEC* color) {
  const EllipseAxes outer = EllipseAxes::Of(dw, dh);
  const bool ring = thickness > 0 && 2 * thickness < dw && 2 * thickness < dh;
  if (color && FringeRoadFits(rs, image)) {
    RRECT area{}, part{};
    if (!VisibleArea(image, area) || !IntersectRect(EllipseBox(centre, outer), area, part)) return true;
    if (!ring) return FillSmoothFringe(rs, image, centre, outer, nullptr, part, *color);
    const EllipseAxes inner = EllipseAxes::Of(dw - 2 * thickness, dh - 2 * thickness);
    return FillSmoothFringe(rs, image, centre, outer, &inner, part, *color);
  }
  RRECT part{};
  bool visible = false;
  ImageHandle soft = MakeStencil(kImageSoftMask8, image, EllipseBox(centre, outer), part, visible);
  if (!visible) return true;
  if (!soft) return false;
  ScopedProgress scope(&rs, 1, ring ? 3 : 2);
  const _tag_RS plain = StencilPainter(rs);
  const POINT origin{part.left, part.bottom};
  if (ring) {
    const EllipseAxes inner = EllipseAxes::Of(dw - 2 * thickness, dh - 2 * thickness);
    if (!RingSmooth(plain, rs, *soft, centre, outer, inner, origin, scope)) return false;
  } else if (!FillSmooth(plain, rs, *soft, GraySpec(255), centre, outer, origin)) {
    return false;
  }
  scope.Finish();
  return LayStencil(rs, image, *soft, part, color);
}

bool Drawable(const _tag_RS* rs, const _rimage* image) {
  return rs && DrawableImage(image) && DrawableAntialiasMode(*rs);
}

std::int32_t Ellipse(_tag_RS* rs, _rimage* image, std::int32_t width, std::int32_t height) {
  if (!Drawable(rs, image)) return 0;
  if (!rs->fill_mode) return 1;
  const FILLMODE& fill = *rs->fill_mode;
  if (!KnownFillKind(fill)) return 0;
  const std::int64_t dw = std::abs(std::int64_t(RIPLogHIntToDevInt(rs, width)));
  const std::int64_t dh = std::abs(std::int64_t(RIPLogVIntToDevInt(rs, height)));
  const POINT centre = rs->current_position;
  if (dw < 3 || dh < 3) return Degenerate(*rs, *image, centre, dw, dh);
  const EllipseAxes axes = EllipseAxes::Of(dw, dh);
  const bool smooth = rs->antialias_mode != kAntialiasNone;
  bool drawn = false;
  if (fill.kind == kFillKindNone) {
    drawn = smooth ? OutlineSmooth(*rs, *image, rs->outline_color, centre, axes)
                   : OutlineAliased(*rs, *image, rs->outline_color, centre, axes);
  } else if (smooth) {
    drawn = FillSmoothThroughStencil(*rs, *image, centre, dw, dh, 0,
                                     fill.kind == kFillKindSolid ? &fill.colors[0] : nullptr);
  } else if (fill.kind == kFillKindSolid) {
    drawn = FillSolid(*rs, *rs, *image, fill.colors[0], centre, axes);
  } else {
    drawn = FillThroughStencil(*rs, *image, centre, axes);
  }
  return drawn ? 1 : 0;
}

std::int32_t EllipseThick(_tag_RS* rs, _rimage* image, std::int32_t width, std::int32_t height,
                          const CLR_COLORSPEC* color, std::int32_t thickness) {
  if (!Drawable(rs, image) || !color) return 0;
  const std::int64_t dw = std::abs(std::int64_t(RIPLogHIntToDevInt(rs, width)));
  const std::int64_t dh = std::abs(std::int64_t(RIPLogVIntToDevInt(rs, height)));
  if (dw == 0 || dh == 0) return 0;
  if (thickness < 1) return 1;
  const POINT centre = rs->current_position;
  const EllipseAxes axes = EllipseAxes::Of(dw, dh);
  if (dw < 3 || dh < 3) {
    // The bounding rectangle, filled in the given colour.
    _tag_RS device = InDeviceUnits(*rs);
    const RRECT box{std::int32_t(centre.x - dw / 2), std::int32_t(centre.y - dh / 2 + dh - 1),
                    std::int32_t(centre.x - dw / 2 + dw - 1), std::int32_t(centre.y - dh / 2)};
    return RIPSolidRectangle(&device, image, box.left, box.bottom, std::int32_t(dw), std::int32_t(dh), color);
  }
  const bool smooth = rs->antialias_mode != kAntialiasNone;
  bool drawn = false;
  if (thickness == 1) {
    drawn = smooth ? OutlineSmooth(*rs, *image, *color, centre, axes)
                   : OutlineAliased(*rs, *image, *color, centre, axes);
  } else if (smooth) {
    drawn = FillSmoothThroughStencil(*rs, *image, centre, dw, dh, thickness, color);
  } else if (2 * std::int64_t(thickness) >= dw || 2 * std::int64_t(thickness) >= dh) {
    drawn = FillSolid(*rs, *rs, *image, *color, centre, axes);
  } else {
    drawn = Ring(*rs, *image, *color, centre, dw, dh, thickness);
  }
  return drawn ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPEllipse(_tag_RS* rs, _rimage* image, int32_t width, int32_t height) {
  return rip::Door<int32_t>(0, [&] { return rip::Ellipse(rs, image, width, height); });
}

extern "C" RIP_API int32_t RIPEllipseThick(_tag_RS* rs, _rimage* image, int32_t width, int32_t height,
                                           const CLR_COLORSPEC* color, int32_t thickness) {
  return rip::Door<int32_t>(0, [&] { return rip::EllipseThick(rs, image, width, height, color, thickness); });
}
