// The 1-bit four-corner form's crossings and its scan of a row's crossings, on every vector path
// against their plain reading: the crossings truncated and whether every one lies strictly
// within 2^30 of 0, and the least and greatest height of those that exist.
#include "transform/quad_bit_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace rip::test {
namespace {

std::vector<const BitWordKernels*> Paths() {
  std::vector<const BitWordKernels*> paths{&kSse2BitWordKernels};
  if (__builtin_cpu_supports("avx2")) paths.push_back(&kAvx2BitWordKernels);
  return paths;
}

// Upright column lines x = X against the level row line y = Y, whose crossings are (X, Y)
// exactly, and one column line parallel to the row, whose crossing is missing: each value about
// 2^30 and past it, alone and in every place of a run that fills lanes and leaves a tail. Where
// the answer is true, every crossing is the plain truncation.
TEST(QuadBitWordsTest, CrossingsFitWhereEveryOneLiesStrictlyWithinTwoToTheThirty) {
  constexpr float kEdge = 1073741824.0f;
  const float below = std::nextafter(kEdge, 0.0f), inf = std::numeric_limits<float>::infinity();
  const float values[] = {0.0f,   2.75f,     -2.75f,     below, -below, kEdge,
                          -kEdge, 2 * kEdge, -4 * kEdge, inf,   -inf};
  for (const BitWordKernels* path : Paths()) {
    SCOPED_TRACE(path == &kSse2BitWordKernels ? "SSE2" : "AVX2");
    for (const std::size_t count : {std::size_t{1}, std::size_t{37}}) {
      for (std::size_t at = 0; at < count; ++at) {
        for (const float value : values) {
          for (const bool across : {true, false}) {  // the value as X or as Y
            for (const bool parallel : {false, true}) {
              // x = X is 1 x + 0 y - X; y = Y is 0 x - 1 y + Y.
              std::vector<float> a(count, 1.0f), b(count, 0.0f), c(count);
              for (std::size_t i = 0; i < count; ++i) c[i] = -(float(i) * 1000.5f - 17000.0f);
              const float row_c = across ? -12.5f : value;
              if (across) c[at] = -value;
              if (parallel) a[at] = 0.0f, b[at] = -1.0f;
              std::vector<std::int32_t> x(count + 8), y(count + 8), met(count + 8);
              std::int32_t low = 0, high = 0;
              const bool fits = path->cross(a.data(), b.data(), c.data(), 0.0f, -1.0f, row_c, count, x.data(),
                                            y.data(), met.data(), low, high);
              bool want = !parallel && std::fabs(row_c) < kEdge;
              for (std::size_t i = 0; i < count; ++i) want = want && std::fabs(c[i]) < kEdge;
              ASSERT_EQ(fits, want) << value << " at " << at << " of " << count;
              if (!fits) continue;
              for (std::size_t i = 0; i < count; ++i) {
                ASSERT_NE(met[i], 0);
                ASSERT_EQ(x[i], std::int32_t(-c[i])) << i;
                ASSERT_EQ(y[i], std::int32_t(row_c)) << i;
              }
              ASSERT_EQ(low, std::int32_t(row_c));
              ASSERT_EQ(high, std::int32_t(row_c));
            }
          }
        }
      }
    }
  }
}

// A sloped row line against column lines leaning either way, over lengths that end in every lane
// of a step: each crossing is the plain single-precision one by Cramer's rule, truncated, and
// the reach is the least and greatest of their heights.
TEST(QuadBitWordsTest, CrossingsAreThePlainOnesTruncatedWithTheirReach) {
  const float ra = 3.0f, rb = -50.0f, rc = 411.0f;
  for (const BitWordKernels* path : Paths()) {
    SCOPED_TRACE(path == &kSse2BitWordKernels ? "SSE2" : "AVX2");
    for (std::size_t count = 1; count <= 19; ++count) {
      std::vector<float> a(count), b(count), c(count);
      for (std::size_t i = 0; i < count; ++i)
        a[i] = 40.0f + float(i % 3), b[i] = float(i % 5) - 2.0f, c[i] = -37.0f * float(i) + 5.5f;
      std::vector<std::int32_t> x(count + 8), y(count + 8), met(count + 8);
      std::int32_t low = 0, high = 0;
      ASSERT_TRUE(path->cross(a.data(), b.data(), c.data(), ra, rb, rc, count, x.data(), y.data(), met.data(),
                              low, high));
      std::int32_t want_low = INT32_MAX, want_high = INT32_MIN;
      for (std::size_t i = 0; i < count; ++i) {
        const float d = a[i] * rb - ra * b[i];
        const auto want_x = std::int32_t((rc * b[i] - c[i] * rb) / d);
        const auto want_y = std::int32_t((c[i] * ra - rc * a[i]) / d);
        EXPECT_NE(met[i], 0);
        EXPECT_EQ(x[i], want_x) << count << " at " << i;
        EXPECT_EQ(y[i], want_y) << count << " at " << i;
        want_low = std::min(want_low, want_y), want_high = std::max(want_high, want_y);
      }
      EXPECT_EQ(low, want_low) << count;
      EXPECT_EQ(high, want_high) << count;
    }
  }
}

// Heights of either sign up to the 32-bit limits, some crossings missing (the least or the
// greatest among them, or all), over lengths that end in every lane of a step.
TEST(QuadBitWordsTest, CrossingsReachIsTheLeastAndGreatestHeightOfTheCrossingsThatExist) {
  std::uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (const BitWordKernels* path : Paths()) {
    SCOPED_TRACE(path == &kSse2BitWordKernels ? "SSE2" : "AVX2");
    for (std::size_t count = 0; count <= 19; ++count) {
      for (const int missing : {0, 1, 2, 3}) {  // none, some, every other, all
        std::vector<std::int32_t> y(count), met(count);
        for (std::size_t i = 0; i < count; ++i) {
          y[i] = std::int32_t(next());
          met[i] = missing == 0 || (missing == 1 && next() % 3 != 0) || (missing == 2 && i % 2 == 0);
        }
        if (count > 2) y[count / 2] = INT32_MIN, y[count - 1] = INT32_MAX;
        std::int32_t want_low = INT32_MAX, want_high = INT32_MIN;
        for (std::size_t i = 0; i < count; ++i) {
          if (met[i]) want_low = std::min(want_low, y[i]), want_high = std::max(want_high, y[i]);
        }
        std::int32_t low = 0, high = 0;
        path->reach(y.data(), met.data(), count, low, high);
        EXPECT_EQ(low, want_low) << count << " missing " << missing;
        EXPECT_EQ(high, want_high) << count << " missing " << missing;
      }
    }
  }
}

}  // namespace
}  // namespace rip::test
