// The object matte: every channel of an image multiplied or divided by a soft mask, one
// single-channel blit a channel.
#include "core/door.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "rip/blit.h"
#include "rip/convert.h"
#include "rip/effects.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// The channels of a type, in the order they are blitted; 0 for a type without a matte.
int MatteChannels(std::int32_t type) { return HasChannelSamples(type) ? FindImageType(type)->channels : 0; }

bool IsWide(std::int32_t type) { return HasChannelSamples(type) && FindImageType(type)->SampleBytes() == 2; }

int32_t ObjectMatte(_rimage* image, _rimage* mask, bool multiply) {
  if (mask == nullptr) return 1;
  if (image == nullptr || image->tiles == nullptr || mask->type != kImageSoftMask8) return 0;
  const int channels = MatteChannels(image->type);
  if (channels == 0) return 0;
  RRECT area;
  if (!IntersectRect(RRECT{0, image->height - 1, image->width - 1, 0}, image->clip_rect, area)) return 1;
  // Ink darkens where light brightens: a CMYK image divides where the others multiply.
  const bool multiplies = (image->type == kImageCmyk32) != multiply;
  const std::uint32_t mode = std::uint32_t(multiplies ? kRopMultiply : kRopDivide) |
                             kBlitIgnoreDestinationCoverage | (1u << kBlitSourceChannelShift);
  _rimage* source = mask;
  ImageHandle widened;
  if (IsWide(image->type)) {
    widened.reset(RIPCreateImageEx2(kImageGray16, mask->width, mask->height, 0, 0, kImageStorageTiled,
                                    nullptr, 0, nullptr));
    const RenderStateHandle rs(RIPCreateRS());
    if (!widened || !rs ||
        RIPConvertImageToImage(rs.get(), widened.get(), area.left, area.bottom, mask, area.left, area.bottom,
                               area.right - area.left + 1, area.top - area.bottom + 1) == 0) {
      return 0;
    }
    source = widened.get();
  }
  const std::int32_t width = area.right - area.left + 1, height = area.top - area.bottom + 1;
  for (int channel = channels - 1; channel >= 0; --channel) {
    const std::uint32_t channel_mode = mode | (std::uint32_t(channel + 1) << kBlitDestinationChannelShift);
    if (RIPStretchBlitInContext(nullptr, image, area.left, area.bottom, width, height, &area, source,
                                area.left, area.bottom, width, height, &area, channel_mode) == 0) {
      return 0;
    }
  }
  return 1;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPObjectMatte(_rimage* image, _rimage* soft_mask, int32_t multiply) {
  return rip::Door<int32_t>(0, [&] { return rip::ObjectMatte(image, soft_mask, multiply != 0); });
}
