// The dither row kernels: each reduces a block of rows of one source kind (RGB stored blue,
// green, red; 8-bit grey; 8-bit palette indices) to 1-bit rows, 4- or 8-bit palette indices,
// or rows for a 15- or 16-bit display, with one calling convention so that a chooser keeps a
// pointer and calls it once a block. They answer true when all rows are done and false when the
// progress callback stopped them (or a palette lookup could not be had).
//
// 1-bit rows are packed most significant bit first from `bit_offset`; 4-bit rows put the first
// pixel in the nibble `bit_offset` names (0 the high one, 4 the low one); the bits and nibbles
// outside the row keep their values. `x` and `y` are the position of the first pixel, the phase
// of the ordered matrices; rows step by the strides, which may be negative. The rows run upwards,
// as in a bottom-up bitmap: the ordered members that follow the phase take row r at y - r, so
// that a pixel's place in the matrix is its own row, wherever a caller cuts its blocks of rows.
#pragma once

#include <array>
#include <cstdint>

#include "color/dither_render_mode.h"
#include "rip/palette.h"
#include "rip/render_state.h"

namespace rip {

// The one record of a dither row kernel call. Each kernel works on its own copy: the bytes it
// writes might otherwise alias the caller's record, and its loops would read every field again
// after each store.
struct DitherRows {
  const _tag_RS* rs;  // progress and intensity; null for none (intensity 100)
  const DITHERRENDERMODE* mode;
  std::int16_t* errors;  // error-diffusion members only: 3 width + 12 values
  std::int32_t width;
  std::int32_t rows;
  std::uint8_t* dst;
  std::int32_t dst_stride;
  RPALETTE* dst_palette;
  std::int32_t bit_offset;
  const std::uint8_t* src;
  std::int32_t src_stride;
  const RPALETTE* src_palette;
  std::int32_t x;
  std::int32_t y;
};

using DitherRowKernel = bool (*)(const DitherRows& rows);

// Ordered: the output depends on the colour and the position only.
bool DitherRgbRowTo16BitOrdered(const DitherRows& rows) noexcept;
bool DitherGrayRowTo16BitOrdered(const DitherRows& rows) noexcept;
bool DitherRgbRowTo8BitOrdered(const DitherRows& rows) noexcept;
bool DitherGrayRowTo8BitOrdered(const DitherRows& rows) noexcept;
bool DitherPalRowTo8BitOrdered(const DitherRows& rows) noexcept;
bool DitherRgbRowTo4BitOrdered(const DitherRows& rows) noexcept;
bool DitherGrayRowTo4BitOrdered(const DitherRows& rows) noexcept;
bool DitherPalRowTo4BitOrdered(const DitherRows& rows) noexcept;
bool DitherRgbRowTo8BitOrdered16(const DitherRows& rows) noexcept;
bool DitherGrayRowTo8BitOrdered16(const DitherRows& rows) noexcept;
bool DitherPalRowTo8BitOrdered16(const DitherRows& rows) noexcept;
bool DitherRgbRowTo8BitOrderedLookup(const DitherRows& rows) noexcept;
bool DitherPalRowTo8BitOrderedLookup(const DitherRows& rows) noexcept;
bool DitherGrayRowTo8BitOrderedLookup(const DitherRows& rows) noexcept;
bool DitherRgbRowTo1BitOrdered(const DitherRows& rows) noexcept;
bool DitherPalRowTo1BitOrdered(const DitherRows& rows) noexcept;
bool DitherGrayRowTo1BitOrdered(const DitherRows& rows) noexcept;
// The thresholds of those three under `mode` and `rs` (null: intensity 100, the formula of the
// mode): entry row * side + column of the matrix, which a pixel's value (its grey, or 3R + 6G + B)
// must pass for the pixel to be white. Answers the matrix's side.
int OrderedBitThresholds(const DITHERRENDERMODE& mode, const _tag_RS* rs, bool gray,
                         std::array<std::int32_t, 256>& thresholds) noexcept;

// Error diffusion with the Floyd-Steinberg weights, carried in the error row.
bool DitherRgbRowTo16BitError(const DitherRows& rows) noexcept;
bool DitherGrayRowTo16BitError(const DitherRows& rows) noexcept;
bool DitherRgbRowTo8BitError(const DitherRows& rows) noexcept;
bool DitherPalRowTo8BitError(const DitherRows& rows) noexcept;
bool DitherGrayRowTo8BitError(const DitherRows& rows) noexcept;
bool DitherRgbRowTo4BitError(const DitherRows& rows) noexcept;
bool DitherGrayRowTo4BitError(const DitherRows& rows) noexcept;
bool DitherPalRowTo4BitError(const DitherRows& rows) noexcept;
bool DitherRgbRowTo8BitLookup(const DitherRows& rows) noexcept;
bool DitherGrayRowTo8BitLookup(const DitherRows& rows) noexcept;
bool DitherPalRowTo8BitLookup(const DitherRows& rows) noexcept;
bool DitherRgbRowTo1BitError(const DitherRows& rows) noexcept;
bool DitherPalRowTo1BitError(const DitherRows& rows) noexcept;
bool DitherGrayRowTo1BitError(const DitherRows& rows) noexcept;

// Without dither: each pixel takes its nearest colour of the output.
bool DitherRgbRowTo8BitNearest(const DitherRows& rows) noexcept;
bool DitherGrayRowTo8BitNearest(const DitherRows& rows) noexcept;
bool DitherPalRowTo8BitNearest(const DitherRows& rows) noexcept;
bool DitherRgbRowTo4BitNearest(const DitherRows& rows) noexcept;
bool DitherPalRowTo4BitNearest(const DitherRows& rows) noexcept;
bool DitherGrayRowTo4BitNearest(const DitherRows& rows) noexcept;

// The 16-colour index of a colour, in both nibbles (index x 0x11): channels above 170 light
// the bright set, channels above 85 the half-level set.
int MapTo16ColorIndex(int red, int green, int blue) noexcept;
// The ordered 16-colour index (0 to 15) of a colour at phase (px, py) with intensity `intensity`.
int DitherTo16ColorIndex(int red, int green, int blue, int px, int py, std::int32_t intensity) noexcept;

}  // namespace rip
