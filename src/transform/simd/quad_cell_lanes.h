// Which pixels of a cell's box the plain pass writes, for a run of cells side by side in the
// compiler's vector lanes, one cell a lane. Each lane does a pixel's plain single-precision steps
// in their plain order (a box row's first value a x + b y + c, then one addition of a a pixel),
// so a lane decides as the single value does. Included by the baseline unit and the AVX2 unit;
// everything here has internal linkage, so that the linker never hands one unit's code to the
// other.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "transform/quad_cells.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

template <class F, class I, class U>
struct CellLanes {
  static constexpr std::size_t kLanes = sizeof(F) / sizeof(float);

  static F Load(const float* from) {
    F v;
    std::memcpy(&v, from, sizeof v);
    return v;
  }
  static I Load(const std::int32_t* from) {
    I v;
    std::memcpy(&v, from, sizeof v);
    return v;
  }

  static F Min(F a, F b) { return a < b ? a : b; }
  static F Max(F a, F b) { return a > b ? a : b; }

  // 0, 1, 2, ... lane by lane.
  static I LaneNumbers() {
    I lanes{};
    for (std::size_t k = 0; k < kLanes; ++k) lanes[k] = std::int32_t(k);
    return lanes;
  }

  // The index of each lane's highest bit, for values from 1 to 2^24, which convert to a float
  // exactly.
  static I HighestBit(I v) { return (std::bit_cast<I>(__builtin_convertvector(v, F)) >> 23) - 127; }

  // The writer's list for cells 0 .. count - 1 in `tile` (transform/quad_cells.h). Offsets are
  // worked in unsigned lanes: a cell beyond the tile wraps harmlessly, and is not placed.
  static std::size_t Places(const std::int32_t* mask, const std::int32_t* left, const std::int32_t* bottom,
                            const std::int32_t* right, const std::int32_t* top, std::size_t count,
                            const CellTile& tile, std::int32_t* cell, std::int32_t* low, std::int32_t* high) {
    const U stride = U{} + std::uint32_t(tile.stride), bytes = U{} + std::uint32_t(tile.bytes);
    const I tile_left = I{} + tile.left, tile_bottom = I{} + tile.bottom, tile_right = I{} + tile.right,
            tile_top = I{} + tile.top;
    std::size_t listed = 0;
    for (std::size_t i = 0; i < count; i += kLanes) {
      const I m = Load(mask + i), l = Load(left + i), b = Load(bottom + i);
      const I pixels = m & kCellPixelBits;
      const I some = pixels | ((pixels == 0) & 1);  // an empty cell stands for its first pixel
      const I rest = some & (some - 1);             // less the lowest pixel
      const I lo = HighestBit(some & -some), hi = HighestBit(some);
      const I outside =
          (tile_left > l) | (Load(right + i) > tile_right) | (tile_bottom > b) | (Load(top + i) > tile_top);
      const I other = (m == kCellBoxLarge) | ((rest & (rest - 1)) != 0) | outside;
      const U first = (__builtin_convertvector(b - tile_bottom, U)) * stride +
                      (__builtin_convertvector(l - tile_left, U)) * bytes;
      const U at_low =
          first + __builtin_convertvector(lo >> 2, U) * stride + __builtin_convertvector(lo & 3, U) * bytes;
      const U at_high =
          first + __builtin_convertvector(hi >> 2, U) * stride + __builtin_convertvector(hi & 3, U) * bytes;
      const I placed_low = other ? I{} + kCellOther : __builtin_convertvector(at_low, I);
      listed =
          Append(m != 0, i, count, placed_low, __builtin_convertvector(at_high, I), cell, low, high, listed);
    }
    return listed;
  }

