// A block repeated on a lattice of whole pixels, written row by row: each row of the target's
// tiles is copied once from the block's row laid out several periods long, in place of one
// blit of the block for each place it repeats at.
#pragma once

#include <cstdint>

#include "rip/image.h"

namespace rip {

// Where a block repeats: one copy has its pixel (0, 0) on target pixel (x0, y0), and the
// others lie whole multiples of step_x across and step_y up from it.
struct BlockLattice {
  std::int64_t x0 = 0, y0 = 0;
  std::int32_t step_x = 0, step_y = 0;
};

// What one period of the lattice holds: the block's pixels from its pixel (0, 0), or, mirrored,
// the block followed by its reflection across (then step_x is twice the block's width) or above
// it (step_y twice its height).
struct BlockPeriod {
  _rimage* block = nullptr;
  bool mirror_x = false, mirror_y = false;
};

// Whether the period's copies on the lattice can be written as rows: the block and `target`
// of one type and pixels of whole bytes, neither with a mask or alpha image, a copy that
// moves the bytes as they are, a period no larger than the block (or exactly the mirrored
// pair) and rows of a period that take a reasonable scratch.
bool BlockRowsFit(const _rimage& target, const BlockPeriod& period, const BlockLattice& lattice);

// Writes `area` of `target` (image pixels within the target) with the period's pixel under
// each target pixel. False when memory runs out or a tile cannot be had.
bool WriteBlockRows(_rimage& target, const BlockPeriod& period, const BlockLattice& lattice,
                    const RRECT& area);

}  // namespace rip
