// Owned rip images for the workloads: one block each, so that a peer's buffer and ours are
// alike.
#pragma once

#include <cstdint>
#include <memory>

#include "rip/rip.h"

namespace rip_bench {

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using Image = std::unique_ptr<_rimage, ImageDeleter>;

inline Image MakeImage(IMAGETYPE type, int32_t width, int32_t height) {
  return Image(RIPCreateImageEx2(type, width, height, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
}

}  // namespace rip_bench
