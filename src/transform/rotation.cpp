// Rotation by any angle about the image's centre, through the affine distortion.
#include <cstdint>

#include "core/door.h"
#include "core/handles.h"
#include "image/color_spec.h"
#include "rip/color.h"
#include "rip/draw.h"
#include "rip/pixels.h"
#include "rip/transform.h"
#include "transform/affine_geometry.h"

namespace rip {
namespace {

// The fill colour made ready for the source's type, black without one.
bool RotationColor(_tag_RS& rs, const _rimage& source, const CLR_COLORSPEC* color, CLR_COLORSPEC& out) {
  // Without a caller's colour, RGB black goes through the conversion twice, first in place and
  // then into `out`; a caller's colour goes through once. If either conversion fails, the callers
  // stop before they make or touch an image.
  CLR_COLORSPEC given = color ? *color : MakeColorSpec(kColorModelRgb);
  if (!color && !RIPConvertCLRToImageType(rs.color_info, &given, &source, &given)) return false;
  return RIPConvertCLRToImageType(rs.color_info, &out, &source, &given) != 0;
}

// Holds the render state's background colour replaced for as long as it lives.
class BackgroundGuard {
 public:
  // Keeps a reference to the render state, so `rs` must outlive the guard.
  BackgroundGuard(_tag_RS& rs, const CLR_COLORSPEC& color) : rs_(rs) {
    // The replaced colour lands in `old_`, which the destructor hands back; there the first
    // argument is null because nobody needs the colour being dropped.
    RIPSetBackgroundClr(&old_, &rs, &color);
  }
  ~BackgroundGuard() { RIPSetBackgroundClr(nullptr, &rs_, &old_); }
  // A copy would put the old colour back twice, the first time while the other guard still stands.
  BackgroundGuard(const BackgroundGuard&) = delete;
  BackgroundGuard& operator=(const BackgroundGuard&) = delete;

 private:
  _tag_RS& rs_;
  CLR_COLORSPEC old_{};
};

// Makes the tiled target, filled with `color` and carrying the source's resolution. Paletted
// sources take their own path because that creator needs the palette and the plane layout instead
// of a type.
ImageHandle NewRotationImage(const _rimage& source, std::int32_t width, std::int32_t height,
                             const CLR_COLORSPEC& color) {
  if (source.type == kImagePaletted) {
    return ImageHandle(RIPCreatePalettedImageEx(source.palette, width, height, source.bits_per_plane,
                                                source.planes, source.horizontal_resolution,
                                                source.vertical_resolution, kImageStorageTiled, &color, 0));
  }
  ImageHandle image(RIPCreateImageEx(source.type, width, height, source.horizontal_resolution,
                                     source.vertical_resolution, kImageStorageTiled, &color, 0));
  // A source of another type can still carry a palette. The new image then points at the source's
  // own, marked as not owned, so that palette must outlive the result.
  if (image && source.palette && !image->palette) {
    image->palette = source.palette;
    image->flags |= kImagePaletteNotOwned;
  }
  return image;
}

// The angle counts in millionths of a degree, as RIPRotateImage's factor shows. The result belongs
// to the caller; null means bad arguments or a failed step.
_rimage* RotateImageWithClr(_tag_RS* rs, _rimage* source, std::int32_t angle, bool keep_size,
                            const CLR_COLORSPEC* color) {
  if (!rs || !source || source->type == kImageCreatePaletted4) return nullptr;
  CLR_COLORSPEC ready;
  if (!RotationColor(*rs, *source, color, ready)) return nullptr;
  // Set before the distortion and put back on every return below, failures included. It is the
  // same colour the new image is filled with.
  BackgroundGuard background(*rs, ready);
  std::int32_t width, height;
  MATRIX m;
  BuildRotationTransform(width, height, m, source->width, source->height, angle, keep_size);
  ImageHandle result = NewRotationImage(*source, width, height, ready);
  // On a failed distortion the handle still owns the half-made image and frees it; only the
  // release below gives it away.
  if (!result || !RIPAffineDistort(rs, source, result.get(), nullptr, m)) return nullptr;
  return result.release();
}

// As RotateImageWithClr, but draws into an image the caller already has, and answers 1 or 0.
std::int32_t RotateImageToImageWithClr(_tag_RS* rs, _rimage* destination, _rimage* source, std::int32_t angle,
                                       bool keep_size, const CLR_COLORSPEC* color) {
  if (!rs || !destination || !source || source->type == kImageCreatePaletted4) return 0;
  CLR_COLORSPEC ready;
  if (!RotationColor(*rs, *source, color, ready)) return 0;
  BackgroundGuard background(*rs, ready);
  std::int32_t width, height;
  MATRIX m;
  BuildRotationTransform(width, height, m, source->width, source->height, angle, keep_size);
  // The size must match exactly what RIPCalcRotationImageSize gives for the same source size,
  // angle and keep_size. The test comes before any drawing, so a mismatch leaves the destination
  // as it was.
  if (destination->width != width || destination->height != height) return 0;
  {
    // The fill has a render state of its own, released at the end of this block, so the settings
    // in `rs` play no part in it.
    RenderStateHandle fill(RIPCreateRS());
    if (!fill) return 0;
    const CLR_COLORSPEC black = MakeColorSpec(kColorModelRgb);
    // Takes the colour as the caller gave it, not the converted `ready`, which serves only as the
    // background of the distortion.
    RIPSolidRectangle(fill.get(), destination, 0, 0, width, height, color ? color : &black);
  }
  return RIPAffineDistort(rs, source, destination, nullptr, m) ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API void RIPCalcRotationImageSize(int32_t* out_width, int32_t* out_height, int32_t width,
                                                 int32_t height, int32_t angle, int32_t keep_size) {
  rip::Door([&] {
    if (!out_width || !out_height) return;
    // An empty source gives 0 by 0 without reaching the geometry.
    if (width < 1 || height < 1) {
      *out_width = *out_height = 0;
      return;
    }
    // Only the size is wanted here. It comes from the same function the rotations use, so the two
    // agree.
    MATRIX scratch;
    rip::BuildRotationTransform(*out_width, *out_height, scratch, width, height, angle, keep_size != 0);
  });
}

extern "C" RIP_API _rimage* RIPRotateImageWithClr(_tag_RS* rs, _rimage* source, int32_t angle,
                                                  int32_t keep_size, const CLR_COLORSPEC* color) {
  return rip::Door<_rimage*>(
      nullptr, [&] { return rip::RotateImageWithClr(rs, source, angle, keep_size != 0, color); });
}

extern "C" RIP_API _rimage* RIPRotateImage(_tag_RS* rs, _rimage* source, int32_t degrees, int32_t keep_size) {
  // Whole degrees within one turn, so that the product stays within 32 bits for any angle.
  const int32_t angle = (degrees % 360) * 1000000;
  // The null colour makes the uncovered corners black. The remainder keeps its sign: -450 degrees
  // becomes -90, passed on as -90000000.
  return rip::Door<_rimage*>(
      nullptr, [&] { return rip::RotateImageWithClr(rs, source, angle, keep_size != 0, nullptr); });
}

extern "C" RIP_API int32_t RIPRotateImageToImageWithClr(_tag_RS* rs, _rimage* destination, _rimage* source,
                                                        int32_t angle, int32_t keep_size,
                                                        const CLR_COLORSPEC* color) {
  return rip::Door<int32_t>(0, [&] {
    return rip::RotateImageToImageWithClr(rs, destination, source, angle, keep_size != 0, color);
  });
}
