// The double-precision geometry that the rasterizer contexts share: cubic Béziers cut where
// x or y turns (every piece then monotonic in both), flattened into segments by adaptive
// halving, walked by forward-difference steppers whose parameter step adapts to a target, and
// segments clipped to a rectangle of doubles. Pure computation on the caller's arrays.
#pragma once

#include <cstdint>
#include <span>

#include "rip/types.h"

namespace rip {

// The most pieces a monotonic cut gives, and the points of their chain (piece k is points 3k
// to 3k + 3).
inline constexpr int kMaxMonotonicPieces = 5;
inline constexpr int kMaxMonotonicChain = 16;

// The roots in (0, 1) of a + 2bt + 3ct^2, ascending; answers how many (0 to 2).
int CubicDerivativeRoots(double roots[2], double a, double b, double c);

// The chain of the cubic cut at the ascending parameters (each in (0, 1)): params.size() + 1
// pieces, 3 * params.size() + 4 points.
void SplitCubicAtParameters(const DPOINT points[4], std::span<const double> params, DPOINT* chain);

// The chain of the cubic cut at every parameter where its x or y turns; answers the pieces.
int CubicMonotonicSplit(const DPOINT points[4], DPOINT chain[kMaxMonotonicChain]);

// The polyline of the cubic by adaptive halving, P0 first and P3 last, into out (room for
// max_segments + 1 points); answers its segments: between 8 (fewer when max_segments is
// smaller) and max_segments, a power of two that bounds the halving. 0 for max_segments < 1.
int FlattenCubic(const DPOINT points[4], DPOINT* out, int max_segments);

// One axis of a forward-difference walk: the value and its three differences for the current
// parameter step, and the direction of the curve's end from its start (+1, -1 or 0).
struct AxisStepper {
  double value;
  double d1;
  double d2;
  double d3;
  double direction;
};

// The step of an axis halved: the differences of the walk at half the parameter step.
inline void HalveStep(AxisStepper& s) {
  s.d3 = s.d3 / 8;
  s.d2 = s.d2 / 4 - s.d3;
  s.d1 = (s.d1 - s.d2) / 2;
}

// The step of an axis tripled.
inline void TripleStep(AxisStepper& s) {
  s.d1 = 3 * (s.d1 + s.d2) + s.d3;
  s.d2 = 9 * (s.d2 + 2 * s.d3);
  s.d3 = 27 * s.d3;
}

// One step along an axis.
inline void TakeStep(AxisStepper& s) {
  s.value += s.d1;
  s.d1 += s.d2;
  s.d2 += s.d3;
}

// How far a walk has come along the parameter, and its step.
struct CubicParameter {
  double t;
  double dt;
};

// Sets up the walk of a cubic at a step of 1/32 and answers the stepper of the axis that leads
// it. With a clip, the walk first advances to one pixel outside the clip's sides (the x range,
// then the y range) and `entered` says whether it started there already; null when the curve
// starts beyond the clip's top or bottom and moves away from it.
AxisStepper* CubicStepperSetUp(const DPOINT points[4], AxisStepper& xs, AxisStepper& ys,
                               CubicParameter& param, const DRECT* clip, int* entered);

// Adapts the step so that one step of `control` lands within 0.3 of `target`, then takes it on
// both axes. The step never passes the end of the curve, and the adaptation gives up after a
// bounded number of tries with the step it has.
void AdvanceCubicStepper(AxisStepper& control, AxisStepper& other, CubicParameter& param, double target);

// 1 above (y >= top), else 2 below (y < bottom); plus 4 right (x >= right), else 8 left.
std::uint32_t OutcodeDRect(const DRECT& rect, DPOINT p);

// Keeps the part of [t0, t1] where d t >= n; false when none is left.
bool ClipParameter(double d, double n, double& t0, double& t1);

// Clips the segment to left <= x < right and bottom <= y < top (within 1e-6 of the far sides);
// false when nothing is left. keep0 and keep1 say whether each end stayed where it was.
bool ClipSegmentToDRect(const DRECT& rect, DPOINT& p0, DPOINT& p1, bool& keep0, bool& keep1);

}  // namespace rip
