#include "tiles/codec/lzw.h"

#include <algorithm>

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
  if (dst == nullptr || src == nullptr || src_size < 1) return false;
  LzwStringTable* table = Ensure(context.lzw_strings, sizeof(LzwStringTable));
  if (table == nullptr) return false;

  BitReader in(src, src_size);
  int width = kFirstWidth;
  std::uint32_t next = kLzwFirstCode;
  std::uint32_t previous = 0;
  bool after_clear = false;
  bool began = false;
  std::int64_t done = 0;
  bool widened = false;  // the last code read made the codes wider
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
      dst[done++] = static_cast<std::uint8_t>(code);
      previous = code;
      after_clear = false;
      continue;
    }
    if (code > next || (code == next && next >= kCodeLimit)) return false;
    auto first_of = [&](std::uint32_t c) { return c < 256 ? static_cast<std::uint8_t>(c) : table->first[c]; };
    auto length_of = [&](std::uint32_t c) -> std::int64_t { return c < 256 ? 1 : table->length[c]; };
    if (next < kCodeLimit) {
      // The new string is the previous one and the first byte of this one; for the code
      // being defined right now that byte is the previous string's first.
      const std::uint8_t first = first_of(code < next ? code : previous);
      table->prefix[next] = static_cast<std::uint16_t>(previous);
      table->last[next] = first;
      table->first[next] = first_of(previous);
      table->length[next] = static_cast<std::uint16_t>(length_of(previous) + 1);
      ++next;
      if (next == (1u << width) - 1 && width < kMaxWidth) {
        ++width;
        widened = true;
      }
    }
    const std::int64_t length = length_of(code);
    if (length > dst_size - done) return false;
    std::uint8_t* p = dst + done + length - 1;
    std::uint32_t c = code;
    for (; c >= kLzwFirstCode; c = table->prefix[c]) *p-- = table->last[c];
    *p = static_cast<std::uint8_t>(c);
    done += length;
    previous = code;
  }
}

}  // namespace rip
