/*
 * Converts rectangles of pixels between 1-, 4- and 8-bit indices, 8-bit gray and 24-bit RGB, and
 * expands indices to wider colour formats. A kernel prepares what is constant for the call, such
 * as an index table, and then hands a lambda for one row to Rows, which passes it on to the shared
 * row walker. Bit and nibble offsets apply to the start of every row, and writes into packed rows
 * leave the neighbouring pixels of a shared byte alone. The gray conversions at the end reduce the
 * job to a 256-entry table and reuse the 8-bit kernels.
 */
#include "color/paletted_rect_kernels.h"

#include <array>
#include <cstring>

#include "color/converter_frame.h"
#include "color/row_formats.h"
#include "core/bit_row.h"
#include "core/palette.h"
#include "core/palette_lookup.h"
#include "rip/image.h"
#include "rip/palette.h"

namespace rip {
namespace {

// Pixel `x` of a packed row whose first pixel lies `offset` bits into it.
inline unsigned ReadBit(const std::uint8_t* row, int offset, std::int32_t x) {
  // Pixels run from the highest bit down: offset 3 and x 6 give bit 9, which is the second highest
  // bit of row[1]. The sum is 64-bit so that a large x cannot overflow it.
  const std::int64_t bit = offset + std::int64_t{x};
  return (row[bit >> 3] >> (7 - (bit & 7))) & 1u;
}
inline void WriteBit(std::uint8_t* row, int offset, std::int32_t x, unsigned value) {
  const std::int64_t bit = offset + std::int64_t{x};
  // Only the bit under the mask changes. The other seven may belong to pixels outside the
  // rectangle.
  const auto mask = static_cast<std::uint8_t>(0x80u >> (bit & 7));
  row[bit >> 3] = static_cast<std::uint8_t>(value ? row[bit >> 3] | mask : row[bit >> 3] & ~mask);
}
// Nibble offsets are 0 (high nibble first) or 4 (low nibble first); the row functions count
// them in nibbles.
inline unsigned ReadNibble(const std::uint8_t* row, int nibble_offset, std::int32_t x) {
  // Offset 4 with x 0 gives nibble 1, the low half of row[0]; x 1 then gives nibble 2, the high
  // half of row[1].
  const std::int64_t n = nibble_offset / 4 + std::int64_t{x};
  const std::uint8_t byte = row[n >> 1];
  return (n & 1) ? byte & 0x0Fu : byte >> 4;
}
inline void WriteNibble(std::uint8_t* row, int nibble_offset, std::int32_t x, unsigned value) {
  // The other half of the byte is kept. Only the low four bits of value are stored, so 17 would be
  // written as 1.
  const std::int64_t n = nibble_offset / 4 + std::int64_t{x};
  std::uint8_t& byte = row[n >> 1];
  byte =
      static_cast<std::uint8_t>((n & 1) ? (byte & 0xF0u) | (value & 0x0Fu) : (byte & 0x0Fu) | (value << 4));
}

// The callback gets the destination row first and the source row second. Callers capture their
// locals by reference, so it is valid only until the kernel returns.
template <class Row>
bool Rows(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
          std::int32_t src_stride, std::int32_t height, Row row) {
  return ForEachRowStepFirst(rs, dst, dst_stride, src, src_stride, height, row);
}

// Guards the unsigned counts of the row functions: a plain cast would turn a width of -1 into
// 4294967295. The per-pixel loops need no such guard, as they simply do not run.
std::uint32_t Count(std::int32_t width) { return static_cast<std::uint32_t>(width > 0 ? width : 0); }

}  // namespace

bool ExpandBitRectToRgb24(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                          std::int32_t src_bit_offset, std::int32_t src_stride, std::int32_t width,
                          std::int32_t height, const std::uint8_t* color0, const std::uint8_t* color1) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Three bytes are copied as they stand, so both colours must already be in the byte order of
      // the destination. The index is widened before it is multiplied.
      std::memcpy(d + std::ptrdiff_t{x} * 3, ReadBit(s, src_bit_offset, x) ? color1 : color0, 3);
    }
  });
}

