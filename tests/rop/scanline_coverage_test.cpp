/*
 * Drives ScanlineCoverage, which merges two bit masks, two alpha images and an opacity into one
 * coverage value a pixel, and records what its row callbacks are handed. Setup takes the
 * callbacks, the rectangles and the sources; Run then calls Begin, goes through the rows upwards
 * with NextRow and DoRow, and calls End. Recorder stands behind the callbacks and keeps the
 * coverage by pixel, to be compared with a model of the merge. A pixel that was skipped reads -1
 * there, which differs from one handed with 0. Each Run needs a successful Setup of its own.
 */
#include "rop/scanline_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/handles.h"
#include "support/paint_fixture.h"

namespace rip::test {
namespace {

// What the callbacks saw: the coverage handed for each pixel of a frame (-1: never handed).
struct Recorder {
  // The rectangle to record, both ends included. With right below left nothing is stored by pixel,
  // and just the counters and pointers are kept.
  RRECT frame{};
  std::vector<int> handed;
  // twice counts pixels handed more than once; order_errors counts calls for a row below the one
  // before, and pixels outside the frame.
  int begins = 0, ends = 0, next_rows = 0, do_rows = 0, twice = 0, order_errors = 0;
  int last_y = INT32_MIN;
  // The coverage pointer of each DoRow call, null included, to tell bytes handed in place from
  // full runs.
  std::vector<const std::uint8_t*> pointers;
  // What DoRow returns; 0 asks the walk to stop.
  std::int32_t answer = 1;

