// Colour ranges, acceptance tables and grown selections over images of a few tiles, against
// models that classify plain pixel arrays and grow regions breadth first.
#include <algorithm>
#include <array>
#include <deque>

#include "mask_fixture.h"

namespace rip_test {
namespace {

using ColorMasks = ImageLibrary;

// An RGB image of 300 x 200 (three tile columns, two tile rows): random channel values from a
// few levels in the lower left, one colour elsewhere.
Image MixedRgb(std::vector<uint8_t>& model, uint32_t seed) {
  const CLR_COLORSPEC fill = Spec(kColorModelRgb, 40, 80, 120);
  Image image = NewImage(kImageRgb24, 300, 200, &fill);
  EXPECT_TRUE(image);
  auto noise = RandomBytes(200 * 160 * 3, seed);
  for (uint8_t& v : noise) v = uint8_t((v % 5) * 60);
  WritePixels(image.get(), 0, 0, 200, 160, noise);
  model.assign(300 * 200 * 3, 0);
  for (int32_t i = 0; i < 300 * 200; ++i) model[i * 3] = 40, model[i * 3 + 1] = 80, model[i * 3 + 2] = 120;
  for (int32_t y = 0; y < 160; ++y) std::memcpy(&model[y * 300 * 3], &noise[y * 200 * 3], 200 * 3);
  return image;
}

TEST_F(ColorMasks, RangesSelectPixelsAndTheirComplement) {
  std::vector<uint8_t> model;
  Image image = MixedRgb(model, 1);
  const CLR_COLORSPEC lows[] = {Spec(kColorModelRgb, 0, 60, 100), Spec(kColorModelRgb, 200, 0, 0),
                                Spec(kColorModelRgb, 9, 9, 9)};
  const CLR_COLORSPEC highs[] = {Spec(kColorModelRgb, 120, 180, 255), Spec(kColorModelRgb, 255, 60, 255),
                                 Spec(kColorModelRgb, 8, 255, 255)};  // low above high: selects nothing
  std::vector<uint8_t> in_range(300 * 200);
  for (int32_t i = 0; i < 300 * 200; ++i)
    for (int r = 0; r < 3; ++r) {
      bool inside = true;
      for (int c = 0; c < 3; ++c)
        inside = inside && model[i * 3 + c] >= lows[r].components.bytes[c] &&
                 model[i * 3 + c] <= highs[r].components.bytes[c];
      in_range[i] |= inside;
    }
  _tag_RS* rs = RIPCreateRS();
  for (const int32_t inside : {1, 0}) {
    CLR_COLORSPEC l[3], h[3];
    std::copy(std::begin(lows), std::end(lows), l);
    std::copy(std::begin(highs), std::end(highs), h);
    Image bits(RIPCreateColorMask(rs, image.get(), l, h, 3, inside));
    ASSERT_TRUE(bits);
    std::vector<uint8_t> want = in_range;
    if (!inside)
      for (uint8_t& v : want) v ^= 1;
    EXPECT_EQ(ReadBits(bits.get()), want) << inside;
  }
  RIPDestroyRS(rs);
}

TEST_F(ColorMasks, PalettedAndGrayImagesSelectByMembership) {
  _tag_RS* rs = RIPCreateRS();
  RPALETTE* palette = RIPCreatePalette(kPaletteStandard16, 0);
  ASSERT_NE(palette, nullptr);
  for (const uint32_t depth : {8u, 4u, 1u}) {
    SCOPED_TRACE(depth);
    // A 1-bit image holds two entries: a red and a green one.
    RPALETTE* two = RIPCreatePalette(kPaletteColor, 2);
    RIPSetPaletteEntry(two, 0, 200, 0, 50);
    RIPSetPaletteEntry(two, 1, 0, 255, 0);
    RPALETTE* used = depth == 1 ? two : palette;
    Image image(RIPCreatePalettedImageEx(used, 900, 300, depth, 1, 0, 0, kImageStorageTiled, nullptr, 0));
    ASSERT_TRUE(image);
    const uint32_t stride = Stride(depth, 900);
    const uint32_t levels = 1u << std::min(depth, 4u);
    auto indices = RandomBytes(300 * 900, 7);
    for (uint8_t& v : indices) v = uint8_t(v % levels);
    std::vector<uint8_t> packed(std::size_t(stride) * 300, 0);
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 900; ++x) {
        const uint32_t bit = uint32_t(x) * depth;
        packed[y * stride + bit / 8] |= uint8_t(indices[y * 900 + x] << (8 - depth - bit % 8));
      }
    ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, 900, 300, stride, packed.data(), kRopCopy), 1);
    // Entries whose red lies at 128 or above and whose blue lies below 100.
    CLR_COLORSPEC low = Spec(kColorModelRgb, 0, 0, 128), high = Spec(kColorModelRgb, 99, 255, 255);
    Image bits(RIPCreateColorMask(rs, image.get(), &low, &high, 1, 1));
    ASSERT_TRUE(bits);
    std::vector<uint8_t> want(900 * 300);
    for (int32_t i = 0; i < 900 * 300; ++i) {
      uint8_t r = 0, g = 0, b = 0;
      RIPGetPaletteEntry(used, &r, &g, &b, indices[i]);
      want[i] = r >= 128 && b < 100;
    }
    EXPECT_EQ(ReadBits(bits.get()), want);
    image.reset();
    RIPDestroyPalette(two);
  }
  RIPDestroyPalette(palette);

  const CLR_COLORSPEC mid = Spec(kColorModelGray, 120);
  Image grey = NewImage(kImageGray8, 600, 300, &mid);
  auto noise = RandomBytes(250 * 250, 8);
  WritePixels(grey.get(), 0, 0, 250, 250, noise);
  CLR_COLORSPEC lows[] = {Spec(kColorModelGray, 10), Spec(kColorModelGray, 100)};
  CLR_COLORSPEC highs[] = {Spec(kColorModelGray, 20), Spec(kColorModelGray, 130)};
  Image bits(RIPCreateColorMask(rs, grey.get(), lows, highs, 2, 1));
  ASSERT_TRUE(bits);
  const auto got = ReadBits(bits.get());
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 600; ++x) {
      const uint8_t v = x < 250 && y < 250 ? noise[y * 250 + x] : 120;
      ASSERT_EQ(got[y * 600 + x], (v >= 10 && v <= 20) || (v >= 100 && v <= 130)) << x << ", " << y;
    }
  RIPDestroyRS(rs);
}

