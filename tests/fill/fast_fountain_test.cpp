// The fast fountain fill against models of its ramp (the steps of a two-colour fountain,
// sampled at each pixel's parameter) and of each kind's parameter, and its refusals.
#include "fill/fast/fast_fountain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "fill/fill_fixture.h"

namespace rip::test {
namespace {

class FastFountain : public FillTest {};

QDV_FOUNTAINFILL TwoGrays(FOUNTAINKIND kind, std::int16_t steps, std::int32_t angle = 0) {
  QDV_FOUNTAINFILL fill{};
  fill.kind = kind;
  fill.steps = steps;
  fill.angle = angle;
  fill.blend = kFountainBlendTwoColors;
  fill.color_count = 2;
  fill.colors[0].color = RgbSpec(0, 0, 0);
  fill.colors[1].color = RgbSpec(255, 255, 255);
  return fill;
}

// The grey of step i of s: the channel moved by round(t 255), t = i / (s - 1).
std::int64_t StepGray(std::int64_t i, std::int64_t s) {
  return s < 2 ? 0 : std::int64_t(std::round(double(i) / double(s - 1) * 255.0));
}

// The steps that a ramp of `count` entries from `from` to `to` reaches entry by entry.
std::vector<std::int64_t> SampledSteps(std::int64_t s, double length, double from, double to,
                                       std::int64_t count, bool reverse) {
  std::vector<std::int64_t> out;
  const double k = double(s) / length;
  double p = k * from;
  const double step = k * (to - from) / double(count);
  for (std::int64_t j = 0; j < count; ++j, p += step) {
    std::int64_t i = p <= 0 ? 0 : p < double(s) ? std::int64_t(p) : s - 1;
    out.push_back(reverse ? s - 1 - i : i);
  }
  return out;
}

TEST_F(FastFountain, LinearAlongAnAxis) {
  // Angle 0 over x = 10 ... 110: 100 steps, each column one colour.
  for (IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
    ImageHandle image = RandomImage(kImageGray8, 300, 280, 1, storage);
    QDV_FOUNTAINFILL fill = TwoGrays(kFountainLinear, 100);
    const RRECT object{10, 200, 110, 20}, all{0, 279, 299, 0};
    ASSERT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &object, &all, 0, TestInfo()), 1);
    EXPECT_EQ(fill.steps, 100);
    const std::vector<std::int64_t> steps = SampledSteps(100, 100, -10, 290, 300, false);
    for (std::int32_t y = 0; y < 280; y += 7)
      for (std::int32_t x = 0; x < 300; ++x)
        ASSERT_EQ(PixelValue(*image, x, y), StepGray(steps[std::size_t(x)], 100)) << x << ", " << y;
    EXPECT_EQ(PixelValue(*image, 5, 3), 0u);
    EXPECT_EQ(PixelValue(*image, 150, 3), 255u);
  }
}

TEST_F(FastFountain, RadialByExactDistance) {
  ImageHandle image = RandomImage(kImageGray16, 260, 200, 2);
  QDV_FOUNTAINFILL fill = TwoGrays(kFountainRadial, 0);
  fill.center_x_offset = 10;
  const RRECT object{20, 180, 220, 10}, clip{0, 199, 259, 0};
  ASSERT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &object, &clip, 0, TestInfo()), 1);
  EXPECT_EQ(fill.steps, 0);
  // Centre (120 + 20, 95), radius trunc(hypot(20 + 100, 0 + 85)).
  const std::int64_t cx = 140, cy = 95;
  const double radius = std::trunc(std::hypot(120.0, 85.0));
  const std::int64_t s = std::min<std::int64_t>(256, std::int64_t(std::ceil(radius)));
  const double dmin = 0, dmax = std::ceil(std::hypot(259.0 - cx, 199.0 - cy));
  const std::vector<std::int64_t> steps =
      SampledSteps(s, radius, dmin, dmax, std::int64_t(dmax - dmin), true);
  for (std::int32_t y = 0; y < 200; ++y) {
    for (std::int32_t x = 0; x < 260; ++x) {
      const std::int64_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      std::int64_t d = 0;
      while ((d + 1) * (d + 1) <= d2) ++d;
      const std::int64_t grey =
          StepGray(steps[std::size_t(std::min<std::int64_t>(d, std::int64_t(steps.size()) - 1))], s);
      ASSERT_EQ(PixelValue(*image, x, y), std::uint64_t(grey * 257)) << x << ", " << y;
    }
  }
}

