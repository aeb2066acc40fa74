/*
 * Clips the walk to the rows that can meet the target's area, then asks for each row's run on its
 * own, so rows outside cost nothing; end pixels are trimmed before painting.
 */
#include "raster/primitives/hairline.h"

#include <algorithm>

#include "raster/primitives/line_walk.h"

namespace rip {

bool DrawHairline(SpanTarget& target, POINT a, POINT b, bool skip_a, bool skip_b) {
  if (!target.Visible()) return true;
  const LineWalk walk(a, b);
  // The walk runs upwards and may have swapped the ends, so the skips are matched to lower and
  // upper first.
  const bool skip_lower = walk.StartsAtFirst() ? skip_a : skip_b;
  const bool skip_upper = walk.StartsAtFirst() ? skip_b : skip_a;
  const RRECT& area = target.Area();
  std::int64_t lo = 0, hi = -1;
  walk.RowsMeetingColumns(area.left, area.right, lo, hi);
  lo = std::max(lo, area.bottom - walk.BottomRow());
  hi = std::min(hi, area.top - walk.BottomRow());
  for (std::int64_t k = lo; k <= hi; ++k) {
    RowRun run = walk.Run(k);
    // The end pixels are the lower end's in row 0 and the upper end's in the last row.
    if (k == 0 && skip_lower) {
      if (walk.LowerX() <= walk.UpperX())
        run.left = std::max(run.left, walk.LowerX() + 1);
      else
        run.right = std::min(run.right, walk.LowerX() - 1);
    }
    if (k == walk.Rows() && skip_upper) {
      if (walk.LowerX() <= walk.UpperX())
        run.right = std::min(run.right, walk.UpperX() - 1);
      else
        run.left = std::max(run.left, walk.UpperX() + 1);
    }
    // Trimming can empty a run, as when a skipped end is its row's only pixel.
    if (run.left > run.right) continue;
    if (!target.Paint(run.left, run.right, walk.BottomRow() + k)) return false;
  }
  return true;
}

}  // namespace rip
