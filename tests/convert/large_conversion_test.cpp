// Conversions between images too large for the caches write their rows past them; their bytes
// are those of the plain loops, row by row, at an odd rectangle whose rows start at every
// alignment, on one thread and on many.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "color/byte_rows.h"
#include "color/row_converters.h"
#include "rip/library.h"
#include "rip/rip.h"

namespace rip {
namespace {

struct Pair {
  IMAGETYPE from, to;
  int in_bytes, out_bytes;  // a pixel's
  void (*plain)(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
  int samples;  // the loop's samples a pixel
};

class LargeConversionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(RIPInitialize(), 1u); }
  static void TearDownTestSuite() { RIPShutdown(); }
};

TEST_F(LargeConversionTest, ImagesPastTheCachesGiveThePlainLoopsBytes) {
  const Pair pairs[] = {{kImageRgb24, kImageGray8, 3, 1, plain::Rgb24ToGray8, 1},
                        {kImageGray8, kImageRgb24, 1, 3, plain::Gray8ToRgb24, 1},
                        {kImageRgb24, kImageRgb48, 3, 6, plain::WidenBytes, 3},
                        {kImageRgb48, kImageRgb24, 6, 3, plain::HighBytes, 3},
                        {kImageRgb24, kImageGray16, 3, 2, plain::Rgb24ToGray16, 1}};
  std::mt19937 rng(5);
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(::testing::Message() << pair.from << " to " << pair.to);
    // Square images whose bytes together just pass the limit.
    const auto side =
        std::int32_t(std::sqrt(double(kStreamedRowBytes) / (pair.in_bytes + pair.out_bytes))) + 16;
    ASSERT_GT(std::int64_t{side} * side * (pair.in_bytes + pair.out_bytes), kStreamedRowBytes);
    _rimage* src = RIPCreateImageEx(pair.from, side, side, 0, 0, kImageStorageOneBlock, nullptr, 0);
    _rimage* dst = RIPCreateImageEx(pair.to, side, side, 0, 0, kImageStorageOneBlock, nullptr, 0);
    ASSERT_TRUE(src && dst);
    const std::size_t in_row = std::size_t(side) * pair.in_bytes,
                      out_row = std::size_t(side) * pair.out_bytes;
    for (std::int32_t y = 0; y < side; ++y) {
      auto* row = static_cast<std::uint8_t*>(RIPGetImageDataPtr(src, 0, y));
      for (std::size_t i = 0; i < in_row; ++i) row[i] = std::uint8_t(rng());
    }
    // Rows of an odd length: the rectangle's rows start at many alignments.
    const std::int32_t sx = 5, dx = 3, width = side - 40, height = side - 9;
    for (const std::int32_t limit : {0, -1}) {
      SCOPED_TRACE(::testing::Message() << "thread limit " << limit);
      ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
      for (std::int32_t y = 0; y < side; ++y) std::memset(RIPGetImageDataPtr(dst, 0, y), 0x5A, out_row);
      ASSERT_EQ(RIPConvertImageToImage(nullptr, dst, dx, 4, src, sx, 2, width, height), 1);
      std::vector<std::uint8_t> want(out_row);
      for (std::int32_t y = 0; y < side; ++y) {
        std::memset(want.data(), 0x5A, want.size());
        if (y >= 4 && y < 4 + height) {
          const auto* in = static_cast<const std::uint8_t*>(RIPGetImageDataPtr(src, 0, y - 2));
          pair.plain(std::uint32_t(width * pair.samples), want.data() + dx * pair.out_bytes,
                     in + sx * pair.in_bytes);
        }
        ASSERT_EQ(std::memcmp(RIPGetImageDataPtr(dst, 0, y), want.data(), out_row), 0) << "row " << y;
      }
    }
    MTSetThreadLimit(-1, kThreadModeOversubscribe);
    RIPDestroyImage(src);
    RIPDestroyImage(dst);
  }
}

}  // namespace
}  // namespace rip
