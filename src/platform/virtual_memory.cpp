#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/allocation.h"

namespace rip {
namespace {

// The memory limit of the process's cgroup (v2, then v1); 0 when there is none.
std::uint64_t CgroupLimitBytes() noexcept {
  for (const char* path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
    std::FILE* file = std::fopen(path, "r");
    if (!file) continue;
    unsigned long long limit = 0;
    const bool read = std::fscanf(file, "%llu", &limit) == 1;  // "max" does not parse: no limit
    std::fclose(file);
    if (read && limit > 0) return limit;
  }
  return 0;
}

std::uint64_t Capped(std::uint64_t bytes) noexcept {
  const std::uint64_t limit = CgroupLimitBytes();
  return limit != 0 ? std::min(bytes, limit) : bytes;
}

std::uint64_t Pages(int name) noexcept {
  const long pages = sysconf(name);
  const long page_size = sysconf(_SC_PAGESIZE);
  return pages > 0 && page_size > 0 ? std::uint64_t(pages) * std::uint64_t(page_size) : 0;
}

}  // namespace

void* MapMemory(std::size_t size) noexcept {
  if (size == 0 || !AllocationAllowed()) return nullptr;
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void UnmapMemory(void* block, std::size_t size) noexcept {
  if (block) munmap(block, size);
}

void ReleasePagesLazily(void* block, std::size_t size) noexcept {
  if (!block) return;
#ifdef MADV_FREE
  if (madvise(block, size, MADV_FREE) == 0) return;
#endif
  madvise(block, size, MADV_DONTNEED);  // older kernels: the pages go at once, the mapping stays
}

std::size_t PageBytes() noexcept {
  static const std::size_t bytes = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? std::size_t(page) : std::size_t{4096};
  }();
  return bytes;
}

void* ReserveMemory(std::size_t size) noexcept {
  const std::size_t page = PageBytes();
  if (size == 0 || size > SIZE_MAX - 2 * kLargePageBytes) return nullptr;
  size = (size + page - 1) / page * page;
  // Map a large page more than asked for, then cut the ends so that the start is aligned.
  const std::size_t mapped = size + kLargePageBytes;
  void* block =
      mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  auto* const first = static_cast<std::uint8_t*>(block);
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(first);
  auto* const start = first + ((kLargePageBytes - address % kLargePageBytes) % kLargePageBytes);
  auto* const end = start + size;
  if (start > first) munmap(first, std::size_t(start - first));
  if (first + mapped > end) munmap(end, std::size_t(first + mapped - end));
#ifdef MADV_HUGEPAGE
  madvise(start, size, MADV_HUGEPAGE);  // refused where the system has none: the memory still works
#endif
  return start;
}

void ReleasePagesNow(void* block, std::size_t size) noexcept {
  if (block) madvise(block, size, MADV_DONTNEED);
}

std::uint64_t PhysicalMemoryBytes() noexcept { return Capped(Pages(_SC_PHYS_PAGES)); }

std::uint64_t AvailableMemoryBytes() noexcept { return Capped(Pages(_SC_AVPHYS_PAGES)); }

}  // namespace rip
