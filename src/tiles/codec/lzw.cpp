#include "tiles/codec/lzw.h"

#include <algorithm>
#include <cstring>

#include "tiles/codec/bit_stream.h"

namespace rip {
namespace {

constexpr int kFirstWidth = 9;
constexpr int kMaxWidth = 12;
// The encoder clears rather than assign this code; the decoder stops defining at kCodeLimit.
constexpr std::uint32_t kEncoderCodeLimit = 4094;
constexpr std::uint32_t kCodeLimit = 4095;
constexpr std::int32_t kEmptyKey = -1;

template <class T>
T* Ensure(MallocPtr<T>& buffer, std::size_t bytes) {
  if (!buffer) buffer.reset(static_cast<T*>(Malloc(bytes)));
  return buffer.get();
}

}  // namespace

std::int64_t LzwEncode(CompressionContext& context, std::uint8_t* dst, std::size_t capacity,
                       const std::uint8_t* src, std::int64_t size) {
  if (dst == nullptr || src == nullptr || size < 1) return -1;
  std::int32_t* keys = Ensure(context.lzw_keys, kLzwHashSlots * sizeof(std::int32_t));
  std::uint16_t* codes = Ensure(context.lzw_codes, kLzwHashSlots * sizeof(std::uint16_t));
  if (keys == nullptr || codes == nullptr) return -1;
  std::fill_n(keys, kLzwHashSlots, kEmptyKey);

  BitWriter out(dst, capacity);
  int width = kFirstWidth;
  std::uint32_t next = kLzwFirstCode;
  out.Put(kLzwClear, width);
  std::uint32_t prefix = src[0];
  for (std::int64_t i = 1; i < size; ++i) {
    const std::uint32_t c = src[i];
    const auto key = static_cast<std::int32_t>(c << 12 | prefix);
    int h = static_cast<int>(c << 4 ^ prefix);
    if (keys[h] != key && keys[h] != kEmptyKey) {
      const int step = h == 0 ? 1 : kLzwHashSlots - h;
      do {
        h -= step;
        if (h < 0) h += kLzwHashSlots;
      } while (keys[h] != key && keys[h] != kEmptyKey);
    }
    if (keys[h] == key) {
      prefix = codes[h];
      continue;
    }
    out.Put(prefix, width);
    prefix = c;
    if (next < kEncoderCodeLimit) {
      if (next == (1u << width) - 1) ++width;
      codes[h] = static_cast<std::uint16_t>(next++);
      keys[h] = key;
    } else {
      out.Put(kLzwClear, width);
      std::fill_n(keys, kLzwHashSlots, kEmptyKey);
      width = kFirstWidth;
      next = kLzwFirstCode;
    }
  }
  out.Put(prefix, width);
  out.Put(kLzwEnd, width);
  const std::uint64_t length = (out.BitCount() + 7) / 8;
  if (!out.Finish(length)) return -1;
  return static_cast<std::int64_t>(length);
}

bool LzwDecode(CompressionContext& context, std::uint8_t* dst, std::int64_t dst_size, const std::uint8_t* src,
               std::size_t src_size) {
  if (dst == nullptr || src == nullptr || src_size < 1 || dst_size > UINT32_MAX) return false;
  LzwStringTable* table = Ensure(context.lzw_strings, sizeof(LzwStringTable));
  if (table == nullptr) return false;

  BitReader in(src, src_size);
  int width = kFirstWidth;
  std::uint32_t next = kLzwFirstCode;
  bool began = false, after_clear = false;
  bool widened = false;  // the last code read made the codes wider
  std::int64_t done = 0;
  // Where the previous code's string was written, and its length.
  std::int64_t previous_at = 0, previous_length = 0;
  for (;;) {
    if (in.BitsLeft() < static_cast<unsigned>(width)) {
      // The encoder writes its end code before it would widen, so a stream that ends right
      // after widening holds it a bit narrower; anything else means the end code is missing.
      return widened && in.BitsLeft() >= static_cast<unsigned>(width - 1) && in.Read(width - 1) == kLzwEnd &&
             done == dst_size;
    }
    const std::uint32_t code = in.Read(width);
    widened = false;
    if (code == kLzwClear) {
      width = kFirstWidth;
      next = kLzwFirstCode;
      after_clear = began = true;
      continue;
    }
    if (!began) return false;
    if (code == kLzwEnd) return done == dst_size;
    if (after_clear) {
      // The first code after a clear is a single byte.
      if (code > 255 || done >= dst_size) return false;
      previous_at = done;
      previous_length = 1;
      dst[done++] = static_cast<std::uint8_t>(code);
      after_clear = false;
      continue;
    }
    if (code > next || (code == next && next >= kCodeLimit)) return false;
    if (next < kCodeLimit) {
      // The new string is the previous one and the byte that follows it in the output,
      // the first of this code's string; it starts where the previous one did.
      table->offset[next] = static_cast<std::uint32_t>(previous_at);
      table->length[next] = static_cast<std::uint16_t>(previous_length + 1);
      ++next;
      if (next == (1u << width) - 1 && width < kMaxWidth) {
        ++width;
        widened = true;
      }
    }
    const std::int64_t length = code < 256 ? 1 : table->length[code];
    if (length > dst_size - done) return false;
    if (code < 256) {
      dst[done] = static_cast<std::uint8_t>(code);
    } else {
      const std::int64_t from = table->offset[code];
      if (from + length <= done && length <= 16 && dst_size - done >= 16) {
        // Most strings are short: two words, loaded before either is stored. What they
        // carry past the string lies inside the destination and is written over next.
        const std::uint64_t low = LoadWord64(dst + from), high = LoadWord64(dst + from + 8);
        std::memcpy(dst + done, &low, 8);
        std::memcpy(dst + done + 8, &high, 8);
      } else if (from + length <= done) {
        std::memcpy(dst + done, dst + from, static_cast<std::size_t>(length));
      } else {
        // The code defined just now: its last byte is its own first, written a moment ago.
        for (std::int64_t k = 0; k < length; ++k) dst[done + k] = dst[from + k];
      }
    }
    previous_at = done;
    previous_length = length;
    done += length;
  }
}

}  // namespace rip
