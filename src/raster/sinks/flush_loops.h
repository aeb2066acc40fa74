// The loops of a flush, one for each kind of record: scattered pixels, runs along a row (a
// pixel record whose value is its length, or a coverage run) and runs up a column. Each clips
// every record to the rectangle the sink may write and hands what is left to the flush's
// paint, in the order the records were written. A paint that answers false (a tile that could
// not be locked) ends the loop; a paint that answers nothing never does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "raster/sinks/pixel_sink.h"
#include "rop/kernel_types.h"

namespace rip {

inline bool InsideRect(const RRECT& r, std::int64_t x, std::int64_t y) {
  return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

// The part [x0, x1] of the run from x of `length` pixels that lies in `r` on row y; false if none.
inline bool CutRowRun(const RRECT& r, std::int64_t x, std::int64_t y, std::int64_t length, std::int64_t& x0,
                      std::int64_t& x1) {
  if (y < r.bottom || y > r.top || length < 1) return false;
  x0 = std::max<std::int64_t>(x, r.left);
  x1 = std::min<std::int64_t>(x + length - 1, r.right);
  return x0 <= x1;
}

// The same upwards over [y0, y1] of column x.
inline bool CutColumnRun(const RRECT& r, std::int64_t x, std::int64_t y, std::int64_t length,
                         std::int64_t& y0, std::int64_t& y1) {
  if (x < r.left || x > r.right || length < 1) return false;
  y0 = std::max<std::int64_t>(y, r.bottom);
  y1 = std::min<std::int64_t>(y + length - 1, r.top);
  return y0 <= y1;
}

// n pixels of one row from p set to the first pixel of `pattern` (its bytes in order), whole
// pixels a store; a row is narrower than 2^31 pixels.
inline void SetRun3(std::uint8_t* p, std::int64_t n, const std::uint8_t* pattern) {
  FillRow24(p, std::int32_t(std::min<std::int64_t>(n, INT32_MAX)), pattern[2], pattern[1], pattern[0]);
}

// A record's coverage as a byte weight.
inline int CoverageWeight(std::int64_t value) { return int(std::clamp<std::int64_t>(value, 0, 255)); }

// The length of a run record.
inline std::int64_t RunLength(const SINKRECORD& r) { return r.value; }
inline std::int64_t RunLength(const COVERAGERUN& r) { return r.length; }

namespace flush_detail {

template <class Paint, class... Args>
bool Painted(Paint& paint, Args&&... args) {
  if constexpr (std::is_void_v<std::invoke_result_t<Paint&, Args...>>) {
    paint(std::forward<Args>(args)...);
    return true;
  } else {
    return paint(std::forward<Args>(args)...);
  }
}

}  // namespace flush_detail

// paint(record) for each pixel record inside `area`.
template <class Record, class Paint>
bool EachPixelRecord(const RRECT& area, const Record* records, int count, Paint&& paint) {
  for (int i = 0; i < count; ++i) {
    const Record& r = records[i];
    if (InsideRect(area, r.x, r.y) && !flush_detail::Painted(paint, r)) return false;
  }
  return true;
}

// paint(record, x0, x1) for the part of each row run inside `area`.
template <class Record, class Paint>
bool EachRowRun(const RRECT& area, const Record* records, int count, Paint&& paint) {
  for (int i = 0; i < count; ++i) {
    const Record& r = records[i];
    std::int64_t x0, x1;
    if (CutRowRun(area, r.x, r.y, RunLength(r), x0, x1) && !flush_detail::Painted(paint, r, x0, x1))
      return false;
  }
  return true;
}

// paint(record, y0, y1) for the part of each column run inside `area`.
template <class Paint>
bool EachColumnRun(const RRECT& area, const SINKRECORD* records, int count, Paint&& paint) {
  for (int i = 0; i < count; ++i) {
    const SINKRECORD& r = records[i];
    std::int64_t y0, y1;
    if (CutColumnRun(area, r.x, r.y, RunLength(r), y0, y1) && !flush_detail::Painted(paint, r, y0, y1)) {
      return false;
    }
  }
  return true;
}

}  // namespace rip