TEST_F(FastFountain, SquareAndConeAboutTheCentre) {
  ImageHandle image = RandomImage(kImageRgb24, 240, 160, 3);
  QDV_FOUNTAINFILL fill = TwoGrays(kFountainSquare, 60);
  const RRECT object{20, 140, 121, 89}, all{0, 159, 239, 0};
  ASSERT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &object, &all, 0, TestInfo()), 1);
  // Centre (70.5, 114.5) rounds to (71, 115); at angle 0 the square distance is max(|x|, |y|).
  EXPECT_EQ(PixelValue(*image, 71 + 40, 115), PixelValue(*image, 71, 115 + 40));
  EXPECT_EQ(PixelValue(*image, 71 - 30, 115 + 12), PixelValue(*image, 71 + 12, 115 - 30));
  EXPECT_NE(PixelValue(*image, 71 + 40, 115), PixelValue(*image, 71 + 20, 115));

  fill = TwoGrays(kFountainConical, 2);
  ASSERT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &object, &all, 0, TestInfo()), 1);
  // Two steps: the first colour on the side opposite to the angle, the last along it.
  EXPECT_EQ(PixelValue(*image, 10, 115), 0u);
  EXPECT_EQ(PixelValue(*image, 200, 115), 0xFFFFFFu);
  // Smooth, the centre pixel takes the mean of the ramp round the circle.
  ASSERT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &object, &all, kFountainSmooth, TestInfo()), 1);
  EXPECT_EQ(PixelValue(*image, 71, 115), 0x7F7F7Fu);
}

// Every kind, plain and smooth, paints a tiled image as it paints one block; the radial and
// conical kinds paint a clip rectangle as the same part of the whole.
TEST_F(FastFountain, TilesAndClipsAgreeWithOneBlock) {
  for (FOUNTAINKIND kind : {kFountainLinear, kFountainRadial, kFountainConical, kFountainSquare}) {
    for (std::uint32_t flags : {0u, std::uint32_t{kFountainSmooth}}) {
      for (std::int32_t angle : {0, 30000000, 44000000, -60000000}) {
        QDV_FOUNTAINFILL fill = TwoGrays(kind, 0, angle);
        fill.center_x_offset = -15;
        fill.center_y_offset = 20;
        fill.edge_pad = 10;
        const RRECT object{-30, 250, 280, 40}, all{0, 299, 339, 0}, part{100, 210, 250, 60};
        ImageHandle tiled = RandomImage(kImageRgb24, 340, 300, 8),
                    block = RandomImage(kImageRgb24, 340, 300, 8, kImageStorageOneBlock);
        ImageHandle clipped = RandomImage(kImageRgb24, 340, 300, 8);
        ASSERT_EQ(RIPFastFountainFill(nullptr, &fill, tiled.get(), &object, &all, flags, TestInfo()), 1);
        ASSERT_EQ(RIPFastFountainFill(nullptr, &fill, block.get(), &object, &all, flags, TestInfo()), 1);
        ASSERT_EQ(RIPFastFountainFill(nullptr, &fill, clipped.get(), &object, &part, flags, TestInfo()), 1);
        const std::vector<std::uint64_t> whole = AllValues(*tiled);
        EXPECT_EQ(AllValues(*block), whole) << kind << " flags " << flags << " angle " << angle;
        // The linear and square ramps are laid over the clip rectangle itself.
        if (kind == kFountainLinear || kind == kFountainSquare) continue;
        for (std::int32_t y = part.bottom; y <= part.top; y += 5)
          for (std::int32_t x = part.left; x <= part.right; ++x)
            ASSERT_EQ(PixelValue(*clipped, x, y), whole[std::size_t(y) * 340 + std::size_t(x)])
                << kind << " at " << x << ", " << y;
      }
    }
  }
}

