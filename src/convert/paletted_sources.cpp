#include "convert/paletted_sources.h"

#include <algorithm>
#include <array>

#include "color/channel_converters.h"
#include "color/color_managed.h"
#include "color/converter_frame.h"
#include "color/paletted_rect_kernels.h"
#include "color/row_formats.h"
#include "core/tables.h"
#include "rip/image.h"
#include "rip/palette.h"

namespace rip {
namespace {

// The entry an index reads, as its three bytes blue, green, red.
const std::uint8_t* EntryBytes(const RPALETTE& palette, unsigned index) {
  return &ClampedEntry(palette, index).blue;
}

// The grey of every index: the luminance of its entry.
std::array<std::uint8_t, 256> GreyTable(const RPALETTE& palette) {
  std::array<std::uint8_t, 256> table;
  for (unsigned i = 0; i < 256; ++i) {
    const RPALETTEENTRY& e = ClampedEntry(palette, i);
    table[i] = static_cast<std::uint8_t>(GreyOf(e.red, e.green, e.blue));
  }
  return table;
}

// Where a piece of a paletted source starts.
struct PalettedPiece {
  const std::uint8_t* data;
  std::int32_t bit_offset;
  std::int32_t stride;
  std::int32_t bits;
};

PalettedPiece LocatePaletted(_rimage* image, TILE* tile, std::int32_t x_offset, std::int32_t y_offset) {
  const auto bits = static_cast<std::int32_t>(image->bits_per_plane);
  return {RIPGetTileDataPtr(image, tile, x_offset, y_offset),
          static_cast<std::int32_t>((std::int64_t{bits} * x_offset) % 8),
          static_cast<std::int32_t>(tile->bytes_per_row), bits};
}

// 16-bit grey from indices through the grey table, each byte in both halves of its word.
bool ExpandIndicesToGray16(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const PalettedPiece& src,
                           std::int32_t width, std::int32_t height,
                           const std::array<std::uint8_t, 256>& grey) {
  return ForEachRowStepFirst(rs, dst, dst_stride, src.data, src.stride, height,
                             [&](std::uint8_t* d, const std::uint8_t* s) {
                               for (std::int32_t x = 0; x < width; ++x) {
                                 const std::int64_t at = src.bit_offset + std::int64_t{x} * src.bits;
                                 unsigned index = s[at >> 3];
                                 if (src.bits == 1) index = (index >> (7 - (at & 7))) & 1u;
                                 if (src.bits == 4) index = (at & 7) ? index & 0x0Fu : index >> 4;
                                 d[2 * x] = d[2 * x + 1] = grey[index];
                               }
                             });
}

}  // namespace

bool ExpandPalettedRectToRgb24(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, _rimage* src_image,
                               const std::uint8_t* src, std::int32_t src_stride, std::int32_t src_bit_offset,
                               std::int32_t width, std::int32_t height) {
  const RPALETTE& palette = *src_image->palette;
  switch (src_image->bits_per_plane) {
    case 1:
      return ExpandBitRectToRgb24(rs, dst, dst_stride, src, src_bit_offset, src_stride, width, height,
                                  EntryBytes(palette, 0), EntryBytes(palette, 1));
    case 4:
      return ExpandPal4RectToRgb24(rs, dst, dst_stride, src, src_bit_offset, &palette, src_stride, width,
                                   height);
    case 8:
      return ExpandPal8RectToRgb24(rs, dst, dst_stride, src, &palette, src_stride, width, height);
    default:
      return false;
  }
}

bool ConvertPalettedToRgb(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  _rimage* src_image = p.src.image;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const PalettedPiece src = LocatePaletted(src_image, p.src.tile, p.src.x_offset, p.src.y_offset);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  return ExpandPalettedRectToRgb24(rs, TilePixel(*dst_tile, dst_x_offset, dst_y_offset, 3),
                                   static_cast<std::int32_t>(dst_tile->bytes_per_row), src_image, src.data,
                                   src.stride, src.bit_offset, width, height);
}

bool ConvertPalettedToRgb48(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  _rimage* src_image = p.src.image;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const PalettedPiece src = LocatePaletted(src_image, p.src.tile, p.src.x_offset, p.src.y_offset);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  const RPALETTE& palette = *src_image->palette;
  std::uint8_t* dst = TilePixel(*dst_tile, dst_x_offset, dst_y_offset, 6);
  const auto dst_stride = static_cast<std::int32_t>(dst_tile->bytes_per_row);
  switch (src.bits) {
    case 1:
      return ExpandBitRectToRgb48(rs, dst, dst_stride, src.data, src.bit_offset, src.stride, width, height,
                                  EntryBytes(palette, 0), EntryBytes(palette, 1));
    case 4:
      return ExpandPal4RectToRgb48(rs, dst, dst_stride, src.data, src.bit_offset, &palette, src.stride, width,
                                   height);
    case 8:
      return ExpandPal8RectToRgb48(rs, dst, dst_stride, src.data, &palette, src.stride, width, height);
    default:
      return false;
  }
}

bool ConvertPalettedToGray(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  _rimage* src_image = p.src.image;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const PalettedPiece src = LocatePaletted(src_image, p.src.tile, p.src.x_offset, p.src.y_offset);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  const std::array<std::uint8_t, 256> grey = GreyTable(*src_image->palette);
  std::uint8_t* dst = TilePixel(*dst_tile, dst_x_offset, dst_y_offset, 1);
  const auto dst_stride = static_cast<std::int32_t>(dst_tile->bytes_per_row);
  switch (src.bits) {
    case 1:
      return MapBitRectToPal8(rs, dst, dst_stride, src.data, src.bit_offset, src.stride, width, height,
                              grey[0], grey[1]);
    case 4:
      return MapPal4RectToPal8(rs, dst, dst_stride, src.data, src.bit_offset, src.stride, width, height,
                               grey.data());
    case 8:
      return MapPal8RectToPal8(rs, dst, dst_stride, src.data, src.stride, width, height, grey.data());
    default:
      return false;
  }
}

bool ConvertPalettedToGray16(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  _rimage* src_image = p.src.image;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const PalettedPiece src = LocatePaletted(src_image, p.src.tile, p.src.x_offset, p.src.y_offset);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  if (src.bits != 1 && src.bits != 4 && src.bits != 8) return false;
  return ExpandIndicesToGray16(rs, TilePixel(*dst_tile, dst_x_offset, dst_y_offset, 2),
                               static_cast<std::int32_t>(dst_tile->bytes_per_row), src, width, height,
                               GreyTable(*src_image->palette));
}

bool ConvertPalettedToLab(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  _rimage* src_image = p.src.image;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const PalettedPiece src = LocatePaletted(src_image, p.src.tile, p.src.x_offset, p.src.y_offset);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  const std::int32_t stride = IntermediateStride(width, 3);
  MallocPtr<std::uint8_t> buffer = AllocateIntermediate(stride, height);
  if (!buffer) return false;
  RowProgress progress(rs, 2);
  if (!ExpandPalettedRectToRgb24(rs, buffer.get(), stride, src_image, src.data, src.stride, src.bit_offset,
                                 width, height) ||
      !progress.Advance()) {
    return false;
  }
  const PieceSide dst = BufferSide(TilePixel(*dst_tile, dst_x_offset, dst_y_offset, 3),
                                   static_cast<std::int32_t>(dst_tile->bytes_per_row));
  return ConvertRgbToLab(WithSides(p, dst, BufferSide(buffer.get(), stride))) && progress.Advance();
}

bool ConvertPalettedToCmyk(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  _rimage* src_image = p.src.image;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, src_bit_offset = p.src.bit_offset;
  const std::int32_t width = p.width, height = p.height;
  const RPALETTE* palette = src_image->palette;
  if (palette == nullptr) return false;
  // The entries as one row of RGB pixels, then the CMYK pixel of every index.
  const int count = std::clamp<int>(palette->count, 1, 256);
  std::array<std::uint8_t, 256 * 3> rgb;
  for (int i = 0; i < count; ++i) std::copy_n(EntryBytes(*palette, unsigned(i)), 3, rgb.begin() + 3 * i);
  std::array<std::uint8_t, 256 * 4> table;
  if (ConversionColorInfo(rs).TransformRowsToCMYK(1, 0, table.data(), 1024, rgb.data(), 3 * count, count, 1,
                                                  1) == 0) {
    return false;
  }
  for (int i = count; i < 256; ++i) std::copy_n(table.begin(), 4, table.begin() + 4 * i);
  const std::int32_t bits = static_cast<std::int32_t>(src_image->bits_per_plane);
  if (bits == 1) {
    return ExpandBitRectToCmyk32(rs, dst, dst_stride, src_bit_offset, src, src_stride, width, height,
                                 &table[0], &table[4]);
  }
  if (bits != 4 && bits != 8) return false;
  return ForEachRowStepFirst(
      rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
        for (std::int32_t x = 0; x < width; ++x) {
          const std::int64_t n = src_bit_offset / 4 + std::int64_t{x};
          const unsigned index = bits == 8 ? s[x] : (n & 1) ? s[n >> 1] & 0x0Fu : s[n >> 1] >> 4u;
          std::copy_n(table.begin() + 4 * index, 4, d + std::ptrdiff_t{x} * 4);
        }
      });
}

bool ConvertPalettedToCmyk64(const ConvertPiece& p) {
  const std::int32_t stride = IntermediateStride(p.width, 4);
  MallocPtr<std::uint8_t> buffer = AllocateIntermediate(stride, p.height);
  if (!buffer) return false;
  const PieceSide between = BufferSide(buffer.get(), stride);
  RowProgress progress(p.rs, 2);
  if (!ConvertPalettedToCmyk(WithSides(p, between, p.src)) || !progress.Advance()) return false;
  return ConvertCmykToCmyk64(WithSides(p, p.dst, between)) && progress.Advance();
}

}  // namespace rip
