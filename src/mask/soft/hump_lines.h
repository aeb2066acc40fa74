// The humps of a line of soft-mask samples, and the two line filters that move their flanks
// out (grow) or in (shrink). Each comes twice: the plain road, a sample at a time, which is the
// reference, and the lane road that the filters take (mask/simd/hump_lanes.h), which crosses
// level, rising, falling and empty stretches a register of bytes a step and moves flanks as
// whole runs of bytes, built for the baseline processor and for AVX2.
#pragma once

#include <cstdint>

namespace rip {

// One hump of a line: it rises from `start` to the peak and falls to `end`; the scan goes on
// at `next`, the places from end + 1 to next - 1 being this hump's share of the valley after it.
struct Hump {
  std::int64_t start, peak, end, next;
};

// Finds the next hump from `p` on, `m` being the samples left from p to the line's end; moves
// p and m to where the scan goes on. False when only zeros are left.
bool ScanHumpPlain(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, Hump& hump);

// Moves both flanks of every hump of the n samples of `line` out by d into `out`, between them
// the peak, each hump writing only within its own part of the valleys.
void GrowLinePlain(const std::uint8_t* line, std::uint8_t* out, std::int64_t n, std::int64_t d);

// Moves both flanks of every hump in by d, filling behind them with 0 next to a valley or the
// line's end and with the boundary value where two humps touch; then clears d places at each
// end of the line.
void ShrinkLinePlain(const std::uint8_t* line, std::uint8_t* out, std::int64_t n, std::int64_t d);

using ScanHumpFn = bool (*)(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, Hump& hump);
// The lane road of the line filters works in place; `scratch` holds n bytes of its own.
using HumpLineFn = void (*)(std::uint8_t* line, std::int64_t n, std::int64_t d, std::uint8_t* scratch);

// The lane road of one unit: the scan, growing and shrinking.
struct HumpLineKernels {
  ScanHumpFn scan;
  HumpLineFn grow, shrink;
};

// Sixteen bytes a step, and thirty-two (read only where the processor has AVX2).
extern const HumpLineKernels kSse2HumpLineKernels;
extern const HumpLineKernels kAvx2HumpLineKernels;

// The widest lane road the processor in force allows.
const HumpLineKernels& ActiveHumpLineKernels();

}  // namespace rip
