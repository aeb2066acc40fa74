// The anti-aliased drawing of the primitives: figures become rings in pixel units, their
// exact coverage is worked out over their part in the image's clip rectangle, and the colour
// (or the fill of the render state) is laid through that coverage as a soft mask, under the
// render state's raster operation and opacity and the image's mask and alpha image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "raster/primitives/coverage_fill.h"
#include "raster/primitives/polygon_fill.h"
#include "rip/color.h"
#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// Rings in pixel units, one after another.
struct FloatRings {
  std::vector<DPOINT> points;
  std::vector<std::int32_t> counts;

  // A ring through the centres of the device pixels.
  void AddPixelRing(std::span<const POINT> ring);
  // The ring as it is.
  void AddRing(std::span<const DPOINT> ring);
  // A line one pixel wide between two points, half a pixel beyond each end.
  void AddLine(DPOINT a, DPOINT b);
  // The same between the centres of two device pixels: a horizontal or vertical line covers
  // its pixels wholly.
  void AddLine(POINT a, POINT b);
};

// The centre of a device pixel.
DPOINT PixelCentre(POINT p);

// The logical points in pixel units at 1/256 pixel: mapped through the render state with its
// device side 256 times finer. False when the finer mapping or a point passes 32 bits (device
// coordinates beyond +-8,388,607 pixels).
bool MapToSubpixels(const _tag_RS& rs, std::span<const POINT> logical, std::vector<DPOINT>& out);

// Lays `color` (null: the fill of the render state) through the coverage of the rings.
// True when laid, also when nothing is visible; false for a failed paint or fill.
bool PaintCoverage(_tag_RS& rs, _rimage& image, const FloatRings& rings, FillRule rule,
                   const CLR_COLORSPEC* color);

}  // namespace rip
