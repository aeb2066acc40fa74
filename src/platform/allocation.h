// Every block the library allocates for itself passes through here, so that a test can make
// the Nth allocation fail and check that the caller cleans up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace rip {

// True when the allocation seam lets the next allocation through; counts it.
bool AllocationAllowed() noexcept;

// malloc that honours the seam; null on failure. Blocks handed to the host come from here
// and go back through free().
void* Malloc(std::size_t size) noexcept;
void* Calloc(std::size_t count, std::size_t size) noexcept;
void Free(void* block) noexcept;

// new that honours the seam: throws std::bad_alloc when the seam refuses.
template <class T, class... Args>
std::unique_ptr<T> MakeUnique(Args&&... args) {
  if (!AllocationAllowed()) throw std::bad_alloc();
  return std::make_unique<T>(std::forward<Args>(args)...);
}

// As MakeUnique, answering null instead of throwing.
template <class T, class... Args>
std::unique_ptr<T> TryMakeUnique(Args&&... args) noexcept {
  try {
    return MakeUnique<T>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// A block of `count` bytes from Malloc, freed with Free.
struct MallocDeleter {
  void operator()(void* block) const noexcept { Free(block); }
};
template <class T>
using MallocPtr = std::unique_ptr<T, MallocDeleter>;

namespace testing {

// Lets `allowed` further allocations through and refuses every one after them.
void FailAllocationsAfter(std::int64_t allowed) noexcept;
// Lets `allowed` further allocations through, refuses the next one and lets the rest through.
void FailOneAllocationAfter(std::int64_t allowed) noexcept;
// Lets every allocation through again.
void StopFailingAllocations() noexcept;
// Allocations made through the seam since the last reset.
std::int64_t AllocationCount() noexcept;
void ResetAllocationCount() noexcept;

}  // namespace testing
}  // namespace rip
