// Painting a colour through a soft mask laid anywhere over an image: the soft mask becomes the
// coverage of the raster-operation painters.
#include <algorithm>
#include <cstdint>

#include "core/door.h"
#include "rip/brush.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/rop.h"

namespace rip {
namespace {

// The rectangle of image pixels that the soft mask covers with its pixel (sx, sy) on (x, y),
// reckoned in 64 bits. False when its lower left corner lies off the 32-bit plane: no soft
// mask is wide or high enough to reach an image from below it, and from beyond its upper end
// it covers nothing. Far edges beyond the plane are held to it, where no image reaches either.
bool PlaceSoftMask(const _rimage& soft, std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy,
                   RRECT& placed) {
  const std::int64_t left = std::int64_t{x} - sx, bottom = std::int64_t{y} - sy;
  if (left < INT32_MIN || bottom < INT32_MIN || left > INT32_MAX || bottom > INT32_MAX) return false;
  const std::int64_t right = std::min<std::int64_t>(left + soft.width - 1, INT32_MAX);
  const std::int64_t top = std::min<std::int64_t>(bottom + soft.height - 1, INT32_MAX);
  placed = RRECT{std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
  return true;
}

// The painters' mode word: the render state's raster operation weighted by the soft mask.
std::uint32_t SoftMaskMode(const _tag_RS& rs, bool keep_destination_alpha) {
  std::uint32_t mode = rs.rop | kBlitUseSourceAlpha;
  if (keep_destination_alpha) mode &= ~std::uint32_t{kBlitIgnoreDestinationAlpha};
  return mode;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPDrawSoftMask(_tag_RS* rs, _rimage* image, int32_t x, int32_t y, int32_t w,
                                           int32_t h, _rimage* soft_mask, int32_t sx, int32_t sy,
                                           const CLR_COLORSPEC* color) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!rs || !image || !soft_mask) return 0;
    RRECT placed{};
    if (!rip::PlaceSoftMask(*soft_mask, x, y, sx, sy, placed)) return 1;
    return RIPScanlineROP(rs, image, x, y, w, h, nullptr, nullptr, soft_mask, &placed, color,
                          rip::SoftMaskMode(*rs, true));
  });
}

extern "C" RIP_API int32_t RIPDrawSoftMaskTrans(_tag_RS* rs, _rimage* image, _rimage* transparency, int32_t x,
                                                int32_t y, int32_t w, int32_t h, _rimage* soft_mask,
                                                int32_t sx, int32_t sy, const CLR_COLORSPEC* color) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!rs || !image || !transparency || !soft_mask) return 0;
    RRECT placed{};
    if (!rip::PlaceSoftMask(*soft_mask, x, y, sx, sy, placed)) return 1;
    return RIPScanTrans(rs, image, transparency, nullptr, x, y, w, h, nullptr, nullptr, soft_mask, &placed,
                        color, rip::SoftMaskMode(*rs, false));
  });
}
