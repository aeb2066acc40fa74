// The device context: a pixel surface in memory with the state that drawing calls read (the
// colour table of a paletted surface, the selected palette and brush, the brush origin, the
// stretch mode) and the calls the display makes on it. Positions on a device run from the top
// row down; bitmaps handed to it are stored bottom row first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rip/device.h"

// A palette made for devices: entries of red, green, blue and a flag byte.
struct DEVICEPALETTE {
  struct Entry {
    std::uint8_t red, green, blue, flags;
  };
  std::vector<Entry> entries;
};

namespace rip {

struct Bgr {
  std::uint8_t blue, green, red;
  bool operator==(const Bgr&) const = default;
};

}  // namespace rip

// A brush: one colour, an 8 x 8 pattern of colours, or an 8 x 8 pattern of indices into the
// selected palette (row 0 the top row).
struct RBRUSH {
  enum class Kind { kSolid, kColors, kIndices } kind = Kind::kSolid;
  rip::Bgr color{};
  rip::Bgr cells[8][8]{};
  std::uint8_t indices[8][8]{};
};

namespace rip {
using DeviceBrush = RBRUSH;

// What SaveDC keeps.
struct DeviceState {
  DEVICEPALETTE* palette = nullptr;
  DeviceBrush* brush = nullptr;
  std::int32_t brush_x = 0, brush_y = 0;
  std::int32_t stretch_mode = 1;
};

}  // namespace rip

struct RDEVICE {
  std::int32_t width = 0, height = 0, depth = 0, resolution = 0;
  std::int32_t stride = 0;  // bytes, whole 32-bit words
  std::vector<std::uint8_t> surface;
  std::vector<rip::Bgr> table;  // the colour table of 1-, 4- and 8-bit surfaces
  rip::DeviceState state;
  std::vector<rip::DeviceState> saved;
  bool realize_foreground = false;  // the selected palette was selected in the foreground
  bool screen = false;
};

