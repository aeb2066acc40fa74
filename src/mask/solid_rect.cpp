#include "mask/solid_rect.h"

#include <algorithm>
#include <cstdint>

#include "core/door.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "core/mapping.h"
#include "image/color_spec.h"
#include "rip/draw.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

std::int32_t Clamp32(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The last coordinate of an extent from `corner`, or the first when the extent is negative.
std::int32_t FarEnd(std::int32_t corner, std::int32_t extent) {
  return Clamp32(std::int64_t(corner) + extent + (extent > 0 ? -1 : 1));
}

// The direct road: a plain copy at full strength that no mask or alpha image limits, into a
// type whose solid fill is one colour a pixel.
bool CanUseFastSolidRect(const _tag_RS& rs, const _rimage& image) {
  if (rs.rop != 0 || (rs.opacity & 0xFF) != 255 || image.mask || image.alpha) return false;
  return HasChannelSamples(image.type) || (image.type == kImagePaletted && image.bits_per_plane == 8);
}

// A rectangle's width or height in pixels, in 32 bits; at least 0.
std::int32_t Span(std::int32_t lo, std::int32_t hi) {
  return Clamp32(std::max<std::int64_t>(std::int64_t(hi) - lo + 1, 0));
}

std::int32_t FastSolidRect(_tag_RS* rs, _rimage* image, const RRECT* rect, const CLR_COLORSPEC* color) {
  if (!image || !color) return 0;
  const RRECT area = rect ? *rect : RRECT{0, image->height - 1, image->width - 1, 0};
  return RIPScanlineROP(rs, image, area.left, area.bottom, Span(area.left, area.right),
                        Span(area.bottom, area.top), nullptr, nullptr, nullptr, nullptr, color,
                        std::uint32_t{kRopCopy} | kBlitIgnoreDestinationCoverage);
}

std::int32_t SolidRectangle(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y, std::int32_t w,
                            std::int32_t h, const CLR_COLORSPEC* color) {
  if (!image || !image->tiles || !color) return 0;
  RenderStateHandle scratch;
  if (!rs) {
    scratch.reset(RIPCreateRS());
    if (!scratch) return 0;
    rs = scratch.get();
  }
  RRECT device{};
  if (!MapRectangleToDevice(device, *rs, x, y, w, h)) return 1;
  return FillRRectWithColor(*rs, *image, device, *color) ? 1 : 0;
}

}  // namespace

bool MapRectangleToDevice(RRECT& out, const _tag_RS& rs, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h) {
  if (w == 0 || h == 0) return false;
  const POINT a = LogToDev(rs, POINT{x, y});
  const POINT b = LogToDev(rs, POINT{FarEnd(x, w), FarEnd(y, h)});
  out = RRECT{std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
  return true;
}

bool FillRRectWithColor(_tag_RS& rs, _rimage& image, const RRECT& rect, const CLR_COLORSPEC& color) {
  CLR_COLORSPEC converted{};
  if (!ConvertColorSpecForImage(rs.color_info, converted, image, color)) return false;
  if (CanUseFastSolidRect(rs, image)) {
    // The direct road ignores the clip rectangle, so it is applied here: the painted pixels are
    // those the masked road would paint.
    RRECT clipped{};
    if (!IntersectRect(rect, image.clip_rect, clipped)) return true;
    return FastSolidRect(&rs, &image, &clipped, &converted) != 0;
  }
  return RIPScanlineROP(&rs, &image, rect.left, rect.bottom, Span(rect.left, rect.right),
                        Span(rect.bottom, rect.top), nullptr, nullptr, nullptr, nullptr, &converted,
                        rs.rop & kBlitRopMask) != 0;
}

}  // namespace rip

extern "C" RIP_API int32_t RIPSolidRectangle(_tag_RS* rs, _rimage* image, int32_t x, int32_t y, int32_t w,
                                             int32_t h, const CLR_COLORSPEC* color) {
  return rip::Door<int32_t>(0, [&] { return rip::SolidRectangle(rs, image, x, y, w, h, color); });
}

extern "C" RIP_API int32_t RIPFastSolidRect(_tag_RS* rs, _rimage* image, const RRECT* rect,
                                            const CLR_COLORSPEC* color) {
  return rip::Door<int32_t>(0, [&] { return rip::FastSolidRect(rs, image, rect, color); });
}
