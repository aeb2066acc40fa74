// One row of pixels moved between the packed forms of the image types: 1-bit runs copied,
// inverted or shifted, bytes thresholded to bits, bits and palette indices expanded to grey
// or RGB, and RGB or grey mapped to palette indices.
//
// 1-bit rows hold the first pixel in bit 7 of the first byte, a set bit being white; 4-bit
// rows the first pixel in the high nibble; RGB rows the bytes blue, green, red (48-bit rows
// three little-endian words in that order). Bits and nibbles outside a run keep their
// values. Where a row reads palette entries by an index not below the palette's count, it
// reads entry 0. None of these allocates, keeps state or fails.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/bit_row.h"
#include "core/tables.h"
#include "rip/palette.h"

namespace rip {

// The entry that an index reads: entry 0 for an index beyond the palette.
inline const RPALETTEENTRY& ClampedEntry(const RPALETTE& palette, unsigned index) noexcept {
  return index < static_cast<unsigned>(palette.count > 0 ? palette.count : 0) ? palette.entries[index]
                                                                              : palette.entries[0];
}

// Calls `f(depth)` with a packed depth of 1, 4 or 8 bits as a compile-time constant; false for
// any other depth.
template <class F>
inline bool WithPackedDepth(std::int32_t bits, F&& f) {
  switch (bits) {
    case 1:
      return f(std::integral_constant<int, 1>{});
    case 4:
      return f(std::integral_constant<int, 4>{});
    case 8:
      return f(std::integral_constant<int, 8>{});
    default:
      return false;
  }
}

// Pixel `x` of a packed row of `kBits` bits a pixel (1, 4 or 8), whose first pixel lies
// `bit_offset` bits into the row (0 to 7 for 1 bit, 0 or 4 for 4 bits, 0 for 8).
template <int kBits>
inline unsigned PackedAt(const std::uint8_t* row, int bit_offset, std::uint32_t x) noexcept {
  static_assert(kBits == 1 || kBits == 4 || kBits == 8);
  if constexpr (kBits == 8) {
    return row[x];
  } else if constexpr (kBits == 4) {
    const std::uint64_t n = static_cast<std::uint64_t>(bit_offset / 4) + x;
    return (n & 1) ? row[n >> 1] & 0x0Fu : row[n >> 1] >> 4;
  } else {
    const std::uint64_t bit = static_cast<std::uint64_t>(bit_offset) + x;
    return (row[bit >> 3] >> (7 - (bit & 7))) & 1u;
  }
}
// Writes pixel `x` of such a row; the other pixels of its byte keep their values. A 1-bit pixel
// is set for any value but 0; a 4-bit pixel keeps the value's low nibble.
template <int kBits>
inline void PutPacked(std::uint8_t* row, int bit_offset, std::uint32_t x, unsigned value) noexcept {
  static_assert(kBits == 1 || kBits == 4 || kBits == 8);
  if constexpr (kBits == 8) {
    row[x] = static_cast<std::uint8_t>(value);
  } else if constexpr (kBits == 4) {
    const std::uint64_t n = static_cast<std::uint64_t>(bit_offset / 4) + x;
    std::uint8_t& byte = row[n >> 1];
    byte = static_cast<std::uint8_t>((n & 1) ? (byte & 0xF0u) | (value & 0x0Fu)
                                             : (byte & 0x0Fu) | ((value << 4) & 0xF0u));
  } else {
    const std::uint64_t bit = static_cast<std::uint64_t>(bit_offset) + x;
    const auto mask = static_cast<std::uint8_t>(0x80u >> (bit & 7));
    row[bit >> 3] = static_cast<std::uint8_t>(value != 0 ? row[bit >> 3] | mask : row[bit >> 3] & ~mask);
  }
}
// Writes `pixel(x)` into each of the first `count` pixels of a packed row.
template <int kBits, class PixelOf>
inline void WritePackedRow(std::uint8_t* dst, int bit_offset, std::uint32_t count, PixelOf&& pixel) {
  for (std::uint32_t x = 0; x < count; ++x) PutPacked<kBits>(dst, bit_offset, x, pixel(x));
}
// Each index of a packed source row through `table` (one entry per index the source can hold)
// into a packed destination row.
template <int kSrcBits, int kDstBits>
inline void MapIndexRow(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src, int src_bit_offset,
                        std::uint32_t count, const std::uint8_t* table) noexcept {
  WritePackedRow<kDstBits>(dst, dst_bit_offset, count, [&](std::uint32_t x) {
    return table[PackedAt<kSrcBits>(src, src_bit_offset, x)];
  });
}
// Each pixel of a 1-bit row as `pixel0` or `pixel1`, of `kBytes` bytes each.
template <int kBytes>
inline void ExpandBitRow(std::uint8_t* dst, const std::uint8_t* src, int src_bit_offset, std::uint32_t count,
                         const std::uint8_t* pixel0, const std::uint8_t* pixel1) noexcept {
  for (std::uint32_t x = 0; x < count; ++x, dst += kBytes)
    std::memcpy(dst, PackedAt<1>(src, src_bit_offset, x) ? pixel1 : pixel0, kBytes);
}

// A 1-bit row through two bits taken as a whole: (0, 0) clears the run, (0, 1) copies it,
// (1, 0) copies it inverted, (1, 1) sets it; any value but 0 counts as 1.
void MapBitRowToBits(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src, int src_bit_offset,
                     std::uint32_t count, std::uint8_t bit0, std::uint8_t bit1) noexcept;

// CopyBitRow with every bit inverted.
void CopyBitRowInverted(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src, int src_bit_offset,
                        std::uint32_t count) noexcept;
// Writes ceil(count / 8) whole bytes holding the run that starts `src_bit_offset` bits into
// `src`, its first pixel in bit 7. Bits of the last byte beyond the run hold the source bits
// that follow when they lie in a byte of the run, else 0: nothing past the run is read.
void ShiftBitRun(std::uint8_t* dst, const std::uint8_t* src, int src_bit_offset,
                 std::uint32_t count) noexcept;

void ExpandBitRowToGray8(std::uint8_t* dst, const std::uint8_t* src, int src_bit_offset,
                         std::uint32_t count) noexcept;
void ExpandBitRowToRgb24(std::uint8_t* dst, const std::uint8_t* src, int src_bit_offset,
                         std::uint32_t count) noexcept;
// The nearest index to white for a set bit, to black for a clear one; answers the white one.
int ExpandBitRowToPal8(std::uint8_t* dst, RPALETTE& palette, const std::uint8_t* src, int src_bit_offset,
                       std::uint32_t count) noexcept;

// A bit is set for a byte above 127.
void ThresholdGray8RowToBits(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src,
                             std::uint32_t count) noexcept;
// A bit is set where 3R + 6G + B > 1274.
void ThresholdRgbRowToBits(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src,
                           std::uint32_t count) noexcept;
// A bit is set where the entry's luminance is 128 or more.
void MapPal8RowToBits(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src, const RPALETTE& palette,
                      std::uint32_t count) noexcept;

void ExpandPal8RowToRgb24(std::uint8_t* dst, const std::uint8_t* src, const RPALETTE& palette,
                          std::uint32_t count) noexcept;
// Each entry byte b becomes the word b x 257.
void ExpandPal8RowToRgb48(std::uint8_t* dst, const std::uint8_t* src, const RPALETTE& palette,
                          std::uint32_t count) noexcept;
void ExpandPal4RowToRgb24(std::uint8_t* dst, const std::uint8_t* src, int src_nibble_offset,
                          const RPALETTE& palette, std::uint32_t count) noexcept;
void ExpandPal4RowToRgb48(std::uint8_t* dst, const std::uint8_t* src, int src_nibble_offset,
                          const RPALETTE& palette, std::uint32_t count) noexcept;
void MapPal8RowToGray8(std::uint8_t* dst, const std::uint8_t* src, const RPALETTE& palette,
                       std::uint32_t count) noexcept;

// The nearest index of the palette: the display palette by its cube, a palette with an
// inverse lookup through it, any other by search.
int NearestPaletteIndex(RPALETTE& palette, int red, int green, int blue) noexcept;
void MapRgbRowToPal8(std::uint8_t* dst, RPALETTE& palette, const std::uint8_t* src,
                     std::uint32_t count) noexcept;
void MapGray8RowToPal8(std::uint8_t* dst, RPALETTE& palette, const std::uint8_t* src,
                       std::uint32_t count) noexcept;

// For every index of the source palette (16 at most, the rest 0), the destination index
// nearest to its colour in `map` and the same shifted into the high nibble in `high_map`.
void BuildPal4IndexMaps(std::uint8_t map[16], std::uint8_t high_map[16], const RPALETTE& source,
                        RPALETTE& destination) noexcept;
void RemapPal4Row(std::uint8_t* dst, int dst_nibble_offset, const std::uint8_t* src, int src_nibble_offset,
                  std::uint32_t count, const std::uint8_t map[16], const std::uint8_t high_map[16]) noexcept;

}  // namespace rip
