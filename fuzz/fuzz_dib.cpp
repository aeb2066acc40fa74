// Packed DIBs from anywhere: every creator and both copies read only the bytes they are
// given, and whatever they make is freed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rip/rip.h"

namespace {

WAppColorInfo* ColorInfo() {
  static WAppColorInfo info;
  return &info;
}

// A copy of exactly `size` bytes on the heap, so that the sanitizer sees any read past it.
uint8_t* Copy(const uint8_t* data, size_t size) {
  auto* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (copy && size) std::memcpy(copy, data, size);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = RIPInitializeEx(&ColorInfo) != 0;
  if (!started) return 0;
  uint8_t* dib = Copy(data, size);
  if (!dib) return 0;
  if (_rimage* over = RIPCreateImagePtrToDIB(dib, size)) {
    CLR_COLORSPEC pixel{};
    RIPGetPixelAt(&pixel, nullptr, over, 0, 0);
    RIPDestroyImage(over);
  }
  if (_rimage* copy = RIPCreateImageFromDIB_New(dib, size)) {
    RIPCopyImagetoDIB(nullptr, dib, size, copy);
    RIPCopyDIBtoImage(nullptr, copy, dib, size);
    RIPDestroyImage(copy);
  }
  uint8_t* owned = Copy(data, size);
  if (_rimage* image = owned ? RIPCreateImageFromDIB(owned, size) : nullptr) {
    RIPDestroyImage(image);  // frees `owned` with it
  } else {
    std::free(owned);
  }
  std::free(dib);
  return 0;
}
