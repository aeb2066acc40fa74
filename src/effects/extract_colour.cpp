// Colour extraction: how much of a target colour each pixel holds goes into a new soft mask,
// and the pixel becomes what remains with the target taken away.
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "rip/color.h"
#include "rip/effects.h"
#include "rip/pixels.h"
#include "rip/render_state.h"
#include "rip/tile_parser.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// One record serves every cell of a parse: Extract fills it on its own stack and passes its
// address as the parser's user value, so it must outlive Parse.
struct ExtractTarget {
  std::uint32_t tolerance;  // 0 to 255
  std::uint8_t color[4];    // the target's pixel bytes
};

// Truncates instead of rounding, so 127.5 gives 127; the range tests come first because converting
// an out-of-range float to a byte is undefined.
std::uint8_t ClampFloatToByte(float value) {
  if (value <= 0.0f) return 0;
  if (value >= 255.0f) return 255;
  return std::uint8_t(value);
}

// One pixel of kChannels bytes: its mask value, and the pixel rewritten.
template <int kChannels>
std::uint8_t ExtractPixel(std::uint8_t* pixel, const ExtractTarget& target) {
  float d[kChannels];
  bool same = true;
  for (int c = 0; c < kChannels; ++c) {
    d[c] = float(target.color[c]) - float(pixel[c]);
    same = same && d[c] == 0.0f;
  }
  // An exact match leaves no remainder to solve for, so the mask is full at any tolerance and each
  // byte goes to the opposite extreme: 100 becomes 255, 200 becomes 0.
  if (same) {
    for (int c = 0; c < kChannels; ++c) pixel[c] = pixel[c] < 128 ? 255 : 0;
    return 255;
  }
  // The opacity the target needs over the most extreme colour that explains the pixel.
  float r = 256.0f;
  for (int c = 0; c < kChannels; ++c) {
    // A channel that already equals the target sets no limit and would divide by zero; at least
    // one other channel differs here.
    if (d[c] == 0.0f) continue;
    const float extreme = d[c] > 0.0f ? 0.0f : 255.0f;
    // The pixel lies between the extreme and the target, so each ratio is at least 1. The smallest
    // wins, because a larger one would push some channel out of range. Target 200 and pixel 100
    // give 200 / 100 = 2.
    r = std::min(r, (float(target.color[c]) - extreme) / d[c]);
  }
  // With r = 2 this is 127. The largest ratio is 255, so the amount stops at 254 and full opacity
  // is left to exact matches.
  const std::uint32_t amount = ClampFloatToByte((r - 1.0f) * 255.0f / r);
  const std::uint32_t t = target.tolerance;
  std::uint32_t mask = 0;
  // Stretches amounts from 255 - t to 255 over 0 to 255; the test also keeps the unsigned
  // subtraction from wrapping. Amount 127 gives 127 at t = 255 but 0 at t = 128. At t = 0 the mask
  // stays 0 and the pixel keeps its value.
  if (amount >= 255 - t) mask = t > 0 ? ((amount + t) * 255 - 65025) / t : amount;
  // The mask is at most 254 here, so the divisor is never zero.
  const float f = 255.0f / float(255 - mask);
  // Undoes the blend pixel = m * target + (1 - m) * rest, where m is mask / 255. With target 200,
  // pixel 100 and mask 127, f is about 1.99 and the rest truncates to 0.
  for (int c = 0; c < kChannels; ++c) pixel[c] = ClampFloatToByte(float(target.color[c]) - f * d[c]);
  return std::uint8_t(mask);
}

template <int kChannels>
std::int32_t ExtractCell(IRIPTileParser* parser, IRIPTileParserCallbackInfo* info) {
  uintptr_t user = 0;
  parser->GetUserValue(&user);
  const auto& target = *reinterpret_cast<const ExtractTarget*>(user);
  std::int32_t width = 0, height = 0;
  info->GetWidth(&width);
  info->GetHeight(&height);
  std::uint8_t *pixels = nullptr, *mask = nullptr;
  std::uint32_t pixel_stride = 0, mask_stride = 0;
  info->GetData(0, &pixels);
  info->GetData(1, &mask);
  info->GetBytesPerRow(0, &pixel_stride);
  info->GetBytesPerRow(1, &mask_stride);
  for (std::int32_t y = 0; y < height; ++y, pixels += pixel_stride, mask += mask_stride) {
    for (std::int32_t x = 0; x < width; ++x)
      mask[x] = ExtractPixel<kChannels>(pixels + x * kChannels, target);
  }
  return 0;
}