  explicit Recorder(const RRECT& r) : frame(r) {
    handed.assign(std::size_t(r.right - r.left + 1) * std::size_t(r.top - r.bottom + 1), -1);
  }
  // Rows are stored from bottom to top and there is no bounds check, so x and y must lie in the
  // frame. In the frame {5, 14, 24, 10}, 20 pixels wide, pixel (7, 11) is slot 22.
  int& At(std::int32_t x, std::int32_t y) {
    return handed[std::size_t(y - frame.bottom) * std::size_t(frame.right - frame.left + 1) +
                  std::size_t(x - frame.left)];
  }
  // The table holds a plain pointer to this object, which therefore has to stay in place until the
  // run is over. Leaving out NextRow lets an opaque run without sources come as one DoRow for the
  // whole rectangle.
  ROWCALLBACKS Callbacks(bool with_next_row = true) {
    return ROWCALLBACKS{this, Begin, with_next_row ? NextRow : nullptr, DoRow, End};
  }
  static std::int32_t Begin(void* ctx, const RRECT*) {
    ++static_cast<Recorder*>(ctx)->begins;
    return 1;
  }
  static void NextRow(void* ctx) { ++static_cast<Recorder*>(ctx)->next_rows; }
  static void End(void* ctx) { ++static_cast<Recorder*>(ctx)->ends; }
  // Stores one run of n pixels; a null coverage means that the whole run is 255. The same y may
  // come again, since a row can arrive in several runs, but y must not go down.
  static std::int32_t DoRow(void* ctx, std::int32_t x, std::int32_t y, std::int32_t n,
                            const std::uint8_t* coverage) {
    Recorder& r = *static_cast<Recorder*>(ctx);
    ++r.do_rows;
    r.pointers.push_back(coverage);
    if (y < r.last_y) ++r.order_errors;
    r.last_y = y;
    if (r.frame.right >= r.frame.left) {
      for (std::int32_t i = 0; i < n; ++i) {
        // Checked before At, which would otherwise index outside handed.
        if (x + i < r.frame.left || x + i > r.frame.right || y < r.frame.bottom || y > r.frame.top) {
          ++r.order_errors;
          continue;
        }
        int& slot = r.At(x + i, y);
        if (slot != -1) ++r.twice;
        slot = coverage ? coverage[i] : 255;
      }
    }
    return r.answer;
  }
};

using RsPtr = RenderStateHandle;

bool Inside(const RRECT& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

using CoverageTest = PaintTest;

// Two masks, two alpha sources (one encoded, one read from its pixels) and the opacity,
// against the merge worked out pixel by pixel.
TEST_F(CoverageTest, RandomRectanglesMergeAsTheModelDoes) {
  std::mt19937 rng(3);
  // A quarter 0, a quarter 255 and the rest random, so that skipped and full stretches come up
  // often beside partial values.
  auto byte_draw = [&] {
    const unsigned k = rng() % 4;
    return std::uint8_t(k == 0 ? 0 : k == 1 ? 255 : rng());
  };
  // Device frame: 600 x 400. The B sources' rectangles are in source coordinates, offset by
  // (dx, dy) from the destination.
  TestImage mask_a_bits(kImageBlackWhite1, 500, 300), mask_b_bits(kImageBlackWhite1, 450, 380);
  TestImage alpha_a(kImageSoftMask8, 520, 330), alpha_b(kImageSoftMask8, 480, 360);
  for (TestImage* image : {&mask_a_bits, &mask_b_bits, &alpha_a, &alpha_b})
    ASSERT_TRUE(CreateImageTiles(image->image, kStorageTiled, nullptr, 0));
  const auto bits_a = Stretches(rng, 500u * 300u, 60, [&] { return std::uint8_t(rng() % 4 != 0); });
  const auto bits_b = Stretches(rng, 450u * 380u, 60, [&] { return std::uint8_t(rng() % 4 != 0); });
  const auto bytes_a = Stretches(rng, 520u * 330u, 14, byte_draw);
  const auto bytes_b = Stretches(rng, 480u * 360u, 14, byte_draw);
  WriteAll(mask_a_bits.image, bits_a);
  WriteAll(mask_b_bits.image, bits_b);
  WriteAll(alpha_a.image, bytes_a);
  WriteAll(alpha_b.image, bytes_b);
  // Only alpha_a is encoded, so the rounds cover both ways of reading an alpha image: A from its
  // encoding and B from its tiles.
  ASSERT_TRUE(EncodeImageRLEMask(&alpha_a.image));
  MaskHandle mask_a(MaskFrom(mask_a_bits.image));
  MaskHandle mask_b(MaskFrom(mask_b_bits.image));
  ASSERT_TRUE(mask_a && mask_b);
  RsPtr rs(RIPCreateRS());
  ASSERT_TRUE(rs);

  ScanlineCoverage coverage;  // one object over every case: its buffers only grow
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const std::int32_t dx = std::int32_t(rng() % 41) - 20, dy = std::int32_t(rng() % 41) - 20;
    const std::int32_t left = std::int32_t(rng() % 300), bottom = std::int32_t(rng() % 200);
    // From 1 to 300 pixels wide and 1 to 200 tall. It can begin before a source or end after it,
    // which brings in the clipping.
    const RRECT dst{left, bottom + std::int32_t(rng() % 200), left + std::int32_t(rng() % 300), bottom};
    const RRECT src{dst.left - dx, dst.top - dy, dst.right - dx, dst.bottom - dy};
    // Each rectangle has exactly the size of its image, here 500 by 300, so a source pixel is the
    // position less the left and bottom edges.
    const RRECT mask_a_rect{40, 40 + 299, 40 + 499, 40};
    const RRECT alpha_a_rect{10, 30 + 329, 10 + 519, 30};
    const RRECT mask_b_rect{70, 5 + 379, 70 + 449, 5};  // source coordinates
    const RRECT alpha_b_rect{60, 20 + 359, 60 + 479, 20};
    const bool use[4] = {rng() % 3 != 0, rng() % 3 != 0, rng() % 3 != 0, rng() % 3 != 0};
    CoverageSources sources;
    if (use[0]) sources.mask_a = mask_a.get(), sources.mask_a_rect = &mask_a_rect;
    if (use[1]) sources.mask_b = mask_b.get(), sources.mask_b_rect = &mask_b_rect;
    if (use[2]) sources.alpha_a = &alpha_a.image, sources.alpha_a_rect = &alpha_a_rect;
    if (use[3]) sources.alpha_b = &alpha_b.image, sources.alpha_b_rect = &alpha_b_rect;
    // Every fourth round is opaque and the others draw 1 to 255. The scan is off every third
    // round, a different beat, so that both scan settings meet both kinds of opacity.
    const std::uint32_t opacity = round % 4 == 0 ? 255 : 1 + rng() % 255;
    const bool scan = round % 3 != 0;
    rs->opacity = opacity;
    rs->run_scan = scan;

    Recorder recorder(dst);
    const ROWCALLBACKS callbacks = recorder.Callbacks();
    ASSERT_TRUE(coverage.Setup(rs.get(), &callbacks, &dst, &src, sources));
    ASSERT_TRUE(coverage.Run(rs.get()));
    EXPECT_EQ(recorder.twice, 0);
    EXPECT_EQ(recorder.order_errors, 0);
    for (std::int32_t y = dst.bottom; y <= dst.top; ++y) {
      for (std::int32_t x = dst.left; x <= dst.right; ++x) {
        // The B sources are read at the source position: with dx 5, destination x 100 reads source
        // x 95.
        const std::int32_t sx = x - dx, sy = y - dy;
        bool inside = true, on = true;
        std::vector<std::uint32_t> factors;
        if (use[0]) {
          inside = inside && Inside(mask_a_rect, x, y);
          // inside is tested before the bit is read, as the index is valid only within the
          // rectangle.
          on = on && inside && bits_a[std::size_t(y - 40) * 500 + std::size_t(x - 40)];
        }
        if (use[1]) {
          inside = inside && Inside(mask_b_rect, sx, sy);
          on = on && inside && bits_b[std::size_t(sy - 5) * 450 + std::size_t(sx - 70)];
        }
        bool zero_read = false;  // a byte of 0 read straight from pixels
        if (use[2]) {
          inside = inside && Inside(alpha_a_rect, x, y);
          if (inside) factors.push_back(bytes_a[std::size_t(y - 30) * 520 + std::size_t(x - 10)]);
        }
        if (use[3]) {
          inside = inside && Inside(alpha_b_rect, sx, sy);
          if (inside) {
            const std::uint32_t b = bytes_b[std::size_t(sy - 20) * 480 + std::size_t(sx - 60)];
            factors.push_back(b);
            zero_read = b == 0;
          }
        }
        const int got = recorder.At(x, y);
        // Outside a rectangle in use or under a cleared mask bit the pixel must not be handed at
        // all; a 0 would fail too.
        if (!inside || !on) {
          ASSERT_EQ(got, -1) << x << ", " << y;
          continue;
        }
        // A factor of 255 changes nothing and is dropped before the division is chosen. With
        // factors 255 and 100 at opacity 200 the model divides 100 * 200 once by 255; only two
        // factors below 255 take the single division by 255 * 255.
        std::vector<std::uint32_t> scaled;
        for (std::uint32_t f : factors)
          if (f != 255) scaled.push_back(f);
        std::uint32_t want = opacity;
        if (scaled.size() == 1) want = ModelDiv255(scaled[0] * opacity);
        if (scaled.size() == 2) want = ModelDiv65025(scaled[0] * scaled[1] * opacity);
        // A value above 0 must arrive exactly. A merged 0 may be left out or handed as 0,
        // depending on how the source was read.
        if (want != 0) {
          ASSERT_EQ(got, int(want)) << x << ", " << y << " use " << use[0] << use[1] << use[2] << use[3]
                                    << " f " << (factors.size() > 0 ? int(factors[0]) : -1) << " "
                                    << (factors.size() > 1 ? int(factors[1]) : -1) << " o " << opacity
                                    << " scan " << scan;
        } else if (got != -1) {
          ASSERT_EQ(got, 0) << x << ", " << y;
          // With the scan on, zero bytes read from pixels never reach DoRow.
          ASSERT_FALSE(scan && zero_read) << x << ", " << y;
        }
      }
    }
  }
  FreeImageRLEMask(&alpha_a.image);
}

// Long stretches of 0 and 255 read from pixels, broken at every offset within and across a
// tile: each byte reaches the row as it is, and no byte of 0 is handed.
TEST_F(CoverageTest, LongStretchesOfPixelsAreHandedByteForByte) {
  std::mt19937 rng(5);
  constexpr std::int32_t kW = 700, kH = 60;
  TestImage alpha(kImageSoftMask8, kW, kH);
  ASSERT_TRUE(CreateImageTiles(alpha.image, kStorageTiled, nullptr, 0));
  const auto bytes = Stretches(rng, std::size_t(kW) * kH, 90, [&] {
    const unsigned k = rng() % 5;
    return std::uint8_t(k < 2 ? 0 : k < 4 ? 255 : 1 + rng() % 254);
  });
  WriteAll(alpha.image, bytes);
  RsPtr rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  // The scan is what leaves out the zeros, so the -1 expected for them below depends on it.
  rs->run_scan = true;
  const RRECT dst{0, kH - 1, kW - 1, 0};
  CoverageSources sources;
  sources.alpha_b = &alpha.image;
  sources.alpha_b_rect = &dst;
  Recorder recorder(dst);
  const ROWCALLBACKS callbacks = recorder.Callbacks();
  ScanlineCoverage coverage;
  ASSERT_TRUE(coverage.Setup(rs.get(), &callbacks, &dst, &dst, sources));
  ASSERT_TRUE(coverage.Run(rs.get()));
  EXPECT_EQ(recorder.twice, 0);
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) {
      const std::uint8_t b = bytes[std::size_t(y) * kW + std::size_t(x)];
      ASSERT_EQ(recorder.At(x, y), b == 0 ? -1 : int(b)) << x << ", " << y;
    }
}

// A walk over a soft mask eleven tiles wide and three tall, read from its pixels and from its
// encoding, keeps many of its tiles locked at once and lets go of them all; solid tiles among
// them keep their own value when the walk comes back to them on the next row.
TEST_F(CoverageTest, RowsAcrossManySourceTilesReadEachTileAndLeaveNoneLocked) {
  std::mt19937 rng(8);
  constexpr std::int32_t kW = 2700, kH = 600;
  for (const bool encoded : {false, true}) {
    SCOPED_TRACE(encoded);
    TestImage alpha(kImageSoftMask8, kW, kH);
    ASSERT_TRUE(CreateImageTiles(alpha.image, kStorageTiled, nullptr, 0));
    auto bytes = Stretches(rng, std::size_t(kW) * kH, 300, [&] {
      const unsigned k = rng() % 5;
      return std::uint8_t(k < 2 ? 0 : k < 4 ? 255 : 1 + rng() % 254);
    });
    WriteAll(alpha.image, bytes);
    const struct {
      std::int32_t column, row;
      std::uint8_t value;
    } solids[] = {{1, 0, 128}, {2, 1, 0}, {4, 1, 255}, {3, 2, 77}};
    for (const auto& solid : solids) {
      // The tile's rectangle is in image pixels with both ends included, so the model is filled
      // over the same area that the tile's colour now stands for.
      TILE& tile = alpha.Tile(solid.column, solid.row);
      const CLR_COLORSPEC grey{kColorModelGray, kColorSpecFormat, 0, 0, {{solid.value, 0, 0, 0}}};
      ASSERT_TRUE(RIPSetTileColor(&tile, &grey));
      for (std::int32_t y = tile.rect.bottom; y <= tile.rect.top; ++y)
        std::fill_n(&bytes[std::size_t(y) * kW + std::size_t(tile.rect.left)],
                    tile.rect.right - tile.rect.left + 1, solid.value);
    }
    // Encoded after the solid tiles are set, since the encoding has to describe them as well.
    if (encoded) {
      ASSERT_TRUE(EncodeImageRLEMask(&alpha.image));
    }
    // From an odd corner, so that rows begin and end inside tiles.
    const RRECT dst{3, kH - 6, kW - 10, 5}, whole{0, kH - 1, kW - 1, 0};
    CoverageSources sources;
    sources.alpha_b = &alpha.image;
    sources.alpha_b_rect = &whole;
    Recorder recorder(dst);
    const ROWCALLBACKS callbacks = recorder.Callbacks();
    ScanlineCoverage coverage;
    // A null render state works as full opacity with the scan on: bytes come unscaled, and zeros
    // read from pixels are not handed.
    ASSERT_TRUE(coverage.Setup(nullptr, &callbacks, &dst, &dst, sources));
    ASSERT_TRUE(coverage.Run(nullptr));
    EXPECT_EQ(recorder.twice, 0);
    for (std::int32_t y = dst.bottom; y <= dst.top; ++y) {
      for (std::int32_t x = dst.left; x <= dst.right; ++x) {
        // The encoding's partial runs may hold a few empty pixels, handed as 0.
        const std::uint8_t b = bytes[std::size_t(y) * kW + std::size_t(x)];
        const int got = recorder.At(x, y);
        // For the encoding a handed 0 counts as not handed. It still fails where the model has a
        // value, as -1 then meets 1 to 255.
        ASSERT_EQ(encoded && got == 0 ? -1 : got, b == 0 ? -1 : int(b)) << x << ", " << y;
      }
    }
    // Goes through all the tiles, solid ones included, since a lock that was not let go stays
    // counted on its tile.
    for (std::int32_t row = 0; row < alpha.image.tile_rows; ++row) {
      for (std::int32_t column = 0; column < alpha.image.tile_columns; ++column)
        EXPECT_EQ(alpha.Tile(column, row).lock_count, 0) << column << ", " << row;
    }
    if (encoded) FreeImageRLEMask(&alpha.image);
  }
}

TEST_F(CoverageTest, NoSourcesOpaqueOrTransparent) {
  const RRECT dst{5, 14, 24, 10};
  RsPtr rs(RIPCreateRS());
  ScanlineCoverage coverage;
  // Opacity 0: every row still reaches DoRow, with coverage 0.
  rs->opacity = 0;
  Recorder zero(dst);
  ROWCALLBACKS callbacks = zero.Callbacks();
  ASSERT_TRUE(coverage.Setup(rs.get(), &callbacks, &dst, nullptr, {}));
  ASSERT_TRUE(coverage.Run(rs.get()));
  EXPECT_EQ(zero.do_rows, 5);
  // The recorder starts at -1, so a 0 here means that the pixel really was handed.
  EXPECT_TRUE(std::all_of(zero.handed.begin(), zero.handed.end(), [](int v) { return v == 0; }));

  // Opaque without NextRow: one DoRow for the whole rectangle, one report of one step.
  rs->opacity = 255;
  // Static, so that the progress lambda can reach it without a capture; cleared first, since it
  // outlives the test.
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> reports;
  reports.clear();
  rs->progress = [](std::uint32_t done, std::uint32_t total, void*) -> std::int32_t {
    reports.emplace_back(done, total);
    return 1;
  };
  // An empty frame, with right one below left: no pixel is stored and only the calls count.
  Recorder whole(RRECT{0, -1, -1, 0});
  callbacks = whole.Callbacks(false);
  ASSERT_TRUE(coverage.Setup(rs.get(), &callbacks, &dst, nullptr, {}));
  ASSERT_TRUE(coverage.Run(rs.get()));
  EXPECT_EQ(whole.begins, 1);
  EXPECT_EQ(whole.do_rows, 1);
  EXPECT_EQ(whole.ends, 1);
  ASSERT_EQ(whole.pointers.size(), 1u);
  EXPECT_EQ(whole.pointers[0], nullptr);
  EXPECT_EQ(reports, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {1, 1}}));

  // A stop from the progress callback fails the run, and End still comes.
  rs->progress = [](std::uint32_t done, std::uint32_t, void*) -> std::int32_t { return done == 0; };
  // The callback agrees to the report of 0 steps done and refuses any later one, so the stop comes
  // after the run has begun.
  Recorder stopped(dst);
  callbacks = stopped.Callbacks();
  ASSERT_TRUE(coverage.Setup(rs.get(), &callbacks, &dst, nullptr, {}));
  EXPECT_FALSE(coverage.Run(rs.get()));
  EXPECT_EQ(stopped.ends, 1);
  EXPECT_FALSE(coverage.Run(rs.get()));  // each run needs its own set-up
}

