// The one shape of the per-pair converters: each takes the record of one piece, a part of the
// rectangle inside one destination tile and one source tile, and answers whether it converted it.
//
// Every converter answers true on success and false on failure (a buffer it cannot allocate,
// colour information it lacks, a render type, palette or depth it does not serve, or a stop asked
// by the progress callback). It writes only the destination pixels of the piece, keeps no state
// between calls and may run on two threads at once for different pieces.
//
// The render state serves the progress callback, the render type, the dither intensity, the
// CMYK-to-RGB mode and the colour context; it may be null for the converters that need none of
// those. Data addresses point at the piece's first (bottom-left) pixel; row i starts `stride`
// bytes times i above it, rows going upward. A bit offset gives, for pixels smaller than a byte,
// the first pixel's position in its byte from the most significant bit (0 to 7 for 1 bit, 0 or 4
// for 4 bits). Positions (x, y) are the image's coordinates of the first pixel, the phase of
// ordered dither. Widths and heights are at least 1.
//
// A composed converter hands its stages the same record with a side replaced by an intermediate
// buffer (`BufferSide`), which has only its data and stride; a stage reads of a side only what
// its pair needs: the data and stride always, the bit offset of a 1-bit or paletted side, the
// image of a paletted or float side (its palette, depth or range), the position of a
// destination that dithers, and the tile of a side that a kernel addresses by tile.
#pragma once

#include <cstdint>

#include "rip/forward.h"

namespace rip {

// What a converter learns of one side of a piece.
struct PieceSide {
  _rimage* image;      // null for an intermediate buffer
  TILE* tile;          // null for an intermediate buffer
  std::uint8_t* data;  // the byte of the first (bottom-left) pixel
  std::int32_t stride;
  std::int32_t bit_offset;  // of the first pixel in its byte
  std::int32_t x;           // of the first pixel in the image
  std::int32_t y;
  std::int32_t x_offset;  // of the first pixel in the tile
  std::int32_t y_offset;
};

struct ConvertPiece {
  _tag_RS* rs;
  std::int32_t width;
  std::int32_t height;
  PieceSide dst;
  PieceSide src;
};

using PieceConverter = bool (*)(const ConvertPiece& piece);

// A side that is rows of a buffer: its data and stride, nothing else. A source side is only read.
constexpr PieceSide BufferSide(std::uint8_t* data, std::int32_t stride) {
  return PieceSide{nullptr, nullptr, data, stride, 0, 0, 0, 0, 0};
}
inline PieceSide BufferSide(const std::uint8_t* data, std::int32_t stride) {
  return BufferSide(const_cast<std::uint8_t*>(data), stride);
}

// The piece with other sides, of the same size and render state.
constexpr ConvertPiece WithSides(const ConvertPiece& piece, const PieceSide& dst, const PieceSide& src) {
  return ConvertPiece{piece.rs, piece.width, piece.height, dst, src};
}

// The reductions into 1-bit and paletted destinations, defined with the dithering; the
// converter matrix names them, and the converters through a buffer of their own end in them.
// Into 1 bit the first pixel's bit offset is the destination's x mod 8.
bool ConvertRgbToBW(const ConvertPiece& piece);
bool ConvertGrayToBW(const ConvertPiece& piece);
bool ConvertRgbToPaletted(const ConvertPiece& piece);
bool ConvertPalettedToBW(const ConvertPiece& piece);
bool ConvertPalettedToPaletted(const ConvertPiece& piece);
bool ConvertGrayToPaletted(const ConvertPiece& piece);
bool ConvertGray16ToPaletted(const ConvertPiece& piece);

}  // namespace rip
