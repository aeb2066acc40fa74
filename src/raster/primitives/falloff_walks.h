// The anti-aliased walks of lines and polygon edges. Each step along the major axis lays a
// footprint across the minor axis: the pixel on the walk and its neighbours, each taking the
// falloff profile's value at its centre's distance from the line (three pixels for lines with
// the profile of a pen one pixel wide, five for polygon edges with the profile of a pen two
// pixels wide). Whole-pixel ends walk the midpoint line; ends in 1/256 pixel carry the minor
// coordinate exactly at the centre of every step. The values land in a fringe (the larger one
// where two footprints meet, so each pixel is painted once); polygon edges also mark where
// they cross each row for the interior pass. Only the steps and rows inside the fringe's
// rectangle are worked out, so an end far outside it costs nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/int_division.h"
#include "raster/primitives/polygon_fill.h"
#include "rip/types.h"

namespace rip {

// Values of scattered pixels over a rectangle; a pixel given twice keeps the larger value.
// A rectangle of up to kDenseLimit pixels keeps a byte a pixel, a larger one (the box of a long
// line) only the pixels given, row by row.
class Fringe {
 public:
  static constexpr std::int64_t kDenseLimit = std::int64_t(1) << 22;

  explicit Fringe(const RRECT& area);

  const RRECT& Area() const { return area_; }
  void Plot(std::int64_t x, std::int64_t y, std::uint8_t value) {
    if (x < area_.left || x > area_.right || y < area_.bottom || y > area_.top) return;
    const std::size_t row = std::size_t(y - area_.bottom);
    if (dense_) {
      std::uint8_t& at = bytes_[row * width_ + std::size_t(x - area_.left)];
      at = std::max(at, value);
    } else {
      rows_[row].push_back({std::int32_t(x), value});
    }
  }
  // The byte of pixel (x, y) of a dense fringe, which holds it; null when the fringe is sparse
  // or the pixel lies outside. Neighbours lie `Stride()` bytes above and below, 1 beside.
  std::uint8_t* DenseAt(std::int64_t x, std::int64_t y) {
    if (!dense_ || x < area_.left || x > area_.right || y < area_.bottom || y > area_.top) return nullptr;
    return bytes_.data() + std::size_t(y - area_.bottom) * width_ + std::size_t(x - area_.left);
  }
  std::int64_t Stride() const { return std::int64_t(width_); }
  void Run(std::int64_t left, std::int64_t right, std::int64_t y, std::uint8_t value);
  // Call once, after the last plot: a row given pixel by pixel is sorted, one value a pixel.
  void Settle();
  // Tells see(x, value) of the pixels of row y in [left, right] that hold a value, left to
  // right (settled).
  template <class See>
  void EachInRow(std::int64_t y, std::int64_t left, std::int64_t right, See see) const {
    const std::size_t row = std::size_t(y - area_.bottom);
    left = std::max<std::int64_t>(left, area_.left);
    right = std::min<std::int64_t>(right, area_.right);
    if (left > right) return;
    if (dense_) {
      const std::uint8_t* bytes = bytes_.data() + row * width_ - area_.left;
      for (std::int64_t x = left; x <= right;) {
        if (SkipEmpty(bytes, x, right)) continue;
        if (bytes[x]) see(x, bytes[x]);
        ++x;
      }
      return;
    }
    const std::vector<Cell>& cells = rows_[row];
    auto c = std::lower_bound(cells.begin(), cells.end(), left,
                              [](const Cell& a, std::int64_t x) { return a.x < x; });
    for (; c != cells.end() && c->x <= right; ++c) see(std::int64_t(c->x), c->value);
  }

