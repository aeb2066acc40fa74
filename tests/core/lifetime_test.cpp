// Start-up and shutdown under the count, the colour callback's lifetime, and start-up
// failing at every allocation it makes.
#include <gtest/gtest.h>

#include "core/cpu_features.h"
#include "core/default_color_info.h"
#include "core/palette_lookup.h"
#include "core/tables.h"
#include "core/work_buffer_pool.h"
#include "platform/allocation.h"
#include "raster/buffers.h"
#include "rip/library.h"

namespace rip {
namespace {

WAppColorInfo* const kContextA = reinterpret_cast<WAppColorInfo*>(0xA0);
WAppColorInfo* const kContextB = reinterpret_cast<WAppColorInfo*>(0xB0);
WAppColorInfo* ContextA() { return kContextA; }
WAppColorInfo* ContextB() { return kContextB; }

bool Started() {
  return Div255Table() != nullptr && RasterizerEdgeBuffer() != nullptr && PaletteLookupLockExists();
}

TEST(Lifetime, CountedStartupsShareOneSetOfResources) {
  ASSERT_EQ(RIPInitialize(), 1u);
  ASSERT_EQ(RIPInitialize(), 1u);
  EXPECT_NE(CpuFeatureFlags(), kCpuNoFeatures);
  EXPECT_EQ(RIPShutdown(), 1u);
  EXPECT_TRUE(Started());
  EXPECT_NE(WorkBufferPool().BufferSize(), 0u);
  EXPECT_EQ(RIPShutdown(), 1u);
  EXPECT_FALSE(Div255Table());
  EXPECT_FALSE(RasterizerPointBuffer());
  EXPECT_FALSE(RasterizerEdgeBuffer());
  EXPECT_FALSE(PaletteLookupLockExists());
  EXPECT_EQ(WorkBufferPool().TakeBuffer(), nullptr);
}

TEST(Lifetime, ExtraShutdownIsIgnored) {
  EXPECT_EQ(RIPShutdown(), 1u);
  EXPECT_EQ(RIPShutdown(), 1u);
  // Had the count gone below 0, this start-up would skip the first-start-up steps.
  ASSERT_EQ(RIPInitialize(), 1u);
  EXPECT_TRUE(Started());
  RIPShutdown();
  EXPECT_FALSE(Started());
}

TEST(Lifetime, FirstColourCallbackStaysUntilTheLastShutdown) {
  ASSERT_EQ(RIPInitializeEx(&ContextA), 1u);
  ASSERT_EQ(RIPInitializeEx(&ContextB), 1u);
  EXPECT_EQ(DefaultColorInfoCallback(), &ContextA);
  RIPShutdown();
  EXPECT_EQ(DefaultColorInfoCallback(), &ContextA);
  RIPShutdown();
  EXPECT_EQ(DefaultColorInfoCallback(), nullptr);
  ASSERT_EQ(RIPInitializeEx(&ContextB), 1u);
  EXPECT_EQ(DefaultColorInfoCallback(), &ContextB);
  RIPShutdown();
}

TEST(Lifetime, StartupFailsCleanlyAtEveryAllocation) {
  testing::ResetAllocationCount();
  ASSERT_EQ(RIPInitialize(), 1u);
  const std::int64_t allocations = testing::AllocationCount();
  RIPShutdown();
  ASSERT_GT(allocations, 0);

  for (std::int64_t n = 0; n < allocations; ++n) {
    testing::FailAllocationsAfter(n);
    const std::uint32_t result = RIPInitialize();
    testing::StopFailingAllocations();
    EXPECT_EQ(result, 0u) << "allocation " << n;
    // A failure in the first-start-up steps leaves the library stopped; a later one leaves
    // the count raised, and the shutdown it owes frees what was built. Either way one
    // shutdown returns the library to the stopped state (an extra one is ignored).
    RIPShutdown();
    EXPECT_FALSE(Div255Table()) << "allocation " << n;
    EXPECT_FALSE(RasterizerPointBuffer()) << "allocation " << n;
    EXPECT_FALSE(PaletteLookupLockExists()) << "allocation " << n;
    EXPECT_EQ(WorkBufferPool().TakeBuffer(), nullptr) << "allocation " << n;
  }
  ASSERT_EQ(RIPInitialize(), 1u);
  EXPECT_TRUE(Started());
  RIPShutdown();
}

}  // namespace
}  // namespace rip
