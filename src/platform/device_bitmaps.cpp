// The device's painting calls: rectangles in a brush and bitmaps copied onto the surface, each
// stored a row at a time in the surface's own depth.
#include <algorithm>
#include <cstring>

#include "platform/device.h"
#include "platform/simd/device_row_lanes.h"
#include "platform/simd/simd_kernels.h"

namespace rip {
namespace {

// A copy that writes this much or more streams its stores past the caches, which it would only
// fill with pixels that nothing reads soon.
constexpr std::int64_t kStreamBytes = std::int64_t{1} << 23;

// Writes the stored value of pixel x of a surface row of `depth` bits.
inline void StoreInRow(std::int32_t depth, std::uint8_t* row, std::int32_t x, std::uint32_t value) {
  switch (depth) {
    case 1: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<std::uint8_t>(value & 1 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      std::uint8_t& byte = row[x >> 1];
      byte = static_cast<std::uint8_t>(x & 1 ? (byte & 0xF0) | (value & 15)
                                             : (byte & 0x0F) | ((value & 15) << 4));
      break;
    }
    case 8:
      row[x] = static_cast<std::uint8_t>(value);
      break;
    case 16:
      row[2 * x] = static_cast<std::uint8_t>(value);
      row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
      break;
    default: {
      const int bytes = depth / 8;
      for (int i = 0; i < bytes; ++i) row[bytes * x + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }
}

void Store(RDEVICE& device, std::int32_t x, std::int32_t y, std::uint32_t value) {
  StoreInRow(device.depth, device.surface.data() + static_cast<std::size_t>(y) * device.stride, x, value);
}

// Blue, green, red of `count` pixels widened to the four bytes of a 32-bit surface (the fourth
// 0). Two pixels a step from one 8-byte load, so that the copy runs at the speed of memory.
void WidenBgrRow(std::uint8_t* out, const std::uint8_t* in, std::int32_t count) {
  std::int32_t i = 0;
  for (; i + 3 <= count; i += 2) {  // the load reads 8 of the 9 bytes that three pixels hold
    std::uint64_t two;
    std::memcpy(&two, in + 3 * i, 8);
    two = (two & 0xFFFFFFu) | ((two << 8) & 0xFFFFFF00000000u);
    std::memcpy(out + 4 * i, &two, 8);
  }
  for (; i < count; ++i) {
    out[4 * i] = in[3 * i], out[4 * i + 1] = in[3 * i + 1], out[4 * i + 2] = in[3 * i + 2],
            out[4 * i + 3] = 0;
  }
}

// `count` values from value(i) stored from pixel `x` of a surface row on, the depth chosen once.
template <class Value>
void StoreRun(std::int32_t depth, std::uint8_t* row, std::int32_t x, std::int32_t count, Value&& value) {
  switch (depth) {
    case 8:
      for (std::int32_t i = 0; i < count; ++i) row[x + i] = static_cast<std::uint8_t>(value(i));
      break;
    case 16:
      for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t v = value(i);
        row[2 * (x + i)] = static_cast<std::uint8_t>(v),
                     row[2 * (x + i) + 1] = static_cast<std::uint8_t>(v >> 8);
      }
      break;
    case 32:
      for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t v = value(i);
        std::memcpy(row + 4 * std::size_t(x + i), &v, 4);
      }
      break;
    default:
      for (std::int32_t i = 0; i < count; ++i) StoreInRow(depth, row, x + i, value(i));
  }
}

std::uint32_t Combine(std::uint32_t dst, std::uint32_t src, std::uint32_t rop) {
  switch (rop) {
    case kSrcAnd:
      return dst & src;
    case kSrcPaint:
      return dst | src;
    case kSrcInvert:
      return dst ^ src;
    case kSrcErase:
      return dst & ~src;
    default:
      return src;
  }
}

// The first entry of a paletted surface's colour table that equals a colour, found through a
// small hash of the table (which DeviceValueOf would otherwise search entry by entry).
class ExactColors {
 public:
  explicit ExactColors(const RDEVICE& device) : paletted_(IsPalettedDevice(device)) {
    if (!paletted_) return;
    std::fill(std::begin(slots_), std::end(slots_), -1);
    for (std::size_t i = 0; i < device.table.size(); ++i) {
      const std::uint32_t key = Key(device.table[i]);
      std::uint32_t at = Hash(key);
      while (slots_[at] >= 0 && keys_[at] != key) at = (at + 1) % kSlots;
      if (slots_[at] < 0) slots_[at] = static_cast<std::int32_t>(i), keys_[at] = key;  // the first stays
    }
  }
  // The index, or -1 when no entry equals the colour (or the surface is not paletted).
  std::int32_t Find(Bgr color) const {
    if (!paletted_) return -1;
    const std::uint32_t key = Key(color);
    for (std::uint32_t at = Hash(key);; at = (at + 1) % kSlots) {
      if (slots_[at] < 0) return -1;
      if (keys_[at] == key) return slots_[at];
    }
  }

