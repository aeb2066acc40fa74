// The device record: its creation, capabilities, palettes, brushes, saved states and the
// values its surface stores for colours.
#include "platform/device.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/allocation.h"
#include "platform/settings.h"

namespace rip {
namespace {

// Creates memory surfaces and the one screen device, and manages the state that drawing on them
// reads. MakeMemoryDevice sets up the pixels and the colour table; SelectPalette followed by
// RealizePalette replaces table entries. DeviceValueOf and DeviceColorOf translate through that
// table on paletted surfaces, so a stored index can show another colour after a palette is
// realized. The Create functions hand out raw pointers that their Delete counterparts free, while
// a device only borrows what is selected into it.
constexpr std::int32_t kMaxSide = 32767;
// The 16 standard colours: index 4b + 2g + r at half strength for 0 to 7, silver at 8, full
// strength for 9 to 15.
Bgr StandardColor(int index) {
  // Without this case index 8 would have no bits set and come out black, like index 0.
  if (index == 8) return {192, 192, 192};
  const int level = index < 8 ? 128 : 255;
  const int bits = index < 8 ? index : index - 8;
  return {static_cast<std::uint8_t>(bits & 4 ? level : 0), static_cast<std::uint8_t>(bits & 2 ? level : 0),
          static_cast<std::uint8_t>(bits & 1 ? level : 0)};
}

}  // namespace

std::unique_ptr<RDEVICE> MakeMemoryDevice(std::int32_t width, std::int32_t height, std::int32_t depth,
                                          std::int32_t resolution) {
  const bool depth_ok = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  if (!depth_ok || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || resolution < 1) {
    return nullptr;
  }
  auto device = TryMakeUnique<RDEVICE>();
  if (!device) return nullptr;
  try {
    device->width = width;
    device->height = height;
    device->depth = depth;
    device->resolution = resolution;
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which take 8 words
    // or 32 bytes.
    device->stride = DeviceRowBytes(width, depth);
    // The product is formed in size_t because the largest surface, 32767 x 32767 at 32 bits, needs
    // 4,294,705,156 bytes, more than an int32 holds.
    device->surface.assign(static_cast<std::size_t>(device->stride) * static_cast<std::size_t>(height), 0);
    if (depth == 1) device->table = {{0, 0, 0}, {255, 255, 255}};
    if (depth == 4 || depth == 8) {
      // At 4 bits the standard colours fill the whole table; at 8 bits entries 16 to 255 stay
      // black until a palette is realized.
      device->table.assign(std::size_t{1} << depth, Bgr{0, 0, 0});
      for (int i = 0; i < 16; ++i) device->table[static_cast<std::size_t>(i)] = StandardColor(i);
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return device;
}

RDEVICE* ScreenDevice() noexcept {
  // The initializer runs once, so the settings are read on the first call only. A failure is kept
  // as well: later calls then answer null without another try.
  static RDEVICE* const screen = [] {
    std::int32_t width = 1024, height = 768, depth = 32, resolution = 96;
    try {
      if (const auto text = ReadSettingsFile(SettingsPath())) {
        // Each missing key keeps its own default. A value that is present but out of range makes
        // MakeMemoryDevice answer null instead of falling back.
        width = FindIniInt(*text, "Display", "Width").value_or(width);
        height = FindIniInt(*text, "Display", "Height").value_or(height);
        depth = FindIniInt(*text, "Display", "Depth").value_or(depth);
        resolution = FindIniInt(*text, "Display", "Resolution").value_or(resolution);
      }
    } catch (const std::bad_alloc&) {
    }
    std::unique_ptr<RDEVICE> made = MakeMemoryDevice(width, height, depth, resolution);
    if (made) made->screen = true;
    return made.release();  // lives as long as the process
  }();
  return screen;
}

std::int32_t GetDeviceCaps(const RDEVICE& device, DeviceCap cap) noexcept {
  switch (cap) {
    case DeviceCap::kWidth:
      return device.width;
    case DeviceCap::kHeight:
      return device.height;
    case DeviceCap::kResolutionX:
    case DeviceCap::kResolutionY:
      return device.resolution;
    case DeviceCap::kBitsPerPixel:
      return device.depth;
    case DeviceCap::kPlanes:
      return 1;
    case DeviceCap::kRasterCaps:
      // A 1-bit surface does not report the palette capability, although kPaletteSize gives its
      // two entries.
      return device.depth == 4 || device.depth == 8 ? kRasterCapsPalette : 0;
    case DeviceCap::kPaletteSize:
      return IsPalettedDevice(device) ? static_cast<std::int32_t>(device.table.size()) : 0;
    case DeviceCap::kTechnology:
      return kTechnologyRasterDisplay;
  }
  return 0;
}

std::uint32_t SystemButtonFaceColor() noexcept { return 0x00C0C0C0u; }

DEVICEPALETTE* CreateDevicePalette(const DEVICEPALETTE::Entry* entries, std::int32_t count) {
  if (!entries || count < 1 || count > 256) return nullptr;
  // The unique_ptr frees the palette if copying the entries throws. The entries are copied, so the
  // caller's array may go away afterwards.
  auto palette = MakeUnique<DEVICEPALETTE>();
  palette->entries.assign(entries, entries + count);
  return palette.release();
}

void DeleteDevicePalette(DEVICEPALETTE* palette) noexcept { delete palette; }

std::int32_t GetPaletteEntries(const DEVICEPALETTE* palette, std::int32_t first, std::int32_t count,
                               DEVICEPALETTE::Entry* out) noexcept {
  if (!palette) return 0;
  const auto size = static_cast<std::int32_t>(palette->entries.size());
  if (!out) return size;
  if (first < 0 || first >= size || count < 1) return 0;
  // Since first is below size, the subtraction stays positive: with 256 entries, first 250 and
  // count 10, six are copied.
  const std::int32_t n = std::min(count, size - first);
  std::copy_n(palette->entries.begin() + first, n, out);
  return n;
}

// Selecting only swaps the pointer and notes the foreground flag; the colour table stays as it is
// until RealizePalette. The previous palette is not freed, so the caller can select it again.
DEVICEPALETTE* SelectPalette(RDEVICE& device, DEVICEPALETTE* palette, bool background) noexcept {
  DEVICEPALETTE* previous = device.state.palette;
  device.state.palette = palette;
  device.realize_foreground = !background;
  return previous;
}

std::int32_t RealizePalette(RDEVICE& device) noexcept {
  const DEVICEPALETTE* palette = device.state.palette;
  if (!palette || !IsPalettedDevice(device) || !device.realize_foreground) return 0;
  // The shorter of the two lists sets the limit. A 10-entry palette on an 8-bit surface replaces
  // entries 0 to 9 and leaves the others alone; pixels already stored keep their indices and take
  // on the new colours.
  const auto n = static_cast<std::int32_t>(std::min(palette->entries.size(), device.table.size()));
  for (std::int32_t i = 0; i < n; ++i) {
    const auto& e = palette->entries[static_cast<std::size_t>(i)];
    device.table[static_cast<std::size_t>(i)] = {e.blue, e.green, e.red};
  }
  return n;
}

DeviceBrush* CreateSolidBrush(std::uint32_t colorref) {
  auto brush = MakeUnique<DeviceBrush>();
  // Red sits in the low byte and the top byte is dropped: 0x00FF8000 becomes blue 255, green 128,
  // red 0.
  brush->color = {static_cast<std::uint8_t>(colorref >> 16), static_cast<std::uint8_t>(colorref >> 8),
                  static_cast<std::uint8_t>(colorref)};
  return brush.release();
}

DeviceBrush* CreatePatternBrush(const Bgr (&cells)[8][8]) {
  auto brush = MakeUnique<DeviceBrush>();
  brush->kind = RBRUSH::Kind::kColors;
  // cells is a reference to the whole array, so sizeof covers all 64 colours, not a pointer.
  std::memcpy(brush->cells, cells, sizeof cells);
  return brush.release();
}

DeviceBrush* CreateDIBPatternBrush(const void* dib, bool palette_indices) {
  if (!dib) return nullptr;
  BitmapInfoHeader header;
  // Copying the header out avoids any demand on the alignment of dib.
  std::memcpy(&header, dib, sizeof header);
  if (header.width != 8 || header.height != 8 || header.compression != 0) return nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(dib) + header.size;
  auto brush = MakeUnique<DeviceBrush>();
  if (palette_indices) {
    if (header.bit_count != 8 || header.colors_used < 1 || header.colors_used > 256) return nullptr;
    std::uint16_t table[256];
    std::memcpy(table, bytes, 2 * std::size_t{header.colors_used});
    // In this form the colour table holds 16-bit indices, not RgbQuad entries, so the pixels begin
    // two bytes per entry further on.
    const std::uint8_t* pixels = bytes + 2 * std::size_t{header.colors_used};
    brush->kind = RBRUSH::Kind::kIndices;
    for (int k = 0; k < 8; ++k) {
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t p = pixels[k * 8 + x];
        // The first stored row is the bottom one, so k = 0 fills row 7 of the brush. A pixel
        // beyond the table takes index 0.
        brush->indices[7 - k][x] = static_cast<std::uint8_t>(p < header.colors_used ? table[p] : 0);
      }
    }
  } else {
    if (header.bit_count != 24) return nullptr;
    brush->kind = RBRUSH::Kind::kColors;
    for (int k = 0; k < 8; ++k) {
      for (int x = 0; x < 8; ++x) {
        // Eight 24-bit pixels take 24 bytes, already a whole number of 32-bit words, so the rows
        // have no padding to skip.
        const std::uint8_t* p = bytes + k * 24 + 3 * x;
        brush->cells[7 - k][x] = {p[0], p[1], p[2]};
      }
    }
  }
  return brush.release();
}

void DeleteBrush(DeviceBrush* brush) noexcept { delete brush; }

DeviceBrush* SelectBrush(RDEVICE& device, DeviceBrush* brush) noexcept {
  DeviceBrush* previous = device.state.brush;
  device.state.brush = brush;
  return previous;
}

// PatBlt reduces the distance to the origin modulo 8, negative distances included, so any position
// works as an origin. With x = 3, pattern column 0 falls on pixels 3, 11, 19 and so on.
void SetBrushOrigin(RDEVICE& device, std::int32_t x, std::int32_t y) noexcept {
  device.state.brush_x = x;
  device.state.brush_y = y;
}

std::int32_t SetStretchBltMode(RDEVICE& device, std::int32_t mode) noexcept {
  const std::int32_t previous = device.state.stretch_mode;
  device.state.stretch_mode = mode;
  return previous;
}

std::int32_t SaveDC(RDEVICE& device) {
  // The copy holds the palette and brush as bare pointers, so both must outlive the saved level if
  // it is to be restored and used.
  device.saved.push_back(device.state);
  return static_cast<std::int32_t>(device.saved.size());
}

bool RestoreDC(RDEVICE& device, std::int32_t level) noexcept {
  const auto depth = static_cast<std::int32_t>(device.saved.size());
  // With three levels saved, -1 means level 3 and -3 means level 1; 0 and -4 fail the range check
  // below.
  const std::int32_t target = level < 0 ? depth + level + 1 : level;
  if (target < 1 || target > depth) return false;
  device.state = device.saved[static_cast<std::size_t>(target - 1)];
  // The restored level is dropped together with those above it: going back to level 2 of 3 leaves
  // one saved. Pixels and the colour table are not part of the state and stay as they are.
  device.saved.resize(static_cast<std::size_t>(target - 1));
  return true;
}

std::uint32_t DeviceValueOf(const RDEVICE& device, Bgr color) noexcept {
  switch (device.depth) {
    case 16:
      return static_cast<std::uint32_t>(((color.red >> 3) << 11) | ((color.green >> 2) << 5) |
                                        (color.blue >> 3));
    case 24:
    case 32:
      return color.blue | (std::uint32_t{color.green} << 8) | (std::uint32_t{color.red} << 16);
    default:
      break;
  }
  std::uint32_t best = 0;
  // The largest possible distance is 3 x 255 x 255 = 195075, below this start value, so the first
  // entry is always taken. The strict comparison then keeps the earlier entry on a tie.
  std::int32_t best_distance = 0x30000;
  for (std::size_t i = 0; i < device.table.size(); ++i) {
    const Bgr& e = device.table[i];
    const int db = e.blue - color.blue, dg = e.green - color.green, dr = e.red - color.red;
    const std::int32_t distance = db * db + dg * dg + dr * dr;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<std::uint32_t>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

Bgr DeviceColorOf(const RDEVICE& device, std::uint32_t value) noexcept {
  switch (device.depth) {
    case 16: {
      const auto r = static_cast<std::uint8_t>((value >> 11) & 31),
                 g = static_cast<std::uint8_t>((value >> 5) & 63), b = static_cast<std::uint8_t>(value & 31);
      // Repeating the top bits in the low ones spreads 5 or 6 bits over the full byte: 31 becomes
      // 248 | 7 = 255, and 0 stays 0.
      return {static_cast<std::uint8_t>((b << 3) | (b >> 2)), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
              static_cast<std::uint8_t>((r << 3) | (r >> 2))};
    }
    case 24:
    case 32:
      return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value >> 16)};
    default:
      // An index past the end of the table reads as black.
      return value < device.table.size() ? device.table[value] : Bgr{};
  }
}

std::uint32_t ReadDeviceValue(const RDEVICE& device, std::int32_t x, std::int32_t y) noexcept {
  if (x < 0 || y < 0 || x >= device.width || y >= device.height) return 0;
  const std::uint8_t* row = device.surface.data() + static_cast<std::size_t>(y) * device.stride;
  switch (device.depth) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 lies in byte 1, shifted down by 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (row[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
    case 8:
      return row[x];
    case 16:
      return row[2 * x] | (std::uint32_t{row[2 * x + 1]} << 8);
    default: {
      const int bytes = device.depth / 8;
      std::uint32_t value = 0;
      // Three bytes are read at 32 bits too, so the fourth byte never shows up in the value.
      for (int i = 0; i < 3; ++i) value |= std::uint32_t{row[bytes * x + i]} << (8 * i);
      return value;
    }
  }
}

}  // namespace rip
