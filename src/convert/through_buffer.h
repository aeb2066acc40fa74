// Converters that chain two converters through an intermediate of the whole piece, in 8-bit grey
// or 24-bit RGB, where the last stage takes more than the plain arguments: the reductions into
// 1-bit and paletted images from the sources that have none of their own, and CMYK into float.
// A 16- or 64-bit source is narrowed to 8 bits a channel first; Lab and CMYK pass through the
// colour context. The progress runs as two units, one after each stage, with the stages' own
// rows between. False when the intermediate cannot be had (nothing written), when either stage
// fails, or when the progress asks to stop.
#pragma once

#include <cstdint>

#include "color/converter_args.h"

namespace rip {

bool ConvertGray16ToBW(const ConvertPiece& piece);
bool ConvertLabToBW(const ConvertPiece& piece);
bool ConvertCmykToBW(const ConvertPiece& piece);
bool ConvertRgb48ToBW(const ConvertPiece& piece);
bool ConvertCmyk64ToBW(const ConvertPiece& piece);

bool ConvertLabToPaletted(const ConvertPiece& piece);
bool ConvertCmykToPaletted(const ConvertPiece& piece);
bool ConvertCmyk64ToPaletted(const ConvertPiece& piece);
// The high byte of each channel as 24-bit RGB; only the two stages report progress.
bool ConvertRgb48ToPaletted(const ConvertPiece& piece);

// 1 bit into a paletted image through RGB: each pixel becomes black or white first.
bool ConvertBWToPaletted(const ConvertPiece& piece);

// CMYK into a float image through RGB.
bool ConvertCmykToFloat(const ConvertPiece& piece);

}  // namespace rip
