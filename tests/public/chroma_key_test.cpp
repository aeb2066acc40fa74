// Chroma keys against a model of the ramps written from the rule: per key and channel a range,
// per side of the key an extent, and a ramp over the summed distance.
#include <algorithm>
#include <cmath>

#include "mask_fixture.h"

namespace rip_test {
namespace {

using ChromaKeys = ImageLibrary;

// The lower and upper members are distances from the key, not absolute bounds: key 100 with lower
// 30 and upper 10 covers 70 to 110. Only the first channels entries of each array are read.
struct Key {
  int lower[4], key[4], upper[4];
};

// The value of the ramp of extent E at distance d.
int Ramp(int extent, int d, int softness, bool select) {
  // The division truncates, so a small extent can lose its ramp even with softness above 0: extent
  // 2 at softness 40 gives 80 / 100 = 0, and the whole range then takes one flat value.
  const long s = long(extent) * softness / 100;
  if (s <= 0) return select ? 255 : 0;
  const double start = double(extent - s), q = 255.0 / double(s);
  const double v =
      select ? (d < start ? 255.0 : 255.0 - (d - start) * q) : (d <= start ? 0.0 : (d - start) * q);
  // Truncation, not rounding, decides the last step, and the clamp covers distances beyond the
  // extent, which RampEndsTruncate passes in.
  return std::clamp(int(std::trunc(v)), 0, 255);
}

// Plain channels (no hue): the pixel must lie in every range.
int ModelValue(const std::vector<Key>& keys, int channels, const uint8_t* p, int softness, bool select) {
  // The start value is what a pixel outside every range keeps: 0 when selecting, 255 otherwise.
  // Keys then combine as a union, by maximum or by minimum, so their order does not matter.
  int value = select ? 0 : 255;
  for (const Key& k : keys) {
    int d = 0, extent = 0;
    bool inside = true;
    for (int c = 0; c < channels; ++c) {
      const int lo = k.key[c] - k.lower[c], hi = k.key[c] + k.upper[c];
      inside = inside && p[c] >= lo && p[c] <= hi;
      d += std::abs(p[c] - k.key[c]);
      // The extent sums one side per channel, and a channel equal to the key counts as the upper
      // side. With key 100, 100, 100, lower 30, 20, 10 and upper 10, 25, 40, the pixel 75, 120,
      // 100 has d = 25 + 20 + 0 = 45 and extent = 30 + 25 + 40 = 95. At softness 100 that gives
      // 120, or 134 when selecting.
      extent += p[c] < k.key[c] ? k.lower[c] : k.upper[c];
    }
    if (!inside) continue;
    const int v = Ramp(extent, d, softness, select);
    value = select ? std::max(value, v) : std::min(value, v);
  }
  return value;
}

// Fills model with the same pixels as the image, as packed rows of w * 3 bytes from the bottom up.
// One quarter holds noise from 60 to 149, the rest is 100 in every channel.
Image RgbLevels(int32_t w, int32_t h, std::vector<uint8_t>& model, uint32_t seed) {
  const CLR_COLORSPEC fill = Spec(kColorModelRgb, 100, 100, 100);
  Image image = NewImage(kImageRgb24, w, h, &fill);
  auto noise = RandomBytes(std::size_t(w / 2) * (h / 2) * 3, seed);
  for (uint8_t& v : noise) v = uint8_t(60 + v % 90);
  WritePixels(image.get(), 0, 0, w / 2, h / 2, noise);
  model.assign(std::size_t(w) * h * 3, 100);
  for (int32_t y = 0; y < h / 2; ++y)
    std::memcpy(&model[std::size_t(y) * w * 3], &noise[std::size_t(y) * (w / 2) * 3], std::size_t(w / 2) * 3);
  return image;
}

TEST_F(ChromaKeys, RgbKeysFollowTheirRamps) {
  std::vector<uint8_t> rgb;
  Image image = RgbLevels(300, 200, rgb, 4);
  // The red ranges, 70 to 110 and 135 to 170, do not overlap, so at most one key applies to a
  // pixel. The fill colour is the centre of the first key, at distance 0.
  const std::vector<Key> keys = {{{30, 20, 10}, {100, 100, 100}, {10, 25, 40}},
                                 {{5, 5, 5}, {140, 70, 90}, {30, 30, 30}}};
  CLR_COLORSPEC lowers[2], centres[2], uppers[2];
  for (int k = 0; k < 2; ++k) {
    lowers[k] =
        Spec(kColorModelRgb, uint8_t(keys[k].lower[0]), uint8_t(keys[k].lower[1]), uint8_t(keys[k].lower[2]));
    centres[k] =
        Spec(kColorModelRgb, uint8_t(keys[k].key[0]), uint8_t(keys[k].key[1]), uint8_t(keys[k].key[2]));
    uppers[k] =
        Spec(kColorModelRgb, uint8_t(keys[k].upper[0]), uint8_t(keys[k].upper[1]), uint8_t(keys[k].upper[2]));
  }
  for (const int softness : {0, 40, 100}) {
    for (const int32_t select : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "softness " << softness << " select " << select);
      Image soft = NewSoftMask(300, 200, 7);
      // Encoding comes before the chroma call, so the encoding checked at the end belongs to a
      // mask that was already encoded when its values changed.
      ASSERT_EQ(RIPEncodeSoftMask(soft.get(), nullptr), 1);
      ASSERT_EQ(RIPSetChromaSoftMask(nullptr, soft.get(), image.get(), lowers, centres, uppers, 2, softness,
                                     select, kChromaAutomatic),
                1);
      std::vector<uint8_t> want(300 * 200);
      for (int32_t i = 0; i < 300 * 200; ++i)
        want[i] = uint8_t(ModelValue(keys, 3, &rgb[i * 3], softness, select));
      ASSERT_EQ(ReadPixels(soft.get()), want);
      ExpectEncodingMatches(soft.get(), want);
    }
  }
}

TEST_F(ChromaKeys, RampEndsTruncate) {
  // Grey keys of extent 25 and 5 at softness 100: the far edge reads 254 and 255.
  const CLR_COLORSPEC fill = Spec(kColorModelGray, 0);
  Image grey = NewImage(kImageGray8, 600, 300, &fill);
  std::vector<uint8_t> row(256);
  for (int v = 0; v < 256; ++v) row[v] = uint8_t(v);
  WritePixels(grey.get(), 0, 0, 256, 1, row);
  for (const int extent : {25, 5}) {
    Image soft = NewSoftMask(600, 300, 1);
    CLR_COLORSPEC lower = Spec(kColorModelGray, 0), key = Spec(kColorModelGray, 100),
                  upper = Spec(kColorModelGray, uint8_t(extent));
    ASSERT_EQ(
        RIPSetChromaSoftMask(nullptr, soft.get(), grey.get(), &lower, &key, &upper, 1, 100, 0, kChromaGray),
        1);
    const auto got = ReadPixels(soft.get());
    EXPECT_EQ(got[100], 0);
    // 255 / 25 is not exact in binary, so 25 * 10.2 lands just under 255 and truncates to 254. 255
    // / 5 is exactly 51, and 5 * 51 stays 255.
    EXPECT_EQ(got[100 + extent], extent == 25 ? 254 : 255);
    EXPECT_EQ(got[101 + extent], 255);
    // The comparisons act as factors of 0 or 1: the ramp counts inside 100 to 100 + extent, and
    // 255 elsewhere. Ramp also runs for negative distances, but its result is then multiplied by
    // 0.
    for (int v = 0; v < 256; ++v)
      EXPECT_EQ(got[v], Ramp(extent, v - 100, 100, false) * (v >= 100 && v <= 100 + extent) +
                            255 * !(v >= 100 && v <= 100 + extent))
          << v;
  }
}

// Hues around the circle: a key at 350 with tolerances of 20 reaches 330 ... 10 through 0; a
// lower tolerance of 360 makes the whole circle the lower side.
TEST_F(ChromaKeys, HuesAreMeasuredAlongTheirOwnArc) {
  // One pixel a hue at full saturation and brightness, 0 to 359, in a row of 360.
  Image image = NewImage(kImageRgb24, 360, 1);
  std::vector<uint8_t> pixels(360 * 3);
  std::vector<int> hues(360);
  for (int h = 0; h < 360; ++h) {
    CLR_COLORSPEC hsb{};
    hsb.model = kColorModelHsb;
    hsb.format = kColorSpecFormat;
    hsb.components.hsb = CLR_HSB{uint16_t(h), 255, 255};
    CLR_COLORSPEC rgb{}, back{};
    ASSERT_TRUE(WClrConvert::ConvertToModel(&rgb, kColorModelRgb, &hsb, nullptr));
    ASSERT_TRUE(WClrConvert::ConvertToModel(&back, kColorModelHsb, &rgb, nullptr));
    std::memcpy(&pixels[h * 3], rgb.components.bytes, 3);
    // Bytes cannot hold every hue exactly, so the expectation uses the hue read back from the
    // stored RGB, with 360 folded to 0.
    hues[h] = back.components.hsb.hue % 360;
  }
  WritePixels(image.get(), 0, 0, 360, 1, pixels);
  auto hsb_spec = [](int hue) {
    CLR_COLORSPEC spec{};
    spec.model = kColorModelHsb;
    spec.format = kColorSpecFormat;
    spec.components.hsb = CLR_HSB{uint16_t(hue), 0, 0};
    return spec;
  };
  struct Case {
    int key, lower, upper;
  } cases[] = {{350, 20, 20}, {100, 360, 0}, {10, 0, 360}, {180, 30, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Image soft = NewSoftMask(360, 1, 9);
    CLR_COLORSPEC lower = hsb_spec(c.lower), key = hsb_spec(c.key), upper = hsb_spec(c.upper);
    ASSERT_EQ(
        RIPSetChromaSoftMask(nullptr, soft.get(), image.get(), &lower, &key, &upper, 1, 100, 0, kChromaHue),
        1);
    const auto got = ReadPixels(soft.get());
    // Distances on the circle run from 0 to 359, so an extent of 360 counts as 359 and still takes
    // in every hue.
    const int below_extent = c.lower == 360 ? 359 : c.lower, above_extent = c.upper == 360 ? 359 : c.upper;
    for (int i = 0; i < 360; ++i) {
      const int h = hues[i];
      // Adding 360 keeps the remainder from going negative. For key 350 and hue 5, down is 345 and
      // up is 15; with an upper extent of 20 only the upper side applies, giving 15 * 12.75 = 191.
      const int down = (c.key - h + 360) % 360, up = (h - c.key + 360) % 360;
      int want = 255;
      if (down <= below_extent) want = std::min(want, Ramp(below_extent, down, 100, false));
      if (up <= above_extent) want = std::min(want, Ramp(above_extent, up, 100, false));
      ASSERT_EQ(got[i], want) << "hue " << h;
    }
  }
}

TEST_F(ChromaKeys, ColourManagementWritesOnlyWhatItReaches) {
  std::vector<uint8_t> rgb;
  Image image = RgbLevels(300, 200, rgb, 5);
  Image soft = NewSoftMask(400, 250, 33);
  const RRECT clip{10, 150, 350, 20};
  ASSERT_EQ(RIPSetClipRect(nullptr, soft.get(), &clip), 1);
  // By default every RGB colour prints: nothing is flagged.
  ASSERT_EQ(RIPSetChromaSoftMask(nullptr, soft.get(), image.get(), nullptr, nullptr, nullptr, 0, 0, 1,
                                 kChromaColorManagement),
            1);
  const auto got = ReadPixels(soft.get());
  for (int32_t y = 0; y < 250; ++y)
    for (int32_t x = 0; x < 400; ++x) {
      // The written area is the overlap of image and clip rectangle, edges included: the image
      // ends at x = 299 before the clip's 350, while the clip limits y to 20 through 150.
      // Elsewhere the mask keeps its initial 33.
      const bool reached = x >= 10 && x <= 299 && y >= 20 && y <= 150;
      ASSERT_EQ(got[y * 400 + x], reached ? 0 : 33) << x << ", " << y;
    }
  // A 1-bit image is refused with 0 in automatic mode.
  Image bits = NewImage(kImageBlackWhite1, 10, 10);
  CLR_COLORSPEC k = Spec(kColorModelGray, 1);
  EXPECT_EQ(RIPSetChromaSoftMask(nullptr, soft.get(), bits.get(), &k, &k, &k, 1, 0, 0, kChromaAutomatic), 0);
}

}  // namespace
}  // namespace rip_test
