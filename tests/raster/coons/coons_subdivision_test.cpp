// The subdivision of Coons patches: turn-back ranges against roots worked out by hand, the
// flattening and the two emitters by their counts, the colours of cut corners, and patches
// painted whole and in bands against a bilinear model.
#include "raster/coons/coons_subdivision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/allocation.h"
#include "raster/coons/turning_points.h"
#include "rip/color_info.h"
#include "rip/coons.h"
#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip {
namespace {

using test::PixelImage;
using CoonsFillTest = test::StartedLibraryTest<5>;

constexpr RRECT kEverywhere{-100000, 100000, 100000, -100000};

PatchColor Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return PatchColor{{r, g, b, 0}, 0}; }

// A patch of twelve control points with corner colours c0 ... c3.
CoonsPatch MakePatch(std::initializer_list<DPOINT> points, const PatchColor (&colors)[4]) {
  CoonsPatch patch{};
  std::copy(points.begin(), points.end(), patch.points);
  patch.points[12] = patch.points[0];
  patch.params[0] = {0.0, 1.0};
  patch.params[1] = {0.0, 0.0};
  patch.params[2] = {1.0, 0.0};
  patch.params[3] = {1.0, 1.0};
  for (int k = 0; k < 4; ++k) patch.colors[k] = colors[k];
  return patch;
}

// The axis-aligned rectangle from (x, y) of w x h with straight, evenly divided edges: P3 at
// the lower left, P6 lower right, P9 upper right, P0 upper left.
CoonsPatch Rectangle(double x, double y, double w, double h, const PatchColor (&colors)[4]) {
  return MakePatch({{x, y + h},
                    {x, y + h * 2 / 3},
                    {x, y + h / 3},
                    {x, y},
                    {x + w / 3, y},
                    {x + w * 2 / 3, y},
                    {x + w, y},
                    {x + w, y + h / 3},
                    {x + w, y + h * 2 / 3},
                    {x + w, y + h},
                    {x + w * 2 / 3, y + h},
                    {x + w / 3, y + h}},
                   colors);
}

const PatchColor kGrays[4] = {Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 0, 0)};

int CountTriangles(const PolygonTree& tree) {
  struct Counter : WBTreeVisitor {
    int count = 0;
    bool Visit(WBTreeNode&) override { return ++count > 0; }
  } counter;
  tree.Traverse(counter, false, false);
  return counter.count;
}

TEST(CoonsTurningPoints, RangesWhereTheEdgeRunsBackAlongItsChord) {
  // No extreme inside the edge: nothing to cut.
  const DPOINT straight[4] = {{0, 0}, {30, 5}, {70, -5}, {100, 0}};
  EXPECT_EQ(FindEdgeTurningPoints(straight, false).count, 0);

  // x(t) = t (-180 + 540 t - 260 t^2) first dips below its start and comes back to it at
  // t = (540 - sqrt(104400)) / 520; the range from 0 is widened by a fifth of what is left.
  const DPOINT loop[4] = {{0, 0}, {-60, 40}, {60, 40}, {100, 0}};
  const TurningPoints back = FindEdgeTurningPoints(loop, false);
  ASSERT_EQ(back.count, 1);
  const double root = (540.0 - std::sqrt(104400.0)) / 520.0;
  EXPECT_EQ(back.ranges[0].start, 0.0);
  EXPECT_NEAR(back.ranges[0].end, root + 0.2 * (1.0 - root), 1e-3);
  // Read backwards the same curve turns at its other end.
  const TurningPoints reversed = FindEdgeTurningPoints(loop, true);
  ASSERT_EQ(reversed.count, 1);
  EXPECT_NEAR(reversed.ranges[0].start, 0.8 * (1.0 - root), 1e-3);
  EXPECT_EQ(reversed.ranges[0].end, 1.0);

  // A maximum past the end and a minimum before the start: the whole edge turns back.
  const DPOINT s_curve[4] = {{0, 0}, {400, 10}, {-300, -10}, {100, 0}};
  const TurningPoints whole = FindEdgeTurningPoints(s_curve, false);
  ASSERT_EQ(whole.count, 1);
  EXPECT_EQ(whole.ranges[0].start, 0.0);
  EXPECT_EQ(whole.ranges[0].end, 1.0);
}

