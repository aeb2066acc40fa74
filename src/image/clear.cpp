// Whole-image fills: one colour copied over every pixel, ignoring the mask and alpha image.
#include <cstring>
#include <optional>

#include "core/door.h"
#include "core/image_types.h"
#include "image/color_spec.h"
#include "rip/pixels.h"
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

// The model RIPMemsetData names its byte in: an index, a float's step and a grey pixel are one
// grey byte, and Lab pixels take their bytes as RGB ones; nothing for types without a model.
std::optional<COLORMODEL> MemsetModel(const ImageTypeFacts& facts) {
  if (facts.model == kColorModelPaletteIndex || facts.sample == SampleKind::kFloat) return kColorModelGray;
  if (facts.model == kColorModelLab) return kColorModelRgb;
  if (facts.model == kColorModelNone) return std::nullopt;
  return facts.model;
}

// The colour RIPMemsetData paints for a byte value: the pixel with every byte that value;
// false for types without one.
bool MemsetColor(std::int32_t type, std::uint8_t value, CLR_COLORSPEC& color) {
  const ImageTypeFacts* facts = FindImageType(type);
  const std::optional<COLORMODEL> model = facts && facts->in_records ? MemsetModel(*facts) : std::nullopt;
  if (!model) return false;
  color = MakeColorSpec(*model);
  if (*model == kColorModelBlackWhite) {
    color.components.value = value ? 1 : 0;
    return true;
  }
  std::uint8_t pixel[8];
  std::memset(pixel, value, sizeof pixel);
  return RIPSetColorSpecFromPixel(&color, pixel) != 0;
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