  // Tells see(x, values, n) of the runs of neighbouring pixels of row y in [left, right] that
  // EachInRow tells of, left to right: values[i] is pixel x + i's. A sparse row's run is
  // gathered into `spare`.
  template <class See>
  void EachRunInRow(std::int64_t y, std::int64_t left, std::int64_t right, std::vector<std::uint8_t>& spare,
                    See see) const {
    if (!dense_) {
      std::int64_t start = 0;
      spare.clear();
      EachInRow(y, left, right, [&](std::int64_t x, std::uint8_t value) {
        if (!spare.empty() && x != start + std::int64_t(spare.size())) {
          see(start, spare.data(), std::int64_t(spare.size()));
          spare.clear();
        }
        if (spare.empty()) start = x;
        spare.push_back(value);
      });
      if (!spare.empty()) see(start, spare.data(), std::int64_t(spare.size()));
      return;
    }
    left = std::max<std::int64_t>(left, area_.left);
    right = std::min<std::int64_t>(right, area_.right);
    const std::uint8_t* bytes = bytes_.data() + std::size_t(y - area_.bottom) * width_ - area_.left;
    for (std::int64_t x = left; x <= right;) {
      // Past the empty pixels, then the whole run of those that hold a value.
      if (SkipEmpty(bytes, x, right)) continue;
      if (!bytes[x]) {
        ++x;
        continue;
      }
      std::int64_t end = x + 1;
      while (end <= right && bytes[end]) ++end;
      see(x, bytes + x, end - x);
      x = end;
    }
  }

 private:
  // Moves x past empty pixels of a dense row, thirty-two or else eight at a time, not beyond
  // `right`; false when the next eight are not all empty.
  static bool SkipEmpty(const std::uint8_t* bytes, std::int64_t& x, std::int64_t right) {
    if (right - x >= 31) {
      std::uint64_t words[4];
      std::memcpy(words, bytes + x, 32);
      if ((words[0] | words[1] | words[2] | words[3]) == 0) {
        x += 32;
        return true;
      }
    }
    std::uint64_t word = 0;
    if (right - x >= 7) std::memcpy(&word, bytes + x, 8);
    if (right - x >= 7 && word == 0) {
      x += 8;
      return true;
    }
    return false;
  }

  struct Cell {
    std::int32_t x;
    std::uint8_t value;
  };
  RRECT area_;
  std::size_t width_;
  std::size_t height_;
  bool dense_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::vector<Cell>> rows_;
};

// One pen's falloff values by distance from the centre line in 1/256 pixel; beyond the table
// nothing is covered.
struct FalloffProfileView {
  const std::uint8_t* values = nullptr;
  std::int32_t size = 0;
  std::uint8_t At(std::int64_t i) const { return i >= 0 && i < size ? values[i] : 0; }
};

// The profile of a pen one or two pixels wide; false while the tables are not built.
bool GetFalloffProfile(int pen_width, FalloffProfileView& out);

// A whole-pixel line from a to b with a three-pixel footprint; skip_a and skip_b leave that
// end's pixel out. Horizontal and vertical lines are whole pixels.
void WalkAntialiasedLine(Fringe& fringe, POINT a, POINT b, bool skip_a, bool skip_b,
                         const FalloffProfileView& profile);

// A line between points in 1/256 pixel, both ends drawn; the two end pixels are weighed by the
// part of them that the line runs through. `strength` scales every value (255: coverage).
void WalkSubpixelLine(Fringe& fringe, POINT a, POINT b, std::uint8_t strength,
                      const FalloffProfileView& profile);

// A polygon edge from its lower end to its upper end (whole pixels) with a five-pixel
// footprint. It crosses each row from the lower end's up to, not including, the upper end's:
// a steep edge at the pixel it walks there, a flat one at the last pixel it walks in the row.
void WalkAntialiasedEdge(Fringe& fringe, CrossingList& crossings, POINT lower, POINT upper,
                         std::int32_t winding, const FalloffProfileView& profile);

// The same for ends in 1/256 pixel; crossings are in whole pixels: a steep edge crosses a row
// at the column holding the edge at the row's centre, a flat one at the last column it walks
// in the row.
void WalkSubpixelEdge(Fringe& fringe, CrossingList& crossings, POINT lower, POINT upper, std::int32_t winding,
                      std::uint8_t strength, const FalloffProfileView& profile);

}  // namespace rip
