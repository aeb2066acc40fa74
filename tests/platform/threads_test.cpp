// The brief mutex excludes whichever way it is taken, also when a holder keeps it past the
// spin; wakeful events pass a waiter once set, and only while set, and an auto-reset one lets
// one waiter through a set.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace rip {
namespace {

using namespace std::chrono_literals;

TEST(BriefMutex, ExcludesThroughItselfAndThroughAPlainMutex) {
  BriefMutex mutex;
  long counter = 0;  // plain, so that a lapse in the exclusion loses increments
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if (t % 2 == 0) {
          std::lock_guard lock(mutex);
          ++counter;
        } else {
          std::lock_guard<std::mutex> lock(mutex);
          ++counter;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST(BriefMutex, AWaiterSleepsUntilAHolderThatKeepsItLetsGo) {
  BriefMutex mutex;
  std::atomic<bool> released{false};
  std::atomic<bool> held{false};
  std::thread holder([&] {
    std::lock_guard lock(mutex);
    held = true;
    std::this_thread::sleep_for(30ms);  // far past the spin
    released = true;
  });
  while (!held) std::this_thread::yield();
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(released.load());
  }
  holder.join();
}

TEST(WakefulEvent, ManualResetPassesWhileSetOnly) {
  Event event(true, false, Wakefulness::kStaysAwake);
  EXPECT_FALSE(event.WaitFor(5ms));
  std::thread setter([&] {
    std::this_thread::sleep_for(1ms);
    event.Set();
  });
  event.Wait();
  setter.join();
  EXPECT_TRUE(event.WaitFor(0ms));  // stays set for every waiter
  event.Reset();
  EXPECT_FALSE(event.WaitFor(5ms));
}

TEST(WakefulEvent, AutoResetLetsOneWaiterThroughEachSet) {
  Event event(false, false, Wakefulness::kStaysAwake);
  std::atomic<int> through{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      if (event.WaitFor(300ms)) ++through;
    });
  }
  event.Set();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(through.load(), 1);
  EXPECT_FALSE(event.WaitFor(0ms));
}

}  // namespace
}  // namespace rip
