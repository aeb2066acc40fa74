// Calls whose geometry reaches far beyond what shows: each draws exactly the visible part, as
// a model of that part alone gives it, and so costs no more than that part.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shapes_fixture.h"

namespace {

using rip_test::Device;
using rip_test::Display;
using rip_test::Image;
using rip_test::Rs;
using rip_test::Spec;

class FarWork : public rip_test::ImageLibrary {
 protected:
  static std::vector<uint8_t> Gray8(_rimage* image) {
    const int32_t w = RIPGetWidth(image), h = RIPGetHeight(image);
    const uint32_t stride = rip_test::Stride(8, w);
    std::vector<uint8_t> rows(size_t(stride) * size_t(h)), pixels(size_t(w) * size_t(h));
    EXPECT_EQ(RIPGetImageData(image, 0, 0, w, h, rows.data()), 1);
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(&pixels[size_t(y) * size_t(w)], &rows[size_t(y) * stride], size_t(w));
    return pixels;
  }
};

// A pattern repeated from a corner a million pixels off the image: the cells that show keep
// the phase of that corner.
TEST_F(FarWork, PatternFillFromAFarCorner) {
  const int32_t w = 180, h = 270;
  Image cell(RIPCreateImageEx(kImageGray8, 7, 5, 0, 0, kImageStorageTiled, nullptr, 0));
  const std::vector<uint8_t> bytes = rip_test::RandomBytes(35, 11);
  for (int32_t y = 0; y < 5; ++y) {
    ASSERT_EQ(RIPSetImageData(cell.get(), 0, y, 7, 1, 8, const_cast<uint8_t*>(&bytes[size_t(y) * 7]), 0), 1);
  }
  Rs rs(RIPCreateRS());
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 0);
  RIPDestroyFillMode(
      RIPSetFillMode(rs.get(), RIPCreateFillMode(kFillKindImage, 16, 1, &grey, nullptr, nullptr, nullptr, 0,
                                                 0, 0, 0, cell.get(), nullptr, kFillFourConnected)));
  const CLR_COLORSPEC black = Spec(kColorModelGray, 0);
  Image image(RIPCreateImageEx(kImageGray8, w, h, 0, 0, kImageStorageTiled, &black, 0));
  ASSERT_TRUE(cell && rs && image);
  const int32_t far = -1'000'000;
  const RRECT draw{far, 240, 45, far};
  ASSERT_EQ(RIPDrawFill(rs.get(), image.get(), nullptr, &draw, nullptr, nullptr, nullptr, nullptr), 1);
  const std::vector<uint8_t> got = Gray8(image.get());
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const bool in = x <= 45 && y <= 240;
      const int64_t cx = (int64_t(x) - far) % 7, cy = (int64_t(y) - far) % 5;
      const uint8_t want = in ? bytes[size_t(cy * 7 + cx)] : 0;
      ASSERT_EQ(got[size_t(y) * w + size_t(x)], want) << x << ", " << y;
    }
  }
  rs->fill_mode->image = nullptr;  // the cell stays this test's
}

// An image enlarged onto a destination a million pixels across, of which the device shows only
// the lower right corner: that corner is the image's lower right pixel enlarged.
TEST_F(FarWork, DisplayOfAFarDestinationPaintsTheDeviceOnly) {
  const int32_t w = 39, h = 156;
  const CLR_COLORSPEC fill = Spec(kColorModelRgb, 10, 20, 30);
  Image image(RIPCreateImageEx(kImageRgb24, w, h, 72, 72, kImageStorageTiled, &fill, 0));
  ASSERT_TRUE(image);
  uint8_t pixel[4] = {200, 100, 50, 0};  // blue, green, red
  ASSERT_EQ(RIPSetImageData(image.get(), w - 1, 0, 1, 1, 4, pixel, 0), 1);
  Device device(RIPCreateMemoryDevice(191, 51, 24, 72));
  ASSERT_TRUE(device);
  Display display(RIPInitializeDisplayEx(device.get()));
  ASSERT_TRUE(display);
  const RRECT destination{-1'000'000, -1'000'000, 78, 100};
  EXPECT_GT(
      RIPDisplay(nullptr, display.get(), device.get(), image.get(), nullptr, nullptr, &destination, nullptr),
      0);
  for (int32_t y = 0; y < 51; ++y) {
    for (int32_t x = 0; x < 191; ++x) {
      const uint32_t want = x <= 78 ? 0x3264C8u : 0;  // 0x00RRGGBB of the corner pixel
      ASSERT_EQ(RIPGetDevicePixelColor(device.get(), x, y), want) << x << ", " << y;
    }
  }
}

// A mask costs memory for every row from the start: one far taller than memory holds is
// refused at once, and an ordinary tall one is made whole, every pixel on.
TEST_F(FarWork, MasksTallerThanMemoryAreRefused) {
  EXPECT_EQ(RIPCreateMask(40, INT32_MAX), nullptr);
  RMASK* tall = RIPCreateMask(40, 200'000);
  ASSERT_NE(tall, nullptr);
  for (const int32_t y : {0, 99'999, 199'999}) EXPECT_EQ(RIPIsMaskPixelON(tall, 39, y), 1) << y;
  RIPDestroyMask(tall);
}

}  // namespace
