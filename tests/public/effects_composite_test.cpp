// Porter-Duff compositing against the published operator formulas over every pair of alphas,
// and the object matte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "image_fixture.h"

namespace {

using rip_test::Image;
using rip_test::Spec;

// The library's division by 255: floor((x - 1) / 254), at most 255.
uint32_t Div255(uint32_t x) { return x == 0 ? 0 : std::min<uint32_t>(255, (x - 1) / 254); }

// The published operators as fractions of each side: new alpha = as Fa + ad Fb (in 1/255), the
// colour the mean of the two sides weighted by alpha times fraction.
struct Published {
  PORTERDUFFOP op;
  // Both functions take the destination alpha first and the source alpha second. fa scales the
  // source and fb the destination, so swapping them turns each operator into its mirror image.
  uint32_t (*fa)(uint32_t ad, uint32_t as);
  uint32_t (*fb)(uint32_t ad, uint32_t as);
};
// One row for each operator, written as lambdas without captures because only those convert to
// plain function pointers. CheckEveryPair runs every row, so an operator added here is tested at
// once.
const Published kOperators[] = {
    {kPorterDuffClear, [](uint32_t, uint32_t) { return 0u; }, [](uint32_t, uint32_t) { return 0u; }},
    {kPorterDuffSource, [](uint32_t, uint32_t) { return 255u; }, [](uint32_t, uint32_t) { return 0u; }},
    {kPorterDuffDestination, [](uint32_t, uint32_t) { return 0u; }, [](uint32_t, uint32_t) { return 255u; }},
    {kPorterDuffSourceOver, [](uint32_t, uint32_t) { return 255u; },
     [](uint32_t, uint32_t as) { return 255 - as; }},
    {kPorterDuffDestinationOver, [](uint32_t ad, uint32_t) { return 255 - ad; },
     [](uint32_t, uint32_t) { return 255u; }},
    {kPorterDuffSourceIn, [](uint32_t ad, uint32_t) { return ad; }, [](uint32_t, uint32_t) { return 0u; }},
    {kPorterDuffDestinationIn, [](uint32_t, uint32_t) { return 0u; },
     [](uint32_t, uint32_t as) { return as; }},
    {kPorterDuffSourceOut, [](uint32_t ad, uint32_t) { return 255 - ad; },
     [](uint32_t, uint32_t) { return 0u; }},
    {kPorterDuffDestinationOut, [](uint32_t, uint32_t) { return 0u; },
     [](uint32_t, uint32_t as) { return 255 - as; }},
    {kPorterDuffSourceAtop, [](uint32_t ad, uint32_t) { return ad; },
     [](uint32_t, uint32_t as) { return 255 - as; }},
    {kPorterDuffDestinationAtop, [](uint32_t ad, uint32_t) { return 255 - ad; },
     [](uint32_t, uint32_t as) { return as; }},
    {kPorterDuffXor, [](uint32_t ad, uint32_t) { return 255 - ad; },
     [](uint32_t, uint32_t as) { return 255 - as; }},
    {kPorterDuffPlus, [](uint32_t, uint32_t) { return 255u; }, [](uint32_t, uint32_t) { return 255u; }},
};

struct Expected {
  uint32_t alpha;
  // Only the ratio of the two weights sets the colour. They are alpha times fraction, up to 255 *
  // 255 = 65025, except for Plus, where they are the bare alphas up to 255.
  uint32_t wd, ws;  // weights of the destination's and the source's colour
};

// Works out the new alpha and the two colour weights for one pair of alphas; ModelColor then turns
// the weights into a colour.
Expected Model(const Published& p, uint32_t ad, uint32_t as) {
  // Plus leaves before the table's fractions are used. Only the alpha is capped: 200 and 100 give
  // alpha 255, while the weights stay 200 and 100.
  if (p.op == kPorterDuffPlus) return {std::min(ad + as, 255u), ad, as};  // plain alphas, summed
  const uint32_t ws = as * p.fa(ad, as), wd = ad * p.fb(ad, as);
  // Source-over with ad 100 and as 128: ws = 128 * 255 = 32640, wd = 100 * 127 = 12700, and
  // Div255(45340) = 45339 / 254 = 178.
  return {Div255(ws + wd), wd, ws};
}

// The mean of two samples up to `max`, rounded by a term that grows with the level.
uint32_t Mean(uint64_t cd, uint64_t cs, uint64_t wd, uint64_t ws, uint64_t max) {
  const uint64_t s = cd * wd + cs * ws, w = wd + ws;
  // Taking one off in the upper half keeps the result within max. With both samples at 255 the sum
  // s is 255w, lowered / max is w - 1, and (256w - 1) / w gives 255; without the step it would
  // give 256.
  const uint64_t lowered = s > max * w / 2 ? s - 1 : s;
  // The total weight must not be 0. ModelColor ensures this by returning early whenever either
  // weight is 0.
  return uint32_t((s + lowered / max) / w);
}

uint32_t ModelColor(const Published& p, const Expected& e, uint32_t cd, uint32_t cs, uint32_t max) {
  // The alpha can round to 0 while the source still has weight: source-in with ad 20 and as 10 has
  // ws = 200, and Div255(200) is 0. The destination's colour must stay then too, so both
  // conditions are needed. Clear, with both weights 0, also ends here.
  if (e.alpha == 0 || e.ws == 0) return cd;  // nothing of the source: the destination's colour stays
  if (e.wd == 0) return cs;
  return Mean(cd, cs, e.wd, e.ws, max);
}

class CompositeTest : public rip_test::ImageLibrary {};

// One column for each destination alpha from 0 to 255 and one row for each source alpha, so a
// single image holds all 65536 pairs.
constexpr int32_t kSide = 256;

// Makes a square image and fills it with the given rows. bits must be the depth of the type,
// because the stride of the pixel buffer is worked out from it.
Image MakeImage(IMAGETYPE type, IMAGESTORAGE storage, const std::vector<uint8_t>& pixels, uint32_t bits) {
  Image image(RIPCreateImageEx2(type, kSide, kSide, 0, 0, storage, nullptr, 0, nullptr));
  EXPECT_NE(image, nullptr);
  EXPECT_EQ(RIPSetImageData(image.get(), 0, 0, kSide, kSide, rip_test::Stride(bits, kSide), pixels.data(),
                            kRopCopy),
            1);
  return image;
}

// Reads the whole square back with the same stride that MakeImage wrote, so offsets into the
// source buffers also hold for the result.
std::vector<uint8_t> Read(_rimage* image, uint32_t bits) {
  std::vector<uint8_t> out(size_t(rip_test::Stride(bits, kSide)) * kSide);
  EXPECT_EQ(RIPGetImageDataEx(image, 0, 0, kSide, kSide, rip_test::Stride(bits, kSide), out.data()), 1);
  return out;
}

// Destination alpha = x, source alpha = y: every pair once; the colours vary with both.
struct Case {
  IMAGETYPE type;
  // Bytes in one channel, 1 or 2. The checks assume three channels, so the depth is 24 times this.
  int sample_bytes;
};

// Fills the four pixel buffers once, then for each operator composites fresh images and compares
// every alpha and every channel with Model and ModelColor.
void CheckEveryPair(const Case& c, IMAGESTORAGE storage) {
  const uint32_t bits = uint32_t(24 * c.sample_bytes);
  const uint32_t stride = rip_test::Stride(bits, kSide), alpha_stride = rip_test::Stride(8, kSide);
  const uint32_t max = c.sample_bytes == 1 ? 255 : 65535;
  std::vector<uint8_t> dst_pixels(size_t(stride) * kSide), src_pixels(dst_pixels.size());
  std::vector<uint8_t> dst_alpha(size_t(alpha_stride) * kSide), src_alpha(dst_alpha.size());
  // Gives the address of one channel of one pixel. It takes the buffer as a parameter because
  // destination and source share the same layout.
  const auto sample = [&](std::vector<uint8_t>& pixels, int x, int y, int ch) -> uint8_t* {
    return &pixels[size_t(y) * stride + size_t(x * 3 + ch) * size_t(c.sample_bytes)];
  };
  // Sixteen-bit samples are read low byte first, and put below writes them the same way; the two
  // must stay a pair.
  const auto get = [&](const uint8_t* p) {
    uint32_t v = p[0];
    if (c.sample_bytes == 2) v |= uint32_t(p[1]) << 8;
    return v;
  };
  const auto put = [&](uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    if (c.sample_bytes == 2) p[1] = uint8_t(v >> 8);
  };
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      dst_alpha[size_t(y) * alpha_stride + size_t(x)] = uint8_t(x);
      src_alpha[size_t(y) * alpha_stride + size_t(x)] = uint8_t(y);
      for (int ch = 0; ch < 3; ++ch) {
        // Simple patterns that wrap at the sample range, so the same formula serves both depths: x
        // = 1, y = 0, channel 0 gives 521 in 16 bits and 521 % 256 = 9 in 8 bits. The source uses
        // other factors, so the two colours differ from pixel to pixel.
        put(sample(dst_pixels, x, y, ch), uint32_t(x * 521 + y * 1031 + ch * 7919) % (max + 1));
        put(sample(src_pixels, x, y, ch), uint32_t(x * 3407 + y * 97 + ch * 4099 + 17) % (max + 1));
      }
    }
  }
  for (const Published& p : kOperators) {
    SCOPED_TRACE(testing::Message() << "operator " << p.op << " type " << c.type);
    // New images are needed for each operator, because compositing overwrites the destination and
    // its alpha in place.
    Image dst = MakeImage(c.type, storage, dst_pixels, bits);
    Image src = MakeImage(c.type, storage, src_pixels, bits);
    Image da = MakeImage(kImageSoftMask8, storage, dst_alpha, 8);
    Image sa = MakeImage(kImageSoftMask8, storage, src_alpha, 8);
    ASSERT_EQ(RIPCompositeImages(nullptr, dst.get(), 0, 0, da.get(), 0, 0, src.get(), 0, 0, sa.get(), 0, 0,
                                 kSide, kSide, p.op),
              kEffectOk);
    const std::vector<uint8_t> got = Read(dst.get(), bits), got_alpha = Read(da.get(), 8);
    // Stops the scan after about five mismatches, so that one wrong formula does not print a
    // message for each of 65536 pixels. The channel loop finishes its pixel, so the count may end
    // a little higher.
    int faults = 0;
    for (int y = 0; y < kSide && faults < 5; ++y) {
      for (int x = 0; x < kSide && faults < 5; ++x) {
        const Expected e = Model(p, uint32_t(x), uint32_t(y));
        if (got_alpha[size_t(y) * alpha_stride + size_t(x)] != e.alpha) {
          ADD_FAILURE() << "alpha at ad " << x << " as " << y;
          ++faults;
        }
        for (int ch = 0; ch < 3; ++ch) {
          // The expected colour comes from dst_pixels and not from the image, which already holds
          // the result by now.
          const uint32_t want =
              ModelColor(p, e, get(sample(dst_pixels, x, y, ch)), get(sample(src_pixels, x, y, ch)), max);
          // The offset is spelled out again because got is const and the sample helper takes a
          // buffer it may change.
          const uint32_t have = get(&got[size_t(y) * stride + size_t(x * 3 + ch) * size_t(c.sample_bytes)]);
          if (have != want) {
            ADD_FAILURE() << "colour at ad " << x << " as " << y << ": " << have << " not " << want;
            ++faults;
          }
        }
      }
    }
  }
}