bool ExpandBitRectToRgb48(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                          std::int32_t src_bit_offset, std::int32_t src_stride, std::int32_t width,
                          std::int32_t height, const std::uint8_t* color0, const std::uint8_t* color1) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* c = ReadBit(s, src_bit_offset, x) ? color1 : color0;
      std::uint8_t* p = d + std::ptrdiff_t{x} * 6;
      // Each 8-bit value fills both bytes of its 16-bit channel, which is a multiplication by 257:
      // 0x80 becomes 0x8080 and 255 becomes 65535. With equal bytes the byte order makes no
      // difference.
      for (int k = 0; k < 3; ++k) p[2 * k] = p[2 * k + 1] = c[k];
    }
  });
}

// Here src_bit_offset comes before src, unlike in the RGB versions above. Both colours must have
// four readable bytes.
bool ExpandBitRectToCmyk32(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                           std::int32_t src_bit_offset, const std::uint8_t* src, std::int32_t src_stride,
                           std::int32_t width, std::int32_t height, const std::uint8_t* color0,
                           const std::uint8_t* color1) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      std::memcpy(d + std::ptrdiff_t{x} * 4, ReadBit(s, src_bit_offset, x) ? color1 : color0, 4);
    }
  });
}

bool MapBitRectToBits(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_bit_offset, std::int32_t dst_stride,
                      const std::uint8_t* src, std::int32_t src_bit_offset, std::int32_t src_stride,
                      std::int32_t width, std::int32_t height, std::uint8_t bit0, std::uint8_t bit1) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    // The mapping of one bit to one bit has only three forms: constant, copy and inversion. That
    // lets whole runs be handled instead of single pixels. The constant case does not look at the
    // source. Both values should be 0 or 1, because they are compared as numbers and not as flags.
    if (bit0 == bit1) {
      SetBitRun(d, dst_bit_offset, Count(width), bit0 != 0);
    } else if (bit1 != 0) {
      CopyBitRow(d, dst_bit_offset, s, src_bit_offset, Count(width));
    } else {
      CopyBitRowInverted(d, dst_bit_offset, s, src_bit_offset, Count(width));
    }
  });
}

bool MapBitRectToPal4(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_nibble_offset, std::int32_t dst_stride,
                      const std::uint8_t* src, std::int32_t src_bit_offset, std::int32_t src_stride,
                      std::int32_t width, std::int32_t height, std::uint8_t index0, std::uint8_t index1) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Only the low four bits of either index reach the destination.
      WriteNibble(d, dst_nibble_offset, x, ReadBit(s, src_bit_offset, x) ? index1 : index0);
    }
  });
}

bool MapBitRectToPal8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_bit_offset, std::int32_t src_stride, std::int32_t width,
                      std::int32_t height, std::uint8_t byte0, std::uint8_t byte1) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) d[x] = ReadBit(s, src_bit_offset, x) ? byte1 : byte0;
  });
}

// table16 needs all 16 entries, since a nibble can hold any value whatever the size of the
// palette. Any nonzero entry sets the bit.
bool MapPal4RectToBits(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_bit_offset, std::int32_t dst_stride,
                       const std::uint8_t* src, std::int32_t src_nibble_offset, std::int32_t src_stride,
                       std::int32_t width, std::int32_t height, const std::uint8_t* table16) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      WriteBit(d, dst_bit_offset, x, table16[ReadNibble(s, src_nibble_offset, x)] != 0);
    }
  });
}

bool MapPal4RectToPal4(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_nibble_offset, RPALETTE* dst_palette,
                       std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_nibble_offset,
                       const RPALETTE* src_palette, std::int32_t src_stride, std::int32_t width,
                       std::int32_t height) {
  std::uint8_t map[16];
  std::uint8_t high_map[16];
  // The maps are built once for the call, so the cost of matching the palettes does not grow with
  // the number of pixels.
  BuildPal4IndexMaps(map, high_map, *src_palette, *dst_palette);
  // An index beyond the source palette reads as its entry 0.
  for (int i = src_palette->count > 0 ? src_palette->count : 0; i < 16; ++i) {
    // With a source palette of 6 entries, indices 6 to 15 take the mapping of index 0. Both maps
    // are filled alike because the row function gets both.
    map[i] = map[0];
    high_map[i] = high_map[0];
  }
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    // Dividing by 4 turns the bit offset 0 or 4 into the 0 or 1 nibbles that the row function
    // counts in.
    RemapPal4Row(d, dst_nibble_offset / 4, s, src_nibble_offset / 4, Count(width), map, high_map);
  });
}

