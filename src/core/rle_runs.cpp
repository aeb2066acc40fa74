/*
 * Answers pixel queries on run-length encoded rows by adding up run lengths from the left until
 * the sum passes x, so a lookup costs time in proportion to the runs before it.
 */
#include "core/rle_runs.h"

#include "platform/allocation.h"

namespace rip {

const RLERUN* FindRunAt(const RLEROW& row, std::int32_t x, std::int32_t* remaining) noexcept {
  if (x < 0 || x >= row.covered || !row.runs) return nullptr;
  std::int32_t end = 0;
  for (std::int32_t i = 0; i < row.count; ++i) {
    // `end` is the first pixel after run i. With lengths 3 and 5, x = 4 passes end 3, stops at end
    // 8 and leaves 4 pixels.
    end += row.runs[i].length;
    if (x < end) {
      if (remaining) *remaining = end - x;
      return &row.runs[i];
    }
  }
  return nullptr;
}

bool IsRLEMaskPixelOn(const RLEMASK* encoding, std::int32_t x, std::int32_t y) noexcept {
  if (!encoding || y < 0 || y >= encoding->rows || !encoding->row_data) return false;
  const RLEROW& row = encoding->row_data[y];
  if (row.count <= 0) return false;
  std::int32_t end = 0;
  for (std::int32_t i = 0; i < row.count; ++i) {
    end += row.runs[i].length;
    if (x < end) return x >= 0 && row.runs[i].value == kRleRunOn;
  }
  return false;
}

void FreeRLEMask(RLEMASK* encoding) noexcept {
  if (!encoding) return;
  if (encoding->row_data) {
    for (std::int32_t y = 0; y < encoding->rows; ++y) Free(encoding->row_data[y].runs);
  }
  Free(encoding);
}

}  // namespace rip
