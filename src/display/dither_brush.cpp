// Dither brushes: a colour painted on a device as well as the device can show it, a solid brush
// where it shows the colour or dithers by itself, else an 8 x 8 ordered pattern.
#include "display/dither_brush.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "color/dither_render_mode.h"
#include "core/door.h"
#include "platform/device.h"
#include "rip/color_info.h"
#include "rip/display.h"

namespace rip::display {
namespace {

// The flag lies above the three colour bytes, so masking with 0xFFFFFF drops it; a colour that
// carries it is never dithered here.
constexpr std::uint32_t kPaletteColorFlag = 1u << 25;

// The 5-bit ordered table at full intensity, made once for the process.
const OrderedTables& PatternTable() {
  static const DITHERRENDERMODE* const mode = CreateDitherRenderMode(3, nullptr, 2, 100);
  if (!mode) throw std::bad_alloc();
  return OrderedDirect(*mode);
}

// Only the fourth component decides for the four-component models, full scale being 100 in one and
// 255 in the others, whatever the first three hold. Models not listed answer false and take the
// ordinary colour conversion.
bool IsBlack(const CLR_COLORSPEC& c) {
  switch (c.model) {
    case kColorModelFourChannel:
      return c.components.bytes[3] == 100;
    case kColorModelCmyk:
    case kColorModelLayer17:
      return c.components.bytes[3] == 255;
    case kColorModelRgb:
      return c.components.bytes[0] == 0 && c.components.bytes[1] == 0 && c.components.bytes[2] == 0;
    default:
      return false;
  }
}

RBRUSH* RgbPatternBrush(int r, int g, int b) {
  const OrderedTables& table = PatternTable();
  std::vector<std::uint8_t> dib(sizeof(BitmapInfoHeader) + 8 * 24, 0);
  BitmapInfoHeader header{};
  header.size = sizeof header;
  header.width = header.height = 8;
  header.planes = 1;
  header.bit_count = 24;
  std::memcpy(dib.data(), &header, sizeof header);
  // A positive height makes the bitmap bottom-up, so row k is filled from table row 7 - k and
  // table row 0 ends on top. Each cell maps a channel value to its dithered value, stored blue
  // first; 8 pixels take 24 bytes, already a multiple of four, so rows need no padding.
  for (int k = 0; k < 8; ++k) {
    for (int x = 0; x < 8; ++x) {
      const auto& block = table[7 - k][x];
      std::uint8_t* p = dib.data() + sizeof header + k * 24 + 3 * x;
      p[0] = block[b], p[1] = block[g], p[2] = block[r];
    }
  }
  return CreateDIBPatternBrush(dib.data(), false);
}

// The count of cells showing the upper of the two levels around v, and the lower level.
void Levels(int v, int count, int& level, int& upper_cells) {
  // With v = 100 and count = 6, level is 500 / 255 = 1, its neighbours stand at 51 and 102, and 64
  // * 49 / 51 gives 61 cells of level 2 and 3 of level 1. The count must be 1 to 256, so that hi
  // stays above lo.
  const int m = count - 1;
  level = v * m / 255;
  // The top level has no upper neighbour; returning here also keeps a count of 1, where m is 0,
  // from dividing by zero.
  if (level == m) {
    upper_cells = 0;
    return;
  }
  const int lo = 255 * level / m, hi = 255 * (level + 1) / m;
  // Rounding hi down can make this the full 64: v = 63 with count 5 has level 0 and hi = 63, so
  // every cell shows level 1.
  upper_cells = 64 * (v - lo) / (hi - lo);
}

}  // namespace

PaletteGeometry DevicePaletteGeometry(const RDEVICE& device) {
  PaletteGeometry g{};
  if (!(GetDeviceCaps(device, DeviceCap::kRasterCaps) & kRasterCapsPalette)) return g;
  const std::int64_t s = GetDeviceCaps(device, DeviceCap::kPaletteSize);
  // Sizes from 32 to 15998 are used as they are, larger ones become 16000 and smaller ones 0,
  // which callers read as no palette.
  g.size = 4 * s + 8 > 64000 ? 16000 : (s >= 32 ? static_cast<std::int32_t>(s) : 0);
  if (g.size == 0) return g;
  // Twenty entries are kept out of both the cube and the greys. A palette of 256 gives side 6,
  // since 216 fits in 236, and 256 - 216 - 20 = 20 greys; one of 236 leaves no greys at all.
  g.side = IntegerCubeRoot(g.size - 20);
  g.greys = std::min(g.size - g.side * g.side * g.side - 20, 256);
  return g;
}

std::int32_t IntegerCubeRoot(std::int32_t n) {
  if (n < 1) return 0;
  std::int32_t k = 0;
  while (std::int64_t{k + 1} * (k + 1) * (k + 1) <= n) ++k;
  return k;
}

RBRUSH* PalettePatternBrush(int r, int g, int b, const PaletteGeometry& geometry) {
  const bool grey = r == g && g == b;
  if (grey && geometry.greys < 1) return nullptr;
  // The colour table is 64 16-bit palette indices rather than RGB quads, which the true passed to
  // CreateDIBPatternBrush announces. Pixels hold matrix ranks, so entry i is the palette index
  // shown by the cell of rank i.
  std::vector<std::uint8_t> dib(sizeof(BitmapInfoHeader) + 64 * 2 + 64, 0);
  BitmapInfoHeader header{};
  header.size = sizeof header;
  header.width = header.height = 8;
  header.planes = 1;
  header.bit_count = 8;
  header.colors_used = header.colors_important = 64;
  std::memcpy(dib.data(), &header, sizeof header);
  std::uint16_t entries[64];
  if (grey) {
    int level = 0, cells = 0;
    Levels(r, geometry.greys, level, cells);
    // Greys start right after the cube. With side 6 and 20 greys, the value 100 has level 7 and 32
    // upper cells, so entries 0 to 31 are 224 and the others 223.
    for (int i = 0; i < 64; ++i) {
      entries[i] =
          static_cast<std::uint16_t>(geometry.side * geometry.side * geometry.side + level + (i < cells));
    }
  } else {
    std::fill(std::begin(entries), std::end(entries), std::uint16_t{0});
    // Each pass multiplies by the side before adding, so red weighs side squared, green side and
    // blue 1. For (255, 100, 0) and side 6, the first 61 entries are 5 * 36 + 2 * 6 = 192 and the
    // last three 186.
    for (int v : {r, g, b}) {
      int level = 0, cells = 0;
      Levels(v, geometry.side, level, cells);
      for (int i = 0; i < 64; ++i)
        entries[i] = static_cast<std::uint16_t>(entries[i] * geometry.side + level + (i < cells));
    }
  }
  std::memcpy(dib.data() + sizeof header, entries, sizeof entries);
  const BayerMatrix& m = Bayer8();
  for (int k = 0; k < 8; ++k) std::memcpy(dib.data() + sizeof header + sizeof entries + 8 * k, m[k], 8);
  return CreateDIBPatternBrush(dib.data(), true);
}

RBRUSH* CreateDitherBrush(const _RDISPLAY* record, RDEVICE& device, const CLR_COLORSPEC& color,
                          std::int32_t mode, WAppColorInfo& info) {
  if (mode == 1) return nullptr;
  const std::int32_t technology = GetDeviceCaps(device, DeviceCap::kTechnology);
  const bool windows_dither = record && record->windows_dither;
  const bool shortcuts = info.DisablesBrushShortcuts() == 0;
  if (shortcuts && IsBlack(color)) return CreateSolidBrush(0);
  // Mode 2 changes the conversion's last argument and also rules out a pattern further down.
  const std::uint32_t c = info.GetDeviceColor(&device, &color, mode == 2 ? 1 : 0);
  const int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
  const bool white = shortcuts && r == 255 && g == 255 && b == 255;
  const bool dither =
      !white && !(c & kPaletteColorFlag) && mode != 2 && technology == kTechnologyRasterDisplay;
  // With windows_dither set, the solid brush carries the wanted colour and the dithering is left
  // to the device.
  if (!dither || windows_dither) {
    const bool plain = technology == kTechnologyMetafile || (windows_dither && mode != 2);
    return CreateSolidBrush(plain ? c & 0xFFFFFF : c);
  }
  const PaletteGeometry geometry = DevicePaletteGeometry(device);
  const std::int32_t depth =
      GetDeviceCaps(device, DeviceCap::kPlanes) * GetDeviceCaps(device, DeviceCap::kBitsPerPixel);
  // Without a usable palette, only depths of 15 to 23 bits get the RGB pattern.
  if (geometry.size == 0 && (depth < 15 || depth >= 24)) return CreateSolidBrush(c);
  const auto edge = [](int v) { return v == 0 || v == 255; };
  // Channels at 0 or 255 sit on an end level, so a pattern would have nothing to mix.
  if (edge(r) && edge(g) && edge(b)) return CreateSolidBrush(c);
  if (geometry.size == 0) return RgbPatternBrush(r, g, b);
  RBRUSH* brush = PalettePatternBrush(r, g, b, geometry);
  // A grey on a palette without grey entries has no pattern and falls back to the solid colour.
  return brush ? brush : CreateSolidBrush(c);
}

}  // namespace rip::display

