// Large blocks straight from the kernel, and how much memory the process may count on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rip {

// Maps `size` bytes of zeroed, private memory; null on failure. Honours the allocation seam.
void* MapMemory(std::size_t size) noexcept;
// Unmaps a block from MapMemory with the same size; a null block is ignored.
void UnmapMemory(void* block, std::size_t size) noexcept;
// Hands the pages of a block from MapMemory back to the system but keeps the block mapped: the
// system takes the pages when it needs memory, and a write before that finds them in place, with
// no fault. Such a block reads as its old bytes or as zeros, so its user writes before it reads.
void ReleasePagesLazily(void* block, std::size_t size) noexcept;

// Physical memory in bytes, capped by the cgroup limit when one is set.
std::uint64_t PhysicalMemoryBytes() noexcept;
// Physical memory available now, capped likewise.
std::uint64_t AvailableMemoryBytes() noexcept;

}  // namespace rip
