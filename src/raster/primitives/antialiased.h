// The anti-aliased drawing of the primitives. Their lines and polygons walk their edges with
// the falloff footprints of falloff_walks into a cover (a fringe and the runs of an interior),
// which is laid under the render state's raster operation and opacity and the image's mask and
// alpha image, each pixel once. Figures given as rings in pixel units may instead be laid
// through their exact covered area (PaintCoverage).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "raster/primitives/coverage_fill.h"
#include "raster/primitives/falloff_walks.h"
#include "raster/primitives/polygon_fill.h"
#include "raster/primitives/span_target.h"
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

// The logical points in 1/256 pixel through the render state's mapping with its device side
// 256 times finer; false as for MapToSubpixels.
bool MapToFine(const _tag_RS& rs, std::span<const POINT> logical, std::vector<POINT>& out);

// The pixel that holds a point in 1/256 pixel.
POINT PixelOfFine(POINT fine);

// What an anti-aliased figure leaves to paint: the fringe its edges and lines lay, and the
// runs of its interior, which take the colour whole. A pixel of the interior is painted by it
// alone, so every pixel is painted once.
struct FigureCover {
  explicit FigureCover(const RRECT& area) : fringe(area) {}
  Fringe fringe;
  std::vector<RowSpan> interior;  // rows bottom first, runs apart
  RRECT box{};                    // the figure's device box: a fill is laid over it alone
};

// How a fringe meets the pixels under it. Coverage weighs the colour under the raster
// operation and the opacity; on a soft mask in the sub-pixel mode the fringe's values, scaled
// by the grey of the colour, are grey values: added to the mask by lines, kept where larger by
// polygon edges, or where smaller, inverted, by edges drawn with kRopSubtract.
enum class FringeRule { kCoverage, kAddGray, kLighterGray, kDarkerGray };

// The device rectangle worth working out for a figure of device box `box`: the box widened by
// the widest footprint, within the image's clip rectangle; false when nothing of it shows.
bool CoverArea(const _rimage& image, const RRECT& box, RRECT& out);

// The device box of points in whole pixels, or in 1/256 pixel when `fine`.
bool DeviceBox(std::span<const POINT> points, bool fine, RRECT& out);

// Rings (consecutive, counts[i] points each) of whole-pixel points, or of points in 1/256
// pixel when `fine`, filled under `rule`: a ring of one point is its pixel, of two the line
// between them with both ends, of more a polygon whose edges lay their fringe and whose
// interior runs between its crossings. False while the profiles are not built.
bool CoverRings(FigureCover& cover, std::span<const POINT> points, std::span<const std::int32_t> counts,
                FillRule rule, bool fine);

// Lines of a chain of points: whole-pixel segments leave out their last pixel where
// `skip_last`; segments in 1/256 pixel (`fine`) draw both ends. False while the profile is not
// built.
bool CoverChain(FigureCover& cover, std::span<const POINT> points, bool closed, bool skip_last, bool fine);

// Lays `color` (null: the fill of the render state, through the cover as a soft mask) over the
// image by `rule`. True when laid, also when nothing shows; false for a paint that cannot be
// prepared or a failed lock.
bool LayCover(_tag_RS& rs, _rimage& image, FigureCover& cover, const CLR_COLORSPEC* color, FringeRule rule);

}  // namespace rip
