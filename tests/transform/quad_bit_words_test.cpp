// The 1-bit four-corner form's check that a row's crossings suit the box lanes, on every vector
// path against the plain reading of it: every crossing strictly within 2^30 of 0.
#include "transform/quad_bit_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace rip::test {
namespace {

TEST(QuadBitWordsTest, CrossingsWithinTellsWhetherEveryCrossingLiesInsideTwoToTheThirty) {
  std::vector<const BitWordKernels*> paths{&kSse2BitWordKernels};
  if (__builtin_cpu_supports("avx2")) paths.push_back(&kAvx2BitWordKernels);
  constexpr std::int32_t kEdge = std::int32_t{1} << 30;
  const std::int32_t values[] = {
      0,         1,          -1,        kEdge - 1, -(kEdge - 1),  kEdge,        -kEdge,
      kEdge + 1, -kEdge - 1, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
  for (const BitWordKernels* path : paths) {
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

}  // namespace
}  // namespace rip::test
