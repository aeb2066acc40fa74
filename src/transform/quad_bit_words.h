// The 1-bit four-corner form's boxes and codes for the white cells of one word of source bits,
// in vector lanes. The types live outside the vector corner so that the AVX2 unit can hand its
// function over as plain data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/quad_cells.h"

namespace rip {

// Up to 64 cells of a row from its first on: the truncated crossings of the lower (index 0) and
// upper (1) row lines and whether each exists, from the first cell's left one on, and the rows of
// box values (BitBoxesFn) from the first cell's on; boxes clipped to 0 .. limit (x, then y).
struct BitWordCells {
  const std::int32_t* x[2];
  const std::int32_t* y[2];
  const std::int32_t* met[2];
  std::int32_t* box[5];
  std::int32_t limit[2];
};

// For cells 0 .. count - 1 of `cells` (count at most 64), cell c white where bit 63 - c of
// `white` is set: the boxes (BitBoxesFn) and the codes and offsets in `tile` (BitPlacesFn) of
// every step of lanes that holds a white cell; a step of black cells is passed by, its entries
// left as they were. Reads and writes whole lanes past the end.
using BitWordFn = void (*)(const BitWordCells& cells, std::size_t count, std::uint64_t white,
                           const CellTile& tile, std::int32_t* code, std::int32_t* at);

// Four lanes a step in SSE2 registers, and eight in AVX2 ones (read only where the processor has
// AVX2); each lane gives the answer of BitBoxesFn and BitPlacesFn.
extern const BitWordFn kSse2BitWord;
extern const BitWordFn kAvx2BitWord;

// The function of the vector path in force.
BitWordFn ActiveBitWord() noexcept;

}  // namespace rip
