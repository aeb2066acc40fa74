// The largest images: tiled ones reach the record's 32-bit data size, one block stays within
// a signed 32-bit size.
#include <cstring>

#include "image_fixture.h"

namespace rip_test {
namespace {

using ImageLimits = ImageLibrary;

// (bytes of 3 x side, rounded up to 4) x side
uint64_t RgbDataSize(int32_t side) { return ((uint64_t(side) * 3 + 3) & ~uint64_t{3}) * uint64_t(side); }

TEST_F(ImageLimits, TiledImagesReachTheRecordsDataSize) {
  const int32_t side = 32768;  // 3 GiB of RGB
  Image image(RIPCreateImageEx(kImageRgb24, side, side, 0, 0, kImageStorageTiled, nullptr, 0));
  ASSERT_TRUE(image);
  EXPECT_EQ(RIPGetMemType(image.get()), kMemoryTiled);
  EXPECT_EQ(uint64_t{RIPGetDataSize(image.get())}, RgbDataSize(side));
  EXPECT_EQ(RIPGetBytesPerLine(image.get()), uint32_t(side) * 3);

  // The far corner is painted and read back like any other pixel; the near one stays blank.
  const CLR_COLORSPEC color = Spec(kColorModelRgb, 10, 20, 30);
  ASSERT_EQ(RIPScanlineROP(nullptr, image.get(), side - 3, side - 2, 3, 2, nullptr, nullptr, nullptr, nullptr,
                           &color, kRopCopy),
            1);
  std::vector<uint8_t> corner(Stride(24, 4) * 3);
  ASSERT_EQ(RIPGetImageData(image.get(), side - 4, side - 3, 4, 3, corner.data()), 1);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool painted = x >= 1 && y >= 1;
      const uint8_t* p = corner.data() + y * Stride(24, 4) + 3 * x;
      EXPECT_EQ(p[0], painted ? 10 : 0) << x << ", " << y;
      EXPECT_EQ(p[1], painted ? 20 : 0) << x << ", " << y;
      EXPECT_EQ(p[2], painted ? 30 : 0) << x << ", " << y;
    }
  }
  CLR_COLORSPEC near{};
  ASSERT_EQ(RIPGetPixelAt(&near, nullptr, image.get(), 0, 0), 1);
  EXPECT_EQ(near.components.bytes[0] | near.components.bytes[1] | near.components.bytes[2], 0);
}

TEST_F(ImageLimits, LargerImagesAndLargeBlocksAreRefused) {
  ASSERT_LE(RgbDataSize(37837), UINT32_MAX);
  ASSERT_GT(RgbDataSize(37838), UINT32_MAX);
  Image largest(RIPCreateImageEx(kImageRgb24, 37837, 37837, 0, 0, kImageStorageTiled, nullptr, 0));
  EXPECT_TRUE(largest);
  EXPECT_FALSE(Image(RIPCreateImageEx(kImageRgb24, 37838, 37838, 0, 0, kImageStorageTiled, nullptr, 0)));
  // One block, and a header over a host's buffer, stay below 2 GiB.
  EXPECT_FALSE(Image(RIPCreateImageEx(kImageRgb24, 32768, 32768, 0, 0, kImageStorageOneBlock, nullptr, 0)));
  EXPECT_FALSE(Image(RIPCreateImageHeader(kImageRgb24, 32768, 32768, 0, 0, nullptr)));
  // A row of more than INT32_MAX bytes is refused whatever the height.
  EXPECT_FALSE(Image(RIPCreateImageEx(kImageRgb24, INT32_MAX, 1, 0, 0, kImageStorageTiled, nullptr, 0)));
}

}  // namespace
}  // namespace rip_test
