// The conversion task: one per-pair converter call for every pair of tile pieces that the tile
// parser hands over, chosen by the source's and the destination's pixel family.
#pragma once

#include <cstdint>

#include "color/converter_args.h"
#include "rip/tile_parser.h"

namespace rip {

// Converts one piece by the matrix of pairs; false for a pair the matrix refuses or a failing
// converter.
bool ConvertPieceByPair(const ConvertPiece& piece);

// The tile parser's callback: entry 0 is the destination, entry 1 the source. Answers 0 to go
// on and 1 to stop the walk.
std::int32_t ConvertTileTask(IRIPTileParser* parser, IRIPTileParserCallbackInfo* info);

}  // namespace rip
