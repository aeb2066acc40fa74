// Task groups through the MT interface: statuses, stopping, progress, colour contexts, the thread
// limit and the workers' lifetime.
#include "core/task_group.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/color_info_registry.h"
#include "core/default_color_info.h"
#include "core/task_pool.h"
#include "platform/allocation.h"
#include "platform/threads.h"
#include "rip/library.h"
#include "rip/tasks.h"

namespace rip {
namespace {

using namespace std::chrono_literals;

int ThreadsOfProcess() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

// The threads of the process before any worker exists. A sanitizer may start a thread of its
// own at the first thread the process makes, so one is made first.
int BaselineThreads() {
  std::thread([] {}).join();
  return ThreadsOfProcess();
}

// Waits, within a generous bound, for `condition`; the bound only keeps a broken build from
// hanging.
template <class Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

class TaskGroups : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RIPInitialize(), 1u); }
  void TearDown() override { RIPShutdown(); }
};

// Each task answers the value at its index.
int32_t AnswerFromTable(const MTTASKFNDATA* data) {
  const auto* answers = static_cast<const std::vector<int32_t>*>(data->user_data);
  const int32_t answer = (*answers)[static_cast<std::size_t>(data->task_index)];
  if (answer == -100) throw std::runtime_error("task failed by exception");
  return answer;
}

TEST_F(TaskGroups, StatusFollowsArgumentsAndAnswers) {
  struct Case {
    const char* what;
    int32_t count;
    uint32_t flags;
    std::vector<int32_t> answers;
    int32_t status;
  };
  const Case cases[] = {
      {"all succeed", 5, 0, {0, 0, 0, 0, 0}, kTaskOk},
      {"an answer out of range fails", 3, 0, {0, 7, 0}, kTaskFailed},
      {"a negative answer fails", 2, 0, {-3, 0}, kTaskFailed},
      {"a stop outranks an earlier failure", 3, 0, {2, 1, 0}, kTaskStopped},
      {"an exception is that task's failure", 4, 0, {0, -100, 0, 0}, kTaskFailed},
      {"one task ignores its flags", 1, kTaskThreadPerTask | kTaskCallingThreadOnly, {0}, kTaskOk},
      {"per task and calling thread only clash",
       2,
       kTaskThreadPerTask | kTaskCallingThreadOnly,
       {0, 0},
       kTaskBadArguments},
      {"unknown flag", 1, 8, {0}, kTaskBadArguments},
      {"no tasks", 0, 0, {}, kTaskBadArguments},
      {"calling thread only", 6, kTaskCallingThreadOnly, {0, 0, 0, 0, 0, 2}, kTaskFailed},
      {"oversubscribed", 40, kTaskOversubscribe, std::vector<int32_t>(40, 0), kTaskOk},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> answers = c.answers;
    EXPECT_EQ(MTRunTasks(c.count, AnswerFromTable, &answers, nullptr, nullptr, nullptr, c.flags, nullptr),
              c.status)
        << c.what;
  }
  EXPECT_EQ(MTRunTasks(2, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr), kTaskBadArguments);
  const MTTASKDESC missing[] = {{AnswerFromTable, nullptr, 1}, {nullptr, nullptr, 1}};
  EXPECT_EQ(RunTaskArray(2, missing, nullptr, nullptr, 0, nullptr), kTaskBadArguments);
}

// Before start-up there is no pool; the processor count answers its least value.
TEST(TaskGroupsWithoutPool, AnswerNoPool) {
  std::vector<int32_t> answers{0};
  EXPECT_EQ(MTRunTasks(1, AnswerFromTable, &answers, nullptr, nullptr, nullptr, 0, nullptr), kTaskNoPool);
  EXPECT_EQ(MTSetThreadLimit(2, kThreadModeOversubscribe), kTaskNoPool);
  EXPECT_EQ(MTGetCPUCount(), 1);
}

