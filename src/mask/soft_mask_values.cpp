// Writing soft-mask values: every pixel, a rectangle, the pixels under a mask.
#include "core/door.h"
#include "core/handles.h"
#include "image/color_spec.h"
#include "mask/rle_encode.h"
#include "mask/soft_mask.h"
#include "rip/draw.h"
#include "tiles/tile_region.h"

namespace rip {

bool IsByteMask(const _rimage* image) {
  return image && (image->type == kImageSoftMask8 || image->type == kImageGray8) && image->planes == 1 &&
         image->bits_per_plane == 8 && image->tiles;
}

CLR_COLORSPEC GreySpec(std::uint8_t value) {
  CLR_COLORSPEC spec = MakeColorSpec(kColorModelGray);
  spec.components.bytes[0] = value;
  return spec;
}

bool RefreshSoftMaskEncoding(_rimage& soft_mask, const RRECT* rect) {
  if (!soft_mask.rle_mask) return true;
  RRECT area = WholeImageRect(soft_mask);
  if (rect && !IntersectRect(*rect, area, area)) return true;
  if (EncodeImageRLEMaskRect(&soft_mask, &area)) return true;
  FreeImageRLEMask(&soft_mask);
  return false;
}

namespace {

std::int32_t SetValueToSoftMask(_rimage* soft_mask, std::uint8_t value) {
  if (!IsByteMask(soft_mask)) return 0;
  const CLR_COLORSPEC grey = GreySpec(value);
  if (!RIPClearImage(nullptr, soft_mask, &grey)) return 0;
  if (!soft_mask->rle_mask) return 1;
  if (ResetRLEMaskRuns(*soft_mask->rle_mask, value, soft_mask)) return 1;
  FreeImageRLEMask(soft_mask);
  return 0;
}

std::int32_t SetSoftMaskRect(_rimage* soft_mask, std::int32_t x, std::int32_t y, std::int32_t w,
                             std::int32_t h, std::uint8_t value) {
  if (!IsByteMask(soft_mask)) return 0;
  RRECT area = RectOfExtent(x, y, w, h);
  if (IsEmptyRect(area) || !IntersectRect(area, WholeImageRect(*soft_mask), area)) return 1;
  RenderStateHandle rs(RIPCreateRS());
  if (!rs) return 0;
  const CLR_COLORSPEC grey = GreySpec(value);
  const bool painted = RIPSolidRectangle(rs.get(), soft_mask, area.left, area.bottom,
                                         area.right - area.left + 1, area.top - area.bottom + 1, &grey) != 0;
  const bool encoded = RefreshSoftMaskEncoding(*soft_mask, &area);
  return painted && encoded ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPSetValueToSoftMask(_rimage* soft_mask, uint8_t value) {
  return rip::Door<int32_t>(0, [&] { return rip::SetValueToSoftMask(soft_mask, value); });
}

extern "C" RIP_API int32_t RIPSetSoftMaskRect(_rimage* soft_mask, int32_t x, int32_t y, int32_t w, int32_t h,
                                              uint8_t value) {
  return rip::Door<int32_t>(0, [&] { return rip::SetSoftMaskRect(soft_mask, x, y, w, h, value); });
}
