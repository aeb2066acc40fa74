// Bitmap pattern fills against a model that maps every target pixel's centre back into the
// pattern grid, in each drawing mode; chunks against one call; bad input.
#include "fill/pattern/bitmap_fill.h"

#include <cmath>
#include <memory>

#include "fill/fill_fixture.h"
#include "fill/pattern/fill_tile.h"
#include "fill/pattern/grid_iterator.h"
#include "fill/pattern/pattern_geometry.h"
#include "rip/tasks.h"
#include "support/handles.h"
#include "support/small_pieces.h"

namespace rip::test {
namespace {

using BitmapFill = FillTest;

using Context = BitmapFillHandle;

// The grid a fill lays, as the host asks for it.
struct Grid {
  MATRIX m;
  std::uint32_t flags = 0;
  double percent = 0;
};

double Share(double percent, bool mirrored) {
  double v = (mirrored ? percent / 2 : percent) * 0.01, whole;
  if (std::abs(v) >= 1) {
    const double f = std::modf(std::abs(v), &whole);
    return v >= 0 ? f : 1 - f;
  }
  return v < 0 ? v + 1 : v;
}

// The pattern pixel under the centre of fill pixel (x, y): the cell row (or column) that the
// stagger moves is found first, then the cell within it and its mirroring.
std::uint64_t ModelPixel(const std::vector<std::uint64_t>& pattern, std::int32_t w, std::int32_t h,
                         const Grid& g, std::int64_t x, std::int64_t y) {
  MATRIX inverse;
  EXPECT_TRUE(InvertMatrix(inverse, g.m));
  const Point2 p = Transform(inverse, {double(x) + 0.5, double(y) + 0.5});
  const bool rows = (g.flags & kBitmapFillStaggerRows) && g.percent != 0;
  const bool columns = !rows && (g.flags & kBitmapFillStaggerColumns) && g.percent != 0;
  const bool mx = g.flags & kBitmapFillMirrorX, my = g.flags & kBitmapFillMirrorY;
  double u = p.x, v = p.y, whole = 0;
  std::int64_t c, r;
  if (rows) {
    r = std::int64_t(std::floor(v / h));
    const double k = (mx ? 2 : 1) * Share(g.percent, mx) * double(r);
    whole = std::floor(k);
    u -= (k - whole) * w;
    c = std::int64_t(std::floor(u / w));
  } else if (columns) {
    c = std::int64_t(std::floor(u / w));
    const double k = (my ? 2 : 1) * Share(g.percent, my) * double(c);
    whole = std::floor(k);
    v -= (k - whole) * h;
    r = std::int64_t(std::floor(v / h));
  } else {
    c = std::int64_t(std::floor(u / w));
    r = std::int64_t(std::floor(v / h));
  }
  std::int64_t i = std::int64_t(std::floor(u - double(c) * w)),
               j = std::int64_t(std::floor(v - double(r) * h));
  const std::int64_t wx = rows ? std::int64_t(whole) : 0, wy = columns ? std::int64_t(whole) : 0;
  if (mx && ((c + wx) & 1)) i = w - 1 - i;
  if (my && ((r + wy) & 1)) j = h - 1 - j;
  return pattern[std::size_t(j * w + i)];
}

// How many pixels of the target's `rect` differ from the model of the fill drawn there;
// pixels outside it must keep `outside`.
std::int64_t Mismatches(_rimage& target, _rimage& pattern, const Grid& g, const RRECT& rect,
                        std::uint64_t outside, POINT offset = {0, 0}) {
  const std::vector<std::uint64_t> pat = AllValues(pattern);
  std::int64_t wrong = 0;
  for (std::int32_t y = 0; y < target.height; ++y)
    for (std::int32_t x = 0; x < target.width; ++x) {
      const bool inside = x >= rect.left && x <= rect.right && y >= rect.bottom && y <= rect.top;
      const std::uint64_t want =
          inside ? ModelPixel(pat, pattern.width, pattern.height, g, x + offset.x, y + offset.y) : outside;
      if (PixelValue(target, x, y) != want) ++wrong;
    }
  return wrong;
}

MATRIX Turned(double degrees, double scale, double tx, double ty) {
  const double a = degrees * M_PI / 180, c = std::cos(a) * scale, s = std::sin(a) * scale;
  return {{c, -s, tx, s, c, ty}};
}

BITMAPFILLMODE ModeOf(_rimage& pattern, const RRECT& rect, const Grid& g) {
  Context c(RIPBitmapFillInit(nullptr, &pattern, &rect, &g.m, &g.percent, g.flags));
  EXPECT_NE(c, nullptr);
  return c ? c->mode : BITMAPFILLMODE(-1);
}

TEST_F(BitmapFill, EveryGridMatchesTheInverseMapping) {
  ImageHandle pattern = RandomImage(kImageRgb24, 16, 8, 7);
  struct Case {
    const char* name;
    Grid grid;
    RRECT rect;
    BITMAPFILLMODE mode;
  };
  const Case cases[] = {
      {"inside one cell", {{{1, 0, 0, 0, 1, 0}}}, {2, 6, 12, 1}, kBitmapFillCells},
      {"inside one staggered cell",
       {{{1, 0, 0, 0, 1, 0}}, kBitmapFillStaggerRows, 30},
       {2, 12, 10, 9},
       kBitmapFillCells},
      {"moved", {{{1, 0, 3, 0, 1, -5}}}, {0, 299, 279, 0}, kBitmapFillTiles},
      {"doubled", {{{2, 0, 1, 0, 2, 4}}}, {5, 290, 270, 3}, kBitmapFillTiles},
      {"mirrored x", {{{1, 0, 0, 0, 1, 0}}, kBitmapFillMirrorX}, {0, 299, 279, 0}, kBitmapFillTiles},
      {"mirrored both",
       {{{1, 0, 0, 0, 1, 0}}, kBitmapFillMirrorX | kBitmapFillMirrorY},
       {0, 299, 279, 0},
       kBitmapFillTiles},
      {"rows staggered",
       {{{1, 0, 0, 0, 1, 0}}, kBitmapFillStaggerRows, 25},
       {0, 299, 279, 0},
       kBitmapFillTiles},
      {"columns staggered back",
       {{{1, 0, 0, 0, 1, 0}}, kBitmapFillStaggerColumns, -150},
       {0, 299, 279, 0},
       kBitmapFillTiles},
      {"staggered and mirrored",
       {{{1, 0, 0, 0, 1, 0}}, kBitmapFillStaggerRows | kBitmapFillMirrorX, 50},
       {0, 299, 279, 0},
       kBitmapFillTiles},
      {"magnified in cells", {{{8, 0, 3.3, 0, 8, 2.1}}}, {0, 127, 127, 0}, kBitmapFillCells},
      {"turned in cells", {Turned(30, 1.5, 7.25, 3.5)}, {0, 20, 24, 0}, kBitmapFillCells},
      {"a -45 degree turn", {Turned(-45, 1.25, 10.3, 9.45)}, {0, 14, 14, 0}, kBitmapFillCells},
      {"sheared and mirrored in cells",
       {{{1.5, 0.4, 2.13, -0.3, 1.2, 1.37}}, kBitmapFillMirrorY},
       {0, 12, 30, 0},
       kBitmapFillCells},
      {"staggered in cells",
       {{{1, 0, 0.25, 0, 1, 0.75}}, kBitmapFillStaggerRows, 30},
       {0, 10, 14, 0},
       kBitmapFillCells},
      // The block of one sheared cell would be larger than the fill.
      {"sheared beyond a small fill", {{{1, 6, 0.3, 0, 4, 0.45}}}, {0, 29, 39, 0}, kBitmapFillCells},
      {"sheared within a larger fill", {{{1, 6, 0.3, 0, 4, 0.45}}}, {0, 79, 99, 0}, kBitmapFillTiles},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(ModeOf(*pattern, k.rect, k.grid), k.mode);
    ImageHandle target(RIPCreateImageEx(kImageRgb24, 300, 280, 0, 0, kImageStorageTiled, nullptr, 0));
    ASSERT_TRUE(target);
    const CLR_COLORSPEC grey = RgbSpec(9, 9, 9);
    ASSERT_EQ(RIPFastSolidRect(nullptr, target.get(), nullptr, &grey), 1);
    const std::uint64_t outside = PixelValue(*target, 0, target->height - 1);
    ASSERT_EQ(RIPDrawBitmapFill(nullptr, target.get(), &k.rect, pattern.get(), &k.grid.m, &k.grid.percent,
                                k.grid.flags),
              1);
    EXPECT_EQ(Mismatches(*target, *pattern, k.grid, k.rect, outside), 0);
  }
}

// Cells drawn into packed indices come through an 8-bit band over the target's palette and
// land on the same model as any other target.
TEST_F(BitmapFill, CellsReachPackedPalettedTargets) {
  struct Case {
    const char* name;
    Grid grid;
    RRECT rect;
  };
  const Case cases[] = {
      {"inside one cell", {{{1, 0, 0, 0, 1, 0}}}, {3, 6, 12, 1}},
      {"magnified in cells", {{{8, 0, 3.3, 0, 8, 2.1}}}, {1, 127, 126, 0}},
      {"turned in cells", {Turned(30, 1.5, 7.25, 3.5)}, {0, 20, 24, 0}},
      {"staggered in cells", {{{1, 0, 0.25, 0, 1, 0.75}}, kBitmapFillStaggerRows, 30}, {1, 10, 14, 0}},
  };
  for (const IMAGETYPE pattern_type : {kImageCreatePaletted4, kImageCreatePaletted8}) {
    ImageHandle pattern = RandomImage(pattern_type, 16, 8, 7);
    ASSERT_TRUE(pattern);
    // Eight-bit indices kept within a 16-entry palette, so that either target can hold them.
    if (pattern_type == kImageCreatePaletted8) {
      std::vector<std::uint8_t> all = ReadAll(*pattern);
      for (std::uint8_t& b : all) b &= 0x0F;
      WriteAll(*pattern, all);
      pattern->palette->count = 16;
    }
    {
      const std::uint32_t bits = 4;
      for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.name << ", " << bits << "-bit target, pattern of "
                                          << PixelBits(*pattern) << " bits");
        EXPECT_EQ(ModeOf(*pattern, k.rect, k.grid), kBitmapFillCells);
        ImageHandle target(RIPCreatePalettedImageEx(pattern->palette, 60, 140, bits, 1, 0, 0,
                                                    kImageStorageTiled, nullptr, 0));
        ASSERT_TRUE(target);
        ASSERT_EQ(RIPDrawBitmapFill(nullptr, target.get(), &k.rect, pattern.get(), &k.grid.m, &k.grid.percent,
                                    k.grid.flags),
                  1);
        EXPECT_EQ(Mismatches(*target, *pattern, k.grid, k.rect, 0), 0);
      }
    }
  }
}

