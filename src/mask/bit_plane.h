// A plane of bits in memory, one a pixel, laid out as the rows of a 1-bit image (most
// significant bit first, rows bottom first, a stride of whole 64-bit words), and the flood
// over it that grows selections and finds connected regions.
#pragma once

#include <cstdint>

#include "platform/allocation.h"
#include "rip/image.h"

namespace rip {

class BitPlane {
 public:
  // All bits clear; false when memory runs out or the size is not positive.
  bool Allocate(std::int32_t width, std::int32_t height);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::size_t Stride() const { return stride_; }
  std::uint8_t* Row(std::int32_t y) { return bits_.get() + std::size_t(y) * stride_; }
  const std::uint8_t* Row(std::int32_t y) const { return bits_.get() + std::size_t(y) * stride_; }
  bool Get(std::int32_t x, std::int32_t y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
  void Set(std::int32_t x, std::int32_t y) { Row(y)[x >> 3] |= std::uint8_t(0x80u >> (x & 7)); }
  void Clear(std::int32_t x, std::int32_t y) { Row(y)[x >> 3] &= std::uint8_t(~(0x80u >> (x & 7))); }

  // The rows into the 1-bit image of the plane's size; false when a tile lock fails.
  bool WriteTo(_rimage& image) const;
  // The rows of the 1-bit image of the plane's size; false when a tile lock fails.
  bool ReadFrom(_rimage& image);

 private:
  MallocPtr<std::uint8_t> bits_;
  std::int32_t width_ = 0, height_ = 0;
  std::size_t stride_ = 0;
};

// Sets in `filled` every pixel of the 4-connected region of `allowed` pixels that holds
// (x, y), scanning run by run; nothing when (x, y) is not allowed or is filled already. Both
// planes have one size, and pixels filled before the call stop the flood like walls.
void FloodRegion4(const BitPlane& allowed, BitPlane& filled, std::int32_t x, std::int32_t y);
// As FloodRegion4, with the diagonal neighbours joined too when `eight` holds.
void FloodRegion(const BitPlane& allowed, BitPlane& filled, std::int32_t x, std::int32_t y, bool eight);
// As FloodRegion, for a plane that the flood may use up: the pixels it fills are cleared
// from `allowed`. It sweeps strips of 64 pixels rather than walking runs, which is faster
// where a region holds many short runs, and it reads the whole of both planes once.
void FloodRegionOnce(BitPlane& allowed, BitPlane& filled, std::int32_t x, std::int32_t y, bool eight);

}  // namespace rip
