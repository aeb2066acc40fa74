// The border context of Coons patches: a cubic Bézier drawn as a solid band (no anti-aliasing)
// whose colour runs from one end colour to the other along the curve's parameter, into a
// 24-bit RGB or a CMYK image. It walks the curve with the anti-aliased context's stroker and
// turns every pixel pair into two pixels of the current colour, widened across the stroke,
// and every cap into a small square. Each pixel carries its own colour to the sink.
//
//   auto border = CreateCoonsBorderRC(image);
//   if (border) border->DrawBorderCurve(points, from, to, width);
#pragma once

#include <memory>

#include "raster/context/bmp_rc.h"
#include "rip/color.h"

namespace rip {

class WCoonsBorderRC : public CBmpRC {
 public:
  // Use CreateCoonsBorderRC.
  explicit WCoonsBorderRC(std::unique_ptr<CRIPBitmap> sink);

  // One border: the cubic of four device points (start, two controls, end), from the colour
  // of `from` at its start to that of `to` at its end, `width` pixels added on each side of a
  // band two pixels wide (negative: none). The colours' component bytes are taken as the
  // image's pixel bytes as they stand: blue, green, red for RGB, the four inks for CMYK.
  // False when a tile could not be locked.
  bool DrawBorderCurve(const DPOINT points[4], const CLR_COLORSPEC& from, const CLR_COLORSPEC& to, int width);

  // The fills draw nothing and answer 0.
  int PolyFill(DPOINT*, const NODETYPE*, int) override { return 0; }
  int Polygon(DPOINT*, int) override { return 0; }
  int URLPolyFill(const DPOINT*, const NODETYPE*, int) override { return 0; }
  int URLPolygon(const DPOINT*, int) override { return 0; }

  int BezierSegment(const DPOINT points[4]) override;
  void BeginDraw() override;
  int EndDraw() override;
  void EndFigure() override {}
  int AddStartCap(SEGMENTEND& end) override;
  void AddEndCap(SEGMENTEND& end) override { DrawCapSquare(end); }
  void AddShortSegment(SEGMENTEND& end) override { DrawCapSquare(end); }
  void AddPixelPair(int x0, int y0, std::uint8_t c0, int x1, int y1, std::uint8_t c1, int mask) override;
  void StartClipped() override {}
  void EndClipped() override {}
  void SegmentClipped() override {}

 private:
  void DrawCapSquare(const SEGMENTEND& end);
  // The colour at the parameter of device point (x, y) on the segment being walked.
  std::uint32_t ColorAt(double x, double y) const;
  void Put(int x, int y, std::uint32_t color, const RRECT& clip);

  std::unique_ptr<CRIPBitmap> sink_;
  std::uint8_t start_color_[4]{};
  std::uint8_t end_color_[4]{};
  int extra_width_ = 0;
  DPOINT segment_[2]{};        // the piece of the curve being walked, device coordinates
  double segment_t_[2]{0, 0};  // its parameters along the curve
};

// A border context with its own sink for a 24-bit RGB or CMYK image; null for another type or
// without memory.
std::unique_ptr<WCoonsBorderRC> CreateCoonsBorderRC(_rimage* image);

}  // namespace rip
