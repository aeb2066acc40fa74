// Task groups: one call that runs n tasks on its own thread and on the pool's workers, turns
// the tasks' reports into one percentage for the host, and answers one status.
#include "core/task_group.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/task_pool.h"
#include "platform/allocation.h"

namespace rip {
namespace {

using namespace std::chrono_literals;

// How often a waiting caller with a progress callback reports the workers' progress.
constexpr auto kReportInterval = 250ms;
constexpr std::uint32_t kAllFlags = kTaskOversubscribe | kTaskThreadPerTask | kTaskCallingThreadOnly;

// What the two entries hand to the one way of running a group.
struct GroupRequest {
  int count = 0;
  RIPTaskFn function = nullptr;  // every task's, or null when `tasks` is given
  void* data = nullptr;          // every task's user data, with `function`
  const std::uint32_t* weights = nullptr;
  const MTTASKDESC* tasks = nullptr;
  RIPProgressFn progress = nullptr;
  void* progress_data = nullptr;
  std::uint32_t flags = 0;
  WAppColorInfo* color_info = nullptr;
};

MTTASKRECORD& RecordOf(void* progress_data) { return *static_cast<MTTASKFNDATA*>(progress_data)->task; }

bool CallHost(TaskGroup& group, std::uint32_t done, std::uint32_t total) {
  return Door<std::int32_t>(0, [&] { return group.callback(done, total, group.callback_data); }) != 0;
}

void StopByProgress(TaskGroup& group) {
  {
    std::lock_guard lock(CurrentTaskPool()->lock);
    group.running = false;
  }
  group.stopped_by_progress = true;
}

// The group's figure so far; with every weight reported and every task at its total it is 100,
// which the double arithmetic alone may miss by a hair.
std::uint32_t Percent(const TaskGroup& group) {
  if (group.total_sum != 0 && group.done_sum == group.total_sum &&
      group.reported_weight_sum == group.weight_sum) {
    return 100;
  }
  return static_cast<std::uint32_t>(
      std::clamp(static_cast<double>(group.done_sum) * group.scale, 0.0, 100.0));
}

// Under the progress lock where the group has one.
void ReportPercent(TaskGroup& group) {
  if (!group.running || group.stopped_by_progress) return;
  group.highest_percent = std::max(group.highest_percent, Percent(group));
  if (!CallHost(group, group.highest_percent, 100)) StopByProgress(group);
}

std::optional<std::unique_lock<std::mutex>> ProgressLock(TaskGroup& group) {
  if (!group.uses_progress_lock) return std::nullopt;
  return std::unique_lock(group.progress_lock);
}

int32_t StopOnlyProgress(uint32_t, uint32_t, void* data) {
  if (!data) return 1;
  return RecordOf(data).group->running ? 1 : 0;
}

int32_t SingleProgress(uint32_t done, uint32_t total, void* data) {
  if (!data) return 1;
  MTTASKRECORD& task = RecordOf(data);
  TaskGroup& group = *task.group;
  if (group.running) {
    task.done = std::max(task.done, std::min(done, total));
    task.total = std::max(task.total, total);
    if (!CallHost(group, task.done, task.total)) StopByProgress(group);
  }
  return group.running ? 1 : 0;
}

int32_t SharedProgress(uint32_t done, uint32_t total, void* data) {
  if (!data) return 1;
  MTTASKRECORD& task = RecordOf(data);
  TaskGroup& group = *task.group;
  if (!group.running) return 0;
  const std::uint64_t weight = task.weight;
  const std::uint64_t new_weight = task.has_reported ? 0 : weight;
  task.has_reported = true;
  std::uint64_t added_total = 0;
  if (total > task.total) {
    added_total = (total - task.total) * weight;
    task.total = total;
  }
  std::uint64_t added_done = 0;
  if (const std::uint32_t clipped = std::min(done, total); clipped > task.done) {
    added_done = (clipped - task.done) * weight;
    task.done = clipped;
  }
  if (new_weight == 0 && added_total == 0 && added_done == 0) return group.running ? 1 : 0;

  const auto lock = ProgressLock(group);
  if (group.running) {
    group.reported_weight_sum += new_weight;
    group.total_sum += added_total;
    group.done_sum += added_done;
    if ((new_weight != 0 || added_total != 0) && group.total_sum != 0) {
      group.scale = static_cast<double>(group.reported_weight_sum) * group.base_scale /
                    static_cast<double>(group.total_sum);
    }
    if (task.direct) ReportPercent(group);
  }
  return group.running ? 1 : 0;
}

// The checks and the records, before the group meets the pool.
std::int32_t PrepareGroup(TaskPool& pool, const GroupRequest& request, TaskGroup& group) {
  const int count = request.count;
  if (!request.tasks && !request.function) return kTaskBadArguments;
  if (count < 1 || (request.flags & ~kAllFlags) != 0) return kTaskBadArguments;
  std::uint32_t flags = request.flags;
  if (count > 1 && (flags & kTaskThreadPerTask) && (flags & kTaskCallingThreadOnly)) return kTaskBadArguments;
  if (request.tasks) {
    for (int i = 0; i < count; ++i) {
      if (!request.tasks[i].function) return kTaskBadArguments;
    }
  }
  if (count == 1) flags = 0;
  if (flags & (kTaskThreadPerTask | kTaskCallingThreadOnly)) flags &= ~std::uint32_t{kTaskOversubscribe};
  group.flags = flags;
  group.task_count = count;
  group.kind = count > 1 && flags == kTaskOversubscribe ? kOversubscribingKind : kOrdinaryKind;

  group.tasks = TryMakeUnique<MTTASKRECORD[]>(static_cast<std::size_t>(count));
  if (!group.tasks) return kTaskNoMemory;

  const int processors = pool.processor_count;
  int mode;
  {
    std::lock_guard lock(pool.lock);
    mode = pool.mode;
  }
  group.thread_target = std::min(count, processors);
  if (flags & kTaskCallingThreadOnly) {
    group.thread_target = 1;
  } else if (flags & kTaskThreadPerTask) {
    group.thread_target = count;
    group.extra_threads = mode == kThreadModeWithinLimit ? 0 : count - 1;
  } else if ((flags & kTaskOversubscribe) && mode == kThreadModeOversubscribe) {
    group.thread_target = std::min(2 * processors, count);
    group.extra_threads = group.thread_target - std::min(count, processors);
  }

  RIPProgressFn progress = StopOnlyProgress;
  group.callback = request.progress;
  group.callback_data = request.progress_data;
  if (group.callback) {
    progress = count == 1 ? SingleProgress : SharedProgress;
    group.uses_progress_lock = count > 1 && group.thread_target > 1;
  }
  group.has_completion_event = group.thread_target > 1;
  if (group.thread_target > 1) {
    group.wake_events = TryMakeUnique<Event*[]>(static_cast<std::size_t>(group.thread_target - 1));
    if (!group.wake_events) return kTaskNoMemory;
  }
  group.priority = group.caller.priority;
  KindCounters& own = group.counters[group.kind];
  own.demand = group.thread_target - 1;
  own.share = group.kind == kOversubscribingKind ? std::min(own.demand, 1) : 0;

  for (int i = 0; i < count; ++i) {
    MTTASKRECORD& task = group.tasks[i];
    const MTTASKDESC* desc = request.tasks ? &request.tasks[i] : nullptr;
    const std::uint32_t weight = desc ? desc->weight : request.weights ? request.weights[i] : 1;
    task.group = &group;
    task.function = desc ? desc->function : request.function;
    task.result = -1;
    task.weight = std::max<std::uint32_t>(weight, 1);
    task.data = {&task, count, i, progress, &task.data, desc ? desc->data : request.data};
    group.weight_sum += task.weight;
  }
  group.base_scale = 100.0 / static_cast<double>(group.weight_sum);
  return kTaskOk;
}

ThreadRecord* FindThreadRecord(TaskGroup& group, std::uint64_t thread_id) {
  ThreadRecord* found = nullptr;
  group.threads.FindFromHead([&](ThreadRecord* record) {
    if (record->thread_id == thread_id) {
      found = record;
    } else if (record->child_group) {
      found = FindThreadRecord(*record->child_group, thread_id);
    }
    return found != nullptr;
  });
  return found;
}

// A thread that already serves a group (a task starting a group of its own) nests the new one
// under the innermost group it serves.
void Register(TaskPool& pool, TaskGroup& group) {
  ThreadRecord* host = nullptr;
  pool.groups.FindFromHead([&](TaskGroup* top) {
    host = FindThreadRecord(*top, group.caller.thread_id);
    return host != nullptr;
  });
  if (host) {
    while (host->child_group) host = &host->child_group->caller;
    TaskGroup& parent = *host->serving;
    host->child_group = &group;
    group.host = host;
    group.parent = &parent;
    group.caller.priority = host->priority;
    group.priority = parent.priority;
    ++parent.child_count;
  } else {
    pool.groups.PushBack(&group);
    group.counters[group.kind].share = group.counters[group.kind].demand;
  }
  AddCounters(pool, group, 1);
  pool.ceiling += group.extra_threads;
  pool.extra_threads += group.extra_threads;
}

void Unregister(TaskPool& pool, TaskGroup& group) {
  if (group.parent) {
    group.host->child_group = nullptr;
    --group.parent->child_count;
  } else {
    pool.groups.Remove(&group);
  }
  AddCounters(pool, group, -1);
  pool.ceiling -= group.extra_threads;
  pool.extra_threads -= group.extra_threads;
  pool.changed.notify_all();
}

// Lends the group its workers; a failure leaves the group to be unregistered.
std::int32_t TakeWorkers(TaskPool& pool, TaskGroup& group) {
  const bool all_or_none = (group.flags & kTaskThreadPerTask) != 0;
  const int wanted = group.thread_target - 1;
  int allowed = wanted;
  if (wanted < 1) return kTaskOk;
  if (all_or_none) {
    if (pool.workers_in_use + wanted > pool.ceiling) return kTaskTooFewThreads;
  } else if (group.parent && group.kind == kOrdinaryKind) {
    allowed = std::min(wanted, OrdinaryLimit(pool) - TopLevelAncestor(group).counters[kOrdinaryKind].in_use);
  }
  if (pool.mode == kThreadModeWithinLimit) {
    const int spare = pool.thread_limit - pool.workers_in_use;
    if (all_or_none && spare < wanted) return kTaskTooFewThreads;
    allowed = std::min(allowed, spare);
  }
  if (allowed < 1) return kTaskOk;

  std::int32_t failure = kTaskNoWorker;
  int taken = 0;
  for (; taken < allowed; ++taken) {
    Worker* worker = TakeWorker(pool, group.caller.priority, failure);
    if (!worker) break;
    StartWorkerOnGroup(pool, *worker, group);
  }
  // The workers taken follow the caller on the group's thread list.
  if (taken < allowed && all_or_none) {
    while (group.caller.next != &group.caller) GiveWorkerBack(pool, static_cast<Worker&>(*group.caller.next));
    return failure;
  }
  group.threads.FindFromHead([&](ThreadRecord* record) {
    if (record == &group.caller) return false;
    if (Event* wake = WakeTakenWorker(static_cast<Worker&>(*record)))
      group.wake_events[group.wake_count++] = wake;
    return false;
  });
  return kTaskOk;
}

// Sets the events of the parked workers taken, now that the pool lock is free. The events
// belong to the pool, which outlives the group; should a park have timed out meanwhile, the
// worker runs its task anyway, and a worker that has parked on the event since wakes, finds
// nothing new and looks for work.
void WakeTakenWorkers(TaskGroup& group) {
  for (int i = 0; i < group.wake_count; ++i) group.wake_events[i]->Set();
}

// The caller's next task: the group's next, else one handed to a worker that is still waking,
// so that a thread slow to be scheduled never holds the call up. Tasks that were asked for a
// thread each keep their threads. Null when none is left.
MTTASKRECORD* NextOwnTask(TaskPool& pool, TaskGroup& group) {
  if (group.HasTaskLeft()) return &group.tasks[group.next_task++];
  if (group.flags & kTaskThreadPerTask) return nullptr;
  return TakeBackUnstartedTask(pool, group);
}

// The caller's own share of the work: tasks until none is left or the group stops.
void RunOwnTasks(TaskPool& pool, TaskGroup& group) {
  std::unique_lock lock(pool.lock);
  while (group.running) {
    MTTASKRECORD* next = NextOwnTask(pool, group);
    if (!next) break;
    MTTASKRECORD& task = *next;
    lock.unlock();
    task.direct = true;
    task.result = RunTask(task);
    lock.lock();
    if (++group.finished == group.task_count) {
      group.has_completion_event = false;
      break;
    }
  }
  lock.unlock();
  ReleaseColorInfo(group.caller);
}

void WaitForWorkers(TaskPool& pool, TaskGroup& group) {
  {
    std::lock_guard lock(pool.lock);
    if (!group.has_completion_event || group.attached < 2) return;
  }
  for (;;) {
    if (!group.callback || !group.running) {
      group.completion.Wait();
      return;
    }
    if (group.completion.WaitFor(kReportInterval)) return;
    const auto lock = ProgressLock(group);
    ReportPercent(group);
  }
}

// The caller reports last, so that the host hears the figure the workers reached at the end.
void ReportFinalPercent(TaskGroup& group) {
  if (!group.callback || group.task_count < 2) return;
  const auto lock = ProgressLock(group);
  if (Percent(group) > group.highest_percent) ReportPercent(group);
}

std::int32_t GroupStatus(const TaskGroup& group) {
  if (group.stopped_by_progress) return kTaskStopped;
  std::int32_t status = kTaskOk;
  for (int i = 0; i < group.task_count; ++i) {
    const std::int32_t result = group.tasks[i].result;
    if (result == kTaskStopped) return kTaskStopped;
    if (result != kTaskOk) status = kTaskFailed;
  }
  return status;
}

std::int32_t RunGroup(const GroupRequest& request) {
  TaskPool* pool = CurrentTaskPool();
  if (!pool) return kTaskNoPool;
  TaskGroup group;
  group.color_info = request.color_info;
  group.caller.thread_id = CurrentThreadId();
  group.caller.priority = CurrentThreadPriority();
  group.caller.serving = &group;
  group.threads.PushBack(&group.caller);
  group.attached = 1;
  if (const std::int32_t status = PrepareGroup(*pool, request, group); status != kTaskOk) return status;
  // The workers that run out of work before the group ends look on for more until it ends.
  std::optional<WakefulCall> wakeful;
  if (group.thread_target > 1) wakeful.emplace();

  {
    std::lock_guard lock(pool->lock);
    Register(*pool, group);
    if (const std::int32_t status = TakeWorkers(*pool, group); status != kTaskOk) {
      Unregister(*pool, group);
      return status;
    }
  }
  WakeTakenWorkers(group);
  RunOwnTasks(*pool, group);
  WaitForWorkers(*pool, group);
  ReportFinalPercent(group);
  std::lock_guard lock(pool->lock);
  Unregister(*pool, group);
  return GroupStatus(group);
}

}  // namespace

std::int32_t RunTask(MTTASKRECORD& task) noexcept {
  const std::int32_t result = Door<std::int32_t>(kTaskFailed, [&] { return task.function(&task.data); });
  return result < kTaskOk || result > kTaskFailed ? kTaskFailed : result;
}

void TaskFinished(TaskGroup& group) {
  ++group.finished;
  if (!group.has_completion_event) return;
  // The last worker of a stopped group is the one that leaves the caller alone on the list.
  if (group.finished == group.task_count || (!group.running && group.attached == 2)) group.completion.Set();
}

void ReleaseColorInfo(ThreadRecord& record) noexcept {
  if (record.color_used && record.color_used != record.color_source) {
    SetAppColorInfoForThread(record.thread_id, record.color_previous);
    delete record.color_used;
  }
  record.color_source = record.color_used = record.color_previous = nullptr;
}

std::int32_t RunTaskArray(int count, const MTTASKDESC* tasks, RIPProgressFn progress, void* progress_data,
                          std::uint32_t flags, WAppColorInfo* color_info) noexcept {
  GroupRequest request;
  request.count = count;
  request.tasks = tasks;
  request.progress = progress;
  request.progress_data = progress_data;
  request.flags = flags;
  request.color_info = color_info;
  if (!tasks) return CurrentTaskPool() ? kTaskBadArguments : kTaskNoPool;
  return Door<std::int32_t>(kTaskNoMemory, [&] { return RunGroup(request); });
}

}  // namespace rip

