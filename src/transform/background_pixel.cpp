/*
 * Converts a colour to an image's pixel bytes, writing 16-bit CMYK words directly and packing
 * other types through a converted colour spec.
 */
#include "transform/background_pixel.h"

#include <cstring>

#include "core/color_info_registry.h"
#include "image/color_spec.h"
#include "rip/pixels.h"

namespace rip {

bool BackgroundPixel(WAppColorInfo* info, const CLR_COLORSPEC& color, const _rimage& image,
                     std::uint8_t (&pixel)[8]) {
  // Bytes past a narrower pixel, or all eight after a failed conversion, stay zero.
  std::memset(pixel, 0, sizeof pixel);
  if (!info) info = GetDefaultAppColorInfo();
  CLR_COLORSPEC spec;
  if (image.type == kImageCmyk64) {
    if (!WClrConvert::ConvertToModel(&spec, kColorModelCmyk, &color, info)) return false;
    for (int k = 0; k < 4; ++k) {
      // 128 becomes 32896 (0x8080) and 255 becomes 65535, so the cast never truncates.
      const auto word = std::uint16_t(spec.components.bytes[k] * 257);
      std::memcpy(pixel + 2 * k, &word, 2);
    }
    return true;
  }
  const bool converted = image.type == kImagePaletted ? ConvertToImageModel(info, spec, image, color)
                                                      : ConvertColorSpecForImage(info, spec, image, color);
  // Packing runs only once the conversion has filled spec.
  return converted && RIPGetPixelFromColorSpec(pixel, &spec) != 0;
}

}  // namespace rip