// Cells squashed a hundred- and a thousandfold across one direction: many cover the fill, but
// as a device block of slivers each copy would lie over the pixels thousands of times, so they
// are drawn cell by cell. A pixel whose centre falls within a rounding of a cell's edge may take
// the cell beside it, as the inverse mapping magnifies its error as much.
TEST_F(BitmapFill, SliversAreDrawnCellByCell) {
  ImageHandle pattern = RandomImage(kImageRgb24, 16, 8, 7);
  const RRECT rect{0, 60, 80, 0};
  for (const MATRIX& m : {MATRIX{{-0.948867, -1.48702, -0.258824, -1.03529, -1.55294, 10}},
                          MATRIX{{-0.749279, 36.8031, 2.42353, -0.790588, 36.7031, 6.14118}}}) {
    const Grid grid{m};
    EXPECT_EQ(ModeOf(*pattern, rect, grid), kBitmapFillCells);
    ImageHandle target(RIPCreateImageEx(kImageRgb24, 81, 61, 0, 0, kImageStorageTiled, nullptr, 0));
    ASSERT_TRUE(target);
    ASSERT_EQ(RIPDrawBitmapFill(nullptr, target.get(), &rect, pattern.get(), &m, nullptr, 0), 1);
    EXPECT_LE(Mismatches(*target, *pattern, grid, rect, 0), 81 * 61 / 100) << m.m[0];
  }
}

