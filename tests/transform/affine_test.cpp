// Affine distortion against a model of its fixed-point inverse map and sampling, on tiled and
// single-block images of every layout with a kernel; the exact turns; rotation sizes; bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "rip/color_info.h"
#include "rip/library.h"
#include "rip/pixels.h"
#include "rip/render_state.h"
#include "rip/transform.h"
#include "tiles/image_storage.h"
#include "transform/transform_fixture.h"

namespace rip::test {
namespace {

using AffineTest = TransformTest;

std::uint8_t Pattern(int x, int y, int b) { return std::uint8_t(x * 7 + y * 3 + b * 40 + (x * y >> 4)); }
std::uint8_t Old(int x, int y, int b) { return std::uint8_t(x + 5 * y + 11 * b + 1); }

MATRIX Matrix(double m0, double m1, double m2, double m3, double m4, double m5) {
  return MATRIX{{m0, m1, m2, m3, m4, m5}};
}

// A rotation by `degrees` and a scale about the origin, then a translation.
MATRIX Rotation(double degrees, double scale, double tx, double ty) {
  const double a = degrees * 3.141592653589793 / 180.0;
  return Matrix(scale * std::cos(a), -scale * std::sin(a), tx, scale * std::sin(a), scale * std::cos(a), ty);
}

// The samples of the distortion, worked out independently of the library's driver and
// kernels: the inverse map in the driver's fixed point, then each pixel by its sampling rule.
struct Model {
  PixelImage& source;
  const std::vector<std::uint8_t>& src;  // packed rows of the source
  int bytes;                             // of a pixel; 0 for 1-bit
  int channels;
  int sample;  // bytes of one channel
  std::vector<std::uint8_t> background;

  std::int64_t row_bytes() const { return source.PackedRow(); }
  std::int32_t Channel(int x, int y, int c) const {
    const std::uint8_t* p = &src[std::size_t(y * row_bytes() + x * bytes + c * sample)];
    return sample == 1 ? p[0] : p[0] | p[1] << 8;
  }
  std::int32_t Bg(int c) const {
    const std::uint8_t* p = &background[std::size_t(c * sample)];
    return sample == 1 ? p[0] : p[0] | p[1] << 8;
  }
  bool Inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < source.image.width && y < source.image.height;
  }
  bool OneTile(int x, int y) const {
    const TILE* t = GetTileRecordAt(&source.image, x, y);
    return t && x + 1 <= t->rect.right && y + 1 <= t->rect.top;
  }

