// The process-wide pool of worker threads that help the callers of task groups, and the records
// that the pool and the groups share. One pool lock guards every scheduling field: the group
// list and counters, each group's running flag, next task, thread list, attached and finished
// counts, and every worker's command, outcome and wake event. A group's progress lock may be held
// while the pool lock is taken, never the other way round.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/thread_cache.h"
#include "platform/threads.h"
#include "rip/color_info.h"
#include "rip/tasks.h"

namespace rip {

// A parked worker that hears nothing for this long ends.
inline constexpr std::chrono::milliseconds kIdleLifetime{1000};

struct TaskGroup;
struct Worker;
struct TaskPool;

// A circular, doubly linked list threaded through its members' own links; a member is on at
// most one list at a time. The head may be rotated, which is how the pool and the groups take
// turns among their members.
template <class T>
class Ring {
 public:
  T* Head() const { return head_; }
  int Count() const { return count_; }
  bool Empty() const { return head_ == nullptr; }
  void SetHead(T* item) { head_ = item; }

  void PushBack(T* item) {
    if (head_ == nullptr) {
      item->next = item->prev = item;
      head_ = item;
    } else {
      item->prev = head_->prev;
      item->next = head_;
      head_->prev->next = item;
      head_->prev = item;
    }
    ++count_;
  }

  void Remove(T* item) {
    if (item->next == item) {
      head_ = nullptr;
    } else {
      item->prev->next = item->next;
      item->next->prev = item->prev;
      if (head_ == item) head_ = item->next;
    }
    item->next = item->prev = nullptr;
    --count_;
  }

  T* PopFront() {
    T* item = head_;
    if (item) Remove(item);
    return item;
  }

  // Calls `body` on each member from the head on, until it answers true; answers that member.
  template <class Body>
  T* FindFromHead(Body&& body) const {
    T* item = head_;
    for (int i = 0; i < count_; ++i, item = item->next) {
      if (body(item)) return item;
    }
    return nullptr;
  }

 private:
  T* head_ = nullptr;
  int count_ = 0;
};

// Groups count the workers they could use, are served first and hold, once per kind: ordinary
// groups, and those that may use more threads than there are processors.
enum TaskKind : int { kOrdinaryKind = 0, kOversubscribingKind = 1, kTaskKinds = 2 };

struct KindCounters {
  int demand = 0;  // workers the group and its nested groups could use
  int share = 0;   // workers they are served first
  int in_use = 0;  // workers attached now
};

// One thread serving a group: the group's caller, or a worker of the pool.
struct ThreadRecord {
  ThreadRecord* prev = nullptr;
  ThreadRecord* next = nullptr;
  std::uint64_t thread_id = 0;
  int priority = 0;
  TaskGroup* serving = nullptr;      // the group whose thread list holds this record
  TaskGroup* child_group = nullptr;  // the group this thread started while serving `serving`
  // The colour context this thread uses for `serving`, the group's object it was taken from,
  // and what the thread had registered before (put back when a copy is dropped).
  WAppColorInfo* color_source = nullptr;
  WAppColorInfo* color_used = nullptr;
  WAppColorInfo* color_previous = nullptr;
};

// The worker's next step, and how its last one went.
enum class WorkerCommand { kRunTask, kPark, kExit, kLookForWork };
enum class WorkerOutcome { kNone, kRanTask, kWoken, kParkTimedOut, kLookedForWork };

struct Worker : ThreadRecord {
  MTTASKRECORD* task = nullptr;
  bool running_task = false;    // from taking up `task` until handing it in
  Event* wake_event = nullptr;  // held while parked
  bool not_started = true;      // until the thread is first let go
  bool on_idle_list = false;
  bool has_pending = false;  // a command given while it was busy or parked
  WorkerCommand command = WorkerCommand::kLookForWork;
  WorkerCommand pending_command = WorkerCommand::kLookForWork;
  WorkerOutcome outcome = WorkerOutcome::kNone;
  int wanted_priority = 0;                             // the priority of the group of `task`
  bool told_to_exit = false;                           // retired or told to exit; no longer counted live
  bool ended = false;                                  // the thread procedure has let go of the pool
  Event start{true, false, Wakefulness::kStaysAwake};  // a new thread waits here until it is let go
  TaskPool* pool = nullptr;
  ThreadCache::Run thread;
  Worker* next_worker = nullptr;  // every worker not yet joined, in one chain
};

}  // namespace rip

// The library's record of one task, handed to the task as MTTASKFNDATA::task.
struct MTTASKRECORD {
  rip::TaskGroup* group;
  RIPTaskFn function;
  std::int32_t result;   // -1 until the task has run
  std::uint32_t done;    // the largest done reported, never above `total`
  std::uint32_t total;   // the largest total reported
  std::uint32_t weight;  // at least 1
  bool has_reported;     // the task has reported at least once
  bool direct;           // the calling thread runs it, so it reports to the host itself
  MTTASKFNDATA data;
};

