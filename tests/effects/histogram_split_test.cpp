// A histogram of a large area counts its runs of tile rows side by side: the same counts at
// every thread limit, tiled and in one block, solid tiles among them, and for RGB the counts
// of a plain count of the pixels on every vector path.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/handles.h"
#include "platform/processor.h"
#include "platform/simd/simd_kernels.h"
#include "rip/rip.h"
#include "support/paint_fixture.h"
#include "support/small_pieces.h"
#include "support/started_library.h"

namespace rip::test {
namespace {

using HistogramSplitTest = StartedLibraryTest<5>;

constexpr std::int32_t kW = 700, kH = 620;

struct Counted {
  std::int32_t answer;
  std::uint32_t count;
  std::vector<std::uint32_t> counts;
};

Counted Count(_rimage& image, const RRECT& rect, std::int32_t limit) {
  EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
  HISTOGRAM h;
  std::uint32_t count = 0;
  const RRECT none{0, -1, -1, 0};
  const std::int32_t answer = RIPHistogram(&image, rect, nullptr, none, nullptr, none, &h, &count);
  return {answer, count, std::vector<std::uint32_t>(std::begin(h.counts), std::end(h.counts))};
}

TEST_F(HistogramSplitTest, PiecesCountWhatOneTaskCounts) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  std::mt19937 rng(6);
  const IMAGETYPE types[] = {kImageRgb24, kImageGray8, kImageCmyk32, kImageLab24, kImageRgb48, kImageGray16};
  const RRECT rect{3, kH - 2, kW - 5, 1};
  for (const IMAGETYPE type : types) {
    for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      SCOPED_TRACE(::testing::Message() << "type " << type << ", storage " << storage);
      CLR_COLORSPEC fill{};
      RIPSetColorSpecFromPixelEx(&fill, std::vector<std::uint8_t>(8, 77).data(), type);
      ImageHandle image(RIPCreateImageEx(type, kW, kH, 0, 0, storage, &fill, 0));
      ASSERT_TRUE(image);
      // Noise over the lower half; the upper half keeps its one colour, whole tiles of it solid.
      std::vector<std::uint8_t> pixels = ReadAll(*image);
      for (std::size_t i = 0; i < pixels.size() / 2; ++i) pixels[i] = std::uint8_t(rng());
      WriteAll(*image, pixels);
      const Counted want = Count(*image, rect, 0);
      ASSERT_EQ(want.answer, 1);
      ASSERT_EQ(want.count, std::uint32_t(kW - 7) * std::uint32_t(kH - 2));
      if (type == kImageRgb24) {
        std::vector<std::uint32_t> model(std::size(HISTOGRAM{}.counts), 0);
        for (std::int32_t y = rect.bottom; y <= rect.top; ++y) {
          for (std::int32_t x = rect.left; x <= rect.right; ++x) {
            const std::uint8_t* p = &pixels[(std::size_t(y) * kW + std::size_t(x)) * 3];
            ++model[(77u * p[2] + 150u * p[1] + 29u * p[0]) >> 8];
            ++model[256 + p[2]];
            ++model[512 + p[1]];
            ++model[768 + p[0]];
          }
        }
        ASSERT_EQ(want.counts, model);
        // With AVX2 the rows are split into planes in lanes before counting; the pixels'
        // own road counts the same.
        const SimdLevel before = ActiveSimd().level;
        for (const SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2, SimdLevel::kAvx2}) {
          if (level == SimdLevel::kAvx2 && !ProcessorHasAvx2()) continue;
          UseSimdLevel(level);
          const Counted at_level = Count(*image, rect, 1);
          UseSimdLevel(before);
          ASSERT_EQ(at_level.counts, model) << "level " << int(level);
        }
      }
      for (const std::int32_t limit : {1, 2, 3, -1}) {
        SCOPED_TRACE(limit);
        const Counted got = Count(*image, rect, limit);
        ASSERT_EQ(got.answer, 1);
        ASSERT_EQ(got.count, want.count);
        ASSERT_EQ(got.counts, want.counts);
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip::test
