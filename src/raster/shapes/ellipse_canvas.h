// Where the ellipse walks put their pixels: a quadrant offset becomes its mirror images about
// the centre (each pixel once, an even size's extra column on the left and extra row at the
// bottom), plotted one by one with a coverage or painted as the run of a row. The render
// state's raster operation applies, and its opacity weighs every pixel; its progress callback
// is held aside while pixels are written, so that only the walk reports.
#pragma once

#include <cstdint>
#include <memory>

#include "image/pixel_painter.h"
#include "raster/primitives/span_target.h"
#include "raster/shapes/ellipse_walk.h"
#include "rip/color.h"
#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

class EllipseCanvas {
 public:
  EllipseCanvas(const _tag_RS& rs, _rimage& image, const CLR_COLORSPEC& color, POINT centre,
                const EllipseAxes& axes);
  EllipseCanvas(const EllipseCanvas&) = delete;
  EllipseCanvas& operator=(const EllipseCanvas&) = delete;

  // False when the colour cannot be made ready for the image or memory ran out.
  bool Ready() const { return painter_ && spans_.Ready(); }
  // Drawing point (x, y) lands on image pixel (x - dx, y - dy) from now on.
  void SetOrigin(std::int64_t dx, std::int64_t dy);
  // The quadrant offsets whose mirror images can land in the image's visible part.
  QuadrantBox Box() const;
  // The mirror images of the offset (x, y), weighed by `coverage`; false for a failed lock.
  bool Plot(std::int32_t x, std::int32_t y, std::uint8_t coverage);
  // The run of half-width x on the row of offset y and on its mirror row; false for a failed
  // paint.
  bool Rows(std::int32_t y, std::int32_t x);
  // The one drawing pixel (x, y), weighed by `coverage`.
  bool PlotAt(std::int64_t x, std::int64_t y, std::uint8_t coverage);
  // One run on the row `y` (a drawing coordinate), left .. right.
  bool Run(std::int64_t left, std::int64_t right, std::int64_t y) { return spans_.Paint(left, right, y); }

 private:
  bool PlotPixel(std::int64_t x, std::int64_t y, std::uint8_t coverage);

  struct PainterDeleter {
    void operator()(PixelPainter* painter) const noexcept { DestroyPixelPainter(painter); }
  };

  _tag_RS quiet_;
  std::unique_ptr<PixelPainter, PainterDeleter> painter_;
  SpanTarget spans_;
  POINT centre_;
  EllipseAxes axes_;
  RRECT area_{};
  RRECT image_area_{};
  bool visible_ = false;
  std::int64_t dx_ = 0, dy_ = 0;
};

}  // namespace rip
