// The filters by their formulas, and the weighted line sample against a double-precision
// model of a separable average.
#include "resample/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace rip {
namespace {

// Pins the code table and the two formulas. A known code returns 0 and fills both outputs; an
// unknown one returns 6 and writes nothing. Codes 2 and 3 share one filter, so both must hand back
// the same function pointer and a support of 1.
TEST(ResampleFiltersTest, CodesGiveTheirSupportAndWeights) {
  struct Case {
    std::int32_t code;
    float support;
    ResampleWeightFn weight;
  };
  for (const Case& c : {Case{1, 0, BoxWeight}, Case{2, 1, TriangleWeight}, Case{3, 1, TriangleWeight},
                        Case{4, 2, CubicWeight}}) {
    // A support of -1 belongs to no filter, so a call that forgets to store its result fails the
    // comparison below.
    float support = -1;
    ResampleWeightFn weight = nullptr;
    EXPECT_EQ(ResampleFilterFromCode(c.code, &support, &weight), 0);
    EXPECT_EQ(support, c.support);
    EXPECT_EQ(weight, c.weight);
  }
  for (std::int32_t bad : {0, 5, -1}) {
    float support = -1;
    EXPECT_EQ(ResampleFilterFromCode(bad, &support, nullptr), 6);
    EXPECT_EQ(support, -1);
  }
  // Keys' kernel at a = -0.5: 1 at 0, 0 at the integers, 9/16 at one half, -1/16 at 3/2.
  const struct {
    float x;
    double cubic, triangle;
  } points[] = {{0, 1, 1}, {0.5f, 0.5625, 0.5}, {-0.5f, 0.5625, 0.5},
                {1, 0, 0}, {1.5f, -0.0625, 0},  {2, 0, 0},
                {3, 0, 0}};
  for (const auto& p : points) {
    // The points and the expected values are exact in binary, so the comparison needs no wider
    // tolerance for rounding.
    EXPECT_DOUBLE_EQ(static_cast<double>(CubicWeight(p.x)), p.cubic) << p.x;
    EXPECT_DOUBLE_EQ(static_cast<double>(TriangleWeight(p.x)), p.triangle) << p.x;
  }
}

TEST(ResampleFiltersTest, LayoutsOfTheImageTypes) {
  EXPECT_EQ(ResampleLayoutFromImageType(kImageCmyk32), 0);
  EXPECT_EQ(ResampleLayoutFromImageType(kImageLab24), 1);
  EXPECT_EQ(ResampleLayoutFromImageType(kImageSoftMask8), 2);
  EXPECT_EQ(ResampleLayoutFromImageType(kImageCmyk64), 3);
  EXPECT_EQ(ResampleLayoutFromImageType(kImageRgb48), 4);
  EXPECT_EQ(ResampleLayoutFromImageType(kImageGray16), 5);
  EXPECT_EQ(ResampleLayoutFromImageType(kImageFloat32), 6);
  EXPECT_EQ(ResampleLayoutFromImageType(kImageBlackWhite1), 7);
  EXPECT_EQ(ResampleLayoutFromImageType(kImageValue32), 7);
  // Layouts 2 and 3 sit on either side of the boundary: the soft mask is the last with 8-bit
  // channels, Cmyk64 the first with 16-bit ones.
  EXPECT_TRUE(ResampleLayoutIs8Bit(2));
  EXPECT_FALSE(ResampleLayoutIs8Bit(3));
}

// A line without alpha whose valid range is its whole window. `in` addresses the sample at index
// `first`, not index 0: a test below passes a single byte with first = last = 5.
FilterLine Line(const std::uint8_t* in, int step, int first, int last) {
  return FilterLine{in, step, nullptr, 0, first, last, first, last};
}

// Random runs of every layout with 8- and 16-bit channels against a model in double: the
// rounded results may differ only where the model's value lies within a hair of a half.
TEST(ResampleFiltersTest, WeightedAverageMatchesADoubleModel) {
  std::mt19937 rng(3);
  const struct {
    std::int32_t layout;
    int channels, bytes;
  } layouts[] = {{0, 4, 1}, {1, 3, 1}, {2, 1, 1}, {3, 4, 2}, {4, 3, 2}, {5, 1, 2}};
  for (const auto& l : layouts) {
    for (ResampleWeightFn weight : {TriangleWeight, CubicWeight}) {
      for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + int(rng() % 9);
        const int px = l.channels * l.bytes;
        std::vector<std::uint8_t> in(std::size_t(n) * px);
        for (auto& b : in) b = static_cast<std::uint8_t>(rng());
        // Scales run from 0.5 to 4 in steps of a half, and the centre stays within the run, so
        // some windows lose part of their weight at an end.
        const float scale = 0.5f + float(rng() % 8) / 2;
        const float centre = float(rng() % 1000) / 1000 * float(n - 1);
        std::uint8_t out[8] = {}, before[8];
        std::memset(out, 0xEE, 8);
        std::memcpy(before, out, 8);
        ASSERT_TRUE(
            FilterSample1D(out, nullptr, Line(in.data(), px, 0, n - 1), weight, centre, 1 / scale, l.layout));
        double wsum = 0, sum[4] = {};
        for (int i = 0; i < n; ++i) {
          // The argument is formed in float from the same centre and reciprocal that the call
          // receives; only the sums are kept in double.
          const double w = double(weight((float(i) - centre) * (1 / scale)));
          wsum += w;
          for (int c = 0; c < l.channels; ++c) {
            const std::uint8_t* p = &in[std::size_t(i) * px + std::size_t(c) * l.bytes];
            sum[c] += w * (l.bytes == 1 ? p[0] : p[0] | p[1] << 8);
          }
        }
        // The weights can all vanish: a triangle at scale 0.5 centred midway between two samples
        // gives each a distance of 1 and so weight 0, and the division would have no meaning.
        if (wsum <= 1e-6) continue;  // the plain-average case is tested below
        for (int c = 0; c < l.channels; ++c) {
          const double max = l.bytes == 1 ? 255 : 65535;
          // Halves round up, and the clamp comes after the rounding because the cubic's negative
          // lobes can carry the quotient below 0 or above the channel's maximum.
          const double want = std::clamp(std::floor(sum[c] / wsum + 0.5), 0.0, max);
          const std::uint8_t* o = &out[c * l.bytes];
          const double got = l.bytes == 1 ? o[0] : o[0] | o[1] << 8;
          // Single-precision sums: a 16-bit channel keeps some 0.01 of a level.
          const double hair = l.bytes == 1 ? 1e-3 : 0.05;
          // A difference of 1 is allowed only when the quotient plus a half lies within `hair` of
          // an integer. For 8 bits, 62.4995 becomes 62.9995: want is 62, but 63 is 0.0005 away, so
          // 63 passes too. At 62.3 the tolerance is 0 and only 62 passes.
          ASSERT_NEAR(
              got, want,
              std::fabs(sum[c] / wsum + 0.5 - want) < hair || std::fabs(sum[c] / wsum + 0.5 - want - 1) < hair
                  ? 1
                  : 0)
              << "layout " << l.layout << " trial " << trial << " channel " << c;
        }
      }
    }
  }
}

