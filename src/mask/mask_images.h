// The scratch images the mask operations work through: 1-bit images that masks are decoded
// into and encoded from, and soft masks.
#pragma once

#include <cstdint>

#include "core/handles.h"
#include "rip/image.h"

namespace rip {

// A new tiled image of `type` and the size of `rect` (or of width x height), its pixels 0;
// null for an empty rectangle, a size beyond 32 bits or exhausted memory.
inline ImageHandle NewScratchImage(IMAGETYPE type, std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return nullptr;
  return ImageHandle(RIPCreateImageEx2(type, std::int32_t(width), std::int32_t(height), 0, 0,
                                       kImageStorageTiled, nullptr, 0, nullptr));
}
inline ImageHandle NewScratchImage(IMAGETYPE type, const RRECT& rect) {
  return NewScratchImage(type, std::int64_t{rect.right} - rect.left + 1,
                         std::int64_t{rect.top} - rect.bottom + 1);
}

}  // namespace rip