  // Writes the sample at fixed-point (px, py) into `out`; false when the pixel is left alone.
  bool Sample(std::int64_t px, std::int64_t py, bool bilinear, std::uint8_t* out) const {
    const int ix = int(px >> 14), iy = int(py >> 14);
    if (!bilinear) {
      if (px < 0 || py < 0 || !Inside(ix, iy)) return false;
      if (bytes == 0) {
        out[0] = (src[std::size_t(iy * row_bytes() + ix / 8)] >> (7 - ix % 8)) & 1;
      } else {
        std::memcpy(out, &src[std::size_t(iy * row_bytes() + ix * bytes)], std::size_t(bytes));
      }
      return true;
    }
    const std::int64_t fx = px & 16383, fy = py & 16383;
    const int xs[4] = {ix, ix + 1, ix, ix + 1}, ys[4] = {iy, iy, iy + 1, iy + 1};
    const std::int64_t w[4] = {(16384 - fx) * (16384 - fy), fx * (16384 - fy), (16384 - fx) * fy, fx * fy};
    bool any = false, all = true;
    for (int k = 0; k < 4; ++k) {
      any = any || Inside(xs[k], ys[k]);
      all = all && Inside(xs[k], ys[k]);
    }
    if (!any) return false;
    for (int c = 0; c < channels; ++c) {
      std::int64_t v;
      if (all && OneTile(ix, iy)) {
        const std::int64_t a = Channel(xs[0], ys[0], c) * (16384 - fy) + Channel(xs[2], ys[2], c) * fy;
        const std::int64_t b = Channel(xs[1], ys[1], c) * (16384 - fy) + Channel(xs[3], ys[3], c) * fy;
        v = ((a / 16384) * (16384 - fx) + (b / 16384) * fx) / 16384;
      } else {
        std::int64_t sum = 0;  // exact: the weights sum to 2^28
        for (int k = 0; k < 4; ++k) sum += (Inside(xs[k], ys[k]) ? Channel(xs[k], ys[k], c) : Bg(c)) * w[k];
        v = sum / 268435456;
      }
      out[c * sample] = std::uint8_t(v);
      if (sample == 2) out[c * sample + 1] = std::uint8_t(v >> 8);
    }
    return true;
  }
};

// The byte of a one-byte pixel.
std::uint8_t ByteAt(_rimage* image, int x, int y) {
  PixelCursor cursor(*image, kLockRead);
  const std::uint8_t* p = cursor.At(x, y);
  return p ? *p : 0;
}

std::int64_t Fixed(double v) { return std::int64_t(std::floor(v * 16384 + 0.5)); }

// The destination after the distortion of the whole source through m into `rect`.
std::vector<std::uint8_t> Expected(const Model& model, PixelImage& dst, const MATRIX& matrix,
                                   const RRECT& rect, bool bilinear) {
  std::vector<std::uint8_t> out = dst.Pixels();
  const double* m = matrix.m;
  const double w = model.source.image.width, h = model.source.image.height, o = bilinear ? 0.5 : 0.0;
  const double cx[4] = {-o, -o, w + o, w + o}, cy[4] = {-o, h + o, h + o, -o};
  double min_y = 1e300;
  for (int k = 0; k < 4; ++k) min_y = std::min(min_y, m[3] * cx[k] + m[4] * cy[k] + m[5]);
  RRECT clip;
  clip.left = std::max(rect.left, dst.image.clip_rect.left);
  clip.right = std::min(rect.right, dst.image.clip_rect.right);
  clip.bottom = std::max(rect.bottom, dst.image.clip_rect.bottom);
  clip.top = std::min(rect.top, dst.image.clip_rect.top);
  const int first_row = std::max<int>(clip.bottom, int(std::floor(min_y)));
  const double det = m[0] * m[4] - m[1] * m[3], inv = 1.0 / det;
  const double a = m[0] * inv, b = m[1] * inv, c = m[3] * inv, d = m[4] * inv;
  const double row_y = first_row + 0.5;
  double sx0 = d * (0.5 - m[2]) - b * (row_y - m[5]);
  double sy0 = a * (row_y - m[5]) - c * (0.5 - m[2]);
  if (bilinear) sx0 -= 0.5, sy0 -= 0.5;
  const std::int64_t x0 = Fixed(sx0), y0 = Fixed(sy0), dx = Fixed(d), dy = Fixed(-c), rx = Fixed(-b),
                     ry = Fixed(a);
  const int bytes = std::max(model.bytes, 1);
  for (int y = first_row; y <= clip.top; ++y) {
    for (int x = clip.left; x <= clip.right; ++x) {
      const std::int64_t px = x0 + (y - first_row) * rx + x * dx, py = y0 + (y - first_row) * ry + x * dy;
      std::uint8_t pixel[8];
      if (!model.Sample(px, py, bilinear, pixel)) continue;
      if (model.bytes == 0) {
        std::uint8_t& byte = out[std::size_t(y * dst.PackedRow() + x / 8)];
        const auto mask = std::uint8_t(0x80 >> (x % 8));
        byte = std::uint8_t(pixel[0] ? byte | mask : byte & ~mask);
      } else {
        std::memcpy(&out[std::size_t(y * dst.PackedRow() + x * bytes)], pixel, std::size_t(bytes));
      }
    }
  }
  return out;
}

struct Layout {
  IMAGETYPE type;
  int channels;
  int sample;
};

TEST_F(AffineTest, GeneralMapsMatchTheModelOnEveryLayout) {
  const Layout layouts[] = {{kImageRgb24, 3, 1},     {kImageCmyk32, 4, 1},     {kImageGray8, 1, 1},
                            {kImageSoftMask8, 1, 1}, {kImageRgb48, 3, 2},      {kImageGray16, 1, 2},
                            {kImageCmyk64, 4, 2},    {kImageBlackWhite1, 1, 0}};
  const MATRIX matrices[] = {Rotation(30, 0.9, 140, -40), Rotation(-117, 1.3, 250, 330),
                             Matrix(1, 0.35, 7.25, 0.2, 1.1, 3.5), Matrix(0, -1, 200, 1, 0, 0)};
  const RRECT rects[] = {{0, 229, 259, 0}, {17, 180, 240, 33}};
  CLR_COLORSPEC orange{};
  orange.model = kColorModelRgb;
  orange.format = kColorSpecFormat;
  orange.components.bytes[0] = 20, orange.components.bytes[1] = 140, orange.components.bytes[2] = 250;
  for (const Layout& layout : layouts) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      PixelImage source(layout.type, 300, 200, storage);
      ASSERT_TRUE(source.created);
      source.Fill(Pattern);
      const std::vector<std::uint8_t> src = source.Pixels();
      const int bytes = int(source.image.bits_per_plane / 8);
      std::vector<std::uint8_t> background(8);
      CLR_COLORSPEC ready;
      if (layout.type == kImageCmyk64) {
        // Sixteen-bit inks repeat the bytes of the CMYK colour.
        ASSERT_TRUE(WClrConvert::ConvertToModel(&ready, kColorModelCmyk, &orange, nullptr));
        for (int k = 0; k < 4; ++k) background[2 * k] = background[2 * k + 1] = ready.components.bytes[k];
      } else if (bytes > 0) {
        ASSERT_TRUE(RIPConvertCLRToImageType(nullptr, &ready, &source.image, &orange));
        ASSERT_TRUE(RIPGetPixelFromColorSpec(background.data(), &ready));
      }
      const Model model{source, src, bytes, layout.channels, layout.sample, background};
      for (const bool bilinear : {false, true}) {
        if (bilinear && layout.type == kImageBlackWhite1) continue;
        for (const MATRIX& m : matrices) {
          for (const RRECT& rect : rects) {
            PixelImage dst(layout.type, 260, 230, storage);
            ASSERT_TRUE(dst.created);
            dst.Fill(Old);
            dst.image.clip_rect = RRECT{5, 220, 250, 2};
            _tag_RS* rs = RIPCreateRS();
            RIPSetBackgroundClr(nullptr, rs, &orange);
            RIPSetStretchMode(rs, bilinear ? kStretchBilinear : kStretchNearest);
            const std::vector<std::uint8_t> expected = Expected(model, dst, m, rect, bilinear);
            ASSERT_FALSE(expected == dst.Pixels());  // the map reaches the destination
            EXPECT_EQ(RIPAffineDistortEx(rs, &source.image, &dst.image, &rect, nullptr, m), 1);
            EXPECT_TRUE(dst.Pixels() == expected)
                << "type " << layout.type << " storage " << storage << " bilinear " << bilinear << " m0 "
                << m.m[0] << " rect left " << rect.left;
            RIPDestroyRS(rs);
          }
        }
      }
    }
  }
}

