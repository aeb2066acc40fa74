// Colour specifications read through a palette: a palette index as the entry's colour, and any
// colour as the index of its nearest entry.
#include <cstring>

#include "core/color_info_registry.h"
#include "core/palette.h"
#include "core/rgb_spec.h"
#include "rip/color_info.h"

namespace rip {
namespace {

// The entry of `index`; an index at or beyond the palette's count reads entry 0.
const RPALETTEENTRY* EntryOf(const RPALETTE& palette, int index) {
  if (palette.count < 1) return nullptr;
  return &palette.entries[index < palette.count ? index : 0];
}

}  // namespace

bool ColorSpecToRGBSpec(CLR_COLORSPEC& out, const RPALETTE* palette, const CLR_COLORSPEC& in,
                        WAppColorInfo* color_info) noexcept {
  if (in.model == kColorModelPaletteIndex) {
    const RPALETTEENTRY* entry = palette ? EntryOf(*palette, in.components.words[0]) : nullptr;
    if (!entry) return false;
    out = RgbSpec(entry->blue, entry->green, entry->red);
    return true;
  }
  if (in.model == kColorModelRgb) {
    if (&out != &in) std::memcpy(&out, &in, sizeof out);
    return true;
  }
  WAppColorInfo* info = color_info ? color_info : GetDefaultAppColorInfo();
  if (!info) return false;
  CLR_COLORSPEC converted{};
  if (!WClrConvert::ConvertToModel(&converted, kColorModelRgb, &in, info)) return false;
  out = converted;
  return true;
}

bool ColorSpecToPaletteIndexSpec(CLR_COLORSPEC& out, RPALETTE* palette, const CLR_COLORSPEC& in,
                                 WAppColorInfo* color_info) noexcept {
  if (!palette) return false;
  std::uint16_t index = 0;
  bool found = true;
  if (in.model == kColorModelPaletteIndex) {
    index = in.components.words[0] < palette->count ? in.components.words[0] : 0;
  } else {
    CLR_COLORSPEC rgb{};
    found = ColorSpecToRGBSpec(rgb, palette, in, color_info);
    if (found)
      index = RIPGetNearestPalIndex(palette, rgb.components.bytes[2], rgb.components.bytes[1],
                                    rgb.components.bytes[0]);
  }
  CLR_COLORSPEC spec{};
  spec.model = kColorModelPaletteIndex;
  spec.format = kColorSpecFormat;
  spec.components.words[0] = index;
  out = spec;
  return found;
}

}  // namespace rip