// Records which thread ran each task, and holds every task until `hold` tasks have arrived.
struct Gathering {
  int hold = 0;
  std::atomic<int> arrived{0};
  std::mutex mutex;
  std::vector<std::uint64_t> thread_of_task;
  std::atomic<int> runs{0};
};

int32_t Gather(const MTTASKFNDATA* data) {
  auto& gathering = *static_cast<Gathering*>(data->user_data);
  {
    std::lock_guard lock(gathering.mutex);
    gathering.thread_of_task[static_cast<std::size_t>(data->task_index)] = CurrentThreadId();
  }
  gathering.runs.fetch_add(1);
  gathering.arrived.fetch_add(1);
  if (gathering.arrived.load() <= gathering.hold) {
    if (!Eventually([&] { return gathering.arrived.load() >= gathering.hold; })) return kTaskFailed;
  }
  return kTaskOk;
}

TEST_F(TaskGroups, FlagsDecideWhichThreadsRunTheTasks) {
  // More tasks than processors, all at once: only a thread per task lets every one through.
  const int count = MTGetCPUCount() + 3;
  Gathering all_at_once;
  all_at_once.hold = count;
  all_at_once.thread_of_task.resize(static_cast<std::size_t>(count));
  EXPECT_EQ(MTRunTasks(count, Gather, &all_at_once, nullptr, nullptr, nullptr, kTaskThreadPerTask, nullptr),
            kTaskOk);
  EXPECT_EQ(all_at_once.runs.load(), count);
  EXPECT_EQ(std::set(all_at_once.thread_of_task.begin(), all_at_once.thread_of_task.end()).size(),
            static_cast<std::size_t>(count));

  // Oversubscribed, a group may use twice as many threads as processors, all at once.
  Gathering twice;
  twice.hold = 2 * MTGetCPUCount();
  twice.thread_of_task.resize(static_cast<std::size_t>(twice.hold));
  EXPECT_EQ(MTRunTasks(twice.hold, Gather, &twice, nullptr, nullptr, nullptr, kTaskOversubscribe, nullptr),
            kTaskOk);

  Gathering on_caller;
  on_caller.thread_of_task.resize(10);
  EXPECT_EQ(MTRunTasks(10, Gather, &on_caller, nullptr, nullptr, nullptr, kTaskCallingThreadOnly, nullptr),
            kTaskOk);
  EXPECT_EQ(std::set(on_caller.thread_of_task.begin(), on_caller.thread_of_task.end()),
            std::set<std::uint64_t>{CurrentThreadId()});

  // Within the limit, a thread per task cannot have more threads than the limit allows.
  ASSERT_EQ(MTSetThreadLimit(1, kThreadModeWithinLimit), kTaskOk);
  Gathering refused;
  refused.thread_of_task.resize(3);
  EXPECT_EQ(MTRunTasks(3, Gather, &refused, nullptr, nullptr, nullptr, kTaskThreadPerTask, nullptr),
            kTaskTooFewThreads);
  EXPECT_EQ(refused.runs.load(), 0);
  refused.hold = 2;
  EXPECT_EQ(MTRunTasks(2, Gather, &refused, nullptr, nullptr, nullptr, kTaskThreadPerTask, nullptr), kTaskOk);
}

TEST_F(TaskGroups, OutOfMemoryRunsNoTask) {
  // The task records; then, for a thread per task, the second of two new workers.
  for (const auto& [allowed, flags] : {std::pair{0, 0u}, std::pair{2, uint32_t{kTaskThreadPerTask}}}) {
    Gathering gathering;
    gathering.thread_of_task.resize(3);
    testing::FailAllocationsAfter(allowed);
    const int32_t status = MTRunTasks(3, Gather, &gathering, nullptr, nullptr, nullptr, flags, nullptr);
    testing::StopFailingAllocations();
    EXPECT_EQ(status, kTaskNoMemory) << allowed;
    EXPECT_EQ(gathering.runs.load(), 0) << allowed;
  }
  // The worker given back serves the next group.
  Gathering gathering;
  gathering.hold = 3;
  gathering.thread_of_task.resize(3);
  EXPECT_EQ(MTRunTasks(3, Gather, &gathering, nullptr, nullptr, nullptr, kTaskThreadPerTask, nullptr),
            kTaskOk);
}

