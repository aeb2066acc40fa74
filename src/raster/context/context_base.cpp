/*
 * Drives the outline protocol over polylines and paths, and passes rectangles and dotted lines
 * straight to the sink. A walk opens with BeginDraw, hands over segments in point order and closes
 * with EndDraw, under one precision guard held until the walk returns. DrawSegments opens no pass,
 * so its caller must.
 */
#include "raster/context/context_base.h"

#include "raster/context/rasterizer_access.h"
#include "raster/engine/fpu_guard.h"

namespace rip {

bool CBmpRCBase::NonZeroWinding() const { return owner_ && RasterizerContextAccess::NonZeroWinding(*owner_); }

void CBmpRCBase::DrawSegments(const DPOINT* points, int count, bool closed) {
  if (!points || count < 2) return;
  for (int i = 0; i + 1 < count; ++i) LineSegment(points[i], points[i + 1]);
  if (closed) LineSegment(points[count - 1], points[0]);
}

void CBmpRCBase::DrawPolyline(const DPOINT* points, int count, bool closed) {
  if (!points || count < 2) return;
  FpuPrecisionGuard guard;
  BeginDraw();
  DrawSegments(points, count, closed);
  EndDraw();
}

int CBmpRCBase::DrawPath(const DPOINT* points, const NODETYPE* types, int count, int close) {
  if (!points || !types || count < 1) return 0;
  FpuPrecisionGuard guard;
  BeginDraw();
  DPOINT current = points[0], start = points[0];
  auto close_figure = [&] {
    if (close && (current.x != start.x || current.y != start.y)) LineSegment(current, start);
  };
  for (int i = 0; i < count; ++i) {
    switch (NodeKind(types[i])) {
      case kKindMoveTo:
        // The closing segment goes out before EndFigure, while it still belongs to the old figure,
        // and before start is overwritten.
        if (i > 0) close_figure();
        EndFigure();
        current = start = points[i];
        break;
      case kKindLineTo:
        LineSegment(current, points[i]);
        current = points[i];
        break;
      case kKindBezierTo: {
        // The cubic reads nodes i to i + 2: with count 5, i = 2 passes and i = 3 stops. The figure
        // drawn so far is still closed after the loop.
        if (i + 3 > count) {
          i = count;  // a cubic without its two points ends the walk
          break;
        }
        const DPOINT cubic[4] = {current, points[i], points[i + 1], points[i + 2]};
        BezierSegment(cubic);
        current = points[i + 2];
        i += 2;
        break;
      }
      default:  // no geometry
        break;
    }
  }
  close_figure();
  EndDraw();
  return 1;
}

int CBmpRCBase::RectFill(const RRECT& rect) { return bitmap_->RectFill(rect); }

int CBmpRCBase::DottedLine(const POINT& a, const POINT& b) { return bitmap_->DottedLine(a, b); }

int CBmpRCBase::URLRectFill(const RRECT& rect) {
  // Both edges are inclusive, so left 2 and right 5 give 4 pixels. In 64 bits the difference
  // cannot overflow.
  const std::int64_t width = std::int64_t(rect.right) - rect.left + 1;
  if (width < 1) return 1;
  for (std::int64_t y = rect.bottom; y <= rect.top; ++y)
    bitmap_->Append(&CRIPBitmap::FlushPatternRuns, rect.left, int(y), std::uint32_t(width));
  bitmap_->FlushPatternRuns();
  return 1;
}

}  // namespace rip
