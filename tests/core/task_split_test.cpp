// The balanced cut: how many pieces an area makes at each thread limit, and that running them
// never takes more threads than the limit lends, whatever the number of pieces.
#include "core/task_split.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/threads.h"
#include "rip/library.h"
#include "rip/tasks.h"

namespace rip {
namespace {

class BalancedPieces : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RIPInitialize(), 1u); }
  void TearDown() override {
    MTSetThreadLimit(-1, kThreadModeOversubscribe);
    RIPShutdown();
  }
};

TEST_F(BalancedPieces, CountFollowsTheLimitAndTheSize) {
  constexpr std::int64_t kLeast = 1000;
  struct Case {
    int limit;
    std::int64_t pixels;
    int pieces;
    int processors;  // the least that the case needs: tasks stop at twice the processors
  };
  // A limit of L lends L workers besides the caller: up to four pieces for each of L + 1 tasks.
  for (const Case& c : {Case{0, 1'000'000, 1, 1}, Case{1, 1'000'000, 8, 1}, Case{2, 1'000'000, 12, 2},
                        Case{2, 5'999, 5, 2}, Case{2, 999, 1, 2}, Case{40, 1'000'000, kMostPieces, 8}}) {
    if (MTGetCPUCount() < c.processors) continue;
    ASSERT_EQ(MTSetThreadLimit(c.limit, kThreadModeOversubscribe), kTaskOk);
    EXPECT_EQ(BalancedPieceCount(c.pixels, kLeast), c.pieces) << c.limit << " " << c.pixels;
  }
}

TEST_F(BalancedPieces, FineCountTakesMorePiecesATaskUpToItsOwnCap) {
  constexpr std::int64_t kLeast = 1000;
  struct Case {
    int limit;
    std::int64_t pixels;
    int per_task;
    int pieces;
    int processors;
  };
  // Fewer than the balanced cut's pieces a task are raised to them; the cap is the fine one.
  for (const Case& c :
       {Case{0, 1'000'000, 10, 1, 1}, Case{1, 1'000'000, 10, 20, 1}, Case{1, 1'000'000, 2, 8, 1},
        Case{2, 7'999, 10, 7, 2}, Case{40, 1'000'000, 10, kMostFinePieces, 8}}) {
    if (MTGetCPUCount() < c.processors) continue;
    ASSERT_EQ(MTSetThreadLimit(c.limit, kThreadModeOversubscribe), kTaskOk);
    EXPECT_EQ(FinePieceCount(c.pixels, kLeast, c.per_task), c.pieces) << c.limit << " " << c.per_task;
  }
}

struct Threads {
  std::mutex lock;
  std::set<std::uint64_t> seen;
  int pieces = 0;
};

std::int32_t NoteThread(const MTTASKFNDATA* data) {
  auto& threads = *static_cast<Threads*>(data->user_data);
  {
    const std::lock_guard hold(threads.lock);
    threads.seen.insert(CurrentThreadId());
    ++threads.pieces;
  }
  // Long enough for every thread the group could have to join it.
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  return kTaskOk;
}

TEST_F(BalancedPieces, PiecesRunOnNoMoreThreadsThanTheLimitLends) {
  for (const int limit : {1, 2, 3}) {
    ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    Threads threads;
    MTTASKDESC tasks[kMostPieces];
    // More pieces than processors: as many as a group may have.
    const int count = kMostPieces;
    for (int i = 0; i < count; ++i) tasks[i] = {NoteThread, &threads, 1};
    EXPECT_EQ(RunPieceTasks(count, tasks, nullptr, nullptr, nullptr), kTaskOk);
    EXPECT_EQ(threads.pieces, count);
    EXPECT_LE(threads.seen.size(), std::size_t(limit + 1)) << limit;
  }
}

struct PieceRun {
  std::atomic<int>* runs;  // how often each piece ran
  int index;
  bool index_matches = true;
};

std::int32_t NotePiece(const MTTASKFNDATA* data) {
  auto& piece = *static_cast<PieceRun*>(data->user_data);
  piece.runs[piece.index].fetch_add(1);
  piece.index_matches = data->task_index == piece.index;
  return kTaskOk;
}

// Threads take the pieces by runs of their own, whichever task they run: every piece still runs
// once, with its own data and index, whether the pieces share evenly among the threads or not.
TEST_F(BalancedPieces, EachPieceRunsOnceWithItsOwnData) {
  for (const int limit : {1, 2, 3, MTGetCPUCount() - 1}) {
    ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    for (const int count : {2, 7, 13, kMostPieces, kMostFinePieces}) {
      for (int call = 0; call < 3; ++call) {
        std::atomic<int> runs[kMostFinePieces] = {};
        PieceRun pieces[kMostFinePieces];
        MTTASKDESC tasks[kMostFinePieces];
        for (int i = 0; i < count; ++i) {
          pieces[i] = {runs, i};
          tasks[i] = {NotePiece, &pieces[i], 1};
        }
        ASSERT_EQ(RunPieceTasks(count, tasks, nullptr, nullptr, nullptr), kTaskOk);
        for (int i = 0; i < count; ++i) {
          EXPECT_EQ(runs[i].load(), 1) << "limit " << limit << ", " << count << " pieces, piece " << i;
          EXPECT_TRUE(pieces[i].index_matches) << i;
        }
      }
    }
  }
}

// Each thread's run is an even share of the length, and each of its pieces but the last takes
// half of what is left of the run; the grid moves every inner cut up to a multiple of its step
// and drops the cuts it makes meet. The bounds here are worked out by hand.
TEST_F(BalancedPieces, ShrinkingCutHalvesEachThreadsRunOnTheGrid) {
  struct Case {
    int limit;  // a limit of L deals the pieces into L + 1 runs
    std::int64_t start, length, step;
    int pieces;
    std::vector<std::int64_t> bounds;
  };
  const Case cases[] = {
      // Two runs of 800 in four pieces each: 400, 200, 100, 100.
      {1, 0, 1600, 1, 8, {0, 400, 600, 700, 800, 1200, 1400, 1500, 1600}},
      {1, 0, 1600, 64, 8, {0, 448, 640, 704, 832, 1216, 1408, 1536, 1600}},
      // Three runs of 300, 300 and 301 from 100, two pieces each.
      {2, 100, 901, 1, 6, {100, 250, 400, 550, 700, 850, 1001}},
      // Uneven runs: 7 pieces in 3 runs of 2, 2 and 3.
      {2, 0, 900, 1, 7, {0, 150, 300, 450, 600, 750, 825, 900}},
      // One piece a run is the even cut.
      {3, 0, 1000, 1, 4, {0, 250, 500, 750, 1000}},
      // Cuts that the grid makes meet, or puts at the end, are dropped.
      {1, 10, 100, 64, 8, {10, 64, 110}},
      // A start off the grid is no cut of its own.
      {1, 10, 1000, 64, 2, {10, 512, 1010}},
      {1, 0, 50, 64, 8, {0, 50}},
  };
  for (const Case& c : cases) {
    if (MTGetCPUCount() < c.limit + 1) continue;
    ASSERT_EQ(MTSetThreadLimit(c.limit, kThreadModeOversubscribe), kTaskOk);
    std::int64_t bounds[kMostPieces + 1];
    const int count = CutShrinkingOnGrid(c.start, c.length, c.step, c.pieces, bounds);
    EXPECT_EQ(std::vector<std::int64_t>(bounds, bounds + count + 1), c.bounds)
        << "limit " << c.limit << ", " << c.length << " from " << c.start << " on " << c.step << ", "
        << c.pieces << " pieces";
  }
}

// The fine cut: at most 1 / share of a run a piece, then halvings; a share of 2 is the halving
// cut itself. The bounds are worked out by hand.
TEST_F(BalancedPieces, FineCutCapsEachPieceAtAShareOfItsRun) {
  struct Case {
    int limit;
    std::int64_t start, length, step;
    int pieces, share;
    std::vector<std::int64_t> bounds;
  };
  std::vector<std::int64_t> tenths;  // 128 even pieces of 100: the cap on the count
  for (std::int64_t b = 0; b <= 12800; b += 100) tenths.push_back(b);
  const Case cases[] = {
      // Two runs of 1280 in eight pieces each: three of 320, then 160, 80, 40, 20, 20.
      {1,
       0,
       2560,
       1,
       16,
       4,
       {0, 320, 640, 960, 1120, 1200, 1240, 1260, 1280, 1600, 1920, 2240, 2400, 2480, 2520, 2540, 2560}},
      // On a grid of 64 the cuts move up, and those that meet are dropped.
      {1, 0, 2560, 64, 16, 4, {0, 320, 640, 960, 1152, 1216, 1280, 1600, 1920, 2240, 2432, 2496, 2560}},
      // Fewer pieces than the share leaves the last piece what is left.
      {1, 0, 1600, 1, 4, 8, {0, 100, 800, 900, 1600}},
      // A share of 2, and one that is no power of two (taken down to one), as the halving cut.
      {1, 0, 1600, 1, 8, 2, {0, 400, 600, 700, 800, 1200, 1400, 1500, 1600}},
      {1, 0, 1600, 1, 8, 3, {0, 400, 600, 700, 800, 1200, 1400, 1500, 1600}},
      // Past the fine cap: 128 pieces in two runs of 64, each even at a share of 64.
      {1, 0, 12800, 1, 200, 64, tenths},
  };
  for (const Case& c : cases) {
    if (MTGetCPUCount() < c.limit + 1) continue;
    ASSERT_EQ(MTSetThreadLimit(c.limit, kThreadModeOversubscribe), kTaskOk);
    std::int64_t bounds[kMostFinePieces + 1];
    const int count = CutFineShrinkingOnGrid(c.start, c.length, c.step, c.pieces, c.share, bounds);
    EXPECT_EQ(std::vector<std::int64_t>(bounds, bounds + count + 1), c.bounds)
        << "limit " << c.limit << ", " << c.length << " on " << c.step << ", " << c.pieces
        << " pieces, share " << c.share;
  }
}

}  // namespace
}  // namespace rip