  // The lanes of cells i .. i + kLanes - 1 where `keep` is set, up to cell count - 1, appended in
  // their order to the writer's list at `listed` (whole lanes are written there); the list's new
  // length.
  static std::size_t Append(I keep, std::size_t i, std::size_t count, I at_low, I at_high, std::int32_t* cell,
                            std::int32_t* low, std::int32_t* high, std::size_t listed) {
    const I index = LaneNumbers() + std::int32_t(i);
    keep &= index < std::int32_t(count);
#ifdef __AVX2__
    if constexpr (kLanes == 8) {
      // Each mask of kept lanes has its kept lanes' numbers packed four bits each, lowest first.
      static constexpr auto kOrder = [] {
        std::array<std::uint32_t, 256> order{};
        for (std::uint32_t bits = 0; bits < 256; ++bits) {
          int at = 0;
          for (std::uint32_t k = 0; k < 8; ++k)
            if (bits >> k & 1) order[bits] |= k << (4 * at++);
        }
        return order;
      }();
      const auto bits = std::uint32_t(_mm256_movemask_ps(std::bit_cast<__m256>(keep)));
      const __m256i order =
          _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(std::int32_t(kOrder[bits])),
                                             _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)),
                           _mm256_set1_epi32(7));
      const __m256i lanes[3] = {std::bit_cast<__m256i>(index), std::bit_cast<__m256i>(at_low),
                                std::bit_cast<__m256i>(at_high)};
      std::int32_t* const into[3] = {cell, low, high};
      for (int j = 0; j < 3; ++j) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(into[j] + listed),
                            _mm256_permutevar8x32_epi32(lanes[j], order));
      }
      return listed + std::size_t(std::popcount(bits));
    }
