/*
 * Turns packed palette indices into RGB, grey, Lab or CMYK pixels, one piece at a time. Each
 * conversion refuses an image without a palette, picks a row loop for the source depth and writes
 * the destination rows through it. The RGB paths expand the entries' own bytes, the grey ones go
 * through a 256-byte table, and CMYK goes through a table made by the colour transform. Lab and
 * 64-bit CMYK take two passes, with a temporary buffer between them that is released on return. A
 * false result can leave some destination rows already written.
 */
#include "convert/paletted_sources.h"

#include <algorithm>
#include <array>

#include "color/channel_converters.h"
#include "color/color_managed.h"
#include "color/converter_frame.h"
#include "color/row_formats.h"
#include "core/tables.h"
#include "rip/image.h"
#include "rip/palette.h"

namespace rip {
namespace {

// The entry an index reads, as its three bytes blue, green, red.
const std::uint8_t* EntryBytes(const RPALETTE& palette, unsigned index) {
  // Callers read three bytes from this address, so the entry must keep blue, green and red next to
  // each other in that order.
  return &ClampedEntry(palette, index).blue;
}

// The grey of every index: the luminance of its entry.
std::array<std::uint8_t, 256> GrayTable(const RPALETTE& palette) {
  std::array<std::uint8_t, 256> table;
  // All 256 slots are filled whatever the palette's count, so the row loops can look up any 8-bit
  // index without a range check.
  for (unsigned i = 0; i < 256; ++i) {
    const RPALETTEENTRY& e = ClampedEntry(palette, i);
    table[i] = static_cast<std::uint8_t>(GrayOf(e.red, e.green, e.blue));
  }
  return table;
}

// Where a piece of a paletted source starts in its tile.
PackedRows LocatePaletted(const PieceSide& side) {
  const auto bits = static_cast<std::int32_t>(side.image->bits_per_plane);
  // The address gives the byte and the second field the bit within it: at 4 bits and x_offset 3,
  // 12 % 8 = 4, so the piece starts in the second nibble of its byte. The product is taken in 64
  // bits so that a large offset cannot overflow it.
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

// The rows of a paletted piece with the progress step before each row, `row(dst_row, src_row)`.
template <class Row>
bool ForEachIndexRow(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const PackedRows& src,
                     std::int32_t height, Row row) {
  return ForEachRow(rs, dst, dst_stride, src.data, src.stride, height, row, ProgressStep::kBeforeRow);
}

// The two colours of a 1-bit palette as `Bytes`-byte pixels, from their blue, green, red bytes:
// 3 bytes as they stand, 6 with each byte in both halves of its word.
template <int Bytes>
std::array<std::uint8_t, 2 * Bytes> BitColors(const RPALETTE& palette) {
  std::array<std::uint8_t, 2 * Bytes> colors;
  for (unsigned index = 0; index < 2; ++index) {
    const std::uint8_t* c = EntryBytes(palette, index);
    for (int k = 0; k < 3; ++k) {
      // For 6 bytes, index 1, k = 2 and b = 1 land at 6 + 4 + 1 = 11, the last byte. Writing a
      // byte twice multiplies it by 257, so 255 becomes 65535 and full intensity stays full.
      for (int b = 0; b < Bytes / 3; ++b) colors[index * Bytes + k * (Bytes / 3) + b] = c[k];
    }
  }
  return colors;
}

// The indices of a piece as RGB pixels of 3 or 6 bytes.
template <int Bytes>
bool ExpandIndicesToRgb(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const PackedRows& src,
                        const RPALETTE& palette, std::int32_t width, std::int32_t height) {
  const auto count = static_cast<std::uint32_t>(width);
  // The depth reaches the lambda as a compile-time constant, so each instance keeps a single
  // branch and the test is not repeated for each pixel. The last branch is the 8-bit one.
  return WithPackedDepth(src.bits, [&](auto depth) {
    if constexpr (depth == 1) {
      const auto colors = BitColors<Bytes>(palette);
      return ForEachIndexRow(rs, dst, dst_stride, src, height, [&](std::uint8_t* d, const std::uint8_t* s) {
        // The first pointer is the colour of a 0 bit, the second, `Bytes` further on, that of a 1
        // bit.
        ExpandBitRow<Bytes>(d, s, src.bit_offset, count, colors.data(), colors.data() + Bytes);
      });
    } else if constexpr (depth == 4) {
      return ForEachIndexRow(rs, dst, dst_stride, src, height, [&](std::uint8_t* d, const std::uint8_t* s) {
        // These expanders take their start in pixels, not bits: an offset of 4 bits becomes pixel
        // 1 of the first byte.
        if constexpr (Bytes == 3)
          ExpandPal4RowToRgb24(d, s, src.bit_offset / 4, palette, count);
        else
          ExpandPal4RowToRgb48(d, s, src.bit_offset / 4, palette, count);
      });
    } else {
      return ForEachIndexRow(rs, dst, dst_stride, src, height, [&](std::uint8_t* d, const std::uint8_t* s) {
        if constexpr (Bytes == 3)
          ExpandPal8RowToRgb24(d, s, palette, count);
        else
          ExpandPal8RowToRgb48(d, s, palette, count);
      });
    }
  });
}

// Each index of a piece through a table of one byte an index.
bool MapIndicesToBytes(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const PackedRows& src,
                       std::int32_t width, std::int32_t height, const std::uint8_t* table) {
  return WithPackedDepth(src.bits, [&](auto depth) {
    return ForEachIndexRow(rs, dst, dst_stride, src, height, [&](std::uint8_t* d, const std::uint8_t* s) {
      // The destination is a whole byte a pixel, hence the depth of 8 and the bit offset of 0;
      // only the source can start inside a byte.
      MapIndexRow<depth, 8>(d, 0, s, src.bit_offset, static_cast<std::uint32_t>(width), table);
    });
  });
}

// 16-bit grey from indices through the grey table, each byte in both halves of its word.
bool ExpandIndicesToGray16(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const PackedRows& src,
                           std::int32_t width, std::int32_t height,
                           const std::array<std::uint8_t, 256>& grey) {
  return WithPackedDepth(src.bits, [&](auto depth) {
    return ForEachIndexRow(rs, dst, dst_stride, src, height, [&](std::uint8_t* d, const std::uint8_t* s) {
      // Both bytes of a word are equal, so the result does not depend on byte order: grey 0x80 is
      // stored as 0x8080.
      for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(width); ++x)
        d[2 * x] = d[2 * x + 1] = grey[PackedAt<depth>(s, src.bit_offset, x)];
    });
  });
}

}  // namespace

bool ConvertPalettedToRgb(const ConvertPiece& p) {
  const PackedRows src = LocatePaletted(p.src);
  // This test must come before the call below, which dereferences the palette while its arguments
  // are formed.
  if (src.data == nullptr || p.src.image->palette == nullptr) return false;
  return ExpandIndicesToRgb<3>(p.rs, DestinationPixel(p, 3), DestinationStride(p), src, *p.src.image->palette,
                               p.width, p.height);
}

bool ConvertPalettedToRgb48(const ConvertPiece& p) {
  const PackedRows src = LocatePaletted(p.src);
  if (src.data == nullptr || p.src.image->palette == nullptr) return false;
  return ExpandIndicesToRgb<6>(p.rs, DestinationPixel(p, 6), DestinationStride(p), src, *p.src.image->palette,
                               p.width, p.height);
}

bool ConvertPalettedToGray(const ConvertPiece& p) {
  const PackedRows src = LocatePaletted(p.src);
  if (src.data == nullptr || p.src.image->palette == nullptr) return false;
  // The table is made once for the piece, so the luminance is worked out 256 times however many
  // pixels follow.
  const std::array<std::uint8_t, 256> grey = GrayTable(*p.src.image->palette);
  return MapIndicesToBytes(p.rs, DestinationPixel(p, 1), DestinationStride(p), src, p.width, p.height,
                           grey.data());
}

bool ConvertPalettedToGray16(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  _rimage* src_image = p.src.image;
  const std::int32_t width = p.width, height = p.height;
  const PackedRows src = LocatePaletted(p.src);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  // The grey table is a temporary bound to a const reference. It lives until the call returns,
  // which covers all the rows.
  return ExpandIndicesToGray16(rs, DestinationPixel(p, 2), DestinationStride(p), src, width, height,
                               GrayTable(*src_image->palette));
}

bool ConvertPalettedToLab(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  _rimage* src_image = p.src.image;
  const std::int32_t width = p.width, height = p.height;
  const PackedRows src = LocatePaletted(p.src);
  if (src.data == nullptr || src_image->palette == nullptr) return false;
  // The first pass writes 3-byte RGB rows here and the second reads them back with the same
  // stride, so both must use this value.
  const std::int32_t stride = IntermediateStride(width, 3);
  MallocPtr<std::uint8_t> buffer = AllocateIntermediate(stride, height);
  if (!buffer) return false;
  // Two passes share the progress, which advances once after each; a refused advance ends the
  // conversion with false.
  RowProgress progress(rs, 2);
  if (!ExpandIndicesToRgb<3>(rs, buffer.get(), stride, src, *src_image->palette, width, height) ||
      !progress.Advance()) {
    return false;
  }
  // The destination goes on as a bare address and stride, already moved to the piece's first
  // pixel.
  const PieceSide dst = BufferSide(DestinationPixel(p, 3), DestinationStride(p));
  return ConvertRgbToLab(WithSides(p, dst, BufferSide(buffer.get(), stride))) && progress.Advance();
}

bool ConvertPalettedToCmyk(const ConvertPiece& p) {
  const RPALETTE* palette = p.src.image->palette;
  if (palette == nullptr) return false;
  // The entries as one row of RGB pixels, then the CMYK pixel of every index.
  const int count = std::clamp<int>(palette->count, 1, 256);
  std::array<std::uint8_t, 256 * 3> rgb;
  // The count was clamped to 1..256, so at most 768 bytes are written, and even an empty palette
  // supplies one pixel to the transform.
  for (int i = 0; i < count; ++i) std::copy_n(EntryBytes(*palette, unsigned(i)), 3, rgb.begin() + 3 * i);
  std::array<std::uint8_t, 256 * 4> table;
  // The entries are transformed as an image one row high and `count` pixels wide, so colour
  // management runs once a palette and not once a pixel. A result of 0 means failure.
  if (ConversionColorInfo(p.rs).TransformRowsToCMYK(1, 0, table.data(), 1024, rgb.data(), 3 * count, count, 1,
                                                    1) == 0) {
    return false;
  }
  // Indices past the count take the CMYK pixel of entry 0: with 2 entries, index 7 reads what
  // index 0 reads. The transform filled only the first `count` pixels, so without this step the
  // rest would be uninitialised.
  for (int i = count; i < 256; ++i) std::copy_n(table.begin(), 4, table.begin() + 4 * i);
  const std::int32_t bits = static_cast<std::int32_t>(p.src.image->bits_per_plane);
  const auto width = static_cast<std::uint32_t>(p.width);
  return WithPackedDepth(bits, [&](auto depth) {
    // This loop works from the sides of the piece itself, including its source bit offset, and not
    // from a location computed here. That lets the 64-bit conversion put a buffer in place of the
    // destination.
    return ForEachRow(
        p,
        [&](std::uint8_t* d, const std::uint8_t* s) {
          for (std::uint32_t x = 0; x < width; ++x)
            std::copy_n(table.begin() + 4 * PackedAt<depth>(s, p.src.bit_offset, x), 4,
                        d + std::size_t{x} * 4);
        },
        ProgressStep::kBeforeRow);
  });
}

bool ConvertPalettedToCmyk64(const ConvertPiece& p) {
  const std::int32_t stride = IntermediateStride(p.width, 4);
  MallocPtr<std::uint8_t> buffer = AllocateIntermediate(stride, p.height);
  if (!buffer) return false;
  const PieceSide between = BufferSide(buffer.get(), stride);
  RowProgress progress(p.rs, 2);
  // The source side is passed on unchanged because the first pass still needs its image and
  // palette; only the destination is replaced by the buffer.
  if (!ConvertPalettedToCmyk(WithSides(p, between, p.src)) || !progress.Advance()) return false;
  // The buffer now becomes the source and the real destination returns, which is why this pass
  // must follow the first.
  return ConvertCmykToCmyk64(WithSides(p, p.dst, between)) && progress.Advance();
}

}  // namespace rip
