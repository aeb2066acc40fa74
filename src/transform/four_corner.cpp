// Four-corner distortion: a rectangle of the source laid onto any quadrilateral of the
// destination, whose corners receive the source's top-left, top-right, bottom-right and
// bottom-left corners in that order.
#include <algorithm>
#include <cstdint>

#include "core/door.h"
#include "core/handles.h"
#include "core/saturate.h"
#include "rip/blit.h"
#include "rip/draw.h"
#include "rip/mask.h"
#include "rip/pixels.h"
#include "rip/rop.h"
#include "rip/transform.h"
#include "transform/quad_bits.h"
#include "transform/quad_distort.h"

namespace rip {
namespace {

// Puts back, when it goes, a destination alpha image that was taken off for the call.
class DetachedAlpha {
 public:
  // Takes the alpha off only when the source has none, so that the call neither reads nor changes
  // it. With a null destination nothing is detached, and an image the call later creates is not
  // tracked here.
  DetachedAlpha(_rimage* destination, const _rimage& source) : destination_(destination) {
    if (destination && destination->alpha && !source.alpha)
      RIPSetAlpha(&alpha_, &rect_, destination, nullptr, nullptr);
  }
  ~DetachedAlpha() {
    if (alpha_) RIPSetAlpha(nullptr, nullptr, destination_, alpha_, &rect_);
  }
  // A copy would attach the same alpha image a second time when it is destroyed.
  DetachedAlpha(const DetachedAlpha&) = delete;
  DetachedAlpha& operator=(const DetachedAlpha&) = delete;

 private:
  _rimage* destination_;
  // Null means nothing was taken off, and the destructor then does nothing.
  _rimage* alpha_ = nullptr;
  // The place the alpha held on the destination, filled in on detaching and handed back on
  // reattaching.
  RRECT rect_{};
};

// The render state's background colour in the source's model for the call, the caller's back
// afterwards.
class ConvertedBackground {
 public:
  // Saves the old colour before anything can fail, since the destructor restores it whether or not
  // the conversion succeeded. On failure the render state keeps its colour and ok() is false.
  ConvertedBackground(_tag_RS& rs, const _rimage& source) : rs_(rs) {
    RIPGetBackgroundClr(&old_, &rs);
    CLR_COLORSPEC converted = old_;
    if (source.type == kImageCmyk64) {
      ok_ = true;  // the distortion packs the inks of the colour itself
    } else {
      ok_ = RIPConvertCLRToImageType(rs.color_info, &converted, &source, &old_) != 0;
    }
    if (ok_) RIPSetBackgroundClr(nullptr, &rs, &converted);
  }
  ~ConvertedBackground() { RIPSetBackgroundClr(nullptr, &rs_, &old_); }
  ConvertedBackground(const ConvertedBackground&) = delete;
  ConvertedBackground& operator=(const ConvertedBackground&) = delete;
  bool ok() const { return ok_; }
  // Refers to the render state's own field, so it gives the converted colour only while this
  // object lives.
  const CLR_COLORSPEC& color() const { return rs_.background_color; }