TEST_F(TaskGroups, SetThreadLimitTakesLimitAndMode) {
  const TaskPool& pool = *CurrentTaskPool();
  const int processors = MTGetCPUCount();
  EXPECT_EQ(pool.thread_limit, processors - 1);
  ASSERT_EQ(MTSetThreadLimit(3, kThreadModeWithinLimit), kTaskOk);
  EXPECT_EQ(pool.thread_limit, 3);
  EXPECT_EQ(pool.mode, kThreadModeWithinLimit);
  ASSERT_EQ(MTSetThreadLimit(-1, static_cast<MTTHREADMODE>(7)), kTaskOk);
  EXPECT_EQ(pool.thread_limit, processors - 1);
  EXPECT_EQ(pool.mode, kThreadModeOversubscribe);
  EXPECT_EQ(pool.ceiling, processors - 1);
}

TEST_F(TaskGroups, LoweringTheLimitEndsParkedWorkersAtOnce) {
  TaskPool& pool = *CurrentTaskPool();
  Gathering gathering;
  gathering.hold = 4;
  gathering.thread_of_task.resize(4);
  ASSERT_EQ(MTRunTasks(4, Gather, &gathering, nullptr, nullptr, nullptr, kTaskThreadPerTask, nullptr),
            kTaskOk);
  {
    // Each worker parked in the step that ended its task, before the group could end.
    std::lock_guard lock(pool.lock);
    EXPECT_EQ(pool.idle.Count(), 3);
    EXPECT_EQ(pool.live_workers, 3);
  }
  ASSERT_EQ(MTSetThreadLimit(1, kThreadModeOversubscribe), kTaskOk);
  std::lock_guard lock(pool.lock);
  EXPECT_EQ(pool.idle.Count(), 1);
  EXPECT_EQ(pool.live_workers, 1);
}

// Every worker of a wide group parks when its task ends, more than the few wake events made at
// start-up, and the next such group takes them all again, making none.
TEST_F(TaskGroups, EveryWorkerOfAWideGroupParksForTheNext) {
  TaskPool& pool = *CurrentTaskPool();
  constexpr int kCount = 9;
  ASSERT_EQ(MTSetThreadLimit(kCount - 1, kThreadModeOversubscribe), kTaskOk);
  const auto workers = [&] {
    std::set<const Worker*> all;
    for (const Worker* worker = pool.workers; worker; worker = worker->next_worker) all.insert(worker);
    return all;
  };
  std::set<const Worker*> first;
  for (int round = 0; round < 2; ++round) {
    Gathering gathering;
    gathering.hold = kCount;
    gathering.thread_of_task.resize(kCount);
    ASSERT_EQ(MTRunTasks(kCount, Gather, &gathering, nullptr, nullptr, nullptr, kTaskThreadPerTask, nullptr),
              kTaskOk);
    std::lock_guard lock(pool.lock);
    EXPECT_EQ(pool.idle.Count(), kCount - 1) << round;
    EXPECT_EQ(pool.live_workers, kCount - 1) << round;
    if (round == 0) first = workers();
  }
  EXPECT_EQ(workers(), first);
  ASSERT_EQ(MTSetThreadLimit(-1, kThreadModeOversubscribe), kTaskOk);
}

// Three tasks of a group handed to three workers, one each, with the pool lock held while the
// records live: the `waking` worker has not taken its task up, `busy` has begun its, and the
// first is the test's to set. The records are made by hand, so that no thread's timing decides.
struct HandedTasks {
  TaskPool& pool;
  std::lock_guard<BriefMutex> lock{pool.lock};
  const int in_use = pool.workers_in_use;
  TaskGroup group;
  Worker first, waking, busy;

