// Whether a mask lets a pixel be painted.
#pragma once

#include <cstdint>

#include "rip/mask.h"

namespace rip {

// True when pixel (x, y), in the encoding's own coordinates, lies in a run that is on. A
// null encoding, a row beyond the encoding's rows or a pixel beyond a row's runs is off.
inline bool IsRleMaskPixelOn(const RLEMASK* encoding, std::int32_t x, std::int32_t y) {
  if (!encoding || !encoding->row_data || x < 0 || y < 0 || y >= encoding->rows) return false;
  const RLEROW& row = encoding->row_data[y];
  if (!row.runs) return false;
  std::int64_t end = 0;
  for (std::int32_t i = 0; i < row.count; ++i) {
    end += row.runs[i].length;
    if (x < end) return row.runs[i].value == kRleRunOn;
  }
  return false;
}

}  // namespace rip
