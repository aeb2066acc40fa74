// The 1-bit four-corner form's check that a row's crossings suit the box lanes, against the
// plain reading of it: every crossing strictly within 2^30 of 0.
#include "transform/quad_bit_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace rip::test {
namespace {

TEST(QuadBitWordsTest, CrossingsWithinTellsWhetherEveryCrossingLiesInsideTwoToTheThirty) {
  constexpr std::int32_t kEdge = std::int32_t{1} << 30;
  const std::int32_t values[] = {
      0,         1,          -1,        kEdge - 1, -(kEdge - 1),  kEdge,        -kEdge,
      kEdge + 1, -kEdge - 1, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
  // Each value alone, and in every place of a run of small crossings long enough for lanes and
  // a tail.
  for (const std::int32_t value : values) {
    const bool inside = std::llabs(std::int64_t{value}) < kEdge;
    EXPECT_EQ(CrossingsWithin(&value, 1), inside) << value;
    std::vector<std::int32_t> run(37);
    for (std::size_t i = 0; i < run.size(); ++i) run[i] = std::int32_t(i * 1000) - 17000;
    for (std::size_t at = 0; at < run.size(); ++at) {
      std::vector<std::int32_t> with = run;
      with[at] = value;
      EXPECT_EQ(CrossingsWithin(with.data(), with.size()), inside) << value << " at " << at;
    }
  }
  EXPECT_TRUE(CrossingsWithin(nullptr, 0));
}

}  // namespace
}  // namespace rip::test
