// Conversions out of 1-bit images: a set bit is white, a clear bit black, in every destination
// type (the Lab and CMYK pixels of black and white come from the colour context).
#pragma once

#include <cstdint>

#include "color/converter_args.h"

namespace rip {

bool ConvertBWToGray(const ConvertPiece& piece);
bool ConvertBWToGray16(const ConvertPiece& piece);
bool ConvertBWToRgb(const ConvertPiece& piece);
bool ConvertBWToRgb48(const ConvertPiece& piece);
// Four 16-bit ink channels: white is no ink (all 0), black all 0xFFFF.
bool ConvertBWToCmyk64(const ConvertPiece& piece);
bool ConvertBWToLab(const ConvertPiece& piece);
bool ConvertBWToCmyk(const ConvertPiece& piece);
// Exactly `width` bits a row; the destination's other bits keep their values.
bool CopyBWRect(const ConvertPiece& piece);

}  // namespace rip