// A destination wider than the driver's blocks of columns, on both storages: every block edge
// a row crosses must give the model's samples.
TEST_F(AffineTest, WideDestinationsMatchTheModelAcrossColumnBlocks) {
  for (const Layout& layout : {Layout{kImageRgb24, 3, 1}, Layout{kImageGray16, 1, 2}}) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      PixelImage source(layout.type, 700, 300, storage);
      ASSERT_TRUE(source.created);
      source.Fill(Pattern);
      const std::vector<std::uint8_t> src = source.Pixels();
      const Model model{source,          src,           int(source.image.bits_per_plane / 8),
                        layout.channels, layout.sample, std::vector<std::uint8_t>(8)};
      for (const bool bilinear : {false, true}) {
        PixelImage dst(layout.type, 900, 90, storage);
        ASSERT_TRUE(dst.created);
        dst.Fill(Old);
        _tag_RS* rs = RIPCreateRS();
        CLR_COLORSPEC black{};
        black.model = kColorModelRgb;
        black.format = kColorSpecFormat;
        RIPSetBackgroundClr(nullptr, rs, &black);
        RIPSetStretchMode(rs, bilinear ? kStretchBilinear : kStretchNearest);
        const MATRIX m = Rotation(11, 1.2, 60, -50);
        const RRECT rect{0, 89, 899, 0};
        const std::vector<std::uint8_t> expected = Expected(model, dst, m, rect, bilinear);
        EXPECT_EQ(RIPAffineDistortEx(rs, &source.image, &dst.image, &rect, nullptr, m), 1);
        EXPECT_TRUE(dst.Pixels() == expected)
            << "type " << layout.type << " storage " << storage << " bilinear " << bilinear;
        RIPDestroyRS(rs);
      }
    }
  }
}

