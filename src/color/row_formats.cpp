/*
 * Turns one row at a time from one packed pixel form into another, working from raw byte pointers,
 * a pixel count and, for 1-bit and 4-bit rows, an offset to the first pixel. Bit output takes two
 * paths: whole runs go through CopyBitRow or SetBitRun, with inversion as a second pass, while
 * thresholded pixels go through WriteBits, which asks a callback for each bit. Indexed input is
 * read through ClampedEntry, so an index beyond the palette still gives a colour. Colour to index
 * goes through NearestPaletteIndex for 8-bit rows, whereas 4-bit rows need BuildPal4IndexMaps
 * first, whose two tables RemapPal4Row then applies.
 */
#include "color/row_formats.h"

#include <cstring>

#include "core/palette.h"
#include "core/palette_lookup.h"

namespace rip {
namespace {

// Bit 0 is the top bit of the first byte: bit 10 is read from row[1] shifted right by 5.
bool BitAt(const std::uint8_t* row, std::uint32_t bit) { return (row[bit >> 3] >> (7 - (bit & 7))) & 1; }

// Writes `count` bits from the bit offset on, bit i being `bit(i)`; whole bytes are assembled
// before they are stored, partial ones keep their other bits.
template <class BitOf>
void WriteBits(std::uint8_t* dst, int dst_bit_offset, std::uint32_t count, BitOf&& bit) {
  dst += dst_bit_offset >> 3;
  // Only the first byte can start part-way in. With offset 6 and count 4, the first pass covers
  // mask 0x03 and the second 0xC0.
  int o = dst_bit_offset & 7;
  std::uint32_t i = 0;
  while (i < count) {
    std::uint8_t mask = 0, bits = 0;
    for (; o < 8 && i < count; ++o, ++i) {
      const auto m = static_cast<std::uint8_t>(0x80 >> o);
      // The mask gathers the positions the run covers, apart from their values, so that a 0 pixel
      // clears its old bit while bits outside the run survive the store.
      mask |= m;
      if (bit(i)) bits |= m;
    }
    *dst = static_cast<std::uint8_t>((*dst & ~mask) | bits);
    ++dst, o = 0;
  }
}

// Flips a run in place in three parts: a partial first byte, whole bytes, then a partial last
// byte. A count of 0 changes nothing.
void InvertBitRun(std::uint8_t* row, int bit_offset, std::uint32_t count) {
  row += bit_offset >> 3;
  int o = bit_offset & 7;
  if (o != 0) {
    // The run may end inside its first byte, so the length is capped there. Offset 3 with count 2
    // gives the mask 0x18, bits 3 and 4 from the top.
    const std::uint32_t first = count < static_cast<std::uint32_t>(8 - o) ? count : 8 - o;
    *row++ ^= static_cast<std::uint8_t>((0xFF >> o) & (0xFF << (8 - o - first)));
    count -= first;
  }
  for (; count >= 8; count -= 8) *row++ ^= 0xFF;
  // The remaining 1 to 7 pixels sit at the top of the byte: 3 left gives the mask 0xE0.
  if (count != 0) *row ^= static_cast<std::uint8_t>(0xFF << (8 - count));
}

void PutRgb(std::uint8_t* dst, const RPALETTEENTRY& e) { dst[0] = e.blue, dst[1] = e.green, dst[2] = e.red; }

void PutRgb48(std::uint8_t* dst, const RPALETTEENTRY& e) {
  // Storing a byte twice makes the word b x 256 + b, so 0x80 becomes 0x8080 and 255 reaches the
  // full 65535.
  const std::uint8_t bytes[6] = {e.blue, e.blue, e.green, e.green, e.red, e.red};
  std::memcpy(dst, bytes, 6);
}

// An even nibble number is the high half of its byte, an odd one the low half.
unsigned NibbleAt(const std::uint8_t* row, std::uint32_t nibble) {
  const std::uint8_t byte = row[nibble >> 1];
  return (nibble & 1) ? byte & 15u : byte >> 4;
}

}  // namespace

void CopyBitRowInverted(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src, int src_bit_offset,
                        std::uint32_t count) noexcept {
  CopyBitRow(dst, dst_bit_offset, src, src_bit_offset, count);
  // The inversion works on the copy, so the source stays unchanged, and it must cover the same
  // offset and count as the copy.
  InvertBitRun(dst, dst_bit_offset, count);
}

void MapBitRowToBits(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src, int src_bit_offset,
                     std::uint32_t count, std::uint8_t bit0, std::uint8_t bit1) noexcept {
  // With equal values the result does not depend on the source, so the source is not read.
  if (bit0 == bit1)
    SetBitRun(dst, dst_bit_offset, count, bit0 != 0);
  else if (bit1 != 0)
    CopyBitRow(dst, dst_bit_offset, src, src_bit_offset, count);
  else
    CopyBitRowInverted(dst, dst_bit_offset, src, src_bit_offset, count);
}

void ShiftBitRun(std::uint8_t* dst, const std::uint8_t* src, int src_bit_offset,
                 std::uint32_t count) noexcept {
  src += src_bit_offset >> 3;
  const int o = src_bit_offset & 7;
  const std::uint32_t out_bytes = (count + 7) / 8;
  // Counts the source bytes the run touches. Offset 3 with 5 pixels touches one byte, with 6
  // pixels two, though both write one byte.
  const std::uint32_t in_bytes = (static_cast<std::uint32_t>(o) + count + 7) / 8;
  for (std::uint32_t k = 0; k < out_bytes; ++k) {
    unsigned byte = static_cast<unsigned>(src[k]) << o;
    // The low bits come from the next source byte only if the run reaches it; otherwise they stay
    // 0 and no byte past the run is read.
    if (o != 0 && k + 1 < in_bytes) byte |= src[k + 1] >> (8 - o);
    dst[k] = static_cast<std::uint8_t>(byte);
  }
}

void ExpandBitRowToGray8(std::uint8_t* dst, const std::uint8_t* src, int src_bit_offset,
                         std::uint32_t count) noexcept {
  for (std::uint32_t i = 0; i < count; ++i) dst[i] = BitAt(src, src_bit_offset + i) ? 255 : 0;
}

void ExpandBitRowToRgb24(std::uint8_t* dst, const std::uint8_t* src, int src_bit_offset,
                         std::uint32_t count) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, dst += 3)
    std::memset(dst, BitAt(src, src_bit_offset + i) ? 255 : 0, 3);
}

