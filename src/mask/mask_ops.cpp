// Making, testing, combining and converting masks, and painting through a 1-bit stencil.
#include <climits>

#include "core/blit_mode.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/rle_runs.h"
#include "core/tables.h"
#include "image/color_spec.h"
#include "image/pixel_copy.h"
#include "mask/mask_images.h"
#include "mask/rle_encode.h"
#include "platform/allocation.h"
#include "rip/blit.h"
#include "rip/mask.h"
#include "rip/pixels.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// A new mask starts fully on, since ResetMaskData gives each row a single on run. That call
// refuses widths above 32767; the record then holds no runs, so a plain Free is enough.
RMASK* CreateMask(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  RMASK* mask = AllocMask(width, height);
  if (!mask) return nullptr;
  if (!ResetMaskData(*mask)) {
    Free(mask);
    return nullptr;
  }
  return mask;
}

// A new mask of the size of `area` of a 1-bit image, holding its bits.
MaskHandle MaskOfBits(_rimage& image, const RRECT& area) {
  // Pixel (area.left, area.bottom) becomes mask pixel (0, 0): columns 10 to 29 and rows 5 to 14
  // give a mask of 20 x 10.
  MaskHandle mask(CreateMask(area.right - area.left + 1, area.top - area.bottom + 1));
  if (!mask || !EncodeImageIntoMask(mask.get(), &image, &area)) return nullptr;
  return mask;
}

// The tile table is part of the test because the encoder and decoder reach pixels tile by tile.
bool IsBitImage(const _rimage* image) {
  return image && image->type == kImageBlackWhite1 && image->tiles && image->bits_per_plane == 1;
}

// The mask's pixels as a new 1-bit image of its size.
ImageHandle BitsOfMask(const RMASK& mask) {
  ImageHandle image = NewScratchImage(kImageBlackWhite1, mask.width, mask.height);
  if (!image || !DecodeMaskToBWImage(&mask, nullptr, image.get())) return nullptr;
  return image;
}

// Both masks are decoded, combined as images and encoded back into dst. The images are separate
// copies, so src may be dst itself, and dst keeps its old runs unless the last step succeeds.
std::int32_t MergeMask(RMASK* dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, RMASK* src,
                       std::int32_t sx, std::int32_t sy, std::uint32_t mode) {
  if (!dst || !src || !dst->data || !src->data || !BlitModeKnown(mode)) return 0;
  ImageHandle to = BitsOfMask(*dst);
  ImageHandle from = BitsOfMask(*src);
  RenderStateHandle rs(RIPCreateRS());
  if (!to || !from || !rs) return 0;
  // The same w and h go in for source and destination, so nothing is scaled.
  if (!RIPStretchBlitInContext(rs.get(), to.get(), x, y, w, h, nullptr, from.get(), sx, sy, w, h, nullptr,
                               mode))
    return 0;
  return EncodeImageIntoMask(dst, to.get(), nullptr) ? 1 : 0;
}

RMASK* CreateMaskFromImage(_rimage* image) {
  if (!image || !image->tiles) return nullptr;
  RRECT area{};
  // Only the part inside the clip rectangle is kept, so the mask can be smaller than the image; no
  // overlap gives null.
  if (!IntersectRect(RRECT{0, image->height - 1, image->width - 1, 0}, image->clip_rect, area))
    return nullptr;
  if (IsBitImage(image)) return MaskOfBits(*image, area).release();
  // Other formats pass through a 1-bit copy, because a mask of bits can only be encoded from 1-bit
  // pixels.
  ImageHandle bits = NewScratchImage(kImageBlackWhite1, area);
  if (!bits) return nullptr;
  const std::int32_t w = bits->width, h = bits->height;
  if (!RIPStretchBlitInContext(nullptr, bits.get(), 0, 0, w, h, nullptr, image, area.left, area.bottom, w, h,
                               nullptr, std::uint32_t{kRopCopy} | kBlitIgnoreDestinationCoverage))
    return nullptr;
  // The blit has already moved the area to the origin, so the scratch image is encoded whole.
  return MaskOfBits(*bits, RRECT{0, h - 1, w - 1, 0}).release();
}

