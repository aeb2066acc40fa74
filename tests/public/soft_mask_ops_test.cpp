// Thresholds, products, masks drawn into soft masks and the soft-mask queries, over soft masks
// of 600 x 300 (three tile columns, two tile rows) against models on plain arrays.
#include <algorithm>
#include <random>
#include <utility>

#include "mask_fixture.h"

namespace rip_test {
namespace {

using SoftMaskOps = ImageLibrary;

constexpr int32_t kW = 600, kH = 300;

// Random values in the block at the origin of `noise_w` x `noise_h`; `rest` elsewhere.
Image Mixed(std::vector<uint8_t>& model, uint32_t seed, uint8_t rest, int32_t noise_w = 280,
            int32_t noise_h = 270) {
  Image soft = NewSoftMask(kW, kH, rest);
  EXPECT_TRUE(soft);
  const auto noise = RandomBytes(std::size_t(noise_w) * noise_h, seed);
  WritePixels(soft.get(), 0, 0, noise_w, noise_h, noise);
  model.assign(kW * kH, rest);
  for (int32_t y = 0; y < noise_h; ++y)
    for (int32_t x = 0; x < noise_w; ++x) model[y * kW + x] = noise[y * noise_w + x];
  return soft;
}

uint8_t Div255(uint32_t x) { return uint8_t(std::min<uint32_t>((std::max<uint32_t>(x, 1) - 1) / 254, 255)); }

int32_t StopAtOnce(uint32_t done, uint32_t, void*) { return done == 0 ? 1 : 0; }

TEST_F(SoftMaskOps, ThresholdsKeepSolidTilesAndTheEncoding) {
  std::vector<uint8_t> model;
  Image soft = Mixed(model, 1, 100);
  ASSERT_EQ(RIPEncodeSoftMask(soft.get(), nullptr), 1);
  struct Case {
    int32_t x, y, w, h;
    uint8_t threshold;
  } cases[] = {{100, 20, 400, 270, 128}, {-5, -5, 10, 10, 0}, {256, 256, 400, 100, 101}, {0, 0, 0, 5, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(RIPSoftMaskThreshold(nullptr, soft.get(), c.x, c.y, c.w, c.h, c.threshold), 1);
    for (int64_t y = std::max(c.y, 0); y < int64_t(c.y) + c.h && y < kH; ++y)
      for (int64_t x = std::max(c.x, 0); x < int64_t(c.x) + c.w && x < kW; ++x)
        model[y * kW + x] = model[y * kW + x] >= c.threshold ? 255 : 0;
    ASSERT_EQ(ReadPixels(soft.get()), model);
    ExpectEncodingMatches(soft.get(), model);
  }
  // Tile (2, 1) lay whole inside the third rectangle and was one colour: it still is.
  EXPECT_TRUE(TileIsSolid(soft.get(), 2, 1));

  _tag_RS* rs = RIPCreateRS();
  rs->progress = StopAtOnce;
  EXPECT_EQ(RIPSoftMaskThreshold(rs, soft.get(), 0, 0, kW, kH, 50), 0);
  RIPDestroyRS(rs);
}

// A large threshold maps runs of tile rows on several threads: the model's bytes and encoding
// at every thread limit, a rising progress ending at its total, and a stop that fails the call.
TEST_F(SoftMaskOps, LargeThresholdsOnEveryThreadLimit) {
  constexpr int32_t kBigW = 1400, kBigH = 1000;
  Image soft = NewSoftMask(kBigW, kBigH, 90);
  ASSERT_TRUE(soft);
  std::vector<uint8_t> model = RandomBytes(std::size_t(kBigW) * 650, 7);
  WritePixels(soft.get(), 0, 0, kBigW, 650, model);
  model.resize(std::size_t(kBigW) * kBigH, 90);
  ASSERT_EQ(RIPEncodeSoftMask(soft.get(), nullptr), 1);
  struct Heard {
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    bool stop = false;
  } heard;
  _tag_RS* rs = RIPCreateRS();
  ASSERT_NE(rs, nullptr);
  rs->progress = [](uint32_t done, uint32_t total, void* data) -> int32_t {
    auto& h = *static_cast<Heard*>(data);
    h.seen.emplace_back(done, total);
    return !h.stop;
  };
  rs->progress_data = &heard;
  uint8_t threshold = 20;
  for (const int32_t limit : {1, 2, 3, -1}) {
    SCOPED_TRACE(limit);
    ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    threshold = uint8_t(threshold + 40);
    heard = Heard{};
    // From (3, 5) to the far corner; the bytes below and left of it stay.
    ASSERT_EQ(RIPSoftMaskThreshold(rs, soft.get(), 3, 5, kBigW, kBigH, threshold), 1);
    for (int64_t y = 5; y < kBigH; ++y)
      for (int64_t x = 3; x < kBigW; ++x) model[y * kBigW + x] = model[y * kBigW + x] >= threshold ? 255 : 0;
    ASSERT_EQ(ReadPixels(soft.get()), model);
    ExpectEncodingMatches(soft.get(), model);
    ASSERT_FALSE(heard.seen.empty());
    for (std::size_t i = 1; i < heard.seen.size(); ++i)
      EXPECT_GE(uint64_t(heard.seen[i].first) * heard.seen[i - 1].second,
                uint64_t(heard.seen[i - 1].first) * heard.seen[i].second);
    EXPECT_EQ(heard.seen.back().first, heard.seen.back().second);
    heard = Heard{{}, true};
    EXPECT_EQ(RIPSoftMaskThreshold(rs, soft.get(), 0, 0, kBigW, kBigH, 1), 0);
    EXPECT_EQ(heard.seen.size(), 1u);
    // What a stopped threshold left is read back as the model to go on from.
    model = ReadPixels(soft.get());
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
  RIPDestroyRS(rs);
}

TEST_F(SoftMaskOps, ProductsFollowTheDivisionByTwoHundredFiftyFive) {
  for (const int32_t inverse : {0, 1}) {
    std::vector<uint8_t> d, s;
    Image dst = Mixed(d, 2, 200), src = Mixed(s, 3, 255, 400, 300);
    ASSERT_EQ(RIPEncodeSoftMask(dst.get(), nullptr), 1);
    ASSERT_EQ(RIPMultSoftMaskEx(nullptr, dst.get(), 50, -20, src.get(), 10, 30, 700, 200, inverse), 1);
    for (int32_t j = 0; j < 200; ++j)
      for (int32_t i = 0; i < 700; ++i) {
        const int32_t x = 50 + i, y = -20 + j, sx = 10 + i, sy = 30 + j;
        if (x >= kW || y < 0 || sx >= kW || sy >= kH) continue;
        const uint32_t v = s[sy * kW + sx];
        uint8_t& p = d[y * kW + x];
        p = Div255(p * (inverse ? 255 - v : v));
      }
    EXPECT_EQ(ReadPixels(dst.get()), d) << inverse;
    ExpectEncodingMatches(dst.get(), d);
  }
  std::vector<uint8_t> d;
  Image dst = Mixed(d, 4, 9);
  EXPECT_EQ(RIPMultSoftMaskEx(nullptr, dst.get(), kW, 0, dst.get(), 0, 0, 10, 10, 0), 0);
  // A grey image of the same bytes is no soft mask, as source or as destination: 0, nothing
  // changed.
  const CLR_COLORSPEC dark = Spec(kColorModelGray, 40);
  Image grey = NewImage(kImageGray8, kW, kH, &dark);
  for (const auto& [to, from] : {std::pair{dst.get(), grey.get()}, std::pair{grey.get(), dst.get()}}) {
    EXPECT_EQ(RIPMultSoftMaskEx(nullptr, to, 0, 0, from, 0, 0, 50, 50, 0), 0);
    EXPECT_EQ(ReadPixels(dst.get()), d);
    EXPECT_EQ(ReadPixels(grey.get()), std::vector<uint8_t>(kW * kH, 40));
  }
}

TEST_F(SoftMaskOps, MasksDrawnIntoSoftMasks) {
  Mask fresh(RIPCreateMask(kW, kH));
  Image all(RIPCreateSoftMaskFromMask(fresh.get(), 200));
  ASSERT_TRUE(all);
  EXPECT_EQ(RIPGetImageType(all.get()), kImageSoftMask8);
  EXPECT_EQ(ReadPixels(all.get()), std::vector<uint8_t>(kW * kH, 200));

  // A mask of 400 x 200: on in its left half, off in its right half.
  Mask half(RIPCreateMask(400, 200));
  Mask off(RIPCreateMask(200, 200));
  ASSERT_EQ(RIPInvertMask(off.get()), 1);
  ASSERT_EQ(RIPMergeMask(half.get(), 200, 0, 200, 200, off.get(), 0, 0, kRopCopy), 1);
  for (const int32_t clear : {0, 1}) {
    std::vector<uint8_t> model;
    Image soft = Mixed(model, 5, 30);
    ASSERT_EQ(RIPEncodeSoftMask(soft.get(), nullptr), 1);
    // The soft mask's own mask, all on, placed away from the origin.
    ASSERT_EQ(RIPSetMask(soft.get(), RIPCreateMask(100, 100)), nullptr);
    const RRECT own{300, 150, 399, 51};
    ASSERT_EQ(RIPSetMaskRect(nullptr, soft.get(), &own), 1);
    ASSERT_EQ(RIPSetMaskToSoftMask(soft.get(), half.get(), 100, 50, 500, 250, 222, clear), 1);
    for (int32_t y = 50; y < kH; ++y)
      for (int32_t x = 100; x < kW; ++x) {
        uint8_t& p = model[y * kW + x];
        const bool under_own = x >= own.left && x <= own.right && y >= own.bottom && y <= own.top;
        if (x < 200 && y < 200) {
          p = 222;
        } else if (clear && under_own) {
          p = 0;
        }
      }
    EXPECT_EQ(ReadPixels(soft.get()), model) << clear;
    ExpectEncodingMatches(soft.get(), model);
    RRECT place{};
    RIPGetMaskRect(&place, soft.get());
    EXPECT_EQ(place.left, own.left);
    EXPECT_EQ(place.bottom, own.bottom);
  }
}

TEST_F(SoftMaskOps, QueriesAgreeWithThePixels) {
  std::vector<uint8_t> model;
  Image soft = Mixed(model, 6, 0);
  for (const POINT p : {POINT{0, 0}, POINT{279, 269}, POINT{300, 10}}) {
    const uint8_t v = model[p.y * kW + p.x];
    EXPECT_EQ(RIPIsSoftMaskPixelON(soft.get(), p.x, p.y, 0), v > 0);
    EXPECT_EQ(RIPIsSoftMaskPixelON(soft.get(), p.x, p.y, 255), 0);
    EXPECT_EQ(RIPIsSoftMaskPixelON(soft.get(), p.x, p.y, v), 0);
  }
  EXPECT_EQ(RIPIsSoftMaskPixelON(soft.get(), kW, 0, 0), 0);

  // A lone 10 followed by zeros: unencoded, the box ends at the 10; encoded, the partial run
  // that starts there takes the group of four bytes 10, 0, 0, 0 whole, and the box ends with it.
  ASSERT_EQ(RIPSetSoftMaskRect(soft.get(), 0, 0, 280, 270, 0), 1);
  ASSERT_EQ(RIPSetSoftMaskRect(soft.get(), 301, 40, 1, 1, 10), 1);
  ASSERT_EQ(RIPSetSoftMaskRect(soft.get(), 290, 260, 3, 5, 255), 1);
  for (const bool encoded : {false, true}) {
    if (encoded) {
      ASSERT_EQ(RIPEncodeSoftMask(soft.get(), nullptr), 1);
    }
    RRECT box{};
    ASSERT_EQ(RIPGetSoftMaskBBox(&box, soft.get()), 1);
    EXPECT_EQ(box.left, 290);
    EXPECT_EQ(box.right, encoded ? 304 : 301);
    EXPECT_EQ(box.bottom, 40);
    EXPECT_EQ(box.top, 264);
  }

  std::vector<uint8_t> values;
  Image other = Mixed(values, 7, 255);
  const RRECT area{20, 250, 590, 10};
  Mask mask(RIPCreateMaskFromSoftMask(other.get(), &area, 128));
  ASSERT_TRUE(mask);
  Image bits(RIPCreateBWImageFromMask(mask.get()));
  const auto got = ReadBits(bits.get());
  for (int32_t y = 0; y < 241; ++y)
    for (int32_t x = 0; x < 571; ++x)
      ASSERT_EQ(got[y * 571 + x], values[(y + 10) * kW + x + 20] >= 128) << x << ", " << y;
  Mask every(RIPCreateMaskFromSoftMask(soft.get(), nullptr, 0));
  RRECT box{};
  ASSERT_EQ(RIPGetMaskBBox(&box, every.get()), 1);
  EXPECT_EQ(box.right - box.left + 1, kW);
  EXPECT_EQ(box.top - box.bottom + 1, kH);
}

// The box of the nonzero pixels is read a tile at a time, skipping tiles the box already holds
// and reading rows only outside its columns: against a model over the pixels, for scattered
// values (some of them 1, at the ends of 8-byte words and of tiles), one-colour tiles of a
// nonzero value, rows that each reach one column further out, clip rectangles, tiled and
// one-block masks and grey images.
TEST_F(SoftMaskOps, BoundingBoxOfThePixelsMatchesTheModel) {
  struct Case {
    IMAGETYPE type;
    int32_t w, h;
    uint32_t seed;
    int dots;
    RRECT solid;  // filled with 40 where not empty
    RRECT clip;   // the whole image where empty
    int stairs;   // rows from (300, 100) up, each one pixel wider on either side than the last
  } cases[] = {
      {kImageSoftMask8, kW, kH, 1, 0, {0, -1, -1, 0}, {0, -1, -1, 0}, 0},
      {kImageSoftMask8, kW, kH, 2, 1, {0, -1, -1, 0}, {0, -1, -1, 0}, 0},
      {kImageSoftMask8, kW, kH, 3, 2, {0, -1, -1, 0}, {0, -1, -1, 0}, 0},
      {kImageSoftMask8, kW, kH, 4, 12, {0, -1, -1, 0}, {0, -1, -1, 0}, 0},
      {kImageSoftMask8, kW, kH, 5, 40, {0, -1, -1, 0}, {13, 290, 570, 7}, 0},
      {kImageSoftMask8, kW, kH, 6, 3, {256, 255, 511, 0}, {0, -1, -1, 0}, 0},
      {kImageSoftMask8, kW, kH, 7, 0, {256, 299, 511, 256}, {300, 280, 400, 270}, 0},
      {kImageSoftMask8, kW, kH, 8, 6, {0, -1, -1, 0}, {256, 255, 511, 0}, 0},
      {kImageSoftMask8, 1000, 700, 9, 20, {512, 511, 767, 256}, {0, -1, -1, 0}, 0},
      {kImageGray8, kW, kH, 10, 8, {0, -1, -1, 0}, {0, -1, -1, 0}, 0},
      {kImageSoftMask8, 97, 61, 11, 5, {0, -1, -1, 0}, {0, -1, -1, 0}, 0},
      {kImageSoftMask8, 97, 61, 12, 0, {0, -1, -1, 0}, {3, 50, 90, 2}, 0},
      {kImageSoftMask8, kW, kH, 13, 0, {0, -1, -1, 0}, {0, -1, -1, 0}, 60},
      {kImageSoftMask8, kW, kH, 14, 9, {0, -1, -1, 0}, {0, -1, -1, 0}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed);
    const CLR_COLORSPEC zero = Spec(kColorModelGray, 0);
    Image image = NewImage(c.type, c.w, c.h, &zero);
    ASSERT_TRUE(image);
    std::vector<uint8_t> model(std::size_t(c.w) * c.h, 0);
    if (c.solid.left <= c.solid.right) {
      ASSERT_EQ(c.type, kImageSoftMask8);
    }
    if (c.solid.left <= c.solid.right) {
      const int32_t sw = c.solid.right - c.solid.left + 1, sh = c.solid.top - c.solid.bottom + 1;
      const RRECT& s = c.solid;
      ASSERT_EQ(RIPSetSoftMaskRect(image.get(), s.left, s.bottom, sw, sh, 40), 1);
      for (int32_t y = s.bottom; y <= s.top; ++y)
        for (int32_t x = s.left; x <= s.right; ++x) model[std::size_t(y) * c.w + x] = 40;
    }
    std::mt19937 generator(c.seed);
    for (int i = 0; i < c.dots; ++i) {
      // Every third dot sits at the end of a word or at a tile's edge.
      int32_t x = int32_t(generator() % uint32_t(c.w)), y = int32_t(generator() % uint32_t(c.h));
      if (i % 3 == 1) x = std::min(c.w - 1, x / 8 * 8 + 7);
      if (i % 3 == 2) x = std::min(c.w - 1, x / 256 * 256 + (i % 2 ? 255 : 0));
      const uint8_t value = uint8_t(i % 2 ? 1 : 1 + generator() % 255);
      const std::vector<uint8_t> one{value};
      WritePixels(image.get(), x, y, 1, 1, one);
      model[std::size_t(y) * c.w + x] = value;
    }
    for (int i = 0; i < c.stairs; ++i) {
      const std::vector<uint8_t> one{uint8_t(1 + i % 200)};
      for (const int32_t x : {300 - i, 300 + i}) {
        WritePixels(image.get(), x, 100 + i, 1, 1, one);
        model[std::size_t(100 + i) * c.w + x] = one[0];
      }
    }
    RRECT clip{0, c.h - 1, c.w - 1, 0};
    if (c.clip.left <= c.clip.right) {
      clip = c.clip;
      ASSERT_EQ(RIPSetClipRect(nullptr, image.get(), &clip), 1);
    }
    RRECT want{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    for (int32_t y = clip.bottom; y <= clip.top; ++y)
      for (int32_t x = clip.left; x <= clip.right; ++x)
        if (model[std::size_t(y) * c.w + x])
          want = RRECT{std::min(want.left, x), std::max(want.top, y), std::max(want.right, x),
                       std::min(want.bottom, y)};
    const bool any = want.left <= want.right;
    if (!any) want = RRECT{clip.left, clip.bottom, clip.left - 1, clip.bottom};
    RRECT box{-7, -7, -7, -7};
    EXPECT_EQ(RIPGetSoftMaskBBox(&box, image.get()), any ? 1 : 0);
    EXPECT_EQ(box.left, want.left);
    EXPECT_EQ(box.top, want.top);
    EXPECT_EQ(box.right, want.right);
    EXPECT_EQ(box.bottom, want.bottom);
  }
}

TEST_F(SoftMaskOps, IntersectionNeedsOnePixelAboveZeroInBoth) {
  Image a = NewSoftMask(300, 300, 0), b = NewSoftMask(300, 300, 0);
  ASSERT_EQ(RIPSetSoftMaskRect(a.get(), 100, 100, 50, 50, 15), 1);
  ASSERT_EQ(RIPSetSoftMaskRect(b.get(), 150, 150, 50, 50, 15), 1);
  // Corners touch only diagonally.
  EXPECT_EQ(RIPDoSoftmasksIntersect(a.get(), nullptr, b.get(), nullptr, nullptr), 0);
  // b moved one pixel left and down overlaps a at (149, 149), where both hold 15.
  const RRECT moved{-1, 298, 298, -1};
  EXPECT_EQ(RIPDoSoftmasksIntersect(a.get(), nullptr, b.get(), &moved, nullptr), 1);
  const RRECT elsewhere{0, 99, 99, 0};
  EXPECT_EQ(RIPDoSoftmasksIntersect(a.get(), nullptr, b.get(), &moved, &elsewhere), 0);
}

}  // namespace
}  // namespace rip_test
