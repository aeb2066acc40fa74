// The pool's life, its workers and their commands, and the thread limit.
#include "core/task_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "core/door.h"
#include "platform/allocation.h"

namespace rip {
namespace {

using namespace std::chrono_literals;

// How often a shut-down looks again whether the stopped groups have ended.
constexpr auto kGroupEndPoll = 100ms;

std::atomic<TaskPool*> current_pool{nullptr};

void LeaveIdleList(TaskPool& pool, Worker& worker) {
  if (!worker.on_idle_list) return;
  pool.idle.Remove(&worker);
  worker.on_idle_list = false;
}

void LetGo(Worker& worker) {
  worker.not_started = false;
  worker.start.Set();
}

// The worker will end at its next step; it no longer counts as live.
void Retire(TaskPool& pool, Worker& worker) {
  LeaveIdleList(pool, worker);
  worker.command = WorkerCommand::kExit;
  worker.told_to_exit = true;
  --pool.live_workers;
}

void TellToExit(TaskPool& pool, Worker& worker) {
  LeaveIdleList(pool, worker);
  worker.told_to_exit = true;
  --pool.live_workers;
  if (worker.not_started) {
    worker.command = WorkerCommand::kExit;
    LetGo(worker);
    return;
  }
  worker.has_pending = true;
  worker.pending_command = WorkerCommand::kExit;
  if (worker.wake_event) worker.wake_event->Set();
}

// Adds a free wake event; false when it cannot be made.
bool MakeWakeEvent(TaskPool& pool) noexcept {
  std::unique_ptr<Event> event = TryMakeUnique<Event>(true, false, Wakefulness::kStaysAwake);
  if (!event) return false;
  try {
    pool.events.reserve(pool.events.size() + 1);
    pool.free_events.reserve(pool.events.size() + 1);
  } catch (...) {
    return false;
  }
  pool.free_events.push_back(event.get());
  pool.events.push_back(std::move(event));
  return true;
}

// Parks the worker on a free event, made when none is free; false when none can be had. Every
// worker that a group could use may park (the caller has seen to live workers <= ceiling), so
// that a call on many threads finds them all parked, none to be made again, at its next call.
bool Park(TaskPool& pool, Worker& worker) {
  if (pool.free_events.empty() && !MakeWakeEvent(pool)) return false;
  Event* event = pool.free_events.back();
  pool.free_events.pop_back();
  event->Reset();
  worker.wake_event = event;
  if (!worker.on_idle_list) {
    pool.idle.PushBack(&worker);
    worker.on_idle_list = true;
  }
  worker.command = WorkerCommand::kPark;
  return true;
}

// What a worker does between two waits, under the pool lock: hand in what it did and choose
// what it does next.
void WorkerStep(TaskPool& pool, Worker& worker) {
  if (worker.wake_event) {
    pool.free_events.push_back(worker.wake_event);
    worker.wake_event = nullptr;
  }
  if (worker.has_pending) {
    worker.command = worker.pending_command;
    worker.has_pending = false;
    return;
  }
  // A worker found working is never on the idle list.
  LeaveIdleList(pool, worker);
  if (worker.outcome == WorkerOutcome::kRanTask) TaskFinished(*worker.serving);
  if (FindWork(pool, worker)) {
    worker.command = WorkerCommand::kRunTask;
    return;
  }
  if (worker.outcome == WorkerOutcome::kParkTimedOut) {
    Retire(pool, worker);
    return;
  }
  if (pool.live_workers > pool.ceiling || !Park(pool, worker)) Retire(pool, worker);
}

void RunWorker(TaskPool* pool_pointer, Worker* worker_pointer) {
  TaskPool& pool = *pool_pointer;
  Worker& worker = *worker_pointer;
  // Read before the lock: each is a system call (the number only on a thread's first worker).
  // The worker is let go while the group that took it still holds the lock to take more, so it
  // records them only once let go.
  const std::uint64_t thread_id = CurrentThreadId();
  const int priority = CurrentThreadPriority();
  worker.start.Wait();
  std::unique_lock lock(pool.lock);
  worker.thread_id = thread_id;
  worker.priority = priority;
  while (worker.command != WorkerCommand::kExit) {
    worker.outcome = WorkerOutcome::kNone;
    if (worker.command == WorkerCommand::kRunTask) {
      MTTASKRECORD& task = *worker.task;
      const int wanted_priority = worker.wanted_priority;
      worker.running_task = true;
      lock.unlock();
      // Best effort: a refused priority leaves the old one, and the task runs anyway.
      if (worker.priority != wanted_priority && SetCurrentThreadPriority(wanted_priority)) {
        worker.priority = wanted_priority;
      }
      const std::int32_t result = RunTask(task);
      lock.lock();
      worker.running_task = false;
      task.result = result;
      worker.outcome = WorkerOutcome::kRanTask;
    } else if (worker.command == WorkerCommand::kPark) {
      Event& event = *worker.wake_event;
      lock.unlock();
      const bool woken = event.WaitFor(kIdleLifetime);
      lock.lock();
      worker.outcome = woken ? WorkerOutcome::kWoken : WorkerOutcome::kParkTimedOut;
    } else {
      worker.outcome = WorkerOutcome::kLookedForWork;
    }
    WorkerStep(pool, worker);
  }
  lock.unlock();
  ReleaseColorInfo(worker);
  lock.lock();
  worker.ended = true;
  pool.changed.notify_all();
}

void RunWorkerThread(void* worker) {
  auto* record = static_cast<Worker*>(worker);
  RunWorker(record->pool, record);
}

// Joins and frees the workers whose threads have ended.
void ReapEndedWorkers(TaskPool& pool) {
  Worker** link = &pool.workers;
  while (Worker* worker = *link) {
    if (!worker->ended) {
      link = &worker->next_worker;
      continue;
    }
    *link = worker->next_worker;
    worker->thread.Join();  // it has let go of the lock; only its return is left
    delete worker;
  }
}

// A new worker, suspended until it is let go; counts as live.
Worker* CreateWorker(TaskPool& pool, int priority, std::int32_t& failure) {
  ReapEndedWorkers(pool);
  std::unique_ptr<Worker> worker = TryMakeUnique<Worker>();
  if (!worker) {
    failure = kTaskNoMemory;
    return nullptr;
  }
  worker->pool = &pool;
  if (!pool.threads.Start(RunWorkerThread, worker.get(), priority, worker->thread)) {
    failure = kTaskNoWorker;
    return nullptr;
  }
  worker->next_worker = pool.workers;
  pool.workers = worker.get();
  ++pool.live_workers;
  return worker.release();
}

std::int32_t UnmetNeed(const TaskPool& pool) {
  std::int32_t need = 0;
  pool.groups.FindFromHead([&](TaskGroup* group) {
    const KindCounters* counters = group->counters;
    need += counters[kOversubscribingKind].demand - counters[kOversubscribingKind].in_use;
    need += std::max(
        0, std::min(counters[kOrdinaryKind].demand, OrdinaryLimit(pool)) - counters[kOrdinaryKind].in_use);
    return false;
  });
  return need;
}

void ApplyThreadLimit(TaskPool& pool, int limit, std::int32_t mode) {
  const int processors = pool.processor_count;
  if (limit < 0) limit = processors - 1;
  const int priority = CurrentThreadPriority();
  std::lock_guard lock(pool.lock);
  const int old_limit = pool.thread_limit;
  pool.mode =
      mode == kThreadModeNoOversubscribe || mode == kThreadModeWithinLimit ? mode : kThreadModeOversubscribe;
  pool.thread_limit = limit;
  pool.ceiling = pool.extra_threads + limit;

  if (limit > old_limit) {
    if (pool.live_workers >= pool.ceiling) return;
    std::int32_t need = UnmetNeed(pool);
    // Parked workers go first; woken without a command, each looks for work.
    while (need > 0 && !pool.idle.Empty()) {
      auto& worker = static_cast<Worker&>(*pool.idle.PopFront());
      worker.on_idle_list = false;
      worker.wake_event->Set();
      --need;
    }
    for (int count = std::min(pool.ceiling - pool.live_workers, need); count > 0; --count) {
      std::int32_t failure = kTaskOk;
      Worker* worker = CreateWorker(pool, priority, failure);
      if (!worker) break;
      LetGo(*worker);
    }
    return;
  }
  for (int excess = std::min(pool.live_workers - pool.ceiling, pool.idle.Count()); excess > 0; --excess) {
    TellToExit(pool, static_cast<Worker&>(*pool.idle.Head()));
  }
}

// Stops every group, waits for their callers to end them, then ends and joins every worker.
void ShutDown(TaskPool& pool) {
  std::unique_lock lock(pool.lock);
  while (!pool.groups.Empty()) {
    pool.groups.FindFromHead([](TaskGroup* group) {
      StopGroupTree(*group);
      return false;
    });
    pool.changed.wait_for(lock, kGroupEndPoll);
  }
  // Workers that are not parked (just made, or woken to look for work) are told as well, and
  // waited for: none may outlive the pool.
  for (Worker* worker = pool.workers; worker; worker = worker->next_worker) {
    if (!worker->told_to_exit) TellToExit(pool, *worker);
  }
  pool.changed.wait(lock, [&] {
    for (Worker* worker = pool.workers; worker; worker = worker->next_worker) {
      if (!worker->ended) return false;
    }
    return true;
  });
  ReapEndedWorkers(pool);
}

}  // namespace

TaskPool* CurrentTaskPool() noexcept { return current_pool.load(std::memory_order_acquire); }

bool AcquireTaskPool() noexcept {
  if (TaskPool* pool = CurrentTaskPool()) {
    std::lock_guard lock(pool->lock);
    ++pool->references;
    return true;
  }
  std::unique_ptr<TaskPool> pool = TryMakeUnique<TaskPool>();
  if (!pool) return false;
  const int processors = ProcessorCount();
  pool->processor_count = processors;
  pool->thread_limit = pool->ceiling = pool->ordinary_cap = processors - 1;
  // A few events are made at once, so that workers can park even when memory later runs short;
  // one that cannot be made is not counted.
  for (int i = std::min(2 * processors, 4); i > 0; --i) MakeWakeEvent(*pool);
  pool->references = 1;
  current_pool.store(pool.release(), std::memory_order_release);
  return true;
}

void ReleaseTaskPool() noexcept {
  TaskPool* pool = CurrentTaskPool();
  if (!pool) return;
  {
    std::lock_guard lock(pool->lock);
    if (--pool->references > 0) return;
  }
  ShutDown(*pool);
  current_pool.store(nullptr, std::memory_order_release);
  delete pool;
}

Worker* TakeWorker(TaskPool& pool, int priority, std::int32_t& failure) {
  if (pool.workers_in_use >= pool.ceiling) return nullptr;
  if (ThreadRecord* parked = pool.idle.PopFront()) {
    auto& worker = static_cast<Worker&>(*parked);
    worker.on_idle_list = false;
    return &worker;
  }
  return CreateWorker(pool, priority, failure);
}

void StartWorkerOnGroup(TaskPool& pool, Worker& worker, TaskGroup& group) {
  TakeNextTask(worker, group);
  JoinGroup(pool, worker, group);
  if (worker.not_started) {
    worker.command = WorkerCommand::kRunTask;
  } else {
    worker.has_pending = true;
    worker.pending_command = WorkerCommand::kRunTask;
  }
}

Event* WakeTakenWorker(Worker& worker) {
  if (!worker.not_started) return worker.wake_event;
  LetGo(worker);
  return nullptr;
}

void GiveWorkerBack(TaskPool& pool, Worker& worker) {
  LeaveGroup(pool, worker);
  if (pool.live_workers > pool.ceiling) {
    TellToExit(pool, worker);
    return;
  }
  if (!worker.not_started) {
    // Still parked: it never heard of the group, and goes on waiting.
    worker.has_pending = false;
    pool.idle.PushBack(&worker);
    worker.on_idle_list = true;
    return;
  }
  if (!Park(pool, worker)) Retire(pool, worker);
  LetGo(worker);
}

void AddCounters(TaskPool& pool, const TaskGroup& group, int sign) {
  for (int kind = 0; kind < kTaskKinds; ++kind) {
    const KindCounters& own = group.counters[kind];
    for (TaskGroup* level = group.parent; level; level = level->parent) {
      level->counters[kind].demand += sign * own.demand;
      level->counters[kind].share += sign * own.share;
      level->counters[kind].in_use += sign * own.in_use;
    }
    pool.sums[kind].demand += sign * own.demand;
    pool.sums[kind].share += sign * own.share;
    pool.sums[kind].in_use += sign * own.in_use;
  }
}

void StopGroupTree(TaskGroup& group) {
  group.running = false;
  group.threads.FindFromHead([](ThreadRecord* record) {
    if (record->child_group) StopGroupTree(*record->child_group);
    return false;
  });
}

}  // namespace rip

extern "C" RIP_API int32_t MTSetThreadLimit(int32_t limit, MTTHREADMODE mode) {
  return rip::Door<int32_t>(kTaskNoPool, [&] {
    rip::TaskPool* pool = rip::CurrentTaskPool();
    if (!pool) return static_cast<int32_t>(kTaskNoPool);
    rip::ApplyThreadLimit(*pool, limit, mode);
    return static_cast<int32_t>(kTaskOk);
  });
}

extern "C" RIP_API int32_t MTGetCPUCount(void) {
  return rip::Door<int32_t>(1, [] {
    const rip::TaskPool* pool = rip::CurrentTaskPool();
    return pool ? pool->processor_count : rip::ProcessorCount();
  });
}
