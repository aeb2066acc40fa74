// Resolution images: halving gathers the even pixels of the even rows into the lower-left
// quarter, and every halving undoes exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rip/image.h"
#include "rip/transform.h"
#include "transform/transform_fixture.h"

namespace rip::test {
namespace {

using ResolutionImageTest = TransformTest;

// Each byte follows from its coordinates alone, so a test can work out any expected pixel without
// keeping a copy. Sums wrap at 256, and the x * y term keeps the pattern from being a plain slope:
// Value(2, 4, 1) is 14 + 52 + 101 + 1 = 168.
std::uint8_t Value(int x, int y, int b) { return std::uint8_t(x * 7 + y * 13 + b * 101 + (x * y >> 3)); }

// Rows are written through one pointer each, which needs a row's pixels to lie side by side; the
// pointer is fetched anew for every y, so no row stride is assumed.
_rimage* OneBlock(IMAGETYPE type, int w, int h) {
  _rimage* image = RIPCreateImageEx(type, w, h, 0, 0, kImageStorageOneBlock, nullptr, 0);
  const int bytes = int(image->bits_per_plane / 8);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = RIPGetImageDataPtr(image, 0, y);
    for (int x = 0; x < w; ++x)
      for (int b = 0; b < bytes; ++b) row[x * bytes + b] = Value(x, y, b);
  }
  return image;
}

// Copies only the pixel bytes of each row, so padding between rows cannot affect a comparison.
std::vector<std::uint8_t> Bytes(_rimage* image) {
  std::vector<std::uint8_t> out;
  const std::size_t row = std::size_t(image->width) * image->bits_per_plane / 8;
  for (int y = 0; y < image->height; ++y) {
    const std::uint8_t* p = RIPGetImageDataPtr(image, 0, y);
    out.insert(out.end(), p, p + row);
  }
  return out;
}

TEST_F(ResolutionImageTest, HalvingsGatherEvenPixelsAndUndoExactly) {
  // Odd sizes round down, as 301 to 150 and 517 to 258. Each case stops where a side has dropped
  // below 128: 1000 gives 500, 250, then 125.
  struct Case {
    IMAGETYPE type;
    int w, h, steps;
    std::vector<int> widths;
  } cases[] = {{kImageGray8, 1000, 1000, 3, {500, 250, 125}},
               {kImageRgb24, 301, 200, 1, {150}},
               {kImageCmyk32, 517, 260, 2, {258, 129}},
               {kImageSoftMask8, 128, 128, 1, {64}}};
  for (const Case& c : cases) {
    _rimage* image = OneBlock(c.type, c.w, c.h);
    const std::vector<std::uint8_t> original = Bytes(image);
    RESIMAGE* r = RIPCreateResImage(image);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(RIPReconstructResImage(r), 0) << "nothing to undo at level 0";
    for (int k = 0; k < c.steps; ++k) {
      ASSERT_EQ(RIPReduceResImage(r), 1) << c.type << " step " << k;
      EXPECT_EQ(r->current_width, c.widths[std::size_t(k)]);
      EXPECT_EQ(r->level, k + 1);
    }
    EXPECT_EQ(RIPReduceResImage(r), 0) << "the next level would be too small";
    // The current level is the decimation of the full image by 2^steps.
    const int step = 1 << c.steps;
    // The reduced level is read through the full image's own coordinates, since halving works in
    // place. After three halvings pixel (5, 7) must hold Value(40, 56, 0), which is 8.
    for (int y = 0; y < r->current_height; y += 7) {
      for (int x = 0; x < r->current_width; x += 5) {
        EXPECT_EQ(RIPGetImageDataPtr(image, x, y)[0], Value(x * step, y * step, 0)) << x << "," << y;
      }
    }
    for (int k = 0; k < c.steps; ++k) ASSERT_EQ(RIPReconstructResImage(r), 1);
    EXPECT_EQ(r->current_width, c.w);
    EXPECT_EQ(r->current_height, c.h);
    // Compares every byte, including the channels and pixels the sampled check above skips.
    EXPECT_TRUE(Bytes(image) == original) << c.type;
    RIPDestroyResImage(r);
  }
}

TEST_F(ResolutionImageTest, RefusalsChangeNothing) {
  EXPECT_EQ(RIPReduceResImage(nullptr), 0);
  EXPECT_EQ(RIPReconstructResImage(nullptr), 0);
  RIPDestroyResImage(nullptr);
  EXPECT_EQ(RIPCreateResImage(nullptr), nullptr);
  // Too small, a refused type, and pixels in tiles.
  const struct {
    IMAGETYPE type;
    int w, h;
    IMAGESTORAGE storage;
  } refused[] = {{kImageGray8, 127, 400, kImageStorageOneBlock},
                 {kImageGray16, 400, 400, kImageStorageOneBlock},
                 {kImageRgb24, 1500, 1500, kImageStorageTiled}};
  for (const auto& c : refused) {
    _rimage* image = RIPCreateImageEx(c.type, c.w, c.h, 0, 0, c.storage, nullptr, 0);
    ASSERT_NE(image, nullptr);
    RESIMAGE* r = RIPCreateResImage(image);
    EXPECT_EQ(RIPReduceResImage(r), 0) << c.type;
    EXPECT_EQ(r->level, 0);
    EXPECT_EQ(r->current_width, c.w);
    RIPDestroyResImage(r);
  }
}

}  // namespace
}  // namespace rip::test
