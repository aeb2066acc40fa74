// The context's roads: mapping, fills through the edge engine onto real images, the stroker's
// pixels for segments whose coverage follows from the line coverage table, rectangles, and the
// failure answers of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "raster/buffers.h"
#include "raster/context/bmp_rc.h"
#include "raster/context/rasterizer_access.h"
#include "raster/sinks/pixel_sink.h"
#include "support/handles.h"
#include "support/pixel_images.h"
#include "support/small_pieces.h"
#include "support/started_library.h"

namespace rip {
namespace {

using test::PixelImage;
using RasterizerContextTest = test::StartedLibraryTest<5>;

using Context = test::RasterizerHandle;

// A soft mask of zeros.
struct Blank : PixelImage {
  Blank(int w, int h) : PixelImage(kImageSoftMask8, w, h, kStorageOneBlock) {
    Fill([](int, int, int) { return std::uint8_t(0); });
  }
};

// What a coverage pixel of value v leaves on a zero mask byte.
int Painted(int v) { return 255 * v >> 8; }

std::uint8_t Mask(PixelImage& img, int x, int y) {
  return img.Pixels()[std::size_t(y * img.PackedRow() + x)];
}

TEST_F(RasterizerContextTest, CreateRefusesWhatItCannotDrawInto) {
  EXPECT_EQ(CreateRC(nullptr), nullptr);
  PixelImage cmyk(kImageCmyk32, 8, 8, kStorageOneBlock);
  EXPECT_EQ(CreateRC(&cmyk.image), nullptr);
  EXPECT_EQ(CRasterizerContext::IsSupportedImageType(&cmyk.image), 0);
  EXPECT_EQ(CRasterizerContext::IsSupportedImageType(nullptr), 0);
  Blank mask(8, 8);
  EXPECT_EQ(CRasterizerContext::IsSupportedImageType(&mask.image), 1);
  Context rc(CreateRC(&mask.image));
  EXPECT_NE(rc, nullptr);
  DeleteRC(nullptr);
  // Refused allocations leave no half-made context behind.
  for (int n = 0; n < 4; ++n) {
    testing::FailAllocationsAfter(n);
    CRasterizerContext* made = CreateRC(&mask.image);
    testing::StopFailingAllocations();
    DeleteRC(made);
  }
}

TEST_F(RasterizerContextTest, MappingRoundsHalvesAwayFromZero) {
  Blank mask(8, 8);
  Context rc(CreateRC(&mask.image));
  ASSERT_NE(rc, nullptr);
  POINT pts[3] = {{1, 1}, {3, 3}, {-3, -3}};
  rc->LPtoDP(pts, pts, 3);
  EXPECT_EQ(pts[1].x, 3);  // identity at first
  rc->SetMappingMode({0, 0}, {0, 0}, {2, 2}, {1, 1});
  POINT half[3] = {{1, 1}, {3, 3}, {-3, -3}};
  rc->LPtoDP(half, half, 3);
  EXPECT_EQ(half[0].x, 1);
  EXPECT_EQ(half[1].x, 2);
  EXPECT_EQ(half[2].x, -2);
  // A y-down logical space onto the image's y-up rows, and back.
  rc->SetMappingMode({0, 0}, {0, 7}, {100, 100}, {100, -100});
  POINT wo, vo;
  SIZE we, ve;
  rc->GetMappingMode(wo, vo, we, ve);
  EXPECT_EQ(vo.y, 7);
  EXPECT_EQ(ve.cy, -100);
  POINT p{2, 0}, back;
  rc->LPtoDP(&p, &p, 1);
  EXPECT_EQ(p.y, 7);
  rc->DPtoLP(&p, &back, 1);
  EXPECT_EQ(back.y, 0);
  EXPECT_EQ(back.x, 2);
}

TEST_F(RasterizerContextTest, FillsGiveExactAreasOnASoftMask) {
  Blank mask(40, 30);
  Context rc(CreateRC(&mask.image));
  ASSERT_NE(rc, nullptr);
  rc->SetColor(0xFF);
  // Device points are pixel centres: the square from centre (10, 5) to centre (20, 15) covers
  // the pixels inside in full, half of those along its sides and a quarter of its corners.
  const POINT square[] = {{10, 5}, {20, 5}, {20, 15}, {10, 15}};
  EXPECT_EQ(rc->Polygon(square, 4), 1);
  EXPECT_EQ(Mask(mask, 11, 6), 255);
  EXPECT_EQ(Mask(mask, 19, 14), 255);
  EXPECT_EQ(Mask(mask, 15, 5), 128);  // 127.5 rounds to even
  EXPECT_EQ(Mask(mask, 20, 10), 128);
  EXPECT_EQ(Mask(mask, 10, 5), 64);  // 63.75
  EXPECT_EQ(Mask(mask, 21, 10), 0);
  EXPECT_EQ(Mask(mask, 15, 16), 0);
  // The hypotenuse x + y = 56 (after the half-pixel shift) passes corners: pixels below it
  // are whole, those it crosses diagonally are halved.
  const POINT tri[] = {{25, 20}, {35, 20}, {25, 30}};
  const NODETYPE types[] = {kNodeMoveTo, kNodeLineTo, kNodeLineTo};
  EXPECT_EQ(rc->PolyFill(tri, types, 3), 1);
  EXPECT_EQ(Mask(mask, 29, 25), 255);
  EXPECT_EQ(Mask(mask, 30, 25), 128);
  EXPECT_EQ(Mask(mask, 31, 25), 0);
}

TEST_F(RasterizerContextTest, EvenOddAndNonZeroReachTheEngine) {
  Blank mask(30, 30);
  Context rc(CreateRC(&mask.image));
  ASSERT_NE(rc, nullptr);
  rc->SetColor(0xFF);
  const POINT two[] = {{2, 2}, {20, 2}, {20, 20}, {2, 20}, {8, 8}, {26, 8}, {26, 26}, {8, 26}};
  const NODETYPE types[] = {kNodeMoveTo, kNodeLineTo, kNodeLineTo, kNodeLineTo,
                            kNodeMoveTo, kNodeLineTo, kNodeLineTo, kNodeLineTo};
  ASSERT_EQ(rc->PolyFill(two, types, 8), 1);
  EXPECT_EQ(Mask(mask, 12, 12), 0);  // the overlap, even-odd
  EXPECT_EQ(Mask(mask, 4, 4), 255);
  RasterizerContextAccess::SetFlags(*rc, true, true, true);
  ASSERT_EQ(rc->PolyFill(two, types, 8), 1);
  EXPECT_EQ(Mask(mask, 12, 12), 255);
}

TEST_F(RasterizerContextTest, BadPathsGiveTheFailureAnswer) {
  Blank mask(16, 16);
  Context rc(CreateRC(&mask.image));
  ASSERT_NE(rc, nullptr);
  const POINT tri[] = {{1, 1}, {10, 1}, {5, 10}};
  const NODETYPE skip[] = {kNodeMoveTo, kNodeSkip, kNodeLineTo};
  EXPECT_EQ(rc->PolyFill(tri, skip, 3), 0);
  EXPECT_EQ(rc->PolyFill(nullptr, skip, 3), 0);
  EXPECT_EQ(rc->Polygon(nullptr, 3), 0);
  EXPECT_EQ(rc->Polygon(tri, -5), 0);
  EXPECT_EQ(rc->PolyDraw(tri, nullptr, 3, 0), 0);
  // A zero window extent maps every point to a non-finite one.
  rc->SetMappingMode({0, 0}, {0, 0}, {0, 0}, {1, 1});
  EXPECT_EQ(rc->Polygon(tri, 3), 0);
  EXPECT_EQ(rc->PolyLine(tri, 3), 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(Mask(mask, x, y), 0);
  // More points than the shared buffer holds go through a buffer of the call's own.
  rc->SetMappingMode({0, 0}, {0, 0}, {1, 1}, {1, 1});
  std::vector<POINT> many(5000);
  for (std::size_t i = 0; i < many.size(); ++i) {
    const double a = 2 * M_PI * double(i) / double(many.size());
    many[i] = {int(8 + 6 * std::cos(a)), int(8 + 6 * std::sin(a))};
  }
  EXPECT_EQ(rc->Polygon(many.data(), int(many.size())), 1);
  EXPECT_GT(Mask(mask, 8, 8), 0);
}

TEST_F(RasterizerContextTest, RectanglesAreOrderedAndClipped) {
  Blank mask(20, 20);
  Context rc(CreateRC(&mask.image));
  ASSERT_NE(rc, nullptr);
  rc->SetColor(0xFF);
  EXPECT_EQ(rc->RectFill({50, 60, 70, 55}), 1);  // wholly outside
  EXPECT_EQ(rc->RectFill({2, 3, 4, 6}), 1);      // top below bottom: taken in order
  EXPECT_EQ(Mask(mask, 2, 3), 255);
  EXPECT_EQ(Mask(mask, 4, 6), 255);
  EXPECT_EQ(Mask(mask, 5, 6), 0);
  EXPECT_EQ(rc->RectFill({15, 30, 30, 18}), 1);  // cut to the image
  EXPECT_EQ(Mask(mask, 19, 19), 255);
}

TEST_F(RasterizerContextTest, PatternRectanglesAndDottedLinesGoThroughTheMapping) {
  PixelImage rgb(kImageRgb24, 24, 16, kStorageOneBlock);
  rgb.Fill([](int, int, int) { return std::uint8_t(0); });
  Context rc(CreateRC(&rgb.image));
  ASSERT_NE(rc, nullptr);
  rc->SetColor(0x0000FF);
  // Two logical units a pixel.
  rc->SetMappingMode({0, 0}, {0, 0}, {2, 2}, {1, 1});
  EXPECT_EQ(rc->URLRectFill({4, 20, 30, 4}), 1);  // pixels 2..15 by 2..10
  const auto red = [&](int x, int y) {
    return rgb.Pixels()[std::size_t(y * rgb.PackedRow() + x * 3 + 2)] == 255;
  };
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool inside = x >= 2 && x <= 15 && y >= 2 && y <= 10;
      EXPECT_EQ(red(x, y), inside && InUrlPattern(x, y, 0, 16)) << x << "," << y;
    }
  // The reference point at pixel 3 starts the dots: on at 3, 4, off at 5, 6, on at 7.
  rc->SetDottedLineRefPt({6, 0});
  EXPECT_EQ(rc->DottedLine({6, 28}, {40, 28}), 1);  // row 14, pixels 3..20
  for (int x = 3; x <= 20; ++x) EXPECT_EQ(red(x, 14), (x - 3) % 4 < 2) << x;
  EXPECT_FALSE(red(2, 14));
  EXPECT_FALSE(red(21, 14));
}

TEST_F(RasterizerContextTest, StrokesFollowTheCoverageTable) {
  const auto& table = LineCoverageTable();
  EXPECT_EQ(table[0], 200);
  EXPECT_EQ(table[64], 160);
  EXPECT_EQ(table[127], 100);
  EXPECT_EQ(table[192], 39);
  EXPECT_EQ(table[255], 0);
  Blank mask(30, 12);
  Context rc(CreateRC(&mask.image));
  ASSERT_NE(rc, nullptr);
  rc->SetColor(0xFF);
  // A horizontal segment through pixel centres: 200 on the inner pixels, its two caps halved.
  const POINT line[] = {{10, 5}, {20, 5}};
  EXPECT_EQ(rc->PolyLine(line, 2), 1);
  for (int x = 11; x <= 19; ++x) EXPECT_EQ(Mask(mask, x, 5), Painted(200)) << x;
  EXPECT_EQ(Mask(mask, 10, 5), Painted(100));
  EXPECT_EQ(Mask(mask, 20, 5), Painted(100));
  EXPECT_EQ(Mask(mask, 21, 5), 0);
  for (int x = 0; x < 30; ++x) EXPECT_EQ(Mask(mask, x, 6), 0);
  // A zero-length segment alone paints nothing.
  const POINT dot[] = {{3, 9}, {3, 9}};
  rc->PolyLine(dot, 2);
  EXPECT_EQ(Mask(mask, 3, 9), 0);
}

TEST_F(RasterizerContextTest, ClosedSquareOutlineIsJoinedAllRound) {
  Blank mask(20, 20);
  Context rc(CreateRC(&mask.image));
  ASSERT_NE(rc, nullptr);
  rc->SetColor(0xFF);
  const POINT sq[] = {{4, 4}, {14, 4}, {14, 14}, {4, 14}, {4, 4}};
  const NODETYPE types[] = {kNodeMoveTo, kNodeLineTo, kNodeLineTo, kNodeLineTo, kNodeLineTo};
  EXPECT_EQ(rc->PolyDraw(sq, types, 5, 0), 1);
  // Every side's inner pixels are 200; the corners are painted; the inside stays empty.
  for (int i = 5; i <= 13; ++i) {
    EXPECT_EQ(Mask(mask, i, 4), Painted(200)) << i;
    EXPECT_EQ(Mask(mask, i, 14), Painted(200)) << i;
    EXPECT_EQ(Mask(mask, 4, i), Painted(200)) << i;
    EXPECT_EQ(Mask(mask, 14, i), Painted(200)) << i;
  }
  for (POINT c : {POINT{4, 4}, POINT{14, 4}, POINT{14, 14}, POINT{4, 14}}) EXPECT_GT(Mask(mask, c.x, c.y), 0);
  EXPECT_EQ(Mask(mask, 9, 9), 0);
}

TEST_F(RasterizerContextTest, CurvesStrokeLikeLines) {
  Blank mask(30, 12);
  Context rc(CreateRC(&mask.image));
  ASSERT_NE(rc, nullptr);
  rc->SetColor(0xFF);
  // A cubic whose control points lie on the line between its ends paints what the line does.
  const POINT straight[] = {{10, 5}, {13, 5}, {17, 5}, {20, 5}};
  const NODETYPE types[] = {kNodeMoveTo, kNodeBezierTo, kNodeBezierTo, kNodeBezierTo};
  EXPECT_EQ(rc->PolyDraw(straight, types, 4, 0), 1);
  for (int x = 11; x <= 19; ++x) EXPECT_EQ(Mask(mask, x, 5), Painted(200)) << x;
  EXPECT_EQ(Mask(mask, 10, 5), Painted(100));
  EXPECT_EQ(Mask(mask, 20, 5), Painted(100));
  for (int x = 0; x < 30; ++x) EXPECT_EQ(Mask(mask, x, 6), 0) << x;
}

TEST_F(RasterizerContextTest, QuarterCircleStaysOnItsArcWithoutGaps) {
  Blank mask(110, 110);
  Context rc(CreateRC(&mask.image));
  ASSERT_NE(rc, nullptr);
  rc->SetColor(0xFF);
  const double k = 0.5522847498 * 100;
  const POINT arc[] = {{0, 100}, {int(std::lround(k)), 100}, {100, int(std::lround(k))}, {100, 0}};
  const NODETYPE types[] = {kNodeMoveTo, kNodeBezierTo, kNodeBezierTo, kNodeBezierTo};
  EXPECT_EQ(rc->PolyDraw(arc, types, 4, 0), 1);
  const auto pixels = mask.Pixels();
  std::vector<int> per_column(110, 0), per_row(110, 0);
  for (int y = 0; y < 110; ++y)
    for (int x = 0; x < 110; ++x) {
      if (pixels[std::size_t(y * mask.PackedRow() + x)] == 0) continue;
      // Pixel centres against the circle of radius 100 about the origin (the cubic keeps within
      // 0.03 of it).
      const double r = std::hypot(double(x), double(y));
      EXPECT_NEAR(r, 100, 1.6) << x << "," << y;
      ++per_column[std::size_t(x)];
      ++per_row[std::size_t(y)];
    }
  for (int i = 1; i < 100; ++i) {
    EXPECT_GT(per_column[std::size_t(i)], 0) << "column " << i;
    EXPECT_GT(per_row[std::size_t(i)], 0) << "row " << i;
  }
}

// Points billions of pixels away: every coordinate the walks derive stays in range (the
// sanitizer builds check), and the answers are those of ordinary input.
TEST_F(RasterizerContextTest, FarCurvesAndLinesAreWalkedSafely) {
  Blank mask(16, 16);
  Context rc(CreateRC(&mask.image));
  ASSERT_NE(rc, nullptr);
  rc->SetColor(0xFF);
  rc->SetMappingMode({0, 0}, {0, 0}, {1, 1}, {3000, 3000});
  const POINT far[] = {{0, 0}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {2, 1}, {-900000, 5}};
  const NODETYPE types[] = {kNodeMoveTo, kNodeBezierTo, kNodeBezierTo, kNodeBezierTo, kNodeLineTo};
  EXPECT_EQ(rc->PolyDraw(far, types, 5, 1), 1);
  EXPECT_EQ(rc->PolyFill(far, types, 5), 1);
  EXPECT_EQ(rc->PolyLine(far, 5), 1);
}

// The stroker with its pixel pairs recorded instead of painted.
class RecordingRC : public CBmpRC {
 public:
  explicit RecordingRC(std::unique_ptr<CRIPBitmap> sink)
      : CBmpRC(nullptr, sink.get()), sink_(std::move(sink)) {
    SetIntercepting(true);
  }
  void AddPixelPair(int x0, int y0, std::uint8_t c0, int x1, int y1, std::uint8_t c1, int mask) override {
    ++pairs;
    if (mask != 0) shown.push_back({x0, y0, c0, x1, y1, c1, mask});
  }
  long pairs = 0;
  std::vector<std::vector<int>> shown;

