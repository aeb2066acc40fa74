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

// Whether the block's copies on the lattice can be written as rows: `block` and `target` of one
// type and pixels of whole bytes, neither with a mask or alpha image, a copy that moves the bytes
// as they are, and a block at least one step wide and high.
bool BlockRowsFit(const _rimage& target, const _rimage& block, const BlockLattice& lattice);

// Writes `area` of `target` (image pixels within the target) with the block's pixel under each
// target pixel. False when memory runs out or a tile cannot be had.
bool WriteBlockRows(_rimage& target, _rimage& block, const BlockLattice& lattice, const RRECT& area);

}  // namespace rip
