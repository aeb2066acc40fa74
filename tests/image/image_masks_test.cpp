// Masks carried by images: made by the mask encoder, tested by single pixels, copied with
// duplicates and freed with their image.
#include <gtest/gtest.h>

#include <vector>

#include "mask/rle_encode.h"
#include "rip/rip.h"
#include "support/color_specs.h"

namespace rip {
namespace {

CLR_COLORSPEC Gray(std::uint8_t value) { return test::Spec(kColorModelGray, value); }

// A mask of `width` x `height` that is on only in its left half.
RMASK* LeftHalfMask(std::int32_t width, std::int32_t height) {
  _rimage* bits = RIPCreateImageEx(kImageBlackWhite1, width, height, 0, 0, kImageStorageOneBlock, nullptr, 0);
  CLR_COLORSPEC white{};
  white.model = kColorModelBlackWhite;
  white.format = kColorSpecFormat;
  white.components.value = 1;
  _tag_RS* rs = RIPCreateRS();
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width / 2; ++x) RIPSetPixelAt(rs, bits, &white, x, y);
  RMASK* mask = AllocMask(width, height);
  EXPECT_TRUE(EncodeImageIntoMask(mask, bits, nullptr));
  RIPDestroyRS(rs);
  RIPDestroyImage(bits);
  return mask;
}

TEST(ImageMasks, PixelsFollowTheMaskAndDuplicatesCarryIt) {
  ASSERT_EQ(RIPInitialize(), 1u);
  _rimage* image = RIPCreateImageEx(kImageGray8, 40, 30, 0, 0, kImageStorageOneBlock, nullptr, 0);
  EXPECT_EQ(RIPSetMask(image, LeftHalfMask(20, 10)), nullptr);
  RRECT rect;
  RIPGetMaskRect(&rect, image);
  EXPECT_TRUE(rect.left == 0 && rect.right == 19 && rect.top == 9);
  // A rectangle wider than the mask is cut to it, as alpha rectangles are.
  const RRECT wide = {10, 25, 39, 5};
  ASSERT_EQ(RIPSetMaskRect(nullptr, image, &wide), 1);
  RIPGetMaskRect(&rect, image);
  EXPECT_EQ(rect.right, 29);
  EXPECT_EQ(rect.top, 14);
  _tag_RS* rs = RIPCreateRS();
  const CLR_COLORSPEC ink = Gray(99);
  const struct {
    std::int32_t x, y;
    std::uint8_t after;
  } cases[] = {{12, 7, 99}, {25, 7, 0}, {35, 7, 99}, {12, 20, 99}, {12, 14, 99}};
  for (const auto& c : cases) {
    EXPECT_EQ(RIPSetPixelAt(rs, image, &ink, c.x, c.y), 1) << c.x << ", " << c.y;
    CLR_COLORSPEC got{};
    RIPGetPixelAt(&got, nullptr, image, c.x, c.y);
    EXPECT_EQ(got.components.bytes[0], c.after) << c.x << ", " << c.y;
  }
  _rimage* copy = RIPDuplicateImage(image);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(RIPGetMask(copy), nullptr);
  EXPECT_NE(RIPGetMask(copy), RIPGetMask(image));
  RIPGetMaskRect(&rect, copy);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(RIPSetPixelAt(rs, copy, &ink, 26, 8), 1);
  CLR_COLORSPEC got{};
  RIPGetPixelAt(&got, nullptr, copy, 26, 8);
  EXPECT_EQ(got.components.bytes[0], 0);
  RIPDestroyRS(rs);
  RIPDestroyImage(copy);
  RIPDestroyImage(image);  // the masks go with their images
  RIPShutdown();
}

TEST(ImageMasks, HostWritesGoThroughTheMaskUnlessTheModeIgnoresIt) {
  ASSERT_EQ(RIPInitialize(), 1u);
  std::vector<std::uint8_t> ink(40 * 30, 200);
  // The mask covers the bottom-left 20 x 10 pixels and is on in their left half; a write
  // through it changes only those pixels.
  for (const bool ignore : {false, true}) {
    SCOPED_TRACE(ignore ? "mask ignored" : "through the mask");
    _rimage* image = RIPCreateImageEx(kImageGray8, 40, 30, 0, 0, kImageStorageOneBlock, nullptr, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(RIPSetMask(image, LeftHalfMask(20, 10)), nullptr);
    const std::uint32_t mode = ignore ? std::uint32_t{kBlitIgnoreDestinationMask} : std::uint32_t{kRopCopy};
    ASSERT_EQ(RIPSetImageData(image, 0, 0, 40, 30, 40, ink.data(), mode), 1);
    std::vector<std::uint8_t> got(40 * 30);
    ASSERT_EQ(RIPGetImageDataEx(image, 0, 0, 40, 30, 40, got.data()), 1);
    for (std::int32_t y = 0; y < 30; ++y)
      for (std::int32_t x = 0; x < 40; ++x)
        ASSERT_EQ(got[std::size_t(y) * 40 + std::size_t(x)], ignore || (x < 10 && y < 10) ? 200 : 0)
            << x << ", " << y;
    RIPDestroyImage(image);
  }
  RIPShutdown();
}

}  // namespace
}  // namespace rip
