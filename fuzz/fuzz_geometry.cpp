// Rectangles, segments and mappings from any 32-bit values a host may pass. Besides the
// sanitizers' checks, every answer must lie where its function says it does.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/mapping.h"
#include "rip/render_state.h"
#include "rip/types.h"

namespace {

// Feeds raw 32-bit values from the input to the rectangle, clipping and coordinate-mapping
// functions and traps when a result lies outside its bounds. The two rectangles and two points
// read first are reused throughout, then a render state is set up for the mapping calls. Those
// mapping results are not compared with anything, so they rely on the sanitizers alone.
struct Reader {
  const uint8_t* data;
  size_t size;
  int32_t Next() {
    int32_t value = 0;
    // A short tail is padded with zero bytes and an empty input yields 0, so any input length
    // gives a full set of values.
    const size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
  // A braced list is evaluated left to right, so the four reads have a fixed order.
  RRECT Rect() { return {Next(), Next(), Next(), Next()}; }
  POINT Point() { return {Next(), Next()}; }
};

void Check(bool truth) {
  if (!truth) __builtin_trap();
}

bool Within(const RRECT& outer, const POINT& p) { return RIPRPtInRRect(&outer, &p) == 1; }

bool Inside(const RRECT& outer, const RRECT& inner) {
  // The y axis points up here: bottom is the smaller edge and top the larger.
  return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
         inner.top <= outer.top;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const RRECT a = in.Rect(), b = in.Rect();
  const POINT p0 = in.Point(), p1 = in.Point();

  RRECT out{};
  if (RIPIntersectRRect(&out, &a, &b)) Check(Inside(a, out) && Inside(b, out));
  if (RIPSubtractRRect(&out, &a, &b)) Check(Inside(a, out));
  // The check is skipped for an empty first rectangle, which the union need not contain.
  if (RIPUnionRRect(&out, &a, &b) && !RIPIsRRectEmpty(&a)) Check(Inside(out, a));
  RRECT moved = a;
  RIPOffsetRRect(&moved, p0.x, p0.y);
  RIPInflateRRect(&moved, p1.x, p1.y);

  POINT q0{}, q1{};
  if (RIPClipLineToRRect(&q0, &q1, &p0, &p1, &a)) Check(Within(a, q0) && Within(a, q1));

  _tag_RS* rs = RIPCreateRS();
  if (!rs) return 0;
  RIPSetMapMode(rs, in.Next(), in.Next(), in.Next(), in.Next());
  const POINT origin = in.Point();
  RIPSetLogOriginPoint(nullptr, rs, &origin);
  RIPSetDevOriginPoint(nullptr, rs, &p1);
  RIPSetContextMap(rs, &a, &b, in.Next());
  POINT point{};
  RIPLogPtToDevPt(&point, rs, &p0);
  // Source and destination are the same point, so the call must cope with writing over its own
  // input.
  RIPDevPtToLogPt(&point, rs, &point);
  RIPLogRectToDevRect(&out, rs, &a);
  RIPLogPosSizeToDevRect(&out, rs, p0.x, p0.y, p1.x, p1.y);
  int32_t x = 0, y = 0, w = 0, h = 0;
  RIPDevRectToLogPosSize(rs, &x, &y, &w, &h, &b);
  RIPLogHIntToDevInt(rs, p0.x);
  RIPDevVIntToLogInt(rs, p0.y);
  RIPLogRectToLargestDevRect(&out, rs, &b);
  RIPDevRectToLargestLogRect(&out, rs, &b);
  rip::DevRectToInnerLogRect(out, *rs, b);
  int32_t device = 0, remainder = 0, scaled = 0;
  rip::LogCoordToDevCoord(device, &remainder, &scaled, *rs, p0.x, p0.y & 1);
  RIPDestroyRS(rs);
  return 0;
}
