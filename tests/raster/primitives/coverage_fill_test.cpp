// The exact-area coverage keeps its rows and bytes on the thread from figure to figure: a figure
// after a larger one, and one made while another is still being built, see none of the other's
// cells. A rectangle's coverage is its overlap with each pixel, worked out by hand.
#include "raster/primitives/coverage_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rip {
namespace {

// The rectangle x 2.25 .. 7.5, y 1.5 .. 4.75 over pixels 0 .. 9 by 0 .. 6.
const RRECT kSmallArea{0, 6, 9, 0};
const std::vector<DPOINT> kRectangle{{2.25, 1.5}, {7.5, 1.5}, {7.5, 4.75}, {2.25, 4.75}};

std::vector<std::uint8_t> RectangleModel() {
  std::vector<std::uint8_t> out;
  for (int y = 0; y <= 6; ++y)
    for (int x = 0; x <= 9; ++x) {
      const double w = std::max(0.0, std::min(x + 1.0, 7.5) - std::max(double(x), 2.25));
      const double h = std::max(0.0, std::min(y + 1.0, 4.75) - std::max(double(y), 1.5));
      out.push_back(std::uint8_t(std::floor(w * h * 255 + 0.5)));
    }
  return out;
}

std::vector<std::uint8_t> RectangleCoverage() {
  CoverageRaster raster(kSmallArea);
  raster.AddRing(kRectangle);
  const std::span<const std::uint8_t> bytes = raster.Coverage(FillRule::kNonZeroWinding);
  return {bytes.begin(), bytes.end()};
}

// A star of 40 points over 300 x 200 pixels: many cells in every row of the small area too.
std::vector<DPOINT> Star() {
  std::vector<DPOINT> out;
  for (int i = 0; i < 40; ++i) {
    const double a = 2 * M_PI * i / 40, r = i % 2 ? 30 : 140;
    out.push_back({150 + r * std::cos(a), 100 + r * 0.7 * std::sin(a)});
  }
  return out;
}

TEST(CoverageRasterTest, EachFigureSeesOnlyItsOwnCells) {
  const std::vector<std::uint8_t> model = RectangleModel();
  EXPECT_EQ(RectangleCoverage(), model);
  const RRECT large{0, 199, 299, 0};
  std::vector<std::uint8_t> star_alone;
  {
    CoverageRaster raster(large);
    raster.AddRing(Star());
    const auto bytes = raster.Coverage(FillRule::kEvenOdd);
    star_alone.assign(bytes.begin(), bytes.end());
  }
  EXPECT_EQ(RectangleCoverage(), model);  // after the larger figure
  {
    CoverageRaster raster(large);
    raster.AddRing(Star());
    EXPECT_EQ(RectangleCoverage(), model);  // while the larger one is being built
    const auto bytes = raster.Coverage(FillRule::kEvenOdd);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), star_alone.begin(), star_alone.end()));
  }
}

}  // namespace
}  // namespace rip
