// A progress callback that records every figure it hears and answers 0 when told to stop, and
// the check that a call that ran to the end reported a figure that never fell and ended at
// its total.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace rip::test {

struct ProgressWatch {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  bool stop = false;

  static std::int32_t Hear(std::uint32_t done, std::uint32_t total, void* data) {
    auto& watch = *static_cast<ProgressWatch*>(data);
    watch.seen.emplace_back(done, total);
    return !watch.stop;
  }

  void ExpectRisingToTheTotal() const {
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 1; i < seen.size(); ++i) {
      EXPECT_GE(std::uint64_t(seen[i].first) * seen[i - 1].second,
                std::uint64_t(seen[i - 1].first) * seen[i].second);
    }
    EXPECT_EQ(seen.back().first, seen.back().second);
  }
};

}  // namespace rip::test