TEST_F(CoverageTest, AlphaBytesAreHandedInPlaceAndFullSegmentsAsNull) {
  TestImage alpha(kImageSoftMask8, 300, 70);  // tiled: two tile columns
  ASSERT_TRUE(CreateImageTiles(alpha.image, kStorageTiled, nullptr, 0));
  std::vector<std::uint8_t> bytes(300u * 70u, 255);
  // Column 100 lies in the first tile and column 280 in the second, so each row of each tile holds
  // a byte below 255.
  for (std::size_t i = 0; i < 70; ++i) bytes[i * 300 + 100] = 0;  // splits every row
  for (std::size_t i = 0; i < 70; ++i) bytes[i * 300 + 280] = 7;
  WriteAll(alpha.image, bytes);
  const RRECT rect{0, 69, 299, 0};
  CoverageSources sources;
  sources.alpha_a = &alpha.image;
  sources.alpha_a_rect = &rect;
  // With the scan a row is split around its zeros and full stretches; without it a tile's part of
  // the row is handed whole.
  for (const bool scan : {true, false}) {
    SCOPED_TRACE(scan);
    RsPtr rs(RIPCreateRS());
    rs->run_scan = scan;
    Recorder recorder(rect);
    const ROWCALLBACKS callbacks = recorder.Callbacks();
    ScanlineCoverage coverage;
    ASSERT_TRUE(coverage.Setup(rs.get(), &callbacks, &rect, nullptr, sources));
    ASSERT_TRUE(coverage.Run(rs.get()));
    // The alpha image's bytes are handed as they lie in its tiles.
    int in_place = 0, full = 0;
    for (const std::uint8_t* p : recorder.pointers) {
      if (!p) ++full;
      for (int column = 0; column < 2; ++column) {
        const TILE& tile = alpha.Tile(column, 0);
        // The pointer must fall within the 70 rows of one of the two tiles' own bytes; a merged
        // copy in a buffer would not.
        if (p && p >= tile.data && p < tile.data + std::size_t(tile.bytes_per_row) * 70) ++in_place;
      }
    }
    EXPECT_EQ(in_place + full, recorder.do_rows);
    EXPECT_EQ(full > 0, scan);  // off, every segment holds a 0 or a 7
    // Column 100 holds the 0: left out by the scan, handed as 0 without it.
    EXPECT_EQ(recorder.At(100, 3), scan ? -1 : 0);
    EXPECT_EQ(recorder.At(280, 3), 7);
    EXPECT_EQ(recorder.At(5, 3), 255);
    if (!scan) {
      EXPECT_EQ(recorder.do_rows, 140);  // a segment a tile a row
    }
  }
}