#endif
    for (std::size_t k = 0; k < kLanes; ++k) {
      cell[listed] = index[k], low[listed] = at_low[k], high[listed] = at_high[k];
      listed += std::size_t(keep[k] & 1);
    }
    return listed;
  }

  // The masks of cells 0 .. count - 1; reads and writes up to whole lanes past the end. Where the
  // run's row lines are settled (below), only the column lines are tested, on the rows between
  // the row lines; elsewhere every pixel is tested against all four.
  static void Masks(const CellRow& row, std::size_t count, std::int32_t* mask) {
    std::int32_t rows[kSettledRows];
    int settled = 0;
    if (SettleRows(row, rows, settled)) {
      MasksBetweenRows(row, count, rows, settled, mask);
    } else {
      MasksPixelByPixel(row, count, mask);
    }
  }

  // The most destination rows a run's boxes may span for its row lines to be settled.
  static constexpr std::int32_t kSettledRows = 8;

  // A row line over a run's columns x0 .. x1 and rows y0 .. y1 (all under 2^24 in magnitude),
  // for the sign that every stepped value of it takes on each of those rows. A stepped value
  // rounds a x, b y, their sum, the sum with c and then each of at most two steps of a: six
  // roundings, each within 2^-24 of a value no greater than |a| (|x| + 2) + |b y| + |c|. The
  // exact value is linear along a row, so where it lies further from 0 than that at both ends,
  // every stepped value on the row has its sign and is not 0. The ends are worked in double
  // precision, where the products are exact and the sums lose far less than the bound.
  struct SettledLine {
    double at_x0, at_x1, b, bound;

    SettledLine(const float (&line)[3], std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
      const double a = line[0], c = line[2];
      b = line[1];
      const double most_x = std::max(std::abs(double(x0)), std::abs(double(x1))) + 2;
      const double most_y = std::max(std::abs(double(y0)), std::abs(double(y1)));
      const double reach = std::abs(a) * most_x + std::abs(b) * most_y + std::abs(c);
      at_x0 = a * x0 + c, at_x1 = a * x1 + c;
      bound = reach < 0x1p100 ? reach * 0x1p-20 + 0x1p-100 : std::numeric_limits<double>::infinity();
    }
    // 1 or -1 on row y, or 0 where the line may come too near it.
    int SignOn(std::int32_t y) const {
      const double v0 = at_x0 + b * y, v1 = at_x1 + b * y;
      if (v0 > bound && v1 > bound) return 1;
      if (v0 < -bound && v1 < -bound) return -1;
      return 0;
    }
  };

  // Settles a run's row lines: true where, on every destination row its drawn boxes reach, each
  // row line keeps one sign across the boxes' columns. A pixel of such a row lies between the row
  // lines exactly where the two signs differ, whichever cell tests it, so the rows between
  // (`rows`, `settled` of them) are the only ones the column lines need test.
  static bool SettleRows(const CellRow& row, std::int32_t (&rows)[kSettledRows], int& settled) {
    const std::int32_t left = row.reach[0], bottom = row.reach[1], right = row.reach[2], top = row.reach[3];
    settled = 0;
    if (left > right) return true;  // no box drawn
    constexpr std::int32_t kExact = (1 << 24) - 1;
    if (left < -kExact || right > kExact || bottom < -kExact || top > kExact) return false;
    if (top - bottom >= kSettledRows) return false;
    const SettledLine lower(row.lower, left, right, bottom, top), upper(row.upper, left, right, bottom, top);
    for (std::int32_t y = bottom; y <= top; ++y) {
      const int below = lower.SignOn(y), above = upper.SignOn(y);
      if (below == 0 || above == 0) return false;
      if (below != above) rows[settled++] = y;
    }
    return true;
  }

  // The masks where the row lines are settled: each of the rows between them tested against the
  // column lines alone, from each cell's box left, as the pixel-by-pixel road does on that row.
  // A run's cells are about a pixel tall where this pays, and nearly every run has one such
  // row, which has a loop of its own.
  static void MasksBetweenRows(const CellRow& row, std::size_t count,
                               const std::int32_t (&rows)[kSettledRows], int settled, std::int32_t* mask) {
    for (std::size_t i = 0; i < count; i += kLanes) {
      const I left = Load(row.left + i), bottom = Load(row.bottom + i);
      const I wide = Load(row.right + i) - left, tall = Load(row.top + i) - bottom;
      const I draw = Load(row.draw + i) != 0;
      const I columns = 1 | ((wide >= 1) & 2) | ((wide >= 2) & 4);
      I bits{};
      if (settled == 1) {
        bits = RowBits(row, i, left, rows[0] - bottom, rows[0], columns, tall);
      } else {
        for (int r = 0; r < settled; ++r) {
          const I dy = rows[r] - bottom;
          if (AnyLane(draw & (dy >= 0) & (dy <= tall)))
            bits |= RowBits(row, i, left, dy, rows[r], columns, tall);
        }
      }
      const I big = (wide >= kCellBoxSide) | (tall >= kCellBoxSide);
      const I out = draw & (big ? I{} + kCellBoxLarge : bits);
      std::memcpy(mask + i, &out, sizeof out);
    }
  }

  // The bits of destination row y, box row dy of each cell, that lie between the column lines
  // of cells i .. i + kLanes - 1 within each box's `columns` (none where the box misses the row).
  static I RowBits(const CellRow& row, std::size_t i, I left, I dy, std::int32_t y, I columns, I tall) {
    const I line = ColumnBits(row, i, left, y) & columns & (dy <= tall);
    return ((dy == 0) & line) | ((dy == 1) & (line << 4)) | ((dy == 2) & (line << 8));
  }

  // Bit dx of each lane: whether pixel (left + dx, y), dx < kCellBoxSide, lies between the
  // column lines of cells i .. i + kLanes - 1.
  static I ColumnBits(const CellRow& row, std::size_t i, I left, std::int32_t y) {
    const F left_a = Load(row.column_a + i), right_a = Load(row.column_a + i + 1);
    const F fx = __builtin_convertvector(left, F), fy = F{} + float(y);
    F le = left_a * fx + Load(row.column_b + i) * fy + Load(row.column_c + i);
    F ri = right_a * fx + Load(row.column_b + i + 1) * fy + Load(row.column_c + i + 1);
    const F zero{};
    I line{};
    for (int dx = 0; dx < kCellBoxSide; ++dx) {
      line |= (Min(le, ri) <= zero) & (Max(le, ri) >= zero) & (I{} + CellBit(dx, 0));
      le += left_a, ri += right_a;
    }
    return line;
  }

  // The masks and the writer's list of cells 0 .. count - 1 (what Masks and then Places give)
  // in one pass where it pays: where a run's row lines are settled with one row between them, as
  // they are in nearly every run where cells are about a pixel, every pixel of the run lies on
  // that row, and a cell's two places follow from its bits on it without a pass of their own.
  static std::size_t MasksPlaces(const CellRow& row, std::size_t count, const CellTile& tile,
                                 std::int32_t* mask, std::int32_t* cell, std::int32_t* low,
                                 std::int32_t* high) {
    std::int32_t rows[kSettledRows];
    int settled = 0;
    if (!SettleRows(row, rows, settled)) {
      MasksPixelByPixel(row, count, mask);
    } else if (settled == 1) {
      // Where every drawn box lies in the tile, as it does but for runs that cross a tile's edge,
      // no cell need be tested against it.
      const std::int32_t* const reach = row.reach;
      const bool in_tile =
          reach[0] >= tile.left && reach[2] <= tile.right && reach[1] >= tile.bottom && reach[3] <= tile.top;
      return in_tile ? MasksPlacesOnRow<true>(row, count, rows[0], tile, mask, cell, low, high)
                     : MasksPlacesOnRow<false>(row, count, rows[0], tile, mask, cell, low, high);
    } else {
      MasksBetweenRows(row, count, rows, settled, mask);
    }
    return Places(mask, row.left, row.bottom, row.right, row.top, count, tile, cell, low, high);
  }

  // MasksPlaces where destination row y is the one row between the settled row lines. A cell's
  // bits on the row are those of its box row y - bottom; the lowest and highest of them give its
  // two places on the row, as Places has them. `kInTile` where every drawn box lies in the tile.
  template <bool kInTile>
  static std::size_t MasksPlacesOnRow(const CellRow& row, std::size_t count, std::int32_t y,
                                      const CellTile& tile, std::int32_t* mask, std::int32_t* cell,
                                      std::int32_t* low, std::int32_t* high) {
    const CellRow r = row;  // in a local: the stores could otherwise alias its pointers
    const I bytes = I{} + tile.bytes, at_y = I{} + y;
    const I tile_left = I{} + tile.left, tile_bottom = I{} + tile.bottom, tile_right = I{} + tile.right,
            tile_top = I{} + tile.top;
    const U on_row = U{} + (std::uint32_t(y) - std::uint32_t(tile.bottom)) * std::uint32_t(tile.stride);
#ifdef __AVX2__
    // The byte offsets along the row of the lowest and the highest of a row's bits, by the bits.
    const __m256i lowest = _mm256_setr_epi32(0, 0, 1, 0, 2, 0, 1, 0),
                  highest = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 2, 2);
    const __m256i lowest_bytes = _mm256_mullo_epi32(lowest, _mm256_set1_epi32(tile.bytes)),
                  highest_bytes = _mm256_mullo_epi32(highest, _mm256_set1_epi32(tile.bytes));