ImageHandle GrayTarget(std::int32_t w, std::int32_t h, std::uint8_t level = 9) {
  ImageHandle target(RIPCreateImageEx(kImageRgb24, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
  const CLR_COLORSPEC grey = RgbSpec(level, level, level);
  EXPECT_EQ(RIPFastSolidRect(nullptr, target.get(), nullptr, &grey), 1);
  return target;
}

// Turned blocks land on whole device pixels, so the tiles mode may differ from the exact
// mapping by under a pixel: every pixel holds the model's colour at itself or a neighbour,
// and fewer differ than if the whole fill were a pixel out of place.
TEST_F(BitmapFill, TurnedTilesStayWithinAPixelOfTheModel) {
  ImageHandle pattern(RIPCreateImageEx(kImageRgb24, 16, 16, 0, 0, kImageStorageTiled, nullptr, 0));
  for (std::int32_t q = 0; q < 16; ++q) {
    const CLR_COLORSPEC colour =
        RgbSpec(std::uint8_t(q * 16), std::uint8_t(255 - q * 13), std::uint8_t(q * 7));
    const RRECT square{(q % 4) * 4, (q / 4) * 4 + 3, (q % 4) * 4 + 3, (q / 4) * 4};
    ASSERT_EQ(RIPFastSolidRect(nullptr, pattern.get(), &square, &colour), 1);
  }
  const std::vector<std::uint64_t> pat = AllValues(*pattern);
  // Each grid with the share of pixels, in thousandths, that may differ: what the blocks'
  // landing on whole pixels costs for these matrices.
  const std::pair<Grid, std::int64_t> grids[] = {
      {Grid{Turned(30, 2, 3.3, 1.7)}, 61},
      {Grid{Turned(-72, 1.3, 0.6, 2.2), kBitmapFillMirrorY}, 82},
      {Grid{{{1.2, 0.5, 0.3, 0.1, 1.4, 0.8}}, kBitmapFillStaggerRows, 37.5}, 97},
      // A stagger between pixels, its blocks of five rows landing on whole pixels: the
      // sub-blocks that build them keep whole rows, so the stagger is rounded once.
      {Grid{{{1, 0, 0, 0, 1, 0}}, kBitmapFillStaggerRows, 30}, 0}};
  for (const auto& [grid, thousandths] : grids) {
    const RRECT rect{0, 279, 299, 0};
    ASSERT_EQ(ModeOf(*pattern, rect, grid), kBitmapFillTiles);
    ImageHandle target = GrayTarget(300, 280);
    ASSERT_EQ(
        RIPDrawBitmapFill(nullptr, target.get(), &rect, pattern.get(), &grid.m, &grid.percent, grid.flags),
        1);
    std::int64_t differ = 0, astray = 0;
    for (std::int32_t y = 0; y < 280; ++y)
      for (std::int32_t x = 0; x < 300; ++x) {
        const std::uint64_t got = PixelValue(*target, x, y);
        if (got == ModelPixel(pat, 16, 16, grid, x, y)) continue;
        ++differ;
        bool near = false;
        for (std::int32_t dy = -1; dy <= 1 && !near; ++dy)
          for (std::int32_t dx = -1; dx <= 1 && !near; ++dx)
            near = got == ModelPixel(pat, 16, 16, grid, x + dx, y + dy);
        astray += !near;
      }
    EXPECT_EQ(astray, 0);
    // The same fill moved by one pixel differs from the model in a fifth of the pixels or more.
    EXPECT_LE(differ * 1000, 300 * 280 * thousandths) << grid.m.m[0] << ": " << differ;
  }
}

// A smoothed fill whose stagger lies between pixels builds its block larger and shrinks it
// back smoothly: every pixel is then a blend of the model's pixels around it.
TEST_F(BitmapFill, ASmoothedStaggerBlendsNeighbouringPixels) {
  ImageHandle pattern = RandomImage(kImageRgb24, 16, 16, 13);
  const std::vector<std::uint64_t> pat = AllValues(*pattern);
  const Grid grid{{{1, 0, 0, 0, 1, 0}}, kBitmapFillStaggerRows, 27};
  const RRECT rect{0, 279, 299, 0};
  Context c(RIPBitmapFillInit(nullptr, pattern.get(), &rect, &grid.m, &grid.percent,
                              kBitmapFillSmooth | grid.flags));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->mode, kBitmapFillTiles);
  const GridStagger g = c->Stagger();
  ASSERT_GT(GetStaggerRepeats(c->tile_rows, c->tile_columns, 16, 16, &g).x, 1);
  ImageHandle target = GrayTarget(300, 280);
  ASSERT_EQ(RIPDrawBitmapFillChunk(nullptr, target.get(), nullptr, nullptr, c.get()), 1);
  std::int64_t outside = 0;
  for (std::int32_t y = 0; y < 280; ++y)
    for (std::int32_t x = 0; x < 300; ++x) {
      const std::uint64_t got = PixelValue(*target, x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        std::uint64_t lo = 255, hi = 0;
        for (std::int32_t dy = -1; dy <= 1; ++dy)
          for (std::int32_t dx = -1; dx <= 1; ++dx) {
            const std::uint64_t v = (ModelPixel(pat, 16, 16, grid, x + dx, y + dy) >> shift) & 0xFF;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        const std::uint64_t v = (got >> shift) & 0xFF;
        outside += v < lo || v > hi;
      }
    }
  EXPECT_EQ(outside, 0);
}

TEST_F(BitmapFill, ChunksInTwoTargetsEqualOneCall) {
  ImageHandle pattern = RandomImage(kImageRgb24, 16, 8, 11);
  struct Case {
    const char* name;
    Grid grid;
    RRECT rect;
    bool smooth;
    std::uint32_t rop;
  };
  const Case cases[] = {
      {"tiles turned",
       {Turned(20, 1.3, 4.2, 1.1), kBitmapFillStaggerRows, 40},
       {0, 199, 239, 0},
       false,
       kRopCopy},
      {"tiles smooth", {Turned(-10, 2.2, 0.4, 0.9), kBitmapFillMirrorX}, {3, 190, 230, 6}, true, kRopCopy},

      {"tiles through scratch", {{{1, 0, 2, 0, 1, 3}}, kBitmapFillMirrorY}, {0, 199, 239, 0}, false, kRopXor},
      {"cells turned", {Turned(33, 4, 100.2, 90.1)}, {60, 160, 150, 40}, false, kRopCopy},
      {"solid", {{{0.02, 0, 0, 0, 0.02, 0}}}, {10, 150, 200, 20}, false, kRopCopy},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RenderStateHandle rs(RIPCreateRS());
    rs->rop = k.rop;
    const std::uint32_t flags = k.grid.flags | (k.smooth ? std::uint32_t(kBitmapFillSmooth) : 0u);
    ImageHandle whole = GrayTarget(240, 200);
    ASSERT_EQ(
        RIPDrawBitmapFill(rs.get(), whole.get(), &k.rect, pattern.get(), &k.grid.m, &k.grid.percent, flags),
        1);
    Context c(RIPBitmapFillInit(rs.get(), pattern.get(), &k.rect, &k.grid.m, &k.grid.percent, flags));
    ASSERT_NE(c, nullptr);
    // The bottom 90 rows and the top 110 into two targets; then the whole target in two
    // rectangles, left and right.
    ImageHandle bottom = GrayTarget(240, 90), top = GrayTarget(240, 110), sides = GrayTarget(240, 200);
    const POINT above{0, 90};
    ASSERT_EQ(RIPDrawBitmapFillChunk(rs.get(), bottom.get(), nullptr, nullptr, c.get()), 1);
    ASSERT_EQ(RIPDrawBitmapFillChunk(rs.get(), top.get(), nullptr, &above, c.get()), 1);
    const RRECT left{0, 199, 101, 0}, right{102, 199, 239, 0};
    ASSERT_EQ(RIPDrawBitmapFillChunk(rs.get(), sides.get(), &left, nullptr, c.get()), 1);
    ASSERT_EQ(RIPDrawBitmapFillChunk(rs.get(), sides.get(), &right, nullptr, c.get()), 1);
    std::int64_t differ = 0;
    for (std::int32_t y = 0; y < 200; ++y)
      for (std::int32_t x = 0; x < 240; ++x) {
        const std::uint64_t want = PixelValue(*whole, x, y);
        differ += PixelValue(y < 90 ? *bottom : *top, x, y < 90 ? y : y - 90) != want;
        differ += PixelValue(*sides, x, y) != want;
      }
    EXPECT_EQ(differ, 0);
  }
}

// Fractional translations and scales put the corners of the repeated blocks on half pixels,
// on both sides of zero: a fill cut into chunks at offsets on either axis, each drawn into a
// target of its own, gives the pixels of one call, in both modes. Cells cut by a chunk's edge
// are sampled from the same fixed-point positions as when drawn whole.
TEST_F(BitmapFill, ChunksAtAnyOffsetEqualOneCall) {
  ImageHandle pattern = RandomImage(kImageRgb24, 5, 3, 12);
  const std::uint32_t smooth = kBitmapFillSmooth, mirror = kBitmapFillMirrorX | kBitmapFillMirrorY;
  const BITMAPFILLMODE tiles = kBitmapFillTiles, cells = kBitmapFillCells;
  const struct {
    MATRIX m;
    std::uint32_t flags;
    BITMAPFILLMODE mode;
  } cases[] = {
      {{{1.5, 0, 0.25, 0, 1.5, 0.25}}, 0, tiles},
      {{{1.5, 0, 0.25, 0, 1.5, 0.25}}, smooth, tiles},
      {Turned(30, 1.5, 3, 2), 0, tiles},
      {Turned(30, 1.5, 3, 2), mirror, tiles},
      {{{2.25, 0, -0.75, 0, 1.75, 0.5}}, 0, tiles},
      {{{2.25, 0, -0.75, 0, 1.75, 0.5}}, mirror, tiles},
      {Turned(-17, 3.3, 0.6, -1.4), smooth, tiles},
      {{{0.8, 0.3, 0.1, -0.2, 1.1, 0.35}}, 0, tiles},
      {{{0.8, 0.3, 0.1, -0.2, 1.1, 0.35}}, smooth, tiles},
      {Turned(41, 6.5, 2.5, -3.5), 0, tiles},
      {Turned(41, 6.5, 2.5, -3.5), mirror, cells},
      {Turned(-63, 7.25, -1.3, 0.45), mirror, cells},
      {Turned(12, 5.75, 0.35, 0.6), mirror, cells},
      {{{5.3, 2.1, 0.7, -1.9, 4.4, -2.2}}, mirror, cells},
      {{{6.5, 0, 0.3, 0, 5.25, -0.4}}, mirror, cells},
  };
  const RRECT rect{2, 44, 58, 1};
  // Bands of rows, then bands of columns.
  struct Piece {
    std::int32_t left, bottom, width, height;
  };
  const Piece pieces[] = {{0, 0, 60, 15}, {0, 15, 60, 16}, {0, 31, 60, 14},
                          {0, 0, 23, 45}, {23, 0, 17, 45}, {40, 0, 20, 45}};
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "matrix " << k.m.m[0] << " " << k.m.m[1] << " " << k.m.m[2] << " flags " << k.flags);
    const double percent = 0;
    ImageHandle whole = GrayTarget(60, 45);
    ASSERT_EQ(RIPDrawBitmapFill(nullptr, whole.get(), &rect, pattern.get(), &k.m, &percent, k.flags), 1);
    Context c(RIPBitmapFillInit(nullptr, pattern.get(), &rect, &k.m, &percent, k.flags));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->mode, k.mode);
    std::int64_t differ = 0;
    for (const Piece& p : pieces) {
      ImageHandle chunk = GrayTarget(p.width, p.height);
      const POINT offset{p.left, p.bottom};
      ASSERT_EQ(RIPDrawBitmapFillChunk(nullptr, chunk.get(), nullptr, &offset, c.get()), 1);
      for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x)
          differ += PixelValue(*chunk, x, y) != PixelValue(*whole, x + p.left, y + p.bottom);
    }
    EXPECT_EQ(differ, 0);
  }
}