int ExpandBitRowToPal8(std::uint8_t* dst, RPALETTE& palette, const std::uint8_t* src, int src_bit_offset,
                       std::uint32_t count) noexcept {
  // Both colours are looked up once, before the loop, so the white index is returned even for a
  // count of 0.
  const auto white = static_cast<std::uint8_t>(RIPGetNearestPalIndex(&palette, 255, 255, 255));
  const auto black = static_cast<std::uint8_t>(RIPGetNearestPalIndex(&palette, 0, 0, 0));
  for (std::uint32_t i = 0; i < count; ++i) dst[i] = BitAt(src, src_bit_offset + i) ? white : black;
  return white;
}

void ThresholdGray8RowToBits(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src,
                             std::uint32_t count) noexcept {
  WriteBits(dst, dst_bit_offset, count, [src](std::uint32_t i) { return src[i] > 127; });
}

void ThresholdRgbRowToBits(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src,
                           std::uint32_t count) noexcept {
  WriteBits(dst, dst_bit_offset, count, [src](std::uint32_t i) {
    const std::uint8_t* p = src + 3 * std::size_t{i};
    // The weights add up to 10, so grey 127 gives 1270 and stays clear while 128 gives 1280 and is
    // set, the same split as for 8-bit grey.
    return 3 * p[2] + 6 * p[1] + p[0] > 1274;
  });
}

void MapPal8RowToBits(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src, const RPALETTE& palette,
                      std::uint32_t count) noexcept {
  WriteBits(dst, dst_bit_offset, count, [&](std::uint32_t i) {
    const RPALETTEENTRY& e = ClampedEntry(palette, src[i]);
    return GrayOf(e.red, e.green, e.blue) >= 128;
  });
}

void ExpandPal8RowToRgb24(std::uint8_t* dst, const std::uint8_t* src, const RPALETTE& palette,
                          std::uint32_t count) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, dst += 3) PutRgb(dst, ClampedEntry(palette, src[i]));
}

void ExpandPal8RowToRgb48(std::uint8_t* dst, const std::uint8_t* src, const RPALETTE& palette,
                          std::uint32_t count) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, dst += 6) PutRgb48(dst, ClampedEntry(palette, src[i]));
}

void ExpandPal4RowToRgb24(std::uint8_t* dst, const std::uint8_t* src, int src_nibble_offset,
                          const RPALETTE& palette, std::uint32_t count) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, dst += 3)
    PutRgb(dst, ClampedEntry(palette, NibbleAt(src, src_nibble_offset + i)));
}