// Each matrix turns a 1700 x 800 1-bit source filled with `bit` into a `width` x `height`
// destination whose clip rectangle starts and ends its rows inside a byte, tiled and in one
// block, against the model.
void ExpectOneBitTurnsMatchTheModel(std::span<const MATRIX> matrices, std::uint8_t (*bit)(int, int, int),
                                    std::int32_t width, std::int32_t height) {
  for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
    PixelImage source(kImageBlackWhite1, 1700, 800, storage);
    ASSERT_TRUE(source.created);
    source.Fill(bit);
    const std::vector<std::uint8_t> src = source.Pixels();
    const Model model{source, src, 0, 1, 0, std::vector<std::uint8_t>(8)};
    for (const MATRIX& m : matrices) {
      PixelImage dst(kImageBlackWhite1, width, height, storage);
      ASSERT_TRUE(dst.created);
      dst.Fill(Old);
      dst.image.clip_rect = RRECT{3, height - 4, width - 7, 1};
      _tag_RS* rs = RIPCreateRS();
      const RRECT rect{0, height - 1, width - 1, 0};
      const std::vector<std::uint8_t> expected = Expected(model, dst, m, rect, false);
      ASSERT_FALSE(expected == dst.Pixels());
      EXPECT_EQ(RIPAffineDistortEx(rs, &source.image, &dst.image, &rect, nullptr, m), 1);
      EXPECT_TRUE(dst.Pixels() == expected) << "storage " << storage << " m0 " << m.m[0] << " m3 " << m.m[3];
      RIPDestroyRS(rs);
    }
  }
}

// A 1-bit row is read a run of columns at a time while its samples stay in one source tile.
// Turns whose samples cross the source's tile edges in each of the four diagonal directions,
// onto a destination of two tile edges, must give the model's bits.
TEST_F(AffineTest, OneBitRowsMatchTheModelAcrossSourceTileEdges) {
  // The turns take source pixel (850, 682), by a tile edge, to destination pixel (950, 150);
  // the shear steps half a source column a column, from source column 0 at destination column
  // 100, so that its samples meet the source's tile edge at column 768 exactly, inside a
  // destination tile.
  const MATRIX matrices[] = {Rotation(11, 1.2, 105, -848), Rotation(169, 1.2, 2107, 759),
                             Rotation(191, 1.2, 1795, 1148), Rotation(-11, 1.2, -207, -459),
                             Matrix(2, 0, 100.5, 0.5, 1, -916)};
  ExpectOneBitTurnsMatchTheModel(matrices, Pattern, 1900, 300);
}

