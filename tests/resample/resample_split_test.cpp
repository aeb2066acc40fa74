// Resampling cut into tasks (rows of blocks, or rows of tiles for the cubic enlargement of 8-bit
// channels) gives the bytes of one task, for every layout, filter and alpha road, at every
// thread limit; the progress still rises to its total and a
// stop still stops the call.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/handles.h"
#include "rip/rip.h"
#include "support/paint_fixture.h"
#include "support/progress_watch.h"
#include "support/started_library.h"

namespace rip::test {
namespace {

using ResampleSplitTest = StartedLibraryTest<5>;

// The same type, size and seed give the same bytes, so a failing case can be repeated. A failed
// creation comes back as an empty handle, which callers must test before they read the image.
ImageHandle Seeded(IMAGETYPE type, std::int32_t w, std::int32_t h, std::uint32_t seed) {
  ImageHandle image(RIPCreateImageEx(type, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
  if (!image) return image;
  std::vector<std::uint8_t> all = ReadAll(*image);
  std::mt19937 rng(seed);
  // The index part rises by one in seven bytes and the noise touches the low six bits, so
  // neighbours differ while a coarse slope remains. At i = 700 the index part is 100, and the byte
  // lands between 64 and 127.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::uint8_t((i / 7 % 251) ^ (rng() & 0x3F));
  WriteAll(*image, all);
  return image;
}

// Edges are inclusive and top is the larger y, stored as left, top, right, bottom: Rect(20, 15,
// 530, 470) gives {20, 484, 549, 15}, which fits inside the 560 x 500 destination.
RRECT Rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return {x, y + h - 1, x + w - 1, y};
}

TEST_F(ResampleSplitTest, ManyTasksGiveTheBytesOfOne) {
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  const IMAGETYPE types[] = {kImageRgb24, kImageGray8,  kImageCmyk32,
                             kImageRgb48, kImageGray16, kImageSoftMask8};
  const std::int32_t filters[] = {kResampleBox, kResampleTriangleFiltered, kResampleCubic};
  // A reduction and an enlargement onto 530 x 470 destination pixels across the tiles.
  const RRECT dst_rect = Rect(20, 15, 530, 470);
  const RRECT src_rects[] = {Rect(5, 9, 700, 610), Rect(40, 30, 260, 200)};
  // Limit 0 is absent here because the reference run below uses it.
  const std::int32_t limits[] = {1, 2, 3, -1};
  for (const IMAGETYPE type : types) {
    ImageHandle src = Seeded(type, 720, 640, 1);
    ImageHandle pristine = Seeded(type, 560, 500, 2);
    ImageHandle src_alpha = Seeded(kImageSoftMask8, 720, 640, 3);
    ImageHandle dst_alpha_pristine = Seeded(kImageSoftMask8, 560, 500, 4);
    ASSERT_TRUE(src && pristine && src_alpha && dst_alpha_pristine);
    const RRECT whole_dst{0, 499, 559, 0}, whole_src{0, 639, 719, 0};
    for (const std::int32_t filter : filters) {
      for (const RRECT& src_rect : src_rects) {
        for (const bool alpha : {false, true}) {
          // Fresh duplicates give each run the same starting bytes. This matters because dst_rect
          // covers part of the destination, so pixels around it reach the comparison too. A fatal
          // assertion in here leaves the lambda and not the test, with the output vectors still
          // empty.
          const auto run = [&](std::int32_t limit, std::vector<std::uint8_t>& pixels,
                               std::vector<std::uint8_t>& alphas) {
            EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
            ImageHandle dst(RIPDuplicateImage(pristine.get()));
            ImageHandle dst_alpha(RIPDuplicateImage(dst_alpha_pristine.get()));
            ASSERT_TRUE(dst && dst_alpha);
            ASSERT_EQ(RIPResample(nullptr, dst.get(), &whole_dst, &dst_rect,
                                  alpha ? dst_alpha.get() : nullptr, &whole_dst, src.get(), &src_rect,
                                  alpha ? src_alpha.get() : nullptr, &whole_src, filter, alpha ? 1 : 0),
                      0);
            pixels = ReadAll(*dst);
            alphas = ReadAll(*dst_alpha);
          };
          std::vector<std::uint8_t> want, want_alpha;
          // The bytes at limit 0 are the reference for this type, filter, source rectangle and
          // alpha choice.
          run(0, want, want_alpha);
          for (const std::int32_t limit : limits) {
            SCOPED_TRACE(::testing::Message()
                         << "type " << type << " filter " << filter << " from "
                         << src_rect.right - src_rect.left + 1 << " alpha " << alpha << " limit " << limit);
            std::vector<std::uint8_t> got, got_alpha;
            run(limit, got, got_alpha);
            ASSERT_EQ(got, want);
            ASSERT_EQ(got_alpha, want_alpha);
          }
        }
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

TEST_F(ResampleSplitTest, ProgressRisesToItsTotalAndAStopStops) {
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  ImageHandle src = Seeded(kImageRgb24, 900, 800, 5);
  ImageHandle dst = Seeded(kImageRgb24, 700, 650, 6);
  ASSERT_TRUE(src && dst);
  const RRECT whole_dst{0, 649, 699, 0}, whole_src{0, 799, 899, 0};
  RenderStateHandle rs(RIPCreateRS());
  // Reductions through the blocks, and a cubic enlargement through the tiles of its own road.
  const struct {
    // Against the 700 x 650 destination, the 900 x 800 source shrinks on both axes and the 300 x
    // 250 rectangle grows on both.
    std::int32_t filter;
    RRECT src_rect;
  } cases[] = {{kResampleTriangleFiltered, whole_src},
               {kResampleCubic, whole_src},
               {kResampleCubic, Rect(10, 20, 300, 250)}};
  for (const std::int32_t limit : {0, 3, -1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "limit " << limit << " filter " << c.filter << " from "
                                        << c.src_rect.right - c.src_rect.left + 1);
      ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
      ProgressWatch watch;
      rs->progress = &ProgressWatch::Hear;
      // The render state keeps a bare pointer to a watch that dies with this iteration, so the
      // pointer has to be set anew before the next call.
      rs->progress_data = &watch;
      ASSERT_EQ(RIPResample(rs.get(), dst.get(), &whole_dst, &whole_dst, nullptr, nullptr, src.get(),
                            &c.src_rect, nullptr, nullptr, c.filter, 0),
                0);
      watch.ExpectRisingToTheTotal();
      ProgressWatch stopper;
      // The flag is up before the call starts, so the stop does not depend on timing. The result 1
      // tells a stopped call from a finished one, which gives 0 above.
      stopper.stop = true;
      rs->progress_data = &stopper;
      EXPECT_EQ(RIPResample(rs.get(), dst.get(), &whole_dst, &whole_dst, nullptr, nullptr, src.get(),
                            &c.src_rect, nullptr, nullptr, c.filter, 0),
                1);
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip::test