extern "C" RIP_API int32_t MTRunTasks(int32_t count, RIPTaskFn function, void* data, RIPProgressFn progress,
                                      void* progress_data, const uint32_t* weights, uint32_t flags,
                                      WAppColorInfo* color_info) {
  rip::GroupRequest request;
  request.count = count;
  request.function = function;
  request.data = data;
  request.weights = weights;
  request.progress = progress;
  request.progress_data = progress_data;
  request.flags = flags;
  request.color_info = color_info;
  // Before start-up, and after the last shutdown, there is no pool to run on.
  if (!rip::LibraryRunning()) return kTaskNoPool;
  return rip::Door<int32_t>(kTaskNoMemory, [&] { return rip::RunGroup(request); });
}

extern "C" RIP_API void MTAbortTasks(const MTTASKFNDATA* task_data) {
  rip::Door([&] {
    rip::TaskPool* pool = rip::CurrentTaskPool();
    if (!task_data || !task_data->task || !pool) return;
    std::lock_guard lock(pool->lock);
    task_data->task->group->running = false;
  });
}

extern "C" RIP_API WAppColorInfo* MTGetAppColorInfo(const MTTASKFNDATA* task_data) {
  return rip::Door<WAppColorInfo*>(nullptr, [&]() -> WAppColorInfo* {
    rip::TaskPool* pool = rip::CurrentTaskPool();
    if (!task_data || !task_data->task || !pool) return nullptr;
    const std::uint64_t thread_id = rip::CurrentThreadId();  // a system call at a thread's first
    std::lock_guard lock(pool->lock);
    rip::TaskGroup& group = *task_data->task->group;
    rip::ThreadRecord* record =
        group.threads.FindFromHead([&](rip::ThreadRecord* r) { return r->thread_id == thread_id; });
    if (!record) return nullptr;
    if (record->color_used && record->color_source != group.color_info) rip::ReleaseColorInfo(*record);
    if (record->color_used) return record->color_used;
    if (!group.color_info) return nullptr;
    WAppColorInfo* used = group.color_info;
    if (group.thread_target > 1) {
      // Each thread of a group that runs on several gets a copy of its own, which code that
      // only asks for the thread's default context finds too.
      WAppColorInfo* copy = rip::Door<WAppColorInfo*>(nullptr, [&] { return group.color_info->CopyACI(); });
      if (!copy) return nullptr;
      WAppColorInfo* previous = rip::GetAppColorInfoForThread(thread_id);
      if (!rip::SetAppColorInfoForThread(thread_id, copy)) {
        delete copy;
        return nullptr;
      }
      record->color_previous = previous;
      used = copy;
    }
    record->color_source = group.color_info;
    record->color_used = used;
    return used;
  });
}
