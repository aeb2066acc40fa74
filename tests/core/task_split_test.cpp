// The balanced cut: how many pieces an area makes at each thread limit, and that running them
// never takes more threads than the limit lends, whatever the number of pieces.
#include "core/task_split.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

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
    for (const int count : {2, 7, 13, kMostPieces}) {
      for (int call = 0; call < 3; ++call) {
        std::atomic<int> runs[kMostPieces] = {};
        PieceRun pieces[kMostPieces];
        MTTASKDESC tasks[kMostPieces];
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

}  // namespace
}  // namespace rip