 private:
  std::unique_ptr<CRIPBitmap> sink_;
};

// Curves reaching a million pixels beyond a 16 x 16 image are walked over what shows and little
// more: from the pixel column just left of the image away from it, along the row just above it
// past its right side (both once walked for their whole length), and straight across it, where
// the pairs that show are those of the same line ending 40 pixels beyond the image.
TEST_F(RasterizerContextTest, FarCurvesAreWalkedOnlyWhereTheyShow) {
  const auto walk = [](const DPOINT(&points)[4]) {
    Blank mask(16, 16);
    auto sink = MakePixelSink(mask.image);
    EXPECT_NE(sink, nullptr);
    RecordingRC rc(std::move(sink));
    EXPECT_EQ(rc.BezierSegment(points), 1);
    EXPECT_LE(rc.pairs, 40) << points[0].x;
    return rc.shown;
  };
  EXPECT_TRUE(walk({{-1.2, 8}, {-300000, 8.3}, {-700000, 9}, {-1e6, 9.5}}).empty());
  EXPECT_TRUE(walk({{-3e5, 16.2}, {-1e5, 16.2}, {1e5, 16.3}, {3e5, 16.4}}).empty());
  const auto far = walk({{-1e6, 8.3}, {-3e5, 8.3}, {3e5, 8.3}, {1e6, 8.3}});
  EXPECT_EQ(far.size(), 16u);
  EXPECT_EQ(far, walk({{-40, 8.3}, {-10, 8.3}, {26, 8.3}, {56, 8.3}}));
}

// Eight threads, each with its own image and context, draw the same figure at once; every
// image must come out as the one drawn alone.
TEST_F(RasterizerContextTest, ContextsOfDifferentThreadsDrawAtOnce) {
  const POINT star[] = {{32, 60}, {44, 4}, {2, 40}, {62, 40}, {20, 4}};
  auto draw = [&](PixelImage& img) {
    Context rc(CreateRC(&img.image));
    ASSERT_NE(rc, nullptr);
    rc->SetColor(0xFF);
    for (int k = 0; k < 20; ++k) {
      EXPECT_EQ(rc->Polygon(star, 5), 1);
      EXPECT_EQ(rc->PolyLine(star, 5), 1);
    }
  };
  Blank reference(64, 64);
  draw(reference);
  std::vector<std::unique_ptr<Blank>> images;
  for (int t = 0; t < 8; ++t) images.push_back(std::make_unique<Blank>(64, 64));
  std::vector<std::thread> threads;
  for (auto& img : images) threads.emplace_back([&, p = img.get()] { draw(*p); });
  for (auto& t : threads) t.join();
  const auto want = reference.Pixels();
  for (auto& img : images) EXPECT_EQ(img->Pixels(), want);
}

// A large fill is swept in runs of rows, one task each with an engine and a sink of its own,
// and must give the bytes of one task: a star, random figures in quarter pixels reaching past
// the image, curves, a square traced twice and vertices on the rows' middles, under both rules.
TEST_F(RasterizerContextTest, ManyTasksFillAsOne) {
  const test::SmallPieces small_pieces;
  constexpr int kW = 700, kH = 520;
  std::vector<std::vector<POINT>> figures;
  std::vector<POINT> star;
  for (int i = 0; i < 120; ++i) {
    const double a = 6.283185307179586 * i / 120, r = i % 2 ? 400 : 1000;
    star.push_back({1400 + int(std::lround(r * std::cos(a))), 1040 + int(std::lround(r * std::sin(a)))});
  }
  figures.push_back(star);
  std::mt19937 rng(3);
  for (int f = 0; f < 12; ++f) {
    std::vector<POINT> figure(3 + rng() % 40);
    for (POINT& p : figure) p = {int(rng() % 3200) - 200, int(rng() % 2400) - 200};
    figures.push_back(figure);
  }
  figures.push_back({{400, 402},
                     {2000, 402},
                     {2000, 1802},
                     {400, 1802},
                     {400, 402},
                     {2000, 402},
                     {2000, 1802},
                     {400, 1802}});
  figures.push_back({{100, 2}, {2600, 1002}, {300, 2002}, {1500, 1002}});
  std::vector<POINT> curve;
  std::vector<NODETYPE> nodes;
  for (int i = 0; i < 31; ++i) {
    curve.push_back({int(rng() % 2800), int(rng() % 2080)});
    nodes.push_back(i == 0 ? kNodeMoveTo : i % 3 == 1 ? kNodeLineTo : kNodeBezierTo);
  }
  const auto draw = [&](IMAGETYPE type, std::uint32_t storage, bool nonzero, std::int32_t limit) {
    EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    PixelImage img(type, kW, kH, storage);
    img.Fill([](int x, int y, int b) { return std::uint8_t((x * 7 + y * 3 + b * 50) % 251); });
    Context rc(CreateRC(&img.image));
    EXPECT_NE(rc, nullptr);
    if (!rc) return std::vector<std::uint8_t>{};
    RasterizerContextAccess::SetFlags(*rc, true, true, nonzero);
    rc->SetMappingMode({0, 0}, {0, 0}, {4, 4}, {1, 1});  // logical units of a quarter pixel
    std::uint32_t colour = 0x30A0F0;
    for (const std::vector<POINT>& figure : figures) {
      rc->SetColor(colour = colour * 2654435761u >> 8);
      EXPECT_EQ(rc->Polygon(figure.data(), int(figure.size())), 1);
    }
    EXPECT_EQ(rc->PolyFill(curve.data(), nodes.data(), int(curve.size())), 1);
    return img.Pixels();
  };
  for (const IMAGETYPE type : {kImageRgb24, kImageSoftMask8}) {
    for (const std::uint32_t storage : {kStorageOneBlock, kStorageTiled}) {
      for (const bool nonzero : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << type << ", storage " << storage << ", nonzero " << nonzero);
        const std::vector<std::uint8_t> one = draw(type, storage, nonzero, 0);
        for (const std::int32_t limit : {1, 2, -1})
          EXPECT_EQ(draw(type, storage, nonzero, limit), one) << limit;
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip
