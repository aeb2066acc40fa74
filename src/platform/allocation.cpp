/*
 * Counts allocation requests and, while a test has a failure armed, refuses them once the
 * allowance is used up. Malloc and Calloc ask AllocationAllowed before they touch the C heap, and
 * it reads the atomics that the testing functions set. A refused request is counted too, while
 * Free goes straight to the heap.
 */
#include "platform/allocation.h"

#include <atomic>
#include <cstdlib>

namespace rip {
namespace {

// Negative: no failure armed. Otherwise the number of allocations still allowed.
std::atomic<std::int64_t> allowed_allocations{-1};
std::atomic<std::int64_t> allocation_count{0};
// Set: the refused allocation disarms the failure, so that only that one is refused.
std::atomic<bool> refuse_only_one{false};

}  // namespace

bool AllocationAllowed() noexcept {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  std::int64_t left = allowed_allocations.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) {
      if (refuse_only_one.load(std::memory_order_relaxed))
        allowed_allocations.store(-1, std::memory_order_relaxed);
      return false;
    }
    // A failed exchange reloads `left`, so the loop looks again at an allowance that another
    // thread has changed. With 2 armed, two requests pass and the third finds 0.
    if (allowed_allocations.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
  }
  return true;
}

void* Malloc(std::size_t size) noexcept {
  if (!AllocationAllowed()) return nullptr;
  // Asking for at least 1 byte makes null mean failure and nothing else.
  return std::malloc(size == 0 ? 1 : size);
}

void* Calloc(std::size_t count, std::size_t size) noexcept {
  if (!AllocationAllowed()) return nullptr;
  return std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
}

void Free(void* block) noexcept { std::free(block); }

namespace testing {

void FailAllocationsAfter(std::int64_t allowed) noexcept {
  refuse_only_one.store(false, std::memory_order_relaxed);
  // A negative allowance would read as unarmed, so it is held at 0.
  allowed_allocations.store(allowed < 0 ? 0 : allowed, std::memory_order_relaxed);
}

void FailOneAllocationAfter(std::int64_t allowed) noexcept {
  refuse_only_one.store(true, std::memory_order_relaxed);
  allowed_allocations.store(allowed < 0 ? 0 : allowed, std::memory_order_relaxed);
}

void StopFailingAllocations() noexcept { allowed_allocations.store(-1, std::memory_order_relaxed); }

std::int64_t AllocationCount() noexcept { return allocation_count.load(std::memory_order_relaxed); }

void ResetAllocationCount() noexcept { allocation_count.store(0, std::memory_order_relaxed); }

}  // namespace testing
}  // namespace rip