#endif
    std::size_t listed = 0;
    for (std::size_t i = 0; i < count; i += kLanes) {
      const I left = Load(r.left + i), bottom = Load(r.bottom + i);
      const I right = Load(r.right + i), top = Load(r.top + i);
      const I wide = right - left, tall = top - bottom, dy = at_y - bottom;
      const I draw = Load(r.draw + i) != 0;
      const I columns = 1 | ((wide > 0) & 2) | ((wide > 1) & 4);
      const I line = ColumnBits(r, i, left, y) & columns & ~((bottom > at_y) | (at_y > top));
      const I big = (wide > kCellBoxSide - 1) | (tall > kCellBoxSide - 1);
      I bits, lo, hi;
#ifdef __AVX2__
      if constexpr (kLanes == 8) {
        // The row's bits are 0 where dy is not 0, 1 or 2 in a small box; dy & 3 keeps the shift
        // in range where the box is large.
        bits = line << ((dy & 3) << 2);
        const __m256i by = std::bit_cast<__m256i>(line);
        lo = std::bit_cast<I>(_mm256_permutevar8x32_epi32(lowest_bytes, by));
        hi = std::bit_cast<I>(_mm256_permutevar8x32_epi32(highest_bytes, by));
      } else
#endif
      {
        bits = ((dy == 0) & line) | ((dy == 1) & (line << 4)) | ((dy == 2) & (line << 8));
        // The lowest pixel is the first of the row's bits (dx 0, 1 or 2), the highest the last.
        lo = (((line & 1) == 0) & bytes) + (((line & 3) == 0) & bytes);
        hi = (((line & 6) != 0) & bytes) + (((line & 4) != 0) & bytes);
      }
      const I m = draw & (big ? I{} + kCellBoxLarge : bits);
      std::memcpy(mask + i, &m, sizeof m);
      const U first =
          on_row + __builtin_convertvector(left - tile_left, U) * __builtin_convertvector(bytes, U);
      I other = big | (line == 7);
      if constexpr (!kInTile)
        other |= (tile_left > left) | (right > tile_right) | (tile_bottom > bottom) | (top > tile_top);
      const I at_low = __builtin_convertvector(first + __builtin_convertvector(lo, U), I);
      const I at_high = __builtin_convertvector(first + __builtin_convertvector(hi, U), I);
      listed = Append(m != 0, i, count, other ? I{} + kCellOther : at_low, at_high, cell, low, high, listed);
    }
    return listed;
  }

  // The masks of cells 0 .. count - 1 pixel by pixel. Every pixel of the largest small box is
  // tested, and the bits outside a cell's own box are dropped
  // at the end. A box three rows tall is rarer than one three columns wide, and comes in whole
  // rows of cells where the row lines pass just under a pixel row: the third row is tested only
  // for a step of cells that has one.
  static void MasksPixelByPixel(const CellRow& row, std::size_t count, std::int32_t* mask) {
    const F lower_a = F{} + row.lower[0], lower_b = F{} + row.lower[1], lower_c = F{} + row.lower[2];
    const F upper_a = F{} + row.upper[0], upper_b = F{} + row.upper[1], upper_c = F{} + row.upper[2];
    const F zero{};
    for (std::size_t i = 0; i < count; i += kLanes) {
      const F left_a = Load(row.column_a + i), left_b = Load(row.column_b + i),
              left_c = Load(row.column_c + i);
      const F right_a = Load(row.column_a + i + 1), right_b = Load(row.column_b + i + 1),
              right_c = Load(row.column_c + i + 1);
      const I left = Load(row.left + i), bottom = Load(row.bottom + i);
      const I wide = Load(row.right + i) - left, tall = Load(row.top + i) - bottom;
      const I draw = Load(row.draw + i) != 0;
      const F fx = __builtin_convertvector(left, F);
      const F lower_x = lower_a * fx, upper_x = upper_a * fx, left_x = left_a * fx, right_x = right_a * fx;
      I bits{};
      auto test_row = [&](int dy) {
        const F fy = __builtin_convertvector(bottom + dy, F);
        F lo = lower_x + lower_b * fy + lower_c, up = upper_x + upper_b * fy + upper_c;
        F le = left_x + left_b * fy + left_c, ri = right_x + right_b * fy + right_c;
        for (int dx = 0; dx < kCellBoxSide; ++dx) {
          // A pair lies apart where both its values are strictly of one sign: the lesser above 0
          // or the greater below. A pixel is in the cell where neither pair lies apart: the
          // greater of the two lesser values is at most 0 and the lesser of the two greater at
          // least 0. (Line values are finite, and a zero of either sign is neither.)
          const F least = Max(Min(lo, up), Min(le, ri)), most = Min(Max(lo, up), Max(le, ri));
          bits |= (least <= zero) & (most >= zero) & (I{} + CellBit(dx, dy));
          lo += lower_a, up += upper_a, le += left_a, ri += right_a;
        }
      };
      test_row(0);
      test_row(1);
      if (AnyLane(draw & (tall >= 2))) test_row(2);
      const I columns = 1 | ((wide >= 1) & 2) | ((wide >= 2) & 4);
      const I box = columns | ((tall >= 1) & (columns << 4)) | ((tall >= 2) & (columns << 8));
      const I big = (wide >= kCellBoxSide) | (tall >= kCellBoxSide);
      const I out = draw & (big ? I{} + kCellBoxLarge : bits & box);
      std::memcpy(mask + i, &out, sizeof out);
    }
  }
};

}  // namespace
}  // namespace rip
