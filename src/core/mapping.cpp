// The per-axis linear map between logical units and device pixels. A point maps through the
// centre of its cell; a rectangle's covering conversion is exact integer division. Every
// product of coordinates is formed in 64 bits or wider, and a zero extent maps nothing.
#include "core/mapping.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "core/saturate.h"
#include "rip/render_state.h"

namespace rip {
namespace {

using Wide = __int128;

// The fields of one axis, read from either side of the map.
struct Axis {
  AXISMODE mode;
  std::int32_t logical_extent, device_extent;
  double logical_per_device, device_per_logical;
  std::int32_t logical_origin, device_origin;
};

Axis AxisOf(const _tag_RS& rs, int axis) {
  if (axis == 0) {
    return {rs.axis_mode_x,          rs.logical_extent_x, rs.device_extent_x, rs.logical_per_device_x,
            rs.device_per_logical_x, rs.logical_origin.x, rs.device_origin.x};
  }
  return {rs.axis_mode_y,          rs.logical_extent_y, rs.device_extent_y, rs.logical_per_device_y,
          rs.device_per_logical_y, rs.logical_origin.y, rs.device_origin.y};
}

// Going from device to logical swaps which side of the map is negative.
AXISMODE Reversed(AXISMODE mode) {
  // Only the mixed modes change. With logical 10 and device -25 the input side is positive on the
  // way to the device and negative on the way back; the other modes read the same from either
  // side.
  if (mode == kAxisModeScaledDeviceNegative) return kAxisModeScaledLogicalNegative;
  if (mode == kAxisModeScaledLogicalNegative) return kAxisModeScaledDeviceNegative;
  return mode;
}

std::int32_t Clamp32(std::int64_t value) { return SaturateCast<std::int32_t>(value); }

std::int32_t Clamp32(Wide value) {
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(value);
}

// One coordinate through the centre of its cell: offset d from the input origin, scale s.
std::int32_t MapCoordinate(AXISMODE mode, double scale, std::int64_t value, std::int32_t in_origin,
                           std::int32_t out_origin) {
  // The offset is taken in 64 bits because two 32-bit values can lie almost 2^32 apart, and
  // RIPLogPosSizeToDevRect may pass a value that is itself beyond 32 bits.
  const std::int64_t d = value - in_origin;
  switch (mode) {
    case kAxisModeEqual:
      return Clamp32(d + out_origin);
    case kAxisModeNegated:
      return Clamp32(out_origin - d);
    case kAxisModeScaled:
      // Half a cell is added before scaling to hit the centre. With logical 10 and device 25 the
      // scale is 2.5, so offset 3 gives 3.5 * 2.5 = 8.75 and lands 8 pixels from the origin.
      return FloorToInt(FloorToDouble((static_cast<double>(d) + 0.5) * scale) + out_origin);
    case kAxisModeScaledDeviceNegative:
      // The floor is taken on the magnitude and then subtracted, so a flipped axis mirrors the
      // plain one: offset 3 at scale 2.5 lands at origin - 8, where flooring -8.75 would give -9.
      return FloorToInt(out_origin - FloorToDouble((static_cast<double>(d) + 0.5) * scale));
    case kAxisModeScaledLogicalNegative:
      // Offsets run downward here, so d changes sign before the half is added: offset -3 at scale
      // 2.5 again gives 3.5 * 2.5 = 8.75, hence 8.
      return FloorToInt(FloorToDouble((0.5 - static_cast<double>(d)) * scale) + out_origin);
    case kAxisModeScaledBothNegative:
      return FloorToInt(out_origin - FloorToDouble((0.5 - static_cast<double>(d)) * scale));
    default:
      return out_origin;  // a zero extent: everything lands on the origin
  }
}

std::int32_t LogToDevAxis(const _tag_RS& rs, int axis, std::int64_t value) {
  const Axis a = AxisOf(rs, axis);
  return MapCoordinate(a.mode, a.device_per_logical, value, a.logical_origin, a.device_origin);
}

std::int32_t DevToLogAxis(const _tag_RS& rs, int axis, std::int64_t value) {
  const Axis a = AxisOf(rs, axis);
  return MapCoordinate(Reversed(a.mode), a.logical_per_device, value, a.device_origin, a.logical_origin);
}

std::int32_t MapLength(const _tag_RS* rs, int axis, bool to_device, std::int32_t length) {
  if (!rs) return 0;
  const Axis a = AxisOf(*rs, axis);
  // SetAxis stores scales of 1.0 for this mode, so without the check a length would come back
  // unchanged instead of as 0.
  if (a.mode == kAxisModeNone) return 0;
  return FloorToInt((to_device ? a.device_per_logical : a.logical_per_device) * length);
}

// C++ division drops the fraction toward zero, so a negative inexact quotient is one too high: -7
// / 2 gives -3 and is stepped to -4. The divisor must be positive; MapAxisRangeExact passes a
// magnitude and refuses 0.
Wide FloorDiv(Wide n, Wide d) {
  Wide q = n / d;
  if (n % d != 0 && n < 0) --q;
  return q;
}

Wide CeilDiv(Wide n, Wide d) {
  Wide q = n / d;
  if (n % d != 0 && n > 0) ++q;
  return q;
}

// Sets one axis's extents, mode and scales.
void SetAxis(AXISMODE& mode, double& logical_per_device, double& device_per_logical, std::int32_t logical,
             std::int32_t device) {
  mode = ComputeAxisMode(logical, device);
  // Mode none has to be caught here because one of its extents is 0 and would become a divisor
  // below. The scales are magnitudes; the mode alone carries the direction.
  if (mode == kAxisModeNone || mode == kAxisModeEqual || mode == kAxisModeNegated) {
    logical_per_device = device_per_logical = 1.0;
  } else {
    logical_per_device = std::fabs(static_cast<double>(logical) / static_cast<double>(device));
    device_per_logical = std::fabs(static_cast<double>(device) / static_cast<double>(logical));
  }
}

// The signed inclusive size of an edge pair: one more than the difference, away from 0.
bool SignedSize(std::int32_t from, std::int32_t to, bool zero_goes_up, std::int32_t& size) {
  // Edges 0 to 9 give 10 and 9 to 0 give -10. Equal edges give 1 or -1 as zero_goes_up says, so
  // the size is never 0. A span too wide for 32 bits is refused and size is left alone.
  const std::int64_t difference = std::int64_t{to} - from;
  const std::int64_t value =
      difference > 0 || (difference == 0 && zero_goes_up) ? difference + 1 : difference - 1;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  size = static_cast<std::int32_t>(value);
  return true;
}

bool RangeOfRect(RRECT& out, RRECT* remainders, const _tag_RS& rs, const RRECT& rect, bool to_device) {
  for (int axis = 0; axis < 2; ++axis) {
    const Axis a = AxisOf(rs, axis);
    // Each axis reads its two edges before it writes its results, so out may be the same object as
    // rect.
    const std::int32_t lo = axis == 0 ? rect.left : rect.bottom;
    const std::int32_t hi = axis == 0 ? rect.right : rect.top;
    AxisRange range{};
    // The output side's extent is the numerator and the input side's the denominator, so the two
    // directions swap extents and origins. If y is refused after x succeeded, out already holds
    // new x edges.
    const bool mapped = to_device ? MapAxisRangeExact(a.mode, a.device_extent, a.logical_extent,
                                                      a.device_origin, a.logical_origin, lo, hi, range)
                                  : MapAxisRangeExact(Reversed(a.mode), a.logical_extent, a.device_extent,
                                                      a.logical_origin, a.device_origin, lo, hi, range);
    if (!mapped) return false;
    (axis == 0 ? out.left : out.bottom) = range.lo;
    (axis == 0 ? out.right : out.top) = range.hi;
    if (remainders) {
      (axis == 0 ? remainders->left : remainders->bottom) = range.lo_remainder;
      (axis == 0 ? remainders->right : remainders->top) = range.hi_remainder;
    }
  }
  return true;
}

}  // namespace

AXISMODE ComputeAxisMode(std::int32_t logical, std::int32_t device) {
  if (logical == 0 || device == 0) return kAxisModeNone;
  if (logical == device) return kAxisModeEqual;
  // Both sides are widened before the negation because the negative of INT32_MIN does not fit in
  // 32 bits.
  if (std::int64_t{logical} == -std::int64_t{device}) return kAxisModeNegated;
  if (logical > 0) return device > 0 ? kAxisModeScaled : kAxisModeScaledDeviceNegative;
  return device > 0 ? kAxisModeScaledLogicalNegative : kAxisModeScaledBothNegative;
}

bool MapAxisRangeExact(AXISMODE mode, std::int32_t numerator_extent, std::int32_t denominator_extent,
                       std::int32_t out_origin, std::int32_t in_origin, std::int32_t lo, std::int32_t hi,
                       AxisRange& out) {
  const Wide n = std::llabs(numerator_extent), d = std::llabs(denominator_extent);
  if (d == 0 || mode == kAxisModeNone || mode > kAxisModeScaledBothNegative) return false;
  // The range has to run the way its input axis runs: upward for a positive input extent, downward
  // for a negative one. The equal and negated modes take either order.
  if ((mode == kAxisModeScaled || mode == kAxisModeScaledDeviceNegative) && hi < lo) return false;
  if ((mode == kAxisModeScaledLogicalNegative || mode == kAxisModeScaledBothNegative) && hi > lo)
    return false;
  // 64 bits would not be enough: with b + 1 = 2^32 and n = 2^31 the product is 2^63, one past the
  // largest signed value.
  const Wide a = Wide{lo} - in_origin, b = Wide{hi} - in_origin;
  Wide low_num = 0, high_num = 0, low = 0, high = 0;
  switch (mode) {
    case kAxisModeEqual:
      low = a, high = b;
      break;
    case kAxisModeNegated:
      low = -a, high = -b;
      break;
    case kAxisModeScaled:
      // Cell b fills the output from b * n / d up to, but not including, (b + 1) * n / d, and the
      // - 1 keeps the next pixel out. With n = 25, d = 10 and both ends 3, low is 75 / 10 = 7
      // remainder 5 and high is 99 / 10 = 9 remainder 9.
      low_num = n * a, high_num = (b + 1) * n - 1;
      low = FloorDiv(low_num, d), high = FloorDiv(high_num, d);
      break;
    case kAxisModeScaledDeviceNegative:
      // Negating the numerators and rounding up mirrors the scaled case: the same input gives -75
      // and -99, hence -7 and -9. The output then runs downward, with lo above hi.
      low_num = -n * a, high_num = -((b + 1) * n - 1);
      low = CeilDiv(low_num, d), high = CeilDiv(high_num, d);
      break;
    case kAxisModeScaledLogicalNegative:
      // The input runs downward, so a = b = -3 gives 75 and (1 + 3) * 25 - 1 = 99, the same
      // numerators as offset 3 in the scaled case.
      low_num = -n * a, high_num = (1 - b) * n - 1;
      low = FloorDiv(low_num, d), high = FloorDiv(high_num, d);
      break;
    default:  // both negative
      low_num = n * a, high_num = -((1 - b) * n - 1);
      low = CeilDiv(low_num, d), high = CeilDiv(high_num, d);
      break;
  }
  const bool exact = mode == kAxisModeEqual || mode == kAxisModeNegated;
  const Wide lo_out = low + out_origin, hi_out = high + out_origin;
  // Both ends are checked before either is stored, so a refused range leaves out untouched.
  if (lo_out < INT32_MIN || lo_out > INT32_MAX || hi_out < INT32_MIN || hi_out > INT32_MAX) return false;
  out.lo = static_cast<std::int32_t>(lo_out);
  out.hi = static_cast<std::int32_t>(hi_out);
  // A remainder is smaller in magnitude than d, so it fits in 32 bits. It is never negative where
  // the division rounded down and never positive where it rounded up; DevRectToInnerLogRect reads
  // the direction from that sign.
  out.lo_remainder = exact ? 0 : static_cast<std::int32_t>(low_num - low * d);
  out.hi_remainder = exact ? 0 : static_cast<std::int32_t>(high_num - high * d);
  return true;
}

bool LogRectToLargestDevRectRem(RRECT& out, RRECT* remainders, const _tag_RS& rs, const RRECT& rect) {
  return RangeOfRect(out, remainders, rs, rect, true);
}

bool DevRectToLargestLogRectRem(RRECT& out, RRECT* remainders, const _tag_RS& rs, const RRECT& rect) {
  return RangeOfRect(out, remainders, rs, rect, false);
}

// Takes the covering rectangle and pulls in each edge whose cell is cut, as the remainders show.
// With logical 10 and device 25, pixels 4 to 12 touch cells 1 to 5, but cell 1 starts at 2.5 and
// cell 5 needs pixel 14, so the answer is 2 to 4.
bool DevRectToInnerLogRect(RRECT& out, const _tag_RS& rs, const RRECT& rect) {
  RRECT remainders{};
  if (!DevRectToLargestLogRectRem(out, &remainders, rs, rect)) return false;
  // The edges step in 64 bits; an edge stepped off the 32-bit plane has no answer.
  auto inward_start = [](std::int32_t edge, std::int32_t remainder) -> std::int64_t {
    return std::int64_t{edge} + (remainder > 0) - (remainder < 0);
  };
  // A partly covered cell at the far end is dropped; the test on the device extent keeps a
  // cell that misses only by the rounding of its last pixel.
  auto inward_end = [](std::int32_t edge, std::int32_t remainder, AXISMODE mode,
                       std::int32_t device_extent) -> std::int64_t {
    // The largest possible remainder means that the next pixel would begin a new cell, so this one
    // is complete: with logical 10 and device 25, pixel 14 gives 149 = 5 * 25 + 24 and cell 5
    // stays.
    if (std::llabs(remainder) >= std::llabs(device_extent) - 1) return edge;
    if (remainder >= 1) return std::int64_t{edge} - 1;
    // A remainder of 0 can still mean a cut cell but has no sign, so the mode tells which way to
    // step. With logical 2 and device 5, pixel 2 gives 3 * 2 - 1 = 5, which is cell 1 remainder 0;
    // that cell runs to pixel 4, so the edge drops to 0.
    if (mode == kAxisModeScaled || mode == kAxisModeScaledDeviceNegative) return std::int64_t{edge} - 1;
    if (remainder < 0 || mode == kAxisModeScaledLogicalNegative || mode == kAxisModeScaledBothNegative)
      return std::int64_t{edge} + 1;
    return edge;
  };
  const std::int64_t left = inward_start(out.left, remainders.left);
  const std::int64_t bottom = inward_start(out.bottom, remainders.bottom);
  const std::int64_t right = inward_end(out.right, remainders.right, rs.axis_mode_x, rs.device_extent_x);
  const std::int64_t top = inward_end(out.top, remainders.top, rs.axis_mode_y, rs.device_extent_y);
  for (const std::int64_t edge : {left, bottom, right, top})
    if (edge != Clamp32(edge)) return false;
  // A rectangle too small to hold a whole cell still answers true, with the start edge past the
  // end edge, so callers have to test for an empty result.
  out = RRECT{std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
  return true;
}

bool LogCoordToDevCoord(std::int32_t& out, std::int32_t* remainder, std::int32_t* scaled, const _tag_RS& rs,
                        std::int32_t value, int axis) {
  const Axis a = AxisOf(rs, axis);
  AxisRange range{};
  // Passing the value as both ends meets the order rule of each mode. The low end is the near edge
  // of the cell, not its centre: with logical 10 and device 25, offset 3 gives 7 remainder 5,
  // where LogToDev gives 8.
  if (!MapAxisRangeExact(a.mode, a.device_extent, a.logical_extent, a.device_origin, a.logical_origin, value,
                         value, range)) {
    return false;
  }
  out = range.lo;
  if (remainder) *remainder = range.lo_remainder;
  if (scaled) *scaled = Clamp32(Wide{a.device_extent} * (Wide{value} - a.logical_origin));
  return true;
}

POINT LogToDev(const _tag_RS& rs, POINT point) {
  return {LogToDevAxis(rs, 0, point.x), LogToDevAxis(rs, 1, point.y)};
}

POINT DevToLog(const _tag_RS& rs, POINT point) {
  return {DevToLogAxis(rs, 0, point.x), DevToLogAxis(rs, 1, point.y)};
}

}  // namespace rip

using rip::DevToLog;
using rip::LogToDev;

extern "C" RIP_API int32_t RIPSetMapMode(_tag_RS* rs, int32_t log_x, int32_t log_y, int32_t dev_x,
                                         int32_t dev_y) {
  if (!rs) return 0;
  rs->logical_extent_x = log_x;
  rs->logical_extent_y = log_y;
  rs->device_extent_x = dev_x;
  rs->device_extent_y = dev_y;
  rip::SetAxis(rs->axis_mode_x, rs->logical_per_device_x, rs->device_per_logical_x, log_x, dev_x);
  rip::SetAxis(rs->axis_mode_y, rs->logical_per_device_y, rs->device_per_logical_y, log_y, dev_y);
  return rs->axis_mode_x != kAxisModeNone && rs->axis_mode_y != kAxisModeNone ? 1 : 0;
}

extern "C" RIP_API void RIPGetMapMode(const _tag_RS* rs, int32_t* log_x, int32_t* log_y, int32_t* dev_x,
                                      int32_t* dev_y) {
  if (!rs) return;
  if (log_x) *log_x = rs->logical_extent_x;
  if (log_y) *log_y = rs->logical_extent_y;
  if (dev_x) *dev_x = rs->device_extent_x;
  if (dev_y) *dev_y = rs->device_extent_y;
}

extern "C" RIP_API void RIPSetContextMap(_tag_RS* rs, const RRECT* dev_rect, const RRECT* log_rect,
                                         int32_t one_row_up) {
  if (!rs || !dev_rect || !log_rect) return;
  int32_t dev_x = 0, dev_y = 0, log_x = 0, log_y = 0;
  // The sizes are worked out before the render state is written, so a rectangle too wide to
  // measure leaves the old map in force.
  if (!rip::SignedSize(dev_rect->left, dev_rect->right, true, dev_x) ||
      !rip::SignedSize(dev_rect->bottom, dev_rect->top, true, dev_y) ||
      !rip::SignedSize(log_rect->left, log_rect->right, true, log_x) ||
      !rip::SignedSize(log_rect->bottom, log_rect->top, one_row_up != 0, log_y)) {
    return;
  }
  RIPSetMapMode(rs, log_x, log_y, dev_x, dev_y);
  // With device bottom 99 and top 0 the extent is -100, and logical 0 to 9 gives 10; row 0 then
  // maps to 99 - 5 = 94 and row 9 to 99 - 95 = 4.
  rs->device_origin = {dev_rect->left, dev_rect->bottom};
  rs->logical_origin = {log_rect->left, log_rect->bottom};
}

extern "C" RIP_API int32_t RIPCopyMappingMode(_tag_RS* dst, const _tag_RS* src) {
  if (!dst || !src) return 0;
  // Mode and scales are worked out again from the extents. The answer is 1 even when a zero extent
  // leaves an axis unmapped.
  RIPSetMapMode(dst, src->logical_extent_x, src->logical_extent_y, src->device_extent_x,
                src->device_extent_y);
  dst->logical_origin = src->logical_origin;
  dst->device_origin = src->device_origin;
  return 1;
}

extern "C" RIP_API void RIPSetLogOriginPoint(POINT* old_out, _tag_RS* rs, const POINT* point) {
  if (!rs || !point) return;
  // The old origin is written before the new one is read, so old_out and point have to be
  // different objects. The scales do not depend on the origin and need no update.
  if (old_out) *old_out = rs->logical_origin;
  rs->logical_origin = *point;
}

extern "C" RIP_API void RIPGetLogOriginPoint(POINT* out, const _tag_RS* rs) {
  if (out && rs) *out = rs->logical_origin;
}

extern "C" RIP_API void RIPSetDevOriginPoint(POINT* old_out, _tag_RS* rs, const POINT* point) {
  if (!rs || !point) return;
  if (old_out) *old_out = rs->device_origin;
  rs->device_origin = *point;
}

extern "C" RIP_API void RIPGetDevOriginPoint(POINT* out, const _tag_RS* rs) {
  if (out && rs) *out = rs->device_origin;
}

extern "C" RIP_API void RIPLogPtToDevPt(POINT* out, const _tag_RS* rs, const POINT* point) {
  if (out && rs && point) *out = LogToDev(*rs, *point);
}

extern "C" RIP_API void RIPDevPtToLogPt(POINT* out, const _tag_RS* rs, const POINT* point) {
  if (out && rs && point) *out = DevToLog(*rs, *point);
}

extern "C" RIP_API int32_t RIPLogToDevPoints(POINT* out, const _tag_RS* rs, const POINT* points,
                                             int32_t count) {
  if (!out || !rs || !points || count < 1) return 0;
  // out may be the same array as points, since each point is passed by value and replaced only
  // after it is mapped.
  for (int32_t i = 0; i < count; ++i) out[i] = LogToDev(*rs, points[i]);
  return 1;
}

extern "C" RIP_API int32_t RIPDevToLogPoints(POINT* out, const _tag_RS* rs, const POINT* points,
                                             int32_t count) {
  if (!out || !rs || !points || count < 1) return 0;
  for (int32_t i = 0; i < count; ++i) out[i] = DevToLog(*rs, points[i]);
  return 1;
}

extern "C" RIP_API int32_t RIPLogHIntToDevInt(const _tag_RS* rs, int32_t length) {
  return rip::MapLength(rs, 0, true, length);
}
extern "C" RIP_API int32_t RIPLogVIntToDevInt(const _tag_RS* rs, int32_t length) {
  return rip::MapLength(rs, 1, true, length);
}
extern "C" RIP_API int32_t RIPDevHIntToLogInt(const _tag_RS* rs, int32_t length) {
  return rip::MapLength(rs, 0, false, length);
}
extern "C" RIP_API int32_t RIPDevVIntToLogInt(const _tag_RS* rs, int32_t length) {
  return rip::MapLength(rs, 1, false, length);
}

extern "C" RIP_API void RIPLogRectToDevRect(RRECT* out, const _tag_RS* rs, const RRECT* rect) {
  if (!out || !rs || !rect) return;
  // Two opposite corners go through their cell centres and keep their roles, so on a flipped axis
  // the edges come out reversed. With logical 10, device 25 and zero origins, cells 0 to 3 give 1
  // to 8, where the covering conversion gives 0 to 9.
  const POINT p0 = LogToDev(*rs, {rect->left, rect->bottom}), p1 = LogToDev(*rs, {rect->right, rect->top});
  *out = {p0.x, p1.y, p1.x, p0.y};
}

extern "C" RIP_API void RIPDevRectToLogRect(RRECT* out, const _tag_RS* rs, const RRECT* rect) {
  if (!out || !rs || !rect) return;
  const POINT p0 = DevToLog(*rs, {rect->left, rect->bottom}), p1 = DevToLog(*rs, {rect->right, rect->top});
  *out = {p0.x, p1.y, p1.x, p0.y};
}

extern "C" RIP_API void RIPLogPosSizeToDevRect(RRECT* out, const _tag_RS* rs, int32_t x, int32_t y,
                                               int32_t width, int32_t height) {
  if (!out || !rs) return;
  const int32_t x0 = rip::LogToDevAxis(*rs, 0, x), y0 = rip::LogToDevAxis(*rs, 1, y);
  // The last cell is x + width - 1, added in 64 bits so that the sum cannot wrap. Minimum and
  // maximum then put left before right and bottom before top on a flipped axis too.
  const int32_t x1 = rip::LogToDevAxis(*rs, 0, std::int64_t{x} + width - 1);
  const int32_t y1 = rip::LogToDevAxis(*rs, 1, std::int64_t{y} + height - 1);
  *out = {std::min(x0, x1), std::max(y0, y1), std::max(x0, x1), std::min(y0, y1)};
}

extern "C" RIP_API void RIPDevRectToLogPosSize(const _tag_RS* rs, int32_t* x, int32_t* y, int32_t* width,
                                               int32_t* height, const RRECT* dev_rect) {
  if (!rs || !x || !y || !width || !height || !dev_rect) return;
  // The position is the smaller logical corner and the size counts both end cells. On an unmapped
  // axis both corners fall on the logical origin, so the size is 1.
  const POINT p0 = DevToLog(*rs, {dev_rect->left, dev_rect->bottom});
  const POINT p1 = DevToLog(*rs, {dev_rect->right, dev_rect->top});
  *x = std::min(p0.x, p1.x);
  *y = std::min(p0.y, p1.y);
  *width = rip::Clamp32(static_cast<std::int64_t>(std::llabs(std::int64_t{p1.x} - p0.x)) + 1);
  *height = rip::Clamp32(static_cast<std::int64_t>(std::llabs(std::int64_t{p1.y} - p0.y)) + 1);
}

extern "C" RIP_API int32_t RIPLogRectToLargestDevRect(RRECT* out, const _tag_RS* rs, const RRECT* rect) {
  return out && rs && rect && rip::LogRectToLargestDevRectRem(*out, nullptr, *rs, *rect) ? 1 : 0;
}

extern "C" RIP_API int32_t RIPDevRectToLargestLogRect(RRECT* out, const _tag_RS* rs, const RRECT* rect) {
  return out && rs && rect && rip::DevRectToLargestLogRectRem(*out, nullptr, *rs, *rect) ? 1 : 0;
}
