// The copies, resampling, flips and mirrors through the shared library, on tiled images made
// by the host's creators.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image_fixture.h"

namespace rip_test {
namespace {

class Blits : public ImageLibrary {};

// Reads the whole image, bottom row first, into a zeroed buffer, so bytes the library leaves
// unwritten are equal in two reads of the same shape. A failed read is reported with EXPECT
// because ASSERT cannot be used in a function that returns a value.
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

  // Flipping and mirroring in place together make a half turn: pixel (x, y) then holds what was at
  // (499 - x, 399 - y), so (0, 0) shows the old (499, 399).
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
  // The destination still holds the turned picture, so equality with the original proves that the
  // resampling wrote it. Success is 0 here, unlike the calls around it that answer 1.
  ASSERT_EQ(RIPResample(nullptr, dst.get(), &all, &all, nullptr, nullptr, src.get(), &all, nullptr, nullptr,
                        kResampleBox, 0),
            0);
  EXPECT_EQ(Read(dst.get()), original);
  // An image is refused as its own source, even for a rectangle that would land on itself.
  EXPECT_EQ(RIPFastBlit(dst.get(), 0, 0, 5, 5, dst.get(), 0, 0), kFastBlitBadArgument);
  EXPECT_EQ(RIPFlipImage(nullptr, nullptr, nullptr), 0);
}

// A nearest 2x-and-a-bit enlargement large enough to run as two tasks, against the nearest
// rule: destination column j of D takes source column ceil((j + 1) S / D) - 1, row i source
// row floor(i Hs / Hd).
TEST_F(Blits, NearestStretchFollowsTheRuleThroughTheLibrary) {
  Image src(RIPCreateImageEx2(kImageRgb24, 230, 170, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  Image dst(RIPCreateImageEx2(kImageRgb24, 520, 400, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  ASSERT_TRUE(src && dst);
  const uint32_t sstride = Stride(24, 230), dstride = Stride(24, 520);
  const std::vector<uint8_t> pixels = RandomBytes(std::size_t(sstride) * 170, 8);
  ASSERT_EQ(RIPSetImageData(src.get(), 0, 0, 230, 170, sstride, pixels.data(), 0), 1);
  // Kept because the pixels outside the target rectangle must come through the stretch unchanged.
  const std::vector<uint8_t> before = Read(dst.get());
  // 200 x 150 source pixels from (20, 10) onto 500 x 380 from (7, 11).
  const RRECT from{20, 159, 219, 10}, to{7, 390, 506, 11};
  ASSERT_EQ(RIPStretchBlitInContext(nullptr, dst.get(), 7, 11, 500, 380, &to, src.get(), 0, 0, 0, 0, &from,
                                    kBlitIgnoreDestinationCoverage),
            1);
  std::vector<uint8_t> want = before;
  for (int64_t i = 0; i < 380; ++i)
    for (int64_t j = 0; j < 500; ++j) {
      // Adding 499 before dividing by 500 rounds up. Column j = 1 gives 899 / 500 - 1 = 0 and j =
      // 2 gives 1099 / 500 - 1 = 1, where plain rounding down of 2 x 200 / 500 would still give 0.
      // The last column, 499, gives 199, that is source column 219, and the last row, 379, gives
      // 149, that is source row 159.
      const int64_t sx = 20 + ((j + 1) * 200 + 499) / 500 - 1, sy = 10 + i * 150 / 380;
      std::memcpy(&want[std::size_t((11 + i) * dstride + (7 + j) * 3)],
                  &pixels[std::size_t(sy * sstride + sx * 3)], 3);
    }
  EXPECT_EQ(Read(dst.get()), want);
}

// A 4-bit paletted image doubled onto another over its palette, from an odd nibble: pixel
// (x, y) of the doubled area is source pixel ((x - 3) / 2, (y - 2) / 2).
TEST_F(Blits, PackedIndicesStretchThroughTheLibrary) {
  Image src(RIPCreateImageEx2(kImageCreatePaletted4, 37, 23, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  ASSERT_TRUE(src);
  // Built over the source's palette, so an index means the same colour in both images and the
  // check below can compare indices alone.
  Image dst(RIPCreatePalettedImageEx(src->palette, 80, 50, 4, 1, 0, 0, kImageStorageTiled, nullptr, 0));
  ASSERT_TRUE(dst);
  const uint32_t sstride = Stride(4, 37), dstride = Stride(4, 80);
  const std::vector<uint8_t> pixels = RandomBytes(std::size_t(sstride) * 23, 5);
  ASSERT_EQ(RIPSetImageData(src.get(), 0, 0, 37, 23, sstride, pixels.data(), 0), 1);
  // The left pixel of a pair sits in the high nibble: a byte 0x5A holds 5 at even x and 10 at odd
  // x.
  const auto nibble = [](const std::vector<uint8_t>& rows, uint32_t stride, int x, int y) {
    const uint8_t b = rows[std::size_t(y) * stride + std::size_t(x / 2)];
    return x % 2 ? b & 0x0F : b >> 4;
  };
  const std::vector<uint8_t> source = Read(src.get()), before = Read(dst.get());
  // Corners are inclusive: 37 x 23 doubled is 74 x 46, so the area ends at 3 + 74 - 1 = 76 and 2 +
  // 46 - 1 = 47.
  const RRECT from{0, 22, 36, 0}, to{3, 47, 76, 2};
  ASSERT_EQ(
      RIPStretchBlitInContext(nullptr, dst.get(), 3, 2, 74, 46, &to, src.get(), 0, 0, 0, 0, &from, kRopCopy),
      1);
  const std::vector<uint8_t> after = Read(dst.get());
  int wrong = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool inside = x >= 3 && x <= 76 && y >= 2 && y <= 47;
      // The halving gives each source pixel a 2 x 2 block: (3, 2) and (4, 3) both read source (0,
      // 0), and the far corner (76, 47) reads (36, 22), the last source pixel. Outside the area
      // the old index must remain, also where it shares a byte with a stretched one.
      const int want =
          inside ? nibble(source, sstride, (x - 3) / 2, (y - 2) / 2) : nibble(before, dstride, x, y);
      wrong += nibble(after, dstride, x, y) != want;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(Blits, StretchBlitRefusalsAndSelfOverlap) {
  Image image(RIPCreateImageEx2(kImageGray8, 300, 300, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  Image real(RIPCreateImageEx2(kImageFloat32, 30, 30, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  ASSERT_TRUE(image && real);
  const uint32_t stride = Stride(8, 300);
  const std::vector<uint8_t> pixels = RandomBytes(std::size_t(stride) * 300, 9);
  ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, 300, 300, stride, pixels.data(), 0), 1);
  // The order is left, top, right, bottom, and y counts upward, so a top of 0 below a bottom of 99
  // encloses nothing.
  const RRECT upside_down{0, 0, 99, 99};
  EXPECT_EQ(RIPStretchBlitInContext(nullptr, image.get(), 0, 0, 100, 100, &upside_down, real.get(), 0, 0, 0,
                                    0, &upside_down, kRopCopy),
            0);  // the float image is refused before the rectangles are read
  Image copy(RIPDuplicateImage(image.get()));
  ASSERT_TRUE(copy);
  const RRECT upright{0, 99, 99, 0};
  // With types that go together, an empty destination rectangle is a success that draws nothing,
  // and so is the null destination in the next call.
  EXPECT_EQ(RIPStretchBlitInContext(nullptr, image.get(), 0, 0, 100, 100, &upside_down, copy.get(), 0, 0, 0,
                                    0, &upright, kRopCopy),
            1);
  EXPECT_EQ(RIPStretchBlitInContext(nullptr, nullptr, 0, 0, 100, 100, nullptr, copy.get(), 0, 0, 100, 100,
                                    nullptr, kRopCopy),
            1);
  EXPECT_EQ(RIPStretchBlitInContext(nullptr, image.get(), 0, 0, 100, 100, nullptr, copy.get(), 0, 0, 100, 100,
                                    nullptr, 40),
            0);
  // One comparison covers the calls above: neither the refused ones nor the empty one may have
  // changed a pixel.
  EXPECT_EQ(Read(image.get()), pixels);

  // Onto itself, 40 pixels right and 30 up, added: as if read from an untouched copy.
  ASSERT_EQ(RIPStretchBlitInContext(nullptr, copy.get(), 40, 30, 250, 250, nullptr, image.get(), 0, 0, 250,
                                    250, nullptr, kRopAdd),
            1);
  // This call must come second, since it changes the image that the first one reads. Source and
  // target overlap: pixel (40, 30) receives (0, 0) and is itself the source for (80, 60), so a
  // copy in the wrong order would add an already altered value.
  ASSERT_EQ(RIPStretchBlitInContext(nullptr, image.get(), 40, 30, 250, 250, nullptr, image.get(), 0, 0, 250,
                                    250, nullptr, kRopAdd),
            1);
  EXPECT_EQ(Read(image.get()), Read(copy.get()));
}

}  // namespace
}  // namespace rip_test
