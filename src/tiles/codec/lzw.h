// LZW codes of the compressed tile data: 9 to 12 bits, least significant bit first, 256
// clears the table, 257 ends the data, new strings take codes from 258. A stream begins
// with a clear; when the next new code would be 4094 the encoder clears again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tiles/codec/compression_context.h"

namespace rip {

inline constexpr std::uint32_t kLzwClear = 256;
inline constexpr std::uint32_t kLzwEnd = 257;
inline constexpr std::uint32_t kLzwFirstCode = 258;

// Encodes `size` bytes into `dst` (room for `capacity`); the bytes written, or -1 for no
// input, no memory or no room.
std::int64_t LzwEncode(CompressionContext& context, std::uint8_t* dst, std::size_t capacity,
                       const std::uint8_t* src, std::int64_t size);

// Decodes into exactly `dst_size` bytes; false unless the stream begins with a clear, ends
// with the end code within `src_size` bytes, names only codes it has defined and gives
// exactly `dst_size` bytes.
bool LzwDecode(CompressionContext& context, std::uint8_t* dst, std::int64_t dst_size, const std::uint8_t* src,
               std::size_t src_size);

}  // namespace rip