TEST_F(CompositeTest, EveryOperatorOverEveryPairOfAlphasInEightAndSixteenBitChannels) {
  for (const Case c : {Case{kImageRgb24, 1}, Case{kImageRgb48, 2}}) CheckEveryPair(c, kImageStorageTiled);
}

TEST_F(CompositeTest, OneBlockImagesGiveWhatTiledOnesGive) {
  // Both storage kinds are held to the same model, so passing here and in the tiled test means
  // that they agree with each other.
  CheckEveryPair({kImageRgb24, 1}, kImageStorageOneBlock);
}

TEST_F(CompositeTest, PlusOfBlackAndWhiteGivesMiddleGrayAndASolidSourceAlphaActsAsItsValue) {
  const CLR_COLORSPEC black = Spec(kColorModelGray, 0), white = Spec(kColorModelGray, 255);
  const CLR_COLORSPEC opaque = Spec(kColorModelGray, 255);
  // Plus, with both alphas 255: s = 255 * 255 = 65025 and w = 510, so the colour is (65025 + 255)
  // / 510 = 128, and the alpha 510 is capped at 255. Source-over with as 128: the weights are
  // 32640 for white and 32385 for black, which gives (8323200 + 32639) / 65025 = 128, again with
  // alpha 255.
  for (const auto& [op, src_alpha_value, want_colour, want_alpha] :
       {std::tuple{kPorterDuffPlus, 255, 128, 255}, std::tuple{kPorterDuffSourceOver, 128, 128, 255}}) {
    // 600 x 400: a solid source alpha over several tiles, and a destination that crosses them.
    Image dst(RIPCreateImageEx2(kImageGray8, 600, 400, 0, 0, kImageStorageTiled, &black, 0, nullptr));
    Image src(RIPCreateImageEx2(kImageGray8, 600, 400, 0, 0, kImageStorageTiled, &white, 0, nullptr));
    Image da(RIPCreateImageEx2(kImageSoftMask8, 600, 400, 0, 0, kImageStorageTiled, &opaque, 0, nullptr));
    const CLR_COLORSPEC sa_color = Spec(kColorModelGray, uint8_t(src_alpha_value));
    // The alpha image is made from a colour alone and no pixels are ever set in it, so the
    // compositor meets it as a solid image.
    Image sa(RIPCreateImageEx2(kImageSoftMask8, 600, 400, 0, 0, kImageStorageTiled, &sa_color, 0, nullptr));
    ASSERT_EQ(RIPCompositeImages(nullptr, dst.get(), 0, 0, da.get(), 0, 0, src.get(), 0, 0, sa.get(), 0, 0,
                                 600, 400, op),
              kEffectOk);
    // Two opposite corners and a point inside.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{599, 399}, std::pair{300, 257}}) {
      uint8_t colour = 0, alpha = 0;
      ASSERT_EQ(RIPGetImageData(dst.get(), x, y, 1, 1, &colour), 1);
      ASSERT_EQ(RIPGetImageData(da.get(), x, y, 1, 1, &alpha), 1);
      EXPECT_EQ(colour, want_colour);
      EXPECT_EQ(alpha, want_alpha);
    }
  }
}

