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

#include "core/bit_row.h"
#include "core/tables.h"
#include "rip/palette.h"

namespace rip {

// The entry that an index reads: entry 0 for an index beyond the palette.
inline const RPALETTEENTRY& ClampedEntry(const RPALETTE& palette, unsigned index) noexcept {
  return index < static_cast<unsigned>(palette.count > 0 ? palette.count : 0) ? palette.entries[index]
                                                                              : palette.entries[0];
}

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
