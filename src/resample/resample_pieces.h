// Resampling on several threads: the rows of blocks cut into pieces, one task each, that share
// their scratch through a shelf and their rows of tiles through the write gate.
#pragma once

#include <cstdint>

#include "resample/resample_blocks.h"

namespace rip {

// Whether the call writes an image it reads; its blocks must then run in order.
bool Aliased(const Request& q);

// Runs the rows of blocks as pieces, one task each, when the area and the pool allow more than
// one; answers false (nothing done) otherwise. A piece's answer is its first failure.
bool RunPieces(const Plan& p, std::int64_t columns, std::int64_t block_rows, std::int32_t& answer);

}  // namespace rip