// The acceptance of one channel by the rule: tails of fewer than a 64th of the samples
// dropped, then each accepted value widened by the tolerances.
std::array<uint32_t, 256> ModelTable(const std::array<uint64_t, 256>& counts, int lower, int upper) {
  uint64_t total = 0;
  for (uint64_t c : counts) total += c;
  const uint64_t t = std::max<uint64_t>(total / 64, 1);
  std::array<bool, 256> keep{};
  for (int v = 0; v < 256; ++v) {
    uint64_t below = 0, above = 0;
    for (int u = 0; u <= v; ++u) below += counts[u];
    for (int u = v; u < 256; ++u) above += counts[u];
    keep[v] = counts[v] && below >= t && above >= t;
  }
  std::array<uint32_t, 256> table{};
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u)
      if (keep[u] && v >= u - lower && v <= u + upper) table[v] = 1;
  return table;
}

struct Tables {
  std::array<std::array<uint32_t, 256>, 4> storage{};
  COLORTOLERANCE record{{storage[0].data(), storage[1].data(), storage[2].data(), storage[3].data()}};
};

_tag_RS* ToleranceState(const CLR_COLORSPEC& lower, const CLR_COLORSPEC& upper) {
  _tag_RS* rs = RIPCreateRS();
  FILLMODE* fill = RIPCreateFillMode(kFillKindSolid, 0, 0, nullptr, nullptr, &lower, &upper, 0, 0, 0, 0,
                                     nullptr, nullptr, kFillFourConnected);
  RIPDestroyFillMode(RIPSetFillMode(rs, fill));
  return rs;
}

