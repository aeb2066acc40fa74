// The logical-to-device mapping of a render state, for the library's own callers: the exact
// range conversions that find every pixel a rectangle touches, and single coordinates with
// the remainder of their division.
#pragma once

#include <cstdint>

#include "rip/render_state.h"

namespace rip {

// The mode of one axis from its two extents.
AXISMODE ComputeAxisMode(std::int32_t logical_extent, std::int32_t device_extent);

// One axis of a covering conversion: the range lo ... hi of the input maps to out_lo ...
// out_hi, with the remainders of the two exact divisions. False for a zero denominator
// extent, mode 0, ends in the wrong order for the mode, or an answer beyond 32 bits.
struct AxisRange {
  std::int32_t lo, hi;
  std::int32_t lo_remainder, hi_remainder;
};
bool MapAxisRangeExact(AXISMODE mode, std::int32_t numerator_extent, std::int32_t denominator_extent,
                       std::int32_t out_origin, std::int32_t in_origin, std::int32_t lo, std::int32_t hi,
                       AxisRange& out);

// The covering conversions of whole rectangles; `remainders` (left, top, right, bottom) may
// be null.
bool LogRectToLargestDevRectRem(RRECT& out, RRECT* remainders, const _tag_RS& rs, const RRECT& rect);
bool DevRectToLargestLogRectRem(RRECT& out, RRECT* remainders, const _tag_RS& rs, const RRECT& rect);

// The logical cells that lie wholly inside a device rectangle; false when the rectangle cannot
// be mapped or an edge of the answer would leave the 32-bit range.
bool DevRectToInnerLogRect(RRECT& out, const _tag_RS& rs, const RRECT& rect);

// One logical coordinate of axis x (axis 0) or y to the device, with the remainder of the
// division and the scaled value device extent x offset; either out-pointer may be null.
bool LogCoordToDevCoord(std::int32_t& out, std::int32_t* remainder, std::int32_t* scaled, const _tag_RS& rs,
                        std::int32_t value, int axis);

// Points for the library's callers.
POINT LogToDev(const _tag_RS& rs, POINT point);
POINT DevToLog(const _tag_RS& rs, POINT point);

}  // namespace rip
