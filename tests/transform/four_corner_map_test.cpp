// The four-corner map's plain pass and its 1-bit form against a model written from the map's
// rules alone: cross-lines at corrected parameters, cell corners by Cramer's rule, boxes from the
// truncated corners, and box pixels tested by line values stepped along each row. Quadrilaterals
// near and far from upright, mirrored, and partly outside the destination; destinations tiled
// and in one block, so box rows that cross a tile edge are reached too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/processor.h"
#include "platform/simd/simd_kernels.h"
#include "rip/render_state.h"
#include "rip/transform.h"
#include "support/started_library.h"
#include "transform/transform_fixture.h"

namespace rip::test {
namespace {

using FourCornerMapTest = TransformTest;

struct Line {
  float a, b, c;
};

Line Through(float px, float py, float qx, float qy) { return {qy - py, px - qx, py * qx - px * qy}; }

// t moved so that the reciprocal of a cross-line's length runs linearly from 1/l0 to 1/l1.
float Correct(float t, float l0, float l1) {
  if (t < 0 || t > 1 || l0 == l1) return t;
  const float k = 1.0f / l0;
  const float m = (1.0f / l1 - k) * t + k;
  return std::clamp((1.0f / m - l0) / (l1 - l0), 0.0f, 1.0f);
}

// The corners are whole numbers: the differences are exact in double precision, and so are
// their squares and sum up to 2^53.
float Length(float x0, float y0, float x1, float y1) {
  const double dx = double(x1) - x0, dy = double(y1) - y0;
  return std::sqrt(float(dx * dx + dy * dy));
}

struct Point {
  float x, y;
};

// P0 takes the source's top-left corner, P1 top-right, P2 bottom-right, P3 bottom-left. With
// `quarter`, points along the edges are put on whole units, offsets rounded half away from 0.
struct Map {
  Point p[4];
  int left, bottom, width, height;
  bool quarter = false;

