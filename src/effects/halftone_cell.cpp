#include "effects/halftone_cell.h"

#include <array>

#include "core/saturate.h"
#include "rip/effects.h"

namespace rip {
namespace {

// The 8 x 8 ordered-dither index matrix.
constexpr std::array<std::array<std::uint8_t, 8>, 8> kBayer8 = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

constexpr std::uint8_t kUnassigned = 255;

// Hands out falling thresholds to the positions of the base cell as they are visited; the
// first visit of a position keeps, later ones are skipped.
class BaseCellFiller {
 public:
  BaseCellFiller(HalftoneCell& cell, std::int32_t n) : cell_(cell), n_(n) {
    const std::int64_t area = std::int64_t{n} * n;
    const std::int64_t q = 255 / area;
    threshold_ = (254 - q) * 16384;
    step_ = TruncToInt(double(254 - q) / double(area) * 16384.0);
  }

  // Positions beyond the base cell, which the circles' outer rings reach, are skipped.
  void Place(std::int32_t row, std::int32_t column) {
    if (row < 0 || row >= n_ || column < 0 || column >= n_) return;
    std::uint8_t& slot = cell_.thresholds[std::size_t(row) * std::size_t(cell_.side) + std::size_t(column)];
    if (slot != kUnassigned) return;
    slot = std::uint8_t(threshold_ / 16384);
    threshold_ -= step_;
  }

  // The eight mirror images of (t, u) across the cell's axes and diagonals.
  void Place8(std::int32_t t, std::int32_t u) {
    const std::int32_t a = n_ - 1 - t, b = n_ - 1 - u;
    Place(t, u);
    Place(a, b);
    Place(t, b);
    Place(a, u);
    Place(u, t);
    Place(b, a);
    Place(u, a);
    Place(b, t);
  }

 private:
  HalftoneCell& cell_;
  std::int32_t n_;
  std::int64_t threshold_;
  std::int64_t step_;
};

// Square rings from the centre outward (or, for the edge dot, from the edge inward).
void FillSquareRings(BaseCellFiller& fill, std::int32_t n, bool from_edge) {
  const std::int32_t c = n / 2;
  const auto ring = [&](std::int32_t t) {
    for (std::int32_t s = t - c + 1; s >= 1; s /= 2) {
      for (std::int32_t u = c; u <= t; u += s) fill.Place8(t, u);
    }
  };
  if (from_edge) {
    for (std::int32_t t = n - 1; t >= c; --t) ring(t);
  } else {
    for (std::int32_t t = c; t < n; ++t) ring(t);
  }
}

// Circles of growing radius about the centre, traced by the midpoint rule.
void FillCircles(BaseCellFiller& fill, std::int32_t n) {
  const std::int32_t c = n / 2, mirror = n - 1 - c;
  fill.Place(c, c);
  fill.Place(mirror, mirror);
  fill.Place(c, mirror);
  fill.Place(mirror, c);
  for (std::int32_t r = 1;; ++r) {
    std::int32_t y = c + r, x = c, d = r, a = 1, b = 2 * r - 1;
    bool placed = false;
    while (x <= y) {
      if (y < n) {
        fill.Place8(y, x);
        placed = true;
      }
      d -= a;
      a += 2;
      if (d < 0) {
        --y;
        if (y < n) {
          fill.Place8(y, x);
          placed = true;
        }
        d += b;
        b -= 2;
      }
      ++x;
    }
    if (!placed) break;
  }
}

// Rows from the middle outward, alternately below and above; in each, columns by halving steps.
void FillLines(BaseCellFiller& fill, std::int32_t n) {
  const std::int32_t c = n / 2;
  std::int32_t row = c;
  for (std::int32_t move = 1; row >= 0 && row < n; ++move) {
    for (std::int32_t s = c; s >= 1; s /= 2) {
      for (std::int32_t column = 0; column < n; column += s) fill.Place(row, column);
    }
    row += (move % 2 == 1) ? -move : move;
  }
}

}  // namespace

HalftoneCell BuildHalftoneCell(std::int32_t screen, std::int32_t n) {
  HalftoneCell cell;
  if (n < 2 || n > RIP_HALFTONE_MAX_CELL || screen < kHalftoneSquareDot || screen > kHalftoneEdgeDot)
    return cell;
  std::int32_t m = 1;
  while (m < 8 && std::int64_t{m} * n * m * n < 257) m *= 2;
  cell.side = m * n;
  cell.thresholds.assign(std::size_t(cell.side) * std::size_t(cell.side), kUnassigned);

  BaseCellFiller fill(cell, n);
  switch (screen) {
    case kHalftoneSquareDot:
      FillSquareRings(fill, n, false);
      break;
    case kHalftoneEdgeDot:
      FillSquareRings(fill, n, true);
      break;
    case kHalftoneCircularDot:
      FillCircles(fill, n);
      break;
    default:
      FillLines(fill, n);
      break;
  }

  // Each copy of the base cell is raised by its entry of the dither matrix, scaled to the
  // levels one threshold step leaves between two cells.
  const std::int32_t f = 8 / m;
  const std::int64_t q = 255 / (std::int64_t{n} * n);
  for (std::int32_t i = 0; i < m; ++i) {
    for (std::int32_t j = 0; j < m; ++j) {
      const auto offset =
          std::uint8_t((kBayer8[std::size_t(i * f)][std::size_t(j * f)] * f * f * q + 32) / 64);
      for (std::int32_t r = 0; r < n; ++r) {
        for (std::int32_t k = 0; k < n; ++k) {
          const std::uint8_t base = cell.At(r, k);
          cell.thresholds[std::size_t(i * n + r) * std::size_t(cell.side) + std::size_t(j * n + k)] =
              std::uint8_t(base + offset);
        }
      }
    }
  }
  return cell;
}

}  // namespace rip