TEST(ResampleFiltersTest, ResultsClampAndFloatsKeepTheirValue) {
  // A cubic lobe past an edge: 0 0 255 255 at centre 2.25 gives 255 x 1.094 = 278.9 -> 255,
  // and 255 255 0 0 gives 255 x -0.070 -> 0.
  const std::uint8_t rising[] = {0, 0, 255, 255}, falling[] = {255, 255, 0, 0};
  std::uint8_t out = 7;
  ASSERT_TRUE(FilterSample1D(&out, nullptr, Line(rising, 1, 0, 3), CubicWeight, 2.25f, 1, kLayoutOne8));
  EXPECT_EQ(out, 255);
  ASSERT_TRUE(FilterSample1D(&out, nullptr, Line(falling, 1, 0, 3), CubicWeight, 2.25f, 1, kLayoutOne8));
  EXPECT_EQ(out, 0);
  // The same weights as for `rising` give 10 x 1.094 = 10.94. A float channel has no upper limit
  // to clamp to.
  const float floats[] = {0, 0, 10, 10};
  float fout = 0;
  ASSERT_TRUE(FilterSample1D(reinterpret_cast<std::uint8_t*>(&fout), nullptr,
                             Line(reinterpret_cast<const std::uint8_t*>(floats), 4, 0, 3), CubicWeight, 2.25f,
                             1, kLayoutFloat));
  EXPECT_GT(fout, 10.0f);  // the overshoot stays
  // With a single sample in the window the result is that sample's value, however far the centre
  // lies from it.
  const std::uint8_t one = 42;
  ASSERT_TRUE(FilterSample1D(&out, nullptr, Line(&one, 1, 5, 5), BoxWeight, 5.7f, 1, kLayoutOne8));
  EXPECT_EQ(out, 42);
}

