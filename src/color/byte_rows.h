// The byte loops under the converters between grey, RGB and their 16-bit forms, and the byte
// threshold, one table per processor path, made in color/simd/. The types live outside the
// vector corner so that the AVX2 unit can hand its table over as plain data; the dispatch
// records hold the tables.
#pragma once

#include <cstdint>

#include "core/cpu_features.h"

namespace rip {

// Converts `count` samples (pixels for the grey and RGB loops, bytes or words for the depth
// loops) of `in` into `out`; the two do not overlap.
using ByteRowFn = void (*)(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
// Sets each of `count` bytes of `row` to 255 where it is at least `threshold`, else to 0.
using ThresholdRowFn = void (*)(std::uint32_t count, std::uint8_t* row, std::uint8_t threshold) noexcept;

struct ByteRowTable {
  ByteRowFn rgb24_to_gray8;        // blue, green, red to floor((3R + 6G + B) / 10)
  ByteRowFn gray8_to_rgb24;        // the grey into all three
  ByteRowFn widen_bytes;           // a byte to the word of its value x 257
  ByteRowFn high_bytes;            // a word to its high byte
  ByteRowFn rgb24_to_gray16;       // blue, green, red to the word floor(257 (3R + 6G + B) / 10)
  ByteRowFn rgb48_to_gray8;        // the three words' high bytes to floor((3R + 6G + B) / 10)
  ByteRowFn rgb48_to_gray16;       // the words blue, green, red to the word floor((3R + 6G + B) / 10)
  ByteRowFn gray8_to_rgb48;        // the grey into all six bytes
  ByteRowFn gray16_to_rgb48;       // the grey word into all three words
  ThresholdRowFn threshold_bytes;  // in place; the streamed table keeps the cached loop
  // The same loops with their stores past the caches (the plain table has none and names
  // itself). Their stores are not ordered with others until order_stores runs: whoever writes
  // rows through them calls it once after the last, before anyone may read them.
  const ByteRowTable* streamed;
  void (*order_stores)() noexcept;  // null where the stores are ordinary
};

// The plain loops, and the table of the AVX2 unit (read only where the processor has AVX2).
extern const ByteRowTable kPlainByteRows;
extern const ByteRowTable kAvx2ByteRows;

// The table of the dispatch record in force.
inline const ByteRowTable& ActiveByteRows() noexcept { return *ActiveSimd().byte_rows; }

// A conversion between images of more bytes than this, counted together, cannot keep them in
// a last-level cache of its size: whatever it writes would be evicted before it is read again,
// so its rows are written past the caches, and the destination's lines are not read for
// ownership first.
inline constexpr std::int64_t kStreamedRowBytes = std::int64_t{32} << 20;
// The table of the dispatch record in force for a conversion that touches `bytes` of images.
inline const ByteRowTable& ActiveByteRowsFor(std::int64_t bytes) noexcept {
  const ByteRowTable& rows = ActiveByteRows();
  return bytes > kStreamedRowBytes ? *rows.streamed : rows;
}
// The table of one path; kPlain is the reference that the others are held to. The baseline
// processor has no byte shuffle, so its path is the plain one. The AVX2 table may be asked for
// only where the processor has AVX2.
inline const ByteRowTable& ByteRowsFor(SimdLevel level) noexcept { return *SimdKernelsFor(level).byte_rows; }

}  // namespace rip
