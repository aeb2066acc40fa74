/*
 * Keeps two scratch blocks per thread behind one process-wide flag, which Get checks before it
 * makes or hands out a block. InitRasterizerBuffers has to raise the flag first, since its own two
 * requests go through Get.
 */
#include "raster/buffers.h"

#include <atomic>

#include "platform/allocation.h"

namespace rip {
namespace {

std::atomic<bool> running{false};

struct ThreadBuffers {
  MallocPtr<void> point;
  MallocPtr<void> edge;
  bool point_in_use = false;
};

ThreadBuffers& Mine() {
  thread_local ThreadBuffers buffers;
  return buffers;
}

void* Get(MallocPtr<void>& slot, std::size_t bytes) {
  if (!running.load(std::memory_order_acquire)) return nullptr;
  // A block keeps the size of the request that made it; when none could be made the slot stays
  // empty, so the next call tries again.
  if (!slot) slot.reset(Malloc(bytes));
  return slot.get();
}

}  // namespace

bool InitRasterizerBuffers() noexcept {
  running.store(true, std::memory_order_release);
  if (RasterizerPointBuffer() && RasterizerEdgeBuffer()) return true;
  FreeRasterizerBuffers();
  return false;
}

void FreeRasterizerBuffers() noexcept {
  running.store(false, std::memory_order_release);
  ThreadBuffers& mine = Mine();
  mine.edge.reset();
  mine.point.reset();
}

void* RasterizerPointBuffer() noexcept { return Get(Mine().point, kRasterPointCapacity * kRasterPointBytes); }
void* RasterizerEdgeBuffer() noexcept { return Get(Mine().edge, kRasterEdgeCapacity * kRasterEdgeBytes); }

PointBufferLease::PointBufferLease(std::size_t bytes) noexcept {
  ThreadBuffers& mine = Mine();
  if (mine.point_in_use || bytes > kRasterPointCapacity * kRasterPointBytes) return;
  buffer_ = RasterizerPointBuffer();
  if (buffer_) mine.point_in_use = true;
}

PointBufferLease::~PointBufferLease() {
  // A refused lease holds null and leaves the mark to the lease that set it.
  if (buffer_) Mine().point_in_use = false;
}

}  // namespace rip
