// The exported byte copy and fill. The C library's own routines already choose the widest
// registers the processor has, and stream past the caches on large blocks, so ours hand the
// work to them; what these add is the library's rule that a count of 0 or less does nothing.
#include <cstring>

#include "rip/library.h"

extern "C" RIP_API void RIPMemcpy(void* destination, const void* source, int32_t count) {
  if (count <= 0 || !destination || !source) return;
  std::memcpy(destination, source, static_cast<std::size_t>(count));
}

extern "C" RIP_API void RIPMemset(void* destination, int32_t value, int32_t count) {
  if (count <= 0 || !destination) return;
  std::memset(destination, value & 0xFF, static_cast<std::size_t>(count));
}