// A small turn of a 1-bit image copies runs of a source row as words: turns either way, steps a
// little over and under one column, exact steps whose fractions meet zero at a run's end, and
// the largest step across that still takes runs, each over the source's tile edges.
TEST_F(AffineTest, SmallOneBitTurnsMatchTheModel) {
  const MATRIX matrices[] = {Rotation(4, 1, 60, -30),           Rotation(-4, 1, 5, 90),
                             Rotation(0.3, 1.0004, 2, 1),       Rotation(-1.7, 0.9996, 40, 0),
                             Matrix(1, 0, 3.5, 0.0625, 1, -20), Matrix(1, 0, -2, -0.125, 1, 230)};
  ExpectOneBitTurnsMatchTheModel(
      matrices, [](int x, int y, int) { return std::uint8_t((x / 3 + y / 5) % 7 < 3 || x % 11 == y % 13); },
      1800, 900);
}

// Turns through the exact matrices of the whole image.
std::vector<std::uint8_t> TurnedBy(PixelImage& source, const MATRIX& m, std::int32_t w, std::int32_t h) {
  PixelImage dst(source.image.type, w, h);
  EXPECT_TRUE(dst.created);
  EXPECT_EQ(RIPAffineDistort(nullptr, &source.image, &dst.image, nullptr, m), 1);
  return dst.Pixels();
}

TEST_F(AffineTest, ExactTurnsMovePixelsAndFourQuarterTurnsGiveTheImageBack) {
  for (const IMAGETYPE type : {kImageRgb24, kImageGray8, kImageBlackWhite1, kImageRgb48, kImageCmyk64}) {
    PixelImage image(type, 301, 170);
    ASSERT_TRUE(image.created);
    image.Fill(Pattern);
    const std::vector<std::uint8_t> original = image.Pixels();
    const int w = 301, h = 170;
    // Clockwise: source (x, y) lands at (y, w - 1 - x).
    const std::vector<std::uint8_t> cw = TurnedBy(image, Matrix(0, 1, 0, -1, 0, w - 1), h, w);
    PixelImage turned(type, h, w);
    ASSERT_TRUE(turned.created);
    turned.Fill([&](int x, int y, int b) {
      const int sx = w - 1 - y, sy = x;
      if (type == kImageBlackWhite1) return std::uint8_t(Pattern(sx, sy, 0) & 1);
      return Pattern(sx, sy, b);
    });
    EXPECT_TRUE(cw == turned.Pixels()) << type;
    // Four counter-clockwise quarter turns, and two half turns.
    PixelImage step(type, w, h);
    ASSERT_TRUE(step.created);
    step.Fill(Pattern);
    std::vector<std::uint8_t> pixels;
    std::int32_t sw = w, sh = h;
    auto current = std::make_unique<PixelImage>(type, sw, sh);
    current->Fill(Pattern);
    for (int k = 0; k < 4; ++k) {
      auto next = std::make_unique<PixelImage>(type, sh, sw);
      ASSERT_EQ(
          RIPAffineDistort(nullptr, &current->image, &next->image, nullptr, Matrix(0, -1, sh - 1, 1, 0, 0)),
          1);
      std::swap(sw, sh);
      current = std::move(next);
    }
    EXPECT_TRUE(current->Pixels() == original) << type;
    PixelImage half(type, w, h);
    ASSERT_EQ(
        RIPAffineDistort(nullptr, &image.image, &half.image, nullptr, Matrix(-1, 0, w - 1, 0, -1, h - 1)), 1);
    PixelImage back(type, w, h);
    ASSERT_EQ(
        RIPAffineDistort(nullptr, &half.image, &back.image, nullptr, Matrix(-1, 0, w - 1, 0, -1, h - 1)), 1);
    EXPECT_TRUE(back.Pixels() == original) << type;
  }
}

