// Conversions among RGB, Lab and CMYK through the colour context of the conversion (the render
// state's, else the thread's default, else the library's own). Each hands the whole piece to one
// row transform of the context with one unit of progress around it, and answers what the context
// answered (false after a stop asked at the second report; the rows stay converted).
#pragma once

#include <cstdint>

#include "color/converter_args.h"
#include "rip/render_state.h"

namespace rip {

bool ConvertRgbToLab(const ConvertPiece& piece);
bool ConvertLabToRgb(const ConvertPiece& piece);
bool ConvertRgbToCmyk(const ConvertPiece& piece);
bool ConvertLabToCmyk(const ConvertPiece& piece);
bool ConvertCmykToLab(const ConvertPiece& piece);
// By the render state's CMYK-to-RGB mode (the context's transform when there is none).
bool ConvertCmykToRgb(const ConvertPiece& piece);

// CMYK rows to RGB rows by `mode`: the fixed formula R = 255 - min(255, C + K) (likewise G from
// M and B from Y) for kCmykToRgbFormula and every unknown value; else the context's transforms,
// which `info` (null: the library's own) carries out. Reports no progress.
bool ConvertCmykRowsToRgb(WAppColorInfo* info, std::uint8_t* dst, std::int32_t dst_stride,
                          const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                          std::int32_t height, std::uint32_t mode);

}  // namespace rip
