/*
 * Checks the shared lookup tables against closed forms, an integer model and entries worked out by
 * hand. The tables built at start-up exist only while a start-up is open, so the fixture opens one
 * around each test and the pointers are fetched inside it. The highest-bit table and the vector
 * constants are constants and are read without one. The last test counts start-ups itself and
 * compares copies, because the pointers do not outlive the final shutdown.
 */
#include "core/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rip/library.h"

namespace rip {
namespace {

class SharedTables : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RIPInitialize(), 1u); }
  void TearDown() override { RIPShutdown(); }
};

TEST_F(SharedTables, DivisionTableFollowsItsClosedForm) {
  const std::uint8_t* t = Div255Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0], 0);
  for (int n = 1; n < kDiv255Entries; ++n) {
    // The limit matters at the top end: for n = 65025, 65024 / 254 is 256, which must become 255.
    ASSERT_EQ(t[n], std::min(255, (n - 1) / 254)) << n;
  }
  // Exact multiples come back exactly: 255k - 1 is 254k + (k - 1), so the quotient is k up to 254,
  // and the limit settles 255.
  for (int k = 0; k <= 255; ++k) EXPECT_EQ(t[255 * k], k);
}

TEST_F(SharedTables, DivisionTableDiffersFromRoundingWhereItShould) {
  const std::uint8_t* t = Div255Table();
  struct Case {
    int n, entry;
  };
  // Neighbouring cases sit on either side of a step: 32511 / 254 is cut to 127, while 32512 / 254
  // is exactly 128.
  for (Case c :
       {Case{128, 0}, {1000, 3}, {32512, 127}, {32513, 128}, {64770, 254}, {64771, 255}, {65025, 255}}) {
    EXPECT_EQ(t[c.n], c.entry) << c.n;
  }
  // Rounding to nearest would give 1 and 4 for the first two.
  EXPECT_EQ(std::lround(128 / 255.0), 1);
  EXPECT_EQ(std::lround(1000 / 255.0), 4);
}

TEST_F(SharedTables, SquaresAndRoots) {
  const std::uint8_t* sq = Square255Table();
  const std::uint8_t* rt = Sqrt255Table();
  ASSERT_NE(sq, nullptr);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(sq[255], 255);
  EXPECT_EQ(sq[128], 64);
  EXPECT_EQ(sq[16], 1);
  EXPECT_EQ(rt[0], 0);
  // Roots are cut, not rounded: the root of 255 is 15.97 and gives 15, that of 510 is 22.58 and
  // gives 22.
  EXPECT_EQ(rt[1], 15);
  EXPECT_EQ(rt[2], 22);
  EXPECT_EQ(rt[254], 254);
  EXPECT_EQ(rt[255], 255);
  for (int v = 0; v < 256; ++v) {
    // An integer model of floor(sqrt(255 v)).
    int root = 0;
    while ((root + 1) * (root + 1) <= 255 * v) ++root;
    EXPECT_EQ(rt[v], root) << v;
    EXPECT_LE(sq[v], v);
    if (v > 0) {
      EXPECT_GE(rt[v], rt[v - 1]);
    }
  }
}

TEST_F(SharedTables, FalloffProfiles) {
  const std::uint8_t* p1 = FalloffProfile(1);
  const std::uint8_t* p2 = FalloffProfile(2);
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p1[0], 255);
  EXPECT_EQ(p1[128], 141);
  // Together with the check on 294 this fixes where the flat tail begins. Profile 2 is tested the
  // same way around 423.
  for (int i = 295; i < kFalloffProfile1Entries; ++i) EXPECT_EQ(p1[i], 14) << i;
  EXPECT_GT(p1[294], 14);
  EXPECT_EQ(p2[0], 255);
  EXPECT_EQ(p2[255], 128);
  EXPECT_EQ(p2[256], 127);
  for (int i = 423; i < kFalloffProfile2Entries; ++i) EXPECT_EQ(p2[i], 0) << i;
  EXPECT_GT(p2[422], 0);
  for (int i = 1; i < kFalloffProfile2Entries; ++i) {
    EXPECT_LE(p2[i], p2[i - 1]) << i;
  }
  EXPECT_DOUBLE_EQ(FalloffValue(0), 0.5);
  EXPECT_EQ(FalloffValue(256), 0.0);
  EXPECT_EQ(FalloffValue(-1), 0.0);
}

TEST(SharedTableConstants, HighestBitAndVectorWords) {
  EXPECT_EQ(kHighestBitTable[0], -1);
  EXPECT_EQ(kHighestBitTable[1], 0);
  EXPECT_EQ(kHighestBitTable[2], 1);
  EXPECT_EQ(kHighestBitTable[3], 1);
  for (int v = 128; v < 256; ++v) EXPECT_EQ(kHighestBitTable[v], 7);
  EXPECT_EQ(kVectorConstants[1], 0xFF01FF01FF01FF01ull);
  EXPECT_EQ(kVectorConstants[4], 0x00000000FFFFFFFFull);
}

TEST(SharedTableLifetime, KeptWhileStartedAndRebuiltAlike) {
  ASSERT_EQ(RIPInitialize(), 1u);
  // Copied, since the second shutdown takes the tables away and the rebuilt ones have to be
  // compared by content.
  const std::vector<std::uint8_t> first(Div255Table(), Div255Table() + kDiv255Entries);
  const std::vector<std::uint8_t> profile(FalloffProfile(1), FalloffProfile(1) + kFalloffProfile1Entries);
  ASSERT_EQ(RIPInitialize(), 1u);
  RIPShutdown();
  EXPECT_NE(Div255Table(), nullptr) << "one start-up is still open";
  RIPShutdown();
  EXPECT_EQ(Div255Table(), nullptr);
  EXPECT_EQ(FalloffProfile(1), nullptr);
  ASSERT_EQ(RIPInitialize(), 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(Div255Table(), Div255Table() + kDiv255Entries), first);
  EXPECT_EQ(std::vector<std::uint8_t>(FalloffProfile(1), FalloffProfile(1) + kFalloffProfile1Entries),
            profile);
  RIPShutdown();
}

}  // namespace
}  // namespace rip
