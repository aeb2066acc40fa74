// Soft brushes stamped on images of every byte layout, strokes through the render state, fading,
// the grain mapping and effect brushes, each against a model of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/handles.h"
#include "mask/brush/soft_brush.h"
#include "mask/soft/soft_mask_fixture.h"
#include "rip/rip.h"
#include "support/handles.h"
#include "support/paint_fixture.h"

namespace rip::test {
namespace {

using Brushes = SoftMaskTest;

// Works out in plain arrays what brush tips, stamps, strokes, fading and grain should give, runs
// the library calls beside that, and compares whole images. RandomImage and TipPicture make
// repeatable contents from a seed, and the Model functions compute the expected result. In the
// stamping tests the model starts as the pixels read before the first draw and then takes the same
// stamps in the same order, since a stamp blends with what the last one left. Ellipse tips are
// compared with ellipses drawn through the library's own drawing calls instead.
CLR_COLORSPEC SpecOf(COLORMODEL model, std::uint8_t b0, std::uint8_t b1 = 0, std::uint8_t b2 = 0,
                     std::uint8_t b3 = 0) {
  CLR_COLORSPEC spec{};
  spec.model = model;
  spec.format = kColorSpecFormat;
  spec.components.bytes[0] = b0, spec.components.bytes[1] = b1;
  spec.components.bytes[2] = b2, spec.components.bytes[3] = b3;
  return spec;
}

// A target type with a colour given in its own model, so that the colour's bytes are the pixel's.
struct Target {
  IMAGETYPE type;
  // Bytes per pixel of `type`. ModelStamp steps through the flat pixel data by this number, so the
  // two must agree.
  int bytes;
  CLR_COLORSPEC color;
};
// The stroke test takes entries 0 and 1 by position, so a new entry belongs after them.
const Target kTargets[] = {
    {kImageRgb24, 3, SpecOf(kColorModelRgb, 200, 30, 90)},
    {kImageGray8, 1, SpecOf(kColorModelGray, 210)},
    {kImageCmyk32, 4, SpecOf(kColorModelCmyk, 10, 250, 128, 60)},
    {kImageSoftMask8, 1, SpecOf(kColorModelGray, 255)},
};

// Answers an empty handle when the image cannot be made, which the caller has to check. The buffer
// size divides the pixel's bits by 8, so it suits only types with whole bytes per pixel. The seed
// is fixed by the caller, so a failing case repeats with the same bytes.
ImageHandle RandomImage(IMAGETYPE type, std::int32_t w, std::int32_t h, IMAGESTORAGE storage,
                        std::uint32_t seed) {
  ImageHandle image(RIPCreateImageEx2(type, w, h, 0, 0, storage, nullptr, 0, nullptr));
  if (!image) return image;
  std::vector<std::uint8_t> all(std::size_t(w) * std::size_t(h) * std::size_t(PixelBits(*image) / 8));
  std::mt19937 rng(seed);
  for (std::uint8_t& b : all) b = std::uint8_t(rng());
  WriteAll(*image, all);
  return image;
}

// A tip of random values with runs of 0 and 255 among them.
Picture TipPicture(std::int32_t w, std::int32_t h, std::uint32_t seed) {
  Picture tip(w, h);
  std::mt19937 rng(seed);
  for (std::uint8_t& v : tip.v) {
    // A quarter of the values is 0 and a quarter 255. These are the two ends of the blend: at full
    // opacity 0 leaves the pixel alone and 255 replaces it.
    const std::uint32_t r = rng() % 4;
    v = r == 0 ? 0 : r == 1 ? 255 : std::uint8_t(rng());
  }
  return tip;
}

// The model of one stamp: the tip's pixel (w / 2, h / 2) on (cx, cy); the code's result r at
// each pixel weighed by the tip value times the opacity.
template <class Op>
void ModelStamp(std::vector<std::uint8_t>& pixels, std::int32_t width, std::int32_t height, int bytes,
                const Picture& tip, std::int32_t cx, std::int32_t cy, const CLR_COLORSPEC& color,
                std::uint32_t opacity, Op op) {
  // The middle is found by whole division, so an even tip reaches one pixel further left and down:
  // a tip 20 wide on x = 300 covers 290 to 309, one 21 wide covers 290 to 310.
  const std::int32_t left = cx - tip.width / 2, bottom = cy - tip.height / 2;
  for (std::int32_t j = 0; j < tip.height; ++j) {
    for (std::int32_t i = 0; i < tip.width; ++i) {
      const std::int32_t x = left + i, y = bottom + j;
      // Clipping is decided for single pixels, so a tip hanging over an edge keeps its alignment
      // and loses only the part outside.
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      const std::uint32_t c = ModelDiv255(tip.at(i, j) * opacity);
      if (c == 0) continue;
      std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(bytes)];
      for (int k = 0; k < bytes; ++k) {
        // `op` gets the destination byte first and the colour byte second.
        const std::uint32_t d = p[k], r = op(d, color.components.bytes[k]);
        // The raster result is blended after it is computed. With d = 100, r = 200 and c = 51 the
        // pixel becomes (200 * 51 + 100 * 204) / 255 = 120; with c = 255 it is r itself.
        p[k] = std::uint8_t(ModelDiv255(r * c + d * (255 - c)));
      }
    }
  }
}

const auto kCopy = [](std::uint32_t, std::uint32_t s) { return s; };

// A tip of rectangular rings painted one over the other, the outermost first, each with the
// value its ring takes, from the description of the rings.
Picture ModelRectangleTip(std::int32_t d, std::uint16_t aspect_percent,
                          const std::vector<std::uint8_t>& values) {
  Picture tip(d, d, 0);
  // The mix of float and double matters: the products below are cut to whole rows, and another
  // precision could cut one to a different row.
  const float aspect = float(aspect_percent) * 0.01f;
  // Rounded to the nearest row and never below 1: a diameter of 17 at 1 percent gives 0.67, cut to
  // 0 and raised to 1.
  const std::int32_t inner = std::max(1, std::int32_t(double(float(d) * aspect) + 0.5));
  // Rows a ring moves in for one pixel it moves in sideways, so that the rings keep the
  // proportions of the outermost one.
  const float step = float(inner) / float(d);
  for (std::int32_t i = 0; i < std::int32_t(values.size()); ++i) {
    // For 6 pixels at 50 percent, inner is 3 and step 0.5. Ring 2 then starts at x0 = 2, is 6 - 4
    // = 2 wide, starts at y0 = 1 + 1 = 2 and is 3 - 2 = 1 high.
    const std::int32_t x0 = i, y0 = std::int32_t(float(i) * step) + (d - inner) / 2;
    const std::int32_t w = d - 2 * i, h = inner - std::int32_t(float(2 * i) * step);
    // Above 100 percent the ring is higher than the tip and y0 is negative, so the rows are
    // clipped at both ends. The columns need no clipping, since a ring is never wider than d.
    for (std::int32_t y = std::max(0, y0); y < std::min(d, y0 + h); ++y)
      for (std::int32_t x = x0; x < x0 + w; ++x) tip.at(x, y) = values[std::size_t(i)];
  }
  return tip;
}

TEST_F(Brushes, RectangleTipsAreRingsOfTheirValues) {
  // Worked by hand: 6 pixels, three rings of 0, 0 and 85; at half height the rings are rows 1 to
  // 3, 1 to 2 and row 2 alone.
  SoftBrushHandle square(
      RIPCreateSoftBrush(6, kBrushShapeRectangle, 100, 0, 0, 100, kBrushFalloffLinear, nullptr, nullptr));
  ASSERT_TRUE(square);
  Picture want(6, 6, 0);
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{3, 2}, std::pair{2, 3}, std::pair{3, 3}})
    want.at(x, y) = 85;
  EXPECT_TRUE(SamePicture(Read(*square->tip), want));
  SoftBrushHandle flat(
      RIPCreateSoftBrush(6, kBrushShapeRectangle, 50, 0, 0, 100, kBrushFalloffLinear, nullptr, nullptr));
  ASSERT_TRUE(flat);
  want = Picture(6, 6, 0);
  want.at(2, 2) = want.at(3, 2) = 85;
  EXPECT_TRUE(SamePicture(Read(*flat->tip), want));

  struct Case {
    std::int16_t diameter;
    std::uint16_t aspect, edge, center;
    BRUSHFALLOFF falloff;
  } cases[] = {{1, 100, 0, 100, kBrushFalloffLinear},   {2, 100, 50, 100, kBrushFalloffQuadratic},
               {20, 100, 0, 100, kBrushFalloffLinear},  {28, 100, 0, 100, kBrushFalloffSteep},
               {40, 70, 20, 90, kBrushFalloffSteep},    {33, 150, 0, 100, kBrushFalloffQuadratic},
               {255, 37, 10, 100, kBrushFalloffLinear}, {17, 1, 100, 100, kBrushFalloffLinear},
               {300, 100, 0, 100, BRUSHFALLOFF(9)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "diameter " << c.diameter << ", aspect " << c.aspect);
    SoftBrushHandle brush(RIPCreateSoftBrush(c.diameter, kBrushShapeRectangle, c.aspect, 0, c.edge, c.center,
                                             c.falloff, nullptr, nullptr));
    ASSERT_TRUE(brush);
    // The ring values come from the library's own functions, so this loop checks where the rings
    // lie; the two tips worked by hand above check the values as well.
    const std::vector<std::uint8_t> values =
        SoftBrushRingValues(c.falloff, SoftBrushRingLevels(c.edge, c.center), SoftBrushRings(c.diameter));
    EXPECT_TRUE(SamePicture(Read(*brush->tip), ModelRectangleTip(c.diameter, c.aspect, values)));
  }
}

