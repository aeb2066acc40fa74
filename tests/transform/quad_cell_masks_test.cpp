// The plain pass's cell masks, in lanes, against a model that tests every box pixel with the
// four line values stepped along its box row. The row lines are put on pixel rows, a hair off
// them, sloped across the run and crossing, so that both the road that settles a run's row lines
// once and the one that tests every pixel are reached, at both lane widths.
#include <gtest/gtest.h>

#include <algorithm>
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

// A run of cells side by side on one source row: column line k at x = 0.9 k + 0.3, leaning a
// little; boxes two rows tall from row 6, three rows tall every fifth cell, one cell not drawn
// and one box too wide for the lanes.
struct CellRun {
  std::vector<float> a, b, c;
  std::vector<std::int32_t> left, bottom, right, top, draw;
  std::int32_t reach[4];

  explicit CellRun(std::size_t count) {
    const std::size_t room = count + 1 + kRowLaneRoom;
    for (std::size_t k = 0; k < room; ++k) {
      a.push_back(1.0f), b.push_back(-0.01f * float(k % 7)), c.push_back(-(0.9f * float(k) + 0.3f));
    }
    reach[0] = reach[1] = INT32_MAX, reach[2] = reach[3] = INT32_MIN;
    for (std::size_t i = 0; i < count + kRowLaneRoom; ++i) {
      const auto x = std::int32_t(std::floor(0.9 * double(i) + 0.3));
      left.push_back(x), right.push_back(std::int32_t(std::floor(0.9 * double(i + 1) + 0.425)));
      bottom.push_back(6), top.push_back(i % 5 == 3 ? 8 : 7);
      draw.push_back(i < count && i != 4);
      if (i == 9) right.back() = x + 3;
      if (draw.back()) {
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

TEST(QuadCellMasksTest, MasksMatchTheModelWhereRowLinesLieOnAndNearPixelRows) {
  struct Case {
    const char* name;
    Line lower, upper;
  };
  const Case cases[] = {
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
  };
  const QuadRowKernels* paths[] = {&kSse2QuadRowKernels, ProcessorHasAvx2() ? &kAvx2QuadRowKernels : nullptr};
  for (const std::size_t count : {std::size_t{64}, std::size_t{13}}) {
    const CellRun run(count);
    // The reach as the boxes gather it, and as a row whose boxes were not made in lanes has it.
    const std::int32_t unmade[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    for (const std::int32_t* reach : {static_cast<const std::int32_t*>(run.reach), unmade}) {
      for (const Case& one : cases) {
        for (const QuadRowKernels* path : paths) {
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

}  // namespace
}  // namespace rip