  Point Along(Point from, Point to, float t) const {
    const float ox = (to.x - from.x) * t, oy = (to.y - from.y) * t;
    if (quarter) return {from.x + std::trunc(ox + 0.5f), from.y + std::trunc(oy + 0.5f)};
    return {from.x + ox, from.y + oy};
  }
  Line Row(int boundary) const {
    const float v = Correct(float(boundary - bottom) / float(height), Length(p[3].x, p[3].y, p[2].x, p[2].y),
                            Length(p[0].x, p[0].y, p[1].x, p[1].y));
    const Point l = Along(p[3], p[0], v), r = Along(p[2], p[1], v);
    return Through(l.x, l.y, r.x, r.y);
  }
  Line Column(int boundary) const {
    const float u = Correct(float(boundary - left) / float(width), Length(p[3].x, p[3].y, p[0].x, p[0].y),
                            Length(p[2].x, p[2].y, p[1].x, p[1].y));
    const Point b = Along(p[3], p[2], u), t = Along(p[0], p[1], u);
    return Through(b.x, b.y, t.x, t.y);
  }
};

bool Cross(const Line& one, const Line& two, std::int64_t& x, std::int64_t& y) {
  const float d = one.a * two.b - two.a * one.b;
  if (d == 0) return false;
  x = std::int64_t(std::trunc((two.c * one.b - one.c * two.b) / d));
  y = std::int64_t(std::trunc((one.c * two.a - two.c * one.a) / d));
  return true;
}

// The plain pass onto `dst` (width x height, `bytes` a pixel, rows bottom first): every source
// pixel in row order writes every pixel of its box on or between its four lines.
void ModelPlain(const std::int32_t (&points)[8], const std::vector<std::uint8_t>& src, int sw, int sh,
                std::vector<std::uint8_t>& dst, int dw, int dh, int bytes) {
  Map map{{}, 0, 0, sw, sh};
  // The corner pixels' outer corners: those receiving the source's right side one further
  // across, those receiving its top one further up, in the quadrilateral's own directions.
  std::int64_t p[8];
  std::copy_n(points, 8, p);
  const std::int64_t across = p[2] + p[4] >= p[0] + p[6] ? 1 : -1;
  const std::int64_t up = p[1] + p[3] >= p[5] + p[7] ? 1 : -1;
  const bool right[4] = {false, true, true, false}, top[4] = {true, true, false, false};
  for (int k = 0; k < 4; ++k)
    map.p[k] = {float(p[2 * k] + (right[k] ? across : 0)), float(p[2 * k + 1] + (top[k] ? up : 0))};
  for (int y = 0; y < sh; ++y) {
    const Line lower = map.Row(y), upper = map.Row(y + 1);
    for (int x = 0; x < sw; ++x) {
      const Line left = map.Column(x), right_line = map.Column(x + 1);
      const Line* sides[4][2] = {
          {&left, &lower}, {&right_line, &lower}, {&right_line, &upper}, {&left, &upper}};
      std::int64_t cx[4], cy[4], ex[4], ey[4];
      bool met = true;
      for (int k = 0; k < 4; ++k) {
        const Line& one = *sides[k][0];
        const Line& two = *sides[k][1];
        const float d = one.a * two.b - two.a * one.b;
        met = met && d != 0;
        if (!met) break;
        const float fx = (two.c * one.b - one.c * two.b) / d, fy = (one.c * two.a - two.c * one.a) / d;
        cx[k] = std::int64_t(std::trunc(fx)), cy[k] = std::int64_t(std::trunc(fy));
        ex[k] = std::int64_t(std::trunc(fx + 0.125f)), ey[k] = std::int64_t(std::trunc(fy + 0.125f));
      }
      if (!met) continue;
      const std::int64_t x0 = std::max<std::int64_t>(*std::min_element(cx, cx + 4), 0);
      const std::int64_t y0 = std::max<std::int64_t>(*std::min_element(cy, cy + 4), 0);
      const std::int64_t x1 = std::min<std::int64_t>(std::max({cx[0], ex[1], ex[2], ex[3]}), dw - 1);
      const std::int64_t y1 = std::min<std::int64_t>(std::max({cy[0], ey[1], ey[2], ey[3]}), dh - 1);
      for (std::int64_t py = y0; py <= y1; ++py) {
        const Line* lines[4] = {&lower, &upper, &left, &right_line};
        float value[4];
        for (int k = 0; k < 4; ++k)
          value[k] = lines[k]->a * float(x0) + lines[k]->b * float(py) + lines[k]->c;
        for (std::int64_t px = x0; px <= x1; ++px) {
          const bool rows = !((value[0] > 0 && value[1] > 0) || (value[0] < 0 && value[1] < 0));
          const bool columns = !((value[2] > 0 && value[3] > 0) || (value[2] < 0 && value[3] < 0));
          if (rows && columns) {
            std::copy_n(&src[std::size_t((y * sw + x) * bytes)], bytes,
                        &dst[std::size_t((py * dw + px) * bytes)]);
          }
          for (int k = 0; k < 4; ++k) value[k] += lines[k]->a;
        }
      }
    }
  }
}

// The 1-bit form onto a black `dst` (rows bottom first, packed): every white source pixel sets
// the box between the midpoints of its corners' sides, in quarter pixels.
void ModelBits(const std::int32_t (&points)[8], const std::vector<std::uint8_t>& src, int sw, int sh,
               std::vector<std::uint8_t>& dst, int dw, int dh) {
  Map map{{}, 0, 0, sw, sh, true};
  for (int k = 0; k < 4; ++k) map.p[k] = {float(points[2 * k] * 4), float(points[2 * k + 1] * 4)};
  const std::size_t src_row = std::size_t(sw + 7) / 8, dst_row = std::size_t(dw + 7) / 8;
  for (int y = 0; y < sh; ++y) {
    const Line lower = map.Row(y), upper = map.Row(y + 1);
    for (int x = 0; x < sw; ++x) {
      if (!((src[y * src_row + std::size_t(x / 8)] >> (7 - x % 8)) & 1)) continue;
      const Line left = map.Column(x), right = map.Column(x + 1);
      std::int64_t cx[4], cy[4];
      if (!Cross(left, lower, cx[0], cy[0]) || !Cross(right, lower, cx[1], cy[1]) ||
          !Cross(right, upper, cx[2], cy[2]) || !Cross(left, upper, cx[3], cy[3]))
        continue;
      std::int64_t mx[4], my[4];
      for (int k = 0; k < 4; ++k) {
        const int j = (k + 3) % 4;
        mx[k] = (cx[j] + cx[k]) / 2, my[k] = (cy[j] + cy[k]) / 2;
      }
      const std::int64_t x0 = *std::min_element(mx, mx + 4) >> 2, x1 = *std::max_element(mx, mx + 4) >> 2;
      const std::int64_t y0 = *std::min_element(my, my + 4) >> 2, y1 = *std::max_element(my, my + 4) >> 2;
      for (std::int64_t by = std::max<std::int64_t>(y0, 0); by <= std::min<std::int64_t>(y1, dh - 1); ++by) {
        for (std::int64_t bx = std::max<std::int64_t>(x0, 0); bx <= std::min<std::int64_t>(x1, dw - 1); ++bx)
          dst[std::size_t(by) * dst_row + std::size_t(bx / 8)] |= std::uint8_t(0x80 >> (bx % 8));
      }
    }
  }
}

// Destination 150 x 110; the source is 67 x 45. The shrunk ones make cells under a pixel, whose
// boxes the lanes decide; the others make most boxes larger.
const Quad kQuads[] = {
    {"trapezoid", {20, 100, 120, 100, 140, 5, 2, 5}},
    {"perspective", {60, 90, 80, 95, 145, 2, 1, 20}},
    {"turned", {10, 40, 70, 105, 140, 60, 80, 2}},
    {"mirrored", {130, 100, 10, 95, 20, 3, 140, 10}},
    {"sliver", {0, 60, 149, 62, 149, 50, 0, 49}},
    {"beyond", {-30, 130, 170, 100, 120, -20, 10, 30}},
    {"shrunk trapezoid", {40, 70, 85, 70, 100, 38, 30, 40}},
    {"shrunk and turned", {20, 60, 70, 85, 90, 50, 40, 25}},
    {"shrunk and mirrored", {145, 108, 96, 100, 92, 66, 140, 70}},
};

std::uint8_t Sample(int x, int y, int b) { return std::uint8_t((x * 37) ^ (y * 11) ^ (b * 91)); }

// Each of `quads` onto a dw x dh destination from an sw x sh source, tiled and in one block, for
// each type, against the model.
template <std::size_t kCount>
void ExpectPlainPassMatchesTheModelOn(std::initializer_list<IMAGETYPE> types, const Quad (&quads)[kCount],
                                      int sw, int sh, int dw, int dh,
                                      std::uint32_t source_storage = kStorageOneBlock) {
  for (const IMAGETYPE type : types) {
    PixelImage source(type, sw, sh, source_storage);
    source.Fill(Sample);
    const std::vector<std::uint8_t> src = source.Pixels();
    const int bytes = source.PixelBytes();
    const RRECT rect{0, sh - 1, sw - 1, 0};
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      for (const Quad& quad : quads) {
        PixelImage dst(type, dw, dh, storage);
        _tag_RS* rs = RIPCreateRS();
        // Laid wholly outside, the source leaves the destination its background.
        const std::int32_t outside[8] = {-90, -40, -45, -40, -45, -80, -90, -80};
        ASSERT_EQ(RIPLinearDistort(rs, &dst.image, &source.image, &rect, outside), &dst.image);
        std::vector<std::uint8_t> expected = dst.Pixels();
        ModelPlain(quad.points, src, sw, sh, expected, dw, dh, bytes);
        ASSERT_EQ(RIPLinearDistort(rs, &dst.image, &source.image, &rect, quad.points), &dst.image);
        EXPECT_TRUE(dst.Pixels() == expected) << quad.name << " type " << type << " storage " << storage;
        RIPDestroyRS(rs);
      }
    }
  }
}

void ExpectPlainPassMatchesTheModelOnThisPath(std::initializer_list<IMAGETYPE> types) {
  ExpectPlainPassMatchesTheModelOn(types, kQuads, 67, 45, 150, 110);
}

// Runs `check` on every vector path the processor has, then puts back the one in force.
template <class Check>
void OnEveryVectorPath(Check check) {
  const SimdLevel before = ActiveSimd().level;
  for (const SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2}) {
    if (level == SimdLevel::kAvx2 && !ProcessorHasAvx2()) continue;
    UseSimdLevel(level);
    check();
  }
  UseSimdLevel(before);
}

