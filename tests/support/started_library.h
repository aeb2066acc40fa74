// A test fixture with the library started and a tile manager running over `kMemoryPercent`
// percent of memory (a few percent leave room for one-block images beside the tiles, which
// count against the budget); both are stopped after each test, with every fault seam reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "rip/library.h"
#include "tiles/tile_fixture.h"

namespace rip::test {

template <std::uint32_t kMemoryPercent>
class StartedLibraryTest : public TileStoreTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(RIPInitialize(), 1u);
    ASSERT_TRUE(Start({.memory_percent = kMemoryPercent}));
  }
  void TearDown() override {
    TileStoreTest::TearDown();
    RIPShutdown();
  }
};

}  // namespace rip::test