// The colour types of byte samples.
RIPTileParserCallback CellFor(std::int32_t type) {
  // A null callback marks a type that cannot be extracted from, which Extract turns into
  // kEffectBadArgument.
  return DispatchImageType(type, RIPTileParserCallback{nullptr}, [type](auto tag) -> RIPTileParserCallback {
    using Traits = PixelTraits<decltype(tag)::value>;
    if constexpr (Traits::kFacts.sample == SampleKind::kByte)
      return HasChannelSamples(type) ? ExtractCell<Traits::kChannels> : nullptr;
    else
      return nullptr;
  });
}

std::int32_t Extract(_tag_RS* rs, _rimage* image, const RRECT* rect, _rimage** mask_out, RRECT* rect_out,
                     const CLR_COLORSPEC* target, std::int32_t tolerance) {
  if (mask_out == nullptr) return kEffectBadArgument;
  *mask_out = nullptr;
  // From here on the caller's mask pointer is null unless the whole extraction succeeds.
  if (image == nullptr || rect_out == nullptr || target == nullptr) return kEffectBadArgument;
  const RIPTileParserCallback cell = CellFor(image->type);
  if (cell == nullptr) return kEffectBadArgument;
  WAppColorInfo* info = rs && rs->color_info ? rs->color_info : GetDefaultAppColorInfo();

  RRECT area;
  // No overlap counts as success, yet leaves a null mask and an unwritten rect_out, so callers
  // must test the mask as well as the result.
  if (!IntersectRect(RRECT{0, image->height - 1, image->width - 1, 0}, image->clip_rect, area) ||
      (rect != nullptr && !IntersectRect(area, *rect, area))) {
    return kEffectOk;
  }
  // Percent to byte scale, truncated: 50 gives 127 and 100 gives 255.
  ExtractTarget record{std::uint32_t(std::clamp(tolerance, 0, 100) * 255 / 100), {}};
  CLR_COLORSPEC converted{};
  std::uint8_t pixel[8] = {};
  // The target is brought into the image's own pixel form, since ExtractPixel compares raw bytes
  // channel by channel.
  if (RIPConvertCLRToImageType(info, &converted, image, target) == 0 ||
      RIPGetPixelFromColorSpec(pixel, &converted) == 0) {
    return kEffectBadArgument;
  }
  std::memcpy(record.color, pixel, sizeof record.color);

  // Both edges of the rectangle are inclusive, hence the + 1.
  const std::int32_t width = area.right - area.left + 1, height = area.top - area.bottom + 1;
  CLR_COLORSPEC zero{};
  zero.model = kColorModelGray;
  zero.format = kColorSpecFormat;
  ImageHandle mask(RIPCreateImageEx(kImageSoftMask8, width, height, 0, 0, kImageStorageTiled, &zero, 0));
  if (!mask) return kEffectNoMemory;
  IRIPTileParser* made = nullptr;
  if (RIPCreateTileParser2(&made, 2) != 0) return kEffectNoMemory;
  const TileParserHandle parser(made);
  parser->SetWidth(width);
  parser->SetHeight(height);
  parser->SetCallback(cell);
  parser->SetUserValue(reinterpret_cast<uintptr_t>(&record));
  parser->SetImage(0, image);
  // The offsets put the parse's origin at the area's corner in the image; the mask is only as
  // large as the area and needs none.
  parser->SetOffsetX(0, area.left);
  parser->SetOffsetY(0, area.bottom);
  parser->SetImage(1, mask.get());
  std::uint32_t status = 0;
  parser->Parse(rs, &status);
  // The handle still owns the mask and drops it here, but pixels are rewritten in place, so cells
  // already processed stay changed.
  if (status != 0) return std::int32_t(status);
  *rect_out = area;
  *mask_out = mask.release();
  return kEffectOk;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPExtractColour(_tag_RS* rs, _rimage* image, const RRECT* rect,
                                            _rimage** mask_out, RRECT* rect_out, const CLR_COLORSPEC* target,
                                            int32_t tolerance_percent) {
  return rip::Door<int32_t>(kEffectNoMemory, [&] {
    const int32_t answer = rip::Extract(rs, image, rect, mask_out, rect_out, target, tolerance_percent);
    return answer;
  });
}
