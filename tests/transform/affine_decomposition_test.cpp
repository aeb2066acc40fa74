// Affine distortion by decomposition: the flips and turns it takes exactly, a general map
// against the smooth picture it samples, the types that travel through a working type, and
// bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/handles.h"
#include "rip/color.h"
#include "rip/image.h"
#include "rip/transform.h"
#include "transform/transform_fixture.h"

namespace rip::test {
namespace {

using AffineDecompositionTest = TransformTest;

std::uint8_t Smooth(double x, double y) {
  return std::uint8_t(std::lround(128 + 90 * std::sin(x / 29.0) * std::cos(y / 21.0)));
}

TEST_F(AffineDecompositionTest, FlipsAndTurnsAreExact) {
  PixelImage source(kImageRgb24, 150, 140, kStorageTiled);
  source.Fill([](int x, int y, int b) { return std::uint8_t(x * 5 + y * 3 + b * 60); });
  source.image.clip_rect = RRECT{7, 120, 140, 11};
  const std::int32_t w = 134, h = 110;
  struct Case {
    double a, b, c, d;
    bool alpha;                    // the result carries an alpha image of 255
    int (*x)(int, int, int, int);  // the source pixel (within the clip) a result pixel shows
    int (*y)(int, int, int, int);
  };
  const Case cases[] = {
      {1, 0, 0, 1, false, [](int x, int, int, int) { return x; }, [](int, int y, int, int) { return y; }},
      {1, 0, 0, -1, false, [](int x, int, int, int) { return x; },
       [](int, int y, int, int h) { return h - 1 - y; }},
      {-1, 0, 0, -1, true, [](int x, int, int w, int) { return w - 1 - x; },
       [](int, int y, int, int h) { return h - 1 - y; }},
  };
  const std::vector<std::uint8_t> src = source.Pixels();
  for (const Case& c : cases) {
    _rimage* out = nullptr;
    DPOINT corner{7, 11};
    ASSERT_EQ(RIPAffineDistort2(nullptr, &source.image, c.a, c.b, c.c, c.d, &out, 1, 1, &corner), kAffine2Ok);
    ASSERT_NE(out, nullptr);
    ImageHandle owned(out);
    ASSERT_EQ(out->type, kImageRgb24);
    ASSERT_EQ(out->width, w);
    ASSERT_EQ(out->height, h);
    EXPECT_EQ(RIPGetAlpha(out) != nullptr, c.alpha);
    if (c.alpha) {
      for (const std::uint8_t a : Read(*RIPGetAlpha(out))) ASSERT_EQ(a, 255);
    }
    const std::vector<std::uint8_t> got = Read(*out);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int b = 0; b < 3; ++b)
          ASSERT_EQ(got[std::size_t((y * w + x) * 3 + b)],
                    src[std::size_t(((c.y(x, y, w, h) + 11) * 150 + c.x(x, y, w, h) + 7) * 3 + b)])
              << c.a << " " << c.d << " at " << x << ", " << y;
    // The region's lower-left corner goes where the map sends it.
    EXPECT_DOUBLE_EQ(corner.x, c.a < 0 ? w : 0);
    EXPECT_DOUBLE_EQ(corner.y, c.d < 0 ? h : 0);
  }
}

TEST_F(AffineDecompositionTest, AGeneralMapSamplesTheSmoothPicture) {
  const std::int32_t w = 260, h = 200;
  PixelImage source(kImageGray8, w, h, kStorageTiled);
  source.Fill([](int x, int y, int) { return Smooth(x + 0.5, y + 0.5); });
  // Scale, shear, rotation and a mirror, each alone and together.
  struct Map {
    double a, b, c, d;
  };
  for (const Map m : {Map{1.5, 0, 0, 0.8}, Map{1, 0.4, 0, 1}, Map{0.94, -0.34, 0.34, 0.94},
                      Map{1.2, 0.5, -0.3, -0.9}, Map{0, 1, 1, 0}}) {
    _rimage* out = nullptr;
    DPOINT origin{0, 0};
    ASSERT_EQ(RIPAffineDistort2(nullptr, &source.image, m.a, m.b, m.c, m.d, &out, 2, 2, &origin), kAffine2Ok);
    ImageHandle owned(out);
    ASSERT_NE(out, nullptr);
    // A scaling alone covers the whole result and needs no alpha image.
    _rimage* alpha = RIPGetAlpha(out);
    const bool scaling = m.b == 0 && m.c == 0;
    ASSERT_EQ(alpha == nullptr, scaling);
    const std::vector<std::uint8_t> got = Read(*out), cover = scaling
                                                                  ? std::vector<std::uint8_t>(got.size(), 255)
                                                                  : Read(*alpha);
    const double det = m.a * m.d - m.b * m.c;
    int compared = 0, worst = 0;
    for (int y = 0; y < out->height; ++y) {
      for (int x = 0; x < out->width; ++x) {
        // Back through the map from the pixel's centre.
        const double dx = x + 0.5 - origin.x, dy = y + 0.5 - origin.y;
        const double sx = (m.d * dx - m.b * dy) / det, sy = (-m.c * dx + m.a * dy) / det;
        if (sx < 3 || sy < 3 || sx > w - 3 || sy > h - 3) continue;
        const std::size_t i = std::size_t(y) * out->width + x;
        ASSERT_EQ(cover[i], 255) << m.a << " at " << x << ", " << y;
        worst = std::max(worst, std::abs(int(got[i]) - int(Smooth(sx, sy))));
        ++compared;
      }
    }
    EXPECT_GT(compared, std::fabs(det) * w * h * 0.85) << m.a;
    // Filtering blurs the picture a little at every pass; it never moves it.
    EXPECT_LE(worst, 6) << m.a << " " << m.b << " " << m.c << " " << m.d;
  }
}

TEST_F(AffineDecompositionTest, OneBitComesBackInItsOwnType) {
  PixelImage bits(kImageBlackWhite1, 200, 150, kStorageTiled);
  bits.Fill([](int x, int y, int) { return std::uint8_t((x / 20 + y / 20) % 2); });
  _rimage* out = nullptr;
  ASSERT_EQ(RIPAffineDistort2(nullptr, &bits.image, 0.9, 0.2, -0.2, 0.9, &out, 1, 2, nullptr), kAffine2Ok);
  ImageHandle owned(out);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->type, kImageBlackWhite1);
  EXPECT_NE(RIPGetAlpha(out), nullptr);
}