 private:
  static constexpr std::uint32_t kSlots = 1024;  // at most 256 entries: never full
  static std::uint32_t Key(Bgr c) {
    return c.blue | (std::uint32_t{c.green} << 8) | (std::uint32_t{c.red} << 16);
  }
  static std::uint32_t Hash(std::uint32_t key) { return (key * 2654435761u) >> 22; }
  bool paletted_;
  std::int32_t slots_[kSlots];
  std::uint32_t keys_[kSlots];
};

std::uint32_t Mask(const RDEVICE& device) {
  return device.depth == 32 ? 0xFFFFFFu : (device.depth == 24 ? 0xFFFFFFu : (1u << device.depth) - 1);
}

}  // namespace

bool PatBlt(RDEVICE& device, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
            std::uint32_t rop) noexcept {
  const bool uses_brush = rop == kPatCopy || rop == kPatInvert;
  if (!uses_brush && rop != kBlackness && rop != kWhiteness) return false;
  const DeviceBrush* brush = device.state.brush;
  if (uses_brush && !brush) return false;
  const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, device.width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + height, device.height);
  const std::uint32_t solid = !uses_brush
                                  ? DeviceValueOf(device, rop == kWhiteness ? Bgr{255, 255, 255} : Bgr{})
                                  : DeviceValueOf(device, brush->color);
  const bool pattern = uses_brush && brush->kind != RBRUSH::Kind::kSolid;
  std::uint32_t cells[8][8]{};
  if (pattern) {
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (brush->kind == RBRUSH::Kind::kColors) {
          cells[r][c] = DeviceValueOf(device, brush->cells[r][c]);
        } else if (IsPalettedDevice(device)) {
          cells[r][c] = brush->indices[r][c] & Mask(device);  // the realized palette's own index
        } else {
          // Elsewhere an index names a colour of the selected palette.
          const DEVICEPALETTE* palette = device.state.palette;
          const std::size_t i = brush->indices[r][c];
          const Bgr color =
              palette && i < palette->entries.size()
                  ? Bgr{palette->entries[i].blue, palette->entries[i].green, palette->entries[i].red}
                  : Bgr{};
          cells[r][c] = DeviceValueOf(device, color);
        }
      }
    }
  }
  for (std::int64_t v = top; v < bottom; ++v) {
    for (std::int64_t u = left; u < right; ++u) {
      std::uint32_t value = solid;
      if (pattern) {
        value = cells[((v - device.state.brush_y) % 8 + 8) % 8][((u - device.state.brush_x) % 8 + 8) % 8];
      }
      const auto px = static_cast<std::int32_t>(u), py = static_cast<std::int32_t>(v);
      if (rop == kPatInvert) value = (ReadDeviceValue(device, px, py) ^ value) & Mask(device);
      Store(device, px, py, value);
    }
  }
  return true;
}