TEST(ResampleFiltersTest, AlphaWeightsTheColourAndFallsOffOutsideTheValidRange) {
  // Two values must not reach the colour: 200, which is transparent, and 10, which lies past the
  // valid range. Counting the 200 as opaque would give about 121, and counting the 10 would give
  // 52.
  const std::uint8_t colour[] = {100, 200, 50, 10};
  const std::uint8_t alpha[] = {255, 0, 255, 255};
  // Triangle at centre 1.5, scale 2: weights 0.25 0.75 0.75 0.25 at 0..3 (|i-1.5|/2).
  FilterLine line{colour, 1, alpha, 1, 0, 3, 0, 2};
  std::uint8_t out = 0, a = 0;
  // Colour and alpha divide by different totals. Colour uses only the weight of valid samples
  // scaled by their alpha, here 1, so it doesn't darken at an edge; alpha uses the weight of the
  // whole window, here 2, so it falls off there.
  ASSERT_TRUE(FilterSample1D(&out, &a, line, TriangleWeight, 1.5f, 0.5f, kLayoutOne8));
  // Colour over samples 0 and 2 (1 is transparent, 3 outside): (0.25*100 + 0.75*50) / 1 = 62.5.
  EXPECT_EQ(out, 63);
  // Alpha: 255 x (0.25 + 0.75) / 2 = 127.5, truncated.
  EXPECT_EQ(a, 127);

  // All transparent: the plain average of the valid samples, alpha 0.
  const std::uint8_t clear[] = {0, 0, 0, 0};
  FilterLine none{colour, 1, clear, 1, 0, 3, 0, 2};
  out = 1, a = 9;
  ASSERT_TRUE(FilterSample1D(&out, &a, none, TriangleWeight, 1.5f, 0.5f, kLayoutOne8));
  // Weighting by alpha would divide zero by zero here, so the three valid samples count equally:
  // 350 / 3 = 116.67, rounded to 117.
  EXPECT_EQ(out, 117);  // (100 + 200 + 50) / 3
  EXPECT_EQ(a, 0);
}

TEST(ResampleFiltersTest, UnsupportedLayoutIsRefusedEvenWithoutWeights) {
  const std::uint8_t in[4] = {};
  std::uint8_t out = 5;
  // Centre 10 is at least 7 away from each sample, so all the triangle's weights are 0. The layout
  // must be refused on this path as well, before the plain average could write to `out`.
  EXPECT_FALSE(FilterSample1D(&out, nullptr, Line(in, 1, 0, 3), TriangleWeight, 10, 1, kLayoutUnsupported));
  EXPECT_EQ(out, 5);
}

}  // namespace
}  // namespace rip
