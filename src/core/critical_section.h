// The lock objects of the library. They are re-entrant: a thread that holds one may enter it
// again, and must leave it as often as it entered. Enter and Leave are virtual so that a derived
// lock can keep bookkeeping around them (how deeply its owner has entered, for instance).
#pragma once

#include <mutex>

namespace rip {

class WCriticalSectionBase {
 public:
  WCriticalSectionBase() = default;
  virtual ~WCriticalSectionBase() = default;
  WCriticalSectionBase(const WCriticalSectionBase&) = delete;
  WCriticalSectionBase& operator=(const WCriticalSectionBase&) = delete;

  // Blocks until the calling thread holds the lock; at once when it holds it already.
  virtual void Enter() { mutex_.lock(); }
  // Undoes one Enter of the calling thread.
  virtual void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// The lock that other objects embed or derive from.
class WCriticalSection : public WCriticalSectionBase {};

// Enters a lock for the lifetime of the guard, and leaves it also when an exception passes.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(WCriticalSectionBase& section) : section_(section) { section_.Enter(); }
  ~CriticalSectionLock() { section_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  WCriticalSectionBase& section_;
};

}  // namespace rip
