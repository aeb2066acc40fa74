// The dithered road from the tiles in vector lanes: the bounds of one call, laid out once from
// the row kernel's own tables, and rows reduced through the lanes with the kernel's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/band_plan.h"
#include "display/dither_lane_table.h"

namespace rip::display {

class LaneRows {
 public:
  // Takes the lanes for the plan's kernel under the record's render mode: the ordered cube of
  // RGB onto 8-bit indices, where no index above `highest` can come out (the device would show
  // such an index black, which the kernel's road sees to), and the ordered 1-bit thresholds of
  // RGB. False, leaving the rows to the kernel, where the processor has no lanes, the kernel is
  // another or its tables do not take the lanes' form.
  bool Take(const BandPlan& plan, const _RDISPLAY& record, std::int32_t highest);

  // The `width` pixels of `src` into `dst`, 1-bit pixels from `bit_offset` (0 to 7; the bits
  // beside them keep their values), the first pixel meeting the matrix at column x and row y as
  // the kernel counts them.
  void Row(const std::uint8_t* src, std::int32_t width, std::uint8_t* dst, std::int32_t bit_offset,
           std::int32_t x, std::int32_t y);

 private:
  bool TakeCube(const _RDISPLAY& record, std::int32_t highest);
  void BitRow(const std::uint8_t* src, std::int32_t width, std::uint8_t* dst, std::int32_t bit_offset,
              std::int32_t x, std::int32_t y);

  const DitherLanes* lanes_ = nullptr;
  bool bits_ = false;
  // The cube: for each matrix row, five rows of bounds repeating the matrix's eight columns.
  std::uint8_t cube_bounds_[8][5][kCubeBoundStride] = {};
  // The bits: the kernel's thresholds, row * side + column, and a row of whole bytes for bits
  // that start inside a byte.
  std::array<std::int32_t, 256> thresholds_{};
  std::int32_t side_ = 0;
  std::vector<std::uint8_t> row_bits_;
};

}  // namespace rip::display