TEST_F(ColorMasks, TolerancesTrimTheTailsAndWiden) {
  // 10 pixels of 0 and 990 of 100: a 64th is 15, so 0 is dropped; 100 widens to 95 ... 110.
  Image grey = NewImage(kImageGray8, 100, 10);
  std::vector<uint8_t> pixels(1000, 100);
  std::fill(pixels.begin(), pixels.begin() + 10, 0);
  WritePixels(grey.get(), 0, 0, 100, 10, pixels);
  _tag_RS* rs = ToleranceState(Spec(kColorModelGray, 5), Spec(kColorModelGray, 10));
  Mask all(RIPCreateMask(100, 10));
  Tables tables;
  ASSERT_EQ(RIPGenerateColorTolerance(grey.get(), all.get(), rs, &tables.record), 1);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(tables.storage[0][v], uint32_t(v >= 95 && v <= 110)) << v;

  // Widening is cut at both ends: 3 widens to 0 ... 13 and 250 to 245 ... 255.
  std::fill(pixels.begin(), pixels.begin() + 500, 3);
  std::fill(pixels.begin() + 500, pixels.end(), 250);
  WritePixels(grey.get(), 0, 0, 100, 10, pixels);
  ASSERT_EQ(RIPGenerateColorTolerance(grey.get(), all.get(), rs, &tables.record), 1);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(tables.storage[0][v], uint32_t(v <= 13 || v >= 245)) << v;

  // A sample with no pixel on accepts nothing.
  ASSERT_EQ(RIPInvertMask(all.get()), 1);
  ASSERT_EQ(RIPGenerateColorTolerance(grey.get(), all.get(), rs, &tables.record), 1);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(tables.storage[0][v], 0u);
  RIPDestroyRS(rs);
}

TEST_F(ColorMasks, SampledTablesSelectTheSimilarPixels) {
  std::vector<uint8_t> model;
  Image image = MixedRgb(model, 3);
  // The sample: a 120 x 90 block from (30, 20), as a mask at the image's origin.
  Image sample_bits = NewImage(kImageBlackWhite1, 300, 200);
  std::vector<uint8_t> sample(300 * 200, 0);
  for (int32_t y = 20; y < 110; ++y)
    for (int32_t x = 30; x < 150; ++x) sample[y * 300 + x] = 1;
  WriteBits(sample_bits.get(), sample);
  Mask mask(RIPCreateMaskFromBWImage(sample_bits.get()));
  _tag_RS* rs = ToleranceState(Spec(kColorModelRgb, 3, 0, 20), Spec(kColorModelRgb, 0, 10, 5));
  Tables tables;
  ASSERT_EQ(RIPGenerateColorTolerance(image.get(), mask.get(), rs, &tables.record), 1);
  const int lower[3] = {3, 0, 20}, upper[3] = {0, 10, 5};
  for (int c = 0; c < 3; ++c) {
    std::array<uint64_t, 256> counts{};
    for (int32_t i = 0; i < 300 * 200; ++i)
      if (sample[i]) ++counts[model[i * 3 + c]];
    EXPECT_EQ(tables.storage[c], ModelTable(counts, lower[c], upper[c])) << "channel " << c;
  }
  // Only the clip rectangle is classified.
  const RRECT clip{10, 190, 290, 5};
  ASSERT_EQ(RIPSetClipRect(nullptr, image.get(), &clip), 1);
  Mask similar(RIPCreateSimilarColorMask(nullptr, image.get(), &tables.record));
  ASSERT_TRUE(similar);
  Image bits(RIPCreateBWImageFromMask(similar.get()));
  const auto got = ReadBits(bits.get());
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) {
      const int32_t i = y * 300 + x;
      bool accepted = x >= clip.left && x <= clip.right && y >= clip.bottom && y <= clip.top;
      for (int c = 0; c < 3; ++c) accepted = accepted && tables.storage[c][model[i * 3 + c]];
      ASSERT_EQ(got[i], accepted) << x << ", " << y;
    }
  RIPDestroyRS(rs);
}

