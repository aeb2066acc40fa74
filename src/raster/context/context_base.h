// The rasterizer context: what turns device-space geometry into the pixels of one pixel sink.
// The anti-aliased and the aliased contexts derive from it and give the area fills and the
// outline protocol (one pass is BeginDraw, segments and figure ends, EndDraw); the walkers
// here drive that protocol over polylines and paths in a fixed order.
//
// Points are DPOINTs in device pixels of the sink's image, y upward. A context does not own
// its sink.
#pragma once

#include "raster/sinks/pixel_sink.h"
#include "rip/path.h"
#include "rip/types.h"

class CRasterizerContext;

namespace rip {

// The kind of a path node: bits 7-6 of its byte.
constexpr int NodeKind(NODETYPE node) { return int(node) >> kNodeKindShift; }
inline constexpr int kKindMoveTo = 0;
inline constexpr int kKindLineTo = 1;
inline constexpr int kKindSkip = 2;
inline constexpr int kKindBezierTo = 3;

class CBmpRCBase {
 public:
  // `owner` may be null (then the fills use the even-odd rule).
  CBmpRCBase(CRasterizerContext* owner, CRIPBitmap* bitmap) : owner_(owner), bitmap_(bitmap) {}
  virtual ~CBmpRCBase() = default;
  CBmpRCBase(const CBmpRCBase&) = delete;
  CBmpRCBase& operator=(const CBmpRCBase&) = delete;

  // Area fills; nonzero on success. The points may be changed in place.
  virtual int PolyFill(DPOINT* points, const NODETYPE* types, int count) = 0;
  virtual int Polygon(DPOINT* points, int count) = 0;
  // The same areas in the sink's 8 x 8 pattern, whole pixels only.
  virtual int URLPolyFill(const DPOINT* points, const NODETYPE* types, int count) = 0;
  virtual int URLPolygon(const DPOINT* points, int count) = 0;

  // The outline protocol.
  virtual void LineSegment(const DPOINT& p0, const DPOINT& p1) = 0;
  // Start, first control, second control, end; answers how many pieces were drawn.
  virtual int BezierSegment(const DPOINT points[4]) = 0;
  virtual void BeginDraw() = 0;
  virtual int EndDraw() = 0;
  virtual void EndFigure() = 0;

  // One pass over the segments of a polyline, and back to the first point when `closed`.
  // Fewer than two points (or none) draw nothing and start no pass.
  void DrawPolyline(const DPOINT* points, int count, bool closed);
  // The segments alone, inside a pass that the caller holds.
  void DrawSegments(const DPOINT* points, int count, bool closed);
  // One pass over a path of node kinds; with `close` nonzero every figure that does not end
  // at its first point gets the segment back to it. 1 when walked, 0 for null arrays or a
  // count below 1. A Bézier node without its two successors ends the walk.
  int DrawPath(const DPOINT* points, const NODETYPE* types, int count, int close);

  // Straight to the sink: the rectangle in the colour, a dotted line, the rectangle in the
  // sink's pattern (always 1).
  int RectFill(const RRECT& rect);
  int DottedLine(const POINT& a, const POINT& b);
  int URLRectFill(const RRECT& rect);

  // Whether the owner asks for the nonzero-winding rule; even-odd without an owner.
  bool NonZeroWinding() const;
  CRasterizerContext* Owner() const { return owner_; }
  CRIPBitmap& Bitmap() const { return *bitmap_; }

 protected:
  CRasterizerContext* owner_;
  CRIPBitmap* bitmap_;
};

}  // namespace rip
