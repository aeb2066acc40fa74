// The conversion task: one per-pair converter call for every pair of tile pieces that the tile
// parser hands over, chosen by the source's and the destination's image type.
#pragma once

#include <cstdint>

#include "rip/tile_parser.h"

namespace rip {

// What the converters learn of one side of a piece.
struct PieceSide {
  _rimage* image;
  TILE* tile;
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

// Converts one piece by the matrix of pairs; false for a pair the matrix refuses or a failing
// converter.
bool ConvertPieceByPair(const ConvertPiece& piece);

// The tile parser's callback: entry 0 is the destination, entry 1 the source. Answers 0 to go
// on and 1 to stop the walk.
std::int32_t ConvertTileTask(IRIPTileParser* parser, IRIPTileParserCallbackInfo* info);

}  // namespace rip