// Quarter turns of every whole-byte pixel size, between tiled and one-block images both ways,
// against the turn worked out pixel by pixel. The sizes cut the turn's blocks and every tile
// grid at odd places, leave rows and columns of one pixel, and divide the blocks exactly; a
// one-block destination puts each row's last pixel just before the next row's first.
TEST_F(AffineTest, QuarterTurnsOfEveryPixelSizeMoveEachPixelToItsPlace) {
  struct Size {
    int w, h;
  };
  const IMAGETYPE types[] = {kImageGray8, kImageGray16, kImageRgb24, kImageCmyk32, kImageRgb48, kImageCmyk64};
  for (const IMAGETYPE type : types) {
    for (const Size size : {Size{301, 170}, Size{1, 133}, Size{133, 1}, Size{64, 128}, Size{97, 65}}) {
      for (const std::uint32_t from_storage : {kStorageTiled, kStorageOneBlock}) {
        PixelImage source(type, size.w, size.h, from_storage);
        ASSERT_TRUE(source.created);
        source.Fill(Pattern);
        const std::vector<std::uint8_t> src = source.Pixels();
        const int bytes = source.PixelBytes();
        for (const std::uint32_t to_storage : {kStorageTiled, kStorageOneBlock}) {
          for (const bool clockwise : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "type " << type << " " << size.w << " x " << size.h << " storage " << from_storage
                         << " to " << to_storage << " clockwise " << clockwise);
            PixelImage turned(type, size.h, size.w, to_storage);
            ASSERT_TRUE(turned.created);
            turned.Fill(Old);
            // Clockwise, source (x, y) lands at (y, w - 1 - x); counter-clockwise at (h - 1 - y, x).
            const MATRIX m =
                clockwise ? Matrix(0, 1, 0, -1, 0, size.w - 1) : Matrix(0, -1, size.h - 1, 1, 0, 0);
            ASSERT_EQ(RIPAffineDistort(nullptr, &source.image, &turned.image, nullptr, m), 1);
            std::vector<std::uint8_t> want(src.size());
            for (int y = 0; y < size.w; ++y) {
              for (int x = 0; x < size.h; ++x) {
                const int sx = clockwise ? size.w - 1 - y : y, sy = clockwise ? x : size.h - 1 - x;
                std::memcpy(&want[std::size_t((y * size.h + x) * bytes)],
                            &src[std::size_t((sy * size.w + sx) * bytes)], std::size_t(bytes));
              }
            }
            EXPECT_TRUE(turned.Pixels() == want);
          }
        }
      }
    }
  }
}

// A continuous quarter turn through the row kernels lands every pixel where the exact turn
// does, also on images long enough that a rounded-up negative step would drift.
TEST_F(AffineTest, ContinuousQuarterTurnsOfLongImagesEqualTheExactTurns) {
  for (const auto& [w, h] : {std::pair{2, 9000}, std::pair{9000, 1}, std::pair{1, 9000}, std::pair{37, 23}}) {
    PixelImage image(kImageGray8, w, h);
    ASSERT_TRUE(image.created);
    image.Fill(Pattern);
    for (const bool bilinear : {false, true}) {
      for (const bool clockwise : {false, true}) {
        _tag_RS* rs = RIPCreateRS();
        RIPSetStretchMode(rs, bilinear ? kStretchBilinear : kStretchNearest);
        std::int32_t tw = 0, th = 0;
        RIPCalcRotationImageSize(&tw, &th, w, h, 90000000, 0);
        EXPECT_EQ(tw, h);
        EXPECT_EQ(th, w);
        _rimage* turned = RIPRotateImageWithClr(rs, &image.image, 90000000, 0, nullptr);
        ASSERT_NE(turned, nullptr);
        PixelImage exact(kImageGray8, h, w);
        ASSERT_EQ(
            RIPAffineDistort(nullptr, &image.image, &exact.image, nullptr, Matrix(0, -1, h - 1, 1, 0, 0)), 1);
        const std::vector<std::uint8_t> want = exact.Pixels();
        int wrong = 0;
        for (int y = 0; y < w; ++y) {
          for (int x = 0; x < h; ++x) {
            wrong += ByteAt(turned, x, y) != want[std::size_t(y * exact.PackedRow() + x)];
          }
        }
        EXPECT_EQ(wrong, 0) << w << " x " << h << " bilinear " << bilinear << " clockwise " << clockwise;
        RIPDestroyImage(turned);
        RIPDestroyRS(rs);
      }
    }
  }
}