TEST_F(CoverageTest, SolidTilesAndThreeFactorsFoldOnce) {
  // Two alpha images of 254 read from pixels and an opacity of 254: one division by 255 * 255.
  TestImage a(kImageSoftMask8, 30, 4), b(kImageSoftMask8, 30, 4), solid(kImageSoftMask8, 300, 70);
  for (TestImage* image : {&a, &b, &solid})
    ASSERT_TRUE(CreateImageTiles(image->image, kStorageTiled, nullptr, 0));
  WriteAll(a.image, std::vector<std::uint8_t>(120, 254));
  WriteAll(b.image, std::vector<std::uint8_t>(120, 254));
  const RRECT rect{0, 3, 29, 0};
  RsPtr rs(RIPCreateRS());
  rs->opacity = 254;
  CoverageSources sources;
  sources.alpha_a = &a.image, sources.alpha_a_rect = &rect;
  sources.alpha_b = &b.image, sources.alpha_b_rect = &rect;
  Recorder folded(rect);
  ROWCALLBACKS callbacks = folded.Callbacks();
  ScanlineCoverage coverage;
  // Without a source rectangle the B source is placed in destination coordinates, so b lies over
  // the same pixels as a.
  ASSERT_TRUE(coverage.Setup(rs.get(), &callbacks, &rect, nullptr, sources));
  ASSERT_TRUE(coverage.Run(rs.get()));
  // 254 * 254 * 254 is 16387064, a little above 252 * 65025, and the single division answers 253.
  EXPECT_EQ(folded.At(7, 2), 253);  // two steps through the table would give 252

  // A solid tile is one value, read without pixels; a solid 0 hands nothing.
  for (const std::uint8_t value : {std::uint8_t{128}, std::uint8_t{0}}) {
    CLR_COLORSPEC grey{kColorModelGray, kColorSpecFormat, 0, 0, {{value, 0, 0, 0}}};
    ASSERT_TRUE(RIPSetTileColor(&solid.Tile(0, 0), &grey));
    rs->opacity = 200;
    CoverageSources one;
    one.alpha_a = &solid.image, one.alpha_a_rect = &rect;
    Recorder recorder(rect);
    callbacks = recorder.Callbacks();
    ASSERT_TRUE(coverage.Setup(rs.get(), &callbacks, &rect, nullptr, one));
    ASSERT_TRUE(coverage.Run(rs.get()));
    // The tile still has its colour, so reading it did not turn it into pixels.
    EXPECT_NE(RIPGetTileColor(&solid.Tile(0, 0)), nullptr);
    // For 128 at opacity 200 this is 25600 / 255, which gives 100; for 0 nothing arrives.
    EXPECT_EQ(recorder.At(11, 1), value ? int(ModelDiv255(200u * value)) : -1);
    // NextRow comes for each of the 4 rows, also when the tile is 0 and no DoRow follows.
    EXPECT_EQ(recorder.next_rows, 4);
  }
  for (std::uint32_t k = 0; k < 256; ++k) EXPECT_EQ(Div65025(255u * 255u * k), k);
  EXPECT_EQ(Div65025(255u * 255u * 255u), 255u);
  EXPECT_EQ(Div65025(255u * 255u * 100u), 100u);
}

