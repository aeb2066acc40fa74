#include "mask/bit_plane.h"

#include <cstring>
#include <vector>

#include "rip/image.h"

namespace rip {

bool BitPlane::Allocate(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return false;
  const std::size_t stride = ((std::size_t(width) + 31) / 32) * 4;
  bits_.reset(static_cast<std::uint8_t*>(Calloc(stride, std::size_t(height))));
  if (!bits_) return false;
  width_ = width;
  height_ = height;
  stride_ = stride;
  return true;
}

bool BitPlane::WriteTo(_rimage& image) const {
  return RIPSetImageData(&image, 0, 0, width_, height_, std::uint32_t(stride_), bits_.get(), 0) != 0;
}

bool BitPlane::ReadFrom(_rimage& image) {
  return RIPGetImageDataEx(&image, 0, 0, width_, height_, std::uint32_t(stride_), bits_.get()) != 0;
}

void FloodRegion4(const BitPlane& allowed, BitPlane& filled, std::int32_t x, std::int32_t y) {
  auto open = [&](std::int32_t px, std::int32_t py) { return allowed.Get(px, py) && !filled.Get(px, py); };
  if (!open(x, y)) return;
  struct Seed {
    std::int32_t x, y;
  };
  std::vector<Seed> stack{{x, y}};
  // Pushes the first pixel of every open stretch of row `row` within left .. right.
  auto push_stretches = [&](std::int32_t row, std::int32_t left, std::int32_t right) {
    if (row < 0 || row >= allowed.Height()) return;
    for (std::int32_t i = left; i <= right; ++i) {
      if (!open(i, row)) continue;
      stack.push_back({i, row});
      while (i < right && open(i + 1, row)) ++i;
    }
  };
  while (!stack.empty()) {
    const Seed seed = stack.back();
    stack.pop_back();
    if (!open(seed.x, seed.y)) continue;
    std::int32_t left = seed.x, right = seed.x;
    while (left > 0 && open(left - 1, seed.y)) --left;
    while (right + 1 < allowed.Width() && open(right + 1, seed.y)) ++right;
    for (std::int32_t i = left; i <= right; ++i) filled.Set(i, seed.y);
    push_stretches(seed.y - 1, left, right);
    push_stretches(seed.y + 1, left, right);
  }
}

}  // namespace rip
