// The rasterizer's scratch buffers: the point buffer of the drawing context and the scan
// converters' edge buffer. Each thread has its own pair, made on its first use while the
// library runs and freed when the thread ends (the calling thread's also at the last
// shutdown), so two threads drawing at once never share one.
#pragma once

#include <cstddef>

namespace rip {

inline constexpr std::size_t kRasterPointCapacity = 1000;
inline constexpr std::size_t kRasterPointBytes = 16;
inline constexpr std::size_t kRasterEdgeCapacity = 1000;
inline constexpr std::size_t kRasterEdgeBytes = 160;

// Marks the buffers available and makes the calling thread's pair; false (and nothing left
// behind) when one could not be made.
bool InitRasterizerBuffers() noexcept;
// Marks them unavailable and frees the calling thread's pair.
void FreeRasterizerBuffers() noexcept;

// The calling thread's buffers, made on first use; null while the library is stopped or when
// a buffer cannot be made.
void* RasterizerPointBuffer() noexcept;
void* RasterizerEdgeBuffer() noexcept;

// The calling thread's point buffer for one drawing call: taken when it is free and `bytes`
// fit, else null (the caller then allocates its own). Released by the destructor.
class PointBufferLease {
 public:
  explicit PointBufferLease(std::size_t bytes) noexcept;
  ~PointBufferLease();
  PointBufferLease(const PointBufferLease&) = delete;
  PointBufferLease& operator=(const PointBufferLease&) = delete;
  void* get() const { return buffer_; }

 private:
  void* buffer_ = nullptr;
};

}  // namespace rip
