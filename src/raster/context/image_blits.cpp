// The context's image blits: a source placed by a matrix and the context's mapping. Matrices
// that only scale and translate go to the stretch blit; others distort the source into a
// temporary image with a coverage mask of its own, composited onto the destination. A whole
// source turned by quarter turns onto a plain destination is distorted into it directly.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/saturate.h"
#include "image/image_create.h"
#include "raster/context/rasterizer_access.h"
#include "raster/sinks/pixel_sink.h"
#include "rip/blit.h"
#include "rip/display.h"
#include "rip/image.h"
#include "rip/mask.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/transform.h"
#include "transform/affine_geometry.h"

namespace rip {
namespace {

// A short name for the one rounding used here, so edges and sizes worked out in different
// functions from the same numbers agree to the pixel.
std::int32_t Rh(double v) { return RoundHalfAwayToInt(v); }

MATRIX Identity() { return MATRIX{{1, 0, 0, 0, 1, 0}}; }

// m followed by the translation, or by the scaling about the origin.
MATRIX Translated(const MATRIX& m, double dx, double dy) {
  MATRIX t, out;
  SetTranslationMatrix(t, dx, dy);
  MultiplyMatrix(out, m, t);
  return out;
}
MATRIX Stretched(const MATRIX& m, double sx, double sy) {
  MATRIX s, out;
  SetMatrix(s, sx, 0, 0, 0, sy, 0);
  MultiplyMatrix(out, m, s);
  return out;
}
// Points go through first and then through second, so Then(n, m) applies n before m. Translated
// and Stretched append their step in the same way, so successive calls read in the order they act.
MATRIX Then(const MATRIX& first, const MATRIX& second) {
  MATRIX out;
  MultiplyMatrix(out, first, second);
  return out;
}
bool Invert(MATRIX& m) {
  const double* a = m.m;
  const double det = a[0] * a[4] - a[1] * a[3];
  if (det == 0 || !std::isfinite(det)) return false;
  const MATRIX r{{a[4] / det, -a[1] / det, (a[1] * a[5] - a[4] * a[2]) / det, -a[3] / det, a[0] / det,
                  (a[3] * a[2] - a[0] * a[5]) / det}};
  m = r;
  return true;
}
bool OnlyStretch(const MATRIX& m) { return m.m[1] == 0 && m.m[3] == 0; }
// A map that keeps rectangles rectangles: a scaling, possibly after a quarter turn.
bool KeepsRectangles(const MATRIX& m) { return OnlyStretch(m) || (m.m[0] == 0 && m.m[4] == 0); }

// The rectangle as continuous edges; a right or top not past its left or bottom is one past it.
DRECT FromHost(const RRECT& r) {
  DRECT d{double(r.left), double(r.top), double(r.right), double(r.bottom)};
  // Keeps both sides at least 1 long. Run derives a scale from these lengths and inverts it, which
  // a side of zero would make impossible.
  if (d.right <= d.left) d.right = d.left + 1;
  if (d.top <= d.bottom) d.top = d.bottom + 1;
  return d;
}
// Pixel rectangles include their right and top pixels, so the far edges lie one further out:
// columns 0 to 9 have the edges 0 and 10. RoundedPixels takes that one off again.
DRECT FromPixels(const RRECT& r) {
  return {double(r.left), double(r.top) + 1.0, double(r.right) + 1.0, double(r.bottom)};
}

// Replaces r by the upright bounds of its four mapped corners, so a turn gives the enclosing box
// and a mirroring still gives ordered edges. With inclusive, right and top step back by one before
// the mapping and forward after it, so that the one is not scaled: right 10 under a scale of 2
// gives 9 * 2 + 1 = 19.
void TransformDRect(DRECT& r, const MATRIX& m, bool inclusive) {
  if (inclusive) {
    r.right -= 1;
    r.top -= 1;
  }
  const DPOINT corners[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
  double lo_x = HUGE_VAL, hi_x = -HUGE_VAL, lo_y = HUGE_VAL, hi_y = -HUGE_VAL;
  for (const DPOINT& c : corners) {
    const double x = m.m[0] * c.x + m.m[1] * c.y + m.m[2], y = m.m[3] * c.x + m.m[4] * c.y + m.m[5];
    lo_x = std::min(lo_x, x);
    hi_x = std::max(hi_x, x);
    lo_y = std::min(lo_y, y);
    hi_y = std::max(hi_y, y);
  }
  r = {lo_x, hi_y, hi_x, lo_y};
  if (inclusive) {
    r.right += 1;
    r.top += 1;
  }
}

// False when the two share no area; rectangles that merely touch count as apart. The four values
// are computed before out is written, so out may be the same object as a or b, as the callers here
// rely on.
bool IntersectDRect(DRECT& out, const DRECT& a, const DRECT& b) {
  out = {std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
         std::max(a.bottom, b.bottom)};
  return out.left < out.right && out.bottom < out.top;
}

// The source pixels that can show: inside the bounds of what the alpha image and the mask let
// through, and inside the clip rectangle.
bool ClipSourceRegion(_rimage& image, DRECT& r) {
  // The bounding box is relative to the alpha image, so it is shifted by alpha_rect into source
  // coordinates. When no box is reported, all of alpha_rect is used instead. The mask below is
  // handled alike, and r shrinks with each step.
  if (image.alpha) {
    RRECT box;
    if (RIPGetSoftMaskBBox(&box, image.alpha))
      RIPOffsetRRect(&box, image.alpha_rect.left, image.alpha_rect.bottom);
    else
      box = image.alpha_rect;
    if (!IntersectDRect(r, r, FromPixels(box))) return false;
  }
  if (image.mask) {
    RRECT box;
    if (RIPGetMaskBBox(&box, image.mask))
      RIPOffsetRRect(&box, image.mask_rect.left, image.mask_rect.bottom);
    else
      box = image.mask_rect;
    if (!IntersectDRect(r, r, FromPixels(box))) return false;
  }
  return IntersectDRect(r, r, FromPixels(image.clip_rect));
}

// The rectangle of pixels whose corners the region rounds to.
RRECT RoundedPixels(const DRECT& r) { return {Rh(r.left), Rh(r.top) - 1, Rh(r.right) - 1, Rh(r.bottom)}; }

CLR_COLORSPEC Gray(std::uint8_t v) {
  CLR_COLORSPEC c{};
  c.model = kColorModelGray;
  c.format = kColorSpecFormat;
  c.components.bytes[0] = v;
  return c;
}

ImageHandle SoftMask(std::int32_t w, std::int32_t h, std::uint8_t value) {
  const CLR_COLORSPEC fill = Gray(value);
  return ImageHandle(RIPCreateImageEx(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, &fill, 0));
}

// The coverage through which the distorted pixels are laid: the source's alpha image and mask
// (or all of the region) carried through the same matrix as its pixels.
ImageHandle BuildTransformedCoverage(_tag_RS* rs, _rimage& source, const MATRIX& t, const DRECT& u,
                                     const DRECT& d) {
  // The size follows the same formula as w and h in Run, so this image matches the temporary one
  // it will be attached to. The fill of 0 leaves pixels that nothing is laid on uncovered.
  ImageHandle out = SoftMask(std::abs(Rh(d.right) - Rh(d.left)), std::abs(Rh(d.top) - Rh(d.bottom)), 0);
  if (!out) return nullptr;
  CLR_COLORSPEC old_background;
  const CLR_COLORSPEC black = Gray(0);
  // The render state is shared with the caller, so its background is saved here and put back
  // before the final return. Later failures therefore go through ok and do not return early.
  RIPSetBackgroundClr(&old_background, rs, &black);
  bool ok = false;
  if (source.alpha && !source.mask) {
    // An alpha image alone can be distorted as it is. The region is moved into its coordinates for
    // the call, and the matrix adds the offset back: with alpha_rect.left 10 and u.left 25 the
    // region starts at 15, and 15 + 10 gives the source column 25 that t expects.
    const DRECT in_alpha{u.left - source.alpha_rect.left, u.top - source.alpha_rect.bottom,
                         u.right - source.alpha_rect.left, u.bottom - source.alpha_rect.bottom};
    const RRECT r = RoundedPixels(in_alpha);
    const MATRIX m =
        Then(Translated(Identity(), r.left + source.alpha_rect.left, r.bottom + source.alpha_rect.bottom), t);
    ok = RIPAffineDistortEx(rs, source.alpha, out.get(), nullptr, &r, m) == 1;
  } else {
    // Otherwise an image just the size of the region is built first. Without a mask it starts at
    // 255, covered throughout; with one it starts at 0 and the mask is painted into it.
    const std::int32_t w = std::abs(Rh(u.right) - Rh(u.left)), h = std::abs(Rh(u.top) - Rh(u.bottom));
    ImageHandle tmp = SoftMask(w, h, source.mask ? 0 : 255);
    ok = tmp != nullptr;
    if (ok && source.mask) {
      // Copies are shifted so that the region's corner becomes pixel 0, 0 of tmp; the source's own
      // rectangles stay as they are.
      RRECT mask_rect = source.mask_rect, alpha_rect = source.alpha_rect;
      RIPOffsetRRect(&mask_rect, -Rh(u.left), -Rh(u.bottom));
      RIPOffsetRRect(&alpha_rect, -Rh(u.left), -Rh(u.bottom));
      const CLR_COLORSPEC white = Gray(255);
      // White is laid through the mask and, where there is one, the alpha image, so tmp ends up
      // holding the coverage of both together.
      ok = RIPScanlineROP(nullptr, tmp.get(), 0, 0, w, h, source.mask, &mask_rect, source.alpha,
                          source.alpha ? &alpha_rect : nullptr, &white, kBlitUseSourceCoverage) == 1;
    }
    if (ok) {
      // Pixel 0, 0 of tmp is the region's corner in the source, so that offset goes in ahead of t.
      const MATRIX m = Then(Translated(Identity(), Rh(u.left), Rh(u.bottom)), t);
      ok = RIPAffineDistortEx(rs, tmp.get(), out.get(), nullptr, nullptr, m) == 1;
    }
  }
  RIPSetBackgroundClr(nullptr, rs, &old_background);
  return ok ? std::move(out) : nullptr;
}

// A temporary alpha image of 255 given to the source for one call, taken off again on every
// way out.
class TemporaryAlpha {
 public:
  bool Attach(_rimage& source) {
    // source_ is set only once the alpha image exists, so after a failed Attach the destructor has
    // nothing to undo. The caller must make sure the source has no alpha image, since this one
    // takes its place.
    ImageHandle alpha = SoftMask(source.width, source.height, 255);
    if (!alpha) return false;
    source_ = &source;
    RIPSetAlpha(nullptr, nullptr, source_, alpha.release(), nullptr);
    return true;
  }
  ~TemporaryAlpha() {
    if (!source_) return;
    _rimage* mine = nullptr;
    // The source gives the image back through mine, and it is destroyed here because release gave
    // up the handle's ownership in Attach.
    RIPSetAlpha(&mine, nullptr, source_, nullptr, nullptr);
    RIPDestroyImage(mine);
  }

 private:
  _rimage* source_ = nullptr;
};

}  // namespace

struct ImageBlit {
  static int32_t Run(_RDISPLAY* display, CRasterizerContext& rc, _rimage& destination, _rimage& source,
                     const RRECT& placement, const RRECT& update, const MATRIX& matrix, uint32_t mode,
                     int32_t opacity, WAppColorInfo* color_info);
};

// Answers 1 also when nothing is left to draw, 0 when a step fails, and otherwise what the last
// drawing call returned. BitBlt has already checked that the source is at least 1 by 1 and the
// matrix finite.
int32_t ImageBlit::Run(_RDISPLAY* display, CRasterizerContext& rc, _rimage& destination, _rimage& source,
                       const RRECT& placement, const RRECT& update, const MATRIX& matrix, uint32_t mode,
                       int32_t opacity, WAppColorInfo* color_info) {
  RenderStateHandle rs(RIPCreateRS());
  if (!rs) return 0;
  RIPSetAppColorInfo(rs.get(), color_info ? color_info : GetDefaultAppColorInfo());
  // The matrix, then logical units to the destination's pixels.
  MATRIX mapping =
      Translated(Identity(), -std::trunc(rc.window_origin_[0]), -std::trunc(rc.window_origin_[1]));
  // The origin of the window comes off before the scaling and the origin of the viewport goes on
  // after it. With window origin 100, scale 2 and viewport origin 10, x = 150 becomes 50 * 2 + 10
  // = 110.
  mapping = Stretched(mapping, rc.scale_[0], rc.scale_[1]);
  mapping = Translated(mapping, std::trunc(rc.viewport_origin_[0]), std::trunc(rc.viewport_origin_[1]));
  MATRIX m = Then(matrix, mapping);
  const bool smooth = rc.smooth_flag_ != 0;
  if (smooth) RIPSetStretchMode(rs.get(), kStretchBilinear);
  DRECT p = FromHost(placement), u = FromHost(update);
  const uint32_t blit_mode = (mode & 0xFFFF) | kBlitUseSourceCoverage;
  // Opacities outside the byte range are clamped and not wrapped: 300 counts as 255 and -5 as 0.
  const auto opacity_byte = std::uint8_t(std::clamp(opacity, 0, 255));
  const DRECT clip = FromPixels(destination.clip_rect);

  // Testing the caller's matrix is enough, because the mapping itself only scales and translates,
  // so m has no turn or shear either.
  if (OnlyStretch(matrix)) {
    const RRECT whole{0, source.height - 1, source.width - 1, 0};
    TransformDRect(p, m, false);
    TransformDRect(u, m, false);
    const RRECT frame{Rh(p.left), Rh(p.top), Rh(p.right), Rh(p.bottom)};
    // Only the part of the update inside the clip is written.
    if (!IntersectDRect(u, u, clip) || RIPIsRRectEmpty(&frame)) return 1;
    const std::int32_t x = Rh(u.left), y = Rh(u.bottom);
    // Both rounded edges count as pixels here, as they do in frame, hence the 1: edges 10 and 19
    // give a width of 10.
    const std::int32_t w = std::abs(Rh(u.right) - Rh(u.left)) + 1, h = std::abs(Rh(u.top) - Rh(u.bottom)) + 1;
    RIPSetOpacity(rs.get(), opacity_byte);
    if (destination.type == kImageRgb24 && display)
      return RIPDisplayToImage(rs.get(), display, &destination, x, y, w, h, &frame, &source, &whole,
                               blit_mode);
    // When the update, once clipped, is still the whole placement, the source's size alone fixes
    // the scale. Otherwise frame and whole go along, so that the written part keeps the scale of
    // the full placement and is not filled with the entire source.
    if (p.left == u.left && p.top == u.top && p.right == u.right && p.bottom == u.bottom)
      return RIPStretchBlitInContext(rs.get(), &destination, x, y, w, h, nullptr, &source, 0, 0, source.width,
                                     source.height, nullptr, blit_mode);
    return RIPStretchBlitInContext(rs.get(), &destination, x, y, w, h, &frame, &source, 0, 0, 0, 0, &whole,
                                   blit_mode);
  }

  // Source pixels onto the placement, then on to the destination.
  MATRIX n = Translated(Stretched(Identity(), std::abs(p.right - p.left) / source.width,
                                  std::abs(p.top - p.bottom) / source.height),
                        p.left, p.bottom);
  // t leads from source pixels to destination pixels. It has to be built before n is inverted on
  // the next line.
  MATRIX t = Then(n, m);
  if (!Invert(n)) return 0;
  // The update goes back into source pixels. For a source 100 wide placed on 0 to 200, an update
  // from 50 to 100 becomes the columns 25 to 50.
  TransformDRect(u, n, false);

  const bool plain_colors =
      !color_info || (!color_info->IsDisplayTransformActive() && !color_info->IsColorManaged());
  // The direct distort below is handed neither the raster operation nor the opacity, so it is kept
  // for blits that need neither, and that involve no coverage, smoothing or colour conversion.
  if (opacity == 255 && mode == 0 && !smooth && source.type == destination.type && !source.alpha &&
      !destination.alpha && !source.mask && !destination.mask && destination.clip_rect.left == 0 &&
      destination.clip_rect.bottom == 0 && plain_colors && KeepsRectangles(t)) {
    // The turned source covers the whole of its bounds, so writing those bounds outright paints
    // nothing outside it.
    DRECT region = u;
    if (!ClipSourceRegion(source, region)) return 1;
    const RRECT r = RoundedPixels(region);
    // Rounding can leave no pixel at all: edges 2.6 and 3.4 both round to 3, giving left 3 and
    // right 2.
    if (r.left > r.right || r.bottom > r.top) return 1;
    // The bounds are taken from the rounded pixels and not from region, so the target matches the
    // pixels that are really distorted.
    DRECT bounds = FromPixels(r);
    TransformDRect(bounds, t, false);
    if (!IntersectDRect(bounds, bounds, clip)) return 1;
    const RRECT target = RoundedPixels(bounds);
    if (target.left > target.right || target.bottom > target.top) return 1;
    // The distort counts from the corner of r, so the matrix first moves that corner to its place
    // in the source.
    const MATRIX from_corner = Then(Translated(Identity(), r.left, r.bottom), t);
    return RIPAffineDistortEx(rs.get(), &source, &destination, &target, &r, from_corner);
  }

  if (!ClipSourceRegion(source, u)) return 1;
  DRECT d = u;
  // Bilinear smoothing softens the edges, so the area grows by half a source pixel on each side.
  // This happens before the mapping: at a scale of 4 it leaves two destination pixels for the soft
  // edge.
  if (smooth) d = {d.left - 0.5, d.top + 0.5, d.right + 0.5, d.bottom - 0.5};
  TransformDRect(d, t, false);
  if (!IntersectDRect(d, d, clip)) return 1;
  const std::int32_t w = std::abs(Rh(d.right) - Rh(d.left)), h = std::abs(Rh(d.top) - Rh(d.bottom));
  if (w <= 0 || h <= 0) return 1;
  // From here t leads into the temporary image, while d stays in destination pixels for the final
  // blit. With d.left at 37.4, destination column 37 becomes column 0.
  t = Translated(t, -Rh(d.left), -Rh(d.bottom));
  ImageHandle temporary(CreateCompatibleImageOfSize(&source, w, h));
  if (!temporary) return 0;
  TemporaryAlpha soft_edges;
  // This must come before the coverage is built: a source without a mask then takes the branch
  // that distorts its alpha image, in place of a plain block of 255.
  if (smooth && !source.alpha && !soft_edges.Attach(source)) return 0;
  ImageHandle coverage = BuildTransformedCoverage(rs.get(), source, t, u, d);
  if (!coverage) return 0;
  const RRECT r = RoundedPixels(u);
  const MATRIX from_corner = (r.left || r.bottom) ? Then(Translated(Identity(), r.left, r.bottom), t) : t;
  if (RIPAffineDistortEx(rs.get(), &source, temporary.get(), nullptr, &r, from_corner) != 1) return 0;
  // The temporary image takes over the coverage, so the handle lets go of it.
  RIPSetAlpha(nullptr, nullptr, temporary.get(), coverage.release(), nullptr);
  // Set only now, after the distorts that share this render state, so that it goes with the final
  // blit alone.
  RIPSetOpacity(rs.get(), opacity_byte);
  if (destination.type == kImageRgb24 && display) {
    const RRECT frame = RoundedPixels(d);
    if (RIPIsRRectEmpty(&frame)) return 1;
    const RRECT all{0, h - 1, w - 1, 0};
    return RIPDisplayToImage(rs.get(), display, &destination, Rh(d.left), Rh(d.bottom), w, h, &frame,
                             temporary.get(), &all, blit_mode);
  }
  // Source and destination sizes are equal, so this last step lays pixel on pixel without scaling
  // again.
  return RIPStretchBlitInContext(rs.get(), &destination, Rh(d.left), Rh(d.bottom), w, h, nullptr,
                                 temporary.get(), 0, 0, w, h, nullptr, blit_mode);
}

}  // namespace rip

int32_t CRasterizerContext::BitBlt(_RDISPLAY* display, _rimage* source, const RRECT* placement,
                                   const RRECT* update, const MATRIX* matrix, uint32_t mode, int32_t opacity,
                                   WAppColorInfo* color_info) {
  // A context without a sink passes a null destination, which the overload below answers with 0.
  return BitBlt(display, this, sink_ ? &sink_->Image() : nullptr, source, placement, update, matrix, mode,
                opacity, color_info);
}

int32_t CRasterizerContext::BitBlt(_RDISPLAY* display, CRasterizerContext* context, _rimage* destination,
                                   _rimage* source, const RRECT* placement, const RRECT* update,
                                   const MATRIX* matrix, uint32_t mode, int32_t opacity,
                                   WAppColorInfo* color_info) {
  return rip::Door(0, [&]() -> int32_t {
    if (!context || !destination || !source || !placement || !update || !matrix) return 0;
    // Only the low 16 bits name something: a raster operation.
    if (mode > kBlitRopMask || mode >= kRopNone) return 0;
    // Run divides by both sizes.
    if (source->width < 1 || source->height < 1) return 0;
    // One infinite or undefined entry would spread through the products into the edges that Run
    // rounds to integers.
    for (double v : matrix->m)
      if (!std::isfinite(v)) return 0;
    return rip::ImageBlit::Run(display, *context, *destination, *source, *placement, *update, *matrix, mode,
                               opacity, color_info);
  });
}
