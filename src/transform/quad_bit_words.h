// The 1-bit four-corner form's boxes and how each is set, for the white cells of one word of
// source bits, in vector lanes. The types live outside the vector corner so that the AVX2 unit
// can hand its table over as plain data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/quad_cells.h"

namespace rip {

// How a white cell's box is set (its code): 0 where the cell is not drawn, kBoxOther where the
// writer works from the box itself, else the bits of the box's columns in the two bytes from its
// first one's, shifted up by 8, with the rows above its lowest that it covers too (0 to 2) in
// the bits of kBoxRows. A box of up to 3 x 3 pixels wholly in the tile is placed.
inline constexpr std::int32_t kBoxOther = 1, kBoxRows = 6, kBoxPlaced = 1 << 16;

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

// For boxes 0 .. count - 1 (BitBoxesFn) where `tile` (its bytes a pixel taken as 0) holds them:
// code[i] as above and, for a placed box, at[i] the offset from the tile's first byte of the
// first byte on the box's lowest row. Reads and writes whole lanes past the end.
using BoxCodesFn = void (*)(const std::int32_t* const (&box)[5], std::size_t count, const CellTile& tile,
                            std::int32_t* code, std::int32_t* at);

// For cells 0 .. count - 1 of `cells` (count at most 64), cell c white where bit 63 - c of
// `white` is set: the boxes and, in `tile`, their codes and offsets (BoxCodesFn), for every step
// of lanes that holds a white cell; a step of black cells is passed by, its entries left as they
// were. Reads and writes whole lanes past the end.
using BitWordFn = void (*)(const BitWordCells& cells, std::size_t count, std::uint64_t white,
                           const CellTile& tile, std::int32_t* code, std::int32_t* at);

// Whether each of `count` truncated crossings lies strictly within 2^30 of 0, as the box lanes
// need.
using CrossingsWithinFn = bool (*)(const std::int32_t* v, std::size_t count);

// The least and the greatest of the `count` heights y[i] whose crossings exist (met[i] nonzero);
// INT32_MAX and INT32_MIN where none does.
using CrossingsReachFn = void (*)(const std::int32_t* y, const std::int32_t* met, std::size_t count,
                                  std::int32_t& low, std::int32_t& high);

struct BitWordKernels {
  BitWordFn word;
  BoxCodesFn codes;
  CrossingsWithinFn within;
  CrossingsReachFn reach;
};

// Four lanes a step in SSE2 registers, and eight in AVX2 ones (read only where the processor has
// AVX2). Every lane gives the single value's bits, so the two give the same answers.
extern const BitWordKernels kSse2BitWordKernels;
extern const BitWordKernels kAvx2BitWordKernels;

// The table of the vector path in force.
const BitWordKernels& ActiveBitWordKernels() noexcept;

}  // namespace rip
