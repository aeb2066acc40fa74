// The loops of the four-corner map that run across a row in vector lanes: where the column lines
// cross a row line, the cells' boxes, and, for the plain pass, which pixels of each box lie in
// its cell. The types live outside the vector corner so that the AVX2 unit can hand its table
// over as plain data; a row fetches the table once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rip/forward.h"

namespace rip {

// A box of up to this many pixels a side is decided in the lanes; a larger one is left to the
// caller, pixel by pixel.
inline constexpr int kCellBoxSide = 3;
// Bit dy * 4 + dx of a cell's mask stands for pixel (box left + dx, box bottom + dy).
constexpr std::int32_t CellBit(int dx, int dy) { return std::int32_t(1) << (dy * 4 + dx); }
// The mask of a drawn cell whose box is wider or taller than kCellBoxSide.
inline constexpr std::int32_t kCellBoxLarge = std::int32_t(1) << 15;
// The bits of a small box's pixels.
inline constexpr std::int32_t kCellPixelBits = 2 * CellBit(kCellBoxSide - 1, kCellBoxSide - 1) - 1;

// The boxes of a row's cells are also gathered in runs of this many from its first cell: the
// least left and bottom and the greatest right and top of a run's drawn boxes (INT32_MAX,
// INT32_MAX, INT32_MIN, INT32_MIN for a run with none; INT32_MIN, INT32_MIN, INT32_MAX,
// INT32_MAX where the boxes were not made in lanes, which no run's rows settle).
inline constexpr std::size_t kReachRun = 128;

// A row of cells: the row's lower and upper lines (a, b, c), the column lines by coefficient
// from the first cell's left line on (cell i lies between lines i and i + 1), the cells'
// clipped boxes and whether each is drawn at all, and the reach of the boxes of the run of
// kReachRun cells that starts at the first cell.
struct CellRow {
  float lower[3], upper[3];
  const float *column_a, *column_b, *column_c;
  const std::int32_t *left, *bottom, *right, *top, *draw;
  const std::int32_t* reach;
};

// The most cells a step of any path: the row arrays keep that much room past their ends.
inline constexpr std::size_t kRowLaneRoom = 8;

// Fills mask[i] for cells 0 .. count - 1 (count at most kReachRun): 0 for a cell not drawn,
// kCellBoxLarge for a large box, else the bits of the box pixels inside the cell. The row's
// arrays are read, and the masks written, up to kRowLaneRoom entries past the end.
using CellMasksFn = void (*)(const CellRow& row, std::size_t count, std::int32_t* mask);

// The destination tile a run of cells is written into: its rectangle, the bytes from one of its
// rows to the next and the bytes of a pixel. Every byte offset in it fits 32 bits.
struct CellTile {
  std::int32_t left, bottom, right, top, stride, bytes;
};

// `tile` as the lanes take it, `bytes` a pixel; none, so that nothing is placed in it, where it
// is missing or its bytes would pass the 32-bit offsets. (Defined in a baseline unit,
// transform/quad_map.cpp.)
CellTile LanesTile(const TILE* tile, std::int32_t bytes);

// What the writer does with a cell: nothing, store its pixel at the tile offsets the lanes give
// (a box wholly in the tile with one or two pixels), or work from its mask (a large box, three
// pixels or more, a box beyond the tile).
//
// For cells 0 .. count - 1 of a row, from their masks and clipped boxes, the list in their order
// of the cells the writer does something with: cell[k] the cell, and for a placed one low[k] and
// high[k], the byte offsets from the tile's first byte of its lowest pixel and its highest (the
// same pixel when it has one); low[k] is kCellOther for the other kinds, an offset being never
// negative. Answers the list's length. Reads whole lanes past the end of the cells, and writes
// them past the end of the list: its arrays hold count + kRowLaneRoom entries.
inline constexpr std::int32_t kCellOther = -1;
using CellPlacesFn = std::size_t (*)(const std::int32_t* mask, const std::int32_t* left,
                                     const std::int32_t* bottom, const std::int32_t* right,
                                     const std::int32_t* top, std::size_t count, const CellTile& tile,
                                     std::int32_t* cell, std::int32_t* low, std::int32_t* high);

// Where the lines (a[i], b[i], c[i]), i < count, cross the line (ra, rb, rc): x, y, and `met`
// nonzero where the two are not parallel.
using CrossColumnsFn = void (*)(const float* a, const float* b, const float* c, float ra, float rb, float rc,
                                std::size_t count, float* x, float* y, std::int32_t* met);

// What a CellMasksFn and then a CellPlacesFn give for cells 0 .. count - 1 of `row` in `tile`,
// in one pass where the run allows it.
using CellMasksPlacesFn = std::size_t (*)(const CellRow& row, std::size_t count, const CellTile& tile,
                                          std::int32_t* mask, std::int32_t* cell, std::int32_t* low,
                                          std::int32_t* high);

// Where the lines (a[i], b[i], c[i]), i < count, cross the line (ra, rb, rc), as CrossColumnsFn
// has them (`met`), truncated, and truncated an eighth further on, and whether they lie within
// 2^30 of 0 (transform/simd/quad_corner_lanes.h); true where every one lies there, and then
// rows[0] is the least of their truncated y and rows[1] the greatest of their y truncated an
// eighth further on.
using CrossTruncatedFn = bool (*)(const float* a, const float* b, const float* c, float ra, float rb,
                                  float rc, std::size_t count, std::int32_t* met, std::int32_t* const (&t)[5],
                                  std::int32_t (&rows)[2]);

// The boxes of cells 0 .. count - 1 from the truncated crossings of the lower (index 0) and upper
// (1) row lines, clipped to `target` (left, bottom, right, top), and the reach of each run of
// kReachRun of them (four values a run, as CellRow has them); false, with no box to be used,
// when a crossing lies 2^30 or more from 0. `sound` where the truncation found every crossing of
// both lines within 2^30 of 0 (and so met).
using CellBoxesFn = bool (*)(const std::int32_t* const (&t)[2][5], const std::int32_t* const (&met)[2],
                             bool sound, std::size_t count, const std::int32_t (&target)[4],
                             std::int32_t* left, std::int32_t* bottom, std::int32_t* right, std::int32_t* top,
                             std::int32_t* draw, std::int32_t* reach);

// Each of `count` values toward zero, saturating at the 32-bit limits, NaN giving 0.
using TruncRunFn = void (*)(const float* v, std::size_t count, std::int32_t* out);

struct QuadRowKernels {
  CrossColumnsFn cross;
  CrossTruncatedFn cross_truncated;
  CellBoxesFn boxes;
  CellMasksFn masks;
  CellPlacesFn places;
  CellMasksPlacesFn masks_places;
  TruncRunFn truncate;
};

// Four lanes a step in SSE2 registers, and eight in AVX2 ones (read only where the processor
// has AVX2). Every lane gives the single value's bits, so the two give the same answers.
extern const QuadRowKernels kSse2QuadRowKernels;
extern const QuadRowKernels kAvx2QuadRowKernels;

// The table of the vector path in force.
const QuadRowKernels& ActiveQuadRowKernels() noexcept;

}  // namespace rip
