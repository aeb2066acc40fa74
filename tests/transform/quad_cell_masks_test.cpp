// The plain pass's cell masks, in lanes, against a model that tests every box pixel with the
// four line values stepped along its box row. The row lines are put on pixel rows, a hair off
// them, sloped across the run and crossing, so that both the road that settles a run's row lines
// once and the one that tests every pixel are reached, at both lane widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/processor.h"
#include "transform/quad_cells.h"

namespace rip {
namespace {

struct Line {
  float a, b, c;
};

// A run of cells side by side on one source row: column line k at x = spacing k + offset,
// leaning a little; boxes two rows tall from row 6, three rows tall every fifth cell, one cell
// not drawn and one box too wide for the lanes. The cells past the end are drawn too where the
// run is part of a longer row.
struct CellRun {
  std::vector<float> a, b, c;
  std::vector<std::int32_t> left, bottom, right, top, draw;
  std::int32_t reach[4];

  explicit CellRun(std::size_t count, double spacing = 0.9, double offset = 0.3, bool longer_row = false) {
    const std::size_t room = count + 1 + kRowLaneRoom;
    for (std::size_t k = 0; k < room; ++k) {
      a.push_back(1.0f), b.push_back(-0.01f * float(k % 7)),
          c.push_back(-(float(spacing) * float(k) + float(offset)));
    }
    reach[0] = reach[1] = INT32_MAX, reach[2] = reach[3] = INT32_MIN;
    for (std::size_t i = 0; i < count + kRowLaneRoom; ++i) {
      const auto x = std::int32_t(std::floor(spacing * double(i) + offset));
      left.push_back(x), right.push_back(std::int32_t(std::floor(spacing * double(i + 1) + offset + 0.125)));
      bottom.push_back(6), top.push_back(i % 5 == 3 ? 8 : 7);
      draw.push_back((i < count || longer_row) && i != 4);
      if (i == 9) right.back() = x + 3;
      if (i < count && draw.back()) {
        reach[0] = std::min(reach[0], left.back()), reach[1] = std::min(reach[1], bottom.back());
        reach[2] = std::max(reach[2], right.back()), reach[3] = std::max(reach[3], top.back());
      }
    }
  }
  CellRow Row(const Line& lower, const Line& upper, const std::int32_t* run_reach) const {
    return CellRow{{lower.a, lower.b, lower.c},
                   {upper.a, upper.b, upper.c},
                   a.data(),
                   b.data(),
                   c.data(),
                   left.data(),
                   bottom.data(),
                   right.data(),
                   top.data(),
                   draw.data(),
                   run_reach};
  }
};

// The mask of cell i: every pixel of its box tested, each box row's values started afresh at
// its left and stepped by a.
std::int32_t ModelMask(const CellRun& run, const Line& lower, const Line& upper, std::size_t i) {
  if (!run.draw[i]) return 0;
  const std::int32_t wide = run.right[i] - run.left[i], tall = run.top[i] - run.bottom[i];
  if (wide >= kCellBoxSide || tall >= kCellBoxSide) return kCellBoxLarge;
  const Line lines[4] = {
      lower, upper, {run.a[i], run.b[i], run.c[i]}, {run.a[i + 1], run.b[i + 1], run.c[i + 1]}};
  std::int32_t mask = 0;
  for (std::int32_t dy = 0; dy <= tall; ++dy) {
    float v[4];
    for (int k = 0; k < 4; ++k) {
      const float ax = lines[k].a * float(run.left[i]), by = lines[k].b * float(run.bottom[i] + dy);
      v[k] = ax + by + lines[k].c;
    }
    for (std::int32_t dx = 0; dx <= wide; ++dx) {
      const bool rows = !((v[0] > 0 && v[1] > 0) || (v[0] < 0 && v[1] < 0));
      const bool columns = !((v[2] > 0 && v[3] > 0) || (v[2] < 0 && v[3] < 0));
      if (rows && columns) mask |= CellBit(dx, dy);
      for (int k = 0; k < 4; ++k) v[k] += lines[k].a;
    }
  }
  return mask;
}

// A level line through row y that misses it by the rounding of b y alone: its value there is
// exactly 0 in single precision and not 0 in exact arithmetic.
Line OnRow(float b, float y) { return {0.0f, b, -(b * y)}; }
// A line of slope `rise` a pixel through (0, y), its values on the plain side of the row line
// whose b is `b` where the two signs of b agree.
Line Through(float rise, float b, float y) { return {-rise * b, b, -(b * y)}; }

struct Case {
  const char* name;
  Line lower, upper;
};

// Row lines on pixel rows, a hair off them, a row or two apart or none, sloped and crossing.
const Case kCases[] = {
    {"on row 7, the other line above", OnRow(1.1f, 7.0f), Through(0, 1.1f, 7.6f)},
    {"on row 7, the other line below", OnRow(1.1f, 7.0f), Through(0, 1.1f, 6.4f)},
    {"on row 7 falling, the other above", OnRow(-1.3f, 7.0f), Through(0, -1.3f, 7.6f)},
    {"on row 7 falling, the other below", OnRow(-1.3f, 7.0f), Through(0, -1.3f, 6.4f)},
    {"on rows 7 and 8", OnRow(1.7f, 7.0f), OnRow(1.7f, 8.0f)},
    {"one row between", Through(0, 1, 6.5f), Through(0, 1, 7.5f)},
    {"two rows between", Through(0, 1, 6.5f), Through(0, 1, 8.5f)},
    {"no row between", Through(0, 1, 7.2f), Through(0, 1, 7.8f)},
    {"upside down", Through(0, -1, 8.5f), Through(0, -1, 6.5f)},
    {"a hair above row 7", Through(0, 3.3f, 7.0000005f), Through(0, 3.3f, 8.3f)},
    {"sloped, clear of rows", Through(0.001f, 1, 6.6f), Through(0.001f, 1, 7.4f)},
    {"sloped across row 7", Through(0.02f, 1, 6.8f), Through(0.02f, 1, 7.7f)},
    {"sloped onto row 7", Through(1e-6f, 1.9f, 7.0f), Through(1e-6f, 1.9f, 8.2f)},
    {"crossing", Through(0.05f, 1, 6.0f), Through(-0.05f, 1, 9.0f)},
    {"one row between, the row lines on row 8", Through(0, 1, 7.5f), Through(0, 1, 8.5f)},
};

const QuadRowKernels* const kPaths[] = {&kSse2QuadRowKernels,
                                        ProcessorHasAvx2() ? &kAvx2QuadRowKernels : nullptr};

TEST(QuadCellMasksTest, MasksMatchTheModelWhereRowLinesLieOnAndNearPixelRows) {
  for (const std::size_t count : {std::size_t{64}, std::size_t{13}}) {
    const CellRun run(count);
    // The reach as the boxes gather it, and as a row whose boxes were not made in lanes has it.
    const std::int32_t unmade[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    for (const std::int32_t* reach : {static_cast<const std::int32_t*>(run.reach), unmade}) {
      for (const Case& one : kCases) {
        for (const QuadRowKernels* path : kPaths) {
          if (!path) continue;
          std::vector<std::int32_t> mask(count + kRowLaneRoom, -1);
          path->masks(run.Row(one.lower, one.upper, reach), count, mask.data());
          for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(mask[i], ModelMask(run, one.lower, one.upper, i))
                << one.name << ", cell " << i << " of " << count << (reach == unmade ? ", unmade" : "")
                << (path == &kSse2QuadRowKernels ? ", SSE2" : ", AVX2");
          }
        }
      }
    }
  }
}

// One entry of the writer's list (transform/quad_cells.h).
struct Entry {
  std::int32_t cell, low, high;
};

// The writer's list from the cells' masks: each cell with a pixel in its order, placed where its
// box lies in the tile and it has one or two pixels, at the byte offsets of its lowest and
// highest pixel worked from the box's corner.
std::vector<Entry> ModelList(const CellRun& run, const std::vector<std::int32_t>& mask, std::size_t count,
                             const CellTile& tile) {
  std::vector<Entry> list;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t m = mask[i];
    if (m == 0) continue;
    const bool inside = run.left[i] >= tile.left && run.right[i] <= tile.right &&
                        run.bottom[i] >= tile.bottom && run.top[i] <= tile.top;
    if (m == kCellBoxLarge || std::popcount(std::uint32_t(m)) > 2 || !inside) {
      list.push_back({std::int32_t(i), kCellOther, 0});
      continue;
    }
    auto offset = [&](int bit) {
      const std::int64_t y = run.bottom[i] + bit / 4 - tile.bottom, x = run.left[i] + bit % 4 - tile.left;
      return std::int32_t(y * tile.stride + x * tile.bytes);
    };
    list.push_back({std::int32_t(i), offset(std::countr_zero(std::uint32_t(m))),
                    offset(31 - std::countl_zero(std::uint32_t(m)))});
  }
  return list;
}

// The writer's list, from the masks and the places in one pass and from the places of the
// model's masks, against the model's list: in tiles that hold every box, that cut the run's
// columns and rows, that cut it on one side only (left, right, top, bottom), and none.
TEST(QuadCellMasksTest, ListsOfCellsMatchTheModelInEveryTile) {
  const CellTile tiles[] = {{-5, 0, 200, 20, 1000, 3}, {10, 0, 40, 7, 512, 4},   {3, 0, 200, 20, 1000, 3},
                            {-5, 0, 25, 20, 1000, 3},  {-5, 0, 200, 7, 1000, 3}, {-5, 7, 200, 20, 1000, 3},
                            LanesTile(nullptr, 3)};
  struct Shape {
    double spacing, offset;
  };
  // Cells under a pixel wide; a little over two, whose boxes' first pixel lies outside; two and a
  // half, whose rows hold three pixels.
  const Shape shapes[] = {{0.9, 0.3}, {2.2, 0.3}, {2.5, 0.0}};
  for (const std::size_t count : {std::size_t{64}, std::size_t{13}}) {
    for (const Shape& shape : shapes) {
      const CellRun run(count, shape.spacing, shape.offset, true);
      for (const Case& one : kCases) {
        const CellRow row = run.Row(one.lower, one.upper, run.reach);
        std::vector<std::int32_t> model_mask(count);
        for (std::size_t i = 0; i < count; ++i) model_mask[i] = ModelMask(run, one.lower, one.upper, i);
        for (const CellTile& tile : tiles) {
          const std::vector<Entry> expected = ModelList(run, model_mask, count, tile);
          for (const QuadRowKernels* path : kPaths) {
            if (!path) continue;
            const auto where = [&] {
              return testing::Message()
                     << one.name << ", " << count << " cells, tile left " << tile.left << " top " << tile.top
                     << (path == &kSse2QuadRowKernels ? ", SSE2" : ", AVX2");
            };
            std::vector<std::int32_t> mask(count + kRowLaneRoom, -1), cell(count + kRowLaneRoom, -1),
                low(count + kRowLaneRoom), high(count + kRowLaneRoom);
            const std::size_t fused =
                path->masks_places(row, count, tile, mask.data(), cell.data(), low.data(), high.data());
            for (std::size_t i = 0; i < count; ++i)
              EXPECT_EQ(mask[i], model_mask[i]) << where() << ", cell " << i;
            // As the writer reads them: every entry's cell and kind, a placed one's two offsets.
            auto expect_list = [&](std::size_t listed, const char* road) {
              ASSERT_EQ(listed, expected.size()) << where() << ", " << road;
              for (std::size_t k = 0; k < listed; ++k) {
                EXPECT_EQ(cell[k], expected[k].cell) << where() << ", " << road << ", entry " << k;
                EXPECT_EQ(low[k], expected[k].low) << where() << ", " << road << ", entry " << k;
                if (expected[k].low >= 0) {
                  EXPECT_EQ(high[k], expected[k].high) << where() << ", " << road;
                }
              }
            };
            expect_list(fused, "one pass");
            model_mask.resize(count + kRowLaneRoom);
            const std::size_t placed =
                path->places(model_mask.data(), run.left.data(), run.bottom.data(), run.right.data(),
                             run.top.data(), count, tile, cell.data(), low.data(), high.data());
            model_mask.resize(count);
            expect_list(placed, "places");
          }
        }
      }
    }
  }
}

// The rows a line's truncated crossings reach, which let a row that draws nothing in the target
// be left before its boxes are made: the least truncated y and the greatest y truncated an eighth
// further on, against each crossing worked by the plain steps. The lanes past the end cross
// nothing (parallel lines) and must not count: the rows lie above 0 on one line and below it on
// the other, so that such a lane counted as 0 shows, and a run of 13 has such lanes.
TEST(QuadCellMasksTest, CrossingsBoundTheRowsOfTheirTruncatedY) {
  const Line rows[] = {{-0.37f, 1.0f, -41.3f}, {0.21f, 1.0f, 29.6f}};
  for (const std::size_t count : {std::size_t{13}, std::size_t{64}}) {
    std::vector<float> a(count + kRowLaneRoom), b(count + kRowLaneRoom), c(count + kRowLaneRoom);
    for (std::size_t k = 0; k < count; ++k)
      a[k] = 1.0f, b[k] = -0.01f * float(k % 7), c[k] = -(0.9f * float(k) + 0.3f);
    for (const Line& row : rows) {
      std::int32_t least = INT32_MAX, greatest = INT32_MIN;
      for (std::size_t k = 0; k < count; ++k) {
        const float d = a[k] * row.b - row.a * b[k];
        const float y = (c[k] * row.a - row.c * a[k]) / d;
        least = std::min(least, std::int32_t(y)), greatest = std::max(greatest, std::int32_t(y + 0.125f));
      }
      for (const QuadRowKernels* path : kPaths) {
        if (!path) continue;
        std::vector<std::int32_t> met(count + kRowLaneRoom), t[5];
        for (std::vector<std::int32_t>& one : t) one.resize(count + kRowLaneRoom);
        std::int32_t* const into[5] = {t[0].data(), t[1].data(), t[2].data(), t[3].data(), t[4].data()};
        std::int32_t bounds[2] = {};
        EXPECT_TRUE(path->cross_truncated(a.data(), b.data(), c.data(), row.a, row.b, row.c, count,
                                          met.data(), into, bounds));
        EXPECT_EQ(bounds[0], least) << "count " << count << ", row c " << row.c;
        EXPECT_EQ(bounds[1], greatest) << "count " << count << ", row c " << row.c;
      }
    }
  }
}

}  // namespace
}  // namespace rip
