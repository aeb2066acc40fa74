/*
 * Evaluates, measures and cuts the cubic edges of Coons patches, and cuts whole patches in two.
 * The control points form a ring, P0 to P11 with P12 repeating P0, and edge e is stored from point
 * 3e on. Corner 1 has the low u and v; u grows towards corner 2 and v towards corner 0. A patch
 * cut splits two opposite edges with SplitCubic and joins the cut points by a curve from
 * CoonsIsoControls, so both parts are patches of the same form.
 */
#include "raster/coons/coons_patch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/saturate.h"

namespace rip {
namespace {

DPOINT Lerp(DPOINT a, DPOINT b, double t) { return {(1.0 - t) * a.x + t * b.x, (1.0 - t) * a.y + t * b.y}; }

std::uint8_t RoundedChannel(double value) { return std::uint8_t(std::clamp(RoundToInt(value), 0, 255)); }

// The colour of a cut at t: truncated at a halving, rounded elsewhere.
PatchColor CutColor(const PatchColor& a, const PatchColor& b, double t) {
  // SplitCoonsPatch passes 0.5 literally, so the exact comparison is enough to choose the
  // truncating path for it.
  return t == 0.5 ? HalveColor(a, b) : LerpColor(a, b, t);
}

double Distance(DPOINT a, DPOINT b) { return std::hypot(b.x - a.x, b.y - a.y); }
double SquaredDistance(DPOINT a, DPOINT b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return dx * dx + dy * dy;
}

std::int32_t ClampToInt32(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Takes the same steps as SplitCubic, so the point at t is the very point where a cut at t falls.
DPOINT EvalCubic(const DPOINT q[4], double t) {
  const DPOINT a = Lerp(q[0], q[1], t), b = Lerp(q[1], q[2], t), c = Lerp(q[2], q[3], t);
  return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
}

// Repeated interpolation yields both halves at once. A coordinate running 0, 0, 8, 8 and cut at
// 0.5 gives 0, 0, 2, 4 and 4, 6, 8, 8.
void SplitCubic(const DPOINT q[4], double t, DPOINT first[4], DPOINT second[4]) {
  const DPOINT a = Lerp(q[0], q[1], t), b = Lerp(q[1], q[2], t), c = Lerp(q[2], q[3], t);
  const DPOINT d = Lerp(a, b, t), e = Lerp(b, c, t);
  const DPOINT middle = Lerp(d, e, t);
  const DPOINT q0 = q[0], q3 = q[3];  // q may alias first or second
  first[0] = q0;
  first[1] = a;
  first[2] = d;
  first[3] = middle;
  second[0] = middle;
  second[1] = e;
  second[2] = c;
  second[3] = q3;
}

// With across_u the curve holds u fixed and runs from edge 1 to edge 3; otherwise it holds v fixed
// and runs from edge 0 to edge 2. `start` and `end` must be the points of those edges at t.
void CoonsIsoControls(const CoonsPatch& patch, bool across_u, double t, DPOINT start, DPOINT end,
                      DPOINT& first, DPOINT& second) {
  const DPOINT* p = patch.points;
  // The two sides the iso-curve runs between, in the direction of the curve, and the bilinear
  // corners beneath its ends.
  const DPOINT d1_1 = across_u ? p[2] : p[4], d1_2 = across_u ? p[1] : p[5];
  const DPOINT d2_1 = across_u ? p[7] : p[11], d2_2 = across_u ? p[8] : p[10];
  const DPOINT s0 = across_u ? Lerp(p[3], p[6], t) : Lerp(p[3], p[0], t);
  const DPOINT s1 = across_u ? Lerp(p[0], p[9], t) : Lerp(p[6], p[9], t);
  // These are the offsets of the curve's ends from the straight blend of the corners. Between the
  // ends the offset changes linearly, which in cubic form puts its controls at one and two thirds:
  // 6 at the start and 0 at the end move the first control by 4 and the second by 2.
  const DPOINT e0{start.x - s0.x, start.y - s0.y}, e1{end.x - s1.x, end.y - s1.y};
  const auto control = [&](DPOINT a, DPOINT b, double w) {
    return DPOINT{(1.0 - t) * a.x + t * b.x + (1.0 - w) * e0.x + w * e1.x,
                  (1.0 - t) * a.y + t * b.y + (1.0 - w) * e0.y + w * e1.y};
  };
  first = control(d1_1, d2_1, kThird);
  second = control(d1_2, d2_2, kTwoThirds);
}

PatchParam LerpParam(const PatchParam& a, const PatchParam& b, double t) {
  if (t == 0.5) return {(a.u + b.u) * 0.5, (a.v + b.v) * 0.5};
  return {(1.0 - t) * a.u + t * b.u, (1.0 - t) * a.v + t * b.v};
}

// The sum is formed in int, so 255 + 255 does not wrap, and the shift drops the half: 11 and 14
// give 12. The model flag comes from `a`, so both colours must be in one model.
PatchColor HalveColor(const PatchColor& a, const PatchColor& b) {
  PatchColor out{};
  for (int k = 0; k < 4; ++k) out.channels[k] = std::uint8_t((a.channels[k] + b.channels[k]) >> 1);
  out.cmyk = a.cmyk;
  return out;
}

PatchColor LerpColor(const PatchColor& a, const PatchColor& b, double t) {
  PatchColor out{};
  for (int k = 0; k < 4; ++k) out.channels[k] = RoundedChannel((1.0 - t) * a.channels[k] + t * b.channels[k]);
  out.cmyk = a.cmyk;
  return out;
}

PatchColor BlendCornerColors(const CoonsPatch& patch, double s, double t) {
  const PatchColor* c = patch.colors;
  PatchColor out{};
  const int channels = c[0].cmyk ? 4 : 3;
  for (int k = 0; k < channels; ++k) {
    // At the centre, a channel of 200 at one corner and 0 at the others gives 50.
    out.channels[k] = RoundedChannel((1.0 - s) * ((1.0 - t) * c[1].channels[k] + t * c[0].channels[k]) +
                                     s * ((1.0 - t) * c[2].channels[k] + t * c[3].channels[k]));
  }
  out.cmyk = c[0].cmyk;
  return out;
}

// Edges 0 and 3 are turned round from their stored order, so that opposite edges run the same way
// and samples with equal index face each other.
CoonsEdge GetCoonsEdge(const CoonsPatch& patch, int edge) {
  const DPOINT* p = patch.points;
  // Each edge by its control points in the oriented direction and its two corners.
  static constexpr int kPoints[4][4] = {{3, 2, 1, 0}, {3, 4, 5, 6}, {6, 7, 8, 9}, {0, 11, 10, 9}};
  static constexpr int kCorners[4][2] = {{1, 0}, {1, 2}, {2, 3}, {0, 3}};
  CoonsEdge out{};
  for (int i = 0; i < 4; ++i) out.points[i] = p[kPoints[edge][i]];
  out.start_param = patch.params[kCorners[edge][0]];
  out.end_param = patch.params[kCorners[edge][1]];
  out.start_color = patch.colors[kCorners[edge][0]];
  out.end_color = patch.colors[kCorners[edge][1]];
  return out;
}

CoonsEdge GetCoonsIsoCurve(const CoonsPatch& patch, double t) {
  const DPOINT* p = patch.points;
  CoonsEdge out{};
  // t goes from edge 1 to edge 3, but edge 0 is stored from high v to low, hence 1 - t.
  out.points[0] = EvalCubic(p, 1.0 - t);
  out.points[3] = EvalCubic(p + 6, t);
  CoonsIsoControls(patch, false, t, out.points[0], out.points[3], out.points[1], out.points[2]);
  const PatchParam* params = patch.params;
  out.start_param = {(1.0 - t) * params[1].u + t * params[0].u, (1.0 - t) * params[1].v + t * params[0].v};
  out.end_param = {(1.0 - t) * params[2].u + t * params[3].u, (1.0 - t) * params[2].v + t * params[3].v};
  out.start_color = LerpColor(patch.colors[1], patch.colors[0], t);
  out.end_color = LerpColor(patch.colors[2], patch.colors[3], t);
  return out;
}

RRECT GetCoonsPatchBounds(const CoonsPatch& patch) {
  std::int64_t left = RoundToInt(patch.points[0].x), right = left;
  std::int64_t bottom = RoundToInt(patch.points[0].y), top = bottom;
  for (int i = 1; i < 12; ++i) {
    const std::int64_t x = RoundToInt(patch.points[i].x), y = RoundToInt(patch.points[i].y);
    left = std::min(left, x);
    right = std::max(right, x);
    bottom = std::min(bottom, y);
    top = std::max(top, y);
  }
  // The surface can leave the box of its boundary points because the corner blend is subtracted,
  // so each side moves out by about a tenth. A box from 0 to 1023 becomes -102 to 1125; an extent
  // of 10 or less gains nothing, as the division truncates. Working in 64 bits avoids overflow
  // before the clamp.
  const std::int64_t grow_x = (right - left + 1) * 102 / 1024;
  const std::int64_t grow_y = (top - bottom + 1) * 102 / 1024;
  return {ClampToInt32(left - grow_x), ClampToInt32(top + grow_y), ClampToInt32(right + grow_x),
          ClampToInt32(bottom - grow_y)};
}

// The result is in squared units, without square roots, and cannot be compared with
// CoonsEdgeLength: three legs of 3 in a straight line give 54 here and 9 there.
double CoonsEdgeMeasure(const DPOINT q[4]) {
  return 0.5 * (SquaredDistance(q[0], q[1]) + SquaredDistance(q[1], q[2]) + SquaredDistance(q[2], q[3]) +
                SquaredDistance(q[0], q[3]));
}

// The mean of the control polygon, which is no shorter than the curve, and the chord, which is no
// longer.
double CoonsEdgeLength(const DPOINT q[4]) {
  return 0.5 * (Distance(q[0], q[1]) + Distance(q[1], q[2]) + Distance(q[2], q[3]) + Distance(q[0], q[3]));
}

namespace {

// The cut across u at t: edge 1 is cut at t and edge 3 at 1 - t, and the iso-curve between the
// two cut points becomes edge 2 of the first part and, reversed, edge 0 of the second.
void SplitAcrossU(const CoonsPatch& patch, CoonsPatch& first, CoonsPatch& second, double t) {
  const CoonsPatch in = patch;  // first or second may be the patch itself
  const DPOINT* p = in.points;
  DPOINT low1[4], high1[4], high3[4], low3[4];
  SplitCubic(p + 3, t, low1, high1);
  // Edge 3 is stored against u, so it is cut at 1 - t and its high part comes out first.
  SplitCubic(p + 9, 1.0 - t, high3, low3);
  DPOINT q1, q2;
  CoonsIsoControls(in, true, t, low1[3], high3[3], q1, q2);
  const PatchParam param1 = LerpParam(in.params[1], in.params[2], t);
  const PatchParam param3 = LerpParam(in.params[0], in.params[3], t);
  const PatchColor color1 = CutColor(in.colors[1], in.colors[2], t);
  const PatchColor color3 = CutColor(in.colors[0], in.colors[3], t);

  // The copy keeps edge 0 and corners 0 and 1. low3 fills indices 9 to 12 and ends in P0, so the
  // ring stays closed.
  first = in;
  for (int i = 0; i < 4; ++i) first.points[3 + i] = low1[i];
  first.points[7] = q1;
  first.points[8] = q2;
  for (int i = 0; i < 4; ++i) first.points[9 + i] = low3[i];
  first.params[2] = param1;
  first.params[3] = param3;
  first.colors[2] = color1;
  first.colors[3] = color3;

  second = in;
  // The new edge runs from the cut on edge 3 back to the one on edge 1, so q2 comes before q1.
  // high3 ends in this same point and closes the ring at index 12.
  second.points[0] = high3[3];
  second.points[1] = q2;
  second.points[2] = q1;
  for (int i = 0; i < 4; ++i) second.points[3 + i] = high1[i];
  for (int i = 0; i < 4; ++i) second.points[9 + i] = high3[i];
  second.params[0] = param3;
  second.params[1] = param1;
  second.colors[0] = color3;
  second.colors[1] = color1;
}

// The cut across v at t: edges 0 and 2 are cut, and the iso-curve becomes edge 1 of the second
// part (the larger v) and, reversed, edge 3 of the first.
void SplitAcrossV(const CoonsPatch& patch, CoonsPatch& first, CoonsPatch& second, double t) {
  const CoonsPatch in = patch;
  const DPOINT* p = in.points;
  DPOINT high0[4], low0[4], low2[4], high2[4];
  SplitCubic(p, 1.0 - t, high0, low0);
  SplitCubic(p + 6, t, low2, high2);
  DPOINT q1, q2;
  CoonsIsoControls(in, false, t, low0[0], low2[3], q1, q2);
  const PatchParam param0 = LerpParam(in.params[1], in.params[0], t);
  const PatchParam param2 = LerpParam(in.params[2], in.params[3], t);
  const PatchColor color0 = CutColor(in.colors[1], in.colors[0], t);
  const PatchColor color2 = CutColor(in.colors[2], in.colors[3], t);

  first = in;
  for (int i = 0; i < 4; ++i) first.points[i] = low0[i];
  for (int i = 0; i < 4; ++i) first.points[6 + i] = low2[i];
  first.points[10] = q2;
  first.points[11] = q1;
  // P0 has moved to the cut on edge 0, so its repeat moves too. The second part keeps the old P0
  // and its repeat.
  first.points[12] = low0[0];
  first.params[0] = param0;
  first.params[3] = param2;
  first.colors[0] = color0;
  first.colors[3] = color2;

  second = in;
  for (int i = 0; i < 4; ++i) second.points[i] = high0[i];
  second.points[4] = q1;
  second.points[5] = q2;
  for (int i = 0; i < 4; ++i) second.points[6 + i] = high2[i];
  second.params[1] = param0;
  second.params[2] = param2;
  second.colors[1] = color0;
  second.colors[2] = color2;
}

}  // namespace

void SplitCoonsPatch(const CoonsPatch& patch, CoonsPatch& first, CoonsPatch& second, bool across_u) {
  if (across_u) {
    SplitAcrossU(patch, first, second, 0.5);
  } else {
    SplitAcrossV(patch, first, second, 0.5);
  }
}

// Cuts across u only. On a patch with u from 0 to 1, a t of 0.25 ends the first part at u = 0.25,
// where the second begins.
void SplitCoonsPatchAt(const CoonsPatch& patch, CoonsPatch& first, CoonsPatch& second, double t) {
  SplitAcrossU(patch, first, second, t);
}

}  // namespace rip