TEST_F(CompositeTest, AlphaPlacesAreHonouredAndBothAlphaImagesAreNeeded) {
  // Components are given blue first, so red has its 200 in the last place. That is why the checks
  // below look for red in pixel[2] and for blue in pixel[0].
  const CLR_COLORSPEC red = Spec(kColorModelRgb, 0, 0, 200);
  const CLR_COLORSPEC blue = Spec(kColorModelRgb, 200, 0, 0), clear = Spec(kColorModelGray, 0);
  const CLR_COLORSPEC opaque = Spec(kColorModelGray, 255);
  Image dst(RIPCreateImageEx2(kImageRgb24, 300, 200, 0, 0, kImageStorageTiled, &blue, 0, nullptr));
  Image da(RIPCreateImageEx2(kImageSoftMask8, 100, 100, 0, 0, kImageStorageTiled, &clear, 0, nullptr));
  Image src(RIPCreateImageEx2(kImageRgb24, 50, 50, 0, 0, kImageStorageTiled, &red, 0, nullptr));
  Image sa(RIPCreateImageEx2(kImageSoftMask8, 60, 60, 0, 0, kImageStorageTiled, &opaque, 0, nullptr));
  // Without the source's alpha image nothing is composited, nothing written.
  ASSERT_EQ(RIPCompositeImages(nullptr, dst.get(), 160, 60, da.get(), 150, 50, src.get(), 0, 0, nullptr, 0, 0,
                               80, 80, kPorterDuffSourceOver),
            kEffectBadArgument);
  uint8_t pixel[3], alpha = 0;
  ASSERT_EQ(RIPGetImageData(dst.get(), 160, 60, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[0], 200);
  // Pixel (10, 10) of the destination alpha belongs to destination pixel (160, 60), because that
  // alpha image starts at (150, 50).
  ASSERT_EQ(RIPGetImageData(da.get(), 10, 10, 1, 1, &alpha), 1);
  EXPECT_EQ(alpha, 0);
  // The destination alpha lies at (150, 50) of the destination; the 50 x 50 source goes to
  // (160, 60); the source alpha's bottom-left pixel lies 15 pixels below and left of the source's,
  // so the source's last 5 columns and rows lie beyond it.
  ASSERT_EQ(RIPCompositeImages(nullptr, dst.get(), 160, 60, da.get(), 150, 50, src.get(), 0, 0, sa.get(), -15,
                               -15, 80, 80, kPorterDuffSourceOver),
            kEffectOk);
  ASSERT_EQ(RIPGetImageData(dst.get(), 160, 60, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[2], 200);
  // The last pixel that changes: 204 - 160 is source column 44, and 44 + 15 = 59 is the last
  // column of the 60-wide source alpha. Column 205 would need alpha column 60, so it stays blue,
  // and row 105 is left out in the same way. The 80 x 80 asked for is thus cut to 45 x 45.
  ASSERT_EQ(RIPGetImageData(dst.get(), 204, 104, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[2], 200);
  ASSERT_EQ(RIPGetImageData(dst.get(), 205, 60, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[0], 200) << "beyond the source alpha nothing changes";
  ASSERT_EQ(RIPGetImageData(dst.get(), 160, 105, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[0], 200);
  ASSERT_EQ(RIPGetImageData(da.get(), 10, 10, 1, 1, &alpha), 1);
  EXPECT_EQ(alpha, 255);
  // Column 9 of the alpha image is destination column 159, just left of the composited block, so
  // its alpha must still be 0.
  ASSERT_EQ(RIPGetImageData(da.get(), 9, 10, 1, 1, &alpha), 1);
  EXPECT_EQ(alpha, 0);
}

TEST_F(CompositeTest, PalettedAndOneBitDestinationsChangeOnlyWhereCompositedAndKeepTheirClip) {
  RPALETTE* palette = RIPCreatePalette(kPaletteDisplay, 0);
  ASSERT_NE(palette, nullptr);
  // Built by a lambda that is called on the spot, so that the spec can be const although its index
  // is set after Spec returns.
  const CLR_COLORSPEC index3 = [] {
    CLR_COLORSPEC s = Spec(kColorModelPaletteIndex);
    s.components.words[0] = 3;
    return s;
  }();
  const CLR_COLORSPEC opaque = Spec(kColorModelGray, 255), white = Spec(kColorModelRgb, 255, 255, 255);
  Image dst(
      RIPCreatePalettedImageEx2(palette, 400, 300, 8, 1, 0, 0, kImageStorageTiled, &index3, 0, nullptr));
  Image src(RIPCreatePalettedImageEx2(palette, 400, 300, 8, 1, 0, 0, kImageStorageTiled, &white, 0, nullptr));
  Image da(RIPCreateImageEx2(kImageSoftMask8, 400, 300, 0, 0, kImageStorageTiled, &opaque, 0, nullptr));
  Image sa(RIPCreateImageEx2(kImageSoftMask8, 400, 300, 0, 0, kImageStorageTiled, &opaque, 0, nullptr));
  // The clip keeps columns 0 to 199 of the full height. The composited block covers columns 100 to
  // 299 and rows 100 to 199, so only its left half may change. The three points read below lie in
  // both areas, in the block only, and in the clip only.
  const RRECT clip{0, 299, 199, 0};
  ASSERT_EQ(RIPSetClipRect(nullptr, dst.get(), &clip), 1);
  ASSERT_EQ(RIPCompositeImages(nullptr, dst.get(), 100, 100, da.get(), 0, 0, src.get(), 100, 100, sa.get(), 0,
                               0, 200, 100, kPorterDuffSource),
            kEffectOk);
  uint8_t index = 0;
  // The destination stores indices, so the expected value is looked up in the palette and not
  // written as a colour.
  const uint8_t white_index = uint8_t(RIPGetNearestPalIndex(palette, 255, 255, 255));
  ASSERT_EQ(RIPGetImageData(dst.get(), 150, 150, 1, 1, &index), 1);
  EXPECT_EQ(index, white_index);
  ASSERT_EQ(RIPGetImageData(dst.get(), 250, 150, 1, 1, &index), 1);
  EXPECT_EQ(index, 3) << "outside the clip rectangle";
  ASSERT_EQ(RIPGetImageData(dst.get(), 50, 50, 1, 1, &index), 1);
  EXPECT_EQ(index, 3) << "outside the composited block";
  EXPECT_TRUE(RIPIsRRectEqual(RIPGetClipRectPtr(dst.get()), &clip));
  // The two paletted images are released before the palette they were made with is destroyed. Left
  // to their destructors, they would go after it, at the end of the test.
  dst.reset();
  src.reset();
  RIPDestroyPalette(palette);
}

TEST_F(CompositeTest, ObjectMatteMultipliesEveryChannelAndDividesInk) {
  const CLR_COLORSPEC mask_value = Spec(kColorModelGray, 128);
  Image mask(RIPCreateImageEx2(kImageSoftMask8, 300, 200, 0, 0, kImageStorageTiled, &mask_value, 0, nullptr));
  struct MatteCase {
    IMAGETYPE type;
    CLR_COLORSPEC color;
    // 1 scales light by mask / 255 and 0 divides by it. With the mask at 128, 200 becomes 200 *
    // 128 / 255 = 100, and 100 becomes 100 * 255 / 128 = 199. The CMYK row shows that ink goes the
    // other way: with 0 it shrinks, 200 to 100 and 10 to 5.
    int32_t multiply;
    std::vector<uint8_t> want;
  };
  // The divided RGB samples are at most 127, since 127 * 255 / 128 = 253 still fits in a byte. A
  // larger sample would test the upper limit instead.
  const MatteCase cases[] = {
      {kImageRgb24, Spec(kColorModelRgb, 200, 100, 50), 1, {100, 50, 25}},
      {kImageRgb24, Spec(kColorModelRgb, 20, 100, 127), 0, {39, 199, 253}},
      {kImageCmyk32, Spec(kColorModelCmyk, 200, 100, 50, 10), 0, {100, 50, 25, 5}},
      {kImageGray8, Spec(kColorModelGray, 90), 1, {45}},
  };
  for (const MatteCase& m : cases) {
    SCOPED_TRACE(m.type);
    Image image(RIPCreateImageEx2(m.type, 300, 200, 0, 0, kImageStorageTiled, &m.color, 0, nullptr));
    ASSERT_EQ(RIPObjectMatte(image.get(), mask.get(), m.multiply), 1);
    std::vector<uint8_t> pixel(m.want.size());
    ASSERT_EQ(RIPGetImageData(image.get(), 299, 199, 1, 1, pixel.data()), 1);
    // A difference of one is allowed, so the test fixes the formula but not its rounding.
    for (size_t c = 0; c < pixel.size(); ++c) EXPECT_NEAR(pixel[c], m.want[c], 1) << "channel " << c;
  }
}

TEST_F(CompositeTest, ObjectMatteOfTiledImagesMatchesOneBlock) {
  constexpr int32_t kWidth = 420, kHeight = 330;
  // The fixed seeds give both storage kinds the same mask and the same pixels, so any difference
  // in the results comes from the storage.
  const std::vector<uint8_t> mask_bytes =
      rip_test::RandomBytes(size_t(rip_test::Stride(8, kWidth)) * kHeight, 21);
  for (const auto& [type, bits] : {std::pair{kImageRgb24, 24u}, std::pair{kImageRgb48, 48u}}) {
    SCOPED_TRACE(type);
    const std::vector<uint8_t> pixels =
        rip_test::RandomBytes(size_t(rip_test::Stride(bits, kWidth)) * kHeight, 22);
    std::vector<std::vector<uint8_t>> results;
    for (IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      Image image(RIPCreateImageEx2(type, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr));
      Image mask(RIPCreateImageEx2(kImageSoftMask8, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr));
      ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, kWidth, kHeight, rip_test::Stride(bits, kWidth),
                                pixels.data(), kRopCopy),
                1);
      ASSERT_EQ(RIPSetImageData(mask.get(), 0, 0, kWidth, kHeight, rip_test::Stride(8, kWidth),
                                mask_bytes.data(), kRopCopy),
                1);
      ASSERT_EQ(RIPObjectMatte(image.get(), mask.get(), 1), 1);
      std::vector<uint8_t> after(pixels.size());
      ASSERT_EQ(
          RIPGetImageDataEx(image.get(), 0, 0, kWidth, kHeight, rip_test::Stride(bits, kWidth), after.data()),
          1);
      results.push_back(after);
    }
    EXPECT_EQ(results[0], results[1]);
    // Without this check a matte that did nothing would pass, because two untouched images are
    // equal as well.
    EXPECT_NE(results[0], pixels);
  }
}

}  // namespace