TEST_F(BitmapFill, OperationsMasksAndTypesReachTheTarget) {
  ImageHandle pattern = RandomImage(kImageRgb24, 16, 8, 5);
  const Grid grid{{{1, 0, 5, 0, 1, 2}}, kBitmapFillMirrorX};
  const RRECT rect{0, 149, 199, 0};
  const std::vector<std::uint64_t> pat = AllValues(*pattern);

  // XOR sees every pixel once, through a scratch band.
  ImageHandle target = RandomImage(kImageRgb24, 200, 150, 3);
  const std::vector<std::uint64_t> before = AllValues(*target);
  RenderStateHandle rs(RIPCreateRS());
  rs->rop = kRopXor;
  ASSERT_EQ(RIPDrawBitmapFill(rs.get(), target.get(), &rect, pattern.get(), &grid.m, nullptr, grid.flags), 1);
  std::int64_t wrong = 0;
  for (std::int32_t y = 0; y < 150; ++y)
    for (std::int32_t x = 0; x < 200; ++x)
      wrong += PixelValue(*target, x, y) !=
               (before[std::size_t(y) * 200 + x] ^ ModelPixel(pat, 16, 8, grid, x, y));
  EXPECT_EQ(wrong, 0);

  // A mask on the target lets the fill through where it is set, in the cells mode (through a
  // scratch) and in the tiles mode (straight).
  for (const RRECT& area : {RRECT{3, 12, 14, 2}, rect}) {
    ImageHandle masked = GrayTarget(200, 150);
    const std::uint64_t grey = PixelValue(*masked, 0, 0);
    std::vector<std::uint8_t> bits(200 * 150);
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = (i * 7 / 5) % 3 == 0;
    ImageHandle bw(RIPCreateImageEx(kImageBlackWhite1, 200, 150, 0, 0, kImageStorageTiled, nullptr, 0));
    WriteAll(*bw, bits);
    RIPSetMask(masked.get(), RIPCreateMaskFromBWImage(bw.get()));
    ASSERT_EQ(RIPDrawBitmapFill(nullptr, masked.get(), &area, pattern.get(), &grid.m, nullptr, grid.flags),
              1);
    wrong = 0;
    for (std::int32_t y = 0; y < 150; ++y)
      for (std::int32_t x = 0; x < 200; ++x) {
        const bool inside = x >= area.left && x <= area.right && y >= area.bottom && y <= area.top;
        const std::uint64_t want =
            inside && bits[std::size_t(y) * 200 + x] ? ModelPixel(pat, 16, 8, grid, x, y) : grey;
        wrong += PixelValue(*masked, x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
  }

  // A 1-bit pattern on an RGB target, converted once.
  ImageHandle bits = RandomImage(kImageBlackWhite1, 12, 10, 9);
  const std::vector<std::uint64_t> on = AllValues(*bits);
  ImageHandle rgb = GrayTarget(200, 150);
  ASSERT_EQ(RIPDrawBitmapFill(nullptr, rgb.get(), &rect, bits.get(), &grid.m, nullptr, grid.flags), 1);
  wrong = 0;
  for (std::int32_t y = 0; y < 150; ++y)
    for (std::int32_t x = 0; x < 200; ++x)
      wrong += PixelValue(*rgb, x, y) != (ModelPixel(on, 12, 10, grid, x, y) ? 0xFFFFFFu : 0u);
  EXPECT_EQ(wrong, 0);
}

// Repeated blocks written row by row land where the blits of the blocks would: on the model
// for RGB, and where the same fill reaches a target whose mask (set everywhere) keeps it on the
// blits; tiled and in one block, under a clip rectangle.
TEST_F(BitmapFill, RepeatedBlocksMatchTheBlitsOnEveryByteType) {
  const Grid grid{{{1, 0, -7, 0, 1, 13}}, kBitmapFillMirrorY};
  const RRECT rect{0, 279, 299, 0}, clip{7, 250, 290, 3};
  ImageHandle pattern = RandomImage(kImageRgb24, 24, 10, 11);
  EXPECT_EQ(ModeOf(*pattern, rect, grid), kBitmapFillTiles);
  const std::vector<std::uint64_t> pat = AllValues(*pattern);
  ImageHandle on(RIPCreateImageEx(kImageBlackWhite1, 300, 280, 0, 0, kImageStorageTiled, nullptr, 0));
  WriteAll(*on, std::vector<std::uint8_t>(300 * 280, 1));
  for (const IMAGETYPE type :
       {kImageRgb24, kImageGray8, kImageCmyk32, kImageLab24, kImageRgb48, kImageGray16, kImageCmyk64}) {
    for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " storage " << storage);
      ImageHandle target = RandomImage(type, 300, 280, 12, storage),
                  blitted = RandomImage(type, 300, 280, 12);
      RIPSetMask(blitted.get(), RIPCreateMaskFromBWImage(on.get()));
      const std::vector<std::uint64_t> before = AllValues(*target);
      for (_rimage* t : {blitted.get(), target.get()}) {
        ASSERT_EQ(RIPSetClipRect(nullptr, t, &clip), 1);
        ASSERT_EQ(RIPDrawBitmapFill(nullptr, t, &rect, pattern.get(), &grid.m, nullptr, grid.flags), 1);
      }
      EXPECT_EQ(AllValues(*target), AllValues(*blitted));
      if (type != kImageRgb24) continue;
      std::int64_t wrong = 0;
      for (std::int32_t y = 0; y < 280; ++y)
        for (std::int32_t x = 0; x < 300; ++x) {
          const bool inside = x >= clip.left && x <= clip.right && y >= clip.bottom && y <= clip.top;
          wrong += PixelValue(*target, x, y) !=
                   (inside ? ModelPixel(pat, 24, 10, grid, x, y) : before[std::size_t(y) * 300 + x]);
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// A repeated fill larger than the caches, stored past them, lands where the blits would.
TEST_F(BitmapFill, RepeatedBlocksBeyondTheCachesMatchTheBlits) {
  ImageHandle pattern = RandomImage(kImageRgb24, 64, 64, 15);
  const MATRIX moved{{1, 0, 5, 0, 1, 3}};
  const RRECT rect{1, 1698, 1798, 0};
  ImageHandle on(RIPCreateImageEx(kImageBlackWhite1, 1800, 1700, 0, 0, kImageStorageTiled, nullptr, 0));
  WriteAll(*on, std::vector<std::uint8_t>(1800 * 1700, 1));
  ImageHandle target = RandomImage(kImageRgb24, 1800, 1700, 16),
              blitted = RandomImage(kImageRgb24, 1800, 1700, 16);
  RIPSetMask(blitted.get(), RIPCreateMaskFromBWImage(on.get()));
  for (_rimage* t : {target.get(), blitted.get()})
    ASSERT_EQ(RIPDrawBitmapFill(nullptr, t, &rect, pattern.get(), &moved, nullptr, 0), 1);
  EXPECT_EQ(ReadAll(*target), ReadAll(*blitted));
}

// A large repeated fill cut into tasks by tile rows gives the bytes of one task.
TEST_F(BitmapFill, RepeatedBlocksInManyTasksGiveTheBytesOfOne) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  ImageHandle pattern = RandomImage(kImageRgb24, 40, 24, 13);
  const Grid grid{{{1, 0, 3, 0, 1, -9}}, kBitmapFillMirrorX};
  const RRECT rect{2, 465, 615, 1};
  for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
    SCOPED_TRACE(storage);
    std::vector<std::vector<std::uint8_t>> results;
    for (const std::int32_t limit : {0, 3, -1}) {
      ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
      ImageHandle target = RandomImage(kImageRgb24, 620, 470, 14, storage);
      ASSERT_EQ(RIPDrawBitmapFill(nullptr, target.get(), &rect, pattern.get(), &grid.m, nullptr, grid.flags),
                1);
      results.push_back(ReadAll(*target));
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
  }
}

// A fill moved by whole pixels is its pattern repeated: the pattern's rows go straight into a
// target of its type, and the same context then draws through its device tile into a target
// whose mask (set everywhere) needs the blits, and into a plain target again. All land on the
// model, plain and mirrored, moved near and far, from a chunk at an offset under a clip.
TEST_F(BitmapFill, WholePixelMovesLandOnTheModelByEveryRoad) {
  struct Case {
    const char* name;
    Grid grid;
    std::int32_t w, h;
  };
  const Case cases[] = {
      {"moved", {{{1, 0, -7, 0, 1, 13}}}, 23, 9},
      {"mirrored x", {{{1, 0, 5, 0, 1, -3}}, kBitmapFillMirrorX}, 17, 6},
      {"mirrored y, one column", {{{1, 0, 2, 0, 1, 9}}, kBitmapFillMirrorY}, 1, 7},
      {"mirrored both, far",
       {{{1, 0, -3000001, 0, 1, 2000003}}, kBitmapFillMirrorX | kBitmapFillMirrorY},
       12,
       5},
  };
  // Target pixel (x, y) is fill pixel (x - 31, y + 17): the fill and the chunk leave target
  // columns 31 to 291 and every row, and the clip keeps columns to 280 and rows 2 to 230.
  const RRECT rect{-20, 300, 280, 10}, chunk{0, 280, 260, 0}, clip{5, 230, 280, 2}, drawn{31, 230, 280, 2};
  const POINT offset{-31, 17};
  ImageHandle on(RIPCreateImageEx(kImageBlackWhite1, 300, 240, 0, 0, kImageStorageTiled, nullptr, 0));
  WriteAll(*on, std::vector<std::uint8_t>(300 * 240, 1));
  for (const IMAGETYPE type :
       {kImageRgb24, kImageGray8, kImageCmyk32, kImageLab24, kImageRgb48, kImageGray16, kImageCmyk64}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << "type " << type << ", " << k.name);
      ImageHandle pattern = RandomImage(type, k.w, k.h, 17);
      ASSERT_EQ(ModeOf(*pattern, rect, k.grid), kBitmapFillTiles);
      Context c(RIPBitmapFillInit(nullptr, pattern.get(), &rect, &k.grid.m, nullptr, k.grid.flags));
      ASSERT_NE(c, nullptr);
      // Mirrors and flips refuse four 16-bit channels, and the device tile's mirrored cells
      // with them.
      const bool blits =
          !(type == kImageCmyk64 && (k.grid.flags & (kBitmapFillMirrorX | kBitmapFillMirrorY)));
      for (const bool masked : {false, true, false}) {
        if (masked && !blits) continue;
        ImageHandle target(RIPCreateImageEx(type, 300, 240, 0, 0,
                                            masked ? kImageStorageTiled : kImageStorageOneBlock, nullptr, 0));
        const std::uint64_t outside = PixelValue(*target, 0, 0);
        if (masked) RIPSetMask(target.get(), RIPCreateMaskFromBWImage(on.get()));
        ASSERT_EQ(RIPSetClipRect(nullptr, target.get(), &clip), 1);
        ASSERT_EQ(RIPDrawBitmapFillChunk(nullptr, target.get(), &chunk, &offset, c.get()), 1);
        EXPECT_EQ(Mismatches(*target, *pattern, k.grid, drawn, outside, offset), 0) << masked;
      }
    }
  }
}

// A target row wider than the rows of one period laid out within their bound takes several
// copies of them: a one-block target 30 000 pixels wide under a pattern 200 rows tall.
TEST_F(BitmapFill, WideRowsTakeTheLaidRowsSeveralTimes) {
  ImageHandle pattern = RandomImage(kImageRgb24, 40, 200, 18);
  const Grid grid{{{1, 0, 3, 0, 1, -5}}};
  const RRECT rect{0, 200, 29999, 0};
  ImageHandle target(RIPCreateImageEx(kImageRgb24, 30000, 201, 0, 0, kImageStorageOneBlock, nullptr, 0));
  ASSERT_EQ(RIPDrawBitmapFill(nullptr, target.get(), &rect, pattern.get(), &grid.m, nullptr, 0), 1);
  const std::vector<std::uint64_t> pat = AllValues(*pattern);
  std::int64_t wrong = 0;
  for (std::int32_t y = 0; y <= 200; y += 7)
    for (std::int32_t x = 0; x < 30000; ++x)
      wrong += PixelValue(*target, x, y) != ModelPixel(pat, 40, 200, grid, x, y);
  EXPECT_EQ(wrong, 0);
}

// A turned or sheared device tile sampled only in parts holds there what the whole tile holds:
// each tile is blitted through its outline onto a grey image, the partial one at its place in
// the whole, and the pixels under the parts agree.
TEST_F(BitmapFill, DeviceTilePartsHoldTheWholeTilesPixels) {
  ImageHandle pattern = RandomImage(kImageRgb24, 7, 5, 19);
  struct Case {
    const char* name;
    MATRIX m;
    bool smooth;
  };
  const Case cases[] = {
      {"turned and magnified", Turned(30, 3, 0.3, 0.7), false},
      {"sheared, smoothed", {{1.2, 0.7, 0.25, 0.3, 1.1, -0.4}}, true},
      {"turned back and shrunk, smoothed", Turned(-75, 0.6, 2.5, 1), true},
      {"nearly a half turn, smoothed", Turned(179, 4, 0, 0), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const GridStagger g{};
    TransformedRequest r;
    r.rows = 2;
    r.columns = 3;
    r.stagger = &g;
    r.width = 7;
    r.height = 5;
    r.matrix = k.m;
    r.smooth = r.smooth_resampling = k.smooth;
    const Block whole = BuildTransformedTile(*pattern, r, TestInfo());
    ASSERT_TRUE(whole.tile);
    for (const bool apart : {true, false}) {
      SCOPED_TRACE(apart ? "parts apart" : "parts together");
      // Apart: a middle rectangle, a sliver of the top row and one pixel; together: two
      // rectangles side by side.
      std::vector<RRECT> asked;
      r.parts = [&](const FillTile&, std::int64_t, std::int64_t, std::int64_t w, std::int64_t h) {
        const auto x = [&](std::int64_t v) { return std::int32_t(v * (w - 1) / 8); };
        const auto y = [&](std::int64_t v) { return std::int32_t(v * (h - 1) / 8); };
        asked = apart ? std::vector<RRECT>{{x(3), y(5), x(5), y(2)},
                                           {x(2), y(8), x(6), y(8)},
                                           {x(4), y(1), x(4), y(1)}}
                      : std::vector<RRECT>{{x(2), y(6), x(4), y(2)}, {x(4) + 1, y(5), x(6), y(3)}};
        return asked;
      };
      const Block parts = BuildTransformedTile(*pattern, r, TestInfo());
      ASSERT_TRUE(parts.tile);
      const FillTile &a = *whole.tile, &b = *parts.tile;
      ASSERT_EQ(b.whole_width, a.whole_width);
      ASSERT_EQ(b.whole_height, a.whole_height);
      const auto w = std::int32_t(a.whole_width), h = std::int32_t(a.whole_height);
      ImageHandle from_whole = GrayTarget(w, h), from_parts = GrayTarget(w, h);
      const std::uint32_t mode = std::uint32_t(kRopCopy) | std::uint32_t(kBlitUseSourceCoverage);
      ASSERT_EQ(RIPStretchBlitInContext(nullptr, from_whole.get(), 0, 0, w, h, nullptr, a.image(), 0, 0, w, h,
                                        nullptr, mode),
                1);
      // Parts apart come as one piece each, parts together as the box around them.
      std::vector<const FillTile*> held;
      for (const std::unique_ptr<FillTile>& piece : b.pieces) held.push_back(piece.get());
      if (held.empty()) held.push_back(&b);
      ASSERT_EQ(held.size(), apart ? asked.size() : 1);
      for (const FillTile* piece : held) {
        _rimage* image = piece->image();
        EXPECT_LT(std::int64_t(image->width) * image->height, a.whole_width * a.whole_height);
        ASSERT_EQ(RIPStretchBlitInContext(nullptr, from_parts.get(), std::int32_t(piece->image_x),
                                          std::int32_t(piece->image_y), image->width, image->height, nullptr,
                                          image, 0, 0, image->width, image->height, nullptr, mode),
                  1);
      }
      std::int64_t differ = 0, painted = 0;
      for (const RRECT& p : asked)
        for (std::int32_t y = p.bottom; y <= p.top; ++y)
          for (std::int32_t x = p.left; x <= p.right; ++x) {
            differ += PixelValue(*from_parts, x, y) != PixelValue(*from_whole, x, y);
            painted += PixelValue(*from_whole, x, y) != 0x090909;
          }
      EXPECT_EQ(differ, 0);
      EXPECT_GT(painted, 0);
    }
  }
}

TEST_F(BitmapFill, APatternBelowAPixelACellPaintsItsColourOverTheChunk) {
  const CLR_COLORSPEC teal = RgbSpec(200, 120, 10);
  ImageHandle pattern(RIPCreateImageEx(kImageRgb24, 64, 64, 0, 0, kImageStorageTiled, &teal, 0));
  const MATRIX tiny{{0.02, 0, 0, 0, 0.02, 0}};
  const RRECT rect{-50, 400, 500, -20};
  Context c(RIPBitmapFillInit(nullptr, pattern.get(), &rect, &tiny, nullptr, 0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->mode, kBitmapFillSolid);
  // The chunk's rectangle lands on target pixels whatever the render state's mapping.
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_EQ(RIPSetMapMode(rs.get(), 1, 1, 3, 3), 1);
  ImageHandle target = GrayTarget(60, 40);
  const POINT offset{480, 390};
  ASSERT_EQ(RIPDrawBitmapFillChunk(rs.get(), target.get(), nullptr, &offset, c.get()), 1);
  const std::uint64_t grey = PixelValue(*target, 59, 39), colour = 0x0A78C8;
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 60; ++x)
      ASSERT_EQ(PixelValue(*target, x, y), x <= 20 && y <= 10 ? colour : grey) << x << "," << y;
}

TEST_F(BitmapFill, LargeFillsDrawInPieces) {
  ImageHandle pattern = RandomImage(kImageRgb24, 64, 64, 21);
  const std::vector<std::uint64_t> pat = AllValues(*pattern);
  // A band wider than a tile image may be, through scratch bands of a row or two.
  {
    const Grid grid{{{1, 0, 0, 0, 1, 0}}};
    const RRECT rect{0, 2, 39999, 0};
    ImageHandle target = RandomImage(kImageRgb24, 40000, 3, 4);
    const std::vector<std::uint64_t> before = AllValues(*target);
    RenderStateHandle rs(RIPCreateRS());
    rs->rop = kRopXor;
    ASSERT_EQ(RIPDrawBitmapFill(rs.get(), target.get(), &rect, pattern.get(), &grid.m, nullptr, 0), 1);
    std::int64_t wrong = 0;
    for (std::int32_t y = 0; y < 3; ++y)
      for (std::int32_t x = 0; x < 40000; ++x)
        wrong += PixelValue(*target, x, y) !=
                 (before[std::size_t(y) * 40000 + x] ^ ModelPixel(pat, 64, 64, grid, x, y));
    EXPECT_EQ(wrong, 0);
  }
  // Smoothed cells too large for one device block are drawn one by one, unsmoothed.
  {
    const Grid grid{{{300, 0, 0.25, 0, 300, 0.75}}};
    const RRECT rect{0, 29999, 29999, 0};
    Context c(RIPBitmapFillInit(nullptr, pattern.get(), &rect, &grid.m, nullptr, kBitmapFillSmooth));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mode, kBitmapFillCells);
    ImageHandle target = GrayTarget(200, 150);
    const POINT offset{9000, 18950};
    ASSERT_EQ(RIPDrawBitmapFillChunk(nullptr, target.get(), nullptr, &offset, c.get()), 1);
    EXPECT_EQ(Mismatches(*target, *pattern, grid, {0, 149, 199, 0}, 0, offset), 0);
  }
}

TEST_F(BitmapFill, BadInputIsRefusedAndWritesNothing) {
  ImageHandle pattern = RandomImage(kImageRgb24, 16, 8, 2);
  ImageHandle target = RandomImage(kImageRgb24, 40, 30, 8);
  const std::vector<std::uint64_t> before = AllValues(*target);
  const RRECT rect{0, 29, 39, 0}, upside_down{0, 0, 39, 29};
  const MATRIX identity{{1, 0, 0, 0, 1, 0}};
  const double nan = std::nan("");
  // A singular matrix that would shrink the pattern below a pixel a cell is a solid fill; any
  // other is refused.
  const MATRIX flat{{0.01, 0.02, 0, 0.02, 0.04, 0}};
  Context solid(RIPBitmapFillInit(nullptr, pattern.get(), &rect, &flat, nullptr, 0));
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->mode, kBitmapFillSolid);
  const MATRIX bad[] = {{{1, 2, 0, 2, 4, 0}},
                        {{0.5, 0, 0, 0, 1e-12, 0}},
                        {{nan, 0, 0, 0, 1, 0}},
                        {{1, 0, INFINITY, 0, 1, 0}},
                        {{1, 0.999999, 0, 1, 1, 0}}};
  for (const MATRIX& m : bad) {
    EXPECT_EQ(RIPBitmapFillInit(nullptr, pattern.get(), &rect, &m, nullptr, 0), nullptr);
    EXPECT_EQ(RIPDrawBitmapFill(nullptr, target.get(), &rect, pattern.get(), &m, nullptr, 0), 0);
  }
  EXPECT_EQ(RIPBitmapFillInit(nullptr, nullptr, &rect, &identity, nullptr, 0), nullptr);
  EXPECT_EQ(RIPBitmapFillInit(nullptr, pattern.get(), nullptr, &identity, nullptr, 0), nullptr);
  EXPECT_EQ(RIPBitmapFillInit(nullptr, pattern.get(), &rect, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(RIPBitmapFillInit(nullptr, pattern.get(), &upside_down, &identity, nullptr, 0), nullptr);
  Context c(RIPBitmapFillInit(nullptr, pattern.get(), &rect, &identity, nullptr, 0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(RIPDrawBitmapFillChunk(nullptr, nullptr, nullptr, nullptr, c.get()), 0);
  EXPECT_EQ(RIPDrawBitmapFillChunk(nullptr, target.get(), nullptr, nullptr, nullptr), 0);
  // A rectangle beside the fill draws nothing and succeeds.
  const RRECT beside{50, 60, 70, 40};
  EXPECT_EQ(RIPDrawBitmapFillChunk(nullptr, target.get(), &beside, nullptr, c.get()), 1);
  EXPECT_EQ(AllValues(*target), before);
  RIPBitmapFillCleanup(nullptr);
}

TEST_F(BitmapFill, StaggersAndFlagsSettleAtTheStart) {
  ImageHandle rgb = RandomImage(kImageRgb24, 16, 8, 1), bw = RandomImage(kImageBlackWhite1, 16, 8, 1);
  const RRECT rect{0, 99, 99, 0};
  const MATRIX identity{{1, 0, 0, 0, 1, 0}};
  struct Case {
    double percent;
    std::uint32_t flags;
    double share;
  };
  const Case cases[] = {{150, kBitmapFillStaggerRows, 0.5},
                        {-25, kBitmapFillStaggerRows, 0.75},
                        {-100, kBitmapFillStaggerColumns, 1.0},
                        {150, kBitmapFillStaggerRows | kBitmapFillMirrorX, 0.75},
                        {40, kBitmapFillMirrorX, 0}};
  for (const Case& k : cases) {
    Context c(RIPBitmapFillInit(nullptr, rgb.get(), &rect, &identity, &k.percent, k.flags));
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->stagger, k.share) << k.percent << " " << k.flags;
  }
  Context on_rgb(RIPBitmapFillInit(nullptr, rgb.get(), &rect, &identity, nullptr, kBitmapFillThresholdBW));
  Context on_bw(RIPBitmapFillInit(nullptr, bw.get(), &rect, &identity, nullptr, kBitmapFillThresholdBW));
  ASSERT_TRUE(on_rgb && on_bw);
  EXPECT_EQ(on_rgb->flags, 0u);
  EXPECT_FALSE(on_rgb->smooth_resampling);
  EXPECT_EQ(on_bw->flags, std::uint32_t(kBitmapFillThresholdBW));
  EXPECT_TRUE(on_bw->smooth_resampling);
}

TEST(PatternGeometry, CellsBudgetsAndStaggers) {
  const CellRange range = GetCellRange({0, 9, 9, 0}, {-1, 25, 20, -15});
  EXPECT_EQ(range.first_column, -1);
  EXPECT_EQ(range.columns, 4);
  EXPECT_EQ(range.first_row, -2);
  EXPECT_EQ(range.rows, 5);
  for (const auto& [n, budget] : {std::pair{16, 16}, {17, 5}, {256, 16}, {257, 7}, {0, 0}})
    EXPECT_EQ(CellBudget(std::uint64_t(n)), budget) << n;
  Point2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  ASSERT_TRUE(InflateQuadrilateral(square, 1));
  const RRECT grown = PointsBoundsRect(square, 4);
  EXPECT_EQ(std::vector<std::int32_t>({grown.left, grown.top, grown.right, grown.bottom}),
            std::vector<std::int32_t>({-1, 2, 2, -1}));
  // Sub-blocks: about as tall as wide in pixels, whole mirror periods, or every row of a block
  // whose stagger lies between pixels.
  struct Split {
    std::int64_t rows, columns;
    std::int32_t budget, w, h;
    bool mirror_x;
    WholeLines whole;
    std::int64_t a, b;
  };
  for (const Split& k : {Split{16, 16, 16, 8, 8, false, WholeLines::kNone, 4, 4},
                         Split{4, 4, 16, 8, 8, false, WholeLines::kNone, 4, 4},
                         Split{16, 16, 16, 16, 4, false, WholeLines::kNone, 6, 2},
                         Split{8, 16, 16, 8, 8, true, WholeLines::kNone, 3, 4},
                         Split{16, 12, 9, 8, 8, false, WholeLines::kRows, 16, 2},
                         Split{16, 12, 9, 8, 8, false, WholeLines::kColumns, 2, 12}}) {
    const SubBlock sub = SplitTileCounts(k.rows, k.columns, k.budget, k.w, k.h, k.mirror_x, false, k.whole);
    EXPECT_EQ(std::pair(sub.rows, sub.columns), std::pair(k.a, k.b)) << k.rows << "x" << k.columns;
    EXPECT_EQ(sub.split, k.a < k.rows || k.b < k.columns);
  }
  // A stagger of 0.35 cells of 16 pixels rounds rows 3 and 4 of a block in opposite ways, 0.6
  // pixels apart (0.8 up to 1, 6.4 down to 6); at twice the size (1.6 to 2, 12.8 to 13) the
  // errors lie within half a pixel of each other.
  const GridStagger rows35{true, false, 0.35, false, false}, quarter{true, false, 0.25, false, false};
  EXPECT_EQ(GetStaggerRepeats(4, 3, 16, 16, &rows35).x, 2);
  EXPECT_EQ(GetStaggerRepeats(4, 3, 16, 16, &rows35).y, 1);
  EXPECT_EQ(GetStaggerRepeats(4, 3, 16, 16, &quarter).x, 1);
  EXPECT_EQ(GetStaggerRepeats(4, 3, 16, 16, nullptr).x, 1);
  // Rows of a grid staggered by a quarter: the fraction of a negative row is brought into one cell.
  const GridStagger g{true, false, 0.25, false, false};
  GridWalk walk(-1, 0, 6, 1, &g, false);
  GridCell cell;
  for (const double shift : {0.75, 0.0, 0.25, 0.5, 0.75, 0.0}) {
    ASSERT_TRUE(walk.Next(cell));
    EXPECT_EQ(cell.shift, shift) << cell.row;
  }
  EXPECT_FALSE(walk.Next(cell));
}

}  // namespace
}  // namespace rip::test
