// The values of a soft brush tip's rings and the fading factor, against models of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mask/brush/soft_brush.h"
#include "rip/brush.h"

namespace rip {
namespace {

// Ring 0 takes the edge value; ring i the profile's value at i - 1. The steep profile's
// quadratic is held to the top before it could wrap; past the top a straight tail takes over
// that never falls below the ring before.
std::vector<int> ModelRings(int falloff, int hi, int lo, int diameter) {
  const int n = diameter / 2 < 1 ? 1 : diameter / 2;
  const double d = hi - lo;
  std::vector<int> rings{lo};
  int last = lo;
  for (int i = 0; i + 1 < n; ++i) {
    const double square = std::pow(std::sqrt(d / (double(n) * n)) * i, 2);
    int v;
    if (falloff == kBrushFalloffLinear) {
      v = lo + int(std::trunc(double(i) / n * d));
    } else if (falloff == kBrushFalloffQuadratic) {
      v = lo + int(std::trunc(square));
    } else if (falloff == kBrushFalloffSteep) {
      const int q = lo + int(std::floor(1.4 * square));
      v = q <= hi ? q : std::max(lo + i * (hi - lo) / n, last);
      last = v;
    } else {
      v = n % 256;
    }
    rings.push_back(v);
  }
  return rings;
}

TEST(SoftBrushRings, EveryFalloffFollowsItsProfile) {
  for (const int diameter : {1, 2, 20, 28, 40, 255}) {
    for (const int falloff : {1, 2, 3, 7}) {
      for (const auto& [edge, center] : {std::pair{0, 100}, std::pair{60, 80}, std::pair{100, 100}}) {
        SCOPED_TRACE(::testing::Message() << "diameter " << diameter << ", falloff " << falloff << ", edge "
                                          << edge << ", centre " << center);
        const RingLevels levels = SoftBrushRingLevels(edge, center);
        EXPECT_EQ(levels.hi, center * 255 / 100);
        EXPECT_EQ(levels.lo, std::max(0, edge * 255 / 100 + levels.hi - 255));
        const std::vector<std::uint8_t> got =
            SoftBrushRingValues(std::uint32_t(falloff), levels, SoftBrushRings(diameter));
        const std::vector<int> want = ModelRings(falloff, levels.hi, levels.lo, diameter);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(int(got[i]), want[i]) << "ring " << i;
      }
    }
  }
}

TEST(SoftBrushRings, KnownTables) {
  const RingLevels full = SoftBrushRingLevels(0, 100);
  EXPECT_EQ(SoftBrushRingValues(kBrushFalloffLinear, full, SoftBrushRings(20)),
            (std::vector<std::uint8_t>{0, 0, 25, 51, 76, 102, 127, 153, 178, 204}));
  // The steep profile passes the top at ring 13 of a 28-pixel tip and at ring 18 of a 40-pixel
  // one; its tail keeps the centre bright (cut to a byte the quadratic gave 6, and 1 and 33).
  const auto steep28 = SoftBrushRingValues(kBrushFalloffSteep, full, SoftBrushRings(28));
  EXPECT_EQ(int(steep28[12]), 220);
  EXPECT_EQ(int(steep28[13]), 220);
  const auto steep40 = SoftBrushRingValues(kBrushFalloffSteep, full, SoftBrushRings(40));
  EXPECT_EQ((std::vector<int>{steep40[17], steep40[18], steep40[19]}), (std::vector<int>{228, 228, 229}));
  EXPECT_EQ(SoftBrushRingValues(kBrushFalloffLinear, SoftBrushRingLevels(100, 100), 5),
            (std::vector<std::uint8_t>(5, 255)));
}

TEST(SoftBrushFade, FactorFollowsTheFormula) {
  EXPECT_EQ(SoftBrushFadeFactor(50), 983);
  EXPECT_EQ(SoftBrushFadeFactor(0), 0);
  for (double percent = 0; percent < 100; percent += 0.75) {
    const double t = percent / 100 - 1;
    EXPECT_EQ(SoftBrushFadeFactor(percent), int(std::trunc(1000 * std::pow(1 - std::pow(t, 4), 0.25) + 1e-9)))
        << percent;
  }
}

}  // namespace
}  // namespace rip
