// A fountain fill cut into tasks gives the bytes of one task for every kind, plain and under
// partial opacity, through a type's own kernels and through a working type, tiled and in one
// block, at every thread limit; its progress still rises to the total and a stop stops it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/random.h"
#include "fill/fill_fixture.h"
#include "support/progress_watch.h"
#include "support/small_pieces.h"

namespace rip::test {
namespace {

class FillSplit : public FillTest {};

constexpr std::int32_t kWidth = 620, kHeight = 470;

struct Filled {
  std::int32_t answer;
  std::vector<std::uint8_t> pixels;
};

// Dissolving draws from the calling thread's generator, seeded alike before every fill, so that
// it too must give one answer however many threads the pool lends.
Filled Fill(_tag_RS* rs, _rimage& pristine, std::int32_t limit) {
  EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
  ImageHandle image(RIPDuplicateImage(&pristine));
  if (!image) return {-1, {}};
  SeedRandom(5);
  const std::int32_t answer = RIPImageFill(rs, image.get());
  return {answer, ReadAll(*image)};
}

TEST_F(FillSplit, ManyTasksGiveTheBytesOfOne) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  const std::vector<CLR_COLORSPEC> colors = {RgbSpec(200, 40, 20), RgbSpec(10, 220, 250),
                                             RgbSpec(90, 90, 30)};
  struct Road {
    ROPCODE code;
    std::uint32_t opacity;
  };
  const Road roads[] = {
      {kRopCopy, 255}, {kRopCopy, 128}, {kRopMultiply, 255}, {kRopXor, 200}, {kRopDissolve, 128}};
  const IMAGETYPE types[] = {kImageRgb24, kImageGray8, kImageBlackWhite1, kImageCmyk32,
                             kImageCreatePaletted8};
  for (const FILLKIND kind :
       {kFillKindLinear, kFillKindRadial, kFillKindRectEdges, kFillKindRectCentred, kFillKindConical}) {
    RenderStateHandle rs(RIPCreateRSEx(TestInfo()));
    ASSERT_TRUE(rs);
    SetFill(rs.get(), kind, 64, colors, {}, 30, 40, 60);
    for (const IMAGETYPE type : types) {
      for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
        ImageHandle pristine = RandomImage(type, kWidth, kHeight, 3, storage);
        ASSERT_TRUE(pristine);
        for (const Road& road : roads) {
          RIPSetROP(rs.get(), road.code);
          RIPSetOpacity(rs.get(), road.opacity);
          const Filled want = Fill(rs.get(), *pristine, 0);
          ASSERT_EQ(want.answer, 1);
          for (const std::int32_t limit : {1, 2, 3, -1}) {
            SCOPED_TRACE(::testing::Message()
                         << "kind " << kind << " type " << type << " storage " << storage << " code "
                         << road.code << " opacity " << road.opacity << " limit " << limit);
            const Filled got = Fill(rs.get(), *pristine, limit);
            ASSERT_EQ(got.answer, 1);
            ASSERT_EQ(got.pixels, want.pixels);
          }
        }
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

TEST_F(FillSplit, PiecesReportRisingProgressAndAllStop) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  RenderStateHandle rs(RIPCreateRSEx(TestInfo()));
  ASSERT_TRUE(rs);
  SetFill(rs.get(), kFillKindRadial, 256, {RgbSpec(0, 0, 0), RgbSpec(255, 255, 255)}, {});
  ProgressWatch watch;
  rs->progress = &ProgressWatch::Hear;
  rs->progress_data = &watch;
  ImageHandle pristine = RandomImage(kImageRgb24, kWidth, kHeight, 4);
  ASSERT_TRUE(pristine);
  for (const std::int32_t limit : {1, 2, 3, -1}) {
    for (const bool stop : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "limit " << limit << " stop " << stop);
      watch = ProgressWatch{{}, stop};
      const Filled filled = Fill(rs.get(), *pristine, limit);
      ASSERT_FALSE(watch.seen.empty());
      if (stop) {
        EXPECT_EQ(filled.answer, 0);
        EXPECT_EQ(watch.seen.size(), 1u);
        continue;
      }
      EXPECT_EQ(filled.answer, 1);
      watch.ExpectRisingToTheTotal();
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip::test
