// Defringing a disc whose edge carries a fringe colour: the marks worked out here, the colours
// that may come in, tiled against one block.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "public/image_fixture.h"
#include "support/paint_fixture.h"

namespace rip {
namespace {

using rip_test::Image;

class DefringeTest : public rip_test::ImageLibrary {};

using Mask = MaskHandle;

// The mask of `inside` over a width x height grid, through a 1-bit image.
Mask MakeMask(int width, int height, const std::vector<bool>& inside) {
  Image bits(
      RIPCreateImageEx2(kImageBlackWhite1, width, height, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  const std::uint32_t stride = rip_test::Stride(1, width);
  // Row y of `inside` becomes row y of the data, the leftmost pixel in the highest bit: x = 10
  // sets 0x20 in byte 1. The buffer starts at zero, so a pixel that is not inside stays a 0 bit.
  std::vector<std::uint8_t> bytes(std::size_t(stride) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (inside[std::size_t(y * width + x)])
        bytes[std::size_t(y) * stride + std::size_t(x / 8)] |= 0x80 >> (x % 8);
    }
  }
  // EXPECT and not ASSERT, since gtest's fatal macros return without a value and this function has
  // to return a Mask.
  EXPECT_EQ(RIPSetImageData(bits.get(), 0, 0, width, height, stride, bytes.data(), kRopCopy), 1);
  return Mask(test::MaskFrom(*bits));
}

// Which pixels lie in a band: the first and last `band` of every stretch of inside pixels along
// rows and columns (all but the middle one of a shorter stretch, none of one under 3).
std::vector<bool> Marked(int width, int height, const std::vector<bool>& inside, int band) {
  std::vector<bool> marked(inside.size());
  // `at` turns a line and a place on it into an index, so one walk serves rows and columns. Both
  // passes write to the same vector and neither clears a mark: a pixel is marked when its row or
  // its column puts it in the band.
  const auto walk = [&](int lines, int length, auto at) {
    for (int line = 0; line < lines; ++line) {
      // The header has no step: a pixel outside moves `start` on by one, a stretch moves it to its
      // end.
      for (int start = 0; start < length;) {
        if (!inside[at(line, start)]) {
          ++start;
          continue;
        }
        int end = start;
        while (end < length && inside[at(line, end)]) ++end;
        const int n = end - start;
        // With band 3, a stretch of 7 gives 3 at each end. One of 6 gives first = 5 / 2 = 2 and
        // last = 6 - 2 - 1 = 3, so the pixel at offset 2 stays unmarked; one of 3 gives 1 and 1.
        // The walk in the other direction may still mark the pixel left over.
        const int first = n < 3 ? 0 : n >= 2 * band + 1 ? band : (n - 1) / 2;
        const int last = n < 3 ? 0 : n >= 2 * band + 1 ? band : n - first - 1;
        for (int i = 0; i < first; ++i) marked[at(line, start + i)] = true;
        for (int i = 0; i < last; ++i) marked[at(line, end - 1 - i)] = true;
        start = end;
      }
    }
  };
  walk(height, width, [&](int y, int x) { return std::size_t(y * width + x); });
  walk(width, height, [&](int x, int y) { return std::size_t(y * width + x); });
  return marked;
}

TEST_F(DefringeTest, EveryFringePixelOfADiscTakesAnInsideColourAndNothingElseChanges) {
  constexpr int kWidth = 700, kHeight = 400, kBand = 3;
  std::vector<bool> inside(std::size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The disc spans x 181 to 519 and y 31 to 369, clear of the image's border. The notch takes
      // out the five rows dy -2 to 2 right of the centre.
      const int dx = x - 350, dy = y - 200;
      // A disc with a notch: stretches of every length, and pixels far from clean ones.
      inside[std::size_t(y * kWidth + x)] = dx * dx + dy * dy < 170 * 170 && !(dx > 0 && dy > -3 && dy < 3);
    }
  }
  const std::vector<bool> marked = Marked(kWidth, kHeight, inside, kBand);
  const std::uint32_t stride = rip_test::Stride(24, kWidth);
  std::vector<std::uint8_t> before(std::size_t(stride) * kHeight);
  std::set<std::uint32_t> clean_colours;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &before[std::size_t(y) * stride + std::size_t(x) * 3];
      const std::size_t i = std::size_t(y * kWidth + x);
      if (!inside[i]) {
        p[0] = 0, p[1] = 0, p[2] = 255;  // outside: red
      } else if (marked[i]) {
        p[0] = 0, p[1] = 255, p[2] = 0;  // the fringe: green
      } else {
        // The second byte stays below 200 and the third at 2 or less (x ends at 699), so no clean
        // colour equals the green or the red. A fringe pixel left as it was, or filled from
        // outside, is therefore never found in the set.
        p[0] = std::uint8_t(x), p[1] = std::uint8_t(y % 200), p[2] = std::uint8_t(x >> 8);
        clean_colours.insert(std::uint32_t(p[0] | p[1] << 8 | p[2] << 16));
      }
    }
  }
  const Mask mask = MakeMask(kWidth, kHeight, inside);
  ASSERT_NE(mask, nullptr);
  std::vector<std::vector<std::uint8_t>> results;
  for (IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
    Image image(RIPCreateImageEx2(kImageRgb24, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr));
    ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, kWidth, kHeight, stride, before.data(), kRopCopy), 1);
    ASSERT_EQ(RIPDefringe(image.get(), mask.get(), kBand), 1);
    std::vector<std::uint8_t> after(before.size());
    ASSERT_EQ(RIPGetImageDataEx(image.get(), 0, 0, kWidth, kHeight, stride, after.data()), 1);
    // Five faults end both loops, so a broken result does not print a failure for each of 280000
    // pixels.
    int faults = 0;
    for (int y = 0; y < kHeight && faults < 5; ++y) {
      for (int x = 0; x < kWidth && faults < 5; ++x) {
        const std::size_t at = std::size_t(y) * stride + std::size_t(x) * 3;
        const std::size_t i = std::size_t(y * kWidth + x);
        const std::uint32_t colour = std::uint32_t(after[at] | after[at + 1] << 8 | after[at + 2] << 16);
        // A marked pixel needs an exact clean colour, so a blend fails unless it happens to equal
        // one. Which clean colour it takes is left open here.
        if (marked[i] ? clean_colours.count(colour) == 0 : std::memcmp(&after[at], &before[at], 3) != 0) {
          ++faults,
              ADD_FAILURE() << "pixel " << x << ", " << y << (marked[i] ? " kept the fringe" : " changed");
        }
      }
    }
    results.push_back(after);
  }
  // The choice left open above must still come out the same with and without tiles.
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(DefringeTest, SmallObjectsKeepTheirColoursAndALargerMaskIsCutToTheImage) {
  const CLR_COLORSPEC colour = rip_test::Spec(kColorModelGray, 80);
  Image image(RIPCreateImageEx2(kImageGray8, 300, 280, 0, 0, kImageStorageTiled, &colour, 0, nullptr));
  const std::uint8_t edge = 200;
  ASSERT_EQ(RIPSetImageData(image.get(), 280, 270, 1, 1, 4, &edge, kRopCopy), 1);
  // A 2 x 2 object, and a 40 x 40 one that runs beyond the image's corner.
  std::vector<bool> inside(std::size_t(400) * 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      inside[std::size_t(y * 400 + x)] =
          (x >= 10 && x < 12 && y >= 10 && y < 12) || (x >= 270 && x < 310 && y >= 260 && y < 300);
    }
  }
  const Mask mask = MakeMask(400, 400, inside);
  // Of the 40 x 40 object the image holds columns 270 to 299 and rows 260 to 279. Pixel (280, 270)
  // has 10 object pixels to its left, 19 to its right, 10 below and 9 above, all more than the
  // band of 4.
  ASSERT_EQ(RIPDefringe(image.get(), mask.get(), 4), 1);
  std::uint8_t v = 0;
  ASSERT_EQ(RIPGetImageData(image.get(), 280, 270, 1, 1, &v), 1);
  EXPECT_EQ(v, 200) << "clean: more than the band from every edge within the image";
  // Both stretches through this pixel are 2 long, too short to have a clean middle, so it keeps
  // its 80.
  ASSERT_EQ(RIPGetImageData(image.get(), 10, 10, 1, 1, &v), 1);
  EXPECT_EQ(v, 80);
  for (std::uint8_t band : {std::uint8_t{0}}) EXPECT_EQ(RIPDefringe(image.get(), mask.get(), band), 0);
}

}  // namespace
}  // namespace rip