// Nearest sampling takes the source pixel under the exact inverse map of each destination
// centre, wherever that centre is not within rounding of a pixel edge.
TEST_F(AffineTest, NearestSamplesAgreeWithTheDoubleInverseMap) {
  PixelImage source(kImageRgb24, 200, 150);
  source.Fill([](int x, int y, int b) { return std::uint8_t(b == 0 ? x : b == 1 ? y : 7); });
  PixelImage dst(kImageRgb24, 260, 260);
  _tag_RS* rs = RIPCreateRS();
  const MATRIX m = Rotation(17, 1.2, 60, 5);
  ASSERT_EQ(RIPAffineDistort(rs, &source.image, &dst.image, nullptr, m), 1);
  const std::vector<std::uint8_t> out = dst.Pixels();
  const double det = m.m[0] * m.m[4] - m.m[1] * m.m[3];
  int checked = 0;
  for (int y = 0; y < 260; ++y) {
    for (int x = 0; x < 260; ++x) {
      const double cx = x + 0.5 - m.m[2], cy = y + 0.5 - m.m[5];
      const double sx = (m.m[4] * cx - m.m[1] * cy) / det, sy = (m.m[0] * cy - m.m[3] * cx) / det;
      const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
      if (sx < 0 || sy < 0 || sx >= 200 || sy >= 150 || fx < 0.01 || fx > 0.99 || fy < 0.01 || fy > 0.99)
        continue;
      const std::uint8_t* p = &out[std::size_t(y * dst.PackedRow() + x * 3)];
      ASSERT_EQ(p[0], int(sx)) << x << "," << y;
      ASSERT_EQ(p[1], int(sy)) << x << "," << y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 20000);
  RIPDestroyRS(rs);
}

TEST_F(AffineTest, AxisAlignedMapsScaleMirrorAndFlipThroughTheBlit) {
  PixelImage source(kImageRgb24, 10, 6);
  ASSERT_TRUE(source.created);
  source.Fill(Pattern);
  const std::vector<std::uint8_t> src = source.Pixels();
  // Mirror onto the same columns: source column x lands on 9 - x.
  PixelImage mirrored(kImageRgb24, 10, 6);
  ASSERT_EQ(RIPAffineDistort(nullptr, &source.image, &mirrored.image, nullptr, Matrix(-1, 0, 10, 0, 1, 0)),
            1);
  const std::vector<std::uint8_t> m = mirrored.Pixels();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(0, std::memcmp(&m[std::size_t(y * mirrored.PackedRow() + x * 3)],
                               &src[std::size_t(y * source.PackedRow() + (9 - x) * 3)], 3));
    }
  }
  // A scale of 2 moved by 3 columns: source column x covers destination columns 2x + 3, 2x + 4.
  PixelImage scaled(kImageRgb24, 30, 12);
  scaled.Fill(Old);
  ASSERT_EQ(RIPAffineDistort(nullptr, &source.image, &scaled.image, nullptr, Matrix(2, 0, 3, 0, 2, 0)), 1);
  const std::vector<std::uint8_t> s = scaled.Pixels();
  for (int x = 0; x < 30; ++x) {
    const std::uint8_t* got = &s[std::size_t(5 * scaled.PackedRow() + x * 3)];
    if (x >= 3 && x < 23) {
      EXPECT_EQ(0, std::memcmp(got, &src[std::size_t(2 * source.PackedRow() + (x - 3) / 2 * 3)], 3)) << x;
    } else {
      EXPECT_EQ(got[0], Old(x, 5, 0)) << x;
    }
  }
}

