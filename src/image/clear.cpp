// Whole-image fills: one colour copied over every pixel, ignoring the mask and alpha image.
#include <cstring>

#include "core/door.h"
#include "image/color_spec.h"
#include "rip/rop.h"
#include "rip/tile_parser.h"
#include "rip/tiles.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// A float image takes the first component byte b of `color` as min + (max - min) b / 255,
// each step rounded to a float as it is computed.
bool ClearFloatImage(_rimage& image, const CLR_COLORSPEC& color) {
  const float range = image.max_value - image.min_value;
  const float scaled = range * float(color.components.bytes[0]);
  const float step = scaled * 0.003921569f;
  const float value = image.min_value + step;
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  TileWalk walk(image, whole, kLockWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      std::uint8_t* row = piece.Row(y);
      for (std::int32_t x = 0; x < piece.Width(); ++x) std::memcpy(row + 4 * std::size_t(x), &value, 4);
    }
  }
  return walk.Succeeded();
}

std::int32_t ClearImage(_tag_RS* rs, _rimage* image, const CLR_COLORSPEC* color) {
  if (!image || !color) return 0;
  if (image->type == kImageFloat32) return ClearFloatImage(*image, *color) ? 1 : 0;
  return RIPScanlineROP(rs, image, 0, 0, image->width, image->height, nullptr, nullptr, nullptr, nullptr,
                        color, std::uint32_t{kRopCopy} | kBlitIgnoreDestinationCoverage);
}

// The colour RIPMemsetData paints for a byte value, by type; false for types without one.
bool MemsetColor(std::int32_t type, std::uint8_t value, CLR_COLORSPEC& color) {
  switch (type) {
    case kImageRgb24:
    case kImageLab24:
      color = MakeColorSpec(kColorModelRgb);
      std::memset(color.components.bytes, value, 3);
      return true;
    case kImageCmyk32:
      color = MakeColorSpec(kColorModelCmyk);
      std::memset(color.components.bytes, value, 4);
      return true;
    case kImageGray8:
    case kImagePaletted:
    case kImageFloat32:
    case kImageSoftMask8:
      color = MakeColorSpec(kColorModelGray);
      color.components.bytes[0] = value;
      return true;
    case kImageBlackWhite1:
      color = MakeColorSpec(kColorModelBlackWhite);
      color.components.value = value ? 1 : 0;
      return true;
    case kImageRgb48:
      color = MakeColorSpec(kColorModelRgb48);
      color.rgb48_blue = color.components.words[0] = color.components.words[1] = std::uint16_t(value * 257);
      return true;
    case kImageGray16:
      color = MakeColorSpec(kColorModelGray16);
      color.components.words[0] = std::uint16_t(value * 257);
      return true;
    default:
      return false;
  }
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPClearImage(_tag_RS* rs, _rimage* image, const CLR_COLORSPEC* color) {
  return rip::Door<int32_t>(0, [&] { return rip::ClearImage(rs, image, color); });
}

extern "C" RIP_API int32_t RIPMemsetData(_rimage* image, uint8_t value) {
  return rip::Door<int32_t>(0, [&] {
    CLR_COLORSPEC color{};
    if (!image || !rip::MemsetColor(image->type, value, color)) return 0;
    return rip::ClearImage(nullptr, image, &color);
  });
}
