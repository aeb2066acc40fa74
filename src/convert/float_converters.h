// Conversions into and out of float images, whose pixels lie in a range (lower, upper). Integer
// grey measures map linearly onto the range and back; scales are held in single precision and
// every value is computed in single precision, one rounding a step. A value that is not a number
// becomes the destination's lowest value. A column converts by one rule wherever it lies in a
// row: RGB gives the grey measure 77R + 154G + 26B, and floats become bytes rounded to nearest,
// ties to even (16-bit grey truncates).
#pragma once

#include <cstdint>

#include "color/converter_args.h"

namespace rip {

bool ConvertRgbToFloat(const ConvertPiece& piece);
bool ConvertLabToFloat(const ConvertPiece& piece);

// Through the locked tiles; the range is the float image's, the destination's or the source's.
bool ConvertGrayToFloat(const ConvertPiece& piece);
bool ConvertGray16ToFloat(const ConvertPiece& piece);
bool ConvertRgb48ToFloat(const ConvertPiece& piece);
bool ConvertFloatToGray(const ConvertPiece& piece);
bool ConvertFloatToGray16(const ConvertPiece& piece);
// Equal ranges copy the values as they are.
bool ConvertFloatToFloat(const ConvertPiece& piece);

}  // namespace rip
