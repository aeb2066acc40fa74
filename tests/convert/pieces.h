// Pieces over plain buffers and locked tiles, for calling the per-pair converters directly.
#pragma once

#include <cstdint>

#include "color/converter_args.h"
#include "rip/image.h"
#include "rip/tiles.h"

namespace rip {

// A piece over two buffers of rows.
inline ConvertPiece BufferPiece(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                                const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                                std::int32_t height) {
  return ConvertPiece{rs, width, height, BufferSide(dst, dst_stride), BufferSide(src, src_stride)};
}

// The piece with its destination at (x, y) of `image` (null: none), the first pixel `bit_offset`
// bits into its byte.
inline ConvertPiece PlaceDestination(ConvertPiece piece, _rimage* image, std::int32_t x, std::int32_t y,
                                     std::int32_t bit_offset) {
  piece.dst.image = image;
  piece.dst.x = x;
  piece.dst.y = y;
  piece.dst.bit_offset = bit_offset;
  return piece;
}

// A piece over two locked tiles from their first pixels, with the images they belong to (null:
// none).
inline ConvertPiece TilesPiece(_tag_RS* rs, std::int32_t width, std::int32_t height, _rimage* dst_image,
                               TILE* dst, _rimage* src_image, TILE* src) {
  const auto side = [](_rimage* image, TILE* tile) {
    PieceSide s = BufferSide(tile->data, static_cast<std::int32_t>(tile->bytes_per_row));
    s.image = image;
    s.tile = tile;
    s.x = tile->rect.left;
    s.y = tile->rect.bottom;
    return s;
  };
  return ConvertPiece{rs, width, height, side(dst_image, dst), side(src_image, src)};
}

// An image record that gives only a float range.
inline _rimage FloatRange(float lower, float upper) {
  _rimage image{};
  image.type = kImageFloat32;
  image.min_value = lower;
  image.max_value = upper;
  return image;
}

}  // namespace rip