bool MapPal4RectToPal8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                       std::int32_t src_nibble_offset, std::int32_t src_stride, std::int32_t width,
                       std::int32_t height, const std::uint8_t* table16) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) d[x] = table16[ReadNibble(s, src_nibble_offset, x)];
  });
}

// table256 is indexed by the raw source byte without a range check, so it must have 256 entries.
// Nonzero entries set the bit.
bool MapPal8RectToBits(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_bit_offset, std::int32_t dst_stride,
                       const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                       std::int32_t height, const std::uint8_t* table256) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) WriteBit(d, dst_bit_offset, x, table256[s[x]] != 0);
  });
}

bool MapPal8RectToPal4(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_nibble_offset,
                       std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                       std::int32_t width, std::int32_t height, const std::uint8_t* table256) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    // Table values above 15 would lose their upper bits here, so the table has to hold 4-bit
    // indices.
    for (std::int32_t x = 0; x < width; ++x) WriteNibble(d, dst_nibble_offset, x, table256[s[x]]);
  });
}

bool MapPal8RectToPal8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                       std::int32_t src_stride, std::int32_t width, std::int32_t height,
                       const std::uint8_t* table256) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    // Each byte is read before the one at the same position is written, so a row can be remapped
    // onto itself.
    for (std::int32_t x = 0; x < width; ++x) d[x] = table256[s[x]];
  });
}

bool ExpandPal8RectToRgb24(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           const RPALETTE* palette, std::int32_t src_stride, std::int32_t width,
                           std::int32_t height) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    // The palette is dereferenced without a test, so it must not be null.
    ExpandPal8RowToRgb24(d, s, *palette, Count(width));
  });
}

bool ExpandPal8RectToRgb48(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           const RPALETTE* palette, std::int32_t src_stride, std::int32_t width,
                           std::int32_t height) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    ExpandPal8RowToRgb48(d, s, *palette, Count(width));
  });
}

bool ExpandPal4RectToRgb24(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           std::int32_t src_nibble_offset, const RPALETTE* palette, std::int32_t src_stride,
                           std::int32_t width, std::int32_t height) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    // The source offset is given in bits but passed on in nibbles.
    ExpandPal4RowToRgb24(d, s, src_nibble_offset / 4, *palette, Count(width));
  });
}

bool ExpandPal4RectToRgb48(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           std::int32_t src_nibble_offset, const RPALETTE* palette, std::int32_t src_stride,
                           std::int32_t width, std::int32_t height) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    ExpandPal4RowToRgb48(d, s, src_nibble_offset / 4, *palette, Count(width));
  });
}

bool NearestRgbRectToBits(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_bit_offset,
                          std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                          std::int32_t width, std::int32_t height, const std::uint8_t* color0,
                          const std::uint8_t* color1) {
  const auto distance = [](const std::uint8_t* p, const std::uint8_t* c) {
    int sum = 0;
    // The bytes are compared position by position, so color0 and color1 must have the channel
    // order of the pixels. The sum is at most 3 * 255 * 255 = 195075, which fits an int.
    for (int k = 0; k < 3; ++k) sum += (p[k] - c[k]) * (p[k] - c[k]);
    return sum;
  };
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = s + std::ptrdiff_t{x} * 3;
      // A tie goes to bit 0 because the comparison is strict. A pixel of 100, 100, 100 between
      // black as color0 and white as color1 has distances 30000 and 72075, so its bit is cleared.
      WriteBit(d, dst_bit_offset, x, distance(p, color1) < distance(p, color0));
    }
  });
}

bool NearestRgbRectToSystemPal8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                                const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                                std::int32_t height) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = s + std::ptrdiff_t{x} * 3;
      // The pixel lies in memory as blue, green, red, so its bytes are passed in reverse.
      d[x] = static_cast<std::uint8_t>(MapRGBToSystemPaletteIndex(p[2], p[1], p[0]));
    }
  });
}

bool NearestRgbRectToPal8(_tag_RS* rs, std::uint8_t* dst, const RPALETTE* dst_palette,
                          std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                          std::int32_t width, std::int32_t height, PALETTELOOKUP* lookup) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = s + std::ptrdiff_t{x} * 3;
      // The index is cut to a byte, so the lookup must answer within 0 to 255.
      d[x] = static_cast<std::uint8_t>(PalLookupNearestIndex(lookup, p[2], p[1], p[0], dst_palette->entries));
    }
  });
}

