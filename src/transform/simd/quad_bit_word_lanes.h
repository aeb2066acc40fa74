// The 1-bit four-corner form's boxes and codes of a word's white cells, a step of lanes at a
// time; the boxes are the row loops' own box lanes. Included by the baseline unit and the AVX2
// unit; everything here has internal linkage.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/quad_bit_words.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

// The highest bit set where v or -v lies outside [-2^30, 2^30), that is where the two highest
// bits of either differ: outside exactly when v does not lie strictly within 2^30 of 0. One
// formula for a single value and for a register of lanes.
template <class U>
inline U OutsideTwoToThirty(U v) {
  const U n = U{} - v;
  return (v ^ (v << 1)) | (n ^ (n << 1));
}

template <class I, class U>
struct BitWordLanes {
  static constexpr std::size_t kLanes = sizeof(I) / sizeof(std::int32_t);

  static I Load(const std::int32_t* from) {
    I v;
    std::memcpy(&v, from, sizeof v);
    return v;
  }

  // The codes of boxes 0 .. count - 1 in `tile` (transform/quad_bit_words.h); offsets in
  // unsigned lanes, where a box beyond the tile wraps harmlessly and is not placed.
  static void Codes(const std::int32_t* const (&box)[5], std::size_t count, const CellTile& tile,
                    std::int32_t* code, std::int32_t* at) {
    const std::int32_t* const from[5] = {box[0], box[1], box[2], box[3], box[4]};
    const U stride = U{} + std::uint32_t(tile.stride);
    for (std::size_t i = 0; i < count; i += kLanes) {
      const I x0 = Load(from[0] + i), y0 = Load(from[1] + i), x1 = Load(from[2] + i), y1 = Load(from[3] + i);
      const I wide = x1 - x0, tall = y1 - y0;
      const U column = __builtin_convertvector(x0, U) - std::uint32_t(tile.left);
      // Three columns from any bit of the first byte end within the second.
      const I small = (wide <= 2) & (tall <= 2) & (x0 >= tile.left) & (x1 <= tile.right) &
                      (y0 >= tile.bottom) & (y1 <= tile.top) &
                      __builtin_convertvector((column >> 3) + 1 < stride, I);
      const I columns = (I{} + 0x8000) | ((wide >= 1) & 0x4000) | ((wide >= 2) & 0x2000);
      const U bits = __builtin_convertvector(columns, U) >> (column & 7);
      const I placed = __builtin_convertvector(bits << 8, I) | ((tall << 1) & kBoxRows);
      const I out = (Load(from[4] + i) != 0) & (small ? placed : I{} + kBoxOther);
      const U offset = (__builtin_convertvector(y0, U) - std::uint32_t(tile.bottom)) * stride + (column >> 3);
      std::memcpy(code + i, &out, sizeof out);
      std::memcpy(at + i, &offset, sizeof offset);
    }
  }

  static bool Within(const std::int32_t* v, std::size_t count) {
    U outside{};
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      U u;
      std::memcpy(&u, v + i, sizeof u);
      outside |= OutsideTwoToThirty(u);
    }
    std::uint32_t any = 0;
    for (std::size_t k = 0; k < kLanes; ++k) any |= outside[k];
    for (; i < count; ++i) any |= OutsideTwoToThirty(std::uint32_t(v[i]));
    return (any >> 31) == 0;
  }

  static void Reach(const std::int32_t* y, const std::int32_t* met, std::size_t count, std::int32_t& low,
                    std::int32_t& high) {
    I least = I{} + INT32_MAX, most = I{} + INT32_MIN;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      const I v = Load(y + i), met_here = Load(met + i) != 0;
      least = (met_here & (v < least)) ? v : least;
      most = (met_here & (v > most)) ? v : most;
    }
    low = INT32_MAX, high = INT32_MIN;
    for (std::size_t k = 0; k < kLanes; ++k) low = std::min(low, least[k]), high = std::max(high, most[k]);
    for (; i < count; ++i) {
      if (met[i]) low = std::min(low, y[i]), high = std::max(high, y[i]);
    }
  }

  static void Word(const BitWordCells& cells, std::size_t count, std::uint64_t white, const CellTile& tile,
                   std::int32_t* code, std::int32_t* at) {
    const BitWordCells c = cells;  // in locals: the stores could otherwise alias them
    for (std::size_t i = 0; i < count; i += kLanes) {
      if ((white << i) >> (64 - kLanes) == 0) continue;  // every cell of the step black
      const std::size_t n = std::min(kLanes, count - i);
      const std::int32_t* const x[2] = {c.x[0] + i, c.x[1] + i};
      const std::int32_t* const y[2] = {c.y[0] + i, c.y[1] + i};
      const std::int32_t* const met[2] = {c.met[0] + i, c.met[1] + i};
      std::int32_t* const box[5] = {c.box[0] + i, c.box[1] + i, c.box[2] + i, c.box[3] + i, c.box[4] + i};
      BitBoxes<I>(x, y, met, n, c.limit, box);
      const std::int32_t* const made[5] = {box[0], box[1], box[2], box[3], box[4]};
      Codes(made, n, tile, code + i, at + i);
    }
  }
};

}  // namespace
}  // namespace rip
