// Where the drawing primitives put their pixels: runs of one row in one colour, painted
// through the image's ROP paint under its clip rectangle, mask, alpha image and the render
// state's opacity. Runs are cut to the visible rectangle here, so callers may hand runs of
// any length and position.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "rip/color.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rop/rop_paint.h"

namespace rip {

// A run of pixels left .. right (inclusive) of one row, in drawing coordinates.
struct RowSpan {
  std::int64_t row;
  std::int64_t left;
  std::int64_t right;
};

class SpanTarget {
 public:
  // `mode` is the raster-operation word; `color` is converted for the image by the paint.
  SpanTarget(_tag_RS* rs, _rimage& image, const CLR_COLORSPEC& color, std::uint32_t mode);
  SpanTarget(const SpanTarget&) = delete;
  SpanTarget& operator=(const SpanTarget&) = delete;

  // False when the paint could not be prepared (a colour that cannot be converted, a code the
  // type cannot paint, exhausted memory).
  bool Ready() const { return ready_; }
  // Drawing coordinates (x, y) land on image pixel (x - dx, y - dy) from now on: a figure in
  // coordinates of its own can be painted into a scratch image that holds only part of it.
  void SetOrigin(std::int64_t dx, std::int64_t dy);
  // The image's rectangle within its clip rectangle, in drawing coordinates; Visible() false
  // when that is empty.
  const RRECT& Area() const { return area_; }
  bool Visible() const { return visible_; }
  // Paints pixels left .. right of row y (inclusive); what lies outside the area is dropped.
  // False when a tile cannot be locked or the progress callback stops the paint.
  bool Paint(std::int64_t left, std::int64_t right, std::int64_t y);
  // Paints runs given rows bottom first, each row's runs from left to right and apart. Where
  // nothing weighs a pixel (full opacity, neither mask nor alpha image in play) they go
  // straight into the tiles, each tile locked once for all its runs; else run by run.
  bool PaintRuns(std::span<const RowSpan> runs);

 private:
  // Nothing but the colour and the code decides a painted pixel.
  bool Unweighed() const;

  _tag_RS* rs_;
  _rimage* image_;
  std::uint32_t mode_;
  RopSpanPainter painter_;
  bool ready_ = false;
  RRECT area_{};
  RRECT image_area_{};
  std::int64_t dx_ = 0, dy_ = 0;
  bool visible_ = false;
};

// The image's rectangle within its clip rectangle; false when empty.
bool VisibleArea(const _rimage& image, RRECT& out);

}  // namespace rip
