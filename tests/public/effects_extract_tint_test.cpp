// Colour extraction against a single-precision model of the pixel rule, and tinting against a
// model of the blend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "image_fixture.h"

namespace {

using rip_test::Image;
using rip_test::Spec;

class ExtractColourTest : public rip_test::ImageLibrary {};

// Clamps before the cast, because converting an out-of-range float to uint8_t is undefined, then
// drops the fraction: 127.5 becomes 127. The expected bytes depend on this truncation, so rounding
// here would shift them by one.
uint8_t ToByte(float v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(v); }

// The amount of the target in the pixel, stretched by the tolerance t, and the pixel rewritten.
uint8_t ExtractModel(uint8_t* p, const uint8_t* k, int channels, uint32_t t) {
  // An exact match is settled first, so below this block at least one channel differs from the
  // target. The matching pixel gets the full mask, and its channels go to whichever end of the
  // range lies farther away: 200 becomes 0.
  bool same = true;
  for (int c = 0; c < channels; ++c) same = same && p[c] == k[c];
  if (same) {
    for (int c = 0; c < channels; ++c) p[c] = p[c] < 128 ? 255 : 0;
    return 255;
  }
  // The ratio says how many times the step from target to pixel fits before a channel reaches 0 or
  // 255, and the smallest one over the channels wins. A channel gives at most 255, a distance of
  // 255 over a difference of 1, so 256 is a start above them all. Target 200 and pixel 100 give
  // 200 / 100 = 2.
  float ratio = 256.0f;
  for (int c = 0; c < channels; ++c) {
    const float d = float(k[c]) - float(p[c]);
    // Equal channels set no limit and would divide by zero. A pixel below the target heads for 0
    // and one above it for 255, so numerator and d share a sign and the ratio is at least 1.
    if (d != 0.0f) ratio = std::min(ratio, (float(k[c]) - (d > 0.0f ? 0.0f : 255.0f)) / d);
  }
  // Ratio 2 gives 255 / 2 = 127.5, cut to 127. The largest ratio, 255, gives 254, so a pixel that
  // differs from the target stays below full.
  const uint32_t a = ToByte((ratio - 1.0f) * 255.0f / ratio);
  // Stretches the range 255 - t to 255 over 0 to 255. With t = 153, values under 102 give 0, and
  // 200 gives (353 * 255 - 65025) / 153 = 163. The t == 0 case must come before the division.
  const uint32_t mask = a < 255 - t ? 0 : t == 0 ? a : ((a + t) * 255 - 65025) / t;
  for (int c = 0; c < channels; ++c) {
    // Moves the pixel away from the target by the share taken out. Mask 127 with target 200 and
    // pixel 100 gives 200 - 255 / 128 * 100 = 0.78, stored as 0; mask 0 leaves the pixel as it
    // was. The mask stays below 255 on this path, so the divisor is not zero.
    p[c] = ToByte(float(k[c]) - 255.0f / float(255 - mask) * (float(k[c]) - float(p[c])));
  }
  return uint8_t(mask);
}

TEST_F(ExtractColourTest, GrayCasesWorkedByHand) {
  struct Case {
    uint8_t pixel;
    int32_t tolerance;
    uint8_t mask, after;
  };
  // The target is 200 throughout, so pixel 200 takes the exact-match path. Tolerance 150 must act
  // like 100, and -5 like 0. In the last case t is 50 * 255 / 100 = 127 and pixel 90 yields 114,
  // under the threshold of 128, so mask and pixel stay at 0 and 90.
  for (const Case& c : {Case{100, 100, 127, 0}, Case{200, 100, 255, 0}, Case{100, 150, 127, 0},
                        Case{100, 0, 0, 100}, Case{100, -5, 0, 100}, Case{90, 50, 0, 90}}) {
    SCOPED_TRACE(testing::Message() << int(c.pixel) << " at " << c.tolerance);
    const CLR_COLORSPEC fill = Spec(kColorModelGray, c.pixel), target = Spec(kColorModelGray, 200);
    Image grey(RIPCreateImageEx2(kImageGray8, 20, 10, 0, 0, kImageStorageTiled, &fill, 0, nullptr));
    _rimage* mask = nullptr;
    RRECT worked{};
    ASSERT_EQ(RIPExtractColour(nullptr, grey.get(), nullptr, &mask, &worked, &target, c.tolerance),
              kEffectOk);
    Image owned(mask);
    ASSERT_NE(mask, nullptr);
    uint8_t value = 0, after = 0;
    // (19, 9) is the far corner of the 20 x 10 image, so the result must have reached its last row
    // and column.
    ASSERT_EQ(RIPGetImageData(mask, 19, 9, 1, 1, &value), 1);
    ASSERT_EQ(RIPGetImageData(grey.get(), 19, 9, 1, 1, &after), 1);
    EXPECT_EQ(value, c.mask);
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(ExtractColourTest, EveryPixelFollowsTheModelTiledAndInOneBlock) {
  constexpr int kWidth = 400, kHeight = 330;
  // Edges run left, top, right, bottom and are inclusive. The top edge at 300 lies above row 200,
  // so the area spans both random and filled pixels.
  const RRECT rect{13, 300, 390, 7};
  const uint8_t target_bytes[3] = {40, 200, 90};
  // The fill differs by 10 in every channel. The ratios are 4, 5.5 and 9, so the smallest gives
  // 191, which t = 153 stretches to mask 148, and the pixel becomes (16, 223, 66).
  const CLR_COLORSPEC target = Spec(kColorModelRgb, 40, 200, 90), fill = Spec(kColorModelRgb, 30, 210, 80);
  const uint32_t stride = rip_test::Stride(24, kWidth);
  std::vector<uint8_t> pixels = rip_test::RandomBytes(size_t(stride) * kHeight, 11);
  std::vector<std::vector<uint8_t>> masks;
  for (IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
    Image image(RIPCreateImageEx2(kImageRgb24, kWidth, kHeight, 0, 0, storage, &fill, 0, nullptr));
    // Random pixels below row 200; the solid tiles above meet the target closely.
    ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, kWidth, 200, stride, pixels.data(), kRopCopy), 1);
    // Read back before the call, so the model starts from what the image really holds, fill
    // included.
    std::vector<uint8_t> before(size_t(stride) * kHeight);
    ASSERT_EQ(RIPGetImageDataEx(image.get(), 0, 0, kWidth, kHeight, stride, before.data()), 1);
    _rimage* mask = nullptr;
    RRECT worked{};
    ASSERT_EQ(RIPExtractColour(nullptr, image.get(), &rect, &mask, &worked, &target, 60), kEffectOk);
    Image owned(mask);
    EXPECT_TRUE(RIPIsRRectEqual(&worked, &rect));
    // 390 - 13 + 1 = 378 columns and 300 - 7 + 1 = 294 rows: the mask covers the worked rectangle,
    // not the whole image.
    ASSERT_EQ(RIPGetWidth(mask), 378);
    ASSERT_EQ(RIPGetHeight(mask), 294);
    std::vector<uint8_t> after(before.size()), mask_bytes(size_t(rip_test::Stride(8, 378)) * 294);
    ASSERT_EQ(RIPGetImageDataEx(image.get(), 0, 0, kWidth, kHeight, stride, after.data()), 1);
    ASSERT_EQ(RIPGetImageDataEx(mask, 0, 0, 378, 294, rip_test::Stride(8, 378), mask_bytes.data()), 1);
    // Both loops stop after about five faults, so a broken rule does not flood the log.
    int faults = 0;
    for (int y = 0; y < kHeight && faults < 5; ++y) {
      for (int x = 0; x < kWidth && faults < 5; ++x) {
        // Points into the snapshot itself: the model rewrites it in place for pixels inside the
        // rectangle. Pixels outside keep their old bytes, so the comparison below also proves that
        // the call left them alone.
        uint8_t* want = &before[size_t(y) * stride + size_t(x) * 3];
        const bool inside = x >= rect.left && x <= rect.right && y >= rect.bottom && y <= rect.top;
        if (inside) {
          const uint8_t m = ExtractModel(want, target_bytes, 3, 60 * 255 / 100);
          const uint8_t have_mask =
              mask_bytes[size_t(y - rect.bottom) * rip_test::Stride(8, 378) + size_t(x - rect.left)];
          if (have_mask != m) ++faults, ADD_FAILURE() << "mask at " << x << ", " << y;
        }
        if (std::memcmp(want, &after[size_t(y) * stride + size_t(x) * 3], 3) != 0) {
          ++faults, ADD_FAILURE() << "pixel at " << x << ", " << y;
        }
      }
    }
    masks.push_back(mask_bytes);
  }
  // Both passes use the same random bytes, so the masks must agree whatever the storage.
  EXPECT_EQ(masks[0], masks[1]);
}

TEST_F(ExtractColourTest, NothingInsideGivesNoMaskAndPalettedImagesAreRefused) {
  const CLR_COLORSPEC target = Spec(kColorModelGray, 200);
  Image grey(RIPCreateImageEx2(kImageGray8, 20, 10, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  // Starts as a non-null pointer, so the null found afterwards must have been written by the call.
  // It is a borrowed alias of grey and must not be wrapped in an Image.
  _rimage* mask = grey.get();
  RRECT worked{};
  // Starts at x 30 and y 20, past an image that ends at x 19 and y 9. An empty overlap still
  // counts as success.
  const RRECT beyond{30, 40, 50, 20};
  EXPECT_EQ(RIPExtractColour(nullptr, grey.get(), &beyond, &mask, &worked, &target, 50), kEffectOk);
  EXPECT_EQ(mask, nullptr);
  Image paletted(
      RIPCreateImageEx2(kImageCreatePaletted8, 20, 10, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  Image bits(RIPCreateImageEx2(kImageBlackWhite1, 20, 10, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  for (_rimage* refused : {paletted.get(), bits.get()}) {
    // Set again on each pass, because the previous call has cleared it.
    mask = grey.get();
    EXPECT_EQ(RIPExtractColour(nullptr, refused, nullptr, &mask, &worked, &target, 50), kEffectBadArgument);
    EXPECT_EQ(mask, nullptr);
  }
}

class TintTest : public rip_test::ImageLibrary {};

// Zero needs its own case, since x - 1 would wrap and end up as 255. Dividing by 254 can give one
// more than x / 255: 64771 gives 255, not 254. The cap is needed for 255 * 255, which would give
// 256.
uint32_t Div255(uint32_t x) { return x == 0 ? 0 : std::min<uint32_t>(255, (x - 1) / 254); }

TEST_F(TintTest, TheDirectBlendFollowsTheModelInEightAndSixteenBitsTiledAndInOneBlock) {
  constexpr int kWidth = 500, kHeight = 340;
  const uint32_t grey_stride = rip_test::Stride(8, kWidth);
  const std::vector<uint8_t> greys = rip_test::RandomBytes(size_t(grey_stride) * kHeight, 5);
  struct Case {
    IMAGETYPE type;
    uint32_t bits;
    CLR_COLORSPEC color;
    std::vector<uint32_t> channels;  // the colour in pixel order
  };
  // The 48-bit colour is spread over two places: rgb48_blue is the first sample in the pixel,
  // words[0] the second and words[1] the third.
  CLR_COLORSPEC wide = Spec(kColorModelRgb48);
  wide.rgb48_blue = 1000;
  wide.components.words[0] = 30000;
  wide.components.words[1] = 65535;
  const Case cases[] = {{kImageRgb24, 24, Spec(kColorModelRgb, 10, 130, 250), {10, 130, 250}},
                        {kImageCmyk32, 32, Spec(kColorModelCmyk, 1, 2, 3, 4), {1, 2, 3, 4}},
                        {kImageRgb48, 48, wide, {1000, 30000, 65535}}};
  const uint8_t strength = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<std::vector<uint8_t>> results;
    for (IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      const uint32_t stride = rip_test::Stride(c.bits, kWidth);
      const std::vector<uint8_t> pixels = rip_test::RandomBytes(size_t(stride) * kHeight, 9);
      Image image(RIPCreateImageEx2(c.type, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr));
      ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, kWidth, kHeight, stride, pixels.data(), kRopCopy), 1);
      const CLR_COLORSPEC light = Spec(kColorModelGray, 77);
      Image grey(RIPCreateImageEx2(kImageGray8, kWidth, kHeight, 0, 0, storage, &light, 0, nullptr));
      // Rows from 250 up keep the fill of 77. The tint reaches grey row 319, so it meets both
      // loaded and filled rows.
      ASSERT_EQ(RIPSetImageData(grey.get(), 0, 0, kWidth, 250, grey_stride, greys.data(), kRopCopy), 1);
      // Destination (20 + i, 10 + j) meets grey (5 + i, 0 + j).
      ASSERT_EQ(RIPTintImageWithGRAYImage(nullptr, image.get(), 20, 10, grey.get(), 5, 0, 460, 320, &c.color,
                                          strength, 1),
                1);
      std::vector<uint8_t> after(pixels.size());
      ASSERT_EQ(RIPGetImageDataEx(image.get(), 0, 0, kWidth, kHeight, stride, after.data()), 1);
      const int sample = c.bits == 48 ? 2 : 1, channels = int(c.channels.size());
      int faults = 0;
      for (int y = 0; y < kHeight && faults < 5; ++y) {
        for (int x = 0; x < kWidth && faults < 5; ++x) {
          const bool inside = x >= 20 && x < 480 && y >= 10 && y < 330;
          const int gx = x - 15, gy = y - 10;
          // The inside test must come first, because gx and gy can be negative outside the block.
          // Grey 255 stands for no tint there.
          const uint32_t g = !inside ? 255 : gy < 250 ? greys[size_t(gy) * grey_stride + size_t(gx)] : 77;
          // In this mode darker grey tints more. Grey 77 gives Div255(178 * 200) = 140, grey 0
          // gives the full strength of 200, and grey 255 gives 0.
          const uint32_t t = Div255((255 - g) * strength);
          for (int ch = 0; ch < channels; ++ch) {
            const size_t at = size_t(y) * stride + size_t(x * channels + ch) * size_t(sample);
            uint32_t v = pixels[at], have = after[at];
            // Samples of 16 bits are stored low byte first.
            if (sample == 2) v |= uint32_t(pixels[at + 1]) << 8, have |= uint32_t(after[at + 1]) << 8;
            uint32_t want = v;
            // With t = 0 this returns v unchanged: 100 * 255 = 25500 gives 100, and 255 relies on
            // the cap in Div255.
            if (inside && sample == 1) want = Div255(v * (255 - t) + c.channels[size_t(ch)] * t);
            if (inside && sample == 2) {
              // The product with 65536 can pass 2^40, hence 64 bits. With t = 0 and v = 65535 the
              // quotient is 65536, which the cap brings back.
              const uint64_t blend = uint64_t(v) * (255 - t) + uint64_t(c.channels[size_t(ch)]) * t;
              want = uint32_t(std::min<uint64_t>(65535, 65536 * blend / (65535ull * 255)));
            }
            if (have != want) ++faults, ADD_FAILURE() << "at " << x << ", " << y << " channel " << ch;
          }
        }
      }
      results.push_back(after);
    }
    EXPECT_EQ(results[0], results[1]);
  }
}

TEST_F(TintTest, ThePaintedRoadUsesTheGrayAsCoverageAndCutsToTheGrayImage) {
  // Components follow pixel order, blue first, so red has 255 last. A first byte of 0 therefore
  // marks a painted pixel and 255 an untouched one.
  const CLR_COLORSPEC white = Spec(kColorModelRgb, 255, 255, 255), red = Spec(kColorModelRgb, 0, 0, 255);
  const CLR_COLORSPEC full = Spec(kColorModelGray, 255);
  Image image(RIPCreateImageEx2(kImageRgb24, 300, 200, 0, 0, kImageStorageTiled, &white, 0, nullptr));
  Image grey(RIPCreateImageEx2(kImageGray8, 50, 40, 0, 0, kImageStorageTiled, &full, 0, nullptr));
  // A negative grey x moves the block right: grey pixel 0 meets destination x 10 + 5.
  ASSERT_EQ(
      RIPTintImageWithGRAYImage(nullptr, image.get(), 10, 10, grey.get(), -5, 0, 500, 500, &red, 255, 0), 1);
  uint8_t pixel[3];
  ASSERT_EQ(RIPGetImageData(image.get(), 15, 10, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[2], 255);
  EXPECT_EQ(pixel[0], 0);
  ASSERT_EQ(RIPGetImageData(image.get(), 14, 10, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[0], 255) << "left of the shifted block";
  ASSERT_EQ(RIPGetImageData(image.get(), 64, 49, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[0], 0);
  ASSERT_EQ(RIPGetImageData(image.get(), 65, 49, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[0], 255) << "beyond the grey image";
}

TEST_F(TintTest, InPlaceKeepsTheChosenChannelsInsideTheClipOnly) {
  const CLR_COLORSPEC color = Spec(kColorModelRgb, 11, 22, 33);
  Image image(RIPCreateImageEx2(kImageRgb24, 400, 300, 0, 0, kImageStorageTiled, &color, 0, nullptr));
  const RRECT clip{10, 200, 150, 20};
  ASSERT_EQ(RIPSetClipRect(nullptr, image.get(), &clip), 1);
  // The argument is a set of bits, one per channel in pixel order: 4 keeps the third byte, 33, and
  // clears the other two.
  ASSERT_EQ(RIPTintInPlace(image.get(), 4), 1);
  uint8_t pixel[3];
  ASSERT_EQ(RIPGetImageData(image.get(), 10, 20, 1, 1, pixel), 1);
  EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 3), (std::vector<uint8_t>{0, 0, 33}));
  // One step left, right and above the inclusive clip edges, then the image corner.
  for (const auto& [x, y] : {std::pair{9, 20}, std::pair{151, 20}, std::pair{10, 201}, std::pair{0, 0}}) {
    ASSERT_EQ(RIPGetImageData(image.get(), x, y, 1, 1, pixel), 1);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 3), (std::vector<uint8_t>{11, 22, 33})) << x << ", " << y;
  }
  ASSERT_EQ(RIPTintInPlace(image.get(), 7), 1);
  ASSERT_EQ(RIPGetImageData(image.get(), 0, 0, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[0], 11);

  CLR_COLORSPEC wide = Spec(kColorModelRgb48);
  wide.rgb48_blue = 0x1234;
  wide.components.words[0] = 0x5678;
  wide.components.words[1] = 0x9ABC;
  Image rgb48(RIPCreateImageEx2(kImageRgb48, 200, 200, 0, 0, kImageStorageTiled, &wide, 0, nullptr));
  // Bit 1 keeps the middle sample, 0x5678. The far corner is read to show that the whole unclipped
  // image was worked.
  ASSERT_EQ(RIPTintInPlace(rgb48.get(), 2), 1);
  uint16_t words[3];
  ASSERT_EQ(RIPGetImageData(rgb48.get(), 199, 199, 1, 1, reinterpret_cast<uint8_t*>(words)), 1);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[1], 0x5678);
  EXPECT_EQ(words[2], 0);
}

}  // namespace
