// Converters whose whole work is integer arithmetic on channels: 8 and 16 bits a channel, grey
// from RGB, the lightness of Lab, the four ink channels widened and narrowed. Widening writes a
// byte into both bytes of its word (v x 257); narrowing keeps the high byte; grey from RGB is
// floor((3R + 6G + B) / 10) at either depth. They allocate nothing and fail only when the
// progress of the render state (null for none) asks to stop. Where a row converter of the blits
// does the same, the converter is made of it.
#pragma once

#include <cstdint>

#include "color/converter_args.h"
#include "color/converter_frame.h"
#include "color/row_converters.h"

namespace rip {

// A rectangle converter made of a row converter that needs no state: each row of the piece's
// data through `Row`, with the row's progress after it.
template <RowConverter Row>
bool ConvertRowsOf(const ConvertPiece& p) {
  const auto count = static_cast<std::uint32_t>(p.width > 0 ? p.width : 0);
  return ForEachRow(p.rs, p.dst.data, p.dst.stride, static_cast<const std::uint8_t*>(p.src.data),
                    p.src.stride, p.height,
                    [count](std::uint8_t* d, const std::uint8_t* s) { Row(nullptr, count, d, s); });
}

inline constexpr PieceConverter ConvertRgbToGray = ConvertRowsOf<ConvertRowRgb24ToGray8>;
inline constexpr PieceConverter ConvertGrayToRgb = ConvertRowsOf<ConvertRowGray8ToRgb24>;
inline constexpr PieceConverter ConvertRgbToRgb48 = ConvertRowsOf<ConvertRowRgb24ToRgb48>;
inline constexpr PieceConverter ConvertRgb48ToRgb24 = ConvertRowsOf<ConvertRowRgb48ToRgb24>;
inline constexpr PieceConverter ConvertGray16ToRgb = ConvertRowsOf<ConvertRowGray16ToRgb24>;
inline constexpr PieceConverter ConvertGray16ToGray8 = ConvertRowsOf<ConvertRowGray16ToGray8>;
inline constexpr PieceConverter ConvertGrayToGray16 = ConvertRowsOf<ConvertRowGray8ToGray16>;
inline constexpr PieceConverter ConvertCmykToCmyk64 = ConvertRowsOf<ConvertRowCmyk32To4x16>;
inline constexpr PieceConverter ConvertCmyk64ToCmyk32 = ConvertRowsOf<ConvertRow4x16ToCmyk32>;

// Through the piece's data.
bool ConvertRgbToGray16(const ConvertPiece& piece);
bool ConvertLabToGray(const ConvertPiece& piece);
bool ConvertRgb48ToGray(const ConvertPiece& piece);

// Through the locked tiles and the piece's offsets inside them.
bool ConvertGray16ToRgb48(const ConvertPiece& piece);
bool ConvertRgb48ToGray16(const ConvertPiece& piece);
bool ConvertGrayToRgb48(const ConvertPiece& piece);

// The same-type copy of `Bytes`-byte pixels, one block when the piece is contiguous.
bool CopySameTypeRect(const ConvertPiece& piece, std::int32_t bytes_per_pixel);
template <std::int32_t Bytes>
bool CopyPixels(const ConvertPiece& piece) {
  return CopySameTypeRect(piece, Bytes);
}

}  // namespace rip