// Every served type shows the grey of each step in its own pixels.
TEST_F(FastFountain, EveryServedType) {
  for (IMAGETYPE type :
       {kImageRgb24, kImageCmyk32, kImageGray8, kImageSoftMask8, kImageLab24, kImageRgb48, kImageGray16}) {
    ImageHandle image = RandomImage(type, 200, 40, 4);
    QDV_FOUNTAINFILL fill = TwoGrays(kFountainLinear, 5);
    const RRECT object{0, 39, 200, 0}, all{0, 39, 199, 0};
    ASSERT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &object, &all, 0, TestInfo()), 1) << type;
    const std::vector<std::int64_t> steps = SampledSteps(5, 200, 0, 200, 200, false);
    for (std::int32_t x = 0; x < 200; ++x) {
      const std::uint8_t g = std::uint8_t(StepGray(steps[std::size_t(x)], 5));
      const CLR_COLORSPEC grey = RgbSpec(g, g, g);
      ImageHandle one(RIPCreateImageEx2(type, 1, 1, 0, 0, kImageStorageTiled, &grey, 0, TestInfo()));
      ASSERT_EQ(PixelValue(*image, x, 17), PixelValue(*one, 0, 0)) << "type " << type << " at " << x;
    }
  }
}

TEST_F(FastFountain, RefusesWhatItDoesNotServe) {
  ImageHandle image = RandomImage(kImageRgb24, 100, 80, 5);
  const std::vector<std::uint64_t> before = AllValues(*image);
  const RRECT object{0, 79, 99, 0}, outside{200, 300, 250, 200};
  RenderStateHandle rs(RIPCreateRS());
  struct Case {
    const char* what;
    std::function<void(QDV_FOUNTAINFILL&)> change;
  };
  const Case cases[] = {
      {"kind 0", [](QDV_FOUNTAINFILL& f) { f.kind = FOUNTAINKIND(0); }},
      {"kind 5", [](QDV_FOUNTAINFILL& f) { f.kind = FOUNTAINKIND(5); }},
      {"no colours", [](QDV_FOUNTAINFILL& f) { f.color_count = 0; }},
      {"negative colours", [](QDV_FOUNTAINFILL& f) { f.color_count = -3; }},
      {"too many colours", [](QDV_FOUNTAINFILL& f) { f.color_count = 300; }},
      {"unknown blend", [](QDV_FOUNTAINFILL& f) { f.blend = FOUNTAINBLEND(9); }},
  };
  for (const Case& c : cases) {
    QDV_FOUNTAINFILL fill = TwoGrays(kFountainRadial, 20);
    c.change(fill);
    EXPECT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &object, &object, 0, TestInfo()), 0) << c.what;
  }
  QDV_FOUNTAINFILL fill = TwoGrays(kFountainLinear, 20);
  EXPECT_EQ(RIPFastFountainFill(nullptr, nullptr, image.get(), &object, &object, 0, TestInfo()), 0);
  EXPECT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), nullptr, &object, 0, TestInfo()), 0);
  EXPECT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &object, nullptr, 0, TestInfo()), 0);
  EXPECT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &object, &outside, 0, TestInfo()), 0);
  RIPSetROP(rs.get(), kRopXor);
  EXPECT_EQ(RIPFastFountainFill(rs.get(), &fill, image.get(), &object, &object, 0, TestInfo()), 0);
  RIPSetROP(rs.get(), kRopCopy);
  RIPSetOpacity(rs.get(), 254);
  EXPECT_EQ(RIPFastFountainFill(rs.get(), &fill, image.get(), &object, &object, 0, TestInfo()), 0);
  RIPSetAlpha(nullptr, nullptr, image.get(),
              RIPCreateImageEx(kImageSoftMask8, 100, 80, 0, 0, kImageStorageTiled, nullptr, 0), nullptr);
  EXPECT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &object, &object, 0, TestInfo()), 0);
  _rimage* alpha = nullptr;
  RIPSetAlpha(&alpha, nullptr, image.get(), nullptr, nullptr);
  RIPDestroyImage(alpha);
  EXPECT_EQ(AllValues(*image), before);
  for (IMAGETYPE type : {kImageBlackWhite1, kImageCreatePaletted8}) {
    ImageHandle other = RandomImage(type, 100, 80, 6);
    EXPECT_EQ(RIPFastFountainFill(nullptr, &fill, other.get(), &object, &object, 0, TestInfo()), 0) << type;
  }
}

}  // namespace
}  // namespace rip::test