bool NearestRgbRectToPal4(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_nibble_offset,
                          const RPALETTE* dst_palette, std::int32_t dst_stride, const std::uint8_t* src,
                          std::int32_t src_stride, std::int32_t width, std::int32_t height,
                          PALETTELOOKUP* lookup) {
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = s + std::ptrdiff_t{x} * 3;
      // WriteNibble keeps four bits, so the lookup has to answer with an index below 16.
      WriteNibble(d, dst_nibble_offset, x,
                  PalLookupNearestIndex(lookup, p[2], p[1], p[0], dst_palette->entries));
    }
  });
}

bool NearestRgbRectTo16Color4(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_nibble_offset,
                              std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                              std::int32_t width, std::int32_t height) {
  // A difference of two bytes runs from -255 to 255, which makes 511 values. The pointer handed on
  // is to element 255, so that a signed difference can index the table directly: -255 reaches
  // element 0 and 255 reaches element 510.
  std::array<std::uint32_t, 511> squares;
  BuildSquaresTable(squares.data() + 255);
  return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = s + std::ptrdiff_t{x} * 3;
      WriteNibble(
          d, dst_nibble_offset, x,
          static_cast<unsigned>(FindNearest16ColorIndexByTable(squares.data() + 255, p[2], p[1], p[0])));
    }
  });
}

bool MapGrayRectToPaletted(_tag_RS* rs, std::uint8_t* dst, std::int32_t /*dst_x*/, std::int32_t dst_stride,
                           RPALETTE* dst_palette, std::int32_t dst_bit_offset,
                           std::int32_t dst_bits_per_pixel, const std::uint8_t* src, std::int32_t src_stride,
                           std::int32_t width, std::int32_t height) {
  // Gray has only 256 possible inputs, so the palette is searched once for each level and the rows
  // then need just a table read per pixel.
  std::array<std::uint8_t, 256> table;
  for (int g = 0; g < 256; ++g) {
    const auto v = static_cast<std::uint8_t>(g);
    table[static_cast<std::size_t>(g)] =
        static_cast<std::uint8_t>(RIPGetNearestPalIndex(dst_palette, v, v, v));
  }
  switch (dst_bits_per_pixel) {
    case 8:
      return MapPal8RectToPal8(rs, dst, dst_stride, src, src_stride, width, height, table.data());
    case 4:
      // At this depth the bit offset is 0 or 4, which is just what the nibble kernels expect.
      return MapPal8RectToPal4(rs, dst, dst_bit_offset, dst_stride, src, src_stride, width, height,
                               table.data());
    case 1:
      // With an empty palette the call succeeds and leaves the destination as it was.
      if (dst_palette->count <= 0) return true;
      // A single entry leaves index 0 as the only choice, so the run is cleared without reading
      // the source.
      if (dst_palette->count == 1) {
        return Rows(rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t*) {
          SetBitRun(d, dst_bit_offset, Count(width), false);
        });
      }
      // With two entries the table holds 0 or 1, which is the bit itself. A larger palette does
      // not fit one bit and is refused below.
      if (dst_palette->count == 2) {
        return MapPal8RectToBits(rs, dst, dst_bit_offset, dst_stride, src, src_stride, width, height,
                                 table.data());
      }
      return false;
    default:
      return false;
  }
}

bool ConvertGrayToPalettedNearest(_tag_RS* rs, _rimage* dst_image, TILE* dst_tile, std::int32_t dst_x_offset,
                                  std::int32_t dst_y_offset, TILE* src_tile, std::int32_t src_x_offset,
                                  std::int32_t src_y_offset, std::int32_t width, std::int32_t height) {
  const std::int32_t bits = static_cast<std::int32_t>(dst_image->bits_per_plane);
  std::uint8_t* dst = RIPGetTileDataPtr(dst_image, dst_tile, dst_x_offset, dst_y_offset);
  // The palette is tested here because the kernel called next dereferences it without a test.
  if (dst == nullptr || dst_image->palette == nullptr) return false;
  return MapGrayRectToPaletted(rs, dst, 0, static_cast<std::int32_t>(dst_tile->bytes_per_row),
                               dst_image->palette,
                               static_cast<std::int32_t>((std::int64_t{bits} * dst_x_offset) % 8), bits,
                               TilePixel(*src_tile, src_x_offset, src_y_offset, 1),
                               static_cast<std::int32_t>(src_tile->bytes_per_row), width, height);
}

}  // namespace rip
