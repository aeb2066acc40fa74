/*
 * Turns paths and polygons into horizontal runs of the sink's pattern. The public functions and
 * the CBmpRC methods differ only in how they feed edges to a scan converter; PatternFill then
 * sweeps the rows and PatternSpans hands the runs to the sink. Failures while writing are
 * collected in the sink and read once at the end.
 */
#include "raster/context/pattern_fill.h"

#include <algorithm>

#include "core/saturate.h"
#include "raster/context/bmp_rc.h"
#include "raster/engine/fpu_guard.h"
#include "raster/engine/scan_convert.h"

namespace rip {
namespace {

// The row loop: each span between edges becomes one pattern run.
void PatternSpans(CRIPBitmap& sink, WScanConvertInner& converter, bool nonzero) {
  const std::int64_t left = converter.clip_left, right = converter.clip_right;
  const auto emit = [&](std::int64_t start, std::int64_t end) {
    // Ends are exclusive, so edges at 3 and 8 paint the five pixels 3 to 7. The 64-bit difference
    // cannot overflow for far-apart edges.
    if (end - start > 0)
      sink.Append(&CRIPBitmap::FlushPatternRuns, int(start), converter.row, std::uint32_t(end - start));
  };
  converter.Sweep([&](const CURVE_EDGE* e) {
    while (e && e->next && TruncToInt(e->x) < right) {
      if (!nonzero) {
        emit(std::max<std::int64_t>(TruncToInt(e->x), left),
             std::min<std::int64_t>(TruncToInt(e->next->x), right));
        e = e->next->next;
        continue;
      }
      // Directions are summed until they cancel. Edges at 2, 5, 7, 9 with directions 1, 1, -1, -1
      // give one run from 2 to 9, where even-odd gives 2 to 5 and 7 to 9.
      const std::int64_t start = TruncToInt(e->x);
      int sum = e->direction;
      const CURVE_EDGE* n = e;
      std::int64_t end = start;
      while (n->next) {
        n = n->next;
        sum += n->direction;
        end = TruncToInt(n->x);
        if (sum == 0 || end >= right) break;
      }
      end = std::min(end, right);
      if (end >= left) emit(std::max(start, left), end);
      e = n->next;
    }
  });
  // Writes the runs still gathered, before PatternFill asks whether anything failed.
  sink.FlushPatternRuns();
}

template <class Add>
int PatternFill(CRIPBitmap& sink, bool nonzero, Add&& add) {
  FpuPrecisionGuard guard;
  RRECT r{};
  if (!sink.ClipRect(r)) return 1;
  const DRECT clip{double(r.left), double(r.top) + 1, double(r.right) + 1, double(r.bottom)};
  WScanConvertInner converter;
  if (!add(converter, clip)) return 0;
  // Clears earlier failures so that the result speaks for this fill alone.
  sink.ResetFailure();
  PatternSpans(sink, converter, nonzero);
  return sink.Failed() ? 0 : 1;
}

}  // namespace

int PatternFillPath(CRIPBitmap& sink, const DPOINT* points, const NODETYPE* types, int count, bool nonzero) {
  return PatternFill(sink, nonzero, [&](WScanConvertInner& c, const DRECT& clip) {
    return c.AddPath(points, types, count, clip);
  });
}

int PatternFillPolygon(CRIPBitmap& sink, const DPOINT* points, int count, bool nonzero) {
  return PatternFill(sink, nonzero, [&](WScanConvertInner& c, const DRECT& clip) {
    return c.AddPolygon(points, count, clip);
  });
}

int CBmpRC::URLPolyFill(const DPOINT* points, const NODETYPE* types, int count) {
  return PatternFillPath(*bitmap_, points, types, count, NonZeroWinding());
}

int CBmpRC::URLPolygon(const DPOINT* points, int count) {
  return PatternFillPolygon(*bitmap_, points, count, NonZeroWinding());
}

}  // namespace rip
