/*
 * Splits a line into humps one sample at a time and rebuilds it with their flanks moved, and picks
 * the lane kernels by processor level. Both line filters copy the input to the output, then loop
 * over the scan, which carries p and m forward from hump to hump. The input is still read after
 * output is written, so the two buffers must not overlap.
 */
#include "mask/soft/hump_lines.h"

#include <algorithm>

#include "mask/simd/hump_lanes.h"
#include "platform/simd/simd_kernels.h"

namespace rip {

constinit const HumpLineKernels kSse2HumpLineKernels = {&ScanHumpLanes<16>, &GrowLineLanes<16>,
                                                        &ShrinkLineLanes<16>};

const HumpLineKernels& ActiveHumpLineKernels() {
  return ActiveSimd().level == SimdLevel::kAvx2 ? kAvx2HumpLineKernels : kSse2HumpLineKernels;
}

bool ScanHumpPlain(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, Hump& hump) {
  while (m > 0 && line[p] == 0) ++p, --m;
  if (m == 0) return false;
  const auto consume = [&] { ++p, --m; };
  // The last sample has no successor and reuses d1, so a drop there counts as a fall, not a dip.
  const auto step_after = [&](std::int32_t v, std::int32_t d1) { return m > 1 ? line[p + 1] - v : d1; };
  hump.start = p;
  std::int32_t cur = line[p];
  std::int64_t peak = p;
  bool half = false;
  // Rising: a plateau puts the peak in its middle; a one-sample dip that rises again counts
  // as level.
  while (m > 0) {
    const std::int32_t v = line[p], d1 = v - cur, d2 = step_after(v, d1);
    // In 9 7 8 the 7 has d1 = -2 but d2 = 1, so the rise goes on with cur still 9.
    if (d1 < 0 && d2 <= 0) {
      cur = v;
      break;
    }
    if (d1 > 0) {
      peak = p, half = false, cur = v;
    } else {
      // Every second level sample moves the peak one place: in 3 7 7 7 it is set at place 1 and
      // ends at 2.
      if (half) ++peak;
      half = !half;
    }
    consume();
    // Only a lone zero before a rise gets here, as in 5 0 3; cur = 0 then skips the falling loop.
    if (v == 0) {
      cur = 0;
      break;
    }
    if (m == 0) cur = v;
  }
  // Falling, counting the level samples since the last drop.
  std::int64_t flat = 0;
  while (m > 0 && cur != 0 && FallBySample(line, p, m, cur, flat)) {
  }
  std::int64_t zeros_end;
  CloseHump<0>(line, p, m, cur, flat, peak, hump, zeros_end);
  return true;
}

void GrowLinePlain(const std::uint8_t* line, std::uint8_t* out, std::int64_t n, std::int64_t d) {
  std::copy(line, line + n, out);
  std::int64_t low = 0, p = 0, m = n;
  Hump h;
  while (m > 0 && ScanHumpPlain(line, p, m, h)) {
    GrowHumpPlain(line, out, h, d, low, h.next - 1);
    low = h.next;
  }
}

void ShrinkLinePlain(const std::uint8_t* line, std::uint8_t* out, std::int64_t n, std::int64_t d) {
  std::copy(line, line + n, out);
  std::int64_t p = 0, m = n;
  bool gap_before = true;
  Hump h;
  while (m > 0 && ScanHumpPlain(line, p, m, h)) {
    const bool gap_after = m <= 0 || h.end + 1 != h.next;
    ShrinkHumpPlain(line, out, h, d, gap_before ? 0 : line[h.start], gap_after ? 0 : line[h.end]);
    gap_before = gap_after;
  }
  // Capped at n so that neither fill leaves a line shorter than d.
  const std::int64_t edge = std::min(d, n);
  std::fill(out, out + edge, std::uint8_t{0});
  std::fill(out + (n - edge), out + n, std::uint8_t{0});
}

}  // namespace rip
