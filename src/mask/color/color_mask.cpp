// A 1-bit image of the pixels whose colour lies in any of a list of colour ranges.
#include <array>
#include <span>

#include "core/door.h"
#include "core/handles.h"
#include "core/palette.h"
#include "image/color_spec.h"
#include "mask/color/channel_values.h"
#include "rip/mask.h"

namespace rip {
namespace {

using Membership = std::array<bool, 256>;

// Both bounds are inclusive and every channel must pass. With low 10 and high 20, the values 10
// and 20 are accepted and 21 is not. A pair whose low exceeds its high in a compared channel
// accepts nothing.
bool InRange(const std::uint8_t* values, std::int32_t channels, const CLR_COLORSPEC& low,
             const CLR_COLORSPEC& high) {
  for (std::int32_t c = 0; c < channels; ++c) {
    if (values[c] < low.components.bytes[c] || values[c] > high.components.bytes[c]) return false;
  }
  return true;
}

// lows[i] and highs[i] form one range, so highs must be at least as long as lows. Ranges may
// overlap, as the first match ends the search.
bool InAnyRange(const std::uint8_t* values, std::int32_t channels, std::span<const CLR_COLORSPEC> lows,
                std::span<const CLR_COLORSPEC> highs) {
  for (std::size_t i = 0; i < lows.size(); ++i) {
    if (InRange(values, channels, lows[i], highs[i])) return true;
  }
  return false;
}

// Which grey values, or which palette entries, lie in a range.
Membership MembersOf(const _rimage& image, std::span<const CLR_COLORSPEC> lows,
                     std::span<const CLR_COLORSPEC> highs) {
  // All entries start as false, so indices past the end of the palette count as outside every
  // range.
  Membership member{};
  if (image.type != kImagePaletted) {
    for (std::int32_t v = 0; v < 256; ++v) {
      const std::uint8_t value = std::uint8_t(v);
      member[std::size_t(v)] = InAnyRange(&value, 1, lows, highs);
    }
    return member;
  }
  for (std::int32_t j = 0; j < image.palette->count && j < 256; ++j) {
    const RPALETTEENTRY& e = image.palette->entries[j];
    // Blue, green, red is the byte order of an RGB colour spec, which the ranges have been
    // converted to for paletted images.
    const std::uint8_t bgr[3] = {e.blue, e.green, e.red};
    member[std::size_t(j)] = InAnyRange(bgr, 3, lows, highs);
  }
  return member;
}

_rimage* CreateColorMask(_tag_RS* rs, _rimage* image, CLR_COLORSPEC* lows, CLR_COLORSPEC* highs,
                         std::int32_t count, bool inside) {
  if (!rs || !image || !image->tiles || !lows || !highs || count < 1) return nullptr;
  const std::optional<ChannelLayout> layout = ChannelLayoutOf(*image);
  const bool paletted = image->type == kImagePaletted;
  const bool served = image->type == kImageRgb24 || image->type == kImageLab24 ||
                      image->type == kImageCmyk32 || image->type == kImageGray8 ||
                      image->type == kImageSoftMask8 || paletted;
  if (!layout || !served || (paletted && (!image->palette || image->palette->count < 1))) return nullptr;
  // The caller's ranges are converted in place, into the image's own model (RGB for paletted
  // images, whose entries are compared by colour).
  for (CLR_COLORSPEC* list : {lows, highs}) {
    // A failure part of the way leaves the earlier entries converted, so after a null result the
    // caller cannot assume that the lists are unchanged.
    for (std::int32_t i = 0; i < count; ++i) {
      const bool converted = paletted
                                 ? ColorSpecToRGBSpec(list[i], image->palette, list[i], rs->color_info)
                                 : RIPConvertCLRToImageType(rs->color_info, &list[i], image, &list[i]) != 0;
      if (!converted) return nullptr;
    }
  }
  const std::span<const CLR_COLORSPEC> low_span(lows, std::size_t(count)),
      high_span(highs, std::size_t(count));
  const Membership member = MembersOf(*image, low_span, high_span);
  // A palette that gives every pixel one answer decides the result without reading a pixel.
  const std::int32_t entries = paletted ? image->palette->count : 0;
  // The test at the top has refused empty palettes, so member[0] describes a real entry here. Two
  // entries that are both in range, with inside true, give a mask filled with 1.
  const bool uniform = paletted && (entries == 1 || (entries == 2 && member[0] == member[1]));
  CLR_COLORSPEC fill = MakeColorSpec(kColorModelBlackWhite);
  // A mixed result starts from the value of a pixel outside the ranges: 0 when inside is true, 1
  // when it is false.
  fill.components.value = uniform ? (member[0] == inside ? 1 : 0) : (inside ? 0 : 1);
  ImageHandle bits(RIPCreateImageEx2(kImageBlackWhite1, image->width, image->height, 0, 0, kImageStorageTiled,
                                     &fill, 0, nullptr));
  if (!bits || uniform) return bits.release();
  const std::int32_t channels = layout->channels;
  // With one channel, the 256-entry table answers for each pixel by a single lookup. With more
  // channels, each pixel is tested against the ranges directly.
  const bool by_member = channels == 1;
  auto accept = [&](const std::uint8_t* values) {
    return by_member ? member[values[0]] : InAnyRange(values, channels, low_span, high_span);
  };
  // The order is left, top, right, bottom, all inclusive, and top is the highest row number.
  const RRECT whole{0, image->height - 1, image->width - 1, 0};
  if (!ClassifyIntoBitsOnEveryCore(rs, *image, *layout, whole, *bits, inside, accept)) return nullptr;
  return bits.release();
}

}  // namespace
}  // namespace rip

extern "C" RIP_API _rimage* RIPCreateColorMask(_tag_RS* rs, _rimage* image, CLR_COLORSPEC* lows,
                                               CLR_COLORSPEC* highs, int32_t count, int32_t inside) {
  return rip::Door<_rimage*>(
      nullptr, [&] { return rip::CreateColorMask(rs, image, lows, highs, count, inside != 0); });
}