namespace rip {

// Capabilities, by the names the display asks for.
enum class DeviceCap {
  kWidth,
  kHeight,
  kResolutionX,
  kResolutionY,
  kBitsPerPixel,
  kPlanes,
  kRasterCaps,
  kPaletteSize,
  kTechnology
};
inline constexpr std::int32_t kRasterCapsPalette = 0x100;
inline constexpr std::int32_t kTechnologyRasterDisplay = 1;
inline constexpr std::int32_t kTechnologyMetafile = 5;

// Raster operations of the bitmap and pattern calls.
inline constexpr std::uint32_t kSrcCopy = 0xCC0020, kSrcAnd = 0x8800C6, kSrcPaint = 0xEE0086,
                               kSrcInvert = 0x660046, kSrcErase = 0x220326;  // destination AND NOT source
inline constexpr std::uint32_t kPatCopy = 0xF00021, kPatInvert = 0x5A0049, kBlackness = 0x42,
                               kWhiteness = 0xFF0062;

// The bitmap header of the DIB calls, followed in memory by its colour table of RGBQUAD
// entries (blue, green, red, 0).
struct BitmapInfoHeader {
  std::uint32_t size;
  std::int32_t width;
  std::int32_t height;  // positive: bottom row first
  std::uint16_t planes;
  std::uint16_t bit_count;
  std::uint32_t compression;
  std::uint32_t image_size;
  std::int32_t x_pels_per_meter;
  std::int32_t y_pels_per_meter;
  std::uint32_t colors_used;
  std::uint32_t colors_important;
};
struct RgbQuad {
  std::uint8_t blue, green, red, reserved;
};

// The bytes of a surface or bitmap row of `width` pixels of `depth` bits: whole 32-bit words.
inline std::int32_t DeviceRowBytes(std::int32_t width, std::int32_t depth) {
  return static_cast<std::int32_t>(((static_cast<std::int64_t>(width) * depth + 31) / 32) * 4);
}
// Whether the surface stores indices into its colour table (1, 4 and 8 bits).
inline bool IsPalettedDevice(const RDEVICE& device) { return device.depth <= 8; }

// A memory device; null for a depth other than 1, 4, 8, 16, 24, 32, a size outside 1 to 32767,
// a resolution below 1, or no memory.
std::unique_ptr<RDEVICE> MakeMemoryDevice(std::int32_t width, std::int32_t height, std::int32_t depth,
                                          std::int32_t resolution);
// The screen's device (kept for the process), sized by the settings file; null on failure.
RDEVICE* ScreenDevice() noexcept;

std::int32_t GetDeviceCaps(const RDEVICE& device, DeviceCap cap) noexcept;
// The system's colour of button faces, 0x00BBGGRR.
std::uint32_t SystemButtonFaceColor() noexcept;

// Palettes. GetPaletteEntries answers the count when `out` is null.
DEVICEPALETTE* CreateDevicePalette(const DEVICEPALETTE::Entry* entries, std::int32_t count);
void DeleteDevicePalette(DEVICEPALETTE* palette) noexcept;
std::int32_t GetPaletteEntries(const DEVICEPALETTE* palette, std::int32_t first, std::int32_t count,
                               DEVICEPALETTE::Entry* out) noexcept;
// Selects a palette and answers the one selected before (null at first).
DEVICEPALETTE* SelectPalette(RDEVICE& device, DEVICEPALETTE* palette, bool background) noexcept;
// Loads the selected palette, when it was selected in the foreground, into the colour table of
// a paletted surface and answers the entries loaded; 0 otherwise.
std::int32_t RealizePalette(RDEVICE& device) noexcept;

// Brushes (owned by the caller until deleted; a selected brush must stay alive while selected).
DeviceBrush* CreateSolidBrush(std::uint32_t colorref);
DeviceBrush* CreatePatternBrush(const Bgr (&cells)[8][8]);
// A pattern of a packed bottom-up 8 x 8 DIB: 24-bit colours, or (`palette_indices`) 8-bit pixels
// that pick 16-bit indices of the selected palette from the DIB's colour table. Null for
// another DIB.
DeviceBrush* CreateDIBPatternBrush(const void* dib, bool palette_indices);
void DeleteBrush(DeviceBrush* brush) noexcept;
DeviceBrush* SelectBrush(RDEVICE& device, DeviceBrush* brush) noexcept;
void SetBrushOrigin(RDEVICE& device, std::int32_t x, std::int32_t y) noexcept;
std::int32_t SetStretchBltMode(RDEVICE& device, std::int32_t mode) noexcept;

// Paints the rectangle with the selected brush; true on success (also when nothing of it lies
// on the surface), false without a brush or for an unknown operation.
bool PatBlt(RDEVICE& device, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
            std::uint32_t rop) noexcept;
// Copies the w x h block of a bottom-up DIB of 1, 4, 8 or 24 bits whose lower left corner is
// (sx, sy) to (x, y) of the device, the block's top row at y. Answers the rows given, 0 on
// failure. Only whole DIBs (start scan 0, all rows) are taken. On a paletted surface a colour
// table entry equal to the surface's entry of the same index keeps that index; other colours
// take DeviceValueOf, and indices beyond the table show black.
std::int32_t SetDIBitsToDevice(RDEVICE& device, std::int32_t x, std::int32_t y, std::int32_t w,
                               std::int32_t h, std::int32_t sx, std::int32_t sy, std::int32_t start_scan,
                               std::int32_t lines, const void* bits, const BitmapInfoHeader* info) noexcept;
// The same with a raster operation (copy, and, or, xor, destination and not source) on the
// surface's stored values; source and destination sizes must be equal (0 otherwise).
std::int32_t StretchDIBits(RDEVICE& device, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                           const void* bits, const BitmapInfoHeader* info, std::uint32_t rop) noexcept;

// Saves the selections, answering the level (1 and up); RestoreDC(level) goes back to it
// (negative: that many levels back). False for a level not saved.
std::int32_t SaveDC(RDEVICE& device);
bool RestoreDC(RDEVICE& device, std::int32_t level) noexcept;

// The value stored for a colour on the surface (the equal table entry, else the nearest by
// the sum of squared differences, first on ties) and the colour of a stored value.
std::uint32_t DeviceValueOf(const RDEVICE& device, Bgr color) noexcept;
Bgr DeviceColorOf(const RDEVICE& device, std::uint32_t value) noexcept;
std::uint32_t ReadDeviceValue(const RDEVICE& device, std::int32_t x, std::int32_t y) noexcept;

}  // namespace rip