TEST(CoonsTurningPoints, MergingJoinsOverlapsInRisingOrder) {
  TurningPoints a, b;
  a.count = 2;
  a.ranges[0] = {0.1, 0.3};
  a.ranges[1] = {0.85, 0.9};
  b.count = 2;
  b.ranges[0] = {0.0, 0.05};
  b.ranges[1] = {0.2, 0.5};
  const MergedTurningRanges merged = MergeTurningIntervals(a, b);
  ASSERT_EQ(merged.count, 3);
  EXPECT_EQ(merged.ranges[0].start, 0.0);
  EXPECT_EQ(merged.ranges[0].end, 0.05);
  EXPECT_EQ(merged.ranges[1].start, 0.1);
  EXPECT_EQ(merged.ranges[1].end, 0.5);
  EXPECT_EQ(merged.ranges[2].start, 0.85);
}

TEST(CoonsEmission, EdgesFlattenIntoFourToThirtyTwoPieces) {
  CoonsVertex out[64];
  const CoonsPatch square = Rectangle(0, 0, 100, 100, kGrays);
  // Straight and evenly divided: the forced first halving, then flat halves.
  ASSERT_EQ(FlattenCoonsEdge(square, out, 1), 4);
  for (int i = 0; i <= 4; ++i) {
    EXPECT_EQ(out[i].x, 25 * i);
    EXPECT_EQ(out[i].y, 0);
    EXPECT_EQ(out[i].u, 0.25 * i);
  }
  // Edge 3 runs from corner P9 back to P0.
  ASSERT_EQ(FlattenCoonsEdge(square, out, 3), 4);
  EXPECT_EQ(out[0].x, 100);
  EXPECT_EQ(out[4].x, 0);
  EXPECT_EQ(out[4].u, 0.0);

  CoonsPatch curved = square;
  curved.points[4] = {-400, 900};
  curved.points[5] = {500, -900};
  const int pieces = FlattenCoonsEdge(curved, out, 1);
  EXPECT_GT(pieces, 4);
  EXPECT_LE(pieces, 32);
  EXPECT_EQ(out[pieces].x, 100);
}

TEST(CoonsEmission, AStraightPieceBecomesTwentyTwoTriangles) {
  WCoonsSubdivider context;
  context.target = kEverywhere;
  context.mode = CoonsMode::kFill;
  ASSERT_TRUE(EmitCoonsPatchPolygons(context, Rectangle(0, 0, 100, 100, kGrays)));
  // Four fans of four around the corners, four joining triangles and two in the centre.
  EXPECT_EQ(CountTriangles(context.tree), 22);
  context.tree.Clear();
  // Only triangles that reach the target are kept.
  context.target = RRECT{0, 10, 10, 0};
  ASSERT_TRUE(EmitCoonsPatchPolygons(context, Rectangle(0, 0, 100, 100, kGrays)));
  const int near_corner = CountTriangles(context.tree);
  EXPECT_GT(near_corner, 0);
  EXPECT_LT(near_corner, 22);
}

TEST(CoonsEmission, AFoldedPieceIsGriddedByItsLongestEdges) {
  WCoonsSubdivider context;
  context.target = kEverywhere;
  context.mode = CoonsMode::kFill;
  context.steps = 4;
  // v edges of 40 pixels, u edges of 10: 10 rows of 3 columns, two triangles a cell.
  ASSERT_TRUE(TessellateCoonsPatch(context, Rectangle(0, 0, 10, 40, kGrays)));
  EXPECT_EQ(CountTriangles(context.tree), 60);
  // Columns beyond the stack rows come from the heap.
  context.tree.Clear();
  context.pool->FreeAll(false);
  ASSERT_TRUE(TessellateCoonsPatch(context, Rectangle(0, 0, 80, 8, kGrays)));
  EXPECT_EQ(CountTriangles(context.tree), 2 * 2 * 20);
}

TEST(CoonsEmission, HalvingTruncatesTheCornerColoursAndOtherCutsRound) {
  const PatchColor colors[4] = {Rgb(0, 0, 0), Rgb(10, 0, 0), Rgb(13, 0, 0), Rgb(0, 0, 0)};
  const CoonsPatch patch = Rectangle(0, 0, 100, 100, colors);
  CoonsPatch first, second;
  SplitCoonsPatch(patch, first, second, true);
  EXPECT_EQ(first.colors[2].channels[0], 11);  // (10 + 13) / 2, truncated
  EXPECT_EQ(second.colors[1].channels[0], 11);
  EXPECT_EQ(first.params[2].u, 0.5);
  EXPECT_EQ(first.points[6].x, 50.0);
  EXPECT_EQ(second.points[12].x, second.points[0].x);
  SplitCoonsPatchAt(patch, first, second, 0.25);
  EXPECT_EQ(first.colors[2].channels[0], 11);  // 10.75, rounded
  EXPECT_EQ(first.points[6].x, 25.0);
  EXPECT_EQ(second.params[1].u, 0.25);
}

