// The subdivision of one Coons patch into triangles, for painting it or for finding what lies
// under a point.
//
// A patch is first cut where its u edges turn back on themselves, so that no piece folds over
// itself along u unnoticed; pieces are halved until they are small, and each small piece
// becomes triangles: an ordinary piece a fan that follows its flattened edges, a folded piece a
// grid of iso-curve rows. Pieces whose box misses the target are dropped on the way. Filling,
// the triangles gather in the polygon tree and are painted after each small patch or each cut
// patch; hit testing, each triangle only competes for the best hit.
#pragma once

#include <cstdint>
#include <optional>

#include "core/mem_pool.h"
#include "raster/coons/coons_patch.h"
#include "raster/coons/polygon_painter.h"
#include "rip/types.h"

namespace rip {

enum class CoonsMode { kFill, kHitTest };

// Draws the curve along which a fill cut a patch across v (edge 1 of the upper piece), so that
// the seam between the two pieces is closed.
class CoonsCutDrawer {
 public:
  virtual ~CoonsCutDrawer() = default;
  virtual void DrawCut(const CoonsPatch& upper_piece) = 0;
};

// The state of one fill or one hit test, kept from patch to patch.
struct WCoonsSubdivider {
  RRECT target{};
  PolygonTree tree;
  // Triangle records, in blocks that are kept and reused from one painting to the next; made on
  // the first triangle of a fill.
  std::optional<WMemPool> pool;
  CoonsMode mode = CoonsMode::kFill;
  // The best hit so far, as sums of a triangle's three vertex parameters; -1 for none.
  double hit_u = -1.0;
  double hit_v = -1.0;
  std::int32_t steps = 4;       // pixels between the rows and columns of a folded piece's grid
  double edge_limit = 0.0;      // edge measure under which a patch is small enough to emit
  double emit_limit = 0.0;      // edge measure from which an ordinary piece is halved
  double area_limit = 0.0;      // box area under which a patch is small enough to emit
  double cut_edge_limit = 0.0;  // the same two limits while a patch is cut at its turns
  double fold_limit = 0.0;      // edge measure from which a folded piece is halved
  double cut_area_limit = 0.0;
  bool hold_group = false;                  // fill only: painting waits for a halving across u
  PolygonEnumerator* enumerator = nullptr;  // fill only
  CoonsCutDrawer* cut_drawer = nullptr;     // fill only; null draws no cuts
};

// Subdivides one patch against `target`, painting (fill) or scoring (hit test) its triangles.
// False when memory for a triangle runs out or painting fails.
bool SubdivideCoonsPatch(WCoonsSubdivider& context, const CoonsPatch& patch, const RRECT& target,
                         CoonsMode mode, PolygonEnumerator* enumerator);

// The two emitters and their parts, for the subdivision and its tests.
bool EmitCoonsPatchPolygons(WCoonsSubdivider& context, const CoonsPatch& patch);
bool TessellateCoonsPatch(WCoonsSubdivider& context, const CoonsPatch& patch);
// Edge e from corner e to corner e + 1 flattened into out (room for 64): vertex 0 is the corner,
// then 4 to 32 pieces; answers the vertices written after the first.
int FlattenCoonsEdge(const CoonsPatch& patch, CoonsVertex* out, int edge);
// n + 1 vertices evenly spaced in the curve parameter, both ends included.
void SampleCoonsEdge(const CoonsEdge& edge, CoonsVertex* out, int n);

// The context's record pool, made on first use.
WMemPool& PolygonPool(WCoonsSubdivider& context);

// The best hit's parameters, the mean of its triangle's vertices; (-1, -1) for none.
PatchParam GetHitParameters(const WCoonsSubdivider& context);

}  // namespace rip
