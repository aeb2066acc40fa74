// Anti-aliased filling: the exact area of a figure inside each pixel. Edges are cut at every
// row and column they cross; each piece adds its height (the winding it carries) and the area
// it leaves to its right within its pixel, and a sweep along each row turns the sums into the
// signed area of every pixel. The fill rule folds that area into a coverage of 0 to 255.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "raster/primitives/polygon_fill.h"
#include "rip/image.h"
#include "rip/types.h"

namespace rip {

// The coverage of rings over a rectangle of pixels.
class CoverageRaster {
 public:
  explicit CoverageRaster(const RRECT& area);

  // Adds the closed ring (the last point joins the first).
  void AddRing(std::span<const DPOINT> ring);
  // Coverage bytes, rows bottom first, one byte a pixel of the area. Call once: it sorts the
  // cells where they lie.
  std::vector<std::uint8_t> Coverage(FillRule rule);
  const RRECT& Area() const { return area_; }

 private:
  struct Cell {
    std::int32_t x;
    double cover;  // the height of the pieces in the cell, signed by direction
    double area;   // their height times their mean distance from the cell's left side
  };
  void AddEdge(DPOINT a, DPOINT b);
  void AddRowPiece(std::int64_t row, double xa, double ya, double xb, double yb, double sign);
  void AddCellPiece(std::int64_t row, double xa, double ya, double xb, double yb, double sign);

  RRECT area_;
  std::vector<std::vector<Cell>> rows_;
};

// The bounding box of the points, widened to whole pixels; false for none.
bool CoverageBounds(std::span<const DPOINT> points, RRECT& out);

}  // namespace rip