TEST_F(AffineTest, RotationSizes) {
  struct Case {
    int w, h, angle, keep, want_w, want_h;
  } cases[] = {{100, 100, 45000000, 0, 142, 142}, {5, 3, 90000000, 0, 3, 5},  {5, 3, 90000000, 1, 5, 3},
               {5, 3, -90000000, 0, 3, 5},        {7, 4, 360000000, 0, 7, 4}, {7, 4, 180000000, 0, 7, 4}};
  for (const Case& c : cases) {
    std::int32_t w = 0, h = 0;
    RIPCalcRotationImageSize(&w, &h, c.w, c.h, c.angle, c.keep);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h << " by " << c.angle;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h << " by " << c.angle;
  }
  // A half turn about the centre of an odd width moves whole pixels.
  PixelImage image(kImageGray8, 5, 3);
  image.Fill(Pattern);
  _tag_RS* rs = RIPCreateRS();
  _rimage* turned = RIPRotateImage(rs, &image.image, 180 + 360 * 10, 0);
  ASSERT_NE(turned, nullptr);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(ByteAt(turned, x, y), Pattern(4 - x, 2 - y, 0)) << x << "," << y;
    }
  }
  RIPDestroyImage(turned);
  RIPDestroyRS(rs);
}

TEST_F(AffineTest, BadInputFailsAndWritesNothing) {
  PixelImage source(kImageRgb24, 40, 30), dst(kImageRgb24, 40, 30), grey(kImageGray8, 40, 30),
      nibbles(kImageRgb24, 1, 1);
  dst.Fill(Old);
  const std::vector<std::uint8_t> before = dst.Pixels();
  _tag_RS* rs = RIPCreateRS();
  const double nan = std::nan(""), inf = INFINITY;
  const RRECT outside{-1, 10, 10, 0}, beyond{0, 30, 10, 0};
  struct Case {
    _tag_RS* rs;
    _rimage* src;
    _rimage* dst;
    const RRECT* rect;
    MATRIX m;
  } cases[] = {
      {rs, nullptr, &dst.image, nullptr, Rotation(10, 1, 0, 0)},
      {rs, &source.image, nullptr, nullptr, Rotation(10, 1, 0, 0)},
      {rs, &grey.image, &dst.image, nullptr, Rotation(10, 1, 0, 0)},
      {rs, &source.image, &dst.image, nullptr, Matrix(1, 2, 0, 2, 4, 0)},  // singular
      {rs, &source.image, &dst.image, nullptr, Matrix(0, 0, 3, 0, 1, 0)},  // zero scale
      {rs, &source.image, &dst.image, nullptr, Matrix(nan, 0.5, 0, 0.5, 1, 0)},
      {rs, &source.image, &dst.image, nullptr, Matrix(1, 0.5, inf, 0.5, 1, 0)},
      {rs, &source.image, &dst.image, nullptr, Matrix(1e20, 0.5, 0, 0.5, 1, 0)},
      {rs, &source.image, &dst.image, &outside, Rotation(10, 1, 0, 0)},
      {rs, &source.image, &dst.image, &beyond, Rotation(10, 1, 0, 0)},
      {nullptr, &source.image, &dst.image, nullptr, Rotation(10, 1, 0, 0)},  // the rows need a state
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RIPAffineDistortEx(c.rs, c.src, c.dst, c.rect, nullptr, c.m), 0);
    EXPECT_TRUE(dst.Pixels() == before);
  }
  EXPECT_EQ(RIPRotateImage(nullptr, &source.image, 30, 0), nullptr);
  EXPECT_EQ(RIPRotateImageWithClr(rs, nullptr, 30, 0, nullptr), nullptr);
  RIPDestroyRS(rs);
}

}  // namespace
}  // namespace rip::test
