// The records of a Coons patch mesh and the geometry of one patch.
//
// A patch is bounded by four cubic edges through twelve control points that run once around
// it: edge e goes from corner e (point 3e) to corner e + 1 (point 3e + 3, point 12 being a copy
// of point 0). The corners carry the patch parameters P0 (0, 1), P3 (0, 0), P6 (1, 0) and
// P9 (1, 1), so edges 1 and 3 (the u edges) run along u and edges 0 and 2 (the v edges) along
// v. The colour inside is the bilinear blend of the four corner colours in (u, v).
#pragma once

#include <cstdint>

#include "core/avl_tree.h"
#include "rip/types.h"

namespace rip {

// The largest coordinate, in device pixels, that a mesh may reach: beyond it the halving of a
// patch would not end in a sensible depth, and products of coordinates would lose exactness.
inline constexpr double kCoonsCoordinateLimit = 1073741824.0;  // 2^30

struct PatchParam {
  double u;
  double v;
};

// Four channels: red, green, blue and 0 for RGB; cyan, magenta, yellow, black for CMYK.
struct PatchColor {
  std::uint8_t channels[4];
  std::int32_t cmyk;  // 1 for CMYK
};

struct CoonsPatch {
  DPOINT points[13];     // device pixels; points[12] repeats points[0]
  PatchParam params[4];  // of the corners P0, P3, P6, P9
  PatchColor colors[4];  // of the same corners
};

// One vertex of a triangle: a whole device pixel, the patch parameters there and the colour.
struct CoonsVertex {
  std::int32_t x;
  std::int32_t y;
  double u;
  double v;
  PatchColor color;
};

// A side or an iso-curve of a patch with what its two ends carry.
struct CoonsEdge {
  DPOINT points[4];
  PatchParam start_param;
  PatchParam end_param;
  PatchColor start_color;
  PatchColor end_color;
};

// A triangle waiting to be painted; the sums of its vertices' parameters order it.
struct CoonsPolygon : WBTreeNode {
  double u_sum;
  double v_sum;
  CoonsVertex vertices[3];
};

// One third, and two as the sum of two of it: the interpolations depend on these exact values.
inline constexpr double kThird = 0.3333333333333333;
inline constexpr double kTwoThirds = kThird + kThird;

// The point of the cubic at t, by de Casteljau.
DPOINT EvalCubic(const DPOINT q[4], double t);
// The cubic cut at t into first[0..3] and second[0..3]; first[3] == second[0].
void SplitCubic(const DPOINT q[4], double t, DPOINT first[4], DPOINT second[4]);

// The inner control points of the patch's iso-curve between `start` and `end`, the curve
// across the patch at parameter t: across u (at u = t) when `across_u`, else across v.
void CoonsIsoControls(const CoonsPatch& patch, bool across_u, double t, DPOINT start, DPOINT end,
                      DPOINT& first, DPOINT& second);

// The blend (1 - t) a + t b of two corners' parameters (their mean at t = 0.5) and colours
// (every channel rounded to the nearest, ties to even).
PatchParam LerpParam(const PatchParam& a, const PatchParam& b, double t);
PatchColor LerpColor(const PatchColor& a, const PatchColor& b, double t);
// Every channel the truncated mean: the colour of a corner made by halving.
PatchColor HalveColor(const PatchColor& a, const PatchColor& b);
// The bilinear colour of the patch at (s, t), s along u and t along v.
PatchColor BlendCornerColors(const CoonsPatch& patch, double s, double t);

// Edge e (0 to 3) oriented with rising u (edges 1, 3) or rising v (edges 0, 2).
CoonsEdge GetCoonsEdge(const CoonsPatch& patch, int edge);
// The curve of constant v = t from edge 0 to edge 2.
CoonsEdge GetCoonsIsoCurve(const CoonsPatch& patch, double t);

// The rounded control points' box, grown by about a tenth of its size on each side.
RRECT GetCoonsPatchBounds(const CoonsPatch& patch);
// Half the sum of the squared lengths of the control polygon and of the chord.
double CoonsEdgeMeasure(const DPOINT q[4]);
// Half the sum of the lengths of the control polygon and of the chord, in pixels.
double CoonsEdgeLength(const DPOINT q[4]);

// Halves the patch across u (`across_u`) or across v at the middle of its parameters.
void SplitCoonsPatch(const CoonsPatch& patch, CoonsPatch& first, CoonsPatch& second, bool across_u);
// Cuts the patch across u at t of edge 1 (1 - t of edge 3): first holds u below the cut.
void SplitCoonsPatchAt(const CoonsPatch& patch, CoonsPatch& first, CoonsPatch& second, double t);

}  // namespace rip