TEST_F(Brushes, ADabOfEachTipOnEveryTargetTiledAndOneBlock) {
  const Picture picture = TipPicture(37, 29, 3);
  ImageHandle tip_image = MakeImage(picture);
  ASSERT_TRUE(tip_image);
  // One way to get a tip. With `image` set, the tip expected is that picture at its own 37 x 29
  // size, whatever `diameter` and `angle` say.
  struct Tip {
    const char* name;
    std::int16_t diameter;
    BRUSHSHAPE shape;
    std::int16_t angle;
    _rimage* image;
  } tips[] = {
      {"given", 10, kBrushShapeGiven, 0, tip_image.get()},
      {"given, turned angle ignored", 10, kBrushShapeGiven, 40, tip_image.get()},
      {"without rings", 21, BRUSHSHAPE(5), 0, nullptr},
      {"without rings, turned", 21, BRUSHSHAPE(7), 30, nullptr},
      {"rectangle", 21, kBrushShapeRectangle, 0, nullptr},
      {"rectangle, turned", 21, kBrushShapeRectangle, 30, nullptr},
      {"ellipse", 21, kBrushShapeEllipse, 0, nullptr},
  };
  for (const Tip& t : tips) {
    SoftBrushHandle brush(
        RIPCreateSoftBrush(t.diameter, t.shape, 100, t.angle, 0, 100, kBrushFalloffLinear, nullptr, t.image));
    ASSERT_TRUE(brush) << t.name;
    // A tip without rings is expected to be all 0. Stamping it must leave the image as it was, and
    // the model shows this because it skips zero coverage.
    Picture tip = t.image ? picture : Picture(t.diameter, t.diameter, 0);
    if (t.shape == kBrushShapeRectangle) {
      tip = ModelRectangleTip(
          t.diameter, 100,
          SoftBrushRingValues(kBrushFalloffLinear, SoftBrushRingLevels(0, 100), SoftBrushRings(t.diameter)));
    }
    // The expected tip is read from the brush itself, so the comparison below says nothing new for
    // an ellipse; only its stamps are put to the test here.
    if (t.shape == kBrushShapeEllipse) tip = Read(*brush->tip);  // its rings are held to a model below
    if (t.angle && !t.image) {
      // A turned tip is the turn of the upright one.
      ImageHandle upright = MakeImage(tip);
      RenderStateHandle turner(RIPCreateRS());
      ImageHandle turned(RIPRotateImage(turner.get(), upright.get(), t.angle, 0));
      ASSERT_TRUE(turned);
      std::int32_t w = 0, h = 0;
      // The size call takes the angle multiplied by a million, while RIPRotateImage takes it as it
      // stands: 30 is passed here as 30000000.
      RIPCalcRotationImageSize(&w, &h, t.diameter, t.diameter, t.angle * 1000000, 0);
      ASSERT_EQ(turned->width, w);
      ASSERT_EQ(turned->height, h);
      tip = Read(*turned);
    }
    ASSERT_TRUE(SamePicture(Read(*brush->tip), tip)) << t.name;
    for (const Target& target : kTargets) {
      for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
        SCOPED_TRACE(::testing::Message() << t.name << ", type " << target.type << ", storage " << storage);
        ImageHandle image = RandomImage(target.type, 600, 300, storage, 11);
        ASSERT_TRUE(image);
        // Read before anything is drawn; the model then receives the stamps one by one beside the
        // image.
        std::vector<std::uint8_t> model = ReadAll(*image);
        RenderStateHandle rs(RIPCreateRS());
        RIPSetSoftBrushColor(nullptr, brush.get(), &target.color);
        ASSERT_EQ(RIPSetSoftBrush(rs.get(), brush.get()), nullptr);
        // Across a tile corner, and over the image's top right corner.
        for (const auto& [cx, cy] : {std::pair{256, 128}, std::pair{598, 297}}) {
          ASSERT_EQ(RIPDrawSoftBrushAt(rs.get(), image.get(), cx, cy), 1);
          ModelStamp(model, 600, 300, target.bytes, tip, cx, cy, target.color, 255, kCopy);
        }
        // Takes the brush back before `rs` is destroyed. A render state frees the brush it holds,
        // and the handle outside these loops would then free the same brush again.
        RIPSetSoftBrush(rs.get(), nullptr);
        ASSERT_EQ(ReadAll(*image), model);
      }
    }
  }
}

