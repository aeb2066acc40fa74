// The process-wide pool of large scratch buffers that threads borrow to encode or decode tile
// blocks, and the allocation of large blocks that the pool and single-block images use.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace rip {

// `size` bytes from the library's heap; null for 0 or when the heap has no room.
void* ProcessHeapAlloc(std::size_t size) noexcept;
// Gives back a block of ProcessHeapAlloc; null is accepted and does nothing. Always true.
bool ProcessHeapFree(void* block) noexcept;

// A thread takes a buffer, uses it without any lock, and gives it back; while every buffer is
// out, a taker waits. The number of buffers bounds how many encodings run at once.
//
// The pool is shared by its users through a reference count, and sized for the largest of them:
// its count and buffer size are the largest asked by any Acquire since it was last emptied, so
// that no user finds it gone or too small while another one comes or goes. All methods may be
// called from any thread.
class WWorkBufferPool {
 public:
  WWorkBufferPool() = default;
  // Frees every buffer, also those still out; meant for process exit only.
  ~WWorkBufferPool();
  WWorkBufferPool(const WWorkBufferPool&) = delete;
  WWorkBufferPool& operator=(const WWorkBufferPool&) = delete;

  // Takes a reference for a user that needs `count` buffers of at least `size` bytes. The first
  // reference makes the buffers; a later one that asks for more buffers or larger ones grows the
  // pool to the largest count and size asked so far. Growth leaves the buffers that are out with
  // their takers; one smaller than the new size is replaced by a buffer of the new size when it
  // comes back (that replacement is allocated here, so returning never fails). False, with the
  // pool as it was and no reference taken, when an allocation fails or `count` < 1 or `size` is 0.
  bool Acquire(int count, std::size_t size);

  // Drops a reference. The last one frees every buffer, as soon as all of them are back: callers
  // return their buffers before they release. Threads waiting in TakeBuffer then answer null.
  void Release();

  // A buffer of at least BufferSize() bytes, waiting without time-out while every buffer is out.
  // Null at once when the pool holds no reference, since then there is nothing to wait for.
  void* TakeBuffer();

  // Gives back a buffer of TakeBuffer; false, storing nothing, for any other pointer.
  bool ReturnBuffer(void* buffer);

  // The size every buffer handed out from now on has at least; 0 while the pool is empty.
  std::size_t BufferSize() const;
  // Buffers of the pool, those out included.
  int BufferCount() const;
  // Buffers that TakeBuffer would hand out without waiting.
  int FreeBufferCount() const;
  // Threads blocked in TakeBuffer.
  int WaitingThreads() const;

 private:
  struct Slot {
    void* buffer;       // free when `lent` is clear, else with its taker
    std::size_t bytes;  // the size of `buffer`
    void* replacement;  // a buffer of the current size that takes over from a smaller lent one
    bool lent;
  };

  bool Grow(int count, std::size_t size);
  void FreeWhenIdle();
  void FreeEverything() noexcept;

  mutable std::mutex mutex_;
  std::condition_variable changed_;  // a buffer came back or was added, or the last user left
  Slot* slots_ = nullptr;            // `count_` slots from the heap
  int count_ = 0;
  int free_count_ = 0;
  int references_ = 0;
  int waiting_ = 0;
  std::size_t size_ = 0;
};

// The one pool of the process.
WWorkBufferPool& WorkBufferPool();

}  // namespace rip
