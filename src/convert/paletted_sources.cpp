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

PalettedPiece LocatePaletted(const PieceSide& side) {
  const auto bits = static_cast<std::int32_t>(side.image->bits_per_plane);
  return {RIPGetTileDataPtr(side.image, side.tile, side.x_offset, side.y_offset),
          static_cast<std::int32_t>((std::int64_t{bits} * side.x_offset) % 8),
          static_cast<std::int32_t>(side.tile->bytes_per_row), bits};
}

// The first destination pixel of a piece in its locked tile, `bytes` a pixel, and the tile's
// row stride.
std::uint8_t* DestinationPixel(const ConvertPiece& p, std::int32_t bytes) {
  return TilePixel(*p.dst.tile, p.dst.x_offset, p.dst.y_offset, bytes);
}
std::int32_t DestinationStride(const ConvertPiece& p) {
  return static_cast<std::int32_t>(p.dst.tile->bytes_per_row);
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
  _rimage* src_image = p.src.image;
  const std::int32_t width = p.width, height = p.height;
  const PalettedPiece src = LocatePaletted(p.src);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  return ExpandPalettedRectToRgb24(rs, DestinationPixel(p, 3), DestinationStride(p), src_image, src.data,
                                   src.stride, src.bit_offset, width, height);
}

bool ConvertPalettedToRgb48(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  _rimage* src_image = p.src.image;
  const std::int32_t width = p.width, height = p.height;
  const PalettedPiece src = LocatePaletted(p.src);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  const RPALETTE& palette = *src_image->palette;
  std::uint8_t* dst = DestinationPixel(p, 6);
  const auto dst_stride = DestinationStride(p);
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
  _rimage* src_image = p.src.image;
  const std::int32_t width = p.width, height = p.height;
  const PalettedPiece src = LocatePaletted(p.src);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  const std::array<std::uint8_t, 256> grey = GreyTable(*src_image->palette);
  std::uint8_t* dst = DestinationPixel(p, 1);
  const auto dst_stride = DestinationStride(p);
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
  _rimage* src_image = p.src.image;
  const std::int32_t width = p.width, height = p.height;
  const PalettedPiece src = LocatePaletted(p.src);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  if (src.bits != 1 && src.bits != 4 && src.bits != 8) return false;
  return ExpandIndicesToGray16(rs, DestinationPixel(p, 2), DestinationStride(p), src, width, height,
                               GreyTable(*src_image->palette));
}

bool ConvertPalettedToLab(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  _rimage* src_image = p.src.image;
  const std::int32_t width = p.width, height = p.height;
  const PalettedPiece src = LocatePaletted(p.src);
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
  const PieceSide dst = BufferSide(DestinationPixel(p, 3), DestinationStride(p));
  return ConvertRgbToLab(WithSides(p, dst, BufferSide(buffer.get(), stride))) && progress.Advance();
}

bool ConvertPalettedToCmyk(const ConvertPiece& p) {
  const RPALETTE* palette = p.src.image->palette;
  if (palette == nullptr) return false;
  // The entries as one row of RGB pixels, then the CMYK pixel of every index.
  const int count = std::clamp<int>(palette->count, 1, 256);
  std::array<std::uint8_t, 256 * 3> rgb;
  for (int i = 0; i < count; ++i) std::copy_n(EntryBytes(*palette, unsigned(i)), 3, rgb.begin() + 3 * i);
  std::array<std::uint8_t, 256 * 4> table;
  if (ConversionColorInfo(p.rs).TransformRowsToCMYK(1, 0, table.data(), 1024, rgb.data(), 3 * count, count, 1,
                                                    1) == 0) {
    return false;
  }
  for (int i = count; i < 256; ++i) std::copy_n(table.begin(), 4, table.begin() + 4 * i);
  const std::int32_t bits = static_cast<std::int32_t>(p.src.image->bits_per_plane);
  if (bits == 1) {
    return ExpandBitRectToCmyk32(p.rs, p.dst.data, p.dst.stride, p.src.bit_offset, p.src.data, p.src.stride,
                                 p.width, p.height, &table[0], &table[4]);
  }
  if (bits != 4 && bits != 8) return false;
  return ForEachRowStepFirst(
      p.rs, p.dst.data, p.dst.stride, static_cast<const std::uint8_t*>(p.src.data), p.src.stride, p.height,
      [&](std::uint8_t* d, const std::uint8_t* s) {
        for (std::int32_t x = 0; x < p.width; ++x) {
          const std::int64_t n = p.src.bit_offset / 4 + std::int64_t{x};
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