// Every quadrilateral onto destinations tiled and in one block, for each type, on every vector
// path.
void ExpectPlainPassMatchesTheModel(std::initializer_list<IMAGETYPE> types) {
  OnEveryVectorPath([&] { ExpectPlainPassMatchesTheModelOnThisPath(types); });
}

TEST_F(FourCornerMapTest, PlainPassMatchesTheModel) {
  ExpectPlainPassMatchesTheModel({kImageGray8, kImageRgb24, kImageCmyk32, kImageRgb48, kImageCmyk64});
}

// Corners a billion pixels out: the cells over the destination have crossings on both sides of
// 2^30, where the lanes leave a row to the single values, and past 2^31, where truncation
// saturates. A source one column wide (or one row tall) makes cells that reach from inside the
// destination to past 2^30, whose boxes lose pixels if the far corners are taken for near ones.
TEST_F(FourCornerMapTest, PlainPassMatchesTheModelWithCornersFarOut) {
  const Quad far[] = {
      {"wide",
       {-1200000000, 1100000000, 1300000000, 1000000000, 1250000000, -900000000, -1150000000, -1000000000}},
      {"edge near", {-5, 1500000000, 2000000000, 1400000000, 1900000000, -1300000000, 40, -1200000000}},
      {"past 2^31",
       {-2147483647, 2147483646, 2147483646, 2147483646, 2147483646, -2147483647, -2147483647, -2147483647}},
  };
  const Quad across[] = {{"long cells", {-5, 100, 2140000000, 105, 2140000000, -3, -5, 2}}};
  const Quad up[] = {{"tall cells", {3, 2140000000, 140, 2140000000, 146, -4, -2, -6}}};
  OnEveryVectorPath([&] {
    ExpectPlainPassMatchesTheModelOn({kImageRgb24, kImageGray8}, far, 7, 6, 150, 110);
    // Rows of several runs of cells, some of whose crossings lie past 2^30 and some not.
    ExpectPlainPassMatchesTheModelOn({kImageRgb24}, far, 300, 6, 150, 110);
    ExpectPlainPassMatchesTheModelOn({kImageRgb24}, across, 1, 5, 150, 110);
    ExpectPlainPassMatchesTheModelOn({kImageRgb24}, up, 5, 1, 150, 110);
  });
}

