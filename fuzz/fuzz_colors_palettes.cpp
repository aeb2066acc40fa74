// Colour specifications and palettes as a host may fill them: any twelve bytes and any model
// code for the colour layer, any entries for a palette's classification and nearest colours.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rip/rip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return RIPInitialize() == 1 ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  CLR_COLORSPEC spec;
  std::memcpy(&spec, data, sizeof spec);
  uint32_t model;
  std::memcpy(&model, data + 12, sizeof model);
  CLR_COLORSPEC out;
  (void)WClrConvert::ConvertToModel(&out, model & 0x3FF, &spec, nullptr);
  (void)WClrConvert::ConvertToModel(&spec, kColorModelRgb, &spec, nullptr);
  (void)WClrConvert::ConvertRGBToHSB(&out, &spec);

  data += 16;
  size -= 16;
  const int count = static_cast<int>(size / 3 > 300 ? 300 : size / 3);
  if (count < 1) return 0;
  RPALETTE* palette = RIPCreatePalette(kPaletteColor, static_cast<int16_t>(count));
  if (!palette) return 0;
  for (int i = 0; i < count; ++i)
    RIPSetPaletteEntry(palette, static_cast<uint16_t>(i), data[3 * i], data[3 * i + 1], data[3 * i + 2]);
  RIPDeterminePaletteType(palette);
  // The first 256 colours of the input: each new colour builds a cell of the lookup over every
  // entry, so a longer input would only build more of the same cells.
  const size_t looked_up = size < 3 * 256 ? size : 3 * 256;
  for (size_t i = 0; i + 2 < looked_up; i += 3)
    (void)RIPGetNearestPalIndex(palette, data[i], data[i + 1], data[i + 2]);
  RIPSetPaletteEntry(palette, 0, data[size - 1], data[0], data[size / 2]);
  RIPResetPalLookup(palette);
  (void)RIPGetNearestPalColor(palette, data, out.components.bytes);
  RIPDestroyPalette(palette);
  return 0;
}
