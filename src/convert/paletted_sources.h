// Conversions out of paletted images of 1, 4 or 8 bits a pixel (and grey images that carry a
// palette). Each palette entry is converted once per piece, into a small table of destination
// pixels, and the indices are then expanded through it. An index at or beyond the palette's
// count reads as entry 0.
#pragma once

#include <cstdint>

#include "color/converter_args.h"

namespace rip {

bool ConvertPalettedToRgb(const ConvertPiece& piece);
bool ConvertPalettedToRgb48(const ConvertPiece& piece);
bool ConvertPalettedToGray(const ConvertPiece& piece);
bool ConvertPalettedToGray16(const ConvertPiece& piece);
bool ConvertPalettedToLab(const ConvertPiece& piece);
bool ConvertPalettedToCmyk(const ConvertPiece& piece);
bool ConvertPalettedToCmyk64(const ConvertPiece& piece);

}  // namespace rip
