/*
 * Writes pixels into tiled test images, encodes them as run-length masks and compares every pixel,
 * box and decoded image with a plain byte-per-pixel model. Random stretches come from fixed seeds,
 * so a failing case repeats. Black-and-white images and thresholded soft masks give on/off
 * encodings, while a soft mask's own encoding can also hold partial runs that point back into the
 * image's tiles. The two helpers that walk runs add up their lengths to find x, because a run does
 * not store its position. Later tests cover inverting, duplicating, refused calls and allocation
 * failures, which are switched on just around the call under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/rle_runs.h"
#include "mask/rle_encode.h"
#include "support/paint_fixture.h"

namespace rip::test {
namespace {

using MaskTest = PaintTest;

// The runs of every row cover the width, never cross a tile column of the source and have
// lengths of at least 1.
void ExpectRowsWellFormed(const RLEMASK& encoding, std::int32_t tile_width) {
  // The ASSERT lines in this helper end the helper, not the test that called it, so a caller goes
  // on to its own checks after a malformed row.
  for (std::int32_t y = 0; y < encoding.rows; ++y) {
    const RLEROW& row = encoding.row_data[y];
    ASSERT_GE(row.count, 1);
    std::int32_t x = 0;
    for (std::int32_t i = 0; i < row.count; ++i) {
      ASSERT_GE(row.runs[i].length, 1);
      // Compares the tile column of the run's first and last pixel. With 768-pixel tiles, a run
      // from 760 of length 8 ends at 767 and passes; length 9 would reach column 1 and fail.
      EXPECT_EQ(x / tile_width, (x + row.runs[i].length - 1) / tile_width) << "row " << y << " run " << i;
      x += row.runs[i].length;
    }
    ASSERT_EQ(x, encoding.width) << "row " << y;
  }
}

// The box of every nonzero pixel, counted pixel by pixel.
RRECT BruteBox(const std::vector<std::uint8_t>& on, std::int32_t width, std::int32_t height, bool& any) {
  // The fields run left, top, right, bottom, and bottom is the smaller y. The box starts inside
  // out, so the first pixel found sets all four sides.
  RRECT box{width, -1, -1, height};
  any = false;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      if (!on[std::size_t(y) * std::size_t(width) + std::size_t(x)]) continue;
      any = true;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.bottom = std::min(box.bottom, y);
      box.top = std::max(box.top, y);
    }
  }
  // With no pixel on, right is one less than left, which makes the width zero. The encoder's own
  // box is expected to come back in this same form.
  return any ? box : RRECT{0, 0, -1, 0};
}

void ExpectBoxesEqual(const RRECT& a, const RRECT& b) {
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
  EXPECT_EQ(a.top, b.top);
}

// Takes each image through the whole round trip: write, encode, query each pixel, take the box,
// decode, read back. The 801 x 700 case crosses a tile border both ways, and 9 x 683 leaves one
// row in the second tile row.
TEST_F(MaskTest, BitImagesEncodeAndDecodeToEveryBit) {
  std::mt19937 rng(7);
  struct Size {
    std::int32_t width, height;
    int longest;  // longest stretch of equal bits
  };
  // A 1-bit tile is 768 x 682: sizes cross its borders, end in the last byte of a tile, or
  // hold a single pixel.
  for (const Size size :
       {Size{1, 1, 1}, Size{768, 682, 40}, Size{801, 700, 3}, Size{1600, 3, 900}, Size{9, 683, 2}}) {
    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
    TestImage image(kImageBlackWhite1, size.width, size.height);
    ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
    const auto bits = Stretches(rng, std::size_t(size.width) * std::size_t(size.height), size.longest,
                                [&] { return std::uint8_t(rng() & 1); });
    WriteAll(image.image, bits);
    RMASK* mask = MaskFrom(image.image);
    ASSERT_NE(mask, nullptr);
    // Checked before any pixel is queried, since a row whose runs do not add up to the width would
    // make the later mismatches hard to read.
    ExpectRowsWellFormed(*mask->data, image.image.tile_width);
    for (std::int32_t y = 0; y < size.height; ++y) {
      for (std::int32_t x = 0; x < size.width; ++x) {
        ASSERT_EQ(IsRLEMaskPixelOn(mask->data, x, y),
                  bits[std::size_t(y) * std::size_t(size.width) + std::size_t(x)] != 0)
            << x << ", " << y;
      }
    }
    // One pixel past the right edge must read as off; column size.width does not exist in the row.
    EXPECT_FALSE(IsRLEMaskPixelOn(mask->data, size.width, 0));
    bool any = false;
    const RRECT expected = BruteBox(bits, size.width, size.height, any);
    RRECT box{};
    // The return value says whether any pixel is on. A single-pixel image may well be off, so the
    // expectation comes from the model and is not fixed at true.
    EXPECT_EQ(GetMaskRecordBBox(&box, mask), any);
    ExpectBoxesEqual(box, expected);

    TestImage decoded(kImageBlackWhite1, size.width, size.height);
    // The target is created with white while the bits hold both values, so the decoder has to
    // produce the off pixels as well as the on ones for the comparison below to hold.
    const CLR_COLORSPEC white{kColorModelBlackWhite, kColorSpecFormat, 0, 0, {{1, 0, 0, 0}}};
    ASSERT_TRUE(CreateImageTiles(decoded.image, kStorageTiled, &white, 0));
    ASSERT_TRUE(DecodeMaskToBWImage(mask, nullptr, &decoded.image));
    EXPECT_EQ(ReadAll(decoded.image), bits);
    RIPDestroyMask(mask);
  }
}

// The 530 x 300 image has tile columns of 256, 256 and 18 pixels. One stretch in four or so is
// forced to 0 or 255, so full, empty and in-between values all meet the threshold.
TEST_F(MaskTest, ThresholdedSoftMasksGiveEveryBitWithSolidTilesRead) {
  std::mt19937 rng(11);
  TestImage soft(kImageSoftMask8, 530, 300);  // tiles of 256 x 256
  ASSERT_TRUE(CreateImageTiles(soft.image, kStorageTiled, nullptr, 0));
  auto bytes = Stretches(rng, 530u * 300u, 12,
                         [&] { return std::uint8_t(rng() % 4 == 0 ? 255 * (rng() & 1) : rng()); });
  WriteAll(soft.image, bytes);
  // Three tiles one colour each: their runs come from the colour alone.
  const std::uint8_t solids[3] = {0, 255, 128};
  for (int i = 0; i < 3; ++i) {
    CLR_COLORSPEC grey{kColorModelGray, kColorSpecFormat, 0, 0, {{solids[i], 0, 0, 0}}};
    // The colour replaces what was written to the tile, so the model is brought in line over the
    // tile's rectangle, whose edges are inclusive.
    TILE& tile = soft.Tile(i, 0);
    ASSERT_TRUE(RIPSetTileColor(&tile, &grey));
    for (std::int32_t y = tile.rect.bottom; y <= tile.rect.top; ++y)
      for (std::int32_t x = tile.rect.left; x <= tile.rect.right; ++x)
        bytes[std::size_t(y) * 530 + std::size_t(x)] = solids[i];
  }
  // The solid tile of 128 is on for thresholds 1 and 128 and off for 255, so the colour path is
  // tried on both sides of the cut.
  for (const std::uint8_t threshold : {std::uint8_t{1}, std::uint8_t{128}, std::uint8_t{255}}) {
    SCOPED_TRACE(int(threshold));
    RMASK* mask = AllocMask(530, 300);
    ASSERT_TRUE(EncodeSoftMaskIntoMask(mask, &soft.image, threshold, nullptr));
    EXPECT_EQ(mask->data->kind, kRleMaskBits);
    // The encoding reports 128 whichever threshold was passed, so the cut-off that was used cannot
    // be read back from it.
    EXPECT_EQ(mask->data->threshold, 128);
    ExpectRowsWellFormed(*mask->data, 256);
    std::vector<std::uint8_t> on(bytes.size());
    // The threshold itself counts as on: a byte of 128 against threshold 128 gives an on pixel.
    for (std::size_t i = 0; i < bytes.size(); ++i) on[i] = bytes[i] >= threshold;
    for (std::int32_t y = 0; y < 300; ++y)
      for (std::int32_t x = 0; x < 530; ++x)
        ASSERT_EQ(IsRLEMaskPixelOn(mask->data, x, y), on[std::size_t(y) * 530 + std::size_t(x)] != 0)
            << x << ", " << y;
    TestImage decoded(kImageBlackWhite1, 530, 300);
    ASSERT_TRUE(CreateImageTiles(decoded.image, kStorageTiled, nullptr, 0));
    ASSERT_TRUE(DecodeMaskToBWImage(mask, nullptr, &decoded.image));
    EXPECT_EQ(ReadAll(decoded.image), on);
    RIPDestroyMask(mask);
  }
}

// Every run of a soft-mask encoding says its pixels: off all 0, on all 255, partial read at
// its tile and offset (or the tile's one colour).
void ExpectEncodingReadsPixels(_rimage& soft, const std::vector<std::uint8_t>& bytes) {
  const RLEMASK& encoding = *soft.rle_mask;
  ASSERT_EQ(encoding.kind, kRleMaskBytes);
  for (std::int32_t y = 0; y < encoding.rows; ++y) {
    const RLEROW& row = encoding.row_data[y];
    std::int32_t x = 0;
    for (std::int32_t i = 0; i < row.count; ++i) {
      const RLERUN& run = row.runs[i];
      for (std::int32_t k = 0; k < run.length; ++k) {
        const std::uint8_t want = bytes[std::size_t(y) * std::size_t(soft.width) + std::size_t(x + k)];
        if (run.value == kRleRunOff) {
          ASSERT_EQ(want, 0) << x + k << ", " << y;
        } else if (run.value == kRleRunOn) {
          ASSERT_EQ(want, 255) << x + k << ", " << y;
        } else {
          ASSERT_NE(run.source, nullptr);
          // The tile is locked before its colour or data is looked at, and the lock is released at
          // the end of each pixel's turn.
          ScopedTileLock lock(run.source, kLockColorSpecRead);
          const CLR_COLORSPEC* color = RIPGetTileColor(run.source);
          // A tile with a colour answers with that one byte whatever the offset. Otherwise pixel k
          // lies k bytes after the run's offset, which works because a run stays inside one tile
          // column.
          ASSERT_EQ(color ? color->components.bytes[0] : run.source->data[run.offset + std::uint32_t(k)],
                    want)
              << x + k << ", " << y;
        }
      }
      x += run.length;
    }
    ASSERT_EQ(x, soft.width);
  }
}

// Covers a full encoding first, then re-encoding of a single row and of a span within it. The
// image has tile columns of 256, 256 and 188 pixels and a second tile row that starts at y 256.
TEST_F(MaskTest, SoftMaskEncodingNamesTheTilesOfItsPartialRuns) {
  std::mt19937 rng(5);
  TestImage soft(kImageSoftMask8, 700, 270);
  ASSERT_TRUE(CreateImageTiles(soft.image, kStorageTiled, nullptr, 0));
  auto bytes = Stretches(rng, 700u * 270u, 9,
                         [&] { return std::uint8_t(rng() % 3 == 0 ? 255 * (rng() & 1) : rng()); });
  // A group of four that starts with a partial byte is taken whole: 10, 0, 0, 0.
  const std::uint8_t group[16] = {0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0};
  // Puts the 10 at x 300 of row 0, with zeros on both sides so that no neighbouring partial run
  // can join it. Counted from the tile's left edge at 256 that is pixel 44, the start of a group
  // of four.
  std::copy(group, group + 16, bytes.begin() + 292);
  WriteAll(soft.image, bytes);
  const std::uint8_t solids[3] = {0, 255, 128};
  for (int i = 0; i < 3; ++i) {
    CLR_COLORSPEC grey{kColorModelGray, kColorSpecFormat, 0, 0, {{solids[i], 0, 0, 0}}};
    TILE& tile = soft.Tile(i, 1);
    ASSERT_TRUE(RIPSetTileColor(&tile, &grey));
    for (std::int32_t y = tile.rect.bottom; y <= tile.rect.top; ++y)
      for (std::int32_t x = tile.rect.left; x <= tile.rect.right; ++x)
        bytes[std::size_t(y) * 700 + std::size_t(x)] = solids[i];
  }
  ASSERT_TRUE(EncodeImageRLEMask(&soft.image));
  ExpectRowsWellFormed(*soft.image.rle_mask, 256);
  ExpectEncodingReadsPixels(soft.image, bytes);
  const RLEROW& first = soft.image.rle_mask->row_data[0];
  // Adds up lengths until x reaches 300; the ASSERT then proves that a run starts exactly there,
  // and i is its index.
  std::int32_t x = 0, i = 0;
  while (x < 300) x += first.runs[i++].length;
  ASSERT_EQ(x, 300);
  EXPECT_EQ(first.runs[i].value, kRleRunPartial);
  EXPECT_EQ(first.runs[i].length, 4);
  // Row 260 lies in the second tile row, where all three tiles are solid, so each gives one run.
  // Grey 128 is neither off nor on, so its run is partial and names its tile.
  const RLEROW& solid_row = soft.image.rle_mask->row_data[260];
  ASSERT_EQ(solid_row.count, 3);
  EXPECT_EQ(solid_row.runs[0].value, kRleRunOff);
  EXPECT_EQ(solid_row.runs[1].value, kRleRunOn);
  EXPECT_EQ(solid_row.runs[2].value, kRleRunPartial);
  EXPECT_EQ(solid_row.runs[2].source, &soft.Tile(2, 1));

  // A span strictly inside one run keeps that run's head and cuts its tail.
  const std::int32_t y = 10;
  for (std::int32_t k = 0; k < 700; ++k) bytes[std::size_t(y) * 700 + std::size_t(k)] = 77;
  WriteAll(soft.image, bytes);
  const RRECT whole_row{0, y, 699, y};
  ASSERT_TRUE(EncodeImageRLEMaskRect(&soft.image, &whole_row));
  ASSERT_EQ(soft.image.rle_mask->row_data[y].count, 3);  // one partial run a tile column
  // Pixels 100 to 109 become 0 and 110 to 119 become 255, while 77 stays on both sides of the
  // span.
  for (std::int32_t k = 100; k < 120; ++k) bytes[std::size_t(y) * 700 + std::size_t(k)] = k < 110 ? 0 : 255;
  WriteAll(soft.image, bytes);
  const RRECT span{100, y, 119, y};
  ASSERT_TRUE(EncodeImageRLEMaskRect(&soft.image, &span));
  const RLEROW& row = soft.image.rle_mask->row_data[y];
  ASSERT_EQ(row.count, 6);
  // The first tile's run of 256 splits into 100 + 10 + 10 + 136, and the other two tiles keep
  // their runs of 256 and 188, which makes 700 in all.
  const std::int32_t lengths[6] = {100, 10, 10, 136, 256, 188};
  // Tile (0, 0) starts at image row 0, so the image's y is also the row inside the tile.
  const std::uint32_t row_offset = std::uint32_t(y) * soft.Tile(0, 0).bytes_per_row;
  for (int k = 0; k < 6; ++k) EXPECT_EQ(row.runs[k].length, lengths[k]) << k;
  EXPECT_EQ(row.runs[0].offset, row_offset);
  // The cut tail must point 120 bytes into the tile's row. Keeping the old run's offset would make
  // it read the pixels from x 0.
  EXPECT_EQ(row.runs[3].offset, row_offset + 120);
  EXPECT_EQ(row.runs[3].source, &soft.Tile(0, 0));
  ExpectEncodingReadsPixels(soft.image, bytes);
  FreeImageRLEMask(&soft.image);
  EXPECT_EQ(soft.image.rle_mask, nullptr);
}

TEST_F(MaskTest, RecordsInvertDuplicateAndRefuseWhatTheyCannotDo) {
  RMASK* mask = AllocMask(40, 3);
  ASSERT_TRUE(ResetMaskData(*mask));
  for (std::int32_t y = 0; y < 3; ++y) {  // a fresh mask: one run a row, every pixel on
    ASSERT_EQ(mask->data->row_data[y].count, 1);
    EXPECT_EQ(mask->data->row_data[y].runs[0].value, kRleRunOn);
  }
  RMASK* copy = RIPDuplicateMask(mask);
  ASSERT_NE(copy, nullptr);
  // The copy needs runs of its own; otherwise inverting the original below would switch the copy's
  // pixels too.
  ASSERT_NE(copy->data, mask->data);
  EXPECT_EQ(RIPInvertMask(mask), 1);
  EXPECT_FALSE(IsRLEMaskPixelOn(mask->data, 5, 1));
  EXPECT_TRUE(IsRLEMaskPixelOn(copy->data, 5, 1));
  RRECT box{};
  EXPECT_FALSE(GetMaskRecordBBox(&box, mask));  // all off, whatever the height
  ExpectBoxesEqual(box, RRECT{0, 0, -1, 0});
  EXPECT_EQ(RIPInvertMask(mask), 1);
  EXPECT_TRUE(GetMaskRecordBBox(&box, mask));
  ExpectBoxesEqual(box, RRECT{0, 2, 39, 0});

  TestImage grey(kImageGray8, 40, 3);
  ASSERT_TRUE(CreateImageTiles(grey.image, kStorageTiled, nullptr, 0));
  EXPECT_FALSE(DecodeMaskToBWImage(mask, nullptr, &grey.image));
  ASSERT_TRUE(EncodeImageRLEMask(&grey.image));
  // This record borrows the image's encoding, so it is not passed to RIPDestroyMask;
  // FreeImageRLEMask releases the runs through the image.
  RMASK soft_record{40, 3, grey.image.rle_mask};
  const RLERUNVALUE before = grey.image.rle_mask->row_data[0].runs[0].value;
  EXPECT_EQ(RIPInvertMask(&soft_record), 0);  // a soft-mask encoding is left alone
  EXPECT_EQ(grey.image.rle_mask->row_data[0].runs[0].value, before);
  FreeImageRLEMask(&grey.image);

  // A record without data and a null record both answer 0 to an invert, while destroying null
  // counts as done and answers 1.
  RMASK empty{4, 4, nullptr};
  EXPECT_EQ(RIPInvertMask(&empty), 0);
  EXPECT_EQ(RIPInvertMask(nullptr), 0);
  EXPECT_EQ(RIPDuplicateMask(nullptr), nullptr);
  EXPECT_EQ(RIPDestroyMask(nullptr), 1);
  RLEMASK* wide = nullptr;
  // A width of 32768 is refused and the pointer stays null, so there is nothing to free.
  EXPECT_FALSE(CreateRLEMask(wide, 32768, 1, nullptr, 128));
  EXPECT_EQ(wide, nullptr);
  RIPDestroyMask(mask);
  RIPDestroyMask(copy);
}

// Duplicating may fail or succeed at each allowance. A copy that does come back must be complete
// down to its last pixel, and the original can still be destroyed either way.
TEST_F(MaskTest, FailedAllocationsLeaveNoEncoding) {
  for (std::int64_t allowed = 0; allowed < 4; ++allowed) {
    RMASK* mask = AllocMask(50, 4);
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(ResetMaskData(*mask));
    testing::FailAllocationsAfter(allowed);
    RMASK* copy = RIPDuplicateMask(mask);
    // Allocations work again before the checks and the clean-up, so the failures fall on the
    // duplicate call alone.
    testing::StopFailingAllocations();
    if (copy) {
      EXPECT_TRUE(IsRLEMaskPixelOn(copy->data, 49, 3));
      RIPDestroyMask(copy);
    }
    RIPDestroyMask(mask);
  }
}

// Encoding into a mask that runs out of memory part way answers false and leaves the mask as
// it was: rows not reached would otherwise stay all on and let painting through.
TEST_F(MaskTest, AFailedEncodingLeavesTheMaskAsItWas) {
  std::mt19937 rng(17);
  TestImage first(kImageBlackWhite1, 900, 40), second(kImageBlackWhite1, 900, 40);
  ASSERT_TRUE(CreateImageTiles(first.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(second.image, kStorageTiled, nullptr, 0));
  const auto a = Stretches(rng, 900 * 40, 30, [&] { return std::uint8_t(rng() & 1); });
  const auto b = Stretches(rng, 900 * 40, 30, [&] { return std::uint8_t(rng() & 1); });
  WriteAll(first.image, a);
  WriteAll(second.image, b);
  bool failed_once = false, succeeded = false;
  // Allows one more allocation each round until the encoding succeeds, so it is stopped at each
  // allocation in turn. Every round starts from a new mask of the first image.
  for (std::int64_t allowed = 0; !succeeded; ++allowed) {
    RMASK* mask = MaskFrom(first.image);
    ASSERT_NE(mask, nullptr);
    testing::FailAllocationsAfter(allowed);
    const bool ok = EncodeImageIntoMask(mask, &second.image, nullptr);
    testing::StopFailingAllocations();
    failed_once = failed_once || !ok;
    succeeded = ok;
    // After success the mask must show the second image, after failure still the first; a mix of
    // rows from both fails on some pixel.
    const auto& want = ok ? b : a;
    for (std::int32_t y = 0; y < 40; ++y)
      for (std::int32_t x = 0; x < 900; ++x)
        ASSERT_EQ(IsRLEMaskPixelOn(mask->data, x, y), want[std::size_t(y) * 900 + std::size_t(x)] != 0)
            << allowed << ": " << x << ", " << y;
    RIPDestroyMask(mask);
  }
  // Without at least one failed round the loop would have shown nothing about a mask being kept.
  EXPECT_TRUE(failed_once);
}

}  // namespace
}  // namespace rip::test
