#include "platform/thread_cache.h"

#include <algorithm>
#include <thread>

#include "platform/threads.h"

namespace rip {

struct ThreadCache::Slot {
  std::thread thread;
  std::condition_variable wake;  // a procedure was handed over, or the cache closes
  std::condition_variable done;  // a procedure has returned
  Procedure procedure = nullptr;
  void* argument = nullptr;
  std::atomic<bool> handed{false};  // `procedure` is set; read without the mutex
  std::uint64_t started = 0;        // procedures handed over
  std::uint64_t finished = 0;       // procedures returned
  int priority = 0;                 // what the thread runs at between procedures
  bool ended = false;               // the thread has left Serve and holds nothing
};

void ThreadCache::Run::Join() noexcept {
  if (!slot_) return;
  {
    std::unique_lock lock(cache_->mutex_);
    slot_->done.wait(lock, [&] { return slot_->finished >= serial_; });
  }
  slot_.reset();
}

ThreadCache::~ThreadCache() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  for (Slot* slot : kept_) slot->wake.notify_one();
  ended_.wait(lock,
              [&] { return std::all_of(slots_.begin(), slots_.end(), [](auto& s) { return s->ended; }); });
  kept_.clear();
  JoinEnded();
}

bool ThreadCache::Start(Procedure procedure, void* argument, Run& run) noexcept {
  return Start(procedure, argument, CurrentThreadPriority(), run);
}

bool ThreadCache::Start(Procedure procedure, void* argument, int priority, Run& run) noexcept {
  std::unique_lock lock(mutex_);
  JoinEnded();
  std::shared_ptr<Slot> slot;
  const auto kept =
      std::find_if(kept_.rbegin(), kept_.rend(), [&](Slot* s) { return s->priority == priority; });
  if (kept != kept_.rend()) {
    Slot* found = *kept;
    kept_.erase(std::next(kept).base());
    slot = *std::find_if(slots_.begin(), slots_.end(), [&](auto& s) { return s.get() == found; });
  } else {
    try {
      slot = std::make_shared<Slot>();
      slot->priority = priority;  // a new thread starts at its maker's priority
      slots_.reserve(slots_.size() + 1);
      // Room for every slot in the kept list is made here, where a failure can be answered: a
      // thread that is done with its procedure puts itself back without allocating.
      kept_.reserve(slots_.size() + 1);
      slot->thread = std::thread(&ThreadCache::Serve, this, std::ref(*slot));
    } catch (...) {
      return false;
    }
    slots_.push_back(slot);
  }
  slot->procedure = procedure;
  slot->argument = argument;
  slot->handed.store(true, std::memory_order_release);
  run.cache_ = this;
  run.serial_ = ++slot->started;
  run.slot_ = std::move(slot);
  // Woken with the mutex let go, a sleeping thread need not wait for it again at once.
  lock.unlock();
  run.slot_->wake.notify_one();
  return true;
}

int ThreadCache::KeptCount() noexcept {
  std::lock_guard lock(mutex_);
  return static_cast<int>(kept_.size());
}

void ThreadCache::Serve(Slot& slot) {
  std::unique_lock lock(mutex_);
  for (;;) {
    bool handed = slot.procedure != nullptr;
    if (!handed && !closing_) {
      lock.unlock();
      // A procedure handed over while the thread stays awake is taken without the mutex: the
      // starter is likely holding it to hand out the next one, and waiting for it there would
      // cost both threads a sleep and a wake. Once handed, only this thread touches the slot's
      // procedure until it is kept again.
      handed = StayAwakeUntil(
          [](const void* s) { return static_cast<const Slot*>(s)->handed.load(std::memory_order_acquire); },
          &slot);
      if (!handed) lock.lock();
    }
    if (!handed) {
      if (!slot.wake.wait_for(lock, linger_, [&] { return slot.procedure || closing_; })) {
        kept_.erase(std::find(kept_.begin(), kept_.end(), &slot));
        break;
      }
      if (!slot.procedure) break;  // closing: the destructor empties the kept list itself
    }
    const Procedure procedure = slot.procedure;
    void* const argument = slot.argument;
    slot.procedure = nullptr;
    slot.handed.store(false, std::memory_order_relaxed);
    if (lock.owns_lock()) lock.unlock();
    procedure(argument);
    // A procedure may have changed the thread's priority; the next one starts as on a new
    // thread, and a thread that cannot be put back is not kept.
    const bool restored = CurrentThreadPriority() == slot.priority || SetCurrentThreadPriority(slot.priority);
    lock.lock();
    ++slot.finished;
    slot.done.notify_all();
    if (!restored || closing_) break;
    kept_.push_back(&slot);
  }
  slot.ended = true;
  ended_.notify_all();
}

// Under the lock: joins the threads that have left Serve (each has only its return left).
void ThreadCache::JoinEnded() {
  std::erase_if(slots_, [](const std::shared_ptr<Slot>& slot) {
    if (!slot->ended) return false;
    slot->thread.join();
    return true;
  });
}

}  // namespace rip
