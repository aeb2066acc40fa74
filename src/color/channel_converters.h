// Converters whose whole work is integer arithmetic on channels: 8 and 16 bits a channel, grey
// from RGB, the lightness of Lab, the four ink channels widened and narrowed. Widening writes a
// byte into both bytes of its word (v x 257); narrowing keeps the high byte; grey from RGB is
// floor((3R + 6G + B) / 10) at either depth. They allocate nothing and fail only when the
// progress of the render state (null for none) asks to stop. Where a row converter of the blits
// does the same, the converter is made of it.
#pragma once

#include <cstdint>

#include "color/byte_rows.h"
#include "color/converter_args.h"
#include "color/converter_frame.h"
#include "color/row_converters.h"
#include "core/image_types.h"

namespace rip {

// What a row converter learns of a piece: the bit offsets of its two sides and the palettes of
// their images, with the colour context and CMYK mode of a blit without a render state.
inline ROWCONVERTSTATE PieceRowState(const ConvertPiece& p) {
  const auto palette = [](const PieceSide& side) { return side.image ? side.image->palette : nullptr; };
  return ROWCONVERTSTATE{p.src.bit_offset, palette(p.src), p.dst.bit_offset, palette(p.dst), {}, 1, nullptr};
}

// A rectangle converter made of a row converter: each row of the piece's data through `Row`,
// with the row's progress where `kStep` says.
template <RowConverter Row, ProgressStep kStep = ProgressStep::kAfterRow>
bool ConvertRowsOf(const ConvertPiece& p) {
  const auto count = static_cast<std::uint32_t>(p.width > 0 ? p.width : 0);
  const ROWCONVERTSTATE state = PieceRowState(p);
  return ForEachRow(
      p, [&state, count](std::uint8_t* d, const std::uint8_t* s) { Row(&state, count, d, s); }, kStep);
}

// The bytes of both images of a piece, whole: what the conversion that the piece belongs to may
// touch. An intermediate buffer counts nothing, and one written counts the whole as nothing:
// the next stage reads it at once, from the caches.
inline std::int64_t ImagesBytes(const ConvertPiece& p) {
  if (!p.dst.image) return 0;
  std::int64_t bytes = 0;
  for (const _rimage* image : {p.dst.image, p.src.image})
    if (image) bytes += std::int64_t{image->width} * image->height * PixelBits(*image) / 8;
  return bytes;
}

// A rectangle converter of one byte loop of the tables, `kSamples` samples a pixel, run from
// the table that suits the size of the images: past the caches when they outgrow them.
template <ByteRowFn ByteRowTable::*Loop, std::uint32_t kSamples>
bool ConvertBytesOf(const ConvertPiece& p) {
  const ByteRowTable& loops = ActiveByteRowsFor(ImagesBytes(p));
  const ByteRowFn loop = loops.*Loop;
  const std::uint32_t count = kSamples * static_cast<std::uint32_t>(p.width > 0 ? p.width : 0);
  const bool done =
      ForEachRow(p, [loop, count](std::uint8_t* d, const std::uint8_t* s) { loop(count, d, s); });
  if (loops.order_stores) loops.order_stores();
  return done;
}

inline constexpr PieceConverter ConvertRgbToGray = ConvertBytesOf<&ByteRowTable::rgb24_to_gray8, 1>;
inline constexpr PieceConverter ConvertGrayToRgb = ConvertBytesOf<&ByteRowTable::gray8_to_rgb24, 1>;
inline constexpr PieceConverter ConvertRgbToRgb48 = ConvertBytesOf<&ByteRowTable::widen_bytes, 3>;
inline constexpr PieceConverter ConvertRgb48ToRgb24 = ConvertBytesOf<&ByteRowTable::high_bytes, 3>;
inline constexpr PieceConverter ConvertGray16ToRgb = ConvertRowsOf<ConvertRowGray16ToRgb24>;
inline constexpr PieceConverter ConvertGray16ToGray8 = ConvertBytesOf<&ByteRowTable::high_bytes, 1>;
inline constexpr PieceConverter ConvertGrayToGray16 = ConvertBytesOf<&ByteRowTable::widen_bytes, 1>;
inline constexpr PieceConverter ConvertCmykToCmyk64 = ConvertBytesOf<&ByteRowTable::widen_bytes, 4>;
inline constexpr PieceConverter ConvertCmyk64ToCmyk32 = ConvertBytesOf<&ByteRowTable::high_bytes, 4>;
inline constexpr PieceConverter ConvertRgbToGray16 = ConvertBytesOf<&ByteRowTable::rgb24_to_gray16, 1>;
inline constexpr PieceConverter ConvertRgb48ToGray = ConvertBytesOf<&ByteRowTable::rgb48_to_gray8, 1>;
inline constexpr PieceConverter ConvertRgb48ToGray16 = ConvertBytesOf<&ByteRowTable::rgb48_to_gray16, 1>;
inline constexpr PieceConverter ConvertGrayToRgb48 = ConvertBytesOf<&ByteRowTable::gray8_to_rgb48, 1>;
inline constexpr PieceConverter ConvertGray16ToRgb48 = ConvertBytesOf<&ByteRowTable::gray16_to_rgb48, 1>;

// Through the piece's data.
bool ConvertLabToGray(const ConvertPiece& piece);

// The same-type copy of `Bytes`-byte pixels, one block when the piece is contiguous.
bool CopySameTypeRect(const ConvertPiece& piece, std::int32_t bytes_per_pixel);
template <std::int32_t Bytes>
bool CopyPixels(const ConvertPiece& piece) {
  return CopySameTypeRect(piece, Bytes);
}

}  // namespace rip
