// The 1-bit four-corner form's scans of a row's crossings, on every vector path against their
// plain reading: whether every crossing lies strictly within 2^30 of 0, and the least and
// greatest height of those that exist.
#include "transform/quad_bit_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace rip::test {
namespace {

std::vector<const BitWordKernels*> Paths() {
  std::vector<const BitWordKernels*> paths{&kSse2BitWordKernels};
  if (__builtin_cpu_supports("avx2")) paths.push_back(&kAvx2BitWordKernels);
  return paths;
}

TEST(QuadBitWordsTest, CrossingsWithinTellsWhetherEveryCrossingLiesInsideTwoToTheThirty) {
  constexpr std::int32_t kEdge = std::int32_t{1} << 30;
  const std::int32_t values[] = {
      0,         1,          -1,        kEdge - 1, -(kEdge - 1),  kEdge,        -kEdge,
      kEdge + 1, -kEdge - 1, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
  for (const BitWordKernels* path : Paths()) {
    SCOPED_TRACE(path == &kSse2BitWordKernels ? "SSE2" : "AVX2");
    EXPECT_TRUE(path->within(nullptr, 0));
    // Each value alone, and in every place of a run of small crossings that fills lanes and
    // leaves a tail.
    for (const std::int32_t value : values) {
      const bool inside = std::llabs(std::int64_t{value}) < kEdge;
      EXPECT_EQ(path->within(&value, 1), inside) << value;
      std::vector<std::int32_t> run(37);
      for (std::size_t i = 0; i < run.size(); ++i) run[i] = std::int32_t(i * 1000) - 17000;
      for (std::size_t at = 0; at < run.size(); ++at) {
        std::vector<std::int32_t> with = run;
        with[at] = value;
        EXPECT_EQ(path->within(with.data(), with.size()), inside) << value << " at " << at;
      }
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
