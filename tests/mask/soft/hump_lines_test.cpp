#include "mask/soft/hump_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "mask/simd/hump_lanes.h"
#include "platform/processor.h"

namespace rip::test {
namespace {

// Lines made of the stretches the scan tells apart: empty valleys, plateaus, rising and falling
// ramps of any slope (with level steps in them), one-sample dips and bumps, and noise; short
// and long enough to cross lanes of sixteen and blocks of 64, and cut anywhere, so that lines
// also end inside a ramp or a plateau.
std::vector<std::uint8_t> RandomLine(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> line;
  int v = 0;
  const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  while (line.size() < n) {
    const int kind = draw(0, 6), length = draw(1, draw(0, 3) == 0 ? 160 : 40);
    for (int i = 0; i < length && line.size() < n; ++i) {
      switch (kind) {
        case 0:
          v = 0;
          break;
        case 1:
          break;
        case 2:
          v = std::min(255, v + draw(0, length > 40 ? 2 : 12));
          break;
        case 3:
          v = std::max(0, v - draw(0, length > 40 ? 2 : 12));
          break;
        case 4:
          v = draw(0, 255);
          break;
        case 5:
          line.push_back(std::uint8_t(i % 2 != 0 && v > 3 ? v - 3 : v));
          continue;
        default:
          line.push_back(std::uint8_t(i % 2 != 0 && v < 250 ? v + 5 : v));
          continue;
      }
      line.push_back(std::uint8_t(v));
    }
  }
  return line;
}

std::vector<std::vector<std::uint8_t>> Lines() {
  std::mt19937 rng(43);
  std::vector<std::vector<std::uint8_t>> lines = {
      {},        {0},      {7}, std::vector<std::uint8_t>(40, 255), std::vector<std::uint8_t>(33, 0),
      {0, 9, 0}, {9, 0, 9}};
  // Slopes longer than a block that turn above 0, with level steps in them, at every offset
  // from the blocks' grid.
  std::vector<std::uint8_t> slopes;
  const auto slope = [&](int from, int samples, int per_step, int sign) {
    for (int i = 0; i < samples; ++i) slopes.push_back(std::uint8_t(from + sign * (i / per_step)));
  };
  slope(20, 150, 2, 1), slope(95, 150, 3, -1), slope(45, 10, 1, 0), slope(45, 100, 1, 1),
      slope(145, 70, 1, -1);
  slope(75, 90, 4, -1), slope(53, 80, 2, 1), slope(93, 93, 1, -1), slope(120, 80, 2, -1),
      slope(80, 120, 1, 0);
  slope(80, 30, 1, 1);
  // A rise that goes on below one high sample, and a fall that goes on above one low sample.
  slopes.push_back(250), slope(110, 90, 1, 1), slope(199, 40, 1, -1), slopes.push_back(5),
      slope(159, 90, 1, -1);
  for (std::size_t cut = 0; cut < 64; cut += 3)
    lines.emplace_back(slopes.begin() + std::ptrdiff_t(cut), slopes.end());
  for (const std::size_t n : {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 129u, 200u, 517u}) {
    for (int i = 0; i < 80; ++i) lines.push_back(RandomLine(rng, n));
  }
  return lines;
}

// The lane roads cross stretches a register at a time and move flanks as runs: at every lane
// width, for every line, they find the humps the plain scan finds, and grow and shrink them to
// the same bytes.
TEST(HumpLines, LanesGiveThePlainRoadsHumpsAndBytesAtEveryWidth) {
  std::vector<std::pair<const char*, const HumpLineKernels*>> roads = {{"SSE2", &kSse2HumpLineKernels}};
  if (ProcessorHasAvx2()) roads.emplace_back("AVX2", &kAvx2HumpLineKernels);
  const std::vector<std::vector<std::uint8_t>> lines = Lines();
  for (const auto& [name, lanes] : roads) {
    SCOPED_TRACE(name);
    for (const std::vector<std::uint8_t>& line : lines) {
      const auto n = std::int64_t(line.size());
      std::int64_t p = 0, m = n, q = 0, k = n;
      Hump fast{}, plain{};
      bool found = true;
      while (found && m > 0) {
        found = lanes->scan(line.data(), p, m, fast);
        ASSERT_EQ(found, ScanHumpPlain(line.data(), q, k, plain));
        ASSERT_EQ(p, q);
        ASSERT_EQ(m, k);
        if (found) {
          ASSERT_EQ(fast.start, plain.start);
          ASSERT_EQ(fast.peak, plain.peak);
          ASSERT_EQ(fast.end, plain.end);
          ASSERT_EQ(fast.next, plain.next);
        }
      }
      // The lane road works in place, its scratch starting out as junk.
      std::vector<std::uint8_t> scratch(line.size(), 0xA5);
      for (const std::int64_t d : {1, 2, 3, 5, 8, 17, 40, 100000}) {
        std::vector<std::uint8_t> got = line, want(line.size(), 2);
        lanes->grow(got.data(), n, d, scratch.data());
        GrowLinePlain(line.data(), want.data(), n, d);
        ASSERT_EQ(got, want) << "grow by " << d;
        got = line;
        lanes->shrink(got.data(), n, d, scratch.data());
        ShrinkLinePlain(line.data(), want.data(), n, d);
        ASSERT_EQ(got, want) << "shrink by " << d;
      }
    }
  }
}

// The flanks are moved and the peaks filled in registers, in overlapping pieces of every size
// and, for long runs, a register at a time from the end that the move reads first: every
// length and shift either way gives the bytes of the library's own move and fill.
TEST(HumpLines, RunsMovedAndFilledInRegistersGiveTheLibrarysBytes) {
  constexpr std::int64_t kRoom = 48, kSize = 200;
  std::vector<std::uint8_t> start(kSize);
  std::iota(start.begin(), start.end(), std::uint8_t{1});
  for (std::int64_t n = 1; n <= kSize - 2 * kRoom; ++n) {
    for (std::int64_t shift = -40; shift <= 40; ++shift) {
      if (shift == 0) continue;
      std::vector<std::uint8_t> got = start, want = start;
      MoveRun<16>(got.data(), kRoom, kRoom + n - 1, shift);
      std::memmove(want.data() + kRoom, want.data() + kRoom + shift, std::size_t(n));
      ASSERT_EQ(got, want) << n << " bytes moved by " << shift;
    }
    std::vector<std::uint8_t> got = start, want = start;
    FillRun<16>(got.data(), kRoom, kRoom + n - 1, 0xC3);
    std::memset(want.data() + kRoom, 0xC3, std::size_t(n));
    ASSERT_EQ(got, want) << n << " bytes filled";
  }
}

}  // namespace
}  // namespace rip::test
