// Fills through stencils: the render state's fill laid over a scratch image, which is then
// blitted onto the target through a 1-bit stencil, a mask record or a soft mask. The scratch
// is filled by a plain copy; the render state's raster operation and opacity apply once, in
// the blit.
#include <algorithm>

#include "core/door.h"
#include "core/handles.h"
#include "core/saturate.h"
#include "fill/dispatch/fill_dispatch.h"
#include "image/image_create.h"
#include "image/pixel_copy.h"
#include "mask/rle_encode.h"
#include "rip/blit.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

std::int32_t RectWidth(const RRECT& r) {
  return SaturateCast<std::int32_t>(std::int64_t(r.right) - r.left + 1);
}
std::int32_t RectHeight(const RRECT& r) {
  return SaturateCast<std::int32_t>(std::int64_t(r.top) - r.bottom + 1);
}

bool FillScratch(_tag_RS* rs, _rimage* scratch) {
  RenderStateSettingsGuard guard(*rs);
  rs->rop = (rs->rop & ~std::uint32_t{kBlitRopMask}) | kRopCopy;
  rs->opacity = 255;
  return FillWholeImage(rs, scratch) != 0;
}

// Blits `source` of the scratch onto `dest` of the target through the scratch's mask and
// alpha image, which are detached again before the scratch goes.
std::int32_t BlitThroughStencil(_tag_RS* rs, _rimage* image, const RRECT& dest, _rimage* scratch,
                                const RRECT& source) {
  const std::uint32_t mode = (rs->rop & kBlitRopMask) | kBlitUseSourceCoverage;
  return RIPStretchBlitInContext(rs, image, dest.left, dest.bottom, RectWidth(dest), RectHeight(dest),
                                 nullptr, scratch, source.left, source.bottom, RectWidth(source),
                                 RectHeight(source), nullptr, mode);
}

struct StencilDetach {
  _rimage* scratch;
  ~StencilDetach() {
    scratch->mask = nullptr;
    scratch->alpha = nullptr;
  }
};

std::int32_t FillWithBWImage(_tag_RS* rs, _rimage* image, _rimage* stencil, const POINT* corner,
                             const RRECT* stencil_rect) {
  if (!rs || !rs->fill_mode || !image || !stencil || !corner || !stencil_rect) return 0;
  if (stencil->type != kImageBlackWhite1) return 0;
  MaskHandle mask(AllocMask(stencil->width, stencil->height));
  if (!mask || !EncodeImageIntoMask(mask.get(), stencil, nullptr)) return 0;
  ImageHandle scratch(CreateCompatibleImageOfSize(image, stencil->width, stencil->height));
  if (!scratch) return 0;
  const RRECT target{0, image->height - 1, image->width - 1, 0};
  const RRECT whole{0, stencil->height - 1, stencil->width - 1, 0};
  RRECT source, dest;
  if (!ClipSrcDstRects(target, corner->x, corner->y, RectWidth(*stencil_rect), RectHeight(*stencil_rect),
                       whole, 0, 0, source, dest))
    return 0;
  if (!FillScratch(rs, scratch.get())) return 0;
  StencilDetach detach{scratch.get()};
  scratch->mask = mask.get();
  scratch->mask_rect = whole;
  return BlitThroughStencil(rs, image, dest, scratch.get(), source);
}

// The scratch holds only the part of the stencil that lands inside the target's clip
// rectangle; the mask and soft mask are laid over it offset to match.
std::int32_t FillWithMask(_tag_RS* rs, _rimage* image, RMASK* mask, _rimage* soft_mask, const POINT* corner,
                          const RRECT* mask_rect) {
  if (!mask && !soft_mask) return 0;
  if (!rs || !rs->fill_mode || !image || !corner || !mask_rect) return 0;
  if (mask && !mask->data) return 0;
  if (soft_mask && soft_mask->type != kImageSoftMask8) return 0;
  std::int32_t width = RectWidth(*mask_rect), height = RectHeight(*mask_rect);
  if (mask) width = std::min(width, mask->width), height = std::min(height, mask->height);
  if (soft_mask) width = std::min(width, soft_mask->width), height = std::min(height, soft_mask->height);
  RRECT target{0, image->height - 1, image->width - 1, 0};
  if (!IntersectRect(target, image->clip_rect, target)) return 0;
  const RRECT stencil{0, std::max(height, 1) - 1, std::max(width, 1) - 1, 0};
  RRECT source, dest;
  if (!ClipSrcDstRects(target, corner->x, corner->y, width, height, stencil, 0, 0, source, dest)) return 0;
  ImageHandle scratch(CreateCompatibleImageOfSize(image, RectWidth(source), RectHeight(source)));
  if (!scratch) return 0;
  if (!FillScratch(rs, scratch.get())) return 0;
  StencilDetach detach{scratch.get()};
  if (mask) {
    scratch->mask = mask;
    scratch->mask_rect =
        RRECT{-source.left, mask->height - 1 - source.bottom, mask->width - 1 - source.left, -source.bottom};
  }
  if (soft_mask) {
    scratch->alpha = soft_mask;
    scratch->alpha_rect = RRECT{-source.left, soft_mask->height - 1 - source.bottom,
                                soft_mask->width - 1 - source.left, -source.bottom};
  }
  const RRECT local{0, RectHeight(source) - 1, RectWidth(source) - 1, 0};
  return BlitThroughStencil(rs, image, dest, scratch.get(), local);
}

}  // namespace
}  // namespace rip

extern "C" {

RIP_API int32_t RIPFillWithBWImage(_tag_RS* rs, _rimage* image, _rimage* stencil, const POINT* corner,
                                   const RRECT* stencil_rect) {
  return rip::Door(0, [&] { return rip::FillWithBWImage(rs, image, stencil, corner, stencil_rect); });
}

RIP_API int32_t RIPFillWithMask(_tag_RS* rs, _rimage* image, RMASK* mask, _rimage* soft_mask,
                                const POINT* corner, const RRECT* mask_rect) {
  return rip::Door(0, [&] { return rip::FillWithMask(rs, image, mask, soft_mask, corner, mask_rect); });
}

}  // extern "C"
