#include "core/bit_row.h"

#include <cstring>

namespace rip {
namespace {

// The eight source pixels that start `bit` bits into `src` (bit 0 to 7), as one byte.
std::uint8_t ByteAt(const std::uint8_t* src, int bit) {
  if (bit == 0) return src[0];
  return static_cast<std::uint8_t>((src[0] << bit) | (src[1] >> (8 - bit)));
}

void PutBits(std::uint8_t& byte, std::uint8_t mask, std::uint8_t bits) {
  byte = static_cast<std::uint8_t>((byte & ~mask) | (bits & mask));
}

}  // namespace

void CopyBitRow(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src, int src_bit_offset,
                std::uint32_t count) noexcept {
  dst += dst_bit_offset >> 3, dst_bit_offset &= 7;
  src += src_bit_offset >> 3, src_bit_offset &= 7;
  // Single bits up to the destination's first whole byte.
  while (count > 0 && dst_bit_offset != 0) {
    const int bit = (*src >> (7 - src_bit_offset)) & 1;
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> dst_bit_offset);
    *dst = static_cast<std::uint8_t>(bit ? *dst | mask : *dst & ~mask);
    if (++src_bit_offset == 8) src_bit_offset = 0, ++src;
    if (++dst_bit_offset == 8) dst_bit_offset = 0, ++dst;
    --count;
  }
  // Whole destination bytes; the last source byte read is within the run.
  if (src_bit_offset == 0) {
    std::memmove(dst, src, count / 8);
    dst += count / 8, src += count / 8;
  } else {
    for (; count >= 8; count -= 8) *dst++ = ByteAt(src++, src_bit_offset);
  }
  count &= 7;
  if (count == 0) return;
  // The leading bits of the last byte: the source may end in this byte or the next.
  std::uint8_t bits = static_cast<std::uint8_t>(src[0] << src_bit_offset);
  if (src_bit_offset + static_cast<int>(count) > 8)
    bits |= static_cast<std::uint8_t>(src[1] >> (8 - src_bit_offset));
  PutBits(*dst, static_cast<std::uint8_t>(0xFF << (8 - count)), bits);
}

void SetBitRun(std::uint8_t* row, int bit_offset, std::uint32_t count, bool value) noexcept {
  if (count == 0) return;
  row += bit_offset >> 3;
  const int o = bit_offset & 7;
  const std::uint8_t fill = value ? 0xFF : 0;
  if (count <= static_cast<std::uint32_t>(8 - o)) {
    PutBits(*row, static_cast<std::uint8_t>((0xFF >> (8 - count)) << (8 - o - count)), fill);
    return;
  }
  PutBits(*row++, static_cast<std::uint8_t>(0xFF >> o), fill);
  count -= 8 - o;
  std::memset(row, fill, count / 8);
  row += count / 8;
  if (count & 7) PutBits(*row, static_cast<std::uint8_t>(0xFF << (8 - (count & 7))), fill);
}

void SetBitsFromBytes(std::uint8_t* row, int bit_offset, const std::uint8_t* bytes, std::uint32_t count,
                      bool value) noexcept {
  row += bit_offset >> 3;
  int bit = bit_offset & 7;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) {
      const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> bit);
      *row = static_cast<std::uint8_t>(value ? *row | mask : *row & ~mask);
    }
    if (++bit == 8) bit = 0, ++row;
  }
}

}  // namespace rip