std::int32_t StretchDIBits(RDEVICE& device, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                           const void* bits, const BitmapInfoHeader* info, std::uint32_t rop) noexcept {
  if (!bits || !info || w != sw || h != sh || w < 0 || h < 0) return 0;
  if (rop != kSrcCopy && rop != kSrcAnd && rop != kSrcPaint && rop != kSrcInvert && rop != kSrcErase)
    return 0;
  const int bpp = info->bit_count;
  if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) || info->width < 1 || info->height < 1 ||
      info->compression != 0) {
    return 0;
  }
  if (sx < 0 || sy < 0 || std::int64_t{sx} + w > info->width || std::int64_t{sy} + h > info->height) return 0;
  const std::uint32_t table_size = bpp == 24 ? 0 : (info->colors_used ? info->colors_used : 1u << bpp);
  if (table_size > (bpp == 24 ? 0u : 1u << bpp)) return 0;
  const auto* table =
      reinterpret_cast<const RgbQuad*>(reinterpret_cast<const std::uint8_t*>(info) + info->size);
  const std::int32_t stride = DeviceRowBytes(info->width, bpp);
  const auto* pixels = static_cast<const std::uint8_t*>(bits);
  // Indexed bitmaps map each table entry once; indices beyond the table show black.
  const std::uint32_t black = DeviceValueOf(device, {});
  std::uint32_t mapped[256];
  std::fill(std::begin(mapped), std::end(mapped), black);
  const ExactColors exact(device);
  if (table_size) {
    for (std::uint32_t i = 0; i < table_size; ++i) {
      const Bgr color{table[i].blue, table[i].green, table[i].red};
      // An entry that equals the surface's entry of its own index keeps the index, even where
      // an earlier entry holds the same colour: a bitmap made for the realized palette shows
      // its own indices.
      if (IsPalettedDevice(device) && i < device.table.size() && device.table[i] == color) {
        mapped[i] = i;
        continue;
      }
      const std::int32_t equal = exact.Find(color);
      mapped[i] = equal >= 0 ? static_cast<std::uint32_t>(equal) : DeviceValueOf(device, color);
    }
  }
  // An 8-bit table that the surface's own table starts with keeps its indices.
  bool same_indices = bpp == 8 && device.depth == 8;
  for (std::uint32_t i = 0; same_indices && i < table_size; ++i) same_indices = mapped[i] == i;
  // The columns that land on the surface, worked out once.
  const auto begin = static_cast<std::int32_t>(std::clamp<std::int64_t>(-std::int64_t{x}, 0, w));
  const auto end =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{device.width} - x, begin, w));
  const std::int32_t count = end - begin;
  auto index_at = [&](const std::uint8_t* row, std::int32_t col) -> std::uint32_t {
    if (bpp == 8) return row[col];
    if (bpp == 4) return (row[col >> 1] >> (col & 1 ? 0 : 4)) & 15;
    return (row[col >> 3] >> (7 - (col & 7))) & 1;
  };
  auto value_at = [&](const std::uint8_t* row, std::int32_t col) -> std::uint32_t {
    if (bpp == 24) {
      const Bgr color{row[3 * col], row[3 * col + 1], row[3 * col + 2]};
      const std::int32_t equal = exact.Find(color);
      return equal >= 0 ? static_cast<std::uint32_t>(equal) : DeviceValueOf(device, color);
    }
    return mapped[index_at(row, col)];
  };
  const bool stream = rop == kSrcCopy && bpp == 24 && device.depth == 32 &&
                      std::int64_t{count} * h * 4 >= kStreamBytes && ActiveSimd().level != SimdLevel::kPlain;
  for (std::int32_t r = 0; r < h && count > 0; ++r) {
    const std::int64_t v = std::int64_t{y} + r;
    if (v < 0 || v >= device.height) continue;
    const std::int32_t dib_row = sy + h - 1 - r;
    const std::uint8_t* row = pixels + static_cast<std::size_t>(dib_row) * static_cast<std::size_t>(stride);
    std::uint8_t* out = device.surface.data() + static_cast<std::size_t>(v) * device.stride;
    const std::int32_t col = sx + begin, u = x + begin;
    if (rop != kSrcCopy) {
      for (std::int32_t c = 0; c < count; ++c) {
        const std::uint32_t value = value_at(row, col + c);
        StoreInRow(
            device.depth, out, u + c,
            Combine(ReadDeviceValue(device, u + c, static_cast<std::int32_t>(v)), value, rop) & Mask(device));
      }
    } else if (stream) {
      StreamWidenBgrRow(out + 4 * std::size_t(u), row + 3 * std::size_t(col), count);
    } else if (bpp == 24 && device.depth == 32) {
      WidenBgrRow(out + 4 * std::size_t(u), row + 3 * std::size_t(col), count);
    } else if (bpp == 24 && device.depth == 24) {
      std::memcpy(out + 3 * std::size_t(u), row + 3 * std::size_t(col), 3 * std::size_t(count));
    } else if (bpp == 24 && device.depth == 16) {
      StoreRun(16, out, u, count, [&](std::int32_t i) {
        const std::uint8_t* p = row + 3 * std::size_t(col + i);
        return static_cast<std::uint32_t>(((p[2] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[0] >> 3));
      });
    } else if (bpp == 8 && same_indices) {
      const std::uint8_t* in = row + col;
      std::uint8_t* to = out + u;
      for (std::int32_t i = 0; i < count; ++i)
        to[i] = in[i] < table_size ? in[i] : static_cast<std::uint8_t>(black);
    } else if (bpp == 8) {
      StoreRun(device.depth, out, u, count, [&](std::int32_t i) { return mapped[row[col + i]]; });
    } else {
      StoreRun(device.depth, out, u, count, [&](std::int32_t i) { return value_at(row, col + i); });
    }
  }
  if (stream) StreamFence();
  return h;
}

std::int32_t SetDIBitsToDevice(RDEVICE& device, std::int32_t x, std::int32_t y, std::int32_t w,
                               std::int32_t h, std::int32_t sx, std::int32_t sy, std::int32_t start_scan,
                               std::int32_t lines, const void* bits, const BitmapInfoHeader* info) noexcept {
  if (!info || start_scan != 0 || lines != info->height) return 0;
  return StretchDIBits(device, x, y, w, h, sx, sy, w, h, bits, info, kSrcCopy);
}

}  // namespace rip
