// Threads that run one procedure after another.
//
// Making a thread maps a fresh stack, and ending one unmaps it, which interrupts every
// processor the process runs on; a large call that starts a dozen threads and lets them end
// pays for that many times over. A procedure started here runs on a kept thread, one that has
// finished its last procedure and waits, wherever one waits at the starting thread's priority,
// and on a new thread otherwise. A kept thread that waits `linger` without work ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace rip {

class ThreadCache {
  struct Slot;

 public:
  using Procedure = void (*)(void* argument);

  // One started procedure.
  class Run {
   public:
    // Waits until the procedure has returned; at once for a run that was never started.
    void Join() noexcept;

   private:
    friend class ThreadCache;
    ThreadCache* cache_ = nullptr;
    std::shared_ptr<Slot> slot_;
    std::uint64_t serial_ = 0;
  };

  explicit ThreadCache(std::chrono::milliseconds linger) noexcept : linger_(linger) {}
  ThreadCache(const ThreadCache&) = delete;
  ThreadCache& operator=(const ThreadCache&) = delete;
  // Waits for the procedures still running, then ends every kept thread and joins it.
  ~ThreadCache();

  // Runs procedure(argument) on a kept thread or a new one, and makes `run` its handle; false
  // when no thread can be had (then `run` is untouched and nothing runs).
  bool Start(Procedure procedure, void* argument, Run& run) noexcept;
  // The same for a starter that knows its priority already (reading it is a system call).
  bool Start(Procedure procedure, void* argument, int priority, Run& run) noexcept;

  // Threads kept now, waiting for a procedure.
  int KeptCount() noexcept;

 private:
  void Serve(Slot& slot);
  void JoinEnded();

  std::mutex mutex_;
  std::condition_variable ended_;             // a thread has ended
  std::vector<std::shared_ptr<Slot>> slots_;  // every thread not yet joined
  std::vector<Slot*> kept_;                   // waiting for a procedure, the latest last
  const std::chrono::milliseconds linger_;
  bool closing_ = false;
};

}  // namespace rip
