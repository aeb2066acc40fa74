#include "resample/read_converted.h"

#include <cstring>

#include "color/row_converters.h"
#include "core/image_types.h"
#include "tiles/tile_walk.h"

namespace rip {

std::int32_t ReadRectConverted(_rimage& image, const RRECT& rect, IMAGETYPE type, std::uint8_t* out,
                               std::int64_t stride) noexcept {
  RowConverter convert = nullptr;
  const std::int64_t bits = std::int64_t(image.planes) * image.bits_per_plane;
  if (image.type != type) {
    const int s = BlitTypeClassOf(image.type), d = BlitTypeClassOf(type);
    if (s < 0 || d < 0) return kReadConversionFailed;
    convert = FindBlitConversion(s, d).direct;
    if (!convert) return kReadConversionFailed;
  }
  const ImageTypeFacts* out_facts = FindImageType(type);
  if (!out_facts || out_facts->bits % 8 != 0 || (!convert && bits % 8 != 0)) return kReadConversionFailed;
  const std::int64_t out_bytes = out_facts->bits / 8;
  ROWCONVERTSTATE state{};
  state.input_palette = image.palette;
  state.conversion_flag = 1;
  TileWalk walk(image, rect, kLockRead);
  for (const TilePiece& piece : walk) {
    const std::int64_t x0 = piece.rect.left - rect.left;
    const auto count = static_cast<std::uint32_t>(piece.Width());
    state.input_bit_offset = piece.BitOffset(piece.rect.left);
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      std::uint8_t* to = out + (y - rect.bottom) * stride + x0 * out_bytes;
      if (convert)
        convert(&state, count, to, piece.Row(y));
      else
        std::memcpy(to, piece.Row(y), std::size_t(count) * std::size_t(out_bytes));
    }
  }
  return walk.Succeeded() ? kReadOk : kReadLockFailed;
}

}  // namespace rip
