// Threads, events and the processor count, over the standard library.
#pragma once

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

// An event that threads wait on. A manual-reset event stays set until Reset; an auto-reset
// event lets one waiter through and clears itself. Set wakes every waiter, and each one
// checks the state again, so a wake-up is never lost nor taken for another's.
class Event {
 public:
  explicit Event(bool manual_reset, bool initially_set = false)
      : manual_reset_(manual_reset), set_(initially_set) {}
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
  bool set_;
};

}  // namespace rip
