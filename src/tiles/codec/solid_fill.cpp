// A block of one colour, made from its CLR_COLORSPEC.
#include <algorithm>
#include <cstring>

#include "core/image_types.h"
#include "tiles/codec.h"

namespace rip {
namespace {

// Repeats `pattern` (the bytes of one pixel) over each whole row, padding included, and
// zeroes the bytes after the last whole row.
void FillRows(std::uint8_t* dst, std::int64_t row_bytes, std::int64_t size, const std::uint8_t* pattern,
              int pattern_bytes) {
  if (row_bytes < 1 || row_bytes > size) row_bytes = size;
  const std::int64_t rows = row_bytes > 0 ? size / row_bytes : 0;
  if (rows > 0) {
    std::memcpy(dst, pattern, static_cast<std::size_t>(std::min<std::int64_t>(pattern_bytes, row_bytes)));
    for (std::int64_t filled = pattern_bytes; filled < row_bytes; filled *= 2) {
      std::memcpy(dst + filled, dst, static_cast<std::size_t>(std::min(filled, row_bytes - filled)));
    }
    for (std::int64_t r = 1; r < rows; ++r)
      std::memcpy(dst + r * row_bytes, dst, static_cast<std::size_t>(row_bytes));
  }
  std::memset(dst + rows * row_bytes, 0, static_cast<std::size_t>(size - rows * row_bytes));
}

// Repeats `pattern` over the whole block as one run, zeroing a last partial pixel.
void FillRun(std::uint8_t* dst, std::int64_t size, const std::uint8_t* pattern, int pattern_bytes) {
  const std::int64_t whole = size / pattern_bytes * pattern_bytes;
  FillRows(dst, whole, whole, pattern, pattern_bytes);
  std::memset(dst + whole, 0, static_cast<std::size_t>(size - whole));
}

// A palette index repeated across a byte at the block's depth.
std::uint8_t IndexByte(std::uint8_t index, std::int32_t index_bits) {
  switch (index_bits) {
    case 1:
      return (index & 1) != 0 ? 0xFF : 0x00;
    case 4:
      return static_cast<std::uint8_t>((index & 0x0F) * 0x11);
    default:
      return index;
  }
}

}  // namespace

std::int32_t FillSolidBlock(std::int32_t type, std::uint8_t* dst, std::int32_t row_bytes, std::int32_t size,
                            const CLR_COLORSPEC& color, std::int32_t index_bits) noexcept {
  if (dst == nullptr || size < 0) return -1;
  std::uint8_t spec[sizeof(CLR_COLORSPEC)];
  std::memcpy(spec, &color, sizeof spec);
  const std::uint8_t* components = spec + 8;
  if (type == kImageBlackWhite1) {
    std::uint32_t value;
    std::memcpy(&value, components, 4);
    std::memset(dst, value != 0 ? 0xFF : 0x00, static_cast<std::size_t>(size));
    return 0;
  }
  if (type == kImagePaletted) {
    std::memset(dst, IndexByte(components[0], index_bits), static_cast<std::size_t>(size));
    return 0;
  }
  if (type == kImageFloat32) {
    // A float block under one sample is left as it is.
    if (size >= 4) std::memset(dst, 0, static_cast<std::size_t>(size));
    return 0;
  }
  if (!HasChannelSamples(type)) return -1;
  const ImageTypeFacts& facts = *FindImageType(type);
  if (facts.family == PixelFamily::kCmyk64) {
    std::memset(dst, 0, static_cast<std::size_t>(size));  // a colour record names no 64-bit CMYK
    return 0;
  }
  const int bytes = facts.bits / 8;
  if (bytes == 1) {
    std::memset(dst, components[0], static_cast<std::size_t>(size));
  } else if (facts.channels == 3) {
    // Rows of three-channel pixels may end in padding, so each row is laid on its own; a
    // 48-bit pixel's blue word sits just before the components.
    FillRows(dst, row_bytes, size, bytes == 6 ? spec + 6 : components, bytes);
  } else {
    FillRun(dst, size, components, bytes);
  }
  return 0;
}

}  // namespace rip
