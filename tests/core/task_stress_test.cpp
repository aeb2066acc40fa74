// Many groups of random sizes and flags from several host threads at once, some tasks nesting a
// group of their own, some groups reporting progress: every task runs exactly once, whatever the
// thread limit, and the host's callback hears a rising figure on the calling thread alone (the
// thread sanitizer sees any other caller as a race on the figure).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "rip/library.h"
#include "rip/tasks.h"

namespace rip {
namespace {

constexpr int kHostThreads = 8;
constexpr int kGroups = 10000;
constexpr int kMaxTasks = 64;
constexpr int kMaxNestedTasks = 8;

// One group's tasks: how often each ran, and which of them nest a group.
struct Group {
  std::vector<std::atomic<int>> runs;
  std::vector<int> nested_sizes;  // 0: the task nests nothing
  std::vector<std::unique_ptr<Group>> nested;
  std::uint32_t last_percent = 0;
  bool fell = false;
  explicit Group(int count)
      : runs(static_cast<std::size_t>(count)), nested_sizes(static_cast<std::size_t>(count)) {}
};

int32_t CheckRising(uint32_t done, uint32_t, void* data) {
  auto& group = *static_cast<Group*>(data);
  group.fell = group.fell || done < group.last_percent;
  group.last_percent = done;
  return 1;
}

int32_t CountRun(const MTTASKFNDATA* data) {
  auto& group = *static_cast<Group*>(data->user_data);
  const auto index = static_cast<std::size_t>(data->task_index);
  group.runs[index].fetch_add(1, std::memory_order_relaxed);
  data->progress(1, 2, data->progress_data);
  data->progress(2, 2, data->progress_data);
  if (group.nested_sizes[index] == 0) return kTaskOk;
  Group& inner = *group.nested[index];
  const int count = group.nested_sizes[index];
  return MTRunTasks(count, CountRun, &inner, nullptr, nullptr, nullptr, 0, nullptr);
}

bool AllRan(const Group& group, int times) {
  for (std::size_t i = 0; i < group.runs.size(); ++i) {
    if (group.runs[i].load() != times) return false;
    if (times == 1 && group.nested_sizes[i] != 0 && !AllRan(*group.nested[i], 1)) return false;
  }
  return true;
}

// Runs its share of the groups; answers how many went wrong.
int RunGroups(unsigned seed, int groups) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> task_count(1, kMaxTasks);
  std::uniform_int_distribution<int> nested_count(1, kMaxNestedTasks);
  std::uniform_int_distribution<int> one_in(0, 15);
  const uint32_t kinds[] = {0, 0, kTaskCallingThreadOnly, kTaskThreadPerTask};
  std::uniform_int_distribution<std::size_t> kind(0, std::size(kinds) - 1);
  int faults = 0;
  for (int g = 0; g < groups; ++g) {
    const int count = task_count(random);
    Group group(count);
    group.nested.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (one_in(random) != 0) continue;
      group.nested_sizes[static_cast<std::size_t>(i)] = nested_count(random);
      group.nested[static_cast<std::size_t>(i)] =
          std::make_unique<Group>(group.nested_sizes[static_cast<std::size_t>(i)]);
    }
    uint32_t flags = kinds[kind(random)];
    if (flags == kTaskThreadPerTask && count > 4) flags = 0;
    if (one_in(random) == 0) flags = kTaskOversubscribe;  // rarer: its many threads cost time
    const RIPProgressFn progress = one_in(random) < 4 ? CheckRising : nullptr;
    const int32_t status = MTRunTasks(count, CountRun, &group, progress, &group, nullptr, flags, nullptr);
    // A thread per task may find the threads of its raised limit taken by the groups beside it;
    // it then runs nothing.
    const bool refused = status == kTaskTooFewThreads && flags == kTaskThreadPerTask;
    faults += refused ? !AllRan(group, 0) : status != kTaskOk || !AllRan(group, 1);
    faults += group.fell || (progress && !refused && group.last_percent != (count == 1 ? 2u : 100u));
  }
  return faults;
}

class TaskStress : public ::testing::TestWithParam<int> {};

TEST_P(TaskStress, EveryTaskRunsExactlyOnce) {
  ASSERT_EQ(RIPInitialize(), 1u);
  const int limit = GetParam() > 0 ? GetParam() : MTGetCPUCount();
  ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
  std::atomic<int> faults{0};
  std::vector<std::thread> hosts;
  for (int t = 0; t < kHostThreads; ++t) {
    hosts.emplace_back(
        [t, &faults] { faults += RunGroups(1234u + static_cast<unsigned>(t), kGroups / kHostThreads); });
  }
  for (std::thread& host : hosts) host.join();
  EXPECT_EQ(faults.load(), 0);
  RIPShutdown();
}

// 0 stands for the processor count.
INSTANTIATE_TEST_SUITE_P(ThreadLimits, TaskStress, ::testing::Values(1, 2, 0));

}  // namespace
}  // namespace rip
