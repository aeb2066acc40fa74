// Converters composed of two converters through an intermediate buffer of the whole piece: the
// fixed stage pairs (grey, 16-bit and 64-bit sources into Lab and CMYK and back through RGB).
#pragma once

#include <cstdint>

#include "color/converter_args.h"

namespace rip {

// Runs `first` from the source into a buffer of `intermediate_bytes` a pixel and `second` from
// it into the destination, each stage's progress filling half of the caller's range. The
// render state's progress is the caller's again on every way out.
bool ConvertTwoStage(const ConvertPiece& piece, PieceConverter first, PieceConverter second,
                     std::int32_t intermediate_bytes);

bool ConvertGrayToLab(const ConvertPiece& piece);
bool ConvertGrayToCmyk(const ConvertPiece& piece);
bool ConvertGrayToCmyk64(const ConvertPiece& piece);
bool ConvertGray16ToLab(const ConvertPiece& piece);
bool ConvertGray16ToCmyk(const ConvertPiece& piece);
bool ConvertGray16ToCmyk64(const ConvertPiece& piece);
bool ConvertRgbToCmyk64(const ConvertPiece& piece);
bool ConvertLabToGray16(const ConvertPiece& piece);
bool ConvertLabToRgb48(const ConvertPiece& piece);
bool ConvertLabToCmyk64(const ConvertPiece& piece);
bool ConvertCmykToGray(const ConvertPiece& piece);
bool ConvertCmykToGray16(const ConvertPiece& piece);
bool ConvertCmykToRgb48(const ConvertPiece& piece);
bool ConvertRgb48ToLab(const ConvertPiece& piece);
bool ConvertRgb48ToCmyk(const ConvertPiece& piece);
bool ConvertRgb48ToCmyk64(const ConvertPiece& piece);
bool ConvertCmyk64ToGray(const ConvertPiece& piece);
bool ConvertCmyk64ToGray16(const ConvertPiece& piece);
bool ConvertCmyk64ToRgb(const ConvertPiece& piece);
bool ConvertCmyk64ToLab(const ConvertPiece& piece);
bool ConvertCmyk64ToRgb48(const ConvertPiece& piece);

}  // namespace rip