namespace rip::test {
namespace {

std::vector<std::uint8_t> RedsOf(const QDV_FOUNTAINFILL& fill, std::int32_t steps) {
  std::vector<CLR_COLORSPEC> specs;
  const COLORMODEL rgb = kColorModelRgb;
  EXPECT_TRUE(MakeInterColorSpecs(fill, steps, specs, &rgb, TestInfo()));
  std::vector<std::uint8_t> reds;
  for (const CLR_COLORSPEC& s : specs) reds.push_back(s.components.bytes[2]);
  return reds;
}

TEST_F(FastFountain, IntermediateColours) {
  // Black to white in five steps: t = 1/4, 2/4, 3/4, halves rounded away from zero.
  QDV_FOUNTAINFILL fill = TwoGrays(kFountainLinear, 5);
  EXPECT_EQ(RedsOf(fill, 5), (std::vector<std::uint8_t>{0, 64, 128, 191, 255}));
  // Midpoint 25: m = 6 * 25 / 100 = 1, so entry 1 is half way and entries 2, 3 take 2/3 and
  // 1/2 + 2/6, which in doubles lies just below 5/6 (212.49999...).
  fill.midpoint_switch = 1;
  fill.midpoint = 25;
  EXPECT_EQ(RedsOf(fill, 5), (std::vector<std::uint8_t>{0, 128, 170, 212, 255}));
  // Custom colours at 0, 50 and 100 in 101 steps: step 50 is the middle colour exactly.
  QDV_FOUNTAINFILL custom = TwoGrays(kFountainLinear, 101);
  custom.blend = kFountainBlendCustom;
  custom.color_count = 3;
  custom.colors[1] = {RgbSpec(7, 7, 200), 50, 0};
  custom.colors[2] = {RgbSpec(255, 255, 255), 100, 0};
  EXPECT_EQ(RedsOf(custom, 101)[50], 200);
  // Positions past 100 are held at 100 and falling ones at the one before: the middle colour
  // is reached at the end of the table, where the last colour follows.
  custom.colors[1].position = 400;
  custom.colors[2].position = 10;
  const std::vector<std::uint8_t> held = RedsOf(custom, 101);
  EXPECT_EQ(held[99], 198);
  EXPECT_EQ(held.back(), 255);
  // Round the hue wheel upwards from 300 to 60 degrees: through red, never through green.
  QDV_FOUNTAINFILL hue = TwoGrays(kFountainLinear, 7);
  hue.blend = kFountainBlendHueUp;
  hue.colors[0].color = RgbSpec(255, 0, 255);  // blue 255, red 255: magenta, hue 300
  hue.colors[1].color = RgbSpec(0, 255, 255);  // yellow, hue 60
  std::vector<CLR_COLORSPEC> specs;
  const COLORMODEL rgb = kColorModelRgb;
  ASSERT_TRUE(MakeInterColorSpecs(hue, 7, specs, &rgb, TestInfo()));
  for (const CLR_COLORSPEC& s : specs) EXPECT_EQ(s.components.bytes[2], 255) << "red stays full";
  EXPECT_EQ(specs[3].components.bytes[0], 0);
  EXPECT_EQ(specs[3].components.bytes[1], 0);
}

TEST_F(FastFountain, SubSamplesOfAnAngle) {
  FountainContext ctx;
  const double degree = 0.017453292519943;
  const struct {
    double angle;
    std::uint32_t count;
  } cases[] = {{45 * degree, 64}, {44 * degree, 64}, {22.5 * degree, 4}, {0, 1},
               {M_PI / 4, 1},     {-60 * degree, 4}};
  for (const auto& c : cases) {
    SetAngleSubsamples(ctx, c.angle);
    EXPECT_EQ(ctx.subsamples, c.count) << c.angle;
    EXPECT_EQ(1u << ctx.subsample_log2, ctx.subsamples);
  }
}

// Any stretch of a ramp, plain or smoothed over 2 to 64 sub-samples, in 8- and 16-bit
// channels, holds the bytes of the same entries of the whole ramp.
TEST_F(FastFountain, PartOfARampIsThatPartOfTheWholeRamp) {
  QDV_FOUNTAINFILL fill = TwoGrays(kFountainSquare, 90);
  fill.colors[1].color = RgbSpec(255, 40, 120);
  const struct {
    COLORMODEL model;
    std::int32_t bytes;
    bool wide;
  } layouts[] = {{kColorModelRgb, 3, false}, {kColorModelRgb48, 6, true}};
  constexpr std::uint32_t kCount = 700;
  for (const auto& layout : layouts) {
    for (const std::uint32_t subsamples : {1u, 2u, 16u, 64u}) {
      FountainContext ctx;
      ctx.fill = &fill;
      ctx.info = TestInfo();
      ctx.model = layout.model;
      ctx.bytes_per_pixel = layout.bytes;
      ctx.wide = layout.wide;
      ctx.smooth = subsamples > 1;
      RoundSubsamplesToPow2(ctx, subsamples);
      const std::size_t bytes = std::size_t(layout.bytes);
      std::vector<std::uint8_t> whole(kCount * bytes);
      ASSERT_TRUE(BuildFountainRamp(ctx, 500.0, 37.25, 612.5, kCount, whole.data(), true, false));
      for (const auto& [first, size] : std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>{
               {0, 1}, {0, 40}, {5, 200}, {331, 17}, {650, 50}, {699, 1}, {0, kCount}}) {
        std::vector<std::uint8_t> part(size * bytes);
        ASSERT_TRUE(BuildFountainRampPart(ctx, 500.0, 37.25, 612.5, kCount, first, size, part.data(), true));
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + std::ptrdiff_t(first * bytes)))
            << "model " << layout.model << " sub-samples " << subsamples << " from " << first << " size "
            << size;
      }
    }
  }
}