  explicit HandedTasks(TaskPool& the_pool) : pool(the_pool) {
    group.tasks = std::make_unique<MTTASKRECORD[]>(3);
    group.task_count = 3;
    group.threads.PushBack(&group.caller);
    for (Worker* worker : {&first, &waking, &busy}) {
      TakeNextTask(*worker, group);
      JoinGroup(pool, *worker, group);
    }
    waking.command = WorkerCommand::kRunTask;
    busy.command = WorkerCommand::kRunTask, busy.running_task = true;
  }
};

// A task handed to a worker that has not taken it up is the caller's to take back; one the
// worker has begun is not.
TEST_F(TaskGroups, TheCallerTakesBackOnlyTasksNotBegun) {
  HandedTasks handed(*CurrentTaskPool());
  TaskPool& pool = handed.pool;
  Worker& parked = handed.first;
  parked.has_pending = true, parked.pending_command = WorkerCommand::kRunTask;

  EXPECT_EQ(TakeBackUnstartedTask(pool, handed.group), &handed.group.tasks[0]);
  EXPECT_EQ(parked.serving, nullptr);
  EXPECT_EQ(parked.pending_command, WorkerCommand::kLookForWork);
  EXPECT_EQ(TakeBackUnstartedTask(pool, handed.group), &handed.group.tasks[1]);
  EXPECT_EQ(handed.waking.command, WorkerCommand::kLookForWork);
  EXPECT_EQ(TakeBackUnstartedTask(pool, handed.group), nullptr);
  EXPECT_EQ(handed.busy.serving, &handed.group);
  EXPECT_EQ(handed.group.threads.Count(), 2);
  EXPECT_EQ(pool.workers_in_use, handed.in_use + 1);
  LeaveGroup(pool, handed.busy);
}

// A worker out of tasks takes over one handed to a worker still waking, as the caller does;
// never its own finished one, nor one that has begun.
TEST_F(TaskGroups, AWorkerOutOfTasksTakesOverOnlyTasksNotBegun) {
  HandedTasks handed(*CurrentTaskPool());
  TaskPool& pool = handed.pool;
  Worker& done = handed.first;
  pool.groups.PushBack(&handed.group);  // the only group, as a running call's would be

  EXPECT_TRUE(FindWork(pool, done));
  EXPECT_EQ(done.task, &handed.group.tasks[1]);
  EXPECT_EQ(done.serving, &handed.group);
  EXPECT_EQ(handed.waking.serving, nullptr);
  EXPECT_EQ(handed.waking.command, WorkerCommand::kLookForWork);
  EXPECT_FALSE(FindWork(pool, done));
  EXPECT_EQ(done.serving, nullptr);
  EXPECT_EQ(handed.busy.serving, &handed.group);
  EXPECT_EQ(pool.workers_in_use, handed.in_use + 1);
  LeaveGroup(pool, handed.busy);
  pool.groups.Remove(&handed.group);
}

struct LimitRaise {
  std::atomic<bool> second_started{false};
  std::uint64_t caller = 0;
  std::atomic<std::uint64_t> second_thread{0};
};

int32_t RaiseLimitAndWait(const MTTASKFNDATA* data) {
  auto& raise = *static_cast<LimitRaise*>(data->user_data);
  if (CurrentThreadId() != raise.caller) {
    raise.second_thread = CurrentThreadId();
    raise.second_started = true;
    return kTaskOk;
  }
  // The caller took this task; the other one only runs elsewhere if the raise lends a worker.
  if (MTSetThreadLimit(1, kThreadModeOversubscribe) != kTaskOk) return kTaskFailed;
  return Eventually([&] { return raise.second_started.load(); }) ? kTaskOk : kTaskFailed;
}

TEST_F(TaskGroups, RaisingTheLimitLendsWorkersToAWaitingGroup) {
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "needs two processors";
  ASSERT_EQ(MTSetThreadLimit(0, kThreadModeOversubscribe), kTaskOk);
  LimitRaise raise;
  raise.caller = CurrentThreadId();
  EXPECT_EQ(MTRunTasks(2, RaiseLimitAndWait, &raise, nullptr, nullptr, nullptr, 0, nullptr), kTaskOk);
  EXPECT_NE(raise.second_thread.load(), raise.caller);
}

