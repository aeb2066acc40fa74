// The 1-bit four-corner form's boxes, and the runs of them that cover one rectangle, for the
// white cells of one word of source bits, in vector lanes. The types live outside the vector
// corner so that the AVX2 unit can hand its table over as plain data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rip {

// A row of cells: the truncated crossings of the lower (index 0) and upper (1) row lines, in
// quarter pixels, and whether each exists, from the first cell's left one on (cell i lies between
// crossings i and i + 1), and the rows that take the cells' boxes (left, bottom, right, top) from
// the first cell's on. A cell's box is the least and greatest of the midpoints of its four sides
// (each a sum halved toward zero), in whole pixels (shifted down), clipped to 0 .. limit (x, then
// y); it is drawn where all four crossings exist and it does not lie wholly outside. Every
// crossing lies strictly within 2^30 of 0, so that the sum of two stays in 32 bits (the caller
// checks: `CrossingsFn`).
struct BitWordCells {
  const std::int32_t* x[2];
  const std::int32_t* y[2];
  const std::int32_t* met[2];
  std::int32_t* box[4];
  std::int32_t limit[2];
};

// Which cells of a word set bits, bit c standing for its cell c: `on` where the cell is white and
// its box drawn, `joins` where, besides, the cell before is on too, both cover the
// same rows, and this one's columns start and end no further left than the one before's and
// start at most one column past its end. A run of joined boxes then covers exactly one
// rectangle: the first box's rows, from its left column to the last box's right one.
struct BitWordRuns {
  std::uint64_t on, joins;
};

// For cells `at` .. `at` + count - 1 of `cells` (count at most 64), cell `at` + c white where bit
// 63 - c of `white` is set: the boxes of every step of lanes that holds a white cell, and the
// runs, bit c for cell `at` + c. A step of black cells is passed by, its box entries left as
// they were. Reads and writes whole lanes past the end.
using BitWordFn = BitWordRuns (*)(const BitWordCells& cells, std::size_t at, std::size_t count,
                                  std::uint64_t white);

// Where the column lines (a[i], b[i], c[i]), i < count, cross the row line (ra, rb, rc), as the
// row loops' crossings have it: x and y truncated toward zero, and `met` nonzero where the two
// lines are not parallel. True when every x and y is a number strictly within 2^30 of 0, where
// the plain conversion is exact and the box lanes may take them, and every crossing then
// exists; `low` and `high` take the least and greatest y. Otherwise none of what is written is
// to be used. Writes whole lanes past the end of x, y and met.
using CrossingsFn = bool (*)(const float* a, const float* b, const float* c, float ra, float rb, float rc,
                             std::size_t count, std::int32_t* x, std::int32_t* y, std::int32_t* met,
                             std::int32_t& low, std::int32_t& high);

// The least and the greatest of the `count` heights y[i] whose crossings exist (met[i] nonzero);
// INT32_MAX and INT32_MIN where none does.
using CrossingsReachFn = void (*)(const std::int32_t* y, const std::int32_t* met, std::size_t count,
                                  std::int32_t& low, std::int32_t& high);

struct BitWordKernels {
  BitWordFn word;
  CrossingsFn cross;
  CrossingsReachFn reach;
};

// Four lanes a step in SSE2 registers, and eight in AVX2 ones (read only where the processor has
// AVX2). Every lane gives the single value's bits, so the two give the same answers.
extern const BitWordKernels kSse2BitWordKernels;
extern const BitWordKernels kAvx2BitWordKernels;

// The table of the vector path in force.
const BitWordKernels& ActiveBitWordKernels() noexcept;

}  // namespace rip
