// Dither brushes against the 5-bit ordered rule and the palette levels worked out here.
#include "display/dither_brush.h"

#include <gtest/gtest.h>

#include "color/dither_render_mode.h"
#include "public/image_fixture.h"
#include "support/library_start.h"

namespace rip::display {
namespace {

class DitherBrushTest : public rip_test::ImageLibrary {};

using Brush = test::BrushHandle;
using Device = test::DeviceHandle;

using DitherBrushGeometry = rip::test::StartedTest;

TEST_F(DitherBrushGeometry, CubeSidesAreIntegerRoots) {
  EXPECT_EQ(IntegerCubeRoot(216), 6);
  EXPECT_EQ(IntegerCubeRoot(215), 5);
  EXPECT_EQ(IntegerCubeRoot(15980), 25);
  EXPECT_EQ(IntegerCubeRoot(0), 0);
  Device eight(RIPCreateMemoryDevice(4, 4, 8, 96)), four(RIPCreateMemoryDevice(4, 4, 4, 96));
  const PaletteGeometry g = DevicePaletteGeometry(*eight);
  EXPECT_EQ(g.size, 256);
  EXPECT_EQ(g.side, 6);
  EXPECT_EQ(g.greys, 20);
  EXPECT_EQ(DevicePaletteGeometry(*four).size, 0);  // fewer than 32 entries count as none
}

// The 5-bit ordered value of v at a cell with threshold t, full intensity.
int FiveBit(int v, int t) {
  const int q = v / 8, r = v - 8 * q;
  if (63 * r <= 8 * t) return 8 * q;
  return q < 31 ? 8 * (q + 1) : 255;
}

TEST_F(DitherBrushTest, SixteenBitDevicesGetTheFiveBitPattern) {
  WAppColorInfo* info = rip_test::TestColorInfo();
  Device device(RIPCreateMemoryDevice(16, 16, 16, 96));
  const CLR_COLORSPEC color = rip_test::Spec(kColorModelRgb, 200, 150, 100);
  Brush brush(RIPCreateDitherBrush(nullptr, device.get(), &color, 0, info));
  ASSERT_TRUE(brush);
  ASSERT_EQ(RIPGetBrushKind(brush.get(), nullptr), 2);
  const BayerMatrix& m = Bayer8();
  for (int row = 0; row < 8; ++row) {
    for (int x = 0; x < 8; ++x) {
      const Bgr cell = brush->cells[row][x];
      EXPECT_EQ(cell.blue, FiveBit(200, m[row][x]));
      EXPECT_EQ(cell.green, FiveBit(150, m[row][x]));
      EXPECT_EQ(cell.red, FiveBit(100, m[row][x]));
    }
  }
  // Painted, the device shows the cells from its origin.
  ASSERT_EQ(RIPPaintWithBrush(device.get(), brush.get(), 0, 0, 16, 16), 1);
  const Bgr c = brush->cells[3][5];
  const uint32_t want = DeviceColorOf(*device, DeviceValueOf(*device, c)).blue;
  EXPECT_EQ(RIPGetDevicePixelColor(device.get(), 13, 11) & 255, want);
  // Full and empty channels, mode 2 and deep devices paint solid; mode 1 makes nothing.
  const CLR_COLORSPEC magenta = rip_test::Spec(kColorModelRgb, 255, 0, 255);
  Brush solid(RIPCreateDitherBrush(nullptr, device.get(), &magenta, 0, info));
  uint32_t ref = 0;
  EXPECT_EQ(RIPGetBrushKind(solid.get(), &ref), 1);
  EXPECT_EQ(ref, 0xFF00FFu);
  Brush plain(RIPCreateDitherBrush(nullptr, device.get(), &color, 2, info));
  EXPECT_EQ(RIPGetBrushKind(plain.get(), &ref), 1);
  EXPECT_EQ(ref, 0xC89664u);
  EXPECT_EQ(RIPCreateDitherBrush(nullptr, device.get(), &color, 1, info), nullptr);
  Device deep(RIPCreateMemoryDevice(4, 4, 24, 96));
  Brush deep_brush(RIPCreateDitherBrush(nullptr, deep.get(), &color, 0, info));
  EXPECT_EQ(RIPGetBrushKind(deep_brush.get(), nullptr), 1);
  EXPECT_EQ(RIPCreateDitherBrush(nullptr, nullptr, &color, 0, info), nullptr);
  EXPECT_EQ(RIPCreateDitherBrush(nullptr, device.get(), &color, 0, nullptr), nullptr);
}

TEST_F(DitherBrushTest, PalettedDevicesGetCubeAndGrayLevels) {
  WAppColorInfo* info = rip_test::TestColorInfo();
  Device device(RIPCreateMemoryDevice(8, 8, 8, 96));
  const BayerMatrix& m = Bayer8();
  // The bitmap's bottom row holds matrix row 0, so the brush's top row shows row 7.
  // Grey 128 over 20 greys: level 9 (index 225), level 10 (226) in the 36 cells below 36.
  const CLR_COLORSPEC grey = rip_test::Spec(kColorModelRgb, 128, 128, 128);
  Brush brush(RIPCreateDitherBrush(nullptr, device.get(), &grey, 0, info));
  ASSERT_EQ(RIPGetBrushKind(brush.get(), nullptr), 3);
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(brush->indices[row][x], m[7 - row][x] < 36 ? 226 : 225);
  // A colour: each channel's level over the side 6 cube (v 100: level 1, lo 51, hi 102, 61
  // upper cells).
  const CLR_COLORSPEC color = rip_test::Spec(kColorModelRgb, 100, 100, 51);
  Brush cube(RIPCreateDitherBrush(nullptr, device.get(), &color, 0, info));
  for (int row = 0; row < 8; ++row) {
    for (int x = 0; x < 8; ++x) {
      const int up = m[7 - row][x] < 61 ? 1 : 0;
      EXPECT_EQ(cube->indices[row][x], 36 * 1 + 6 * (1 + up) + (1 + up));
    }
  }
  // With the Windows-dither flag the device dithers a solid brush itself.
  _RDISPLAY* display = RIPInitializeDisplayEx(device.get());
  RIPSetWindowsDither(display, 1);
  Brush solid(RIPCreateDitherBrush(display, device.get(), &color, 0, info));
  EXPECT_EQ(RIPGetBrushKind(solid.get(), nullptr), 1);
  RIPShutdownDisplay(display);
}

}  // namespace
}  // namespace rip::display
