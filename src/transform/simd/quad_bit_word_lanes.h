// The 1-bit four-corner form's boxes and codes of a word's white cells, a step of lanes at a
// time, each step made by the row loops' own box and code lanes. Included by the baseline unit
// and the AVX2 unit; everything here has internal linkage.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "transform/quad_bit_words.h"
#include "transform/simd/quad_cell_lanes.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

template <class F, class I, class U>
void BitWordLanes(const BitWordCells& cells, std::size_t count, std::uint64_t white, const CellTile& tile,
                  std::int32_t* code, std::int32_t* at) {
  constexpr std::size_t kLanes = sizeof(I) / sizeof(std::int32_t);
  const BitWordCells c = cells;  // in locals: the stores could otherwise alias them
  for (std::size_t i = 0; i < count; i += kLanes) {
    if ((white << i) >> (64 - kLanes) == 0) continue;  // every cell of the step black
    const std::size_t n = std::min(kLanes, count - i);
    const std::int32_t* const x[2] = {c.x[0] + i, c.x[1] + i};
    const std::int32_t* const y[2] = {c.y[0] + i, c.y[1] + i};
    const std::int32_t* const met[2] = {c.met[0] + i, c.met[1] + i};
    std::int32_t* const box[5] = {c.box[0] + i, c.box[1] + i, c.box[2] + i, c.box[3] + i, c.box[4] + i};
    BitBoxes<I>(x, y, met, n, c.limit, box);
    const std::int32_t* const made[5] = {box[0], box[1], box[2], box[3], box[4]};
    CellLanes<F, I, U>::BitPlaces(made, n, tile, code + i, at + i);
  }
}

}  // namespace
}  // namespace rip
