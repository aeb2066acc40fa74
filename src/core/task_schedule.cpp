// How a free worker picks its next task across every running group and every group nested
// under them. All of it runs under the pool lock.
#include <algorithm>
#include <cstdint>

#include "core/task_pool.h"

namespace rip {
namespace {

void ChangeInUse(TaskPool& pool, TaskGroup& group, int delta) {
  for (TaskGroup* level = &group; level; level = level->parent) level->counters[group.kind].in_use += delta;
  pool.sums[group.kind].in_use += delta;
  pool.workers_in_use += delta;
}

}  // namespace

void TakeNextTask(Worker& worker, TaskGroup& group) {
  worker.task = &group.tasks[group.next_task++];
  worker.wanted_priority = group.priority;
}

void JoinGroup(TaskPool& pool, Worker& worker, TaskGroup& group) {
  group.threads.PushBack(&worker);
  ++group.attached;
  worker.serving = &group;
  worker.child_group = nullptr;
  ChangeInUse(pool, group, 1);
}

void LeaveGroup(TaskPool& pool, Worker& worker) {
  TaskGroup& group = *worker.serving;
  group.threads.Remove(&worker);
  --group.attached;
  ChangeInUse(pool, group, -1);
  worker.serving = nullptr;
  worker.task = nullptr;
}

MTTASKRECORD* TakeBackUnstartedTask(TaskPool& pool, TaskGroup& group, const Worker* taker) {
  ThreadRecord* found = group.threads.FindFromHead([&](ThreadRecord* record) {
    if (record == &group.caller || record == taker) return false;
    const auto& worker = static_cast<const Worker&>(*record);
    return worker.task != nullptr && !worker.running_task;
  });
  if (!found) return nullptr;
  auto& worker = static_cast<Worker&>(*found);
  MTTASKRECORD* task = worker.task;
  LeaveGroup(pool, worker);
  // A parked worker reads its command from the pending one when it wakes; a new one reads it
  // directly. Either way it has not read it yet.
  (worker.has_pending ? worker.pending_command : worker.command) = WorkerCommand::kLookForWork;
  return task;
}

namespace {

// Attaches the worker to `group` or to a group nested under it, for workers of `kind`.
bool Attach(TaskPool& pool, Worker& worker, TaskGroup& group, TaskKind kind) {
  if (!group.running) return false;
  if (pool.mode == kThreadModeWithinLimit && pool.workers_in_use >= pool.thread_limit) return false;
  const KindCounters& counters = group.counters[kind];
  if (counters.in_use >= counters.demand) return false;
  if (kind == kOrdinaryKind && counters.in_use >= OrdinaryLimit(pool)) return false;
  if (group.kind == kind && group.attached < group.thread_target && group.HasTaskLeft()) {
    TakeNextTask(worker, group);
    JoinGroup(pool, worker, group);
    return true;
  }
  if (group.child_count == 0) return false;
  ThreadRecord* through = group.threads.FindFromHead([&](ThreadRecord* record) {
    return record->child_group && Attach(pool, worker, *record->child_group, kind);
  });
  if (!through) return false;
  group.threads.SetHead(through->next);
  return true;
}

struct Choice {
  TaskGroup* group = nullptr;
  TaskKind kind = kOrdinaryKind;
};

// The top-level group that needs a worker most: first by the workers each is served first, then
// by all it could use; the least served relative to its need wins.
Choice ChooseGroup(TaskPool& pool, const TaskGroup* avoid) {
  const KindCounters* sums = pool.sums;
  if (sums[kOrdinaryKind].in_use + sums[kOversubscribingKind].in_use >=
      sums[kOrdinaryKind].demand + sums[kOversubscribingKind].demand) {
    return {};
  }
  for (const bool by_share : {true, false}) {
    for (const TaskKind kind : {kOrdinaryKind, kOversubscribingKind}) {
      TaskGroup* best = nullptr;
      TaskGroup* alternative = nullptr;
      std::int64_t best_used = 0;
      std::int64_t best_wanted = 0;
      pool.groups.FindFromHead([&](TaskGroup* group) {
        const KindCounters& counters = group->counters[kind];
        std::int64_t wanted = by_share ? counters.share : counters.demand;
        if (kind == kOrdinaryKind) wanted = std::min<std::int64_t>(wanted, OrdinaryLimit(pool));
        const std::int64_t used = counters.in_use;
        if (used >= wanted) return false;
        if (!best) {
          best = group, best_used = used, best_wanted = wanted;
          return false;
        }
        bool beats = used * best_wanted < best_used * wanted;
        bool ties = used * best_wanted == best_used * wanted;
        // While the best has no worker, only another group without one and with more need
        // takes its place.
        if (best_used == 0) {
          beats = used == 0 && wanted > best_wanted;
          ties = used == 0 && wanted == best_wanted;
        }
        if (beats) {
          best = group, best_used = used, best_wanted = wanted;
          alternative = nullptr;
        } else if (ties && !alternative) {
          alternative = group;
        }
        return false;
      });
      if (best) return {best == avoid && alternative ? alternative : best, kind};
    }
  }
  return {};
}

bool AttachToAnyGroup(TaskPool& pool, Worker& worker) {
  TaskGroup* accepted = pool.groups.FindFromHead([&](TaskGroup* group) {
    return Attach(pool, worker, *group, kOrdinaryKind) || Attach(pool, worker, *group, kOversubscribingKind);
  });
  if (accepted) pool.groups.SetHead(accepted->next);
  return accepted != nullptr;
}

// A worker of `group` between tasks takes over one that the group handed to a worker still
// waking, as the caller does, so that a thread slow to be scheduled holds no task while the
// others run out of work. Tasks that were asked for a thread each keep their threads.
bool TakeBackForWorker(TaskPool& pool, Worker& worker, TaskGroup& group) {
  if (!group.running || (group.flags & kTaskThreadPerTask)) return false;
  MTTASKRECORD* task = TakeBackUnstartedTask(pool, group, &worker);
  if (!task) return false;
  worker.task = task;
  worker.wanted_priority = group.priority;
  return true;
}

}  // namespace

// Gives the worker its next task: first more of the group it served, while that group is the
// only one, or one it takes back from a worker of that group still waking; else the neediest
// group. False when there is nothing to do.
bool FindWork(TaskPool& pool, Worker& worker) {
  if (pool.groups.Empty()) return false;
  TaskGroup* previous = worker.serving;
  if (pool.groups.Count() == 1) {
    if (previous) {
      if (pool.workers_in_use <= pool.ceiling && previous->running && previous->HasTaskLeft()) {
        TakeNextTask(worker, *previous);
        return true;
      }
      if (TakeBackForWorker(pool, worker, *previous)) return true;
      ReleaseColorInfo(worker);
      LeaveGroup(pool, worker);
    }
    if (pool.workers_in_use >= pool.ceiling) return false;
    TaskGroup& only = *pool.groups.Head();
    return Attach(pool, worker, only, kOrdinaryKind) || Attach(pool, worker, only, kOversubscribingKind);
  }

  TaskGroup* avoid = previous ? &TopLevelAncestor(*previous) : nullptr;
  if (previous) LeaveGroup(pool, worker);
  const Choice choice = pool.workers_in_use >= pool.ceiling ? Choice{} : ChooseGroup(pool, avoid);
  if (!choice.group) {
    ReleaseColorInfo(worker);
    return false;
  }
  // Staying with the same group keeps the colour copy made for it.
  if (choice.group == avoid && previous->running && previous->HasTaskLeft()) {
    TakeNextTask(worker, *previous);
    JoinGroup(pool, worker, *previous);
    pool.groups.SetHead(choice.group->next);
    return true;
  }
  ReleaseColorInfo(worker);
  if (Attach(pool, worker, *choice.group, choice.kind)) {
    pool.groups.SetHead(choice.group->next);
    return true;
  }
  return AttachToAnyGroup(pool, worker);
}

}  // namespace rip
