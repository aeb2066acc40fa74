// The triangles of a small piece of a Coons patch.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/saturate.h"
#include "raster/coons/coons_subdivision.h"

namespace rip {
namespace {

// Flattening stops at level 4, so an edge has at most 16 leaves of two vertices each, 33 with the
// start vertex. A maximum level of 5 could need 65 entries and overrun this room.
constexpr int kFlattenRoom = 64;
// Every edge is halved at least once and at most four times.
constexpr int kFlattenMinLevel = 1;
constexpr int kFlattenMaxLevel = 4;
// Rows of a folded piece's grid up to this many columns stay on the stack.
constexpr int kStackRowVertices = 16;

CoonsVertex VertexAt(DPOINT point, const PatchParam& param, const PatchColor& color) {
  return {RoundToInt(point.x), RoundToInt(point.y), param.u, param.v, color};
}

// Rectangles here have y growing upwards, so top is the larger value, and all four sides count as
// inside.
bool Inside(const RRECT& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

// A vertex inside settles it; otherwise the bounding box decides. The answer is generous: a
// slanted triangle whose box overlaps the target counts even if its own area misses it.
bool TouchesTarget(const RRECT& target, const CoonsVertex& a, const CoonsVertex& b, const CoonsVertex& c) {
  if (Inside(target, a.x, a.y) || Inside(target, b.x, b.y) || Inside(target, c.x, c.y)) return true;
  const RRECT box{std::min({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                  std::min({a.y, b.y, c.y})};
  return RIPIntersectRRect(nullptr, &box, &target) != 0;
}

// The largest v sum wins and, among equal v sums, the largest u sum. With u 2.0, v 1.0 held, u
// 0.5, v 1.5 replaces both values; u 0.8, v 1.5 then raises hit_u alone.
void UpdateHitResult(WCoonsSubdivider& context, double u_sum, double v_sum) {
  if (context.hit_v < v_sum) {
    context.hit_u = u_sum;
    context.hit_v = v_sum;
  } else if (context.hit_v == v_sum && context.hit_u < u_sum) {
    context.hit_u = u_sum;
  }
}

// One triangle that meets the target: into the tree (fill) or against the best hit (hit test).
bool EmitTriangle(WCoonsSubdivider& context, const CoonsVertex& a, const CoonsVertex& b,
                  const CoonsVertex& c) {
  // A triangle off the target is skipped as a success; false from this function means that the
  // pool gave no memory.
  if (!TouchesTarget(context.target, a, b, c)) return true;
  const double u_sum = a.u + b.u + c.u, v_sum = a.v + b.v + c.v;
  if (context.mode == CoonsMode::kHitTest) {
    UpdateHitResult(context, u_sum, v_sum);
    return true;
  }
  void* memory = PolygonPool(context).Alloc();
  if (memory == nullptr) return false;
  auto* polygon = new (memory) CoonsPolygon{};
  polygon->u_sum = u_sum;
  polygon->v_sum = v_sum;
  polygon->vertices[0] = a;
  polygon->vertices[1] = b;
  polygon->vertices[2] = c;
  context.tree.Insert(polygon);
  return true;
}

// The Coons surface of the piece at (s, t), s along u and t along v, rounded.
CoonsVertex SurfaceVertex(const CoonsPatch& patch, double s, double t) {
  const DPOINT* p = patch.points;
  // Edges 0 and 3 are stored against the growth of v and u, hence 1 - t and 1 - s. Reading edge 3
  // from p + 9 takes points[12], which must repeat points[0].
  const DPOINT e1 = EvalCubic(p + 3, s), e3 = EvalCubic(p + 9, 1.0 - s);
  const DPOINT e0 = EvalCubic(p, 1.0 - t), e2 = EvalCubic(p + 6, t);
  // Adds the ruled surfaces between edges 1 and 3 and between edges 0 and 2, then takes off the
  // corner blend that both contain. At s = t = 0 this is P3 + P3 - P3, the corner itself.
  const auto axis = [&](double DPOINT::*c) {
    return (1.0 - t) * (e1.*c) + t * (e3.*c) + (1.0 - s) * (e0.*c) + s * (e2.*c) -
           ((1.0 - s) * ((1.0 - t) * (p[3].*c) + t * (p[0].*c)) +
            s * ((1.0 - t) * (p[6].*c) + t * (p[9].*c)));
  };
  const PatchParam& origin = patch.params[1];
  const double du = patch.params[2].u - origin.u, dv = patch.params[0].v - origin.v;
  return {RoundToInt(axis(&DPOINT::x)), RoundToInt(axis(&DPOINT::y)), origin.u + s * du, origin.v + t * dv,
          BlendCornerColors(patch, s, t)};
}

}  // namespace

// Writes the vertices in stored order, from corner `edge` to the next. The result is the index of
// the last vertex, not the count: 4 at least, 32 at most.
int FlattenCoonsEdge(const CoonsPatch& patch, CoonsVertex* out, int edge) {
  struct Segment {
    DPOINT q[4];
    PatchParam start_param, end_param;
    PatchColor start_color, end_color;
    int level;
  };
  const int next = (edge + 1) % 4;
  out[0] = VertexAt(patch.points[3 * edge], patch.params[edge], patch.colors[edge]);
  // First halves are worked first, so the stack never holds more than one pending half a level.
  Segment stack[kFlattenMaxLevel + 2];
  int depth = 0;
  Segment& whole = stack[depth++];
  std::copy(patch.points + 3 * edge, patch.points + 3 * edge + 4, whole.q);
  whole.start_param = patch.params[edge];
  whole.end_param = patch.params[next];
  whole.start_color = patch.colors[edge];
  whole.end_color = patch.colors[next];
  whole.level = 0;
  int written = 0;
  while (depth > 0) {
    // A copy, because pushing the second half below overwrites the slot this segment came from.
    const Segment segment = stack[--depth];
    Segment first, second;
    SplitCubic(segment.q, 0.5, first.q, second.q);
    const PatchParam middle_param{(segment.start_param.u + segment.end_param.u) * 0.5,
                                  (segment.start_param.v + segment.end_param.v) * 0.5};
    const PatchColor middle_color = HalveColor(segment.start_color, segment.end_color);
    const DPOINT middle = first.q[3];
    // The gap between the chord's midpoint and the curve's is compared, squared, with half a
    // pixel. On an S-shaped edge the two can coincide although it bends, so level 0 is split
    // whatever the test says.
    const double cx = (segment.q[0].x + segment.q[3].x) * 0.5 - middle.x;
    const double cy = (segment.q[0].y + segment.q[3].y) * 0.5 - middle.y;
    const bool flat = cx * cx + cy * cy < 0.25;
    if (segment.level >= kFlattenMinLevel && (segment.level == kFlattenMaxLevel || flat)) {
      // The midpoint is already known, so a leaf gives two line segments. Its start was written by
      // the leaf before or as out[0].
      out[++written] = VertexAt(middle, middle_param, middle_color);
      out[++written] = VertexAt(segment.q[3], segment.end_param, segment.end_color);
      continue;
    }
    first.start_param = segment.start_param;
    first.end_param = second.start_param = middle_param;
    second.end_param = segment.end_param;
    first.start_color = segment.start_color;
    first.end_color = second.start_color = middle_color;
    second.end_color = segment.end_color;
    first.level = second.level = segment.level + 1;
    stack[depth++] = second;
    stack[depth++] = first;
  }
  return written;
}

// Writes n + 1 vertices, with n at least 1. Both ends come from the stored edge data and not from
// the summed t, so curves with a common end point round to the same pixel there.
void SampleCoonsEdge(const CoonsEdge& edge, CoonsVertex* out, int n) {
  out[0] = VertexAt(edge.points[0], edge.start_param, edge.start_color);
  const double step = 1.0 / n;
  const int channels = edge.start_color.cmyk ? 4 : 3;
  double t = 0.0;
  for (int j = 1; j < n; ++j) {
    t += step;
    PatchColor color{};
    for (int k = 0; k < channels; ++k) {
      color.channels[k] = std::uint8_t(std::clamp(
          RoundToInt((1.0 - t) * edge.start_color.channels[k] + t * edge.end_color.channels[k]), 0, 255));
    }
    color.cmyk = edge.start_color.cmyk;
    const PatchParam param{(1.0 - t) * edge.start_param.u + t * edge.end_param.u,
                           (1.0 - t) * edge.start_param.v + t * edge.end_param.v};
    out[j] = VertexAt(EvalCubic(edge.points, t), param, color);
  }
  out[n] = VertexAt(edge.points[3], edge.end_param, edge.end_color);
}

bool EmitCoonsPatchPolygons(WCoonsSubdivider& context, const CoonsPatch& patch) {
  if (context.mode == CoonsMode::kHitTest) {
    // A piece this small counts by its corners alone.
    const PatchParam* c = patch.params;
    // No target test is made here. Over the whole parameter square the two corner triangles sum to
    // (1, 1) and (2, 2), so the second wins.
    UpdateHitResult(context, c[0].u + c[1].u + c[2].u, c[0].v + c[1].v + c[2].v);
    UpdateHitResult(context, c[2].u + c[3].u + c[0].u, c[2].v + c[3].v + c[0].v);
    return true;
  }
  CoonsVertex edges[4][kFlattenRoom];
  int last[4];
  for (int e = 0; e < 4; ++e) last[e] = FlattenCoonsEdge(patch, edges[e], e);

  // Inner point k lies nearest corner k + 1.
  const CoonsVertex inner[4] = {
      SurfaceVertex(patch, kThird, kThird), SurfaceVertex(patch, kTwoThirds, kThird),
      SurfaceVertex(patch, kTwoThirds, kTwoThirds), SurfaceVertex(patch, kThird, kTwoThirds)};

  // Each flattened edge is split near its middle parameter; the halves on either side of a
  // corner make the fan around the inner point next to it.
  const double u_mid = (patch.params[1].u + patch.params[2].u) * 0.5;
  const double v_mid = (patch.params[1].v + patch.params[0].v) * 0.5;
  int split[4];
  const auto first_where = [&](int e, auto&& below) {
    for (int i = 0; i <= last[e]; ++i) {
      if (below(edges[e][i])) return i;
    }
    return last[e];
  };
  const auto last_where = [&](int e, auto&& below) {
    for (int i = last[e]; i >= 0; --i) {
      if (below(edges[e][i])) return i;
    }
    return 0;
  };
  const auto v_low = [&](const CoonsVertex& v) { return v.v <= v_mid; };
  const auto u_low = [&](const CoonsVertex& v) { return v.u <= u_mid; };
  // Edges 0 and 3 run towards falling v and u and are searched from the start; edges 1 and 2 run
  // towards rising values and are searched from the end. With v of 1, 0.75, 0.5, 0.25, 0 along
  // edge 0, split[0] is 2.
  split[0] = first_where(0, v_low);
  split[1] = last_where(1, u_low);
  split[2] = last_where(2, v_low);
  split[3] = first_where(3, u_low);

  // Each pass fans around the corner between edges e and f and ends at split[f], where the fan of
  // f begins, so no gap is left. With 4 segments an edge this makes 16 fan triangles, 4 links
  // between fans and 2 in the middle.
  for (int e = 0; e < 4; ++e) {
    const int f = (e + 1) % 4;
    const CoonsVertex* run_end = nullptr;
    // run_end keeps a pointer, so the vertices passed in must be elements of `edges`, not
    // temporaries. split[e] does not exceed last[e], so run_end is set before the linking triangle
    // reads it.
    const auto fan = [&](const CoonsVertex& vertex) {
      if (run_end != nullptr && !EmitTriangle(context, inner[e], *run_end, vertex)) return false;
      run_end = &vertex;
      return true;
    };
    for (int i = split[e]; i <= last[e]; ++i) {
      if (!fan(edges[e][i])) return false;
    }
    // Starts at 1 because vertex 0 of edge f is the corner that edge e has just ended on.
    for (int i = 1; i <= split[f]; ++i) {
      if (!fan(edges[f][i])) return false;
    }
    if (!EmitTriangle(context, inner[e], *run_end, inner[f])) return false;
  }
  return EmitTriangle(context, inner[0], inner[1], inner[3]) &&
         EmitTriangle(context, inner[1], inner[2], inner[3]);
}

bool TessellateCoonsPatch(WCoonsSubdivider& context, const CoonsPatch& patch) {
  const double k = 1.0 / context.steps;
  const DPOINT* p = patch.points;
  // The longer of two opposite edges sets the number of cells: a length of 30 with steps at 8
  // gives 3.75, so 4 rows.
  const int rows = std::max(CeilToInt(std::max(CoonsEdgeLength(p), CoonsEdgeLength(p + 6)) * k), 1);
  const int columns = std::max(CeilToInt(std::max(CoonsEdgeLength(p + 3), CoonsEdgeLength(p + 9)) * k), 1);
  CoonsVertex stack_rows[2][kStackRowVertices];
  std::vector<CoonsVertex> heap_rows;
  CoonsVertex* previous = stack_rows[0];
  CoonsVertex* current = stack_rows[1];
  // A row has one vertex more than it has columns, so 15 columns are the most that fit on the
  // stack.
  if (columns >= kStackRowVertices) {
    try {
      heap_rows.resize(2 * (std::size_t(columns) + 1));
    } catch (const std::bad_alloc&) {
      return false;
    }
    previous = heap_rows.data();
    current = previous + columns + 1;
  }
  SampleCoonsEdge(GetCoonsEdge(patch, 1), previous, columns);
  const double step = 1.0 / rows;
  double t = 0.0;
  for (int i = 1; i <= rows; ++i) {
    t += step;
    // The last row is edge 3 itself, because the summed t may miss 1 by rounding.
    SampleCoonsEdge(i == rows ? GetCoonsEdge(patch, 3) : GetCoonsIsoCurve(patch, t), current, columns);
    for (int j = 1; j <= columns; ++j) {
      if (!EmitTriangle(context, previous[j - 1], previous[j], current[j - 1]) ||
          !EmitTriangle(context, current[j], current[j - 1], previous[j])) {
        return false;
      }
    }
    std::swap(previous, current);
  }
  return true;
}

}  // namespace rip
