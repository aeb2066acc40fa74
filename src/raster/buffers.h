// The rasterizer's static scratch buffers, made at the first start-up and freed at the last
// shutdown: the point buffer of the drawing context and the scan converters' edge buffer.
#pragma once

#include <cstddef>

namespace rip {

inline constexpr std::size_t kRasterPointCapacity = 1000;
inline constexpr std::size_t kRasterPointBytes = 16;
inline constexpr std::size_t kRasterEdgeCapacity = 1000;
inline constexpr std::size_t kRasterEdgeBytes = 160;

// Allocates whichever buffer is missing; false when one could not be made. A point buffer
// made before a failing edge buffer stays and is reused by the next call.
bool InitRasterizerBuffers() noexcept;
// Frees both buffers (the edge buffer first) and forgets them.
void FreeRasterizerBuffers() noexcept;

void* RasterizerPointBuffer() noexcept;
void* RasterizerEdgeBuffer() noexcept;

}  // namespace rip