// A square fountain whose centre lies hundreds of millions of pixels away makes only the
// stretch of its ramp that the image shows: every pixel is that far, so all take the outer
// colour, plain and smoothed at any angle.
TEST_F(FastFountain, SquareCentreFarAwayPaintsTheOuterColour) {
  for (const std::int32_t offset : {-707406337, 707406337, std::numeric_limits<std::int32_t>::min()}) {
    for (const std::int32_t angle : {0, 100000, 30000000}) {
      for (const std::uint32_t flags : {0u, std::uint32_t{kFountainSmooth}}) {
        ImageHandle image = RandomImage(kImageRgb24, 11, 11, 4, kImageStorageOneBlock);
        QDV_FOUNTAINFILL fill = TwoGrays(kFountainSquare, 0, angle);
        fill.center_x_offset = offset;
        fill.center_y_offset = offset / 3;
        const RRECT all{0, 10, 10, 0};
        ASSERT_EQ(RIPFastFountainFill(nullptr, &fill, image.get(), &all, &all, flags, TestInfo()), 1);
        EXPECT_EQ(AllValues(*image), std::vector<std::uint64_t>(121, 0u))
            << offset << " angle " << angle << " flags " << flags;
      }
    }
  }
}

// A large fill runs as pieces on the tile grid, one task each; whatever the pool lends, every
// kind gives the pixels of one task, tiled and in one block, through 8- and 16-bit layouts.
TEST_F(FastFountain, EveryThreadLimitGivesThePixelsOfOneTask) {
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  for (FOUNTAINKIND kind : {kFountainLinear, kFountainRadial, kFountainConical, kFountainSquare}) {
    for (const IMAGETYPE type : {kImageRgb24, kImageGray16}) {
      for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
        QDV_FOUNTAINFILL fill = TwoGrays(kind, 0, 30000000);
        fill.center_x_offset = 10;
        fill.center_y_offset = -25;
        const RRECT object{-20, 500, 640, 10}, clip{3, 495, 630, 7};
        const auto render = [&](std::int32_t limit) {
          EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
          ImageHandle image = RandomImage(type, 650, 520, 9, storage);
          EXPECT_EQ(
              RIPFastFountainFill(nullptr, &fill, image.get(), &object, &clip, kFountainSmooth, TestInfo()),
              1);
          return AllValues(*image);
        };
        const std::vector<std::uint64_t> want = render(0);
        for (const std::int32_t limit : {1, 2, 3, -1})
          ASSERT_EQ(render(limit), want)
              << kind << " type " << type << " storage " << storage << " limit " << limit;
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip::test
