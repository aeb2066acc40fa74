#include "resample/read_converted.h"

#include <algorithm>
#include <cstring>

#include "color/row_converters.h"
#include "core/bit_row.h"
#include "tiles/tile_walk.h"

namespace rip {

std::int32_t ReadRectConverted(_rimage& image, const RRECT& rect, const PackedRows& out) noexcept {
  const std::int64_t bits = std::int64_t(image.planes) * image.bits_per_plane;
  RowConverter first = nullptr, second = nullptr;
  const bool same =
      image.type == out.type || (BlitTypeClassOf(image.type) == 1 && BlitTypeClassOf(out.type) == 1);
  if (!same) {
    const int s = BlitTypeClassOf(image.type), d = BlitTypeClassOf(out.type);
    if (s < 0 || d < 0) return kReadConversionFailed;
    first = FindBlitConversion(s, d).direct;
    if (!first) {  // through RGB
      first = FindBlitConversion(s, 0).direct;
      second = FindBlitConversion(0, d).direct;
      if (!first || !second) return kReadConversionFailed;
    }
  }
  if (!first && bits != out.bits) return kReadConversionFailed;
  // Paletted sources read 8-bit indices; narrower ones are not read here.
  if (image.type == kImagePaletted && bits != 8 && first) return kReadConversionFailed;

  constexpr std::uint32_t kChunk = 256;
  std::uint8_t rgb[3 * kChunk];
  ROWCONVERTSTATE state{};
  state.input_palette = image.palette;
  state.output_palette = out.palette;
  state.conversion_flag = 1;
  TileWalk walk(image, rect, kLockRead);
  for (const TilePiece& piece : walk) {
    const std::int64_t x0 = piece.rect.left - rect.left;
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      std::uint8_t* row = out.data + (y - rect.bottom) * out.stride;
      const std::uint8_t* from = piece.Row(y);
      if (!first) {
        if (bits % 8 == 0) {
          std::memcpy(row + x0 * bits / 8, from, std::size_t(piece.Width()) * std::size_t(bits / 8));
        } else {
          CopyBitRow(row + x0 * bits / 8, int(x0 * bits % 8), from, piece.BitOffset(piece.rect.left),
                     std::uint32_t(std::int64_t(piece.Width()) * bits));
        }
        continue;
      }
      // In chunks so that a two-step conversion needs only a small buffer.
      for (std::int64_t done = 0; done < piece.Width(); done += kChunk) {
        const auto n = std::uint32_t(std::min<std::int64_t>(kChunk, piece.Width() - done));
        const std::int64_t in_bits = (std::int64_t(piece.BitOffset(piece.rect.left)) + done * bits);
        const std::int64_t out_pos = (x0 + done) * out.bits;
        state.input_bit_offset = int(in_bits % 8);
        state.output_bit_offset = int(out_pos % 8);
        const std::uint8_t* in = from + in_bits / 8;
        std::uint8_t* to = row + out_pos / 8;
        if (second) {
          ROWCONVERTSTATE to_rgb = state;
          to_rgb.output_bit_offset = 0;
          first(&to_rgb, n, rgb, in);
          ROWCONVERTSTATE from_rgb = state;
          from_rgb.input_bit_offset = 0;
          second(&from_rgb, n, to, rgb);
        } else {
          first(&state, n, to, in);
        }
      }
    }
  }
  return walk.Succeeded() ? kReadOk : kReadLockFailed;
}

}  // namespace rip
