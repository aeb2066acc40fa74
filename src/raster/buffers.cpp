#include "raster/buffers.h"

#include "platform/allocation.h"

namespace rip {
namespace {

void* point_buffer = nullptr;
void* edge_buffer = nullptr;

}  // namespace

bool InitRasterizerBuffers() noexcept {
  if (!point_buffer) point_buffer = Malloc(kRasterPointCapacity * kRasterPointBytes);
  if (!point_buffer) return false;
  if (!edge_buffer) edge_buffer = Malloc(kRasterEdgeCapacity * kRasterEdgeBytes);
  return edge_buffer != nullptr;
}

void FreeRasterizerBuffers() noexcept {
  Free(edge_buffer);
  edge_buffer = nullptr;
  Free(point_buffer);
  point_buffer = nullptr;
}

void* RasterizerPointBuffer() noexcept { return point_buffer; }
void* RasterizerEdgeBuffer() noexcept { return edge_buffer; }

}  // namespace rip
