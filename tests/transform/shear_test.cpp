// Shear passes against a model that integrates the sheared line's area exactly, the whole-
// pixel and two-tap forms by hand, and rotation by shears against the affine rotation.
#include "transform/shear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "rip/color.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/transform.h"
#include "tiles/tile_walk.h"
#include "transform/transform_fixture.h"

namespace rip::test {
namespace {

using ShearTest = TransformTest;

// A tiled image of one colour whose part `area` is then written from value(x, y, byte): the
// tiles outside it stay solid.
ImageHandle Made(IMAGETYPE type, std::int32_t w, std::int32_t h, const RRECT& area,
                 const std::function<std::uint8_t(int, int, int)>& value) {
  CLR_COLORSPEC grey{};
  grey.model = kColorModelGray;
  grey.format = kColorSpecFormat;
  grey.components.bytes[0] = 90;
  ImageHandle image(RIPCreateImageEx(type, w, h, 0, 0, kImageStorageTiled, &grey, 0));
  EXPECT_TRUE(image);
  if (!image) return image;
  const std::int32_t b = std::int32_t(image->planes * image->bits_per_plane / 8);
  TileWalk walk(*image, area, kLockReadWrite);
  for (const TilePiece& piece : walk)
    for (int y = piece.rect.bottom; y <= piece.rect.top; ++y)
      for (int x = piece.rect.left; x <= piece.rect.right; ++x)
        for (int i = 0; i < b; ++i) piece.At(x, y)[i] = value(x, y, i);
  EXPECT_TRUE(walk.Succeeded());
  return image;
}

// Length of [a0, a1) within [b0, b1).
double Overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

TEST_F(ShearTest, AreaWeightedShearMatchesTheExactArea) {
  // Grey and RGB 48 across tile borders, the right part of the grey source left solid.
  struct Case {
    IMAGETYPE type;
    double k;
    bool horizontal;
  };
  for (const Case c :
       {Case{kImageGray8, 0.37, true}, Case{kImageGray8, -1.63, false}, Case{kImageRgb48, 0.5, true},
        Case{kImageRgb24, -0.21, true}, Case{kImageRgb48, 0.8, false}}) {
    const std::int32_t w = 300, h = 140;
    ImageHandle source = Made(c.type, w, h, RRECT{0, h - 1, 200, 0}, [](int x, int y, int b) {
      return std::uint8_t(x * 3 + y * 5 + b * 70 + (x * y >> 3));
    });
    ASSERT_TRUE(source);
    const std::int32_t bytes = std::int32_t(source->bits_per_plane / 8),
                       sample = c.type == kImageRgb48 ? 2 : 1;
    const std::int32_t channels = bytes / sample;
    const std::vector<std::uint8_t> src = Read(*source);
    ImageHandle out;
    CarriedPoint point{10, 20};
    ASSERT_EQ(ShearImage(nullptr, source.get(), c.k, c.horizontal, out, kShearAreaWeighted, &point),
              kAffine2Ok);
    const std::int64_t lines = c.horizontal ? h : w, length = c.horizontal ? w : h;
    const double spread = std::ceil(lines * std::fabs(c.k)), s0 = c.k < 0 ? spread : 0;
    ASSERT_EQ(out->width, c.horizontal ? length + spread : w);
    ASSERT_EQ(out->height, c.horizontal ? h : length + spread);
    EXPECT_DOUBLE_EQ(c.horizontal ? point.x : point.y, (c.horizontal ? 10 + c.k * 20 : 20 + c.k * 10) + s0);
    const std::vector<std::uint8_t> got = Read(*out), alpha = Read(*RIPGetAlpha(out.get()));
    const auto value = [&](const std::vector<std::uint8_t>& v, std::int64_t x, std::int64_t y,
                           std::int32_t width, std::int32_t ch) {
      const std::uint8_t* p = &v[std::size_t((y * width + x) * bytes + ch * sample)];
      return sample == 1 ? double(p[0]) : double(p[0] | p[1] << 8);
    };
    int checked = 0;
    for (std::int64_t j = 0; j < lines; j += 7) {
      for (std::int64_t o = 0; o < length + spread; ++o) {
        // The line's pixel i covers [s0 + k (j + u) + i, ... + 1) at height j + u of the line.
        std::vector<double> cover(std::size_t(length), 0.0);
        double total = 0;
        const int steps = 400;
        for (int su = 0; su < steps; ++su) {
          const double shift = s0 + c.k * (double(j) + (su + 0.5) / steps);
          const std::int64_t i0 = std::max<std::int64_t>(0, std::int64_t(std::floor(o - shift)) - 1);
          for (std::int64_t i = i0; i < std::min<std::int64_t>(length, i0 + 3); ++i) {
            const double a = Overlap(shift + i, shift + i + 1, double(o), double(o) + 1) / steps;
            cover[std::size_t(i)] += a, total += a;
          }
        }
        const std::int64_t x = c.horizontal ? o : j, y = c.horizontal ? j : o;
        const double got_alpha = alpha[std::size_t(y * out->width + x)];
        ASSERT_NEAR(got_alpha, 255 * total, 1.5) << c.k << " line " << j << " at " << o;
        if (total < 0.25) continue;
        for (std::int32_t ch = 0; ch < channels; ++ch) {
          double sum = 0;
          for (std::int64_t i = 0; i < length; ++i) {
            if (cover[std::size_t(i)] == 0) continue;
            const std::int64_t sx = c.horizontal ? i : j, sy = c.horizontal ? j : i;
            sum += cover[std::size_t(i)] * value(src, sx, sy, w, ch);
          }
          const double tolerance = sample == 1 ? 1.5 : 1.5 * 257;
          ASSERT_NEAR(value(got, x, y, out->width, ch), sum / total, tolerance)
              << c.k << " line " << j << " at " << o << " channel " << ch;
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, 1000);
  }
}

TEST_F(ShearTest, WholePixelAndTwoTapShifts) {
  // A 2 x 2 opaque image sheared by whole pixels: where each row lands, the rest transparent.
  for (const double k : {1.0, -1.0}) {
    PixelImage source(kImageGray8, 2, 2, kStorageTiled);
    source.Fill([](int x, int y, int) { return std::uint8_t(10 + x + 2 * y); });
    ImageHandle out;
    ASSERT_EQ(ShearImage(nullptr, &source.image, k, true, out, kShearWholePixels, nullptr), kAffine2Ok);
    ASSERT_EQ(out->width, 4);
    ASSERT_EQ(out->height, 2);
    const std::vector<std::uint8_t> pixels = Read(*out), alpha = Read(*RIPGetAlpha(out.get()));
    const int bottom = k > 0 ? 0 : 2, top = k > 0 ? 1 : 1;
    const std::vector<std::uint8_t> want_alpha = {std::uint8_t(bottom == 0 ? 255 : 0),
                                                  std::uint8_t(bottom == 0 ? 255 : 0),
                                                  std::uint8_t(bottom == 2 ? 255 : 0),
                                                  std::uint8_t(bottom == 2 ? 255 : 0),
                                                  0,
                                                  255,
                                                  255,
                                                  0};
    EXPECT_EQ(alpha, want_alpha) << k;
    EXPECT_EQ(pixels[std::size_t(bottom)], 10);
    EXPECT_EQ(pixels[std::size_t(bottom + 1)], 11);
    EXPECT_EQ(pixels[std::size_t(4 + top)], 12);
    EXPECT_EQ(pixels[std::size_t(4 + top + 1)], 13);
  }
  // Two taps by half a pixel: the odd rows split their edge pixels 128 / 127, in 16-bit
  // channels too.
  for (const IMAGETYPE type : {kImageGray8, kImageGray16}) {
    PixelImage source(type, 9, 4, kStorageTiled);
    source.Fill([](int, int, int b) { return std::uint8_t(b == 0 ? 200 : 100); });
    ImageHandle out;
    ASSERT_EQ(ShearImage(nullptr, &source.image, 0.5, true, out, 1, nullptr), kAffine2Ok);
    ASSERT_EQ(out->width, 11);
    const std::vector<std::uint8_t> alpha = Read(*RIPGetAlpha(out.get())), pixels = Read(*out);
    const std::int64_t row = 11;
    EXPECT_EQ(alpha[std::size_t(row + 0)], 128);
    EXPECT_EQ(alpha[std::size_t(row + 9)], 127);
    for (int x = 1; x < 9; ++x) EXPECT_EQ(alpha[std::size_t(row + x)], 255);
    // An even row moves by whole pixels; an odd one keeps its flat colour between the edges.
    const std::int32_t b = type == kImageGray8 ? 1 : 2;
    const auto at = [&](std::int64_t x, std::int64_t y) {
      const std::uint8_t* p = &pixels[std::size_t((y * row + x) * b)];
      return b == 1 ? int(p[0]) : int(p[0] | p[1] << 8);
    };
    const int flat = b == 1 ? 200 : 100 * 256 + 200;
    for (int x = 0; x < 9; ++x) EXPECT_EQ(at(x, 0), flat);
    for (int x = 0; x <= 9; ++x) EXPECT_NEAR(at(x, 1), flat, b == 1 ? 0 : 1) << x;
  }
}

// A steep two-tap vertical shear: line j lands at floor(290.5 j), 20 pixels long (21 when it
// splits), so many of the new image's tile rows lie between two lines. Those tiles keep their
// one colour, in the new image and in its coverage, and every tile a line reaches holds pixels.
TEST_F(ShearTest, SteepVerticalShearLeavesTheTilesNoLineReachesOneColour) {
  PixelImage source(kImageGray8, 100, 20, kStorageTiled);
  source.Fill([](int x, int y, int) { return std::uint8_t(x + 3 * y); });
  ImageHandle out;
  ASSERT_EQ(ShearImage(nullptr, &source.image, 290.5, false, out, 1, nullptr), kAffine2Ok);
  ASSERT_EQ(out->memory_type, kMemoryTiled);
  ASSERT_EQ(out->tile_columns, 1);
  int between = 0;
  for (std::int32_t r = 0; r < out->tile_rows; ++r) {
    const std::int64_t bottom = std::int64_t(r) * out->tile_height, top = bottom + out->tile_height - 1;
    bool reached = false;
    for (std::int64_t j = 0; j < 100; ++j) {
      const std::int64_t start = std::int64_t(std::floor(double(j) * 290.5)), end = start + 20 + (j % 2);
      reached = reached || (start <= top && end > bottom);
    }
    between += reached ? 0 : 1;
    for (_rimage* image : {out.get(), RIPGetAlpha(out.get())})
      EXPECT_EQ(RIPGetTileColor(&image->tiles[r][0]) != nullptr, !reached) << r;
  }
  EXPECT_GT(between, 5);
}

// Whole-pixel shears of images that cross tile borders, with solid tiles in a tiled source and
// in one block, against a model: line j moves by floor(j k + s0), where s0 keeps every line at
// or above 0; what no line reaches keeps the new image's fill and is transparent.
TEST_F(ShearTest, WholePixelShearsMoveEachLineByItsWholeShift) {
  const std::int32_t w = 300, h = 270;
  const auto value = [](int x, int y, int b) { return std::uint8_t(x * 5 + y * 3 + b * 70 + (x * y >> 6)); };
  for (const IMAGETYPE type : {kImageGray8, kImageRgb24, kImageRgb48}) {
    for (const bool tiled : {true, false}) {
      ImageHandle source =
          tiled ? Made(type, w, h, RRECT{40, 200, 260, 30}, value)
                : ImageHandle(RIPCreateImageEx(type, w, h, 0, 0, kImageStorageOneBlock, nullptr, 0));
      ASSERT_TRUE(source);
      const std::vector<std::uint8_t> src = Read(*source);
      const std::int64_t b = std::int64_t(source->planes * source->bits_per_plane / 8);
      if (!tiled) {
        std::vector<std::uint8_t> bytes(src.size());
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            for (int i = 0; i < b; ++i) bytes[std::size_t((y * w + x) * b + i)] = value(x, y, i);
        ASSERT_EQ(RIPSetImageData(source.get(), 0, 0, w, h, std::uint32_t(w * b), bytes.data(), kRopCopy), 1);
      }
      const std::vector<std::uint8_t> from = Read(*source);
      for (const bool horizontal : {false, true}) {
        // Short runs of equal shift, and runs of 11 and 50 columns that copy in longer words.
        for (const double k : {0.37, -0.61, 0.09, -0.02}) {
          SCOPED_TRACE(::testing::Message() << "type " << type << " tiled " << tiled << " horizontal "
                                            << horizontal << " k " << k);
          ImageHandle out;
          ASSERT_EQ(ShearImage(nullptr, source.get(), k, horizontal, out, kShearWholePixels, nullptr),
                    kAffine2Ok);
          const std::int64_t lines = horizontal ? h : w, length = horizontal ? w : h;
          const std::int64_t spread = std::int64_t(std::ceil(double(lines) * std::fabs(k)));
          const double s0 = k < 0 ? double(spread) : 0;
          ASSERT_EQ(out->width, horizontal ? w + spread : w);
          ASSERT_EQ(out->height, horizontal ? h : h + spread);
          const std::vector<std::uint8_t> pixels = Read(*out), alpha = Read(*RIPGetAlpha(out.get()));
          // The fill: a pixel that no line reaches, at the start of the first line when the lines
          // lead with it, else of the last.
          const std::int64_t corner = k < 0 ? 0 : horizontal ? (h - 1) * out->width : w - 1;
          bool all = true;
          for (std::int64_t y = 0; y < out->height && all; ++y) {
            for (std::int64_t x = 0; x < out->width && all; ++x) {
              const std::int64_t j = horizontal ? y : x, t = horizontal ? x : y;
              const std::int64_t along = t - std::int64_t(std::floor(double(j) * k + s0));
              const bool inside = along >= 0 && along < length;
              const std::int64_t i = y * out->width + x;
              const std::int64_t sx = horizontal ? along : j, sy = horizontal ? j : along;
              const std::uint8_t* want =
                  inside ? &from[std::size_t((sy * w + sx) * b)] : &pixels[std::size_t(corner * b)];
              all = alpha[std::size_t(i)] == (inside ? 255 : 0) &&
                    std::memcmp(&pixels[std::size_t(i * b)], want, std::size_t(b)) == 0;
              EXPECT_TRUE(all) << "at " << x << ", " << y;
            }
          }
          EXPECT_EQ(alpha[std::size_t(corner)], 0);
        }
      }
    }
  }
}

TEST_F(ShearTest, RotationByShearsMatchesTheAffineRotation) {
  const std::int32_t w = 300, h = 260;
  ImageHandle source = Made(kImageGray8, w, h, RRECT{0, h - 1, w - 1, 0}, [](int x, int y, int) {
    return std::uint8_t(std::lround(128 + 90 * std::sin(x / 23.0) * std::cos(y / 17.0)));
  });
  ASSERT_TRUE(source);
  for (const double degrees : {7.0, -33.0, 135.0}) {
    for (const std::int32_t mode : {1, kShearAreaWeighted}) {
      ImageHandle out;
      CarriedPoint origin{0, 0};
      ASSERT_EQ(RotateImageByShears(nullptr, source.get(), degrees, out, mode, &origin), kAffine2Ok);
      const double a = degrees * 3.141592653589793 / 180, cs = std::cos(a), sn = std::sin(a);
      // The result holds the turned source and little more.
      EXPECT_LE(out->width, std::fabs(w * cs) + std::fabs(h * sn) + 3);
      EXPECT_LE(out->height, std::fabs(w * sn) + std::fabs(h * cs) + 3);
      PixelImage reference(kImageGray8, out->width, out->height, kStorageTiled);
      _tag_RS* rs = RIPCreateRS();
      RIPSetStretchMode(rs, kStretchBilinear);
      ASSERT_EQ(RIPAffineDistortEx(rs, source.get(), &reference.image, nullptr, nullptr,
                                   MATRIX{{cs, -sn, origin.x, sn, cs, origin.y}}),
                1);
      RIPDestroyRS(rs);
      const std::vector<std::uint8_t> got = Read(*out), alpha = Read(*RIPGetAlpha(out.get())),
                                      want = reference.Pixels();
      int compared = 0, worst = 0;
      for (int y = 0; y < out->height; ++y) {
        for (int x = 0; x < out->width; ++x) {
          const double dx = x + 0.5 - origin.x, dy = y + 0.5 - origin.y;
          const double sx = cs * dx + sn * dy, sy = -sn * dx + cs * dy;
          if (sx < 2 || sy < 2 || sx > w - 2 || sy > h - 2) continue;
          const std::size_t i = std::size_t(y) * out->width + x;
          ASSERT_EQ(alpha[i], 255) << degrees << " at " << x << ", " << y;
          worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
          ++compared;
        }
      }
      EXPECT_GT(compared, w * h * 9 / 10);
      // The two taps slide row j by k j, half a row's shear short of the exact area's k (j + 0.5):
      // over three passes that moves a sample by up to (|t| + |s| + |t|) / 2 pixels, on content
      // that changes by at most 90 (1/23 + 1/17) a pixel.
      const double t = std::fabs(std::tan(std::remainder(a, 3.141592653589793) / 2));
      const double s = std::fabs(std::sin(a));
      const double drift = mode == kShearAreaWeighted ? 0 : (2 * t + s) / 2 * 90 * (1 / 23.0 + 1 / 17.0);
      EXPECT_LE(worst, 3 + drift) << degrees << " mode " << mode;
    }
  }
}

TEST_F(ShearTest, ExactTurns) {
  PixelImage source(kImageRgb24, 3, 2, kStorageTiled);
  source.Fill([](int x, int y, int b) { return std::uint8_t(x * 16 + y * 4 + b); });
  struct Case {
    double degrees;
    std::int32_t w, h;
    CarriedPoint point;
  };
  for (const Case c : {Case{90, 2, 3, {1.5, 0.5}}, Case{450, 2, 3, {1.5, 0.5}}, Case{-90, 2, 3, {0.5, 2.5}},
                       Case{180, 3, 2, {2.5, 1.5}}, Case{0, 3, 2, {0.5, 0.5}}}) {
    ImageHandle out;
    CarriedPoint point{0.5, 0.5};
    ASSERT_EQ(RotateImageByShears(nullptr, &source.image, c.degrees, out, 1, &point), kAffine2Ok);
    EXPECT_EQ(out->width, c.w) << c.degrees;
    EXPECT_EQ(out->height, c.h) << c.degrees;
    EXPECT_DOUBLE_EQ(point.x, c.point.x) << c.degrees;
    EXPECT_DOUBLE_EQ(point.y, c.point.y) << c.degrees;
    // Every turned pixel is covered, and the source pixel (0, 0) lands under the point.
    const std::vector<std::uint8_t> alpha = Read(*RIPGetAlpha(out.get())), pixels = Read(*out);
    for (const std::uint8_t a : alpha) EXPECT_EQ(a, 255);
    const std::size_t at = std::size_t(int(point.y) * c.w + int(point.x)) * 3;
    EXPECT_EQ(pixels[at], 0) << c.degrees;
    EXPECT_EQ(pixels[at + 1], 1) << c.degrees;
  }
}

TEST_F(ShearTest, BadInputIsRefused) {
  PixelImage grey(kImageGray8, 40, 30, kStorageTiled);
  PixelImage bits(kImageBlackWhite1, 40, 30, kStorageTiled);
  PixelImage wide(kImageGray8, 20000, 2, kStorageTiled);
  PixelImage clear(kImageGray8, 40, 30, kStorageTiled);
  RIPSetAlpha(nullptr, nullptr, &clear.image,
              RIPCreateImageEx(kImageSoftMask8, 40, 30, 0, 0, kImageStorageTiled, nullptr, 0), nullptr);
  struct Case {
    _rimage* image;
    double k;
    std::int32_t want;
  };
  const double inf = HUGE_VAL;
  for (const Case c :
       {Case{nullptr, 0.5, kAffine2BadArgument}, Case{&bits.image, 0.5, kAffine2BadArgument},
        Case{&grey.image, inf, kAffine2BadArgument}, Case{&grey.image, std::nan(""), kAffine2BadArgument},
        Case{&grey.image, 1e300, kAffine2BadArgument},
        // 20000 + ceil(2 x 5001) would need 30002 pixels: refused, not cut.
        Case{&wide.image, 5001, kAffine2BadArgument}}) {
    ImageHandle out(RIPDuplicateImage(&grey.image));
    EXPECT_EQ(ShearImage(nullptr, c.image, c.k, true, out, 1, nullptr), c.want) << c.k;
    EXPECT_FALSE(out);
  }
  // A callback that stops at its first counted report (the opening one is not heeded) ends the
  // pass and the distortion with nothing handed out.
  _tag_RS* rs = RIPCreateRS();
  rs->progress = [](std::uint32_t, std::uint32_t, void*) -> std::int32_t { return 0; };
  ImageHandle stopped;
  EXPECT_EQ(ShearImage(rs, &grey.image, 0.5, true, stopped, 2, nullptr), kAffine2Aborted);
  EXPECT_FALSE(stopped);
  _rimage* distorted = &grey.image;
  EXPECT_EQ(RIPAffineDistort2(rs, &grey.image, 1, 0.3, 0, 1, &distorted, 2, 2, nullptr), kAffine2Aborted);
  EXPECT_EQ(distorted, nullptr);
  RIPDestroyRS(rs);
  // Nothing covered: the rotation has nothing to crop to.
  ImageHandle out;
  EXPECT_EQ(RotateImageByShears(nullptr, &clear.image, 30, out, 1, nullptr), kAffine2PassFailed);
  EXPECT_FALSE(out);
  EXPECT_EQ(RotateImageByShears(nullptr, &grey.image, std::nan(""), out, 1, nullptr), kAffine2BadArgument);
  EXPECT_EQ(RotateImageByShears(nullptr, nullptr, 30, out, 1, nullptr), kAffine2BadArgument);
  _rimage* attached = nullptr;  // the test image frees no alpha image of its own
  RIPSetAlpha(&attached, nullptr, &clear.image, nullptr, nullptr);
  RIPDestroyImage(attached);
}

}  // namespace
}  // namespace rip::test
