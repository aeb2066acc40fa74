// Anti-aliased selection edges against a model that raises each neighbour of a fully covered
// pixel to half the likeness of their colours.
#include <algorithm>

#include "mask_fixture.h"

namespace rip_test {
namespace {

using AntialiasMask = ImageLibrary;

int Likeness(const uint8_t* a, const uint8_t* b, int channels, int t) {
  int sum = 0;
  for (int c = 0; c < channels; ++c) {
    const int d = std::abs(a[c] - b[c]);
    if (channels == 1 ? d >= t : d > t) return 0;
    sum += d;
  }
  return (channels * t - sum) * 254 / (channels * t);
}

// The selection after one pass: values of pixels in `r` next to a 255 rise to half the likeness.
std::vector<uint8_t> Model(const std::vector<uint8_t>& values, const std::vector<uint8_t>& colours, int w,
                           int h, int channels, int t, const RRECT& r) {
  std::vector<uint8_t> out = values;
  for (int y = r.bottom; y <= r.top; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      if (values[y * w + x] == 255) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if ((!dx && !dy) || sx < r.left || sx > r.right || sy < r.bottom || sy > r.top) continue;
          if (values[sy * w + sx] != 255) continue;
          const int h2 =
              Likeness(&colours[(sy * w + sx) * channels], &colours[(y * w + x) * channels], channels, t) / 2;
          out[y * w + x] = uint8_t(std::max<int>(out[y * w + x], h2));
        }
    }
  return out;
}

TEST_F(AntialiasMask, NeighboursOfCoveredPixelsTakeHalfTheLikeness) {
  const int32_t w = 300, h = 200;
  const CLR_COLORSPEC fill = Spec(kColorModelRgb, 100, 100, 100);
  Image image = NewImage(kImageRgb24, w, h, &fill);
  auto noise = RandomBytes(160 * 170 * 3, 12);
  for (uint8_t& v : noise) v = uint8_t(95 + v % 12);
  WritePixels(image.get(), 0, 0, 160, 170, noise);
  const auto colours = ReadPixels(image.get());

  // A selection of blobs crossing tile borders, drawn from a mask.
  std::vector<uint8_t> bits(w * h, 0);
  for (int32_t y = 120; y < 190; ++y)
    for (int32_t x = 130; x < 200; ++x) bits[y * w + x] = (x / 7 + y / 5) % 3 != 0;
  Image bit_image = NewImage(kImageBlackWhite1, w, h);
  WriteBits(bit_image.get(), bits);
  Mask mask(RIPCreateMaskFromBWImage(bit_image.get()));
  Image soft = NewSoftMask(w, h, 77);
  ASSERT_EQ(RIPEncodeSoftMask(soft.get(), nullptr), 1);
  const RRECT r{100, 180, 250, 125};
  ASSERT_EQ(RIPAntialiasMask(nullptr, soft.get(), mask.get(), image.get(), r.left, r.bottom,
                             r.right - r.left + 1, r.top - r.bottom + 1, 10),
            1);
  std::vector<uint8_t> start(w * h, 77);
  for (int32_t y = r.bottom; y <= r.top; ++y)
    for (int32_t x = r.left; x <= r.right; ++x) start[y * w + x] = bits[y * w + x] ? 255 : 0;
  const auto want = Model(start, colours, w, h, 3, 10, r);
  const auto got = ReadPixels(soft.get());
  EXPECT_EQ(got, want);
  ExpectEncodingMatches(soft.get(), want);
  EXPECT_NE(std::count_if(want.begin(), want.end(), [](uint8_t v) { return v > 0 && v < 77; }), 0);

  // Without a mask the values in place are the selection; a tolerance of 0 changes nothing.
  ASSERT_EQ(RIPAntialiasMask(nullptr, soft.get(), nullptr, image.get(), 0, 0, w, h, 0), 1);
  EXPECT_EQ(ReadPixels(soft.get()), want);
  ASSERT_EQ(RIPAntialiasMask(nullptr, soft.get(), nullptr, image.get(), 0, 0, w, h, 6), 1);
  EXPECT_EQ(ReadPixels(soft.get()), Model(want, colours, w, h, 3, 6, RRECT{0, h - 1, w - 1, 0}));
}

TEST_F(AntialiasMask, LikenessOfOneAndSeveralChannels) {
  // Three channels, tolerance 10, differences 2, 4 and 6: (30 - 12) x 254 / 30 = 152, half 76.
  Image image = NewImage(kImageRgb24, 2, 1);
  const std::vector<uint8_t> pixels = {50, 50, 50, 52, 54, 56};
  WritePixels(image.get(), 0, 0, 2, 1, pixels);
  Image soft = NewSoftMask(2, 1, 0);
  ASSERT_EQ(RIPSetSoftMaskRect(soft.get(), 0, 0, 1, 1, 255), 1);
  ASSERT_EQ(RIPAntialiasMask(nullptr, soft.get(), nullptr, image.get(), 0, 0, 2, 1, 10), 1);
  EXPECT_EQ(ReadPixels(soft.get()), (std::vector<uint8_t>{255, 76}));
  // One channel, tolerance 10, difference 10: nothing.
  Image grey = NewImage(kImageGray8, 2, 1);
  WritePixels(grey.get(), 0, 0, 2, 1, {40, 50});
  ASSERT_EQ(RIPSetSoftMaskRect(soft.get(), 1, 0, 1, 1, 0), 1);
  ASSERT_EQ(RIPAntialiasMask(nullptr, soft.get(), nullptr, grey.get(), 0, 0, 2, 1, 10), 1);
  EXPECT_EQ(ReadPixels(soft.get()), (std::vector<uint8_t>{255, 0}));
  // Values without a 255 change nothing.
  ASSERT_EQ(RIPSetSoftMaskRect(soft.get(), 0, 0, 1, 1, 200), 1);
  ASSERT_EQ(RIPAntialiasMask(nullptr, soft.get(), nullptr, grey.get(), 0, 0, 2, 1, 100), 1);
  EXPECT_EQ(ReadPixels(soft.get()), (std::vector<uint8_t>{200, 0}));
}

}  // namespace
}  // namespace rip_test
