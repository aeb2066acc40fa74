// The buffers of one compressor. Each is made on first use, except the encoder's code table,
// which a context has from its creation.
#pragma once

#include <cstdint>

#include "platform/allocation.h"

namespace rip {

// The LZW encoder's hash table: a key (the byte after a string and the string's code) and
// the code of the string it extends, in each of kLzwHashSlots slots.
inline constexpr int kLzwHashSlots = 8191;

// The LZW decoder's string table. Every string a code stands for has already been written
// out once, so a code is kept as where that happened: its offset in the output and its
// length.
struct LzwStringTable {
  std::uint32_t offset[4096];
  std::uint16_t length[4096];
};

struct CompressionContext {
  MallocPtr<std::int32_t> lzw_keys;
  MallocPtr<std::uint16_t> lzw_codes;
  MallocPtr<LzwStringTable> lzw_strings;
};

}  // namespace rip