struct AbortRecord {
  std::atomic<int> ran{0};
  bool abort_first = true;
};

int32_t AbortFromFirst(const MTTASKFNDATA* data) {
  auto& record = *static_cast<AbortRecord*>(data->user_data);
  record.ran.fetch_add(1);
  if (data->task_index == 0) {
    MTAbortTasks(data);
    // Once stopped, every progress report answers 0.
    if (data->progress(1, 2, data->progress_data) != 0) return kTaskFailed;
  }
  return kTaskOk;
}

TEST_F(TaskGroups, AbortFromATaskStartsNoFurtherTask) {
  ASSERT_EQ(MTSetThreadLimit(0, kThreadModeOversubscribe), kTaskOk);  // as on one processor
  AbortRecord record;
  EXPECT_EQ(MTRunTasks(4, AbortFromFirst, &record, nullptr, nullptr, nullptr, 0, nullptr), kTaskFailed);
  EXPECT_EQ(record.ran.load(), 1);
  MTAbortTasks(nullptr);  // does nothing
}

// A host callback that records every figure and answers 0 once `stop_at` is reached.
struct HostProgress {
  std::vector<std::uint32_t> percents;
  std::vector<std::uint32_t> totals;
  std::uint32_t stop_at = UINT32_MAX;
  std::uint64_t thread = 0;
  bool other_thread = false;
};

int32_t RecordProgress(uint32_t done, uint32_t total, void* data) {
  auto& host = *static_cast<HostProgress*>(data);
  host.other_thread = host.other_thread || CurrentThreadId() != host.thread;
  host.percents.push_back(done);
  host.totals.push_back(total);
  return done >= host.stop_at ? 0 : 1;
}

// Each task reports its steps as (step, steps) with a pause that lets the caller's wait report.
struct Steps {
  std::uint32_t steps = 10;
  std::atomic<int> started{0};
};

int32_t ReportSteps(const MTTASKFNDATA* data) {
  auto& steps = *static_cast<Steps*>(data->user_data);
  steps.started.fetch_add(1);
  for (std::uint32_t step = 0; step <= steps.steps; ++step) {
    if (!data->progress(step, steps.steps, data->progress_data)) return kTaskStopped;
    std::this_thread::sleep_for(1ms);
  }
  return kTaskOk;
}

TEST_F(TaskGroups, ProgressRisesToTheTotalOnTheCallingThread) {
  for (const uint32_t flags : {0u, uint32_t{kTaskCallingThreadOnly}, uint32_t{kTaskThreadPerTask}}) {
    HostProgress host;
    host.thread = CurrentThreadId();
    Steps steps;
    const uint32_t weights[] = {1, 2, 3, 0, 5, 6};
    EXPECT_EQ(MTRunTasks(6, ReportSteps, &steps, RecordProgress, &host, weights, flags, nullptr), kTaskOk);
    ASSERT_FALSE(host.percents.empty()) << flags;
    EXPECT_TRUE(std::is_sorted(host.percents.begin(), host.percents.end())) << flags;
    EXPECT_EQ(host.percents.back(), 100u) << flags;
    EXPECT_EQ(std::set(host.totals.begin(), host.totals.end()), std::set<std::uint32_t>{100}) << flags;
    EXPECT_FALSE(host.other_thread) << flags;
  }
}

