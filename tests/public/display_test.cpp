// The display onto memory devices, read back and held to models worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "image_fixture.h"
#include "rip/rip.h"

namespace {

using rip_test::Device;
using rip_test::Display;
using rip_test::Image;
using rip_test::Spec;

constexpr int32_t kW = 300, kH = 200;  // several tiles each way

// An RGB image whose lower rows are written pixel by pixel and whose upper rows stay the solid
// fill colour, with its model (rows bottom first, blue, green, red).
struct RgbPicture {
  Image image;
  std::vector<uint8_t> model;
};

RgbPicture MakeRgbPicture(uint32_t seed) {
  RgbPicture p;
  // The components are in storage order, so this is blue 10, green 200, red 90, the same three
  // bytes the loop below repeats through the model.
  const CLR_COLORSPEC fill = Spec(kColorModelRgb, 10, 200, 90);
  p.image.reset(RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, kImageStorageTiled, &fill, 0));
  p.model.resize(size_t(kW) * kH * 3);
  for (size_t i = 0; i < p.model.size(); i += 3) {
    p.model[i] = 10, p.model[i + 1] = 200, p.model[i + 2] = 90;
  }
  // Rows 0 to 119 get random bytes and rows 120 to 199 keep the fill, so one picture covers both
  // written pixels and pixels known only by their colour.
  const int32_t rows = 120;
  // The buffer has padded rows while the model is packed at kW * 3 bytes a row, so the rows are
  // copied one at a time.
  const uint32_t stride = rip_test::Stride(24, kW);
  std::vector<uint8_t> buffer = rip_test::RandomBytes(size_t(stride) * rows, seed);
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(&p.model[size_t(y) * kW * 3], &buffer[size_t(y) * stride], kW * 3);
  EXPECT_EQ(RIPSetImageData(p.image.get(), 0, 0, kW, rows, stride, buffer.data(), 0), 1);
  return p;
}