void ExpandPal4RowToRgb48(std::uint8_t* dst, const std::uint8_t* src, int src_nibble_offset,
                          const RPALETTE& palette, std::uint32_t count) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, dst += 6)
    PutRgb48(dst, ClampedEntry(palette, NibbleAt(src, src_nibble_offset + i)));
}

void MapPal8RowToGray8(std::uint8_t* dst, const std::uint8_t* src, const RPALETTE& palette,
                       std::uint32_t count) noexcept {
  for (std::uint32_t i = 0; i < count; ++i) {
    const RPALETTEENTRY& e = ClampedEntry(palette, src[i]);
    dst[i] = static_cast<std::uint8_t>(GrayOf(e.red, e.green, e.blue));
  }
}

int NearestPaletteIndex(RPALETTE& palette, int red, int green, int blue) noexcept {
  // The display type is tested first, so such a palette never reaches its own lookup or the
  // search.
  if (palette.type == kPaletteDisplay) return MapRGBToSystemPaletteIndex(red, green, blue);
  // An inverse kind whose lookup pointer is null falls through to the search.
  if (palette.lookup_kind == kPaletteLookupInverse && palette.lookup)
    return PalLookupNearestIndex(palette.lookup, red, green, blue, palette.entries);
  return RIPGetNearestPalIndex(&palette, static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                               static_cast<std::uint8_t>(blue));
}

void MapRgbRowToPal8(std::uint8_t* dst, RPALETTE& palette, const std::uint8_t* src,
                     std::uint32_t count) noexcept {
  // Pixels are stored blue first, so red is taken from src[2]. Each pixel costs one lookup.
  for (std::uint32_t i = 0; i < count; ++i, src += 3)
    dst[i] = static_cast<std::uint8_t>(NearestPaletteIndex(palette, src[2], src[1], src[0]));
}

void MapGray8RowToPal8(std::uint8_t* dst, RPALETTE& palette, const std::uint8_t* src,
                       std::uint32_t count) noexcept {
  // A row of one grey asks the same question again and again.
  int last = -1, index = 0;
  // The starting value -1 equals no byte, so the first pixel is always looked up. A row 5, 5, 9
  // makes two lookups.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (src[i] != last) last = src[i], index = NearestPaletteIndex(palette, last, last, last);
    dst[i] = static_cast<std::uint8_t>(index);
  }
}

void BuildPal4IndexMaps(std::uint8_t map[16], std::uint8_t high_map[16], const RPALETTE& source,
                        RPALETTE& destination) noexcept {
  // Clearing first gives an empty source palette a defined result: the fill at the end then copies
  // index 0 everywhere.
  std::memset(map, 0, 16);
  std::memset(high_map, 0, 16);
  const int entries = source.count < 16 ? source.count : 16;
  for (int i = 0; i < entries; ++i) {
    const RPALETTEENTRY& e = source.entries[i];
    int j = 0;
    if (destination.type == kPaletteStandard16)
      j = FindNearest16ColorIndex(e.red, e.green, e.blue);
    else if (destination.lookup_kind == kPaletteLookupInverse && destination.lookup)
      j = PalLookupNearestIndex(destination.lookup, e.red, e.green, e.blue, destination.entries);
    else
      j = RIPGetNearestPalIndex(&destination, e.red, e.green, e.blue);
    map[i] = static_cast<std::uint8_t>(j);
    // Both tables end up giving the low nibble of the index. Index 11 is stored as 0x0B and 0xB0;
    // for an index above 15 the mask here drops the upper bits, and RemapPal4Row masks the other
    // table.
    high_map[i] = static_cast<std::uint8_t>((j * 16) & 0xFF);
  }
  // A nibble beyond the source palette reads its entry 0.
  for (int i = entries > 0 ? entries : 0; i < 16; ++i) map[i] = map[0], high_map[i] = high_map[0];
}

void RemapPal4Row(std::uint8_t* dst, int dst_nibble_offset, const std::uint8_t* src, int src_nibble_offset,
                  std::uint32_t count, const std::uint8_t map[16], const std::uint8_t high_map[16]) noexcept {
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned p = NibbleAt(src, src_nibble_offset + i);
    const std::uint32_t n = dst_nibble_offset + i;
    // Two pixels share this byte, so each write keeps the other nibble. The high_map value needs
    // no mask, since its low nibble is already 0.
    std::uint8_t& byte = dst[n >> 1];
    byte = (n & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | (map[p] & 0x0F))
                   : static_cast<std::uint8_t>((byte & 0x0F) | high_map[p]);
  }
}

}  // namespace rip