TEST_F(Brushes, AStrokeGoesThroughTheOpacityAndRasterOperation) {
  const Picture picture = TipPicture(31, 31, 5);
  ImageHandle tip_image = MakeImage(picture);
  for (const Target& target : {kTargets[0], kTargets[1]}) {
    SCOPED_TRACE(target.type);
    ImageHandle image = RandomImage(target.type, 600, 300, kImageStorageTiled, 17);
    std::vector<std::uint8_t> model = ReadAll(*image);
    RenderStateHandle rs(RIPCreateRS());
    // Here the render state is the only owner of the brush, so nothing takes it back at the end of
    // the loop.
    RIPSetSoftBrush(rs.get(), RIPCreateSoftBrush(31, kBrushShapeGiven, 100, 0, 0, 100, kBrushFalloffLinear,
                                                 &target.color, tip_image.get()));
    ASSERT_NE(RIPGetSoftBrush(rs.get()), nullptr);
    RIPSetROP(rs.get(), kRopMultiply);
    RIPSetOpacity(rs.get(), 160);
    // The tip is 31 pixels wide and moves 7 at a time, so neighbouring dabs overlap and multiply
    // into pixels already darkened. One missing, repeated or reordered dab would change the end
    // result.
    for (std::int32_t x = 200; x <= 420; x += 7) {
      const std::int32_t y = 140 + x / 5;
      ASSERT_EQ(RIPDrawSoftBrushAt(rs.get(), image.get(), x, y), 1);
      // The opacity of 160 weighs the tip value, not the colour: a tip value of 255 gives a
      // coverage of 160, and the multiplied result is blended in by that share.
      ModelStamp(model, 600, 300, target.bytes, picture, x, y, target.color, 160,
                 [](std::uint32_t d, std::uint32_t s) { return ModelDiv255(d * s); });
    }
    ASSERT_EQ(ReadAll(*image), model);
    // The render state goes with its brush.
  }
}

TEST_F(Brushes, FadingScalesEveryValueOfTheTip) {
  const Picture picture = TipPicture(300, 270, 9);
  ImageHandle tip_image = MakeImage(picture);
  for (const double percent : {0.0, 12.5, 50.0, 99.9}) {
    // A new brush for each percentage, because fading changes the tip in place and a second fade
    // would work on values already scaled.
    SoftBrushHandle brush(RIPCreateSoftBrush(5, kBrushShapeGiven, 100, 0, 0, 100, kBrushFalloffLinear,
                                             nullptr, tip_image.get()));
    ASSERT_EQ(RIPFadeSoftBrush(brush.get(), percent), 1);
    const double t = percent / 100 - 1;
    // At 50 percent t is -0.5, the root of 0.9375 is 0.98399 and the factor is 983, so a value of
    // 200 becomes 196. At 0 percent the factor is 0 and the tip is cleared; at 99.9 it is 999,
    // which still takes 255 down to 254.
    const std::uint32_t factor = std::uint32_t(1000 * std::pow(1 - t * t * t * t, 0.25));
    Picture want = picture;
    for (std::uint8_t& v : want.v) v = std::uint8_t(v * factor / 1000);
    EXPECT_TRUE(SamePicture(Read(*brush->tip), want)) << percent;
  }
  SoftBrushHandle brush(
      RIPCreateSoftBrush(5, kBrushShapeGiven, 100, 0, 0, 100, kBrushFalloffLinear, nullptr, tip_image.get()));
  // Above 100 percent the tip is left alone, and the answer is the percentage cut to a whole
  // number.
  EXPECT_EQ(RIPFadeSoftBrush(brush.get(), 150.7), 150);
  EXPECT_TRUE(SamePicture(Read(*brush->tip), picture));
  // The source image stays as it was.
  EXPECT_TRUE(SamePicture(Read(*tip_image), picture));
}

