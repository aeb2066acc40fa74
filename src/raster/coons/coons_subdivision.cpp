#include "raster/coons/coons_subdivision.h"

#include <algorithm>
#include <cmath>

#include "core/saturate.h"
#include "raster/coons/turning_points.h"
#include "raster/engine/fpu_guard.h"

namespace rip {
namespace {

// Records come in blocks of this many.
constexpr std::uint32_t kPolygonBlock = 1500;
// Halvings deeper than this stop and emit the piece as it is: a patch within the coordinate
// limit is small long before, and the bound keeps the recursion's stack finite whatever comes.
constexpr int kMaxDepth = 64;
// The pixel size from which a filled patch is halved.
constexpr double kFillPieceSize = 60.0;
constexpr double kBoxAreaLimit = 61440.0;

enum class Piece { kOrdinary, kFolded };

bool MeetsTarget(const WCoonsSubdivider& context, const CoonsPatch& patch) {
  const RRECT box = GetCoonsPatchBounds(patch);
  return RIPIntersectRRect(nullptr, &box, &context.target) != 0;
}

// Halving across v leaves the u edges as long as they were, and a piece whose u edges are long
// and curved keeps a box that meets the target however thin the piece grows: a patch reaching
// far past the target would become a strip for every pixel of its extent. Past this measure
// (edges of some 80 000 pixels) the longer way is halved first, so that the work stays with
// the pieces near the target; patches within it are cut as they always were.
constexpr double kLongEdgeMeasure = 4294967296.0;  // 2^32

// True when the u edges are the patch's longest and longer than kLongEdgeMeasure.
bool HalveAcrossU(const CoonsPatch& patch) {
  const double u = std::max(CoonsEdgeMeasure(patch.points + 3), CoonsEdgeMeasure(patch.points + 9));
  const double v = std::max(CoonsEdgeMeasure(patch.points), CoonsEdgeMeasure(patch.points + 6));
  return u > kLongEdgeMeasure && u > v;
}

bool IsSmall(const CoonsPatch& patch, double area_limit, double edge_limit) {
  const RRECT box = GetCoonsPatchBounds(patch);
  const double area =
      (std::fabs(double(box.right) - box.left) + 1.0) * (std::fabs(double(box.top) - box.bottom) + 1.0);
  return area <= area_limit ||
         (CoonsEdgeMeasure(patch.points) <= edge_limit && CoonsEdgeMeasure(patch.points + 6) <= edge_limit);
}

// Paints what the tree holds and empties it, keeping the record blocks for the next group;
// within a halving across u the group lasts until the halving is done.
bool Flush(WCoonsSubdivider& context) {
  if (context.hold_group) return true;
  const bool painted = RunPolygonEnumerator(context.tree, context.enumerator);
  context.tree.Clear();
  if (context.pool) context.pool->FreeAll(false);
  return painted;
}

bool SplitOrEmit(WCoonsSubdivider& context, const CoonsPatch& patch, double limit, Piece kind, int depth) {
  double longest = 0.0;
  int edge = 0;
  for (int e = 0; e < 4; ++e) {
    const double measure = CoonsEdgeMeasure(patch.points + 3 * e);
    if (measure > longest) {
      longest = measure;
      edge = e;
    }
  }
  if (depth >= kMaxDepth) return EmitCoonsPatchPolygons(context, patch);
  if (longest < limit) {
    return kind == Piece::kOrdinary ? EmitCoonsPatchPolygons(context, patch)
                                    : TessellateCoonsPatch(context, patch);
  }
  CoonsPatch halves[2];
  SplitCoonsPatch(patch, halves[0], halves[1], edge == 1 || edge == 3);
  for (const CoonsPatch& half : halves) {
    if (MeetsTarget(context, half) && !SplitOrEmit(context, half, limit, kind, depth + 1)) return false;
  }
  return true;
}

// Works both halves of the patch across u by `each`, painted as one group: where they fold
// over each other the larger v lies on top, as the hit test finds it, not the later half.
template <class Each>
bool EachHalfAcrossU(WCoonsSubdivider& context, const CoonsPatch& patch, Each&& each) {
  CoonsPatch halves[2];
  SplitCoonsPatch(patch, halves[0], halves[1], true);
  const bool outermost = !context.hold_group;
  context.hold_group = true;
  bool ok = each(halves[0]) && each(halves[1]);
  if (outermost) {
    context.hold_group = false;
    if (ok && context.mode == CoonsMode::kFill) ok = Flush(context);
  }
  return ok;
}

bool SubdivideBySize(WCoonsSubdivider& context, const CoonsPatch& patch, int depth) {
  if (!MeetsTarget(context, patch)) return true;
  if (depth >= kMaxDepth || IsSmall(patch, context.area_limit, context.edge_limit)) {
    if (!SplitOrEmit(context, patch, context.emit_limit, Piece::kOrdinary, depth)) return false;
    return context.mode == CoonsMode::kFill ? Flush(context) : true;
  }
  if (HalveAcrossU(patch)) {
    return EachHalfAcrossU(context, patch,
                           [&](const CoonsPatch& half) { return SubdivideBySize(context, half, depth + 1); });
  }
  CoonsPatch first, second;
  SplitCoonsPatch(patch, first, second, false);
  return SubdivideBySize(context, first, depth + 1) && SubdivideBySize(context, second, depth + 1);
}

// Cuts the patch across u at the turn-back ranges of its two u edges: the ranges become folded
// pieces, the stretches between them ordinary ones.
bool CutAtIntervals(WCoonsSubdivider& context, const CoonsPatch& patch, const TurningPoints& a,
                    const TurningPoints& b, int depth) {
  const MergedTurningRanges ranges = MergeTurningIntervals(a, b);
  double previous = 0.0;
  CoonsPatch current = patch;
  for (int i = 0; i < ranges.count;) {
    double cut;
    Piece kind;
    if (previous < ranges.ranges[i].start) {
      cut = ranges.ranges[i].start;
      kind = Piece::kOrdinary;
    } else {
      cut = ranges.ranges[i].end;
      kind = Piece::kFolded;
      ++i;
    }
    CoonsPatch piece;
    if (cut < 1.0) {
      SplitCoonsPatchAt(current, piece, current, (cut - previous) / (1.0 - previous));
    } else {
      piece = current;
    }
    const double limit = kind == Piece::kOrdinary ? context.emit_limit : context.fold_limit;
    if (!SplitOrEmit(context, piece, limit, kind, depth)) return false;
    previous = cut;
  }
  if (ranges.count == 0 || ranges.ranges[ranges.count - 1].end < 1.0) {
    if (!SplitOrEmit(context, current, context.emit_limit, Piece::kOrdinary, depth)) return false;
  }
  return context.mode == CoonsMode::kFill ? Flush(context) : true;
}

bool CutAtTurningPoints(WCoonsSubdivider& context, const CoonsPatch& patch, const TurningPoints& a,
                        const TurningPoints& b, int depth) {
  if (a.count == 0 && b.count == 0) return SubdivideBySize(context, patch, depth);
  if (!MeetsTarget(context, patch)) return true;
  if (depth >= kMaxDepth || IsSmall(patch, context.cut_area_limit, context.cut_edge_limit)) {
    return CutAtIntervals(context, patch, a, b, depth);
  }
  if (HalveAcrossU(patch)) {
    // Each half finds the turns of its own edges, which are measured against their own chords.
    return EachHalfAcrossU(context, patch, [&](const CoonsPatch& half) {
      return CutAtTurningPoints(context, half, FindEdgeTurningPoints(half.points + 3, false),
                                FindEdgeTurningPoints(half.points + 9, true), depth + 1);
    });
  }
  CoonsPatch first, second;
  SplitCoonsPatch(patch, first, second, false);
  const TurningPoints c = FindEdgeTurningPoints(second.points + 3, false);
  if (context.mode == CoonsMode::kFill && context.cut_drawer != nullptr) context.cut_drawer->DrawCut(second);
  return CutAtTurningPoints(context, first, a, c, depth + 1) &&
         CutAtTurningPoints(context, second, c, b, depth + 1);
}

bool ProcessCoonsPatch(WCoonsSubdivider& context, const CoonsPatch& patch) {
  if (!MeetsTarget(context, patch)) return true;
  const TurningPoints a = FindEdgeTurningPoints(patch.points + 3, false);
  const TurningPoints b = FindEdgeTurningPoints(patch.points + 9, true);
  if (a.count == 0 && b.count == 0) return SubdivideBySize(context, patch, 0);
  return CutAtTurningPoints(context, patch, a, b, 0);
}

}  // namespace

bool SubdivideCoonsPatch(WCoonsSubdivider& context, const CoonsPatch& patch, const RRECT& target,
                         CoonsMode mode, PolygonEnumerator* enumerator) {
  // Every rounding of the subdivision is to the nearest, whatever the caller set.
  const FpuPrecisionGuard rounding;
  context.tree.Clear();
  context.hold_group = false;
  context.target = target;
  context.mode = mode;
  double d;
  if (mode == CoonsMode::kFill) {
    if (context.pool) context.pool->FreeAll(false);
    d = kFillPieceSize;
    context.enumerator = enumerator;
    context.steps = 4;
  } else {
    if (context.pool) context.pool->FreeAll(true);
    context.enumerator = nullptr;
    const double w = std::fabs(double(target.right) - target.left) + 1.0;
    const double h = std::fabs(double(target.top) - target.bottom) + 1.0;
    d = 0.5 * std::min(w, h);
    context.hit_u = context.hit_v = -1.0;
    context.steps = std::max(RoundToInt(d), 1);
  }
  context.area_limit = context.cut_area_limit = kBoxAreaLimit;
  context.cut_edge_limit = context.fold_limit = d * d;
  context.edge_limit = context.emit_limit = 4.0 * d * d;
  return ProcessCoonsPatch(context, patch);
}

PatchParam GetHitParameters(const WCoonsSubdivider& context) {
  if (context.hit_u >= 0.0) return {context.hit_u * kThird, context.hit_v * kThird};
  return {-1.0, -1.0};
}

WMemPool& PolygonPool(WCoonsSubdivider& context) {
  if (!context.pool)
    context.pool.emplace(std::uint32_t(sizeof(CoonsPolygon)), kPolygonBlock, 0, nullptr, false);
  return *context.pool;
}

}  // namespace rip
