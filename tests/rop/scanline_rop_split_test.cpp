// A colour raster operation, and the same over a transparency image, cut into tasks gives the
// bytes of one task for every type and code, plain and under a mask, an alpha image and half
// opacity, tiled and in one block, at every thread limit; its progress still rises to the
// total, a stop stops it, and dissolving keeps the calling thread's draw order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "blit/blit_images.h"
#include "core/handles.h"
#include "core/random.h"
#include "core/rgb_spec.h"
#include "rip/rip.h"
#include "rop/kernel_types.h"
#include "support/progress_watch.h"
#include "support/small_pieces.h"
#include "support/started_library.h"

namespace rip::test {
namespace {

using namespace blit_images;
using ScanlineRopSplitTest = StartedLibraryTest<5>;

// 600 x 460 pixels painted, up to four pieces across the tiles, from an odd corner.
constexpr std::int32_t kX = 7, kY = 11, kW = 600, kH = 460;

ImageHandle Pristine(IMAGETYPE type, IMAGESTORAGE storage, bool covered) {
  ImageHandle image = MakeImage(type, 640, 480, storage);
  if (!image) return image;
  FillSeeded(*image, 4);
  if (covered && !(AttachStripedMask(*image, 9) && AttachSeededAlpha(*image, 10))) image.reset();
  return image;
}

// The pixels, rows bottom first; whole-byte pixels a tile row at a time.
std::vector<std::uint8_t> Pixels(_rimage& image) {
  const std::int32_t bits = BitsOf(image);
  if (bits < 8) return ReadAll(image);
  const std::size_t bytes = std::size_t(bits / 8), row = std::size_t(image.width) * bytes;
  std::vector<std::uint8_t> out(row * std::size_t(image.height));
  TileWalk walk(image, RRECT{0, image.height - 1, image.width - 1, 0}, kLockRead);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
      std::memcpy(&out[std::size_t(y) * row + std::size_t(piece.rect.left) * bytes], piece.Row(y),
                  std::size_t(piece.Width()) * bytes);
  }
  EXPECT_TRUE(walk.Succeeded());
  return out;
}

struct Painted {
  std::int32_t answer;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> transparency;
};

// The colour painted into a copy of `pristine` by RIPScanlineROP, or with a transparency image
// by RIPScanTrans over a copy of it.
Painted Paint(_tag_RS* rs, _rimage& pristine, std::int32_t limit, std::uint32_t code,
              _rimage* pristine_transparency = nullptr) {
  EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
  ImageHandle image(RIPDuplicateImage(&pristine));
  ImageHandle transparency(pristine_transparency ? RIPDuplicateImage(pristine_transparency) : nullptr);
  if (!image || (pristine_transparency && !transparency)) return {-1, {}, {}};
  const CLR_COLORSPEC color = RgbSpec(40, 150, 230);
  const std::int32_t answer =
      transparency
          ? RIPScanTrans(rs, image.get(), transparency.get(), nullptr, kX, kY, kW, kH, nullptr, nullptr,
                         nullptr, nullptr, &color, code)
          : RIPScanlineROP(rs, image.get(), kX, kY, kW, kH, nullptr, nullptr, nullptr, nullptr, &color, code);
  return {answer, Pixels(*image), transparency ? Pixels(*transparency) : std::vector<std::uint8_t>{}};
}

TEST_F(ScanlineRopSplitTest, ManyTasksGiveTheBytesOfOne) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  const IMAGETYPE types[] = {kImageRgb24, kImageCmyk32, kImageGray8,  kImageBlackWhite1, kImagePaletted,
                             kImageLab24, kImageRgb48,  kImageCmyk64, kImageGray16,      kImageSoftMask8};
  for (const IMAGETYPE type : types) {
    for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      for (const bool covered : {false, true}) {
        ImageHandle pristine = Pristine(type, storage, covered);
        ASSERT_TRUE(pristine);
        RIPSetOpacity(rs.get(), covered ? 128 : 255);
        // Tiled, every code and one past them, which every piece refuses alike; in one block,
        // whose pieces are runs of rows, a few.
        for (std::uint32_t code = 0; code <= kRopCodeCount; ++code) {
          // Dissolving under partial coverage draws at random; its order has a test of its own.
          if (covered && code == kRopDissolve) continue;
          if (storage == kImageStorageOneBlock && code != kRopCopy && code != kRopMultiply && code != kRopXor)
            continue;
          const Painted want = Paint(rs.get(), *pristine, 0, code);
          for (const std::int32_t limit : {1, 2, 3, -1}) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " storage " << storage << " covered "
                                              << covered << " code " << code << " limit " << limit);
            const Painted got = Paint(rs.get(), *pristine, limit, code);
            ASSERT_EQ(got.answer, want.answer);
            ASSERT_EQ(got.pixels, want.pixels);
          }
        }
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

// A transparency paint cut into runs of rows gives the bytes of one task: the image's tiles and
// its transparency's lie on different grids (and in one block on none), so a cut that kept to
// one grid alone would have two tasks write one tile of the other.
TEST_F(ScanlineRopSplitTest, TransparencyPaintsGiveTheBytesOfOneTask) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  const struct {
    IMAGESTORAGE image, transparency;
  } storages[] = {{kImageStorageTiled, kImageStorageTiled},
                  {kImageStorageOneBlock, kImageStorageOneBlock},
                  {kImageStorageOneBlock, kImageStorageTiled},
                  {kImageStorageTiled, kImageStorageOneBlock}};
  for (const IMAGETYPE type : {kImageRgb24, kImageGray8, kImageBlackWhite1, kImageCmyk32, kImageRgb48}) {
    for (const auto& storage : storages) {
      for (const bool covered : {false, true}) {
        ImageHandle pristine = Pristine(type, storage.image, covered);
        ImageHandle transparency = MakeImage(kImageSoftMask8, 640, 480, storage.transparency);
        ASSERT_TRUE(pristine && transparency);
        FillSeeded(*transparency, 12);
        RIPSetOpacity(rs.get(), covered ? 128 : 255);
        for (const std::uint32_t code : {kRopCopy, kRopMultiply, kRopXor}) {
          const Painted want = Paint(rs.get(), *pristine, 0, code, transparency.get());
          ASSERT_EQ(want.answer, 1);
          for (const std::int32_t limit : {1, 2, 3, -1}) {
            SCOPED_TRACE(::testing::Message()
                         << "type " << type << " storage " << storage.image << "/" << storage.transparency
                         << " covered " << covered << " code " << code << " limit " << limit);
            const Painted got = Paint(rs.get(), *pristine, limit, code, transparency.get());
            ASSERT_EQ(got.answer, 1);
            ASSERT_EQ(got.pixels, want.pixels);
            ASSERT_EQ(got.transparency, want.transparency);
          }
        }
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

// The paint's random draws come from the calling thread's generator in the order of the tiles,
// whatever the pool could lend: from one seed, the same pixels.
TEST_F(ScanlineRopSplitTest, DissolvingKeepsTheDrawOrderOfOneThread) {
  const SmallPieces small_pieces;
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  RIPSetOpacity(rs.get(), 128);
  ImageHandle pristine = Pristine(kImageRgb24, kImageStorageTiled, true);
  ASSERT_TRUE(pristine);
  SeedRandom(77);
  const Painted want = Paint(rs.get(), *pristine, 0, kRopDissolve);
  ASSERT_EQ(want.answer, 1);
  for (const std::int32_t limit : {1, 3, -1}) {
    SCOPED_TRACE(limit);
    SeedRandom(77);
    EXPECT_EQ(Paint(rs.get(), *pristine, limit, kRopDissolve).pixels, want.pixels);
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

TEST_F(ScanlineRopSplitTest, PiecesReportRisingProgressAndAllStop) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  ProgressWatch watch;
  rs->progress = &ProgressWatch::Hear;
  rs->progress_data = &watch;
  RIPSetOpacity(rs.get(), 200);
  ImageHandle pristine = Pristine(kImageRgb24, kImageStorageTiled, false);
  ImageHandle transparency = MakeImage(kImageSoftMask8, 640, 480, kImageStorageTiled);
  ASSERT_TRUE(pristine && transparency);
  FillSeeded(*transparency, 12);
  for (const std::int32_t limit : {1, 2, 3, -1}) {
    for (const bool stop : {false, true}) {
      for (_rimage* through : {static_cast<_rimage*>(nullptr), transparency.get()}) {
        SCOPED_TRACE(::testing::Message()
                     << "limit " << limit << " stop " << stop << " transparency " << (through != nullptr));
        watch = ProgressWatch{{}, stop};
        const Painted painted = Paint(rs.get(), *pristine, limit, kRopMultiply, through);
        ASSERT_FALSE(watch.seen.empty());
        if (stop) {
          // Failure, and no word after the callback's 0.
          EXPECT_EQ(painted.answer, 0);
          EXPECT_EQ(watch.seen.size(), 1u);
          continue;
        }
        EXPECT_EQ(painted.answer, 1);
        watch.ExpectRisingToTheTotal();
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip::test
