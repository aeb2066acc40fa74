#include "core/work_buffer_pool.h"

#include <algorithm>
#include <cstring>

#include "platform/allocation.h"

namespace rip {

void* ProcessHeapAlloc(std::size_t size) noexcept { return size == 0 ? nullptr : Malloc(size); }

bool ProcessHeapFree(void* block) noexcept {
  Free(block);
  return true;
}

// Invariants, under the lock: a slot that is not lent holds a buffer of exactly `size_` bytes
// and no replacement; a lent slot whose buffer is smaller than `size_` holds a replacement of
// `size_` bytes; `free_count_` counts the slots that are not lent.

WWorkBufferPool::~WWorkBufferPool() { FreeEverything(); }

bool WWorkBufferPool::Acquire(int count, std::size_t size) {
  if (count < 1 || size == 0) return false;
  std::lock_guard lock(mutex_);
  const int new_count = std::max(count_, count);
  const std::size_t new_size = std::max(size_, size);
  if (new_count != count_ || new_size != size_) {
    if (!Grow(new_count, new_size)) return false;
    changed_.notify_all();
  }
  ++references_;
  return true;
}

// Everything the new shape needs is allocated before anything of the old one is touched, so a
// failure only gives back what was allocated here.
bool WWorkBufferPool::Grow(int count, std::size_t size) {
  const bool larger = size > size_;
  Slot* grown = static_cast<Slot*>(Calloc(static_cast<std::size_t>(count), sizeof(Slot)));
  if (grown == nullptr) return false;
  if (count_ > 0) std::memcpy(grown, slots_, static_cast<std::size_t>(count_) * sizeof(Slot));

  // Where slot i of the grown pool takes its fresh buffer, or null when it keeps what it has.
  auto fresh_place = [&](int i) -> void** {
    if (i >= count_) return &grown[i].buffer;
    if (!larger) return nullptr;
    return grown[i].lent ? &grown[i].replacement : &grown[i].buffer;
  };

  int made = 0;
  for (; made < count; ++made) {
    void** place = fresh_place(made);
    if (place == nullptr) continue;
    void* fresh = ProcessHeapAlloc(size);
    if (fresh == nullptr) break;
    *place = fresh;
    if (place == &grown[made].buffer) grown[made].bytes = size;
  }
  if (made < count) {
    for (int i = 0; i < made; ++i) {
      if (void** place = fresh_place(i)) ProcessHeapFree(*place);
    }
    Free(grown);
    return false;
  }

  if (larger) {
    for (int i = 0; i < count_; ++i)
      ProcessHeapFree(slots_[i].lent ? slots_[i].replacement : slots_[i].buffer);
  }
  Free(slots_);
  slots_ = grown;
  free_count_ += count - count_;
  count_ = count;
  size_ = size;
  return true;
}

void WWorkBufferPool::Release() {
  std::lock_guard lock(mutex_);
  if (references_ == 0) return;
  if (--references_ > 0) return;
  FreeWhenIdle();
  changed_.notify_all();
}

void* WWorkBufferPool::TakeBuffer() {
  std::unique_lock lock(mutex_);
  if (references_ > 0 && free_count_ == 0) {
    ++waiting_;
    changed_.wait(lock, [this] { return references_ == 0 || free_count_ > 0; });
    --waiting_;
  }
  if (references_ == 0) return nullptr;
  for (int i = 0; i < count_; ++i) {
    Slot& slot = slots_[i];
    if (!slot.lent) {
      slot.lent = true;
      --free_count_;
      return slot.buffer;
    }
  }
  return nullptr;
}

bool WWorkBufferPool::ReturnBuffer(void* buffer) {
  if (buffer == nullptr) return false;
  std::lock_guard lock(mutex_);
  Slot* slot =
      std::find_if(slots_, slots_ + count_, [&](const Slot& s) { return s.lent && s.buffer == buffer; });
  if (slot == slots_ + count_) return false;
  slot->lent = false;
  if (slot->replacement != nullptr) {
    ProcessHeapFree(slot->buffer);
    slot->buffer = slot->replacement;
    slot->bytes = size_;
    slot->replacement = nullptr;
  }
  ++free_count_;
  if (references_ == 0) {
    FreeWhenIdle();
  } else {
    // One buffer came back, so one waiter can go on.
    changed_.notify_one();
  }
  return true;
}

void WWorkBufferPool::FreeWhenIdle() {
  if (free_count_ == count_) FreeEverything();
}

void WWorkBufferPool::FreeEverything() noexcept {
  for (int i = 0; i < count_; ++i) {
    ProcessHeapFree(slots_[i].buffer);
    ProcessHeapFree(slots_[i].replacement);
  }
  Free(slots_);
  slots_ = nullptr;
  count_ = 0;
  free_count_ = 0;
  size_ = 0;
}

std::size_t WWorkBufferPool::BufferSize() const {
  std::lock_guard lock(mutex_);
  return size_;
}

int WWorkBufferPool::BufferCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

int WWorkBufferPool::FreeBufferCount() const {
  std::lock_guard lock(mutex_);
  return free_count_;
}

int WWorkBufferPool::WaitingThreads() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

WWorkBufferPool& WorkBufferPool() {
  static WWorkBufferPool pool;
  return pool;
}

}  // namespace rip