// Level row lines a whole number of pixel rows apart, from the edges of parallelograms whose top
// and bottom are as long (so the rows are not corrected): each row line lies on a pixel row to
// within its rounding, where a pixel's stepped values may round to 0 or past it, and the
// signs of a row's lines settle for a whole run only where they lie clear of that.
TEST_F(FourCornerMapTest, PlainPassMatchesTheModelWhereRowLinesLieOnPixelRows) {
  const Quad level[] = {
      {"one row a row", {13, 64, 140, 64, 130, 20, 3, 20}},
      {"two rows a row", {9, 94, 146, 94, 120, 5, -17, 5}},
      {"two rows a row, mirrored", {146, 94, 9, 94, -17, 5, 120, 5}},
      {"three rows a row, beyond", {-40, 137, 91, 137, 149, 3, 18, 3}},
      {"one row a row, shrunk across", {31, 70, 97, 70, 88, 26, 22, 26}},
  };
  OnEveryVectorPath([&] {
    ExpectPlainPassMatchesTheModelOn({kImageRgb24, kImageGray8}, level, 67, 45, 150, 110);
  });
}

// Sources several tiles wide, tiled: the pass reads each row a tile at a time, in runs of cells
// that read their source pixels where they lie in the tile. Cells under a pixel and over.
TEST_F(FourCornerMapTest, PlainPassMatchesTheModelFromTiledSources) {
  const Quad wide[] = {
      {"shrunk perspective", {20, 100, 130, 96, 145, 8, 4, 12}},
      {"stretched and turned", {-200, 60, 400, 105, 380, 2, -180, -40}},
  };
  OnEveryVectorPath([&] {
    ExpectPlainPassMatchesTheModelOn({kImageRgb24, kImageGray8}, wide, 700, 30, 150, 110, kStorageTiled);
  });
}

