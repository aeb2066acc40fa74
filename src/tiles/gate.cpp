/*
 * Keeps idle wake-up events in a locked free list and lends them to gates while threads wait.
 * WaitTileGate takes an event for the first waiter, sleeps with the lock left, and gives the event
 * back with the last waiter. The two shared pools are built on first use.
 */
#include "tiles/gate.h"

#include <new>

#include "platform/allocation.h"

namespace rip {

// A capacity below 1 becomes twice the processor count; it bounds the idle list, not the events
// lent out.
WEventPool::WEventPool(bool manual_reset, int capacity)
    : capacity_(capacity >= 1 ? capacity : 2 * ProcessorCount()), manual_reset_(manual_reset) {}

WEventPool::~WEventPool() {
  while (head_) {
    TILEEVENT* next = head_->next;
    delete head_;
    head_ = next;
  }
}

TILEEVENT* WEventPool::Take() noexcept {
  {
    CriticalSectionLock guard(lock_);
    if (head_) {
      TILEEVENT* node = head_;
      head_ = node->next;
      --count_;
      node->next = nullptr;
      node->event.Reset();
      return node;
    }
  }
  if (!AllocationAllowed()) return nullptr;
  return new (std::nothrow) TILEEVENT(manual_reset_);
}

void WEventPool::Return(TILEEVENT* node) noexcept {
  if (!node) return;
  {
    CriticalSectionLock guard(lock_);
    if (count_ < capacity_) {
      node->event.Reset();
      node->next = head_;
      head_ = node;
      ++count_;
      return;
    }
  }
  delete node;
}

int WEventPool::IdleCount() {
  CriticalSectionLock guard(lock_);
  return count_;
}

WEventPool& GateEventPool() {
  static WEventPool pool(true, 0);
  return pool;
}

WEventPool& TileUnlockEventPool() {
  static WEventPool pool(true, 0);
  return pool;
}

bool WaitTileGate(TILEGATE& gate) noexcept {
  TILELOCKOBJECT& lock = *gate.lock_object;
  if (lock.depth != 1) return false;
  if (!gate.event) {
    gate.event = GateEventPool().Take();
    if (!gate.event) return false;
  }
  ++gate.waiters;
  // Every waiter wakes on a release and looks again; the reset happens under the lock while
  // the gate is busy, so the release that follows sets the event again.
  while (gate.busy > 0) {
    TILEEVENT* event = gate.event;
    event->event.Reset();
    lock.Leave();
    event->event.Wait();
    lock.Enter();
  }
  // The count changes under the gate's lock, so exactly one waiter finds itself last and returns
  // the event.
  if (--gate.waiters == 0) {
    GateEventPool().Return(gate.event);
    gate.event = nullptr;
  }
  return true;
}

}  // namespace rip
