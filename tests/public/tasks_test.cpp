// Task groups as a host sees them through the shared library: its own colour context class
// copied for each thread, and its progress callback.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "rip/rip.h"

namespace {

class HostContext : public WAppColorInfo {
 public:
  static inline std::atomic<int> live{0};
  HostContext() { ++live; }
  HostContext(const HostContext& other) : WAppColorInfo(other) { ++live; }
  ~HostContext() override { --live; }
  WAppColorInfo* CopyACI() const override { return new HostContext(*this); }
};

struct Seen {
  std::mutex mutex;
  std::set<WAppColorInfo*> contexts;
  std::atomic<int> arrived{0};
};

int32_t TakeContext(const MTTASKFNDATA* data) {
  auto& seen = *static_cast<Seen*>(data->user_data);
  WAppColorInfo* context = MTGetAppColorInfo(data);
  if (dynamic_cast<HostContext*>(context) == nullptr) return kTaskFailed;
  {
    std::lock_guard lock(seen.mutex);
    seen.contexts.insert(context);
  }
  // Every task holds its copy until all four have theirs.
  ++seen.arrived;
  while (seen.arrived.load() < data->task_count) std::this_thread::yield();
  return data->progress(1, 1, data->progress_data) ? kTaskOk : kTaskFailed;
}

int32_t LastPercent(uint32_t done, uint32_t total, void* data) {
  *static_cast<uint32_t*>(data) = done * 100 / total;
  return 1;
}

TEST(PublicTasks, HostContextsAreCopiedPerThreadAndDeleted) {
  ASSERT_EQ(RIPInitialize(), 1u);
  HostContext context;
  Seen seen;
  uint32_t percent = 0;
  EXPECT_EQ(MTRunTasks(4, TakeContext, &seen, LastPercent, &percent, nullptr, kTaskThreadPerTask, &context),
            kTaskOk);
  EXPECT_EQ(seen.contexts.size(), 4u);
  EXPECT_EQ(seen.contexts.count(&context), 0u);
  EXPECT_EQ(HostContext::live.load(), 1);
  EXPECT_EQ(percent, 100u);
  RIPShutdown();
  EXPECT_EQ(MTRunTasks(1, TakeContext, &seen, nullptr, nullptr, nullptr, 0, nullptr), kTaskNoPool);
}

}  // namespace
