// DIBs copied into and out of images of another type go through the conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert/convert_fixture.h"
#include "rip/dib.h"
#include "rip/image.h"

namespace rip::test {
namespace {

// A bottom-up 24-bit DIB of `width` x `height` whose pixel (x, y) is (x, y, x + y) blue, green, red.
std::vector<std::uint8_t> Dib24(std::int32_t width, std::int32_t height) {
  const std::int32_t stride = (width * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> dib(40 + std::size_t(stride * height), 0);
  const std::int32_t header[] = {40, width, height};
  std::memcpy(dib.data(), header, sizeof header);
  const std::uint16_t planes_bits[] = {1, 24};
  std::memcpy(dib.data() + 12, planes_bits, sizeof planes_bits);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = dib.data() + 40 + y * stride + x * 3;
      p[0] = std::uint8_t(x);
      p[1] = std::uint8_t(y);
      p[2] = std::uint8_t(x + y);
    }
  }
  return dib;
}

TEST_F(ConvertTest, DibsConvertIntoAndOutOfOtherTypes) {
  std::vector<std::uint8_t> dib = Dib24(37, 21);
  _rimage* grey = RIPCreateImageEx(kImageGray8, 37, 21, 0, 0, kImageStorageOneBlock, nullptr, 0);
  ASSERT_NE(grey, nullptr);
  ASSERT_NE(RIPCopyDIBtoImage(nullptr, grey, dib.data(), dib.size()), 0);
  {
    PixelAccess pixels(*grey, kLockRead);
    for (std::int32_t y = 0; y < 21; ++y) {
      for (std::int32_t x = 0; x < 37; ++x) {
        ASSERT_EQ(*pixels.At(x, y), (3 * (x + y) + 6 * y + x) / 10) << x << ", " << y;
      }
    }
  }
  // Back out: the grey in all three bytes of the DIB's pixels.
  ASSERT_NE(RIPCopyImagetoDIB(nullptr, dib.data(), dib.size(), grey), 0);
  const std::uint8_t* p = dib.data() + 40 + 5 * ((37 * 3 + 3) / 4 * 4) + 9 * 3;
  const int g = (3 * 14 + 6 * 5 + 9) / 10;
  EXPECT_EQ(p[0], g);
  EXPECT_EQ(p[1], g);
  EXPECT_EQ(p[2], g);
  RIPDestroyImage(grey);
}

}  // namespace
}  // namespace rip::test
