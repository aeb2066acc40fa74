// Threads, events and the processor count, over the standard library.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace rip {

// Processors this process may run on (its affinity mask), at least 1.
int ProcessorCount() noexcept;

// A number that names the calling thread while it lives.
std::uint64_t CurrentThreadId() noexcept;

// The scheduling priority of the calling thread, as a nice value (lower runs sooner).
int CurrentThreadPriority() noexcept;
// Sets the calling thread's nice value; false when the system refuses (raising it takes a
// privilege), and then nothing changes.
bool SetCurrentThreadPriority(int priority) noexcept;

// How long a thread about to sleep for want of work keeps looking for it first. Waking a thread
// that sleeps costs the waker a system call and the sleeper tens to hundreds of microseconds
// before it runs again (more where the processor it slept on was given up, as in a virtual
// machine); a large call that wakes a dozen workers would lose that much before they all start.
// A call that follows its predecessor within this time finds its workers still awake.
inline constexpr std::chrono::microseconds kWakefulSpell{200};

// While a call that shares its work among threads runs, the threads that have done their share
// keep looking for work, up to this long: they are the ones its next call wants, and a call's
// last pieces often end a millisecond or more after the first threads ran out of work.
inline constexpr std::chrono::microseconds kLongestWakefulSpell{2000};

// Marks a call that shares its work among threads for as long as it lives; when the last one
// ends, the threads still looking stay awake for kWakefulSpell more.
class WakefulCall {
 public:
  WakefulCall() noexcept;
  ~WakefulCall();
  WakefulCall(const WakefulCall&) = delete;
  WakefulCall& operator=(const WakefulCall&) = delete;
};

// Looks at `ready` (which reads atomics only) until it answers true, for at most kWakefulSpell,
// or while a WakefulCall lives and for kWakefulSpell after the last one ended, up to
// kLongestWakefulSpell; yields the processor between looks to any other thread ready to run on
// it. Answers its last answer.
bool StayAwakeUntil(bool (*ready)(const void* state), const void* state) noexcept;

// A mutex for locks that are held a few hundred nanoseconds at a time and that many threads
// reach at once, as the task pool's at the start and end of a call on many threads: a thread
// that finds it held tries again for a few microseconds before it sleeps. Sleeping on a lock
// costs the sleeper tens of microseconds before it runs again, and the holder a system call to
// wake it; each thread waking in turn would queue the next behind it. Taken through a plain
// std::mutex reference, it sleeps at once, as any mutex does.
class BriefMutex : public std::mutex {
 public:
  void lock() noexcept {
    if (!try_lock()) LockHeld();
  }

 private:
  void LockHeld() noexcept;
};

// An event that threads wait on. A manual-reset event stays set until Reset; an auto-reset
// event lets one waiter through and clears itself. Set wakes every waiter, and each one
// checks the state again, so a wake-up is never lost nor taken for another's. A wakeful event's
// waiters stay awake for kWakefulSpell before they sleep: the pool's, whose waits are usually
// short and whose wakers wait on the waiters in turn.
enum class Wakefulness { kSleeps, kStaysAwake };
class Event {
 public:
  explicit Event(bool manual_reset, bool initially_set = false, Wakefulness waiting = Wakefulness::kSleeps)
      : manual_reset_(manual_reset), wakeful_(waiting == Wakefulness::kStaysAwake), set_(initially_set) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // Waits until the event is set; answers false when `timeout` passed first.
  bool WaitFor(std::chrono::milliseconds timeout);
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const bool manual_reset_;
  const bool wakeful_;
  std::atomic<bool> set_;  // written under the mutex; read without it while a waiter stays awake
};

}  // namespace rip
