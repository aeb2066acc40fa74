// The scan converters: where edges sample a row, empty figures, the thread's edge buffer lent
// to one converter at a time and left when an array grows, and pattern fills kept to the clip.
#include "raster/engine/scan_convert.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/context/pattern_fill.h"
#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip {
namespace {

using ScanConvertTest = test::StartedLibraryTest<5>;

constexpr DRECT kClip{0, 100, 100, 0};

// The x of each row's active edges, row by row.
template <class Converter>
std::vector<std::vector<double>> Rows(Converter& c) {
  std::vector<std::vector<double>> rows;
  c.Sweep([&](const auto* e) {
    rows.emplace_back();
    for (; e; e = e->next) rows.back().push_back(e->x);
  });
  return rows;
}

TEST_F(ScanConvertTest, EdgesOnWholeColumnsKeepTheirColumn) {
  const DPOINT box[4] = {{5, 0}, {9, 0}, {9, 10}, {5, 10}};
  WScanConvertInner inner;
  ASSERT_TRUE(inner.AddPolygon(box, 4, kClip));
  const auto rows = Rows(inner);
  ASSERT_EQ(rows.size(), 11u);  // rows 0 to 10; the edges end before row 10
  for (int y = 0; y < 10; ++y) EXPECT_EQ(rows[std::size_t(y)], (std::vector<double>{5, 9})) << y;
  EXPECT_TRUE(rows[10].empty());
  // The border converter samples half a pixel to the right and a hundredth lower: rows 1 to 10.
  WScanConvertBorder border;
  ASSERT_TRUE(border.AddPolygon(box, 4, kClip));
  const auto offset = Rows(border);
  ASSERT_EQ(offset.size(), 10u);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(offset[std::size_t(y)], (std::vector<double>{5.5, 9.5})) << y;
}

TEST_F(ScanConvertTest, FiguresWithoutRowsVisitNone) {
  const DPOINT one[2] = {{3, 3}, {3, 3}};
  const DPOINT flat[2] = {{1, 4.2}, {30, 4.7}};
  for (const auto& [points, n] : {std::pair{one, 1}, std::pair{one, 2}, std::pair{flat, 2}}) {
    WScanConvertInner c;
    ASSERT_TRUE(c.AddPolygon(points, n, kClip));
    EXPECT_EQ(c.row, 1);
    EXPECT_EQ(c.last_row, 0);
  }
}

TEST_F(ScanConvertTest, TheEdgeBufferIsLentToOneConverterAtATime) {
  std::vector<DPOINT> points{{0, 0}};
  std::vector<NODETYPE> types{kNodeMoveTo};
  for (int i = 0; i < 1200; ++i) {  // 1200 cubic nodes: more pieces than the buffer holds
    const double x = 2 + i * 0.08;
    for (const DPOINT p : {DPOINT{x, 90}, DPOINT{x + 0.03, -10}, DPOINT{x + 0.06, 50}}) points.push_back(p);
    for (int k = 0; k < 3; ++k) types.push_back(kNodeBezierTo);
  }
  const DPOINT small[3] = {{1, 1}, {9, 1}, {5, 9}};
  {
    WScanConvertInner big;
    ASSERT_TRUE(big.AddPath(points.data(), types.data(), int(points.size()), kClip));
    EXPECT_GT(big.Count(), kBufferedCurveEdges);
    EXPECT_FALSE(big.Buffered());
    WScanConvertInner next;  // the buffer was left when the array grew
    ASSERT_TRUE(next.AddPolygon(small, 3, kClip));
    EXPECT_TRUE(next.Buffered());
    WScanConvertBorder nested;  // lent already: the heap
    ASSERT_TRUE(nested.AddPolygon(small, 3, kClip));
    EXPECT_FALSE(nested.Buffered());
  }
  WScanConvertBorder after;
  ASSERT_TRUE(after.AddPolygon(small, 3, kClip));
  EXPECT_TRUE(after.Buffered());
}

// Pattern runs never leave the clip rectangle, and a path over nothing still flushes.
TEST_F(ScanConvertTest, PatternFillsKeepToTheClip) {
  test::PixelImage img(kImageRgb24, 40, 30, kStorageOneBlock);
  img.Fill([](int, int, int) { return std::uint8_t(0); });
  img.image.clip_rect = RRECT{10, 20, 29, 5};
  auto sink = MakePixelSink(img.image);
  ASSERT_NE(sink, nullptr);
  sink->SetColor(0xFF);
  const DPOINT wide[4] = {{-50, -40}, {90, -40}, {90, 70}, {-50, 70}};
  for (const bool nonzero : {false, true}) EXPECT_EQ(PatternFillPolygon(*sink, wide, 4, nonzero), 1);
  const auto px = img.Pixels();
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool in = x >= 10 && x <= 29 && y >= 5 && y <= 20;
      EXPECT_EQ(px[std::size_t((y * 40 + x) * 3 + 2)] == 255, in && InUrlPattern(x, y, 0, 30))
          << x << "," << y;
    }
  }
  const DPOINT away[3] = {{200, 200}, {210, 200}, {205, 210}};
  sink->Append(&CRIPBitmap::FlushPatternRuns, 12, 6, 3);
  EXPECT_EQ(PatternFillPolygon(*sink, away, 3, false), 1);
  EXPECT_EQ(sink->Count(), 0);
}

}  // namespace
}  // namespace rip