// The grain mapping worked from its description over plain arrays.
Picture ModelGrainy(const Picture& src, std::int32_t dw, std::int32_t dh, std::uint8_t opacity,
                    std::uint8_t full, std::uint8_t zero, const Picture* grain, std::int32_t gx,
                    std::int32_t gy, std::uint8_t kx, std::uint8_t ky, Picture dst) {
  // Only the part that source and destination have in common is mapped.
  const std::int32_t w = std::min(dw, src.width), h = std::min(dh, src.height);
  // The part of a value, out of 255, that stays in its own column or row; the rest moves on to the
  // next. A keep of 0 gives 255, so all of it stays, 128 gives 128, and 255 still gives 1.
  auto share = [](std::uint8_t keep) { return 255u - keep + (keep > 127); };
  const std::uint32_t a = share(kx), b = share(ky);
  // Without a shift the source is copied and the rest of the destination becomes 0. In the other
  // branch, pixels beyond the shifted source keep what they held before, which is why the old
  // contents are passed in as `dst`.
  if (kx == 0 && ky == 0) {
    dst = Picture(dw, dh, 0);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) dst.at(x, y) = src.at(x, y);
  } else {
    // What the row below hands up to the next one, by column. It has one entry more than the
    // overlap is wide, because the sideways shift spills into an extra column.
    std::vector<std::uint8_t> carry(std::size_t(w) + 1, 0);
    for (std::int32_t y = 0; y <= h; ++y) {
      std::vector<std::uint8_t> row(std::size_t(w) + 1);
      // One row past the source nothing new arrives, and the row consists only of what the last
      // one handed on.
      if (y == h) {
        row = carry;
      } else {
        std::uint8_t p = 0, q = 0;
        for (std::int32_t x = 0; x <= w; ++x) {
          const std::uint8_t s = x < w ? src.at(x, y) : 0;
          // What the left neighbour did not keep. Taking it by subtraction, not by a second
          // multiplication, makes the two parts add up to the value exactly: with a share of 128,
          // 255 splits into 128 and 127.
          const std::uint8_t e = std::uint8_t(p - q);
          q = x < w ? std::uint8_t(ModelDiv255(s * a)) : 0;
          const std::uint8_t t = std::uint8_t(e + q);
          // The same split again, between this row and the next: k stays here and t - k goes into
          // the carry.
          const std::uint8_t k = std::uint8_t(ModelDiv255(t * b));
          row[std::size_t(x)] = std::uint8_t(carry[std::size_t(x)] + k);
          carry[std::size_t(x)] = std::uint8_t(t - k);
          p = s;
        }
      }
      // The extra column and row are written only where the destination has room for them;
      // otherwise the spilled part is dropped.
      for (std::int32_t x = 0; x <= w && x < dw; ++x)
        if (y < dh) dst.at(x, y) = row[std::size_t(x)];
    }
  }
  // Grain acts on the mapped values, before the opacity, and is skipped when both strengths are 0.
  if (grain && (full || zero)) {
    for (std::int32_t y = 0; y < dh; ++y) {
      for (std::int32_t x = 0; x < dw; ++x) {
        // The grain repeats in all directions. The remainder is corrected for negative positions:
        // with a width of 7, -3 gives 4. The sum is taken in 64 bits, so a large offset cannot
        // overflow.
        auto wrap = [](std::int64_t v, std::int32_t m) { return std::int32_t(((v % m) + m) % m); };
        const std::uint32_t g = grain->at(wrap(x + gx, grain->width), wrap(y + gy, grain->height));
        const std::uint32_t d = dst.at(x, y);
        // The strength runs from `zero` for a pixel of 0 to `full` for a pixel of 255, with a mix
        // of the two in between.
        const std::uint8_t m = std::uint8_t(ModelDiv255((255 - d) * zero) + ModelDiv255(d * full));
        const int loss = int(ModelDiv255(g * m));
        // The loss can be larger than the value, so the result stops at 0 instead of wrapping
        // round to a bright pixel.
        dst.at(x, y) = std::uint8_t(std::max(0, int(d) - loss));
      }
    }
  }
  if (opacity < 255)
    for (std::uint8_t& v : dst.v) v = std::uint8_t(ModelDiv255(v * opacity));
  return dst;
}

