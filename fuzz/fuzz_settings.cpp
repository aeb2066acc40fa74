// The settings reader takes any bytes a user may leave in the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"DisableMMX", "DisableKatmai", "DisableWillamette"}) {
    (void)rip::FindIniInt(text, "General", key);
  }
  return 0;
}
