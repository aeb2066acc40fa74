// The saturating conversions, the per-thread random generator, the door and the empty slot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "core/door.h"
#include "core/no_op.h"
#include "core/random.h"
#include "core/saturate.h"

namespace rip {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(Saturate, RoundingRules) {
  struct Case {
    double x;
    // Expected results, one per conversion. The column round takes halves to the even neighbour
    // (2.5 gives 2, 3.5 gives 4), while half_away gives 3 and 4.
    std::int32_t round, half_away, trunc, floor, ceil;
  };
  // The last row sits just below the upper limit: 2147483646.5 rounds to the even 2147483646, but
  // half away and ceil reach 2147483647, which still fits without clamping. Infinities clamp like
  // any value out of range, and NaN becomes 0.
  const Case cases[] = {
      {2.5, 2, 3, 2, 2, 3},
      {-2.5, -2, -3, -2, -3, -2},
      {3.5, 4, 4, 3, 3, 4},
      {-0.5, 0, -1, 0, -1, 0},
      {-0.9, -1, -1, 0, -1, 0},
      {0.0, 0, 0, 0, 0, 0},
      {1e10, kMax, kMax, kMax, kMax, kMax},
      {-1e10, kMin, kMin, kMin, kMin, kMin},
      {kInf, kMax, kMax, kMax, kMax, kMax},
      {-kInf, kMin, kMin, kMin, kMin, kMin},
      {kNaN, 0, 0, 0, 0, 0},
      {2147483646.5, 2147483646, 2147483647, 2147483646, 2147483646, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInt(c.x), c.round) << c.x;
    EXPECT_EQ(RoundHalfAwayToInt(c.x), c.half_away) << c.x;
    EXPECT_EQ(TruncToInt(c.x), c.trunc) << c.x;
    EXPECT_EQ(FloorToInt(c.x), c.floor) << c.x;
    EXPECT_EQ(CeilToInt(c.x), c.ceil) << c.x;
  }
  EXPECT_EQ(FloorNonNegativeToInt(7.99), 7);
  // Negative input gives 0, not its floor.
  EXPECT_EQ(FloorNonNegativeToInt(-3.0), 0);
  EXPECT_EQ(FloorToDouble(-1.5), -2.0);
  EXPECT_EQ(CeilToDouble(-1.5), -1.0);
}

// The out-of-range values are ones a plain cast would wrap: 300 to 44, -4 to 252, and 2^40 to 0,
// as its low 32 bits are clear.
TEST(Saturate, IntegerNarrowing) {
  EXPECT_EQ(SaturateCast<std::uint8_t>(300), 255);
  EXPECT_EQ(SaturateCast<std::uint8_t>(-4), 0);
  EXPECT_EQ(SaturateCast<std::int32_t>(std::int64_t{1} << 40), kMax);
  EXPECT_EQ(SaturateCast<std::int32_t>(-(std::int64_t{1} << 40)), kMin);
  EXPECT_EQ(SaturateCast<std::int32_t>(std::int64_t{-7}), -7);
  EXPECT_EQ(SaturateCast<std::uint16_t>(std::uint64_t{65535}), 65535);
  EXPECT_EQ(SaturateCast<std::uint16_t>(std::uint64_t{65536}), 65535);
}

TEST(Random, RepeatsFromASeedAndKeepsThreadsApart) {
  SeedRandom(42);
  std::vector<std::uint32_t> first(64);
  for (auto& v : first) v = NextRandom();
  SeedRandom(42);
  for (std::uint32_t v : first) EXPECT_EQ(NextRandom(), v);
  // A generator that returned one constant would pass the repeat check, so nearly all 64 draws
  // must also differ.
  EXPECT_GT(std::set<std::uint32_t>(first.begin(), first.end()).size(), 60u);

  // Another thread's draws do not move this thread's sequence.
  SeedRandom(42);
  // Were the state shared, the 1000 draws made here would move this thread's sequence on and the
  // comparison after the join would fail.
  std::thread other([] {
    for (int i = 0; i < 1000; ++i) NextRandom();
  });
  other.join();
  for (std::uint32_t v : first) EXPECT_EQ(NextRandom(), v);
}

TEST(Random, BytesAreEvenlySpread) {
  SeedRandom(7);
  int counts[256] = {};
  // Each of the 256 byte values is expected 1000 times. The usual deviation is about 32, so the
  // limits of 850 and 1150 are wide, and the fixed seed gives the same counts on every run.
  constexpr int kDraws = 256 * 1000;
  for (int i = 0; i < kDraws; ++i) ++counts[NextRandom() & 255];
  for (int c : counts) {
    EXPECT_GT(c, 850);
    EXPECT_LT(c, 1150);
  }
}

// Relies on the library being marked as down on entry, and marks it so again at the end.
TEST(Door, RefusesWhileTheLibraryIsDownAndTurnsExceptionsIntoTheFailureAnswer) {
  bool ran = false;
  // The callable would set ran and answer 5; getting -1 with ran still false shows that it was not
  // called.
  EXPECT_EQ(Door<int>(-1, [&] { return ran = true, 5; }), -1);
  Door([&] { ran = true; });
  EXPECT_FALSE(ran);
  // LifetimeDoor lets calls through while the library is down, yet still turns an exception into
  // the failure answer.
  EXPECT_EQ(LifetimeDoor<int>(-1, [] { return 5; }), 5);
  EXPECT_EQ(LifetimeDoor<int>(-1, []() -> int { throw std::bad_alloc(); }), -1);
  SetLibraryRunning(true);
  EXPECT_EQ(Door<int>(-1, [] { return 5; }), 5);
  EXPECT_EQ(Door<int>(-1, []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_EQ(Door<int>(-1, []() -> int { throw LibraryException(); }), -1);
  // A void door has no failure answer to give. Here ran proves that the body was entered, and
  // reaching the next line proves that the exception did not get out.
  Door([&] {
    ran = true;
    throw std::bad_alloc();
  });
  EXPECT_TRUE(ran);
  SetLibraryRunning(false);
}

using RowFn = void (*)(int*, int);
using AnswerFn = int (*)(double) noexcept;

TEST(NoOpSlot, IsCallableAndComparableForAnySignature) {
  RowFn slot = NoOpSlot<RowFn>;
  int value = 3;
  slot(&value, 1);
  EXPECT_EQ(value, 3);
  // Code holding a slot can tell that it is empty by comparing it with NoOpSlot of the same type.
  EXPECT_EQ(slot, NoOpSlot<RowFn>);
  AnswerFn answer = NoOpSlot<AnswerFn>;
  // A slot with a result answers zero, and the noexcept signature is served too.
  EXPECT_EQ(answer(1.0), 0);
}

}  // namespace
}  // namespace rip