TEST_F(Brushes, TheGrainMappingFollowsItsModel) {
  const Picture src = TipPicture(300, 270, 21);
  const Picture grain = TipPicture(7, 5, 23);
  ImageHandle src_image = MakeImage(src), grain_image = MakeImage(grain);
  // The sizes decide what happens to the spill: 301 x 271 has room for exactly one extra column
  // and row around the 300 x 270 source, 300 x 270 has none, and the last two are smaller than the
  // source in one direction only.
  struct Case {
    std::int32_t dw, dh;
    std::uint8_t opacity, full, zero, kx, ky;
    std::int32_t gx, gy;
  } cases[] = {
      {301, 271, 255, 0, 0, 0, 0, 0, 0},        {301, 271, 255, 0, 0, 128, 0, 0, 0},
      {301, 271, 180, 200, 40, 100, 200, 0, 0}, {300, 270, 255, 0, 0, 30, 60, 0, 0},
      {280, 290, 90, 255, 255, 0, 0, -3, 11},   {320, 260, 255, 17, 0, 255, 1, 1000, -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.dw << " x " << c.dh << ", keep " << int(c.kx) << ", " << int(c.ky));
    Picture before = TipPicture(c.dw, c.dh, 29);
    ImageHandle dst = MakeImage(before);
    // Scratch space for the carried row, one entry longer than the narrower of the two widths. It
    // starts with 0x5A in it, so a result that depended on a cleared buffer would differ from the
    // model.
    std::vector<std::uint8_t> buffer(std::size_t(std::min(c.dw, src.width)) + 1, 0x5A);
    ASSERT_EQ(RIPMapGrainyAASoftMaskValues(dst.get(), c.opacity, src_image.get(), c.full, c.zero,
                                           grain_image.get(), c.gx, c.gy, c.kx, c.ky, buffer.data()),
              1);
    const Picture want =
        ModelGrainy(src, c.dw, c.dh, c.opacity, c.full, c.zero, &grain, c.gx, c.gy, c.kx, c.ky, before);
    EXPECT_TRUE(SamePicture(Read(*dst), want));
  }
  // Half a pixel to the right: a row 255, 0 becomes 128, 127.
  Picture edge(2, 1, 0);
  edge.at(0, 0) = 255;
  ImageHandle edge_image = MakeImage(edge), wide = MakeImage(Picture(3, 2, 0));
  std::uint8_t carry[3];
  ASSERT_EQ(
      RIPMapGrainyAASoftMaskValues(wide.get(), 255, edge_image.get(), 0, 0, nullptr, 0, 0, 128, 0, carry), 1);
  Picture want(3, 2, 0);
  want.at(0, 0) = 128, want.at(1, 0) = 127;
  EXPECT_TRUE(SamePicture(Read(*wide), want));
}

// A clone effect: the holder receives the source's pixels under the rectangle.
std::int32_t CloneEffect(_rimage* src, const RRECT* rect, _rimage* holder, const POINT* origin, void* calls) {
  // The user pointer has to be an int whenever the brush is drawn. Brushes made below with this
  // effect and a null pointer are only created, inspected or destroyed.
  ++*static_cast<int*>(calls);
  EXPECT_EQ(RIPGetImageType(holder), RIPGetImageType(src));
  // Both ends of the rectangle are included, hence the + 1.
  const std::int32_t w = rect->right - rect->left + 1, h = rect->top - rect->bottom + 1;
  // The brush's shape sits on the holder as a mask. The blit ignores it and fills the whole
  // rectangle, leaving the shape to the stamp that follows. The blit's result becomes the effect's
  // answer, and an answer of 0 stops that stamp.
  return RIPStretchBlitInContext(nullptr, holder, origin->x, origin->y, w, h, nullptr, src, rect->left,
                                 rect->bottom, w, h, nullptr, kBlitIgnoreDestinationCoverage);
}

