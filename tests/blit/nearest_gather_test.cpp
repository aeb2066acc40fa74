// The nearest gather's paths against a model of the nearest rule, and so against each other.
#include "blit/nearest_gather.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <tuple>
#include <vector>

namespace rip::test {
namespace {

// Destination column j of a row of S source pixels stretched over D takes this source column.
std::int64_t NearestColumn(std::int64_t j, std::int64_t s, std::int64_t d) {
  return ((j + 1) * s + d - 1) / d - 1;
}

std::vector<SimdLevel> Levels() {
  std::vector<SimdLevel> levels{SimdLevel::kPlain, SimdLevel::kSse2};
  if (__builtin_cpu_supports("avx2")) levels.push_back(SimdLevel::kAvx2);
  return levels;
}

TEST(NearestGatherTest, EveryPathGivesTheNearestRuleForEveryPixelSize) {
  // {S, D, first destination column, output pixels}: whole factors up, a copy, fractions up
  // and down, starts inside the pattern, and widths that leave a part chunk at the end.
  const std::tuple<int, int, int, int> cases[] = {
      {64, 128, 0, 128}, {40, 120, 0, 120}, {33, 66, 5, 61},  {100, 100, 0, 100}, {31, 97, 13, 71},
      {20, 30, 1, 29},   {90, 45, 0, 45},   {100, 37, 3, 34}, {7, 256, 9, 247},   {3, 5, 0, 5},
      {1, 40, 0, 40},    {59, 118, 117, 1}, {17, 34, 0, 33}};
  std::mt19937 rng(3);
  for (const int bytes : {1, 2, 3, 4, 6, 8}) {
    for (const auto& [s, d, j, count] : cases) {
      SCOPED_TRACE(::testing::Message() << bytes << " bytes, S " << s << " D " << d << " from " << j);
      const std::int64_t first = std::int64_t(j) * s / d;
      std::vector<std::int32_t> columns(static_cast<std::size_t>(count));
      for (int k = 0; k < count; ++k)
        columns[std::size_t(k)] = std::int32_t(NearestColumn(j + k, s, d) - first);
      // The source holds exactly the bytes up to the last pixel read, so that a window past
      // them shows under the address checker, and a row of plenty.
      for (const std::int64_t readable :
           {std::int64_t(columns.back() + 1) * bytes, std::int64_t(s) * bytes}) {
        std::vector<std::uint8_t> source(static_cast<std::size_t>(readable));
        for (auto& v : source) v = std::uint8_t(rng());
        std::vector<std::uint8_t> want(std::size_t(count) * bytes);
        for (int k = 0; k < count; ++k)
          for (int i = 0; i < bytes; ++i)
            want[std::size_t(k) * bytes + i] = source[std::size_t(columns[std::size_t(k)]) * bytes + i];
        NearestRow row{columns.data(), count, bytes, nullptr};
        std::vector<NearestChunk> chunks(NearestChunkCount(row));
        PlanNearestChunks(row, readable, chunks.data());
        row.chunks = chunks.data();
        for (const SimdLevel level : Levels()) {
          std::vector<std::uint8_t> out(want.size() + 1, 0xA5);
          NearestGatherFor(level)(out.data(), source.data(), row);
          EXPECT_EQ(out.back(), 0xA5) << "level " << int(level);
          out.pop_back();
          EXPECT_EQ(out, want) << "level " << int(level);
        }
      }
    }
  }
}

TEST(NearestGatherTest, WindowsStayInsideTheReadableBytesAndEnlargementsUseThem) {
  // Twice as wide, 3 bytes a pixel: every chunk's bytes lie within one window.
  std::vector<std::int32_t> columns(100);
  for (int k = 0; k < 100; ++k) columns[std::size_t(k)] = k / 2;
  const NearestRow row{columns.data(), 100, 3, nullptr};
  std::vector<NearestChunk> chunks(NearestChunkCount(row));
  PlanNearestChunks(row, 150, chunks.data());
  for (const NearestChunk& chunk : chunks) {
    ASSERT_NE(chunk.from, kNearestNoWindow);
    EXPECT_LE(chunk.from + kNearestChunkBytes, 150);
  }
  // Fewer than sixteen readable bytes: no window at all.
  std::vector<std::int32_t> same(8, 0);
  const NearestRow narrow{same.data(), 8, 2, nullptr};
  NearestChunk one{};
  PlanNearestChunks(narrow, 2, &one);
  EXPECT_EQ(one.from, kNearestNoWindow);
}

TEST(NearestGatherTest, RepeatedRowsPastTheCachesCopyEveryByteAndNoMore) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  const NearestRepeatFn repeat = NearestRepeatFor(SimdLevel::kAvx2, kNearestStreamedBytes + 1);
  ASSERT_NE(repeat, NearestRepeatFor(SimdLevel::kAvx2, kNearestStreamedBytes));
  std::mt19937 rng(9);
  std::vector<std::uint8_t> from(300);
  for (auto& v : from) v = std::uint8_t(rng());
  // Starts on and off the lane boundary, and lengths shorter than the way to it.
  for (const std::size_t offset : {0u, 1u, 7u, 31u}) {
    for (const std::size_t n : {0u, 3u, 31u, 32u, 33u, 95u, 257u}) {
      alignas(32) std::uint8_t to[384];
      std::memset(to, 0x5A, sizeof to);
      repeat(to + offset, from.data(), n);
      for (std::size_t i = 0; i < sizeof to; ++i) {
        const bool inside = i >= offset && i < offset + n;
        ASSERT_EQ(to[i], inside ? from[i - offset] : 0x5A)
            << "offset " << offset << " n " << n << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace rip::test
