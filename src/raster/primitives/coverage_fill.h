// Anti-aliased filling: the exact area of a figure inside each pixel. Edges are cut at every
// row and column they cross; each piece adds its height (the winding it carries) and the area
// it leaves to its right within its pixel, and a sweep along each row turns the sums into the
// signed area of every pixel. The fill rule folds that area into a coverage of 0 to 255.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "raster/primitives/polygon_fill.h"
#include "rip/image.h"
#include "rip/types.h"

namespace rip {

// What the pieces of edges leave in one pixel of a row.
struct CoverageCell {
  std::int32_t x;
  double cover;  // the height of the pieces in the cell, signed by direction
  double area;   // their height times their mean distance from the cell's left side
};

// A raster's rows of cells and its coverage bytes, and whether a raster is using them.
struct CoverageStore {
  std::vector<std::vector<CoverageCell>> rows;
  std::vector<std::uint8_t> bytes;
  bool busy = false;
};

// The coverage of rings over a rectangle of pixels. Its rows of cells and its bytes are the
// calling thread's, kept from one figure to the next (a raster made while another lives on the
// same thread, from a progress callback, has its own).
class CoverageRaster {
 public:
  explicit CoverageRaster(const RRECT& area);
  ~CoverageRaster();
  CoverageRaster(const CoverageRaster&) = delete;
  CoverageRaster& operator=(const CoverageRaster&) = delete;

  // Adds the closed ring (the last point joins the first).
  void AddRing(std::span<const DPOINT> ring);
  // Coverage bytes, rows bottom first, one byte a pixel of the area, held while the raster
  // lives. Call once: it sorts the cells where they lie.
  std::span<const std::uint8_t> Coverage(FillRule rule);
  const RRECT& Area() const { return area_; }

 private:
  using Cell = CoverageCell;
  using Store = CoverageStore;
  void AddEdge(DPOINT a, DPOINT b);
  void AddRowPiece(std::int64_t row, double xa, double ya, double xb, double yb, double sign);
  void AddCellPiece(std::int64_t row, double xa, double ya, double xb, double yb, double sign);

  RRECT area_;
  std::optional<Store> own_;
  Store& store_;
  std::span<std::vector<Cell>> rows_;
};

// The bounding box of the points, widened to whole pixels; false for none.
bool CoverageBounds(std::span<const DPOINT> points, RRECT& out);

}  // namespace rip
