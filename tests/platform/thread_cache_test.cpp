// Procedures started on the thread cache run once each, Join waits for their return, a thread
// that finished is lent again at the same priority, and kept threads end after their linger or
// with the cache.
#include "platform/thread_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace rip {
namespace {

using namespace std::chrono_literals;

struct Probe {
  std::atomic<int> runs{0};
  std::atomic<std::uint64_t> thread{0};
  std::chrono::milliseconds pause{0};
  const std::atomic<bool>* gate = nullptr;  // waited for before the procedure returns
  int priority = 0;
};

void Record(void* argument) {
  auto& probe = *static_cast<Probe*>(argument);
  std::this_thread::sleep_for(probe.pause);
  while (probe.gate && !probe.gate->load()) std::this_thread::sleep_for(1ms);
  probe.priority = CurrentThreadPriority();
  probe.thread = CurrentThreadId();
  ++probe.runs;
}

// Polls until `done` holds, for at most two seconds.
template <class Done>
bool Eventually(Done done) {
  for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(10ms);
  return done();
}

TEST(ThreadCacheTest, JoinWaitsAndAFinishedThreadIsLentAgain) {
  ThreadCache cache(10s);
  Probe first{.pause = 50ms};
  ThreadCache::Run run;
  ASSERT_TRUE(cache.Start(Record, &first, run));
  run.Join();
  EXPECT_EQ(first.runs, 1);
  EXPECT_NE(first.thread, CurrentThreadId());
  ASSERT_TRUE(Eventually([&] { return cache.KeptCount() == 1; }));

  Probe second;
  ASSERT_TRUE(cache.Start(Record, &second, run));
  run.Join();
  EXPECT_EQ(second.runs, 1);
  EXPECT_EQ(second.thread, first.thread);
  run.Join();  // a second join of the same run returns at once
}

TEST(ThreadCacheTest, BusyThreadsAreNotLentAndEveryStartRunsOnce) {
  ThreadCache cache(10s);
  std::vector<Probe> probes(8);
  std::vector<ThreadCache::Run> runs(probes.size());
  std::atomic<bool> open{false};
  for (std::size_t i = 0; i < probes.size(); ++i) {
    probes[i].gate = &open;
    ASSERT_TRUE(cache.Start(Record, &probes[i], runs[i]));
  }
  open = true;
  for (ThreadCache::Run& run : runs) run.Join();
  for (std::size_t i = 0; i < probes.size(); ++i) {
    EXPECT_EQ(probes[i].runs, 1);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(probes[i].thread, probes[j].thread) << i << " and " << j;
  }
  EXPECT_TRUE(Eventually([&] { return cache.KeptCount() == int(probes.size()); }));
}

TEST(ThreadCacheTest, KeptThreadsEndAfterTheirLinger) {
  ThreadCache cache(20ms);
  Probe probe;
  ThreadCache::Run run;
  ASSERT_TRUE(cache.Start(Record, &probe, run));
  run.Join();
  EXPECT_TRUE(Eventually([&] { return cache.KeptCount() == 0; }));
  // A later start makes a new thread.
  ASSERT_TRUE(cache.Start(Record, &probe, run));
  run.Join();
  EXPECT_EQ(probe.runs, 2);
}

// A procedure that lowers its thread's priority leaves it either put back or not kept: the next
// procedure starts at the priority of a new thread.
TEST(ThreadCacheTest, TheNextProcedureStartsAtItsStartersPriority) {
  ThreadCache cache(10s);
  const int own = CurrentThreadPriority();
  if (own >= 19) GTEST_SKIP() << "no lower priority to move to";
  ThreadCache::Run run;
  struct Lower {
    static void Run(void*) { SetCurrentThreadPriority(19); }
  };
  ASSERT_TRUE(cache.Start(Lower::Run, nullptr, run));
  run.Join();
  Probe probe;
  ASSERT_TRUE(cache.Start(Record, &probe, run));
  run.Join();
  EXPECT_EQ(probe.priority, own);
}

TEST(ThreadCacheTest, TheCacheWaitsForRunningProceduresAsItEnds) {
  Probe probe{.pause = 100ms};
  {
    ThreadCache cache(10s);
    ThreadCache::Run run;
    ASSERT_TRUE(cache.Start(Record, &probe, run));
  }
  EXPECT_EQ(probe.runs, 1);
}

}  // namespace
}  // namespace rip