// Regions grow through 4-connected candidates only: the model floods breadth first from every
// covered pixel.
TEST_F(ColorMasks, GrowingReachesTheConnectedSimilarRegions) {
  const int32_t w = 600, h = 300;
  const CLR_COLORSPEC dark = Spec(kColorModelGray, 20);
  Image grey = NewImage(kImageGray8, w, h, &dark);
  // Light blobs on the dark ground: squares on a grid, some touching their neighbour only at a
  // corner, and a band that crosses tile borders.
  std::vector<uint8_t> pixels(w * h, 20);
  auto square = [&](int32_t x0, int32_t y0, int32_t s, uint8_t v) {
    for (int32_t y = y0; y < y0 + s; ++y)
      for (int32_t x = x0; x < x0 + s; ++x) pixels[y * w + x] = v;
  };
  square(10, 10, 40, 200);
  square(50, 50, 40, 205);  // meets the first only at a corner
  square(240, 200, 60, 200);
  for (int32_t x = 0; x < w; ++x) pixels[150 * w + x] = pixels[151 * w + x] = 210;
  for (int32_t y = 0; y < 150; ++y) pixels[y * w + 270] = 200;  // joins the band to nothing else
  WritePixels(grey.get(), 0, 0, 400, 280, std::vector<uint8_t>([&] {
                std::vector<uint8_t> part(400 * 280);
                for (int32_t y = 0; y < 280; ++y) std::memcpy(&part[y * 400], &pixels[y * w], 400);
                return part;
              }()));
  for (int32_t y = 280; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) pixels[y * w + x] = 20;
  for (int32_t y = 0; y < 280; ++y)
    for (int32_t x = 400; x < w; ++x) pixels[y * w + x] = 20;

  // The seed: a few pixels inside the first square and on the band.
  std::vector<uint8_t> seed(w * h, 0);
  for (int32_t y = 20; y < 24; ++y)
    for (int32_t x = 20; x < 24; ++x) seed[y * w + x] = 1;
  seed[150 * w + 300] = 1;
  Image seed_bits = NewImage(kImageBlackWhite1, w, h);
  WriteBits(seed_bits.get(), seed);
  Mask mask(RIPCreateMaskFromBWImage(seed_bits.get()));
  _tag_RS* rs = ToleranceState(Spec(kColorModelGray, 20), Spec(kColorModelGray, 20));
  Tables tables;
  ASSERT_EQ(RIPGenerateColorTolerance(grey.get(), mask.get(), rs, &tables.record), 1);
  ASSERT_EQ(RIPGrowSimilarColorMask(rs, grey.get(), mask.get()), 1);

  std::vector<uint8_t> want(w * h, 0);
  std::deque<std::pair<int32_t, int32_t>> queue;
  auto candidate = [&](int32_t x, int32_t y) {
    return tables.storage[0][pixels[y * w + x]] || seed[y * w + x];
  };
  for (int32_t i = 0; i < w * h; ++i)
    if (seed[i]) want[i] = 1, queue.emplace_back(i % w, i / w);
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    const int32_t dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      const int32_t nx = x + dx[k], ny = y + dy[k];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || want[ny * w + nx] || !candidate(nx, ny)) continue;
      want[ny * w + nx] = 1;
      queue.emplace_back(nx, ny);
    }
  }
  Image bits(RIPCreateBWImageFromMask(mask.get()));
  const auto got = ReadBits(bits.get());
  EXPECT_EQ(got, want);
  EXPECT_EQ(got[60 * w + 60], 0);    // the corner square stays out
  EXPECT_EQ(got[220 * w + 260], 0);  // so does the square the band never touches
  EXPECT_EQ(got[100 * w + 270], 1);  // the line joined to the band comes in

  // An alpha image that hides the first covered pixel of every row of the seed loses no region:
  // every covered pixel seeds the flood.
  {
    Mask again_mask(RIPCreateMaskFromBWImage(seed_bits.get()));
    Image alpha = NewSoftMask(w, h, 255);
    ASSERT_EQ(RIPSetSoftMaskRect(alpha.get(), 20, 20, 1, 4, 0), 1);
    RIPSetAlpha(nullptr, nullptr, grey.get(), alpha.release(), nullptr);
    ASSERT_EQ(RIPGrowSimilarColorMask(rs, grey.get(), again_mask.get()), 1);
    std::vector<uint8_t> hidden = want;
    for (int32_t y = 20; y < 24; ++y) hidden[y * w + 20] = 0;
    Image grown(RIPCreateBWImageFromMask(again_mask.get()));
    EXPECT_EQ(ReadBits(grown.get()), hidden);
    _rimage* old_alpha = nullptr;
    RIPSetAlpha(&old_alpha, nullptr, grey.get(), nullptr, nullptr);
    RIPDestroyImage(old_alpha);
  }

  // An alpha image of another size refuses the call and leaves the mask.
  _rimage* alpha = NewSoftMask(w - 1, h, 255).release();
  RIPSetAlpha(nullptr, nullptr, grey.get(), alpha, nullptr);
  EXPECT_EQ(RIPGrowSimilarColorMask(rs, grey.get(), mask.get()), 0);
  Image again(RIPCreateBWImageFromMask(mask.get()));
  EXPECT_EQ(ReadBits(again.get()), want);
  RIPDestroyRS(rs);
}

}  // namespace
}  // namespace rip_test
