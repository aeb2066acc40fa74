// The aliased rasterizer context: every pixel it makes is painted whole, in the sink's colour
// or pattern. Segments become runs chosen by a run-slice walk (one run a row for lines nearer
// the horizontal, one a column for the others, single pixels on the diagonal), curves are
// flattened into segments, and the fills go through the border scan converter; the solid fills
// draw their outline with the same segments first, so that the fill holds every pixel its
// outline touches.
//
// The centre of pixel (i, j) is at (i, j). A segment's runs are half-open at its ends; where a
// horizontal and a vertical segment meet at a pixel that neither paints, the figure paints it.
#pragma once

#include <cstdint>

#include "raster/context/context_base.h"

namespace rip {

class WScanConvertBorder;

// One end of a segment as the figure remembers it.
struct STROKEEND {
  std::int32_t x, y;     // the pixel
  std::int32_t missing;  // 1 when the end was not clipped and its segment left its pixel
  std::int32_t kind;     // the LINESTEPPER kind of the segment
};

// The walk of one segment, its ends offset by half a pixel and clipped.
struct LINESTEPPER {
  std::int32_t kind;  // kStepHorizontal .. kStepYMajor
  std::int32_t x0i, x1i, y0i, y1i;
  std::int32_t dir;                     // +1 when x grows from the first end to the second
  std::int32_t first_start, first_end;  // the first run, half-open
  std::int32_t last_start, last_end;    // the last run
  std::int32_t long_run, short_run;
  std::uint32_t error, increment;  // the run-length accumulator, in 32-bit fractions
  std::int32_t next_x, next_y;
  std::int32_t first_pixel, last_pixel;  // whether each end's pixel is painted, in the caller's order
  std::int32_t swapped;
};

inline constexpr std::int32_t kStepHorizontal = 0;
inline constexpr std::int32_t kStepVertical = 1;
inline constexpr std::int32_t kStepDiagonal = 2;
inline constexpr std::int32_t kStepXMajor = 3;
inline constexpr std::int32_t kStepYMajor = 4;

// Sets up the walk of a segment whose ends are already offset and clipped; false when it
// paints nothing.
bool SetUpLineStepper(LINESTEPPER& s, DPOINT p0, DPOINT p1);

class CBmpRCNoAA : public CBmpRCBase {
 public:
  using CBmpRCBase::CBmpRCBase;

  // The fills answer 1 when the sink has no clip rectangle, 0 when the converter refuses the
  // figure, a tile could not be locked or the outline's path could not be walked.
  int PolyFill(DPOINT* points, const NODETYPE* types, int count) override;
  int Polygon(DPOINT* points, int count) override;
  int URLPolyFill(const DPOINT* points, const NODETYPE* types, int count) override;
  int URLPolygon(const DPOINT* points, int count) override;

  void LineSegment(const DPOINT& p0, const DPOINT& p1) override;
  int BezierSegment(const DPOINT points[4]) override;
  void BeginDraw() override;
  int EndDraw() override;
  void EndFigure() override;

 private:
  template <class Add, class Draw>
  int Fill(Add&& add, Draw&& outline, bool pattern);
  void Spans(WScanConvertBorder& converter, bool pattern);
  void Emit(void (CRIPBitmap::*flush)(), int x, int y, std::uint32_t value);
  void RecordSegmentEnds(POINT start, bool start_missing, POINT end, bool end_missing, int kind);
  void CloseFigureJoint();
  void InvalidateJoint();
  void PaintCorner(POINT p);

  STROKEEND first_{};
  STROKEEND last_{};
  int state_ = 0;
};

}  // namespace rip