namespace rip {

// One call of the task interface; lives on the caller's stack for the length of the call.
struct TaskGroup {
  TaskGroup* prev = nullptr;  // links of the pool's list of top-level groups
  TaskGroup* next = nullptr;
  TaskGroup* parent = nullptr;
  ThreadRecord* host = nullptr;  // the parent's record of the thread that started this group
  std::int32_t status = kTaskBadArguments;
  int task_count = 0;
  std::uint32_t flags = 0;
  WAppColorInfo* color_info = nullptr;
  std::atomic<bool> running{true};  // written under the pool lock; falls to false once
  std::atomic<bool> stopped_by_progress{false};
  RIPProgressFn callback = nullptr;
  void* callback_data = nullptr;
  // Progress sums over the tasks that have reported, weighted. They are 64-bit, so that weights
  // near 2^32 neither wrap nor leave a zero divisor.
  std::uint64_t done_sum = 0;
  std::uint64_t total_sum = 0;
  std::uint64_t weight_sum = 0;
  std::uint64_t reported_weight_sum = 0;
  double base_scale = 0.0;  // 100 / weight_sum
  double scale = 0.0;       // reported_weight_sum * base_scale / total_sum
  std::uint32_t highest_percent = 0;
  bool uses_progress_lock = false;
  std::mutex progress_lock;
  std::unique_ptr<MTTASKRECORD[]> tasks;
  int next_task = 0;
  int child_count = 0;
  int priority = 0;
  ThreadRecord caller;
  TaskKind kind = kOrdinaryKind;
  int finished = 0;
  bool has_completion_event = false;
  Event completion{true, false, Wakefulness::kStaysAwake};
  Ring<ThreadRecord> threads;
  int attached = 0;
  int thread_target = 1;
  int extra_threads = 0;
  std::unique_ptr<Event*[]> wake_events;  // of the workers taken, set once the pool lock is let go
  int wake_count = 0;
  KindCounters counters[kTaskKinds];

  bool HasTaskLeft() const { return next_task < task_count; }
};

// The pool. Its fields belong to the pool lock except those marked otherwise.
struct TaskPool {
  // The threads the workers run on; kept threads outlive their workers for as long as a parked
  // worker waits, so that the next call rarely has to make one.
  ThreadCache threads{kIdleLifetime};
  BriefMutex lock;
  int references = 0;
  Ring<TaskGroup> groups;   // the top-level groups
  int processor_count = 1;  // read once; read without the lock
  int thread_limit = 0;
  int ceiling = 0;  // thread_limit + extra_threads
  int extra_threads = 0;
  int mode = 0;
  int ordinary_cap = 0;  // processors - 1, whatever the limit
  KindCounters sums[kTaskKinds];
  int live_workers = 0;  // started and not yet told to exit
  int workers_in_use = 0;
  Ring<ThreadRecord> idle;  // parked workers, the longest parked first
  // The wake events, made as workers park and kept until the pool ends, so that a group may set
  // one after letting the lock go whatever its worker has done since. There is room in
  // `free_events` for every one of them: handing one back never allocates.
  std::vector<std::unique_ptr<Event>> events;
  std::vector<Event*> free_events;
  Worker* workers = nullptr;            // every worker not yet joined
  std::condition_variable_any changed;  // a worker ended, or a group left
};

// The pool while one exists, else null. Read and replaced only by the start-up and shut-down of
// the library, which callers do not overlap with other calls.
TaskPool* CurrentTaskPool() noexcept;

// Takes a reference, making the pool at the first one; false when it cannot be made.
bool AcquireTaskPool() noexcept;
// Drops a reference; the last one stops every group, ends every worker and frees the pool.
void ReleaseTaskPool() noexcept;

// What the groups ask of the pool; all under the pool lock.
// A worker for a new group: a parked one, else a new one (on a thread kept at `priority`, the
// starter's); null when the workers in use reach the ceiling, or with `failure` set when a new
// one cannot be made.
Worker* TakeWorker(TaskPool& pool, int priority, std::int32_t& failure);
// Attaches a taken worker to `group` with the group's next task; it runs once woken.
void StartWorkerOnGroup(TaskPool& pool, Worker& worker, TaskGroup& group);
// Wakes a taken worker, or answers the event that does, to be set once the pool lock is let go
// (a worker woken while the lock is held would only queue on it); null when nothing is left to
// set. A new worker is let go at once: its start event is its own, and the worker may end and be
// freed as soon as it sees the event set. A parked worker's event belongs to the pool.
Event* WakeTakenWorker(Worker& worker);
// Undoes a take for a group that could not have all its threads.
void GiveWorkerBack(TaskPool& pool, Worker& worker);
// The scheduling steps: the worker takes the group's next task; joins or leaves a group's thread
// list (with the in-use counters); and, having finished a task, finds its next one (false:
// nothing to do).
void TakeNextTask(Worker& worker, TaskGroup& group);
void JoinGroup(TaskPool& pool, Worker& worker, TaskGroup& group);
void LeaveGroup(TaskPool& pool, Worker& worker);
bool FindWork(TaskPool& pool, Worker& worker);
// A task that `group` handed to a worker which has not taken it up yet (still waking), taken
// back for the group's caller, or for `taker`, a worker of the group that is between tasks, to
// run; the worker leaves the group and, once awake, looks for work. Null when every handed task
// has begun.
MTTASKRECORD* TakeBackUnstartedTask(TaskPool& pool, TaskGroup& group, const Worker* taker = nullptr);
// Adds (sign 1) or takes away (sign -1) the group's counters from every ancestor and the pool.
void AddCounters(TaskPool& pool, const TaskGroup& group, int sign);
// Clears the running flag of the group and of every group nested under it.
void StopGroupTree(TaskGroup& group);
inline TaskGroup& TopLevelAncestor(TaskGroup& group) {
  TaskGroup* top = &group;
  while (top->parent) top = top->parent;
  return *top;
}
// The most workers that ordinary groups may hold together.
inline int OrdinaryLimit(const TaskPool& pool) {
  return pool.ordinary_cap < pool.ceiling ? pool.ordinary_cap : pool.ceiling;
}

// Defined with the groups: runs one task body (an exception is the task's failure; answers out
// of range count as failure), a worker's task ended (under the pool lock), and the colour
// context of a record is let go.
std::int32_t RunTask(MTTASKRECORD& task) noexcept;
void TaskFinished(TaskGroup& group);
void ReleaseColorInfo(ThreadRecord& record) noexcept;

}  // namespace rip