TEST_F(Brushes, AnEffectBrushStampsThroughItsShape) {
  Picture shape_bits(21, 15, 0);
  std::mt19937 rng(31);
  for (std::uint8_t& v : shape_bits.v) v = std::uint8_t(rng() & 1);
  ImageHandle bits(
      RIPCreateImageEx2(kImageBlackWhite1, 21, 15, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  WriteAll(*bits, shape_bits.v);
  MaskHandle shape(RIPCreateMaskFromBWImage(bits.get()));
  ASSERT_TRUE(shape);
  // A drawn rectangle, 21 wide and ceil(21 x 0.7) = 15 high in the middle of 21 rows.
  Picture rectangle_bits(21, 21, 0);
  // 15 rows in the middle of 21 leave (21 - 15) / 2 = 3 free on either side, so rows 3 to 17 are
  // on.
  for (std::int32_t y = 3; y < 18; ++y)
    for (std::int32_t x = 0; x < 21; ++x) rectangle_bits.at(x, y) = 1;
  // For the given shape the size of 9 does not count: the model uses the 21 x 15 bits of the mask.
  const struct {
    BRUSHSHAPE kind;
    std::int16_t size;
    std::uint16_t aspect;
    const Picture* bits;
  } shapes[] = {{kBrushShapeGiven, 9, 100, &shape_bits}, {kBrushShapeRectangle, 21, 70, &rectangle_bits}};
  // Pixels of up to 8 bytes: the holder takes the destination's kind.
  const struct {
    IMAGETYPE type;
    int bytes;
  } targets[] = {{kImageRgb24, 3}, {kImageGray8, 1},  {kImageCmyk32, 4}, {kImageSoftMask8, 1},
                 {kImageRgb48, 6}, {kImageCmyk64, 8}, {kImageGray16, 2}};
  for (const auto& kind : shapes) {
    const Picture& on = *kind.bits;
    const std::int32_t sw = on.width, sh = on.height;
    for (const auto& target : targets) {
      SCOPED_TRACE(::testing::Message() << "shape " << kind.kind << ", type " << target.type);
      int calls = 0;
      // `shape` stays with its handle and serves all the brushes of the loop. The brush itself
      // passes to `rs` below and is freed with it, so it needs no handle.
      EFFECTBRUSH* brush =
          RIPCreateEffectBrush(kind.size, kind.kind, kind.aspect, 0, shape.get(), &calls, &CloneEffect);
      ASSERT_NE(brush, nullptr);
      RenderStateHandle rs(RIPCreateRS()), src_rs(RIPCreateRS());
      EXPECT_EQ(RIPSetEffectBrush(rs.get(), brush), nullptr);
      EXPECT_EQ(RIPGetEffectBrush(rs.get()), brush);
      ImageHandle src = RandomImage(target.type, 600, 300, kImageStorageTiled, 41);
      ImageHandle dst = RandomImage(target.type, 600, 300, kImageStorageTiled, 43);
      // The source is read once, since stamping reads from it and does not change it.
      const std::vector<std::uint8_t> from = ReadAll(*src);
      std::vector<std::uint8_t> model = ReadAll(*dst);
      // Into the middle, then over the destination's lower left corner from near the source's
      // upper right one; last a source block wholly outside the source.
      struct Stamp {
        std::int32_t x, y, sx, sy;
      } stamps[] = {{300, 150, 250, 140}, {3, 2, 595, 296}, {100, 100, -50, 100}};
      for (const Stamp& s : stamps) {
        ASSERT_EQ(RIPDrawEffectBrushAt(rs.get(), dst.get(), s.x, s.y, src_rs.get(), src.get(), s.sx, s.sy),
                  1);
        for (std::int32_t j = 0; j < sh; ++j) {
          for (std::int32_t i = 0; i < sw; ++i) {
            // The source block and the stamp are placed by the same halves, so shape pixel (i, j)
            // links the same spot in both.
            const std::int32_t fx = s.sx - sw / 2 + i, fy = s.sy - sh / 2 + j;
            const std::int32_t tx = s.x - sw / 2 + i, ty = s.y - sh / 2 + j;
            // A pixel counts only if it lies inside both images. For the second stamp, the
            // destination's left edge needs i >= 7 and the source's right edge i <= 14, which
            // leaves 8 of the 21 columns.
            if (!on.at(i, j) || fx < 0 || fy < 0 || fx >= 600 || fy >= 300) continue;
            if (tx < 0 || ty < 0 || tx >= 600 || ty >= 300) continue;
            for (int k = 0; k < target.bytes; ++k)
              model[(std::size_t(ty) * 600 + std::size_t(tx)) * std::size_t(target.bytes) + std::size_t(k)] =
                  from[(std::size_t(fy) * 600 + std::size_t(fx)) * std::size_t(target.bytes) +
                       std::size_t(k)];
          }
        }
      }
      // Three stamps but two calls: the last source block covers x = -60 to -40, outside the
      // source, so the effect is not asked, although the draw still answers 1.
      EXPECT_EQ(calls, 2);
      EXPECT_EQ(ReadAll(*dst), model);
      EXPECT_EQ(RIPGetPalette(RIPGetEffectBrush(rs.get())->holder), nullptr);
    }
  }
}

// A filled ellipse of `value` drawn on a soft mask of the tip's size, around its middle pixel,
// through the drawing exports.
void FillEllipse(_rimage* soft, std::int32_t cx, std::int32_t cy, std::int32_t w, std::int32_t h,
                 std::uint8_t value) {
  // Has its own render state, so the fill and the position set here do not reach the caller's
  // drawing.
  RenderStateHandle rs(RIPCreateRS());
  const CLR_COLORSPEC grey = SpecOf(kColorModelGray, value);
  // Setting a fill mode hands back the one it replaces, which the caller has to destroy. The new
  // one belongs to the render state.
  RIPDestroyFillMode(
      RIPSetFillMode(rs.get(), RIPCreateFillMode(kFillKindSolid, 0, 1, &grey, nullptr, nullptr, nullptr, 0, 0,
                                                 0, 0, nullptr, nullptr, kFillFourConnected)));
  // The ellipse is drawn around the current position, so this has to be set before the call below.
  const POINT centre{cx, cy};
  RIPSetCurrentPosition(rs.get(), &centre);
  ASSERT_EQ(RIPEllipse(rs.get(), soft, w, h), 1);
}

TEST_F(Brushes, EllipseTipsAreRingsOfTheirValues) {
  // Twenty pixels, ten rings: along the middle row the rings meet the values of the linear
  // profile from the outside in.
  SoftBrushHandle round(
      RIPCreateSoftBrush(20, kBrushShapeEllipse, 100, 0, 0, 100, kBrushFalloffLinear, nullptr, nullptr));
  ASSERT_TRUE(round);
  const Picture tip = Read(*round->tip);
  // From ring 1 on, ring i holds (i - 1) * 25.5 cut to a whole number: ring 4 is 76 and the
  // innermost, ring 9, is 204. The tip therefore does not reach 255 even at its middle.
  const std::uint8_t along[] = {0, 0, 25, 51, 76, 102, 127, 153, 178, 204};
  for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(tip.at(i, 10), along[i]) << i;
  // Equal edge and centre: 255 within the outermost ellipse and 0 outside it.
  SoftBrushHandle flat(
      RIPCreateSoftBrush(31, kBrushShapeEllipse, 60, 0, 100, 100, kBrushFalloffQuadratic, nullptr, nullptr));
  ASSERT_TRUE(flat);
  ImageHandle one = MakeImage(Picture(31, 31, 0));
  FillEllipse(one.get(), 15, 15, 31, 19, 255);  // 31 x 0.6 + 0.5 cut to 19
  EXPECT_TRUE(SamePicture(Read(*flat->tip), Read(*one)));
  // Each ring over the ones outside it, with the values of its profile.
  for (const std::int16_t d : {1, 2, 7, 40}) {
    SCOPED_TRACE(d);
    SoftBrushHandle brush(
        RIPCreateSoftBrush(d, kBrushShapeEllipse, 80, 0, 10, 90, kBrushFalloffSteep, nullptr, nullptr));
    ASSERT_TRUE(brush);
    // As with the rectangles, the values come from the library and the test checks where they are
    // painted.
    const std::vector<std::uint8_t> values =
        SoftBrushRingValues(kBrushFalloffSteep, SoftBrushRingLevels(10, 90), SoftBrushRings(d));
    const std::int32_t inner = std::max(1, std::int32_t(double(float(d) * 0.8f) + 0.5));
    const float step = float(inner) / float(d);
    ImageHandle model = MakeImage(Picture(d, d, 0));
    // The order matters: a filled ellipse covers everything inside it, so the outermost must come
    // first and the smaller ones replace its middle.
    for (std::int32_t i = 0; i < std::int32_t(values.size()); ++i)
      FillEllipse(model.get(), d / 2, d / 2, d - 2 * i, inner - std::int32_t(float(2 * i) * step),
                  values[std::size_t(i)]);
    EXPECT_TRUE(SamePicture(Read(*brush->tip), Read(*model)));
  }
  // The effect brush's ellipse: 9 wide, ceil(4.5) = 5 high, around (4, 4).
  EFFECTBRUSH* effect = RIPCreateEffectBrush(9, kBrushShapeEllipse, 50, 0, nullptr, nullptr, &CloneEffect);
  ASSERT_NE(effect, nullptr);
  // The holder's mask is turned into a soft mask whose on pixels hold 1, so the ellipse it is
  // compared with is drawn with the value 1.
  ImageHandle shape(RIPCreateSoftMaskFromMask(RIPGetMask(effect->holder), 1));
  ASSERT_TRUE(shape);
  ImageHandle drawn = MakeImage(Picture(9, 9, 0));
  FillEllipse(drawn.get(), 4, 4, 9, 5, 1);
  EXPECT_TRUE(SamePicture(Read(*shape), Read(*drawn)));
  EXPECT_EQ(RIPDestroyEffectBrush(effect), 1);
}

TEST_F(Brushes, DestroyingARenderStateFreesItsBrushes) {
  ImageHandle tip = MakeImage(TipPicture(40, 40, 1));
  for (int round = 0; round < 12; ++round) {  // past the pool of released render states
    // A raw pointer and not a handle, because the answer of RIPDestroyRS is checked. The brushes
    // are not destroyed here, so only the render state can free them.
    _tag_RS* rs = RIPCreateRS();
    RIPSetSoftBrush(rs, RIPCreateSoftBrush(40, kBrushShapeGiven, 100, 0, 0, 100, kBrushFalloffLinear, nullptr,
                                           tip.get()));
    RIPSetEffectBrush(rs, RIPCreateEffectBrush(12, BRUSHSHAPE(4), 100, 15, nullptr, nullptr, &CloneEffect));
    ASSERT_NE(RIPGetSoftBrush(rs), nullptr);
    ASSERT_NE(RIPGetEffectBrush(rs), nullptr);
    EXPECT_EQ(RIPDestroyRS(rs), 1);
  }
  // The leak check of the sanitizer build holds the rest.
}

TEST_F(Brushes, BadInputIsRefused) {
  ImageHandle image = RandomImage(kImageRgb24, 300, 200, kImageStorageTiled, 7);
  // Nothing in this test may change the image. It is compared with this copy halfway through and
  // again at the end.
  const std::vector<std::uint8_t> before = ReadAll(*image);
  ImageHandle soft = MakeImage(TipPicture(20, 20, 3));
  RenderStateHandle rs(RIPCreateRS());
  const CLR_COLORSPEC red = SpecOf(kColorModelRgb, 0, 0, 255);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  SoftBrushHandle brush(
      RIPCreateSoftBrush(9, kBrushShapeGiven, 100, 0, 0, 100, kBrushFalloffLinear, &red, soft.get()));
  ASSERT_TRUE(brush);
  std::uint8_t buffer[64];
  // Tells whether creation was refused. The result goes straight to the destroy call, which takes
  // null as well and then answers 0.
  auto create = [](std::int16_t d, BRUSHSHAPE shape, std::uint16_t edge, std::uint16_t center) {
    SOFTBRUSH* b = RIPCreateSoftBrush(d, shape, 100, 0, edge, center, kBrushFalloffLinear, nullptr, nullptr);
    RIPDestroySoftBrush(b);
    return b == nullptr;
  };
  EXPECT_TRUE(create(0, BRUSHSHAPE(5), 0, 100));
  EXPECT_TRUE(create(-4, BRUSHSHAPE(5), 0, 100));
  EXPECT_TRUE(create(20, BRUSHSHAPE(5), 101, 100));
  EXPECT_TRUE(create(20, BRUSHSHAPE(5), 0, 400));
  EXPECT_FALSE(create(20, kBrushShapeGiven, 0, 100));  // without an image: a tip without rings
  EXPECT_FALSE(create(32767, BRUSHSHAPE(5), 0, 100));  // the largest tip, all 0 and costing no pixels

  EXPECT_EQ(RIPDestroySoftBrush(nullptr), 0);
  EXPECT_EQ(RIPChangeSoftBrushSize(nullptr, 5), 0);
  EXPECT_EQ(RIPChangeSoftBrushSize(brush.get(), 0), 0);
  EXPECT_EQ(RIPChangeSoftBrushSize(brush.get(), 30), 1);  // a given tip keeps its image
  EXPECT_EQ(RIPGetWidth(brush->tip), 20);
  // Negative, infinite and NaN percentages are refused with 0. That differs from a finite value
  // above 100, which is answered with its whole part.
  for (const double percent : {-1.0, nan, inf, -inf}) EXPECT_EQ(RIPFadeSoftBrush(brush.get(), percent), 0);
  EXPECT_EQ(RIPFadeSoftBrush(nullptr, 50), 0);

  // Filled with red first, so the empty model read below must have been written by the call on a
  // missing brush.
  CLR_COLORSPEC out = red;
  RIPSetSoftBrushColor(&out, nullptr, &red);
  EXPECT_EQ(out.model, kColorModelNone);
  EXPECT_EQ(out.format, kColorSpecFormat);
  EXPECT_EQ(RIPGetSoftBrushColor(nullptr, brush.get()), nullptr);
  EXPECT_EQ(RIPGetSoftBrushColor(&out, brush.get()), &out);
  EXPECT_EQ(out.components.bytes[2], 255);

  EXPECT_EQ(RIPDrawSoftBrushAt(rs.get(), image.get(), 10, 10), 0);  // no brush
  EXPECT_EQ(RIPDrawSoftBrushAt(nullptr, image.get(), 10, 10), 0);
  RIPSetSoftBrush(rs.get(), brush.get());
  EXPECT_EQ(RIPDrawSoftBrushAt(rs.get(), nullptr, 10, 10), 0);
  // Stamps that miss the image still answer 1. The tip is 20 wide: on x = -11 it covers -21 to -2,
  // and on y = 211 it starts at 201, above the last row, 199. At the two extremes, the tip's edges
  // computed in 32 bits would overflow.
  for (const auto& [x, y] : {std::pair{-11, 50}, std::pair{50, 211}, std::pair{INT32_MIN, INT32_MIN},
                             std::pair{INT32_MAX, INT32_MAX}})
    EXPECT_EQ(RIPDrawSoftBrushAt(rs.get(), image.get(), x, y), 1);
  // The brush goes back to its handle, as `rs` would otherwise free it too.
  RIPSetSoftBrush(rs.get(), nullptr);
  EXPECT_EQ(RIPDrawSoftMask(rs.get(), image.get(), 0, 0, 10, 10, nullptr, 0, 0, &red), 0);
  EXPECT_EQ(RIPDrawSoftMask(nullptr, image.get(), 0, 0, 10, 10, soft.get(), 0, 0, &red), 0);
  // A source position far outside the mask is not an error: the call answers 1 and draws nothing.
  EXPECT_EQ(RIPDrawSoftMask(rs.get(), image.get(), 0, 0, 10, 10, soft.get(), INT32_MAX, INT32_MIN, &red), 1);
  EXPECT_EQ(RIPDrawSoftMaskTrans(rs.get(), image.get(), nullptr, 0, 0, 10, 10, soft.get(), 0, 0, &red), 0);
  EXPECT_EQ(ReadAll(*image), before);

  // Refused because source and destination are the same image. The calls after it are refused for
  // a missing buffer, a destination that is not a soft mask, and a grain image that is not one.
  EXPECT_EQ(RIPMapGrainyAASoftMaskValues(soft.get(), 255, soft.get(), 0, 0, nullptr, 0, 0, 9, 9, buffer), 0);
  ImageHandle other = MakeImage(Picture(20, 20, 0));
  EXPECT_EQ(RIPMapGrainyAASoftMaskValues(other.get(), 255, soft.get(), 0, 0, nullptr, 0, 0, 9, 9, nullptr),
            0);
  EXPECT_EQ(RIPMapGrainyAASoftMaskValues(image.get(), 255, soft.get(), 0, 0, nullptr, 0, 0, 9, 9, buffer), 0);
  EXPECT_EQ(RIPMapGrainyAASoftMaskValues(other.get(), 255, soft.get(), 9, 0, image.get(), 0, 0, 9, 9, buffer),
            0);

  EXPECT_EQ(RIPCreateEffectBrush(0, BRUSHSHAPE(4), 100, 0, nullptr, nullptr, &CloneEffect), nullptr);
  EXPECT_EQ(RIPCreateEffectBrush(5, BRUSHSHAPE(4), 100, 0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(RIPDestroyEffectBrush(nullptr), 0);
  EXPECT_EQ(RIPSetEffectBrush(nullptr, nullptr), nullptr);
  EXPECT_EQ(RIPGetEffectBrush(nullptr), nullptr);
  // `rs` holds no effect brush yet, so there is nothing to draw.
  EXPECT_EQ(RIPDrawEffectBrushAt(rs.get(), image.get(), 0, 0, rs.get(), image.get(), 0, 0), 0);
  // An effect that fails stamps nothing, not even through a shape that is all on.
  MaskHandle all_on(RIPCreateMask(9, 9));
  // From here `rs` owns the brush, so the calls below fail because of the effect's 0 or a null
  // render state, not for want of a brush.
  RIPSetEffectBrush(rs.get(), RIPCreateEffectBrush(
                                  9, kBrushShapeGiven, 100, 0, all_on.get(), nullptr,
                                  [](_rimage*, const RRECT*, _rimage*, const POINT*, void*) { return 0; }));
  ASSERT_NE(RIPGetEffectBrush(rs.get()), nullptr);
  EXPECT_EQ(RIPDrawEffectBrushAt(rs.get(), image.get(), 50, 50, rs.get(), image.get(), 80, 80), 0);
  EXPECT_EQ(RIPDrawEffectBrushAt(nullptr, image.get(), 50, 50, rs.get(), image.get(), 80, 80), 0);
  EXPECT_EQ(RIPDrawEffectBrushAt(rs.get(), image.get(), 50, 50, nullptr, image.get(), 80, 80), 0);
  EXPECT_EQ(ReadAll(*image), before);
}

}  // namespace
}  // namespace rip::test
