// The vector-lane bilinear sample of byte channels against the fixed-point formula worked in
// plain 64-bit integers, over the fractions and values that decide its rounding, for every
// channel count, with neighbourhoods placed at the very end of their buffers.
#include "transform/simd/affine_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace rip::test {
namespace {

// The value of one channel: the vertical sums of the two columns, each rounded down, then
// their horizontal sum, rounded down.
std::uint8_t ModelChannel(int p00, int p01, int p10, int p11, std::int64_t fx, std::int64_t fy) {
  const std::int64_t left = (p00 * (16384 - fy) + p10 * fy) / 16384;
  const std::int64_t right = (p01 * (16384 - fy) + p11 * fy) / 16384;
  return std::uint8_t((left * (16384 - fx) + right * fx) / 16384);
}

template <int kBytes>
void CheckChannelCount() {
  SCOPED_TRACE(::testing::Message() << "channels " << kBytes);
  std::mt19937 random(7 + kBytes);
  std::vector<std::int32_t> fractions{0, 1, 2, 8191, 8192, 16382, 16383};
  for (int i = 0; i < 24; ++i) fractions.push_back(std::int32_t(random() % 16384));
  // Neighbourhoods of extremes (every corner 0 or 255, which the largest sums reach) and of
  // random bytes; each buffer is two rows of exactly two pixels, so that a read past the
  // neighbourhood leaves the allocation.
  std::vector<std::vector<std::uint8_t>> neighbourhoods;
  for (int corners = 0; corners < 16; ++corners) {
    std::vector<std::uint8_t> n(4 * kBytes);
    for (int k = 0; k < 4; ++k) {
      for (int ch = 0; ch < kBytes; ++ch) n[k * kBytes + ch] = (corners >> k) & 1 ? 255 : 0;
    }
    neighbourhoods.push_back(n);
  }
  for (int i = 0; i < 16; ++i) {
    std::vector<std::uint8_t> n(4 * kBytes);
    for (auto& b : n) b = std::uint8_t(random());
    neighbourhoods.push_back(n);
  }
  for (const auto& n : neighbourhoods) {
    for (const std::int32_t fx : fractions) {
      for (const std::int32_t fy : fractions) {
        const std::vector<std::uint8_t> pixels = n;  // its own allocation, exactly sized
        std::uint8_t out[5] = {1, 2, 3, 4, 0xA5};
        BilinearBytesLane<kBytes>(pixels.data(), 2 * kBytes, fx, fy, out);
        for (int ch = 0; ch < kBytes; ++ch) {
          const std::uint8_t want =
              ModelChannel(n[ch], n[kBytes + ch], n[2 * kBytes + ch], n[3 * kBytes + ch], fx, fy);
          ASSERT_EQ(out[ch], want) << "channel " << ch << " fx " << fx << " fy " << fy;
        }
        for (int k = kBytes; k < 5; ++k) ASSERT_EQ(out[k], k < 4 ? k + 1 : 0xA5) << "wrote past the pixel";
      }
    }
  }
  // A row wider than the pair and a neighbourhood at its last column: the row above is read
  // from row_bytes on, the left pair from the start.
  const int width = 5, row_bytes = width * kBytes + 3;
  std::vector<std::uint8_t> rows(row_bytes + width * kBytes);
  for (auto& b : rows) b = std::uint8_t(random());
  const int at = (width - 2) * kBytes;
  for (const std::int32_t fx : fractions) {
    const std::int32_t fy = fractions[std::size_t(fx) % fractions.size()];
    std::uint8_t out[4] = {};
    BilinearBytesLane<kBytes>(rows.data() + at, row_bytes, fx, fy, out);
    for (int ch = 0; ch < kBytes; ++ch) {
      const std::uint8_t* p = rows.data() + at + ch;
      ASSERT_EQ(out[ch], ModelChannel(p[0], p[kBytes], p[row_bytes], p[row_bytes + kBytes], fx, fy))
          << "channel " << ch << " fx " << fx << " fy " << fy;
    }
  }
}

TEST(AffineLanesTest, LanesGiveTheFixedPointFormulaForEveryChannelCount) {
  CheckChannelCount<1>();
  CheckChannelCount<2>();
  CheckChannelCount<3>();
  CheckChannelCount<4>();
}

}  // namespace
}  // namespace rip::test
