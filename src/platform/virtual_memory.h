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

// The system's page size, and the size of the large pages a reserve is aligned to.
std::size_t PageBytes() noexcept;
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;
// Maps `size` bytes of zeroed, private memory starting on a kLargePageBytes boundary, whose
// pages the system commits only as they are first touched, and asks for them to be backed by
// large pages: a line read down a column then crosses one page where it crossed dozens. A
// system that offers no large pages ignores the request and the memory works as any other.
// Null on failure; unmapped with UnmapMemory and the same size. The allocation seam is not
// asked here: the caller asks it for each piece of the reserve it starts to use.
void* ReserveMemory(std::size_t size) noexcept;
// Hands the pages of a range back to the system at once; the range stays mapped and reads as
// zeros. Both ends lie on page boundaries.
void ReleasePagesNow(void* block, std::size_t size) noexcept;

// Physical memory in bytes, capped by the cgroup limit when one is set.
std::uint64_t PhysicalMemoryBytes() noexcept;
// Physical memory available now, capped likewise.
std::uint64_t AvailableMemoryBytes() noexcept;

}  // namespace rip