std::int32_t GetBWImageBoundingRect(RRECT* out, _rimage* image) {
  if (!out || !IsBitImage(image)) return 0;
  CLR_COLORSPEC black = MakeColorSpec(kColorModelBlackWhite);
  black.components.value = 0;
  return RIPGetImageBBox(image, out, 0, 0, image->width, image->height, &black, &black);
}

// Paints the colour through the stencil's set bits. `percent` is the share held back: 0 keeps the
// state's own opacity and 100 is refused. A null rs is replaced by a scratch state for the call.
std::int32_t StencilArea(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y, std::int32_t w,
                         std::int32_t h, _rimage* stencil, std::int32_t sx, std::int32_t sy,
                         const CLR_COLORSPEC* color, std::int32_t percent) {
  if (!image || !color || !IsBitImage(stencil) || percent < 0 || percent >= 100) return 0;
  RenderStateHandle scratch;
  if (!rs) {
    scratch.reset(RIPCreateRS());
    if (!scratch) return 0;
    rs = scratch.get();
  }
  // 25 percent gives 75 * 255 / 100 = 191; 99, the largest value let through, still gives 2.
  const std::uint32_t strength = std::uint32_t((100 - percent) * 255 / 100);
  // Both factors are at most 255, so the argument stays within 65025.
  const std::uint8_t opacity = Div255Entry(strength * (rs->opacity & 0xFF));
  if (opacity == 0) return 0;
  // Only the part of the stencil inside its image can let paint through.
  const RRECT stencil_bounds{0, stencil->height - 1, stencil->width - 1, 0};
  const RRECT anywhere{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
  RRECT from{}, to{};
  // A stencil that misses its own image altogether counts as done and returns 1, while an opacity
  // of 0 above returns 0.
  if (!ClipSrcDstRects(stencil_bounds, sx, sy, w, h, anywhere, x, y, to, from)) return 1;
  // The mask is only as large as `from`, so its pixel (0, 0) belongs at (to.left, to.bottom),
  // where the paint call places it.
  MaskHandle mask(AllocMask(from.right - from.left + 1, from.top - from.bottom + 1));
  if (!mask || !EncodeImageIntoMask(mask.get(), stencil, &from)) return 0;
  // This has to come before the opacity is overwritten, since rs may be the caller's own state.
  RenderStateSettingsGuard keep(*rs);
  rs->opacity = opacity;
  return RIPScanlineROP(rs, image, to.left, to.bottom, mask->width, mask->height, mask.get(), &to, nullptr,
                        nullptr, color, (rs->rop & kBlitRopMask) | kBlitUseSourceMask);
}

// Copies a block of image bits into part of the mask; mask pixels outside mask_rect keep their
// value.
std::int32_t EncodeMask(RMASK* mask, const RRECT* mask_rect, _rimage* image, std::int32_t x, std::int32_t y) {
  if (!mask || !mask->data || !IsBitImage(image)) return 0;
  const RRECT whole{0, mask->height - 1, mask->width - 1, 0};
  const RRECT part = mask_rect ? *mask_rect : whole;
  // The rectangle lies in the mask, and the block of its size at (x, y) in the image.
  if (part.left < 0 || part.bottom < 0 || part.left > part.right || part.bottom > part.top ||
      part.right > whole.right || part.top > whole.top)
    return 0;
  // 64-bit sizes keep x + w and y + h from overflowing when x or y is close to the 32-bit limit.
  const std::int64_t w = std::int64_t{part.right} - part.left + 1,
                     h = std::int64_t{part.top} - part.bottom + 1;
  if (x < 0 || y < 0 || x + w > image->width || y + h > image->height) return 0;
  const RRECT from{x, std::int32_t(y + h - 1), std::int32_t(x + w - 1), y};
  return EncodeBWRectIntoMask(mask, image, &part, &from) ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API RMASK* RIPCreateMask(int32_t width, int32_t height) {
  return rip::Door<RMASK*>(nullptr, [&] { return rip::CreateMask(width, height); });
}

// Clearing turns every pixel on, not off. The old runs are freed first, so the mask has no data if
// new ones can't be made.
extern "C" RIP_API int32_t RIPClearMask(RMASK* mask) {
  return rip::Door<int32_t>(0, [&] { return mask && rip::ResetMaskData(*mask) ? 1 : 0; });
}

// The limits are those of the encoded rows, not the record's width and height; outside them a
// pixel reads as off.
extern "C" RIP_API int32_t RIPIsMaskPixelON(const RMASK* mask, int32_t x, int32_t y) {
  return rip::Door<int32_t>(0, [&] {
    if (!mask || !mask->data || x < 0 || y < 0 || x >= mask->data->width || y >= mask->data->rows) return 0;
    return rip::IsRLEMaskPixelOn(mask->data, x, y) ? 1 : 0;
  });
}

// A mask with no pixel on returns 0 and sets `out` to an empty rectangle whose right is -1.
extern "C" RIP_API int32_t RIPGetMaskBBox(RRECT* out, const RMASK* mask) {
  return rip::Door<int32_t>(0, [&] { return rip::GetMaskRecordBBox(out, mask) ? 1 : 0; });
}

extern "C" RIP_API int32_t RIPMergeMask(RMASK* dst, int32_t x, int32_t y, int32_t w, int32_t h, RMASK* src,
                                        int32_t sx, int32_t sy, uint32_t mode) {
  return rip::Door<int32_t>(0, [&] { return rip::MergeMask(dst, x, y, w, h, src, sx, sy, mode); });
}

extern "C" RIP_API RMASK* RIPCreateMaskFromImage(_rimage* image) {
  return rip::Door<RMASK*>(nullptr, [&] { return rip::CreateMaskFromImage(image); });
}

// Takes the whole image and ignores its clip rectangle, unlike RIPCreateMaskFromImage.
extern "C" RIP_API RMASK* RIPCreateMaskFromBWImage(_rimage* image) {
  return rip::Door<RMASK*>(nullptr, [&]() -> RMASK* {
    if (!rip::IsBitImage(image)) return nullptr;
    return rip::MaskOfBits(*image, RRECT{0, image->height - 1, image->width - 1, 0}).release();
  });
}

extern "C" RIP_API _rimage* RIPCreateBWImageFromMask(const RMASK* mask) {
  return rip::Door<_rimage*>(nullptr, [&]() -> _rimage* {
    if (!mask || !mask->data) return nullptr;
    return rip::BitsOfMask(*mask).release();
  });
}

extern "C" RIP_API int32_t RIPGetBWImageBoundingRect(RRECT* out, _rimage* image) {
  return rip::Door<int32_t>(0, [&] { return rip::GetBWImageBoundingRect(out, image); });
}

extern "C" RIP_API int32_t RIPStencilArea(_tag_RS* rs, _rimage* image, int32_t x, int32_t y, int32_t w,
                                          int32_t h, _rimage* stencil, int32_t sx, int32_t sy,
                                          const CLR_COLORSPEC* color, int32_t percent) {
  return rip::Door<int32_t>(
      0, [&] { return rip::StencilArea(rs, image, x, y, w, h, stencil, sx, sy, color, percent); });
}

extern "C" RIP_API int32_t RIPEncodeMask(RMASK* mask, const RRECT* mask_rect, _rimage* image, int32_t x,
                                         int32_t y) {
  return rip::Door<int32_t>(0, [&] { return rip::EncodeMask(mask, mask_rect, image, x, y); });
}