TEST_F(AffineDecompositionTest, BadInputAndNothingToDo) {
  PixelImage grey(kImageGray8, 50, 40, kStorageTiled);
  grey.Fill([](int x, int, int) { return std::uint8_t(x); });
  PixelImage clear(kImageGray8, 50, 40, kStorageTiled);
  RIPSetAlpha(nullptr, nullptr, &clear.image,
              RIPCreateImageEx(kImageSoftMask8, 50, 40, 0, 0, kImageStorageTiled, nullptr, 0), nullptr);
  PixelImage values(kImageValue32, 50, 40, kStorageTiled);
  const double inf = HUGE_VAL, nan = std::nan("");
  struct Case {
    _rimage* image;
    double a, b, c, d;
    std::int32_t want;
  };
  for (const Case c :
       {Case{nullptr, 1, 0, 0, 1, kAffine2BadArgument}, Case{&grey.image, 1, 2, 2, 4, kAffine2BadArgument},
        Case{&grey.image, inf, 0, 0, 1, kAffine2BadArgument},
        Case{&grey.image, 1, nan, 0, 1, kAffine2BadArgument},
        Case{&grey.image, 1e200, 0, 0, 1e200, kAffine2BadArgument},
        Case{&values.image, 1, 0, 0, 1, kAffine2BadArgument},
        // Too small to hold a pixel, or nothing covered: nothing to do.
        Case{&grey.image, 0.001, 0, 0, 0.001, kAffine2Ok}, Case{&clear.image, 1, 0, 0, 1, kAffine2Ok}}) {
    _rimage* out = &grey.image;
    DPOINT point{3, 4};
    EXPECT_EQ(RIPAffineDistort2(nullptr, c.image, c.a, c.b, c.c, c.d, &out, 1, 1, &point), c.want) << c.a;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(point.x, 3);
    EXPECT_EQ(point.y, 4);
  }
  EXPECT_EQ(RIPAffineDistort2(nullptr, &grey.image, 1, 0, 0, 1, nullptr, 1, 1, nullptr), kAffine2BadArgument);
  std::vector<std::uint8_t> before = grey.Pixels();
  for (int x = 0; x < 50; ++x) EXPECT_EQ(before[std::size_t(x)], x);
  _rimage* attached = nullptr;  // the test image frees no alpha image of its own
  RIPSetAlpha(&attached, nullptr, &clear.image, nullptr, nullptr);
  RIPDestroyImage(attached);
}

}  // namespace
}  // namespace rip::test