// As a host starts the library, with no colour context of its own.
using FourCornerPlainHostTest = StartedLibraryTest<2>;

TEST_F(FourCornerPlainHostTest, PlainPassMatchesTheModel) { ExpectPlainPassMatchesTheModel({kImageRgb24}); }

// The 1-bit form of `source` onto each quadrilateral of a dw x dh destination, tiled and in
// one block, against the model.
template <std::size_t kCount>
void ExpectOneBitFormMatchesTheModelOn(PixelImage& source, const Quad (&quads)[kCount], int dw, int dh) {
  const int sw = source.image.width, sh = source.image.height;
  const std::vector<std::uint8_t> src = source.Pixels();
  const RRECT rect{0, sh - 1, sw - 1, 0};
  for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
    for (const Quad& quad : quads) {
      PixelImage dst(kImageBlackWhite1, dw, dh, storage);
      std::vector<std::uint8_t> expected(std::size_t(dst.PackedRow() * dh), 0);
      ModelBits(quad.points, src, sw, sh, expected, dw, dh);
      _tag_RS* rs = RIPCreateRS();
      ASSERT_EQ(RIPMasterLinearDistort(rs, &dst.image, &source.image, &rect, quad.points, 1), &dst.image);
      EXPECT_TRUE(dst.Pixels() == expected) << quad.name << " storage " << storage;
      RIPDestroyRS(rs);
    }
  }
}

void ExpectOneBitFormMatchesTheModel() {
  for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
    PixelImage source(kImageBlackWhite1, 67, 45, storage);
    source.Fill([](int x, int y, int) { return std::uint8_t((x * 7 + y * 3) % 5 < 3 || y % 9 == 0); });
    ExpectOneBitFormMatchesTheModelOn(source, kQuads, 150, 110);
  }
}

TEST_F(FourCornerMapTest, OneBitFormMatchesTheModel) { OnEveryVectorPath(ExpectOneBitFormMatchesTheModel); }

// The pixels of a 203 x 45 source, row after row, in turns of black runs of `black` to `black` +
// `black_lengths` - 1 pixels and white runs of 1 to `white_lengths`, their lengths drawn from a
// sequence that starts at `seed`: 1 for white.
std::vector<std::uint8_t> Runs(std::uint32_t seed, std::uint32_t black, std::uint32_t black_lengths,
                               std::uint32_t white_lengths) {
  std::vector<std::uint8_t> white(std::size_t(203 * 45));
  for (std::size_t i = 0; i < white.size();) {
    seed = seed * 1103515245u + 12345u;
    for (std::uint32_t k = black + (seed >> 16) % black_lengths; k > 0 && i < white.size(); --k)
      white[i++] = 0;
    for (std::uint32_t k = 1 + (seed >> 8) % white_lengths; k > 0 && i < white.size(); --k) white[i++] = 1;
  }
  return white;
}