extern "C" {

RIP_API HBRUSH RIPCreateDitherBrush(const _RDISPLAY* display, HDC device, const CLR_COLORSPEC* color,
                                    int32_t mode, WAppColorInfo* color_info) {
  // The display may be null, which counts as no windows_dither. The caller owns the brush and
  // releases it through RIPDeleteBrush.
  return rip::Door<HBRUSH>(nullptr, [&]() -> HBRUSH {
    if (!device || !color || !color_info) return nullptr;
    return rip::display::CreateDitherBrush(display, *device, *color, mode, *color_info);
  });
}

RIP_API int32_t RIPPaintWithBrush(HDC device, HBRUSH brush, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!device || !brush) return 0;
    RBRUSH* old = rip::SelectBrush(*device, brush);
    // A fixed origin ties the pattern to device coordinates, so areas painted separately join
    // without a seam.
    rip::SetBrushOrigin(*device, 0, 0);
    const bool ok = rip::PatBlt(*device, x, y, width, height, rip::kPatCopy);
    // The former brush goes back even when the fill failed, so the caller's brush is not left
    // selected and can be deleted.
    rip::SelectBrush(*device, old);
    return ok ? 1 : 0;
  });
}

RIP_API void RIPDeleteBrush(HBRUSH brush) {
  rip::Door([&] { rip::DeleteBrush(brush); });
}

RIP_API int32_t RIPGetBrushKind(HBRUSH brush, uint32_t* colorref) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!brush) return 0;
    // Only a solid brush writes the colour, red in the low byte; for other kinds the caller's
    // variable stays untouched.
    if (brush->kind == RBRUSH::Kind::kSolid) {
      if (colorref)
        *colorref =
            brush->color.red | (uint32_t{brush->color.green} << 8) | (uint32_t{brush->color.blue} << 16);
      return 1;
    }
    return brush->kind == RBRUSH::Kind::kColors ? 2 : 3;
  });
}

}  // extern "C"