 private:
  _tag_RS& rs_;
  CLR_COLORSPEC old_{};
  bool ok_ = false;
};

// A paletted image also needs the source's palette, bits per plane and planes, because its type
// alone does not fix its pixel layout. An empty handle reports failure.
ImageHandle NewDestination(const _rimage& source, std::int32_t width, std::int32_t height) {
  if (source.type == kImagePaletted) {
    return ImageHandle(RIPCreatePalettedImageEx2(
        source.palette, width, height, source.bits_per_plane, source.planes, source.horizontal_resolution,
        source.vertical_resolution, kImageStorageTiled, nullptr, 0, nullptr));
  }
  return ImageHandle(RIPCreateImageEx2(source.type, width, height, source.horizontal_resolution,
                                       source.vertical_resolution, kImageStorageTiled, nullptr, 0, nullptr));
}

// An upright rectangle whose sides fit the stretch blit's 32-bit sizes; a larger one takes the
// forward map, which costs only the source's pixels.
bool UprightRectangle(const std::int32_t* p) {
  // Points are x, y pairs with y growing upward: left edges agree (p[0], p[6]), right edges (p[2],
  // p[4]), top (p[1], p[3]) and bottom (p[5], p[7]). Corners (0,9), (19,9), (19,0), (0,0) pass.
  // The strict comparisons turn away mirrored, upside-down and one-pixel-thin shapes, which go to
  // the general map. The spans stay below INT32_MAX because the blit adds 1 to each.
  return p[0] == p[6] && p[2] == p[4] && p[1] == p[3] && p[5] == p[7] && p[0] < p[2] && p[5] < p[3] &&
         std::int64_t(p[2]) - p[6] < INT32_MAX && std::int64_t(p[3]) - p[7] < INT32_MAX;
}

// The quadrilateral is an upright rectangle: a stretch blit of the pixels, and of the alpha.
void BlitRectangle(_tag_RS& rs, _rimage& destination, _rimage& source, const RRECT& rect,
                   const std::int32_t* p, bool smooth) {
  // The mode belongs to the caller's render state, so it is saved here and put back after both
  // blits.
  const STRETCHMODE mode = rs.stretch_mode;
  if (!smooth) rs.stretch_mode = kStretchNearest;
  // Corners are inclusive pixels, hence the 1: x from 0 to 19 makes a width of 20.
  const std::int32_t dw = std::abs(p[2] - p[6]) + 1, dh = std::abs(p[3] - p[7]) + 1;
  const std::int32_t sw = std::abs(rect.right - rect.left) + 1, sh = std::abs(rect.top - rect.bottom) + 1;
  RIPStretchBlitInContext(&rs, &destination, p[6], p[7], dw, dh, nullptr, &source, rect.left, rect.bottom, sw,
                          sh, nullptr, kBlitIgnoreDestinationCoverage | kBlitSourceAlphaToResampler);
  // An alpha image has its own origin, so both positions are shifted by their alpha_rect: a left
  // edge at 30 with alpha_rect.left at 10 starts at column 20 of the alpha.
  if (destination.alpha && source.alpha) {
    RIPStretchBlitInContext(&rs, destination.alpha, p[6] - destination.alpha_rect.left,
                            p[7] - destination.alpha_rect.bottom, dw, dh, nullptr, source.alpha,
                            rect.left - source.alpha_rect.left, rect.bottom - source.alpha_rect.bottom, sw,
                            sh, nullptr, kBlitIgnoreDestinationCoverage);
  }
  rs.stretch_mode = mode;
}

// Checks the arguments, prepares the destination and its alpha, then picks one of three ways to
// move the pixels. Null means failure; a destination passed in may already have been painted by
// then.
_rimage* MasterLinearDistort(_tag_RS* rs, _rimage* dst, _rimage* src, const RRECT* src_rect,
                             const std::int32_t* points, std::int32_t flag) {
  if (!rs || !src || !src_rect || !points) return nullptr;
  // The guards undo their changes on every return below, so the early exits need no cleanup of
  // their own.
  ConvertedBackground background(*rs, *src);
  if (!background.ok()) return nullptr;
  DetachedAlpha detached(dst, *src);
  // Palette indices cannot be blended, so a paletted source is never smoothed; flag 1 turns
  // smoothing off for the other types too.
  const bool smooth = flag != 1 && rs->stretch_mode == kStretchBilinear && src->type != kImagePaletted;
  RRECT rect;
  RIPMakeGoodRRect(&rect, src_rect);
  if (rect.left < 0 || rect.bottom < 0 || rect.right >= src->width || rect.top >= src->height) return nullptr;
  POINT corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = POINT{points[2 * k], points[2 * k + 1]};
  RRECT bounds;
  RIPGetBoundingRRect(&bounds, corners, 4);
  std::int32_t moved[8];
  std::copy(points, points + 8, moved);
  ImageHandle created;
  if (dst) {
    // Pixels are moved without conversion, so the types must agree, and paletted images must share
    // the palette their indices refer to.
    if (dst->type != src->type || (dst->type == kImagePaletted && dst->palette != src->palette))
      return nullptr;
  } else {
    // Widened to 64 bits because corners far apart can span more than a 32-bit size holds.
    const std::int64_t width = std::int64_t(bounds.right) - bounds.left + 1;
    const std::int64_t height = std::int64_t(bounds.top) - bounds.bottom + 1;
    if (width > INT32_MAX || height > INT32_MAX) return nullptr;
    created = NewDestination(*src, std::int32_t(width), std::int32_t(height));
    if (!created) return nullptr;
    dst = created.get();
    // Shifts the corners so that their bounding box starts at (0, 0) of the new image. With x from
    // 100 to 149 and y from 20 to 59 the image is 50 by 40, and (100, 59) becomes (0, 39).
    for (int k = 0; k < 4; ++k) moved[2 * k] -= bounds.left, moved[2 * k + 1] -= bounds.bottom;
  }
  // The 1-bit form clears its destination itself. The map paints the background row by row as
  // it goes, where nothing else can see the destination in between: no alpha image to paint
  // under, and the source not the destination, which the paint would change before it is read.
  const bool upright = UprightRectangle(moved);
  const bool bits = !upright && flag == 1 && src->type == kImageBlackWhite1 && dst->type == kImageBlackWhite1;
  const bool painted_by_map = !upright && !bits && !dst->alpha && !src->alpha && dst != src;
  if (!bits && !painted_by_map) {
    // A fresh render state keeps the caller's drawing settings out of this fill, which covers the
    // whole destination and not just the quadrilateral's bounds.
    RenderStateHandle fill(RIPCreateRS());
    if (!fill) return nullptr;
    if (!RIPSolidRectangle(fill.get(), dst, 0, 0, dst->width, dst->height, &background.color()))
      return nullptr;
  }
  if (src->alpha && !dst->alpha) {
    _rimage* alpha =
        RIPCreateImageEx(kImageSoftMask8, dst->width, dst->height, 0, 0, kImageStorageTiled, nullptr, 0);
    if (!alpha) return nullptr;
    RIPSetAlpha(nullptr, nullptr, dst, alpha, nullptr);
  }
  // Cleared before the distortion, so alpha pixels that it does not write stay 0.
  if (dst->alpha && !RIPSetValueToSoftMask(dst->alpha, 0)) return nullptr;

  if (upright) {
    BlitRectangle(*rs, *dst, *src, *src_rect, moved, smooth);
  } else if (bits) {
    if (!QuadDistortBits(*dst, *src, rect, moved)) return nullptr;
  } else if (!QuadDistortImage(rs, moved, *dst, rect, *src, smooth,
                               painted_by_map ? &background.color() : nullptr)) {
    return nullptr;
  }
  // Until here a failure frees the image made by this call; now it passes to the caller. When the
  // caller supplied the destination the handle is empty.
  created.release();
  return dst;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API _rimage* RIPMasterLinearDistort(_tag_RS* rs, _rimage* dst, _rimage* src,
                                                   const RRECT* src_rect, const int32_t* points,
                                                   int32_t flag) {
  return rip::Door<_rimage*>(nullptr,
                             [&] { return rip::MasterLinearDistort(rs, dst, src, src_rect, points, flag); });
}

// Passing flag 0 leaves smoothing to the render state's stretch mode and never selects the 1-bit
// form.
extern "C" RIP_API _rimage* RIPLinearDistort(_tag_RS* rs, _rimage* dst, _rimage* src, const RRECT* src_rect,
                                             const int32_t* points) {
  return rip::Door<_rimage*>(nullptr,
                             [&] { return rip::MasterLinearDistort(rs, dst, src, src_rect, points, 0); });
}

// Carries the corners of `rect` through the bilinear map that takes `reference` onto `quad`,
// writing four x, y pairs in the order top-left, top-right, bottom-right, bottom-left. `out` must
// not overlap `quad`, which is read again after the first results are written.
extern "C" RIP_API int32_t RIPLinearDistortPoints(int32_t* out, const RRECT* rect, const int32_t* quad,
                                                  const RRECT* reference) {
  return rip::Door<int32_t>(0, [&] {
    if (!out || !rect || !quad || !reference) return 0;
    // Either span is a divisor below, so a reference with equal opposite edges is refused.
    if (reference->right == reference->left || reference->top == reference->bottom) return 0;
    const double corners[4][2] = {{double(rect->left), double(rect->top)},
                                  {double(rect->right), double(rect->top)},
                                  {double(rect->right), double(rect->bottom)},
                                  {double(rect->left), double(rect->bottom)}};
    for (int k = 0; k < 4; ++k) {
      // u runs from 0 at the left edge to 1 at the right, v from 0 at the bottom to 1 at the top.
      // Neither is clamped, so a corner outside `reference` is extrapolated.
      const double u = (corners[k][0] - reference->left) / (double(reference->right) - reference->left);
      const double v = (corners[k][1] - reference->bottom) / (double(reference->top) - reference->bottom);
      for (int axis = 0; axis < 2; ++axis) {
        const double q0 = quad[axis], q1 = quad[2 + axis], q2 = quad[4 + axis], q3 = quad[6 + axis];
        // Blends along the top and bottom edges by u, then between them by v. With u = 0.25, v =
        // 1, q0 = 10 and q1 = 50 the result is 7.5 + 12.5 = 20.
        const double mapped = (q0 * (1 - u) + q1 * u) * v + (q2 * u + q3 * (1 - u)) * (1 - v);
        out[2 * k + axis] = rip::TruncToInt(mapped);
      }
    }
    return 1;
  });
}