// Paints patches through the subdivision with a painter cut to `target`.
bool Paint(PixelImage& img, const std::vector<CoonsPatch>& patches, const RRECT& target) {
  WCoonsSubdivider context;
  auto painter = MakePolygonEnumerator(img.image, target);
  for (const CoonsPatch& patch : patches) {
    if (!SubdivideCoonsPatch(context, patch, target, CoonsMode::kFill, painter.get())) return false;
    if (!RunPolygonEnumerator(context.tree, painter.get())) return false;
  }
  return true;
}

std::vector<std::uint8_t> Blank(PixelImage& img) {
  img.Fill([](int, int, int) { return std::uint8_t(1); });
  return img.Pixels();
}

TEST_F(CoonsFillTest, ABilinearPatchShadesItsInsideByTheCornerColours) {
  PixelImage img(kImageRgb24, 300, 300);
  ASSERT_TRUE(img.created);
  Blank(img);
  const PatchColor colors[4] = {Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(255, 255, 255)};
  ASSERT_TRUE(Paint(img, {Rectangle(10, 10, 280, 280, colors)}, RRECT{0, 299, 299, 0}));
  const std::vector<std::uint8_t> pixels = img.Pixels();
  int worst = 0;
  for (int y = 12; y <= 288; y += 7) {
    for (int x = 12; x <= 288; x += 7) {
      const double u = (x - 10) / 280.0, v = (y - 10) / 280.0;
      for (int k = 0; k < 3; ++k) {
        const double model = (1 - u) * ((1 - v) * colors[1].channels[k] + v * colors[0].channels[k]) +
                             u * ((1 - v) * colors[2].channels[k] + v * colors[3].channels[k]);
        const int got = pixels[std::size_t(y * img.PackedRow() + x * 3 + (2 - k))];
        worst = std::max(worst, int(std::lround(std::fabs(got - model))));
        if (x == 152 && y == 152) {
          EXPECT_NEAR(got, model, 2.0) << "centre, channel " << k;
        }
      }
    }
  }
  // Colours are stepped linearly over triangles of rounded vertices; the bilinear term bends
  // between them by a few levels at most.
  EXPECT_LE(worst, 6);
}

TEST_F(CoonsFillTest, PatchesSharingACurvedEdgeLeaveNoSeam) {
  PixelImage img(kImageRgb24, 300, 300);
  ASSERT_TRUE(img.created);
  Blank(img);
  const PatchColor colors[4] = {Rgb(200, 0, 0), Rgb(0, 200, 0), Rgb(0, 0, 200), Rgb(100, 100, 100)};
  // The first patch's edge 2 bulges right; the second takes it, reversed, as its edge 0.
  const CoonsPatch left = MakePatch({{20, 280},
                                     {20, 200},
                                     {20, 100},
                                     {20, 20},
                                     {60, 20},
                                     {100, 20},
                                     {140, 20},
                                     {220, 100},
                                     {60, 200},
                                     {140, 280},
                                     {100, 280},
                                     {60, 280}},
                                    colors);
  const CoonsPatch right = MakePatch({{140, 280},
                                      {60, 200},
                                      {220, 100},
                                      {140, 20},
                                      {180, 20},
                                      {230, 20},
                                      {280, 20},
                                      {280, 100},
                                      {280, 200},
                                      {280, 280},
                                      {230, 280},
                                      {180, 280}},
                                     colors);
  ASSERT_TRUE(Paint(img, {left, right}, RRECT{0, 299, 299, 0}));
  const std::vector<std::uint8_t> pixels = img.Pixels();
  // Every pixel a little inside the union's outline is painted.
  int holes = 0;
  for (int y = 23; y <= 277; ++y)
    for (int x = 23; x <= 277; ++x)
      holes += pixels[std::size_t(y * img.PackedRow() + x * 3)] == 1 &&
               pixels[std::size_t(y * img.PackedRow() + x * 3 + 1)] == 1;
  EXPECT_EQ(holes, 0);
}