// Black runs of 0 to 23 pixels between white runs of 1 to 4, across several words of source bits
// a row, so that whole steps of lanes are black beside white ones in every place of a word.
void ExpectOneBitFormMatchesTheModelOverBlackRuns() {
  PixelImage source(kImageBlackWhite1, 203, 45, kStorageOneBlock);
  const std::vector<std::uint8_t> white = Runs(12345, 0, 24, 4);
  source.Fill([&](int x, int y, int) { return white[std::size_t(y * 203 + x)]; });
  ExpectOneBitFormMatchesTheModelOn(source, kQuads, 150, 110);
}

TEST_F(FourCornerMapTest, OneBitFormMatchesTheModelOverBlackRuns) {
  OnEveryVectorPath(ExpectOneBitFormMatchesTheModelOverBlackRuns);
}

// Long white runs, whole white rows among them, broken by black runs of 1 to 3 pixels, so that
// the boxes of a run join into one rectangle only while they cover the same rows and move
// rightwards: level rows join whole, sloped, turned and mirrored ones break. Onto the
// quadrilaterals, and across the corner where four destination tiles meet (level rows from
// parallelograms and a trapezoid, with cells a little over a pixel and three pixels wide).
void ExpectOneBitFormMatchesTheModelOverLongRuns() {
  PixelImage source(kImageBlackWhite1, 203, 45, kStorageOneBlock);
  const std::vector<std::uint8_t> white = Runs(777, 1, 3, 90);
  // Every other row black, so that no neighbour's box covers a row the runs miss.
  source.Fill([&](int x, int y, int) {
    return std::uint8_t(y % 2 == 0 && (y % 8 == 2 || white[std::size_t(y * 203 + x)]));
  });
  ExpectOneBitFormMatchesTheModelOn(source, kQuads, 150, 110);
  const Quad corners[] = {
      {"level", {703, 730, 943, 730, 940, 640, 700, 640}},
      {"level, narrowing", {704, 730, 936, 730, 940, 640, 700, 640}},
      {"level, wide cells", {405, 735, 1014, 735, 1009, 600, 400, 600}},
      {"sloped", {690, 700, 900, 740, 905, 650, 695, 610}},
      {"mirrored", {933, 728, 693, 728, 690, 636, 930, 636}},
  };
  ExpectOneBitFormMatchesTheModelOn(source, corners, 1100, 760);
}

TEST_F(FourCornerMapTest, OneBitFormMatchesTheModelOverLongRuns) {
  OnEveryVectorPath(ExpectOneBitFormMatchesTheModelOverLongRuns);
}

// Cells of about a pixel around the corner where four destination tiles of a 1-bit image meet
// (768 columns by 682 rows a tile), so that small boxes straddle a tile's right and top edges.
void ExpectOneBitFormMatchesTheModelAcrossTileEdges() {
  const Quad quads[] = {
      {"level", {706, 728, 832, 728, 834, 636, 703, 636}},
      {"turned", {700, 720, 820, 745, 840, 650, 715, 630}},
  };
  PixelImage source(kImageBlackWhite1, 120, 90, kStorageOneBlock);
  // Lone white pixels, whose boxes no neighbour covers.
  source.Fill([](int x, int y, int) { return std::uint8_t(x % 3 == 0 && y % 3 == 0); });
  ExpectOneBitFormMatchesTheModelOn(source, quads, 900, 760);
}

TEST_F(FourCornerMapTest, OneBitFormMatchesTheModelAcrossTileEdges) {
  OnEveryVectorPath(ExpectOneBitFormMatchesTheModelAcrossTileEdges);
}

}  // namespace
}  // namespace rip::test
