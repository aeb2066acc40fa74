// The geometry of a thick polyline: each segment a quadrilateral whose long sides lie
// width - 1 apart (so an axis-aligned segment of width w covers w rows or columns of pixel
// centres), and the joins between segments: none, a bevel over the outside of the turn, a
// disc, or a mitre that meets where the outer and the inner sides cross.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rip/shapes.h"
#include "rip/types.h"

namespace rip {

struct StrokePoint {
  std::int64_t x = 0, y = 0;
};

// Corners A, B on the left of the direction p -> q (y up), C, D on the right; A and D at p.
struct SegmentQuad {
  StrokePoint a, b, c, d;
};

enum class JoinStyle : std::uint32_t { kNone = 2, kBevel = 4, kRound = 8, kPointed = 16 };

inline constexpr std::uint32_t kStrokeStyleBits = 0x1E;

// The style of the flags; false for a value that names none.
bool StrokeStyleOf(std::uint32_t flags, JoinStyle& out);

SegmentQuad GetSegmentQuad(StrokePoint p, StrokePoint q, std::int64_t width);

// The mitre at p1 between p0 -> p1 and p1 -> p2: false when the two directions are within
// about 0.57 degrees of each other or of opposite (no join). Otherwise `outer` and `inner` are
// where the left and the right sides cross, and `next_start` the two points from which the
// segment p1 -> p2 starts (the mitre's, or that segment's own start edge where the inner
// crossing would fall beyond it).
bool GetPointedJoin(StrokePoint p0, StrokePoint p1, StrokePoint p2, std::int64_t width, StrokePoint& outer,
                    StrokePoint& inner, std::array<StrokePoint, 2>& next_start);

// What a stroke is made of, handed to its painter in order.
class StrokePainter {
 public:
  virtual ~StrokePainter() = default;
  virtual bool Polygon(const std::vector<StrokePoint>& points) = 0;
  virtual bool Disc(StrokePoint centre) = 0;
};

// The pieces of the stroke of `points` (a closed chain returns to its first point when it has
// three or more); false as soon as a piece fails.
bool StrokePolyline(const std::vector<StrokePoint>& points, std::int64_t width, bool closed, JoinStyle style,
                    StrokePainter& painter);

// The bounding rectangle of a pointed stroke, mitres included.
RRECT PointedStrokeBounds(const std::vector<StrokePoint>& points, std::int64_t width, bool closed);

}  // namespace rip
