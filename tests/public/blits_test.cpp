// The copies, resampling, flips and mirrors through the shared library, on tiled images made
// by the host's creators.
#include <gtest/gtest.h>

#include <vector>

#include "image_fixture.h"

namespace rip_test {
namespace {

class Blits : public ImageLibrary {};

std::vector<uint8_t> Read(_rimage* image) {
  const int32_t w = RIPGetWidth(image), h = RIPGetHeight(image);
  std::vector<uint8_t> out(std::size_t(Stride(RIPGetBitsPerPlane(image), w)) * std::size_t(h));
  EXPECT_EQ(RIPGetImageData(image, 0, 0, w, h, out.data()), 1);
  return out;
}

TEST_F(Blits, CopyFlipMirrorAndResampleThroughTheLibrary) {
  Image src(RIPCreateImageEx2(kImageRgb24, 500, 400, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  Image dst(RIPCreateImageEx2(kImageRgb24, 500, 400, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  ASSERT_TRUE(src && dst);
  const uint32_t stride = Stride(24, 500);
  const std::vector<uint8_t> pixels = RandomBytes(std::size_t(stride) * 400, 3);
  ASSERT_EQ(RIPSetImageData(src.get(), 0, 0, 500, 400, stride, pixels.data(), 0), 1);

  ASSERT_EQ(RIPFastBlit(dst.get(), 0, 0, 500, 400, src.get(), 0, 0), kFastBlitOk);
  EXPECT_EQ(Read(dst.get()), Read(src.get()));

  ASSERT_EQ(RIPFlipImage(nullptr, dst.get(), nullptr), 1);
  ASSERT_EQ(RIPMirrorImage(nullptr, dst.get(), nullptr), 1);
  const auto turned = Read(dst.get()), original = Read(src.get());
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 500; x += 11)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(turned[std::size_t(y) * stride + 3 * std::size_t(x) + c],
                  original[std::size_t(399 - y) * stride + 3 * std::size_t(499 - x) + c]);

  // The box filter at equal sizes copies.
  const RRECT all{0, 399, 499, 0};
  ASSERT_EQ(RIPResample(nullptr, dst.get(), &all, &all, nullptr, nullptr, src.get(), &all, nullptr, nullptr,
                        kResampleBox, 0),
            0);
  EXPECT_EQ(Read(dst.get()), original);
  EXPECT_EQ(RIPFastBlit(dst.get(), 0, 0, 5, 5, dst.get(), 0, 0), kFastBlitBadArgument);
  EXPECT_EQ(RIPFlipImage(nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace rip_test
