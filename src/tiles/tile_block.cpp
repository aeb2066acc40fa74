#include "tiles/tile_block.h"

#include <cstring>

#include "tiles/codec.h"

namespace rip {
namespace {

constexpr TileGeometry kOtherTypes = {128, 128, 512};

CLR_COLORSPEC Spec(COLORMODEL model) {
  CLR_COLORSPEC color{};
  color.model = model;
  color.format = kColorSpecFormat;
  return color;
}

std::uint16_t Word(const std::uint8_t* at) {
  std::uint16_t value;
  std::memcpy(&value, at, 2);
  return value;
}

}  // namespace

TileGeometry TileGeometryOf(std::int32_t type) {
  const ImageTypeFacts* facts = FindImageType(type);
  if (!facts) return kOtherTypes;
  return {facts->tile_width, facts->tile_height, facts->tile_row_bytes};
}

bool CanBeSolid(std::int32_t type, std::int32_t bits_per_pixel) {
  // The types whose one colour fills a block back exactly, and two more whose pixels are
  // whole repeated bytes.
  if (SolidFillRestoresType(type)) return true;
  switch (type) {
    case kImageBlackWhite1:
      return true;  // its two colours are bytes of all zeros or all ones
    case kImagePaletted:
      return bits_per_pixel == 1 || bits_per_pixel == 4 || bits_per_pixel == 8;
    default:
      return false;
  }
}

bool ColorWriteKeepsPixels(std::int32_t type, std::int32_t bits_per_pixel) {
  return !CanBeSolid(type, bits_per_pixel) || (type == kImagePaletted && bits_per_pixel != 8);
}

CLR_COLORSPEC ColorSpecFromPixel(std::int32_t type, const std::uint8_t* pixel) {
  CLR_COLORSPEC color{};
  switch (type) {
    case kImageRgb24:
      color = Spec(kColorModelRgb);
      std::memcpy(color.components.bytes, pixel, 3);
      break;
    case kImageCmyk32:
      color = Spec(kColorModelCmyk);
      std::memcpy(color.components.bytes, pixel, 4);
      break;
    case kImageGray8:
    case kImageSoftMask8:
      color = Spec(kColorModelGray);
      color.components.bytes[0] = pixel[0];
      break;
    case kImageBlackWhite1:
      color = Spec(kColorModelBlackWhite);
      color.components.value = pixel[0] > 127 ? 255 : 0;
      break;
    case kImagePaletted:
      color = Spec(kColorModelPaletteIndex);
      color.components.words[0] = pixel[0];
      break;
    case kImageLab24:
      color = Spec(kColorModelLab);
      std::memcpy(color.components.bytes, pixel, 3);
      break;
    case kImageRgb48:
      color = Spec(kColorModelRgb48);
      color.rgb48_blue = Word(pixel);
      color.components.words[0] = Word(pixel + 2);
      color.components.words[1] = Word(pixel + 4);
      break;
    case kImageGray16:
      color = Spec(kColorModelGray16);
      color.components.words[0] = Word(pixel);
      break;
    default:
      break;
  }
  return color;
}

bool IsSameColorSpec(const CLR_COLORSPEC& a, const CLR_COLORSPEC& b) {
  if (a.model != b.model) return false;
  const CLR_COMPONENTS& x = a.components;
  const CLR_COMPONENTS& y = b.components;
  switch (a.model) {
    case kColorModelCmyk:
      return std::memcmp(x.bytes, y.bytes, 4) == 0;
    case kColorModelRgb:
    case kColorModelLab:
      return std::memcmp(x.bytes, y.bytes, 3) == 0;
    case kColorModelBlackWhite:
      return (x.value == 0) == (y.value == 0);
    case kColorModelGray:
      return x.bytes[0] == y.bytes[0];
    case kColorModelPaletteIndex:
    case kColorModelGray16:
      return x.words[0] == y.words[0];
    case kColorModelRgb48:
      return a.rgb48_blue == b.rgb48_blue && x.words[0] == y.words[0] && x.words[1] == y.words[1];
    default:
      return false;
  }
}

bool DefaultColorSpecForType(std::int32_t type, CLR_COLORSPEC& color) {
  switch (type) {
    case kImageRgb24:
      color = Spec(kColorModelRgb);
      std::memset(color.components.bytes, 255, 3);
      return true;
    case kImageCmyk32:
      color = Spec(kColorModelCmyk);
      return true;
    case kImageGray8:
      color = Spec(kColorModelGray);
      color.components.bytes[0] = 255;
      return true;
    case kImageBlackWhite1:
      color = Spec(kColorModelBlackWhite);
      color.components.value = 1;
      return true;
    case kImagePaletted:
      color = Spec(kColorModelPaletteIndex);
      return true;
    case kImageLab24:
      color = Spec(kColorModelLab);
      color.components.bytes[0] = 255;
      return true;
    case kImageRgb48:
      color = Spec(kColorModelRgb48);
      color.rgb48_blue = 65535;
      color.components.words[0] = color.components.words[1] = 65535;
      return true;
    case kImageGray16:
      color = Spec(kColorModelGray16);
      color.components.words[0] = 65535;
      return true;
    case kImageSoftMask8:
      color = Spec(kColorModelGray);
      return true;
    default:
      return false;
  }
}

}  // namespace rip