uint32_t ColorAt(const std::vector<uint8_t>& model, int32_t x, int32_t y) {  // y from the bottom
  // The result has blue in the low byte and red in the third, the layout RIPGetDevicePixelColor is
  // compared with. The fill colour 10, 200, 90 becomes 0x5AC80A.
  const uint8_t* p = &model[(size_t(y) * kW + size_t(x)) * 3];
  return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

class DisplayTest : public rip_test::ImageLibrary {};

TEST_F(DisplayTest, RgbImageShowsItsOwnPixelsOnDirectDevices) {
  const RgbPicture picture = MakeRgbPicture(7);
  for (int32_t depth : {24, 32}) {
    // The device is larger than the picture by 20 columns and 10 rows, which leaves a margin that
    // the display must not touch.
    Device device(RIPCreateMemoryDevice(kW + 20, kH + 10, depth, 96));
    ASSERT_TRUE(device);
    Display display(RIPInitializeDisplayEx(device.get()));
    ASSERT_TRUE(display);
    EXPECT_EQ(display->depth, depth);
    EXPECT_EQ(RIPGetRenderMode(display.get()), 1);
    // Both edges of a rectangle are included, hence the - 1: columns 5 to 304 and rows 3 to 202
    // hold exactly 300 x 200 pixels, so nothing is scaled.
    const RRECT dst{5, 3, 5 + kW - 1, 3 + kH - 1};
    EXPECT_NE(RIPDisplayImageRect(display.get(), device.get(), picture.image.get(), &dst, nullptr), 0);
    for (int32_t j = 0; j < kH; ++j) {
      for (int32_t i = 0; i < kW; ++i) {
        // Device rows run down from the top and image rows up from the bottom, so row j shows
        // image row kH - 1 - j. Row 0 shows row 199, a fill row, and row 80 shows row 119, the
        // first random one.
        ASSERT_EQ(RIPGetDevicePixelColor(device.get(), 5 + i, 3 + j), ColorAt(picture.model, i, kH - 1 - j))
            << depth << " " << i << "," << j;
      }
    }
    EXPECT_EQ(RIPGetDevicePixelColor(device.get(), 0, 0), 0u);  // outside the clip nothing is painted
  }
}

TEST_F(DisplayTest, SixteenBitDeviceKeepsTheHighBitsWithoutDither) {
  const RgbPicture picture = MakeRgbPicture(8);
  Device device(RIPCreateMemoryDevice(kW, kH, 16, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  ASSERT_TRUE(display);
  const RRECT dst{0, 0, kW - 1, kH - 1};
  ASSERT_NE(RIPDisplayImageRect(display.get(), device.get(), picture.image.get(), &dst, nullptr), 0);
  int32_t stride = 0;
  // The surface is read directly, since the test is about the stored 16-bit value and not a colour
  // expanded from it.
  const uint8_t* surface = RIPGetDeviceSurface(device.get(), &stride);
  for (int32_t j = 0; j < kH; j += 7) {
    for (int32_t i = 0; i < kW; ++i) {
      const uint32_t c = ColorAt(picture.model, i, kH - 1 - j);
      // Five bits of red, six of green and five of blue are kept by cutting off the low bits. For
      // 0x5AC80A that is 11, 50 and 1, packed as 0x5E41; a dithered pixel could differ from this.
      const uint32_t want = ((c >> 19 & 31) << 11) | ((c >> 10 & 63) << 5) | (c >> 3 & 31);
      // Each pixel is two bytes, low byte first, at offset 2 * i of its row.
      const uint32_t got =
          surface[size_t(j) * stride + 2 * i] | (uint32_t(surface[size_t(j) * stride + 2 * i + 1]) << 8);
      ASSERT_EQ(got, want) << i << "," << j;
    }
  }
}

TEST_F(DisplayTest, PalettedDeviceGetsTheCubeIndicesOfTheRealizedPalette) {
  const RgbPicture picture = MakeRgbPicture(9);
  Device device(RIPCreateMemoryDevice(kW, kH, 8, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  ASSERT_TRUE(display);
  EXPECT_EQ(RIPIsDisplayPaletted(display.get()), 1);
  // A paletted device starts in mode 3. The test changes to mode 1 further down, because the index
  // of a pixel can be worked out from its colour alone only when no dither is applied.
  EXPECT_EQ(RIPGetRenderMode(display.get()), 3);
  // The 236 entries are a cube of 6 x 6 x 6 = 216 colours and 20 more for the greys.
  EXPECT_EQ(RIPRealizePalette(display.get(), device.get(), nullptr), 236);
  ASSERT_EQ(RIPSetRenderMode(display.get(), 1), 1);
  // The device's colour table is the display palette now: a cube, then greys.
  std::vector<uint8_t> table(256 * 3);
  ASSERT_EQ(RIPGetDeviceColorTable(device.get(), table.data(), 256), 256);
  // Entry 215 is the last of the cube, 36 * 5 + 6 * 5 + 5, where all three channels are at their
  // top step.
  EXPECT_EQ(table[3 * 215 + 2], 255);
  const RRECT dst{0, 0, kW - 1, kH - 1};
  ASSERT_NE(RIPDisplayImageRect(display.get(), device.get(), picture.image.get(), &dst, nullptr), 0);
  int32_t stride = 0;
  const uint8_t* surface = RIPGetDeviceSurface(device.get(), &stride);
  for (int32_t j = 0; j < kH; ++j) {
    for (int32_t i = 0; i < kW; ++i) {
      const uint32_t c = ColorAt(picture.model, i, kH - 1 - j);
      const int b = c & 255, g = (c >> 8) & 255, r = (c >> 16) & 255;
      // Random pixels with three equal bytes are skipped, because the cube formula below does not
      // describe them.
      if (b == g && g == r) continue;  // greys take the nearest grey entry
      // Dividing by 43 maps 0 to 255 onto the steps 0 to 5. The fill colour, red 90, green 200 and
      // blue 10, gives steps 2, 4 and 0, so index 72 + 24 + 0 = 96.
      ASSERT_EQ(surface[size_t(j) * stride + i], 36 * (r / 43) + 6 * (g / 43) + b / 43) << i << "," << j;
    }
  }
}

TEST_F(DisplayTest, GrayImageTakesTheChannelColouring) {
  Image grey(RIPCreateImageEx(kImageGray8, 40, 30, 72, 72, kImageStorageOneBlock, nullptr, 0));
  const uint32_t stride = rip_test::Stride(8, 40);
  std::vector<uint8_t> bytes = rip_test::RandomBytes(size_t(stride) * 30, 3);
  ASSERT_EQ(RIPSetImageData(grey.get(), 0, 0, 40, 30, stride, bytes.data(), 0), 1);
  Device device(RIPCreateMemoryDevice(40, 30, 24, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  const RRECT dst{0, 0, 39, 29};
  for (CHANNELCOLORING coloring : {kChannelColoringGray, kChannelColoringRed, kChannelColoringCyan}) {
    // The colouring is set straight in the display record and read at the next display call, so
    // one record and one device serve all three passes; each pass paints over the whole device.
    display->channel_coloring = coloring;
    ASSERT_NE(RIPDisplayImageRect(display.get(), device.get(), grey.get(), &dst, nullptr), 0);
    for (int32_t j = 0; j < 30; ++j) {
      for (int32_t i = 0; i < 40; ++i) {
        // The source bytes are stored bottom row first, so device row 0 is compared with row 29 of
        // the buffer.
        const uint32_t v = bytes[size_t(29 - j) * stride + i];
        // Take v = 0x40. Red gives 0x400000. Cyan holds green and blue full and lets v drive red,
        // 0x40FFFF, so 0 is pure cyan and 255 is white. Grey repeats the byte by multiplying,
        // 0x404040.
        const uint32_t want = coloring == kChannelColoringRed    ? v << 16
                              : coloring == kChannelColoringCyan ? (v << 16) | 0xFFFF
                                                                 : v * 0x010101u;
        ASSERT_EQ(RIPGetDevicePixelColor(device.get(), i, j), want) << coloring;
      }
    }
  }
}

TEST_F(DisplayTest, ChannelMaskTintsTheBands) {
  const RgbPicture picture = MakeRgbPicture(11);
  Device device(RIPCreateMemoryDevice(kW, kH, 32, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  // With one band selected the others show as 0 and the band keeps its own colour instead of
  // turning grey: 0x5AC80A must appear as 0x5A0000.
  display->channel_mask = kDisplayChannel2;  // red alone
  const RRECT dst{0, 0, kW - 1, kH - 1};
  ASSERT_NE(RIPDisplayImageRect(display.get(), device.get(), picture.image.get(), &dst, nullptr), 0);
  for (int32_t j = 0; j < kH; j += 5) {
    for (int32_t i = 0; i < kW; i += 3) {
      ASSERT_EQ(RIPGetDevicePixelColor(device.get(), i, j),
                ColorAt(picture.model, i, kH - 1 - j) & 0xFF0000u);
    }
  }
}

TEST_F(DisplayTest, ClipOutsideTheDestinationGetsTheBackground) {
  Image image(RIPCreateImageEx(kImageRgb24, 10, 10, 72, 72, kImageStorageOneBlock, nullptr, 0));
  Device device(RIPCreateMemoryDevice(40, 40, 24, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  // The record keeps its background as blue, green, red, so these bytes read back as 0x332211. The
  // length of 3 leaves out the string's terminator.
  std::memcpy(display->background, "\x11\x22\x33", 3);
  // Both rectangles are in device coordinates with the top row first. The destination is 10 x 10,
  // the size of the image, and lies wholly inside the clip.
  const RRECT clip{2, 2, 30, 30}, dst{10, 12, 19, 21};
  ASSERT_NE(RIPDisplay(nullptr, display.get(), device.get(), image.get(), nullptr, &clip, &dst, nullptr), 0);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      const bool in_clip = x >= 2 && x <= 30 && y >= 2 && y <= 30;
      const bool in_dst = x >= 10 && x <= 19 && y >= 12 && y <= 21;
      // Three zones are told apart: (15,15) shows the black image, (5,5) is in the clip beside it
      // and takes the background, and (35,35) is outside the clip and keeps the device's initial
      // 0.
      const uint32_t want = in_dst ? 0u : in_clip ? 0x332211u : 0u;
      ASSERT_EQ(RIPGetDevicePixelColor(device.get(), x, y), want) << x << "," << y;
    }
  }
  // An empty source paints the whole clip and answers 1.
  const RRECT empty{0, 5, -1, 0};
  EXPECT_EQ(RIPDisplay(nullptr, display.get(), device.get(), image.get(), nullptr, &clip, &dst, &empty), 1);
  // This pixel lies inside the destination and was black after the first call, so finding the
  // background here proves that the second call painted it.
  EXPECT_EQ(RIPGetDevicePixelColor(device.get(), 12, 14), 0x332211u);
}

TEST_F(DisplayTest, ReductionAndEnlargementMapTheSourceRectangle) {
  Image image(RIPCreateImageEx(kImageRgb24, 4, 4, 72, 72, kImageStorageOneBlock, nullptr, 0));
  std::vector<uint8_t> bytes(size_t(rip_test::Stride(24, 4)) * 4, 0);
  // Each pixel gets its own red value, 16 times its number from 0 to 15, so the colour on the
  // device tells which source pixel it came from. A row of four 24-bit pixels is 12 bytes.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) bytes[size_t(y) * 12 + 3 * x + 2] = uint8_t(16 * (4 * y + x));
  ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, 4, 4, 12, bytes.data(), 0), 1);
  Device device(RIPCreateMemoryDevice(16, 16, 24, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  const RRECT dst{0, 0, 15, 15};
  ASSERT_NE(RIPDisplayImageRect(display.get(), device.get(), image.get(), &dst, nullptr), 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Four pixels become sixteen, so each source pixel fills a 4 x 4 block and rows are flipped.
      // Device pixel (5,2) comes from column 1 of row 3, number 13, and shows red 208.
      const int sx = x / 4, sy = 3 - y / 4;
      ASSERT_EQ(RIPGetDevicePixelColor(device.get(), x, y), uint32_t(16 * (4 * sy + sx)) << 16)
          << x << "," << y;
    }
}

TEST_F(DisplayTest, RenderModesFollowTheDevice) {
  Device deep(RIPCreateMemoryDevice(8, 8, 32, 96)), paletted(RIPCreateMemoryDevice(8, 8, 8, 96));
  Display direct(RIPInitializeDisplayEx(deep.get())), indexed(RIPInitializeDisplayEx(paletted.get()));
  ASSERT_TRUE(direct && indexed);
  // The call succeeds although the mode asked for is not the one kept, so a caller who needs the
  // real mode has to read it back.
  EXPECT_EQ(RIPSetRenderMode(direct.get(), 6), 1);
  EXPECT_EQ(RIPGetRenderMode(direct.get()), 1);  // stored as nearest on direct colour
  EXPECT_EQ(RIPSetRenderMode(indexed.get(), 4), 0);
  EXPECT_EQ(RIPGetRenderMode(indexed.get()), 3);  // a refused mode keeps the one in force
  // These values lie just outside the modes 1 to 6, or below zero, and are refused even on the
  // paletted device.
  for (int32_t bad : {0, 7, -1}) EXPECT_EQ(RIPSetRenderMode(indexed.get(), bad), 0);
  EXPECT_EQ(RIPGetDitherRenderMode(nullptr), 0);
  // The dither record inside the display can be asked directly and agrees with the mode that the
  // display itself reports.
  EXPECT_EQ(RIPGetDitherRenderMode(indexed->dither_render_mode), 3);
  // A 24-bit device has a library palette but no device palette.
  EXPECT_NE(direct->palette, nullptr);
  EXPECT_EQ(RIPIsDisplayPaletted(direct.get()), 0);
  // With no device palette there is nothing to realize, and the count of 0 is the normal answer
  // here.
  EXPECT_EQ(RIPRealizePalette(direct.get(), deep.get(), nullptr), 0);
  // The 0 is not a refusal: the getter below reports 1 afterwards. The render mode read in between
  // is still 1, so turning this on leaves it alone.
  EXPECT_EQ(RIPSetWindowsDither(direct.get(), 1), 0);
  EXPECT_EQ(RIPSelectPaletteInDC(direct.get(), deep.get()), nullptr);
  EXPECT_EQ(RIPGetRenderMode(direct.get()), 1);
  EXPECT_EQ(RIPGetWindowsDither(direct.get()), 1);
  // Without a device the record describes the screen's device, which is never deleted.
  Display screen(RIPInitializeDisplay());
  ASSERT_TRUE(screen);
  int32_t width = 0, depth = 0;
  // The size and depth asked of the screen device itself are the reference, so the test holds on
  // any machine.
  ASSERT_EQ(RIPGetDeviceSize(RIPGetScreenDevice(), &width, nullptr, &depth), 1);
  EXPECT_EQ(screen->horizontal_size, width);
  EXPECT_EQ(screen->depth, depth);
  RIPDeleteDevice(RIPGetScreenDevice());
  // A second successful query shows that the deletion request just above had no effect on the
  // shared screen device.
  EXPECT_EQ(RIPGetDeviceSize(RIPGetScreenDevice(), &width, nullptr, nullptr), 1);
}

TEST_F(DisplayTest, AlternatePalettes) {
  Device device(RIPCreateMemoryDevice(8, 8, 8, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  // Null for both palettes clears what initialization had set up: the library palette and the
  // device palette are both gone afterwards.
  EXPECT_EQ(RIPSetAlternatePalette(display.get(), nullptr, 1, nullptr, 1), 1);
  EXPECT_EQ(display->palette, nullptr);
  EXPECT_EQ(RIPGetCurrentPalette(display.get()), nullptr);
  // A library palette of its own gets a device palette made from it.
  RPALETTE* palette = RIPCreatePalette(kPaletteColor, 20);
  // Each entry has three different values, so the table read back later shows both the order of
  // the entries and the order of the bytes within one.
  for (int i = 0; i < 20; ++i) palette->entries[i] = {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)};
  EXPECT_EQ(RIPSetAlternatePalette(display.get(), palette, 1, nullptr, 1), 1);
  HPALETTE made = RIPGetCurrentPalette(display.get());
  ASSERT_NE(made, nullptr);
  // The count follows the palette in use, here 20 entries and not the 236 of the default one.
  EXPECT_EQ(RIPRealizePalette(display.get(), device.get(), nullptr), 20);
  std::vector<uint8_t> table(256 * 3);
  RIPGetDeviceColorTable(device.get(), table.data(), 256);
  // The last entry is the one checked, built as 19, 38, 57. Its first and third bytes show that
  // the whole palette reached the device in the same byte order.
  EXPECT_EQ(table[3 * 19 + 0], 19);
  EXPECT_EQ(table[3 * 19 + 2], 57);
  // Resetting replaces the custom palette by one of the display type and gives the record a device
  // palette again.
  RIPResetPalette(display.get());
  EXPECT_EQ(RIPGetPaletteType(display->palette), kPaletteDisplay);
  EXPECT_NE(RIPGetCurrentPalette(display.get()), nullptr);
}

TEST_F(DisplayTest, BadInputAnswersFailure) {
  Image image(RIPCreateImageEx(kImageRgb24, 10, 10, 72, 72, kImageStorageOneBlock, nullptr, 0));
  Device device(RIPCreateMemoryDevice(10, 10, 24, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  // The second rectangle has its right edge at 2 and its left at 5, so it has no width and must be
  // refused as a destination.
  const RRECT dst{0, 0, 9, 9}, backwards{5, 0, 2, 9};
  EXPECT_EQ(RIPDisplayImageRect(nullptr, device.get(), image.get(), &dst, nullptr), 0);
  EXPECT_EQ(RIPDisplayImageRect(display.get(), nullptr, image.get(), &dst, nullptr), 0);
  EXPECT_EQ(RIPDisplayImageRect(display.get(), device.get(), nullptr, &dst, nullptr), 0);
  EXPECT_EQ(RIPDisplayImageRect(display.get(), device.get(), image.get(), nullptr, nullptr), 0);
  EXPECT_EQ(RIPDisplayImageRect(display.get(), device.get(), image.get(), &backwards, nullptr), 0);
  // The fifth argument is the alpha image. Here it is a 24-bit RGB image, which is not accepted as
  // one.
  EXPECT_EQ(RIPDisplay(nullptr, display.get(), device.get(), image.get(), image.get(), &dst, &dst, nullptr),
            0);
  // These devices are refused for a depth of 12 bits and for a width of 0; both answers are null,
  // so there is nothing to delete.
  EXPECT_EQ(RIPCreateMemoryDevice(10, 10, 12, 96), nullptr);
  EXPECT_EQ(RIPCreateMemoryDevice(0, 10, 8, 96), nullptr);
  EXPECT_EQ(RIPShutdownDisplay(nullptr), 0);
  EXPECT_EQ(RIPGetRenderMode(nullptr), 0);
  EXPECT_EQ(RIPIsDisplayPaletted(nullptr), 0);
  EXPECT_EQ(RIPRealizePalette(nullptr, device.get(), nullptr), 0);
  EXPECT_EQ(RIPSelectPaletteInDC(nullptr, device.get()), nullptr);
  // Unlike the calls around it, this one answers 1 for a null display, so its result cannot be
  // used to detect a missing record.
  EXPECT_EQ(RIPSetAlternatePalette(nullptr, nullptr, 0, nullptr, 0), 1);
  RIPDeleteDevice(nullptr);
}

TEST_F(DisplayTest, CheckerboardPhases) {
  // All three channels of a colour are equal, so reading one byte is enough: 1 is the first
  // colour, 2 the second and 0 a pixel that was not painted.
  const CLR_COLORSPEC first = Spec(kColorModelRgb, 1, 1, 1), second = Spec(kColorModelRgb, 2, 2, 2);
  Image image(RIPCreateImageEx(kImageRgb24, 64, 64, 72, 72, kImageStorageOneBlock, nullptr, 0));
  auto blue = [&](int x, int y) {
    CLR_COLORSPEC out{};
    RIPGetPixelAt(&out, nullptr, image.get(), x, y);
    // Byte 0 of an RGB colour is its blue.
    return out.components.bytes[0];
  };
  // The plain form phases from the painted corner, so (10, 6) holds the first colour...
  ASSERT_EQ(RIPCheckerBoard(image.get(), 10, 6, 30, 30, 0, 0, &first, &second, nullptr), 1);
  EXPECT_EQ(blue(10, 6), 1);
  // Squares are 8 pixels wide, counted from (10,6). Pixel (17,13) is 7 and 7 away and still in the
  // first square; 8 away on one axis changes the colour, and 8 away on both changes it back.
  EXPECT_EQ(blue(17, 13), 1);
  EXPECT_EQ(blue(18, 6), 2);
  EXPECT_EQ(blue(10, 14), 2);
  EXPECT_EQ(blue(18, 14), 1);
  EXPECT_EQ(blue(9, 6), 0);  // outside the rectangle
  // ... origin 4 moves it half a square left ...
  ASSERT_EQ(RIPCheckerBoard(image.get(), 10, 6, 30, 30, 4, 0, &first, &second, nullptr), 1);
  // The origin is added to the distance from the corner: 13 - 10 + 4 = 7 stays in the first
  // square, and 14 - 10 + 4 = 8 begins the next.
  EXPECT_EQ(blue(13, 6), 1);
  EXPECT_EQ(blue(14, 6), 2);
  // ... while the coverage form phases from the image's own pixels.
  Image coverage(RIPCreateImageEx(kImageSoftMask8, 64, 64, 72, 72, kImageStorageOneBlock, nullptr, 0));
  ASSERT_EQ(
      RIPCheckerBoardEx(image.get(), coverage.get(), nullptr, 10, 6, 30, 30, 0, 0, &first, &second, nullptr),
      1);
  EXPECT_EQ(blue(10, 6), 2);  // column 10 lies in the second square of row 0
  // Column 16 is in the third square, an even count away from the start, so the first colour
  // returns; going down to row 8 in the next line moves one square on the other axis and swaps it.
  EXPECT_EQ(blue(16, 6), 1);
  EXPECT_EQ(blue(16, 8), 2);
  // A coverage of 255 keeps the pixel; 128 blends.
  const CLR_COLORSPEC full = Spec(kColorModelGray, 255), half = Spec(kColorModelGray, 128);
  // Coverage here is the weight of the pixel already in the image, not of the new paint: 255
  // leaves the old value and 0 replaces it.
  Image keep(RIPCreateImageEx(kImageSoftMask8, 64, 64, 72, 72, kImageStorageOneBlock, &full, 0));
  Image blend(RIPCreateImageEx(kImageSoftMask8, 64, 64, 72, 72, kImageStorageOneBlock, &half, 0));
  // White is passed for both squares in the next calls, so the phase of the board has no bearing
  // on the expected values.
  const CLR_COLORSPEC white = Spec(kColorModelRgb, 255, 255, 255);
  ASSERT_EQ(RIPCheckerBoardEx(image.get(), keep.get(), nullptr, 0, 0, 64, 64, 0, 0, &white, &white, nullptr),
            1);
  EXPECT_EQ(blue(16, 6), 1);
  ASSERT_EQ(RIPCheckerBoardEx(image.get(), blend.get(), nullptr, 0, 0, 64, 64, 0, 0, &white, &white, nullptr),
            1);
  // The old value 1 weighs 128 and white weighs the remaining 127. With 127 added to round to
  // nearest, the sum is 128 + 32385 + 127 = 32640, and dividing by 255 gives 128.
  EXPECT_EQ(blue(16, 6), (1 * 128 + 255 * 127 + 127) / 255);
  // Outside the image's clip nothing changes; a null colour fails.
  const RRECT clip{0, 63, 5, 0};
  RIPSetClipRect(nullptr, image.get(), &clip);
  const uint8_t before = blue(20, 20);
  EXPECT_EQ(RIPCheckerBoard(image.get(), 20, 20, 8, 8, 0, 0, &second, &second, nullptr), 1);
  EXPECT_EQ(blue(20, 20), before);
  EXPECT_EQ(RIPCheckerBoard(image.get(), 0, 0, 8, 8, 0, 0, nullptr, &second, nullptr), 0);
}

// On every type the checkerboard paints: the plain squares hold the pixel of an image filled
// with the same colour (1-bit and four 16-bit channels take fixed bytes: all set on the first
// square, all clear on the second), and under a coverage of every weight a tiled image ends
// with the bytes of one block.
TEST_F(DisplayTest, CheckerboardOnEveryTypeMatchesTheFillAndOneBlock) {
  struct Case {
    IMAGETYPE type;
    uint32_t bits;
  };
  const Case cases[] = {{kImageRgb24, 24},   {kImageCmyk32, 32},  {kImageGray8, 8},  {kImageBlackWhite1, 1},
                        {kImagePaletted, 8}, {kImageLab24, 24},   {kImageRgb48, 48}, {kImageCmyk64, 64},
                        {kImageGray16, 16},  {kImageSoftMask8, 8}};
  const CLR_COLORSPEC first = Spec(kColorModelRgb, 30, 160, 220), second = Spec(kColorModelRgb, 250, 20, 70);
  // The handle is declared before the images made from the palette, so it outlives them all.
  rip::test::PaletteHandle palette(RIPCreatePalette(kPaletteDisplay, 0));
  ASSERT_TRUE(palette);
  // Paletted images have a creation call of their own that needs the palette; this hides the
  // difference, so the loop below treats every type alike.
  auto make = [&](const Case& c, IMAGESTORAGE storage, const CLR_COLORSPEC* fill) {
    return Image(c.type == kImagePaletted
                     ? RIPCreatePalettedImageEx(palette.get(), kW, kH, 8, 1, 72, 72, storage, fill, 0)
                     : RIPCreateImageEx(c.type, kW, kH, 72, 72, storage, fill, 0));
  };
  auto bytes_of = [&](_rimage* image, uint32_t bits) {
    std::vector<uint8_t> out(std::size_t(rip_test::Stride(bits, kW)) * kH);
    EXPECT_EQ(RIPGetImageData(image, 0, 0, kW, kH, out.data()), 1);
    return out;
  };
  // One random coverage serves every type. The generator is given a seed, so a failing run can be
  // repeated with the same weights.
  const std::vector<uint8_t> weights = rip_test::RandomBytes(std::size_t(rip_test::Stride(8, kW)) * kH, 5);
  Image coverage(RIPCreateImageEx(kImageSoftMask8, kW, kH, 72, 72, kImageStorageTiled, nullptr, 0));
  ASSERT_EQ(RIPSetImageData(coverage.get(), 0, 0, kW, kH, rip_test::Stride(8, kW), weights.data(), kRopCopy),
            1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // At 1 bit a pixel the division gives 0, so it is raised to 1 to keep the byte arithmetic
    // below valid.
    const uint32_t pixel_bytes = std::max<uint32_t>(1, c.bits / 8);
    Image plain = make(c, kImageStorageTiled, nullptr);
    ASSERT_TRUE(plain);
    ASSERT_EQ(RIPCheckerBoard(plain.get(), 0, 0, kW, kH, 0, 0, &first, &second, nullptr), 1);
    const std::vector<uint8_t> painted = bytes_of(plain.get(), c.bits);
    std::array<std::vector<uint8_t>, 2> square;
    for (int s = 0; s < 2; ++s) {
      if (c.type == kImageBlackWhite1 || c.type == kImageCmyk64) {
        square[s].assign(pixel_bytes, s == 0 ? 0xFF : 0);
      } else {
        // An image filled with the same colour is the model. The fill and the checkerboard must
        // convert the colour alike, so no converted value has to be written down here.
        Image filled = make(c, kImageStorageOneBlock, s == 0 ? &first : &second);
        ASSERT_TRUE(filled);
        square[s] = bytes_of(filled.get(), c.bits);
        // The buffer is cut to its first pixel, which stands for the whole image because the fill
        // is a single colour.
        square[s].resize(pixel_bytes);
      }
    }
    // The steps 7 and 5 share no factor with the square size 8, so the samples fall on every
    // offset within a square, its edges included, without visiting every pixel.
    for (int32_t y = 0; y < kH; y += 7) {
      for (int32_t x = 0; x < kW; x += 5) {
        // The colour alternates with the sum of the square numbers, and the last bit of the
        // exclusive or gives the same result. (10,7) is square 1,0 and takes the second colour;
        // (10,14) is square 1,1 and takes the first.
        const int s = ((x >> 3) ^ (y >> 3)) & 1;
        const uint8_t* p = &painted[std::size_t(y) * rip_test::Stride(c.bits, kW)];
        if (c.bits == 1) {
          // The leftmost pixel is the top bit of its byte: pixel 10 is in byte 1, shifted down by
          // 5.
          ASSERT_EQ((p[x / 8] >> (7 - x % 8)) & 1, s == 0 ? 1 : 0) << x << "," << y;
        } else {
          ASSERT_EQ(std::vector<uint8_t>(p + x * pixel_bytes, p + (x + 1) * pixel_bytes), square[s])
              << x << "," << y;
        }
      }
    }
    // Both images start from the same random bytes, so what shows through the coverage is equal
    // too and a difference can come only from the storage.
    const std::vector<uint8_t> start =
        rip_test::RandomBytes(std::size_t(rip_test::Stride(c.bits, kW)) * kH, 9);
    Image tiled = make(c, kImageStorageTiled, nullptr), block = make(c, kImageStorageOneBlock, nullptr);
    for (_rimage* image : {tiled.get(), block.get()}) {
      ASSERT_EQ(RIPSetImageData(image, 0, 0, kW, kH, rip_test::Stride(c.bits, kW), start.data(), kRopCopy),
                1);
      // The rectangle starts at (3,2), ends short of the far edges and has origins 5 and 1, so its
      // squares line up with neither the image nor its bytes, and a border is left that must not
      // change.
      ASSERT_EQ(RIPCheckerBoardEx(image, coverage.get(), nullptr, 3, 2, kW - 9, kH - 5, 5, 1, &first, &second,
                                  nullptr),
                1);
    }
    EXPECT_EQ(bytes_of(tiled.get(), c.bits), bytes_of(block.get(), c.bits));
    // Without this the comparison above would also pass if the call had painted nothing in either
    // image.
    EXPECT_NE(bytes_of(tiled.get(), c.bits), start);
  }
}

TEST_F(DisplayTest, AlphaShowsTheCheckerboard) {
  Image image(RIPCreateImageEx(kImageRgb24, 32, 32, 72, 72, kImageStorageOneBlock, nullptr, 0));
  // An alpha of 0 makes the image fully transparent, so every device pixel shows the board and
  // none of the picture.
  const CLR_COLORSPEC clear = Spec(kColorModelGray, 0);
  Image alpha(RIPCreateImageEx(kImageSoftMask8, 32, 32, 72, 72, kImageStorageOneBlock, &clear, 0));
  Device device(RIPCreateMemoryDevice(32, 32, 24, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  const RRECT dst{0, 0, 31, 31};
  ASSERT_NE(
      RIPDisplay(nullptr, display.get(), device.get(), image.get(), alpha.get(), nullptr, &dst, nullptr), 0);
  // Squares of 8 from the destination's lower-left corner: grey first, white beside it.
  EXPECT_EQ(RIPGetDevicePixelColor(device.get(), 0, 31), 0xC0C0C0u);
  EXPECT_EQ(RIPGetDevicePixelColor(device.get(), 8, 31), 0xFFFFFFu);
  // Device row 23 is 8 rows above the bottom row 31. With column 8 that is one square along and
  // one up, so the colour is the first again.
  EXPECT_EQ(RIPGetDevicePixelColor(device.get(), 8, 23), 0xC0C0C0u);
  EXPECT_EQ(RIPGetAlpha(image.get()), nullptr);  // the lent alpha image went back
}

}  // namespace

namespace {

// A display transform that inverts every RGB byte.
class Inverting : public WAppColorInfo {
 public:
  int32_t IsDisplayTransformActive() override { return 1; }
  int32_t GetDisplayTransformKind() override { return kind; }
  int32_t TransformRowsToDisplay(int32_t source_is_lab, uint8_t* dst, int32_t dst_stride, const uint8_t* src,
                                 int32_t src_stride, int32_t width, int32_t height) override {
    // Rows from a Lab source are declined with 0; a test that displayed one through this transform
    // would need its own conversion here.
    if (source_is_lab) return 0;
    // Source and destination rows have strides of their own, so each row is addressed from its
    // number; padding past 3 * width bytes is left alone.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t i = 0; i < 3 * width; ++i)
        dst[y * dst_stride + i] = uint8_t(255 - src[y * src_stride + i]);
    return 1;
  }
  // The test changes this between calls, and the library asks for it through
  // GetDisplayTransformKind.
  int32_t kind = 0;
};

class DisplayCorrectionTest : public rip_test::ImageLibrary {};

TEST_F(DisplayCorrectionTest, DisplayAndDisplayToImageCorrectRgb) {
  // Declared first because the drawing state is created with a pointer to it; it has to last until
  // RIPDestroyRS at the end.
  Inverting inverting;
  _tag_RS* rs = RIPCreateRSEx(&inverting);
  const RgbPicture picture = MakeRgbPicture(21);
  Device device(RIPCreateMemoryDevice(kW, kH, 24, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  const RRECT dst{0, 0, kW - 1, kH - 1};
  ASSERT_NE(RIPDisplayImageRectEx(display.get(), device.get(), picture.image.get(), &dst, nullptr, rs), 0);
  // Flipping all 24 bits is the same as 255 minus each byte, so the expected colour comes straight
  // from the model: 0x5AC80A must show as 0xA537F5.
  for (int32_t j = 0; j < kH; j += 3)
    for (int32_t i = 0; i < kW; i += 2)
      ASSERT_EQ(RIPGetDevicePixelColor(device.get(), i, j),
                ColorAt(picture.model, i, kH - 1 - j) ^ 0xFFFFFFu);
  // A kind the row functions do not know fails the display.
  inverting.kind = 2;
  EXPECT_EQ(RIPDisplayImageRectEx(display.get(), device.get(), picture.image.get(), &dst, nullptr, rs), 0);
  // The kind goes back to 0 so that the image calls below run with the transform the row functions
  // accept.
  inverting.kind = 0;

  // Into an image: corrected with a display record, unchanged without one.
  Image out(RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, kImageStorageTiled, nullptr, 0));
  // Here the rectangle is in image coordinates with the top row as the larger number, unlike the
  // device rectangle above, which counts down from 0.
  const RRECT whole{0, kH - 1, kW - 1, 0};
  std::vector<uint8_t> got(size_t(rip_test::Stride(24, kW)) * kH);
  const uint32_t stride = rip_test::Stride(24, kW);
  // The same drawing state is used both times, so it is the display record that decides whether
  // the transform applies. The second pass overwrites the whole image, which shows that nothing of
  // the first remains.
  for (bool with_record : {true, false}) {
    ASSERT_EQ(RIPDisplayToImage(rs, with_record ? display.get() : nullptr, out.get(), 0, 0, kW, kH, &whole,
                                picture.image.get(), &whole, 0),
              1);
    ASSERT_EQ(RIPGetImageData(out.get(), 0, 0, kW, kH, got.data()), 1);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const uint32_t c = ColorAt(picture.model, x, y) ^ (with_record ? 0xFFFFFFu : 0u);
        // Both images store the bottom row first, so y is not flipped here as it is for a device.
        const uint8_t* p = &got[size_t(y) * stride + 3 * size_t(x)];
        ASSERT_EQ(p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16), c)
            << with_record << " " << x << "," << y;
      }
  }
  // A grey source goes through unchanged; empty rectangles fail; outside the clip nothing moves.
  const CLR_COLORSPEC mid = Spec(kColorModelGray, 77);
  Image grey(RIPCreateImageEx(kImageGray8, kW, kH, 72, 72, kImageStorageTiled, &mid, 0));
  ASSERT_EQ(RIPDisplayToImage(rs, display.get(), out.get(), 0, 0, kW, kH, &whole, grey.get(), &whole, 0), 1);
  CLR_COLORSPEC pixel{};
  RIPGetPixelAt(&pixel, nullptr, out.get(), 5, 5);
  // 77 would have become 178 if the transform had been applied to the grey source.
  EXPECT_EQ(pixel.components.bytes[0], 77);
  const RRECT empty{3, 2, 2, 2};
  EXPECT_EQ(RIPDisplayToImage(rs, display.get(), out.get(), 0, 0, kW, kH, &empty, grey.get(), &whole, 0), 0);
  EXPECT_EQ(RIPDisplayToImage(rs, display.get(), nullptr, 0, 0, kW, kH, &whole, grey.get(), &whole, 0), 0);
  // The clip keeps the lower-left 10 x 10 pixels, and the target at (50,50) is far outside. Pixel
  // (55,55) must therefore still hold the 77 left by the grey image.
  const RRECT clip{0, 9, 9, 0};
  RIPSetClipRect(nullptr, out.get(), &clip);
  EXPECT_EQ(
      RIPDisplayToImage(rs, display.get(), out.get(), 50, 50, 20, 20, &whole, picture.image.get(), &whole, 0),
      1);
  RIPGetPixelAt(&pixel, nullptr, out.get(), 55, 55);
  EXPECT_EQ(pixel.components.bytes[0], 77);
  RIPDestroyRS(rs);
}

// Corrected into an image, a source's alpha image and mask weigh it as they weigh a plain blit:
// the display road equals a blit of the corrected source that carries the same alpha image and
// mask, one to one and enlarged, under opacity and a raster operation.
TEST_F(DisplayCorrectionTest, DisplayToImageKeepsTheSourceAlphaAndMask) {
  Inverting inverting;
  _tag_RS* rs = RIPCreateRSEx(&inverting);
  // The device serves only to create the display record; all drawing in this test goes into
  // images.
  Device device(RIPCreateMemoryDevice(64, 64, 24, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  constexpr int32_t w = 30, h = 20;
  const uint32_t stride = rip_test::Stride(24, w);
  std::vector<uint8_t> pixels = rip_test::RandomBytes(size_t(stride) * h, 3), inverted = pixels;
  for (uint8_t& b : inverted) b = uint8_t(255 - b);
  // Alpha bytes of 0, 255 and between; a mask of random bits.
  std::vector<uint8_t> alpha_bytes = rip_test::RandomBytes(size_t(rip_test::Stride(8, w)) * h, 4);
  // Alpha cycles through 0, 255 and a random value, so fully clear, fully opaque and blended
  // pixels all lie side by side.
  for (size_t i = 0; i < alpha_bytes.size(); ++i)
    alpha_bytes[i] = i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : alpha_bytes[i];
  const std::vector<uint8_t> bits = rip_test::RandomBytes(size_t(rip_test::Stride(1, w)) * h, 5);
  auto source = [&](const std::vector<uint8_t>& rgb) {
    Image image(RIPCreateImageEx(kImageRgb24, w, h, 72, 72, kImageStorageTiled, nullptr, 0));
    Image alpha(RIPCreateImageEx(kImageSoftMask8, w, h, 72, 72, kImageStorageTiled, nullptr, 0));
    Image bw(RIPCreateImageEx(kImageBlackWhite1, w, h, 72, 72, kImageStorageTiled, nullptr, 0));
    EXPECT_EQ(RIPSetImageData(image.get(), 0, 0, w, h, stride, rgb.data(), 0), 1);
    EXPECT_EQ(RIPSetImageData(alpha.get(), 0, 0, w, h, rip_test::Stride(8, w), alpha_bytes.data(), 0), 1);
    EXPECT_EQ(RIPSetImageData(bw.get(), 0, 0, w, h, rip_test::Stride(1, w), bits.data(), 0), 1);
    RMASK* mask = RIPCreateMaskFromBWImage(bw.get());
    EXPECT_NE(mask, nullptr);
    // release() passes the alpha image to the picture that carries it, so its handle must not free
    // it as well when the lambda returns.
    RIPSetAlpha(nullptr, nullptr, image.get(), alpha.release(), nullptr);
    // The mask the image gives up is what gets destroyed here; the new one stays with the image.
    RIPDestroyMask(RIPSetMask(image.get(), mask));
    return image;
  };
  // The two sources share alpha and mask and differ only in their colour bytes, so the corrected
  // one is what the transform should produce before any weighing takes place.
  Image src = source(pixels), corrected = source(inverted);
  const struct {
    RRECT to;
    uint32_t mode;
    // The first three targets are 30 x 20 like the source, the second moved to (3,2). The fourth
    // is 60 x 40, twice the size, and the last 75 x 50, a factor of 2.5 at which pixels cannot all
    // be repeated equally often.
    uint8_t opacity;
  } cases[] = {
      {{0, h - 1, w - 1, 0}, kBlitUseSourceAlpha, 255},
      {{3, h + 1, w + 2, 2}, kBlitUseSourceMask, 255},
      {{0, h - 1, w - 1, 0}, uint32_t(kBlitUseSourceCoverage) | kRopXor, 160},
      {{1, 2 * h, 2 * w, 1}, kBlitUseSourceAlpha, 255},
      {{5, 49, 79, 0}, kBlitUseSourceCoverage, 200},
  };
  const RRECT from{0, h - 1, w - 1, 0};
  const std::vector<uint8_t> background = rip_test::RandomBytes(size_t(rip_test::Stride(24, 90)) * 60, 6);
  for (const auto& k : cases) {
    // Opacity belongs to the drawing state, which both calls below receive, so the two results are
    // weighed alike.
    RIPSetOpacity(rs, k.opacity);
    Image shown(RIPCreateImageEx(kImageRgb24, 90, 60, 72, 72, kImageStorageTiled, nullptr, 0));
    Image blitted(RIPCreateImageEx(kImageRgb24, 90, 60, 72, 72, kImageStorageTiled, nullptr, 0));
    // The raster operation and the blending read what is already there, so both targets must begin
    // with identical bytes.
    for (_rimage* image : {shown.get(), blitted.get()})
      ASSERT_EQ(RIPSetImageData(image, 0, 0, 90, 60, rip_test::Stride(24, 90), background.data(), 0), 1);
    // Edges are included, so a size is the difference plus one.
    const int32_t tw = k.to.right - k.to.left + 1, th = k.to.top - k.to.bottom + 1;
    ASSERT_EQ(RIPDisplayToImage(rs, display.get(), shown.get(), k.to.left, k.to.bottom, tw, th, &k.to,
                                src.get(), &from, k.mode),
              1);
    // The blit is given the source whose bytes are already inverted. The results can match only if
    // the display call corrects the colours first and then applies alpha, mask, opacity and
    // operation in the same way.
    ASSERT_EQ(RIPStretchBlitInContext(rs, blitted.get(), k.to.left, k.to.bottom, tw, th, &k.to,
                                      corrected.get(), 0, 0, 0, 0, &from, k.mode),
              1);
    std::vector<uint8_t> a(background.size()), b(background.size());
    ASSERT_EQ(RIPGetImageData(shown.get(), 0, 0, 90, 60, a.data()), 1);
    ASSERT_EQ(RIPGetImageData(blitted.get(), 0, 0, 90, 60, b.data()), 1);
    EXPECT_EQ(a, b) << "mode " << k.mode << " to " << k.to.left << "," << k.to.bottom << " " << tw << "x"
                    << th;
    // Equal results would mean little if both calls had left the background untouched.
    EXPECT_NE(a, background);
  }
  RIPDestroyRS(rs);
}

TEST_F(DisplayCorrectionTest, DefaultPaletteIsCorrectedWhenRealized) {
  Inverting inverting;
  Device device(RIPCreateMemoryDevice(4, 4, 8, 96));
  Display display(RIPInitializeDisplayEx(device.get()));
  RIPSetAlternatePalette(display.get(), nullptr, 1, nullptr,
                         1);  // no palettes: the next realization makes them
  EXPECT_EQ(RIPRealizePalette(display.get(), device.get(), &inverting), 236);
  std::vector<uint8_t> table(256 * 3);
  RIPGetDeviceColorTable(device.get(), table.data(), 256);
  EXPECT_EQ(table[0], 255);          // entry 0 was black
  EXPECT_EQ(table[3 * 215 + 2], 0);  // entry 215 was white
}

}  // namespace

namespace {

class DisplayTypesTest : public rip_test::ImageLibrary {};

// Every image type shows on devices of every depth; on a 24-bit device the types that need no
// colour transform show their own colours.
TEST_F(DisplayTypesTest, EveryTypeOnEveryDepth) {
  constexpr int32_t w = 70, h = 50;
  RPALETTE* palette = RIPCreatePalette(kPaletteColor, 256);
  // The third value wraps at 256, so entry 37 holds 259 - 256 = 3. Together with the rising and
  // falling values it keeps the channels of an entry from moving in step.
  for (int i = 0; i < 256; ++i) palette->entries[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  RPALETTE* sixteen = RIPCreatePalette(kPaletteColor, 16);
  // All values stay in a byte without wrapping: the first ends at 240 and the third at 120.
  for (int i = 0; i < 16; ++i) sixteen->entries[i] = {uint8_t(16 * i), uint8_t(90 + i), uint8_t(255 - 9 * i)};
  RPALETTE* two = RIPCreatePalette(kPaletteColor, 2);
  two->entries[0] = {0, 0, 200};
  two->entries[1] = {0, 200, 0};
  struct Case {
    IMAGETYPE type;
    uint32_t bits;  // paletted images
    RPALETTE* palette;
  };
  const Case cases[] = {
      {kImageRgb24, 0, nullptr},       {kImageCmyk32, 0, nullptr},   {kImageGray8, 0, nullptr},
      {kImageBlackWhite1, 0, nullptr}, {kImagePaletted, 8, palette}, {kImagePaletted, 4, sixteen},
      {kImagePaletted, 1, two},        {kImageLab24, 0, nullptr},    {kImageRgb48, 0, nullptr},
      {kImageCmyk64, 0, nullptr},      {kImageGray16, 0, nullptr},   {kImageSoftMask8, 0, nullptr}};
  for (const Case& c : cases) {
    Image image(c.palette ? RIPCreatePalettedImageEx(c.palette, w, h, c.bits, 1, 72, 72, kImageStorageTiled,
                                                     nullptr, 0)
                          : RIPCreateImageEx(c.type, w, h, 72, 72, kImageStorageTiled, nullptr, 0));
    ASSERT_TRUE(image) << c.type;
    const uint32_t bits = RIPGetBitsPerPlane(image.get()) * RIPGetPlanes(image.get());
    const uint32_t stride = rip_test::Stride(bits, w);
    // The seed mixes type and depth, so each image gets its own bytes, but the same ones on every
    // run.
    std::vector<uint8_t> bytes = rip_test::RandomBytes(size_t(stride) * h, c.type + bits);
    ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, w, h, stride, bytes.data(), 0), 1) << c.type;
    for (int32_t depth : {1, 4, 8, 16, 24, 32}) {
      Device device(RIPCreateMemoryDevice(w, h, depth, 96));
      Display display(RIPInitializeDisplayEx(device.get()));
      // On paletted devices this loads the display's colours before anything is shown; on the
      // others it has nothing to do, and its answer is not checked.
      RIPRealizePalette(display.get(), device.get(), nullptr);
      const RRECT dst{0, 0, w - 1, h - 1};
      ASSERT_NE(RIPDisplayImageRect(display.get(), device.get(), image.get(), &dst, nullptr), 0)
          << c.type << " " << bits << " on " << depth;
      // At the other depths it is enough that the call succeeds. Only here does the device hold
      // eight bits for each channel, so a colour can be compared exactly.
      if (depth != 24) continue;
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t* row = &bytes[size_t(h - 1 - y) * stride];
          uint32_t want = 0;
          bool known = true;
          if (c.type == kImageGray8 || c.type == kImageSoftMask8) {
            want = row[x] * 0x010101u;
          } else if (c.type == kImageBlackWhite1) {
            // A set bit shows as white and a clear one as black, with the leftmost pixel in the
            // top bit of each byte.
            want = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFu : 0u;
          } else if (c.palette) {
            // At 4 bits the even pixel is in the upper half of the byte and the odd one in the
            // lower; at 1 bit the order runs from the top bit down.
            const uint32_t index = c.bits == 8   ? row[x]
                                   : c.bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                 : (row[x / 8] >> (7 - x % 8)) & 1;
            const RPALETTEENTRY& e = c.palette->entries[index];
            want = e.blue | (uint32_t(e.green) << 8) | (uint32_t(e.red) << 16);
          } else if (c.type == kImageRgb24) {
            want = row[3 * x] | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16);
          } else {
            // CMYK, Lab and the types with 16 bits a channel end here: their shown colour depends
            // on a conversion that this test does not model.
            known = false;
          }
          if (known) {
            ASSERT_EQ(RIPGetDevicePixelColor(device.get(), x, y), want) << c.type << " " << bits;
          }
        }
      }
    }
  }
  // The palettes are freed after the loop because every pass reads the expected colours from their
  // entries.
  RIPDestroyPalette(palette);
  RIPDestroyPalette(two);
  RIPDestroyPalette(sixteen);
}

}  // namespace

namespace {

class DisplayContextTest : public rip_test::ImageLibrary {};

TEST_F(DisplayContextTest, ContextRoundTripsItsOwnRectangles) {
  _tag_RS* rs = RIPCreateRS();
  // With included edges this is 100 columns by 50 rows, placed away from the origin on both axes.
  const RRECT device_rect{10, 20, 109, 69};
  DISPCONTEXT context{};
  RIPCalcDispContext(rs, &context, &device_rect);
  // The device rectangle has to be kept bit for bit, as it is one side of the mapping.
  EXPECT_EQ(std::memcmp(&context.device, &device_rect, sizeof device_rect), 0);
  RRECT back{};
  ASSERT_EQ(RIPDispLogRectToDevRect(&context, &back, &context.logical), 1);
  // Mapping the logical rectangle back has to give the same width, 109 - 10 = 99; the position is
  // not compared.
  EXPECT_EQ(back.right - back.left, device_rect.right - device_rect.left);
  EXPECT_EQ(RIPDispLogRectToDevRect(nullptr, &back, &context.logical), 0);
  RIPCalcDispContext(nullptr, &context, &device_rect);  // nothing happens
  RIPDestroyRS(rs);
}

}  // namespace