TEST_F(CoverageTest, MasksCutRowsAndEmptyRectanglesCallNothing) {
  TestImage bits(kImageBlackWhite1, 40, 3);
  ASSERT_TRUE(CreateImageTiles(bits.image, kStorageTiled, nullptr, 0));
  std::vector<std::uint8_t> on(120, 1);
  std::fill(on.begin() + 40, on.begin() + 80, 0);  // the middle row is off everywhere
  WriteAll(bits.image, on);
  MaskHandle mask(MaskFrom(bits.image));
  // Places the 40 by 3 mask at x 10 to 49 and y 10 to 12, well inside dst, so the walk is cut to
  // the mask.
  const RRECT mask_rect{10, 12, 49, 10};
  CoverageSources sources;
  sources.mask_a = mask.get(), sources.mask_a_rect = &mask_rect;
  const RRECT dst{0, 20, 60, 0};
  Recorder recorder(dst);
  ROWCALLBACKS callbacks = recorder.Callbacks();
  ScanlineCoverage coverage;
  ASSERT_TRUE(coverage.Setup(nullptr, &callbacks, &dst, nullptr, sources));
  EXPECT_EQ(coverage.Clipped().left, 10);
  ASSERT_TRUE(coverage.Run(nullptr));
  EXPECT_EQ(recorder.do_rows, 2);
  // The row that is off still calls NextRow but not DoRow, so a callback can count rows by it.
  EXPECT_EQ(recorder.next_rows, 3);
  EXPECT_EQ(recorder.At(10, 10), 255);
  EXPECT_EQ(recorder.At(10, 11), -1);

  // Shares no pixel with the mask. Setup and Run both succeed, as an empty result is not an error,
  // yet not even Begin or End is called.
  const RRECT away{100, 120, 130, 100};
  Recorder none(away);
  callbacks = none.Callbacks();
  ASSERT_TRUE(coverage.Setup(nullptr, &callbacks, &away, nullptr, sources));
  EXPECT_TRUE(coverage.Run(nullptr));
  EXPECT_EQ(none.begins + none.ends + none.do_rows, 0);

  // A DoRow that stops fails the run.
  recorder.answer = 0;
  // The recorder is used again and its counters carry on, so ends is put back to 0 for the check
  // below.
  recorder.ends = 0;
  callbacks = recorder.Callbacks();
  recorder.handed.assign(recorder.handed.size(), -1);
  ASSERT_TRUE(coverage.Setup(nullptr, &callbacks, &dst, nullptr, sources));
  EXPECT_FALSE(coverage.Run(nullptr));
  // End comes even after a stop, so a callback can rely on it to finish what Begin started.
  EXPECT_EQ(recorder.ends, 1);
}

