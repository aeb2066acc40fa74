// Gates: a busy count per tile, block and disk block, guarded by one lock, through which a
// thread marks the record as being worked on while it leaves that lock for slow work. Others
// that find the gate busy sleep on an event taken from a process-wide pool, so that no gate
// owns an event while nobody waits.
#pragma once

#include <cstdint>

#include "core/critical_section.h"
#include "platform/threads.h"
#include "rip/tiles.h"

// The lock that a gate's waits leave and enter again. It counts how deeply its owner entered,
// since a wait may leave it only when it was entered once.
struct TILELOCKOBJECT : rip::WCriticalSection {
  void Enter() override {
    WCriticalSection::Enter();
    ++depth;
  }
  void Leave() override {
    --depth;
    WCriticalSection::Leave();
  }
  int depth = 0;  // read by the owner only
};

// A pooled wake-up event.
struct TILEEVENT {
  TILEEVENT* next = nullptr;
  rip::Event event;
  explicit TILEEVENT(bool manual_reset) : event(manual_reset) {}
};

namespace rip {

using WCountedCriticalSection = TILELOCKOBJECT;

// Idle events kept for reuse; at most `capacity` stay open.
class WEventPool {
 public:
  WEventPool(bool manual_reset, int capacity);
  ~WEventPool();
  WEventPool(const WEventPool&) = delete;
  WEventPool& operator=(const WEventPool&) = delete;

  TILEEVENT* Take() noexcept;  // null when no event can be made
  void Return(TILEEVENT* node) noexcept;
  int IdleCount();

 private:
  WCriticalSection lock_;
  TILEEVENT* head_ = nullptr;
  int count_ = 0;
  int capacity_;
  bool manual_reset_;
};

// The pool of gate events and the pool of tile-unlock events.
WEventPool& GateEventPool();
WEventPool& TileUnlockEventPool();

// A gate whose waits leave `lock`.
inline TILEGATE MakeGate(TILELOCKOBJECT* lock) { return TILEGATE{0, lock, nullptr, 0}; }

// Waits, with the gate's lock held once, until the gate is free. False when no event could
// be had or the lock is held more deeply (a wait would then never end).
bool WaitTileGate(TILEGATE& gate) noexcept;

inline void TakeGate(TILEGATE& gate) { ++gate.busy; }
// Waits for the gate when it is busy, then takes it.
inline bool PassAndTakeGate(TILEGATE& gate) noexcept {
  if (gate.busy > 0 && !WaitTileGate(gate)) return false;
  TakeGate(gate);
  return true;
}
inline void ReleaseGate(TILEGATE& gate) noexcept {
  if (--gate.busy == 0 && gate.event) gate.event->event.Set();
}

// Releases a taken gate when it goes out of scope, unless Keep() was called.
class HeldGate {
 public:
  HeldGate() = default;
  explicit HeldGate(TILEGATE* gate) : gate_(gate) {}
  ~HeldGate() {
    if (gate_) ReleaseGate(*gate_);
  }
  HeldGate(const HeldGate&) = delete;
  HeldGate& operator=(const HeldGate&) = delete;
  void Hold(TILEGATE* gate) { gate_ = gate; }
  TILEGATE* Keep() {
    TILEGATE* gate = gate_;
    gate_ = nullptr;
    return gate;
  }

 private:
  TILEGATE* gate_ = nullptr;
};

}  // namespace rip
