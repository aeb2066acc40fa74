// The threshold cell of a halftone screen: a base cell filled in the visiting order of its
// screen, enlarged to a supercell whose copies are offset by an 8 x 8 ordered dither.
#pragma once

#include <cstdint>
#include <vector>

namespace rip {

struct HalftoneCell {
  std::int32_t side = 0;                 // N: the supercell's side
  std::vector<std::uint8_t> thresholds;  // N x N, row r at r * side
  std::uint8_t At(std::int32_t row, std::int32_t column) const {
    return thresholds[std::size_t(row) * std::size_t(side) + std::size_t(column)];
  }
};

// The supercell of `screen` (HALFTONESCREEN) for a base cell of `size` thresholds a side.
// Empty for an unknown screen or a size outside 2 .. RIP_HALFTONE_MAX_CELL.
HalftoneCell BuildHalftoneCell(std::int32_t screen, std::int32_t size);

}  // namespace rip