TEST_F(CoverageTest, SetupRefusesSourcesThatDoNotCoverTheRectangle) {
  TestImage alpha(kImageSoftMask8, 50, 40);
  ASSERT_TRUE(CreateImageTiles(alpha.image, kStorageTiled, nullptr, 0));
  RMASK bare{50, 40, nullptr};
  Recorder recorder(RRECT{0, 39, 49, 0});
  const ROWCALLBACKS callbacks = recorder.Callbacks();
  const ROWCALLBACKS no_do_row{nullptr, nullptr, nullptr, nullptr, nullptr};
  const RRECT dst{0, 39, 49, 0};
  const RRECT taller{0, 59, 49, 0};  // larger than the alpha image
  // 31 rows against the 40 of dst; a source rectangle of another size is refused.
  const RRECT smaller_src{0, 30, 49, 0};
  ScanlineCoverage coverage;
  CoverageSources too_large;
  too_large.alpha_a = &alpha.image, too_large.alpha_a_rect = &taller;
  CoverageSources no_data;
  no_data.mask_a = &bare, no_data.mask_a_rect = &dst;
  // 60 rows, so that the part asked for goes past the 40 rows the image has.
  const RRECT tall_dst{0, 59, 49, 0};
  EXPECT_FALSE(coverage.Setup(nullptr, &callbacks, &tall_dst, nullptr, too_large));
  EXPECT_FALSE(coverage.Run(nullptr));
  EXPECT_FALSE(coverage.Setup(nullptr, &callbacks, &dst, nullptr, no_data));
  EXPECT_FALSE(coverage.Setup(nullptr, &no_do_row, &dst, nullptr, {}));
  EXPECT_FALSE(coverage.Setup(nullptr, &callbacks, &dst, &smaller_src, {}));
  // An encoding with fewer rows than the rectangle asks for is not walked past.
  ASSERT_TRUE(EncodeImageRLEMask(&alpha.image));
  // Cuts the row count from 40 to 20 while dst still asks for 40. It is put back below, before the
  // encoding is used again and freed.
  alpha.image.rle_mask->rows = 20;
  CoverageSources short_encoding;
  short_encoding.alpha_a = &alpha.image, short_encoding.alpha_a_rect = &dst;
  EXPECT_FALSE(coverage.Setup(nullptr, &callbacks, &dst, nullptr, short_encoding));
  alpha.image.rle_mask->rows = 40;
  // One alpha source with a tile and one without.
  TestImage other(kImageSoftMask8, 50, 40);
  ASSERT_TRUE(CreateImageTiles(other.image, kStorageTiled, nullptr, 0));
  CoverageSources mixed;
  // The alpha sources have to agree: with a tile given for A and none for B, Setup refuses.
  mixed.alpha_a = &alpha.image, mixed.alpha_a_rect = &dst, mixed.alpha_a_tile = &alpha.Tile(0, 0);
  mixed.alpha_b = &other.image, mixed.alpha_b_rect = &dst;
  EXPECT_FALSE(coverage.Setup(nullptr, &callbacks, &dst, nullptr, mixed));
  FreeImageRLEMask(&alpha.image);
  // No refused Setup, nor the Run after one, reached the callbacks.
  EXPECT_EQ(recorder.begins, 0);
}

}  // namespace
}  // namespace rip::test
