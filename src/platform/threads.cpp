#include "platform/threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace rip {

int ProcessorCount() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

// Asked of the system once a thread: every task group asks it of its caller, and the system call
// costs more than the rest of a group that runs on one thread.
std::uint64_t CurrentThreadId() noexcept {
  thread_local const auto id = static_cast<std::uint64_t>(syscall(SYS_gettid));
  return id;
}

// On Linux a nice value set for a thread id applies to that thread alone. The id is asked
// afresh, not kept: a forked child's thread must never act on its parent's.
int CurrentThreadPriority() noexcept {
  const auto thread = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int priority = getpriority(PRIO_PROCESS, thread);
  return errno == 0 ? priority : 0;
}

bool SetCurrentThreadPriority(int priority) noexcept {
  const auto thread = static_cast<id_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, thread, priority) == 0;
}

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> wakeful_calls{0};
// When the last wakeful call ended, in ticks of the steady clock.
std::atomic<Clock::rep> last_wakeful_end{0};

// Whether a thread that began to look at `start` looks on at `now`.
bool StaysAwake(Clock::time_point start, Clock::time_point now) {
  if (now < start + kWakefulSpell) return true;
  if (now >= start + kLongestWakefulSpell) return false;
  if (wakeful_calls.load(std::memory_order_relaxed) > 0) return true;
  const Clock::time_point ended{Clock::duration{last_wakeful_end.load(std::memory_order_relaxed)}};
  return now < ended + kWakefulSpell;
}

}  // namespace

WakefulCall::WakefulCall() noexcept { wakeful_calls.fetch_add(1, std::memory_order_relaxed); }

WakefulCall::~WakefulCall() {
  last_wakeful_end.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  wakeful_calls.fetch_sub(1, std::memory_order_relaxed);
}

bool StayAwakeUntil(bool (*ready)(const void* state), const void* state) noexcept {
  const auto start = Clock::now();
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready(state)) return true;
      __builtin_ia32_pause();  // lets the other thread of the core run, and spares the bus
    }
    if (!StaysAwake(start, Clock::now())) return ready(state);
    // A waiting thread gives its processor up to any thread ready to run there: the thread it
    // waits for, or one whose work a call's end waits for. Spinning on would take that thread's
    // time while the waiter has nothing to do; with no other thread ready this returns at once.
    sched_yield();
  }
}

// Long enough for a holder of a brief lock to let it go, and short against the wake-up of a
// thread that sleeps on it.
constexpr std::chrono::microseconds kBriefLockSpin{10};

void BriefMutex::LockHeld() noexcept {
  const auto start = Clock::now();
  do {
    for (int i = 0; i < 16; ++i) __builtin_ia32_pause();
    if (try_lock()) return;
  } while (Clock::now() < start + kBriefLockSpin);
  std::mutex::lock();
}

namespace {
bool IsSet(const void* flag) {
  return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_acquire);
}
}  // namespace

void Event::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  changed_.notify_all();
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

// A manual-reset event seen set while looking is passed without its mutex: the setter still holds
// it for an instant after the store, and a waiter that queued on it there would sleep and be woken
// again, costing both threads a system call and the waiter tens of microseconds.
bool Event::WaitFor(std::chrono::milliseconds timeout) {
  if (wakeful_ && StayAwakeUntil(IsSet, &set_) && manual_reset_) return true;
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [this] { return set_.load(std::memory_order_relaxed); }))
    return false;
  if (!manual_reset_) set_ = false;
  return true;
}

void Event::Wait() {
  if (wakeful_ && StayAwakeUntil(IsSet, &set_) && manual_reset_) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return set_.load(std::memory_order_relaxed); });
  if (!manual_reset_) set_ = false;
}

}  // namespace rip