TEST_F(TaskGroups, ProgressAnswerOfZeroStopsTheGroup) {
  HostProgress host;
  host.thread = CurrentThreadId();
  host.stop_at = 1;
  Steps steps;
  EXPECT_EQ(
      MTRunTasks(5, ReportSteps, &steps, RecordProgress, &host, nullptr, kTaskCallingThreadOnly, nullptr),
      kTaskStopped);
  EXPECT_EQ(steps.started.load(), 1);
  // Only the answer 0 itself was heard; the stopped group calls no more.
  EXPECT_EQ(host.percents.back(), 2u);
  EXPECT_EQ(std::count_if(host.percents.begin(), host.percents.end(), [](std::uint32_t p) { return p >= 1; }),
            1);

  HostProgress single;
  single.thread = CurrentThreadId();
  single.stop_at = 4;
  EXPECT_EQ(MTRunTasks(1, ReportSteps, &steps, RecordProgress, &single, nullptr, 0, nullptr), kTaskStopped);
  // One task reports its own figures, not a percentage.
  EXPECT_EQ(single.percents, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(single.totals, std::vector<std::uint32_t>(5, 10));
}

// Tasks reporting fixed (done, total) pairs in index order, on the calling thread.
struct Script {
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> reports;
};

int32_t ReportScript(const MTTASKFNDATA* data) {
  const auto& script = *static_cast<const Script*>(data->user_data);
  for (const auto& [done, total] : script.reports[static_cast<std::size_t>(data->task_index)]) {
    data->progress(done, total, data->progress_data);
  }
  return kTaskOk;
}

TEST_F(TaskGroups, PercentWeighsTheTasksThatReported) {
  struct Case {
    const char* what;
    std::vector<uint32_t> weights;
    Script script;
    std::vector<std::uint32_t> percents;
  };
  const Case cases[] = {
      // 100 x 1/4 x 50/100 = 12.5, then 100 x 4/4 x (50 + 150)/(100 + 300) = 50.
      {"weights 1 and 3", {1, 3}, {{{{50, 100}}, {{50, 100}}}}, {12, 50}},
      // A total of 0 leaves the figure at 0 until a total arrives.
      {"a zero total", {1, 1}, {{{{0, 0}, {5, 0}}, {{10, 20}}}}, {0, 50}},
      // Weights near 2^31 sum past 32 bits.
      {"huge weights", {0x80000000u, 0x80000000u}, {{{{1, 2}}, {{2, 2}}}}, {25, 75}},
      // Repeats and falls add nothing; done never counts past the total.
      {"no new figure", {1, 1}, {{{{6, 10}, {6, 10}, {3, 10}, {20, 10}}, {}}}, {30, 50}},
  };
  for (const Case& c : cases) {
    HostProgress host;
    host.thread = CurrentThreadId();
    EXPECT_EQ(MTRunTasks(2, ReportScript, const_cast<Script*>(&c.script), RecordProgress, &host,
                         c.weights.data(), kTaskCallingThreadOnly, nullptr),
              kTaskOk)
        << c.what;
    EXPECT_EQ(host.percents, c.percents) << c.what;
  }
}

// A colour context that counts its live copies.
class CountedColorInfo : public WAppColorInfo {
 public:
  static inline std::atomic<int> live{0};
  CountedColorInfo() { live.fetch_add(1); }
  CountedColorInfo(const CountedColorInfo& other) : WAppColorInfo(other) { live.fetch_add(1); }
  ~CountedColorInfo() override { live.fetch_sub(1); }
  WAppColorInfo* CopyACI() const override { return new CountedColorInfo(*this); }
};

struct ColorSeen {
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, WAppColorInfo*>> seen;
  std::atomic<int> mismatches{0};
  int hold = 0;
  std::atomic<int> arrived{0};
  WAppColorInfo* nested_info = nullptr;
  bool copies = true;  // each thread registers a copy of its own
};

int32_t NoteColorInfo(const MTTASKFNDATA* data) {
  auto& seen = *static_cast<ColorSeen*>(data->user_data);
  WAppColorInfo* info = MTGetAppColorInfo(data);
  // Asked again, and through the thread's default, the thread sees the same context.
  if (MTGetAppColorInfo(data) != info) seen.mismatches.fetch_add(1);
  if (seen.copies && GetDefaultAppColorInfo() != info) seen.mismatches.fetch_add(1);
  {
    std::lock_guard lock(seen.mutex);
    seen.seen.emplace_back(CurrentThreadId(), info);
  }
  seen.arrived.fetch_add(1);
  if (!Eventually([&] { return seen.arrived.load() >= seen.hold; })) return kTaskFailed;
  return kTaskOk;
}

int32_t NestAndNoteColorInfo(const MTTASKFNDATA* data) {
  auto& seen = *static_cast<ColorSeen*>(data->user_data);
  WAppColorInfo* own = MTGetAppColorInfo(data);
  ColorSeen inner;
  inner.hold = 0;
  if (MTRunTasks(2, NoteColorInfo, &inner, nullptr, nullptr, nullptr, kTaskThreadPerTask, seen.nested_info) !=
      kTaskOk) {
    return kTaskFailed;
  }
  // The nested group's copies differ from this thread's copy, and leaving it restores this one.
  for (const auto& [thread, info] : inner.seen) {
    if (info == own || info == seen.nested_info || info == nullptr) seen.mismatches.fetch_add(1);
  }
  if (GetDefaultAppColorInfo() != own) seen.mismatches.fetch_add(1);
  return kTaskOk;
}

TEST_F(TaskGroups, EachThreadGetsItsOwnColourCopy) {
  CountedColorInfo original;
  const int before = CountedColorInfo::live.load();
  ColorSeen seen;
  seen.hold = 4;
  EXPECT_EQ(MTRunTasks(4, NoteColorInfo, &seen, nullptr, nullptr, nullptr, kTaskThreadPerTask, &original),
            kTaskOk);
  EXPECT_EQ(seen.mismatches.load(), 0);
  std::set<std::uint64_t> threads;
  std::set<WAppColorInfo*> copies;
  for (const auto& [thread, info] : seen.seen) {
    threads.insert(thread);
    copies.insert(info);
    EXPECT_NE(info, &original);
  }
  EXPECT_EQ(threads.size(), 4u);
  EXPECT_EQ(copies.size(), 4u);
  EXPECT_EQ(CountedColorInfo::live.load(), before);
  EXPECT_EQ(GetDefaultAppColorInfo(), &LibraryColorInfo());  // the copies are gone again

  // On one thread the group's own context serves, and nothing is registered.
  ColorSeen alone;
  alone.copies = false;
  EXPECT_EQ(
      MTRunTasks(3, NoteColorInfo, &alone, nullptr, nullptr, nullptr, kTaskCallingThreadOnly, &original),
      kTaskOk);
  for (const auto& [thread, info] : alone.seen) EXPECT_EQ(info, &original);
  EXPECT_EQ(alone.mismatches.load(), 0);
  EXPECT_EQ(CountedColorInfo::live.load(), before);
}

TEST_F(TaskGroups, NestedGroupsMakeCopiesOfTheirOwn) {
  CountedColorInfo outer_info;
  CountedColorInfo inner_info;
  const int before = CountedColorInfo::live.load();
  ColorSeen seen;
  seen.nested_info = &inner_info;
  EXPECT_EQ(
      MTRunTasks(3, NestAndNoteColorInfo, &seen, nullptr, nullptr, nullptr, kTaskThreadPerTask, &outer_info),
      kTaskOk);
  EXPECT_EQ(seen.mismatches.load(), 0);
  EXPECT_EQ(CountedColorInfo::live.load(), before);
}

WAppColorInfo* const kFallback = reinterpret_cast<WAppColorInfo*>(0xF0);
WAppColorInfo* Fallback() { return kFallback; }

WAppColorInfo* NoContext() { return nullptr; }

TEST(ColorInfoRegistry, ThreadEntryOutranksTheCallback) {
  EXPECT_EQ(GetDefaultAppColorInfo(), nullptr);
  ASSERT_EQ(RIPInitializeEx(&Fallback), 1u);
  EXPECT_EQ(GetDefaultAppColorInfo(), kFallback);
  CountedColorInfo own;
  ASSERT_TRUE(SetAppColorInfoForThread(CurrentThreadId(), &own));
  EXPECT_EQ(GetDefaultAppColorInfo(), &own);
  std::thread([] { EXPECT_EQ(GetDefaultAppColorInfo(), kFallback); }).join();
  ASSERT_TRUE(SetAppColorInfoForThread(CurrentThreadId(), nullptr));
  ASSERT_TRUE(SetAppColorInfoForThread(CurrentThreadId(), nullptr));  // no entry: nothing changes
  EXPECT_EQ(GetAppColorInfoForThread(CurrentThreadId()), nullptr);
  EXPECT_EQ(GetDefaultAppColorInfo(), kFallback);
  RIPShutdown();
  EXPECT_EQ(GetDefaultAppColorInfo(), nullptr);
}

// Without a callback, or with one that answers null, the library's own context serves from the
// first start-up to the last shutdown, on every thread; a thread's entry still comes first.
TEST(ColorInfoRegistry, TheLibrarysOwnContextServesWhenTheHostGivesNone) {
  for (RIPDefaultColorInfoFn callback : {RIPDefaultColorInfoFn{}, &NoContext}) {
    ASSERT_EQ(RIPInitializeEx(callback), 1u);
    ASSERT_EQ(RIPInitialize(), 1u);
    WAppColorInfo* const own = &LibraryColorInfo();
    EXPECT_EQ(GetDefaultAppColorInfo(), own);
    std::thread([own] { EXPECT_EQ(GetDefaultAppColorInfo(), own); }).join();
    CountedColorInfo registered;
    ASSERT_TRUE(SetAppColorInfoForThread(CurrentThreadId(), &registered));
    EXPECT_EQ(GetDefaultAppColorInfo(), &registered);
    ASSERT_TRUE(SetAppColorInfoForThread(CurrentThreadId(), nullptr));
    RIPShutdown();
    EXPECT_EQ(GetDefaultAppColorInfo(), own) << "one start-up is still owed its shutdown";
    RIPShutdown();
    EXPECT_EQ(GetDefaultAppColorInfo(), nullptr);
  }
}

TEST(TaskPoolLifetime, ShutdownEndsEveryWorker) {
  const int baseline = BaselineThreads();
  ASSERT_EQ(RIPInitialize(), 1u);
  ASSERT_EQ(RIPInitialize(), 1u);
  const int count = MTGetCPUCount() + 2;
  Gathering gathering;
  gathering.hold = count;
  gathering.thread_of_task.resize(static_cast<std::size_t>(count));
  ASSERT_EQ(MTRunTasks(count, Gather, &gathering, nullptr, nullptr, nullptr, kTaskThreadPerTask, nullptr),
            kTaskOk);
  EXPECT_GT(ThreadsOfProcess(), baseline);
  RIPShutdown();
  EXPECT_NE(CurrentTaskPool(), nullptr);  // one start-up still holds it
  RIPShutdown();
  EXPECT_EQ(CurrentTaskPool(), nullptr);
  EXPECT_EQ(ThreadsOfProcess(), baseline);
}

TEST(TaskPoolLifetime, IdleWorkersEndOnTheirOwn) {
  const int baseline = BaselineThreads();
  ASSERT_EQ(RIPInitialize(), 1u);
  Gathering gathering;
  gathering.hold = 3;
  gathering.thread_of_task.resize(3);
  ASSERT_EQ(MTRunTasks(3, Gather, &gathering, nullptr, nullptr, nullptr, kTaskThreadPerTask, nullptr),
            kTaskOk);
  EXPECT_TRUE(Eventually([&] { return ThreadsOfProcess() == baseline; }));
  // The next group makes new workers.
  Gathering again;
  again.hold = 3;
  again.thread_of_task.resize(3);
  EXPECT_EQ(MTRunTasks(3, Gather, &again, nullptr, nullptr, nullptr, kTaskThreadPerTask, nullptr), kTaskOk);
  RIPShutdown();
  EXPECT_EQ(ThreadsOfProcess(), baseline);
}

}  // namespace
}  // namespace rip