TEST_F(CoonsFillTest, BandedPaintingEqualsWholePainting) {
  const PatchColor colors[4] = {Rgb(250, 10, 30), Rgb(10, 240, 60), Rgb(30, 20, 220), Rgb(200, 200, 20)};
  // A patch whose lower edge loops back on itself, so that it is cut and partly gridded.
  const CoonsPatch folded = MakePatch({{20, 260},
                                       {25, 180},
                                       {15, 100},
                                       {30, 30},
                                       {-60, 120},
                                       {300, 90},
                                       {250, 20},
                                       {260, 100},
                                       {240, 200},
                                       {250, 270},
                                       {180, 250},
                                       {90, 280}},
                                      colors);
  const CoonsPatch square = Rectangle(100, 60, 150, 150, colors);
  PixelImage whole(kImageRgb24, 300, 300), banded(kImageRgb24, 300, 300);
  ASSERT_TRUE(whole.created && banded.created);
  const std::vector<std::uint8_t> blank = Blank(whole);
  Blank(banded);
  ASSERT_TRUE(Paint(whole, {folded, square}, RRECT{0, 299, 299, 0}));
  for (int bottom = 0; bottom < 300; bottom += 37) {
    ASSERT_TRUE(Paint(banded, {folded, square}, RRECT{0, bottom + 36, 299, bottom}));
  }
  const std::vector<std::uint8_t> expected = whole.Pixels();
  EXPECT_NE(expected, blank);
  EXPECT_EQ(banded.Pixels(), expected);
}

TEST_F(CoonsFillTest, APatchOutsideTheTargetPaintsNothing) {
  PixelImage img(kImageRgb24, 64, 64);
  ASSERT_TRUE(img.created);
  const std::vector<std::uint8_t> blank = Blank(img);
  ASSERT_TRUE(Paint(img, {Rectangle(200, 200, 50, 50, kGrays)}, RRECT{0, 63, 63, 0}));
  EXPECT_EQ(img.Pixels(), blank);
}

TEST_F(CoonsFillTest, AFillThatRunsOutOfMemoryAnywhereGivesTheClipBackAndHoldsNoTile) {
  // Every allocation of the call fails in turn: the answer is 0 or 1, the clip rectangle is the
  // caller's again, and no tile stays locked (the image could not be destroyed cleanly).
  const PatchColor colors[4] = {Rgb(250, 10, 30), Rgb(10, 240, 60), Rgb(30, 20, 220), Rgb(200, 200, 20)};
  const CoonsPatch folded = MakePatch({{20, 260},
                                       {25, 180},
                                       {15, 100},
                                       {30, 30},
                                       {-60, 120},
                                       {300, 90},
                                       {250, 20},
                                       {260, 100},
                                       {240, 200},
                                       {250, 270},
                                       {180, 250},
                                       {90, 280}},
                                      colors);
  std::vector<POINT> points;
  for (int i = 0; i < 12; ++i)
    points.push_back({std::int32_t(folded.points[i].x), std::int32_t(folded.points[i].y)});
  std::vector<CLR_COLORSPEC> specs;
  for (const PatchColor& c : colors) {
    CLR_COLORSPEC spec{};
    spec.model = kColorModelRgb;
    spec.format = kColorSpecFormat;
    spec.components.bytes[0] = c.channels[2];
    spec.components.bytes[1] = c.channels[1];
    spec.components.bytes[2] = c.channels[0];
    specs.push_back(spec);
  }
  const std::uint8_t flags[2] = {kCoonsPatchOwnEdges, kCoonsMeshEnd};
  static WAppColorInfo info;
  _tag_RS rs{};
  rs.color_info = &info;
  rs.device_per_logical_x = rs.device_per_logical_y = 1.0;
  const RRECT window{10, 280, 290, 15};
  bool succeeded = false;
  for (std::int64_t allowed = 0; !succeeded && allowed < 200; ++allowed) {
    PixelImage img(kImageRgb24, 300, 300);
    ASSERT_TRUE(img.created);
    img.image.clip_rect = window;
    testing::FailAllocationsAfter(allowed);
    const std::int32_t result =
        RIPDrawCoonsPatchFill(&rs, &img.image, nullptr, points.data(), flags, specs.data(), 2);
    testing::StopFailingAllocations();
    ASSERT_TRUE(result == 0 || result == 1);
    succeeded = result == 1;
    EXPECT_TRUE(RIPIsRRectEqual(&img.image.clip_rect, &window)) << allowed;
    for (std::int32_t row = 0; row < img.image.tile_rows; ++row) {
      for (std::int32_t column = 0; column < img.image.tile_columns; ++column) {
        EXPECT_EQ(img.Tile(column, row).lock_count, 0) << allowed;
      }
    }
  }
  EXPECT_TRUE(succeeded);
}

}  // namespace
}  // namespace rip
