/*
 * Creates, resamples, converts and mirrors the images that a pattern fill uses as tiles.
 * CreateTileImageOfType makes the targets for both resampling and conversion, so its limits on
 * sides and its palette rules apply to them as well, while mirroring starts from a duplicate.
 * Results and intermediates are held in handles, and a failed step gives a null handle instead of
 * a partly finished image. Where colours have to be converted, the caller's `color_info` is passed
 * on to the new images and scratch render states.
 */
#include "fill/pattern/pattern_images.h"

#include <algorithm>

#include "rip/blit.h"
#include "rip/color.h"
#include "rip/convert.h"
#include "rip/palette.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/transform.h"

namespace rip {
namespace {

bool IsPaletted(IMAGETYPE type) { return type == kImagePaletted || type == kImagePalettedShared8; }

// The 1-bit type gets its black in the black and white model; all others, CMYK included, get it as
// RGB with zero components.
CLR_COLORSPEC Black(IMAGETYPE type) {
  CLR_COLORSPEC black{};
  black.model = type == kImageBlackWhite1 ? kColorModelBlackWhite : kColorModelRgb;
  black.format = kColorSpecFormat;
  return black;
}

}  // namespace

RenderStateHandle ScratchRenderState(WAppColorInfo* color_info) {
  RenderStateHandle rs(RIPCreateRS());
  if (rs) rs->color_info = color_info;
  return rs;
}

ImageHandle CreateTileImageOfType(IMAGETYPE type, std::int64_t width, std::int64_t height, RPALETTE* palette,
                                  bool keep_palette, WAppColorInfo* color_info) {
  // The sides are tested while still 64 bits wide, so the narrowing casts below cannot cut them.
  if (width < 1 || height < 1 || width > kMaxTileSide || height > kMaxTileSide) return nullptr;
  const CLR_COLORSPEC black = Black(type);
  if (!IsPaletted(type)) {
    return ImageHandle(RIPCreateImageEx2(type, std::int32_t(width), std::int32_t(height), 1, 1,
                                         kImageStorageTiled, &black, 0, color_info));
  }
  if (!palette) return nullptr;
  PaletteHandle copy;
  if (!keep_palette) {
    copy.reset(RIPDuplicatePalette(palette));
    if (!copy) return nullptr;
  }
  ImageHandle image(RIPCreatePalettedImageEx2(keep_palette ? palette : copy.get(), std::int32_t(width),
                                              std::int32_t(height), 8, 1, 1, 1, kImageStorageTiled, &black, 0,
                                              color_info));
  if (!image) return nullptr;
  if (!keep_palette) {
    // The image takes over the copy, and only then does the handle let go of it. Until the image
    // exists the handle still frees the copy on failure; without the release both would own it.
    RIPSetPaletteOwnership(image.get(), 1);
    copy.release();
  }
  return image;
}

ImageHandle CreatePatternTileImage(const _rimage& like, std::int64_t width, std::int64_t height,
                                   bool keep_palette, WAppColorInfo* color_info) {
  return CreateTileImageOfType(like.type, width, height, like.palette, keep_palette, color_info);
}

ImageHandle ResamplePatternImage(_rimage& image, std::int32_t width, std::int32_t height, bool smooth,
                                 bool two_step, WAppColorInfo* color_info) {
  IMAGETYPE type = image.type;
  // Smooth stretching produces values between two pixels, which neither one bit nor a palette
  // index can hold, so the result has a different type from `image`.
  if (smooth && type == kImageBlackWhite1) type = kImageGray8;
  if (smooth && IsPaletted(type)) type = kImageRgb24;
  _rimage* source = &image;
  ImageHandle reduced;
  if (smooth && two_step &&
      (std::int64_t(image.width) > 8LL * width || std::int64_t(image.height) > 8LL * height)) {
    // A width of 10000 going to 100 is first cut to 400. The minimum keeps a side that needs
    // little or no reduction from being enlarged on the way: height 50 going to 50 stays 50, not
    // 200.
    const std::int32_t rw = std::int32_t(std::min<std::int64_t>(4LL * width, image.width));
    const std::int32_t rh = std::int32_t(std::min<std::int64_t>(4LL * height, image.height));
    if (rw != image.width || rh != image.height) {
      reduced = CreateTileImageOfType(type, rw, rh, image.palette, true, color_info);
      if (!reduced || !RIPStretchBlitInContext(nullptr, reduced.get(), 0, 0, rw, rh, nullptr, &image, 0, 0,
                                               image.width, image.height, nullptr, kRopCopy))
        return nullptr;
      // `source` now points into `reduced`, which therefore has to live until the last stretch is
      // done.
      source = reduced.get();
    }
  }
  RenderStateHandle rs;
  if (smooth) {
    rs = ScratchRenderState(color_info);
    if (!rs) return nullptr;
    rs->stretch_mode = kStretchBilinear;
  }
  // A result that stays paletted refers to the palette of `image` and does not own it, so that
  // palette must outlive the result.
  ImageHandle result = CreateTileImageOfType(type, width, height, source->palette, true, color_info);
  if (!result || !RIPStretchBlitInContext(rs.get(), result.get(), 0, 0, width, height, nullptr, source, 0, 0,
                                          source->width, source->height, nullptr, kRopCopy))
    return nullptr;
  return result;
}

bool IsImageCompatible(const _rimage& a, const _rimage& b) {
  return a.type == b.type &&
         (!IsPaletted(a.type) ||
          (a.palette == b.palette && a.planes * a.bits_per_plane == b.planes * b.bits_per_plane));
}

ImageHandle ConvertTileImage(IMAGETYPE type, RPALETTE* palette, bool keep_palette, _rimage& image,
                             WAppColorInfo* color_info, std::int32_t threshold) {
  RenderStateHandle rs = ScratchRenderState(color_info);
  if (!rs) return nullptr;
  ImageHandle result =
      CreateTileImageOfType(type, image.width, image.height, palette, keep_palette, color_info);
  if (!result) return nullptr;
  bool ok;
  // The threshold serves only this pair of types; a value such as -1 sends even a grey image
  // through the general conversion below.
  if (type == kImageBlackWhite1 && (image.type == kImageGray8 || image.type == kImageSoftMask8) &&
      threshold >= 0 && threshold <= 255) {
    ok = RIPSetBWImgFromGrayImg(result.get(), 0, 0, &image, 0, 0, image.width, image.height,
                                std::uint8_t(threshold));
  } else {
    rs->render_type = kRenderTypeThreshold;
    ok = RIPConvertImageToImage(rs.get(), result.get(), 0, 0, &image, 0, 0, image.width, image.height);
  }
  return ok ? std::move(result) : nullptr;
}

ImageHandle ConvertTileImageLike(const _rimage& like, _rimage& image, bool keep_palette,
                                 WAppColorInfo* color_info, std::int32_t threshold) {
  return ConvertTileImage(like.type, like.palette, keep_palette, image, color_info, threshold);
}

ImageHandle CreateMirroredCopy(_rimage& pattern, bool mirror, bool flip) {
  // Works on a duplicate so that the caller's pattern stays unchanged; with neither flag set the
  // result is a plain copy.
  ImageHandle copy(RIPDuplicateImage(&pattern));
  if (!copy) return nullptr;
  if (mirror && !RIPMirrorImage(nullptr, copy.get(), nullptr)) return nullptr;
  if (flip && !RIPFlipImage(nullptr, copy.get(), nullptr)) return nullptr;
  return copy;
}

}  // namespace rip
