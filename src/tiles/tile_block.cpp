/*
 * Turns an image type into the facts a tile block depends on: its tile size, whether one colour
 * can stand for its pixels, and how such a colour is read and compared. The size and the colour
 * model come from the table behind FindImageType. The functions keep no state, and IsSameColorSpec
 * compares the same fields that ColorSpecFromPixel fills for a model.
 */
#include "tiles/tile_block.h"

#include <cstring>

#include "core/image_types.h"
#include "tiles/codec.h"

namespace rip {
namespace {

constexpr TileGeometry kOtherTypes = {128, 128, 512};

// Every field starts at zero, so components that a model does not fill have a fixed value.
CLR_COLORSPEC Spec(COLORMODEL model) {
  CLR_COLORSPEC color{};
  color.model = model;
  color.format = kColorSpecFormat;
  return color;
}

// The copy allows an odd address, which a cast to a 16-bit pointer would not; the bytes are taken
// in the machine's own order.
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
  // A 1-bit block's two colours are bytes of all zeros or all ones.
  return type == kImageBlackWhite1 || (type == kImagePaletted && IsPalettedDepth(bits_per_pixel));
}

bool ColorWriteKeepsPixels(std::int32_t type, std::int32_t bits_per_pixel) {
  return !CanBeSolid(type, bits_per_pixel) || (type == kImagePaletted && bits_per_pixel != 8);
}

std::optional<CLR_COLORSPEC> ColorSpecFromPixel(std::int32_t type, std::int32_t bits_per_pixel,
                                                const std::uint8_t* pixel) {
  const ImageTypeFacts* facts = FindImageType(type);
  if (!facts || !facts->in_records) return std::nullopt;
  CLR_COLORSPEC color = Spec(facts->model);
  switch (facts->model) {
    case kColorModelRgb:
    case kColorModelCmyk:
    case kColorModelLab:
    case kColorModelGray:
      std::memcpy(color.components.bytes, pixel, std::size_t(facts->channels));
      return color;
    case kColorModelBlackWhite:
      // The first pixel is the top bit: 0x80 gives 1 and 0x7F gives 0.
      color.components.value = pixel[0] >> 7;
      return color;
    case kColorModelPaletteIndex:
      // The first index sits in the high bits: at 4 bits 0xA3 gives 0xA, at 8 bits the byte stays
      // whole. A depth above 8 would make the shift count negative.
      color.components.words[0] = std::uint16_t(pixel[0] >> (8 - bits_per_pixel));
      return color;
    case kColorModelRgb48:
      // Six bytes are read, with blue first in memory.
      color.rgb48_blue = Word(pixel);
      color.components.words[0] = Word(pixel + 2);
      color.components.words[1] = Word(pixel + 4);
      return color;
    case kColorModelGray16:
      color.components.words[0] = Word(pixel);
      return color;
    default:
      return std::nullopt;
  }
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
      // Any nonzero value is the same colour, so 1 equals 255.
      return (x.value == 0) == (y.value == 0);
    case kColorModelGray:
      return x.bytes[0] == y.bytes[0];
    case kColorModelPaletteIndex:
    case kColorModelGray16:
      return x.words[0] == y.words[0];
    case kColorModelRgb48:
      return a.rgb48_blue == b.rgb48_blue && x.words[0] == y.words[0] && x.words[1] == y.words[1];
    // A colour of an unlisted model does not even equal itself.
    default:
      return false;
  }
}

}  // namespace rip
