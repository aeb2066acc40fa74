// The flips' row swap on every processor path against a model, over lengths that end in every
// part of a step and runs that start off any lane boundary.
#include "transform/reversal_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace rip::test {
namespace {

std::vector<SimdLevel> Levels() {
  std::vector<SimdLevel> levels{SimdLevel::kPlain, SimdLevel::kSse2};
  if (__builtin_cpu_supports("avx2")) levels.push_back(SimdLevel::kAvx2);
  return levels;
}

TEST(ReversalKernelsTest, EveryPathSwapsExactlyTheRunsAndNothingBeside) {
  constexpr std::size_t kGuard = 8;
  for (const SimdLevel level : Levels()) {
    const SwapRunsFn swap_runs = ReversalKernelsFor(level).swap_runs;
    for (std::size_t n = 0; n <= 200; ++n) {
      for (const std::size_t offset : {0, 1, 7, 31}) {
        SCOPED_TRACE(::testing::Message() << "level " << int(level) << " n " << n << " offset " << offset);
        // Both runs in one buffer, apart by a length that is no multiple of a lane, each with
        // guard bytes on both sides.
        const std::size_t a_at = kGuard + offset, b_at = a_at + n + kGuard + 3;
        std::vector<std::uint8_t> buffer(b_at + n + kGuard);
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = std::uint8_t(i * 37 + 11);
        std::vector<std::uint8_t> want = buffer;
        std::swap_ranges(want.begin() + std::ptrdiff_t(a_at), want.begin() + std::ptrdiff_t(a_at + n),
                         want.begin() + std::ptrdiff_t(b_at));
        swap_runs(buffer.data() + a_at, buffer.data() + b_at, n);
        ASSERT_EQ(buffer, want);
      }
    }
  }
}

}  // namespace
}  // namespace rip::test
