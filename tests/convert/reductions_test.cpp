// The reductions into 1-bit and paletted images by render type, against the threshold and
// matrix formulas written out here.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "color/converter_args.h"
#include "color/dither_render_mode.h"
#include "convert/pieces.h"
#include "core/palette.h"
#include "public/image_fixture.h"

namespace rip {
namespace {

using rip_test::Image;

// An 8x8 threshold matrix holding each value from 0 to 63 once. The display palette check indexes
// it with the low three bits of the position, so it repeats every eight pixels both ways.
constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                              {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                              {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                              {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// Gives each test a fresh render state on top of the library set up by the base class. The tests
// share rs_ between calls and change render_type on it, so a setting stays in force until the next
// assignment.
class ReductionTest : public rip_test::ImageLibrary {
 protected:
  void SetUp() override {
    ImageLibrary::SetUp();
    rs_ = RIPCreateRS();
  }
  // The render state was created after the base set the library up, so it has to go before the
  // base tears it down.
  void TearDown() override {
    RIPDestroyRS(rs_);
    ImageLibrary::TearDown();
  }
  _tag_RS* rs_ = nullptr;
};

// Reads pixels most significant bit first: bit 0 is mask 0x80 of the first byte, bit 5 is 0x04,
// and bit 8 is 0x80 of the second byte.
bool Bit(const std::uint8_t* row, int bit) { return (row[bit / 8] >> (7 - bit % 8)) & 1; }

TEST_F(ReductionTest, RgbAndGrayToBitsByRenderType) {
  // Render type 1: white exactly from 3R + 6G + B = 1280; a run from x = 13 starts at bit 5.
  const std::uint8_t rgb[6] = {128, 128, 128, 128, 128, 127};  // blue, green, red
  // The two pixels sum to 1280 and 1277 (3*127 + 6*128 + 128), one on each side of the limit.
  // Starting from a byte of ones and a byte of zeros shows whether bits outside the run are
  // disturbed in either direction.
  std::uint8_t bits[2] = {0xFF, 0x00};
  rs_->render_type = kRenderTypeThreshold;
  ASSERT_TRUE(ConvertRgbToBW(PlaceDestination(BufferPiece(rs_, bits, 2, rgb, 6, 2, 1), nullptr, 13, 0, 5)));
  EXPECT_EQ(bits[0], 0xFF & ~0x02);  // bit 5 white, bit 6 black, the rest as they were
  EXPECT_EQ(bits[1], 0x00);

  // A run of 23 pixels from bit offset 13 % 8 = 5 ends inside the fourth byte, so both ends fall
  // within a byte and the five-byte rows have room to spare. The nonzero x and y also make a
  // matrix phase error visible.
  const int width = 23, height = 9, x = 13, y = 4;
  const auto src = rip_test::RandomBytes(3 * width * height, 3);
  const auto grey = rip_test::RandomBytes(width * height, 4);
  // Pairs each render type with the matrix it must use. Two types share the Bayer matrix and
  // differ only in the threshold formula below.
  struct Case {
    RENDERTYPE type;
    const ORDEREDDITHER* matrix;
  } cases[] = {{kRenderTypeOrdered, &Bayer8Dither()},
               {kRenderTypeClusteredDot8, &ClusteredDot8Dither()},
               {kRenderTypeClusteredDot16, &ClusteredDot16Dither()},
               {kRenderTypeOrdered16Colors, &Bayer8Dither()}};
  for (const Case& c : cases) {
    rs_->render_type = c.type;
    rs_->dither_intensity = 70;
    std::vector<std::uint8_t> out(5 * height), out_grey(5 * height);
    ASSERT_TRUE(ConvertRgbToBW(PlaceDestination(
        BufferPiece(rs_, out.data(), 5, src.data(), 3 * width, width, height), nullptr, x, y, x % 8)));
    ASSERT_TRUE(ConvertGrayToBW(PlaceDestination(
        BufferPiece(rs_, out_grey.data(), 5, grey.data(), width, width, height), nullptr, x, y, x % 8)));
    const ORDEREDDITHER& d = *c.matrix;
    for (int r = 0; r < height; ++r) {
      for (int i = 0; i < width; ++i) {
        // The matrix is anchored to the destination position, not to the start of the buffer, and
        // its row advances with the buffer row. The side comes from the matrix, so the same
        // expression serves different sizes.
        const int m = d.matrix[((r + y) % d.side) * d.side + (x + i) % d.side];
        const std::uint8_t* p = &src[3 * (r * width + i)];
        const int sum = 3 * p[2] + 6 * p[1] + p[0];
        // Only the ordered type blends in the intensity: 70 parts matrix and 30 parts mid-grey.
        // With m = 0 that gives 30 * 1275 / 100 = 382, so a sum of 382 stays black and 383 turns
        // white. The other types divide before multiplying, and that truncation is part of the
        // expected result.
        const int t_rgb =
            c.type == kRenderTypeOrdered ? (m * 70 * 2540 / d.levels + 30 * 1275) / 100 : 2560 / d.levels * m;
        // The same formulas at a tenth of the scale, since grey runs to 255 where the weighted sum
        // runs to 2550. With m = 0 the ordered threshold is 3810 / 100 = 38.
        const int t_grey =
            c.type == kRenderTypeOrdered ? (m * 70 * 254 / d.levels + 30 * 127) / 100 : 256 / d.levels * m;
        // The comparison is strict, so a black pixel stays black even where the threshold is 0.
        ASSERT_EQ(Bit(&out[5 * r], x % 8 + i), sum > t_rgb) << c.type;
        ASSERT_EQ(Bit(&out_grey[5 * r], x % 8 + i), grey[r * width + i] > t_grey) << c.type;
      }
    }
  }
  // These types have no path into a 1-bit destination, and both converters must report that by
  // returning false.
  for (const RENDERTYPE refused : {kRenderTypeFloydSteinberg, kRenderTypeStucki, kRenderTypeSubdivision}) {
    rs_->render_type = refused;
    EXPECT_FALSE(ConvertRgbToBW(PlaceDestination(BufferPiece(rs_, bits, 2, rgb, 6, 2, 1), nullptr, 0, 0, 0)));
    EXPECT_FALSE(
        ConvertGrayToBW(PlaceDestination(BufferPiece(rs_, bits, 2, rgb, 6, 2, 1), nullptr, 0, 0, 0)));
  }
}

TEST_F(ReductionTest, RgbToPalettedChoosesByTypeDepthAndPalette) {
  RPALETTE* display = RIPCreatePalette(kPaletteDisplay, 0);
  // Just three entries, black, red and white, so that a valid index is easy to tell from a raw
  // 16-colour or cube index. Three images of different depth are built on it.
  RPALETTE* own = RIPCreatePalette(kPaletteColor, 3);
  RIPSetPaletteEntry(own, 0, 0, 0, 0);
  RIPSetPaletteEntry(own, 1, 255, 0, 0);
  RIPSetPaletteEntry(own, 2, 255, 255, 255);
  Image display8(
      RIPCreatePalettedImageEx2(display, 16, 4, 8, 1, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  Image own8(RIPCreatePalettedImageEx2(own, 16, 4, 8, 1, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  Image own4(RIPCreatePalettedImageEx2(own, 16, 4, 4, 1, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  Image own1(RIPCreatePalettedImageEx2(own, 16, 4, 1, 1, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  const int width = 16, height = 4, x = 2, y = 7;
  const auto src = rip_test::RandomBytes(3 * width * height, 5);
  std::vector<std::uint8_t> out(width * height);

  // Ordered cube into the display palette.
  rs_->render_type = kRenderTypeOrdered;
  ASSERT_TRUE(ConvertRgbToPaletted(PlaceDestination(
      BufferPiece(rs_, out.data(), width, src.data(), 3 * width, width, height), display8.get(), x, y, 0)));
  for (int r = 0; r < height; ++r) {
    for (int i = 0; i < width; ++i) {
      // Here the matrix row falls as the buffer row rises: with y = 7 the four rows use matrix
      // rows 7, 6, 5 and 4. The 1-bit reductions above count the other way.
      const int t = kBayer[(y - r) & 7][(x + i) & 7];
      // Splits a channel into six levels 51 apart and rounds up when the remainder beats the
      // matrix value. For v = 100 the base level is 1 with remainder 49; 308700 exceeds 5100 * t
      // up to t = 60, giving level 2, while t = 61 or more leaves it at 1.
      const auto level = [t](int v) {
        return v / 51 + ((v % 51) * 100 * 63 > 5100 * t && v / 51 < 5 ? 1 : 0);
      };
      const std::uint8_t* p = &src[3 * (r * width + i)];
      // The cube index has red as its most significant base-6 digit, then green, then blue, so it
      // runs from 0 to 215.
      ASSERT_EQ(out[r * width + i], 36 * level(p[2]) + 6 * level(p[1]) + level(p[0]));
    }
  }
  // Refused combinations write nothing and answer false.
  struct Refusal {
    RENDERTYPE type;
    _rimage* image;
  } refusals[] = {{kRenderTypeOrdered, own4.get()},
                  {kRenderTypeOrdered, own1.get()},
                  {kRenderTypeOrdered16Colors, own1.get()},
                  {kRenderTypeClusteredDot8, display8.get()},
                  {kRenderTypeClusteredDot16, own8.get()}};
  for (const Refusal& f : refusals) {
    rs_->render_type = f.type;
    EXPECT_FALSE(ConvertRgbToPaletted(PlaceDestination(
        BufferPiece(rs_, out.data(), width, src.data(), 3 * width, width, height), f.image, 0, 0, 0)));
  }
  // Render type 6 into a palette of its own: the 16-colour indices become its nearest entries.
  rs_->render_type = kRenderTypeOrdered16Colors;
  ASSERT_TRUE(ConvertRgbToPaletted(PlaceDestination(
      BufferPiece(rs_, out.data(), width, src.data(), 3 * width, width, height), own8.get(), x, y, 0)));
  // A 16-colour index that skipped the remap could be as high as 15, so staying below 3 shows that
  // the indices refer to this palette.
  for (const std::uint8_t index : out) EXPECT_LT(index, 3);
  // Stored blue first, so this is pure red, which must come out as entry 1.
  const std::uint8_t red[3] = {0, 0, 255};
  ASSERT_TRUE(ConvertRgbToPaletted(
      PlaceDestination(BufferPiece(rs_, out.data(), 1, red, 3, 1, 1), own8.get(), 0, 0, 0)));
  EXPECT_EQ(out[0], 1);

  // Nearest: into a one-entry 1-bit palette every pixel is index 0; the lookup goes with the call.
  rs_->render_type = kRenderTypeThreshold;
  RPALETTE* single = RIPCreatePalette(kPaletteColor, 1);
  RIPSetPaletteEntry(single, 0, 10, 20, 30);
  Image single1(
      RIPCreatePalettedImageEx2(single, 16, 4, 1, 1, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  std::uint8_t bits[2] = {0xFF, 0xFF};
  ASSERT_TRUE(ConvertRgbToPaletted(
      PlaceDestination(BufferPiece(rs_, bits, 2, src.data(), 3 * width, 10, 1), single1.get(), 3, 0, 3)));
  // Ten pixels from bit 3 clear bits 3 to 12. The top three bits of the first byte and the low
  // three of the second keep their ones.
  EXPECT_EQ(bits[0], 0xE0);
  EXPECT_EQ(bits[1], 0x07);
  // Needed for the null check after the next call, which would otherwise see the lookup attached
  // earlier.
  RIPDestroyPalLookup(own);  // the render type 6 remap above attached one
  ASSERT_TRUE(ConvertRgbToPaletted(PlaceDestination(
      BufferPiece(rs_, out.data(), width, src.data(), 3 * width, width, height), own8.get(), 0, 0, 0)));
  EXPECT_EQ(own->lookup, nullptr);
  for (int k = 0; k < width * height; ++k) {
    const std::uint8_t* p = &src[3 * k];
    // An exhaustive squared-distance search. The strict comparison below gives a tie to the lowest
    // index. A pixel of red 200 and no green or blue scores 40000 against black and 3025 against
    // red, so it takes entry 1.
    int best = 0, best_d = 1 << 30;
    for (int e = 0; e < 3; ++e) {
      const RPALETTEENTRY& c = own->entries[e];
      const int d = (c.red - p[2]) * (c.red - p[2]) + (c.green - p[1]) * (c.green - p[1]) +
                    (c.blue - p[0]) * (c.blue - p[0]);
      if (d < best_d) best_d = d, best = e;
    }
    ASSERT_EQ(out[k], best);
  }
  // The images are released by hand because their holders would otherwise do it at the end of the
  // scope, after the palettes they were built on are gone.
  single1.reset();
  own8.reset(), own4.reset(), own1.reset(), display8.reset();
  RIPDestroyPalette(single);
  RIPDestroyPalette(own);
  RIPDestroyPalette(display);
}

TEST_F(ReductionTest, DisplayPaletteLuminance) {
  // Index 180 is 36 * 5, the cube's full red, and three tenths of 255 truncates to 76. Index 215
  // is the cube's white, and 217 and 235 lie beyond the cube.
  const std::pair<int, int> cases[] = {{0, 0}, {215, 255}, {235, 255}, {217, 13}, {180, 76}};
  for (const auto& [index, grey] : cases) EXPECT_EQ(DisplayPaletteEntryLuminance(index), grey) << index;
}

// The tile forms, on one-block images whose single tile is locked for the call.
TEST_F(ReductionTest, PalettedAndGraySourcesInTileForm) {
  RPALETTE* own = RIPCreatePalette(kPaletteColor, 16);
  // All sixteen colours differ, so a nearest-colour match between two palettes with these entries
  // has to return the index it started from.
  for (int i = 0; i < 16; ++i) {
    RIPSetPaletteEntry(own, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 17),
                       static_cast<uint8_t>(255 - i * 17), static_cast<uint8_t>(i * 5));
  }
  const int width = 12, height = 3;
  Image src4(
      RIPCreatePalettedImageEx2(own, width, height, 4, 1, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  Image dst4(
      RIPCreatePalettedImageEx2(own, width, height, 4, 1, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  // The same colours in a separate palette record, so the converter cannot treat source and
  // destination as sharing one palette.
  RPALETTE* copy = RIPDuplicatePalette(own);
  Image other4(
      RIPCreatePalettedImageEx2(copy, width, height, 4, 1, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  // Twelve 4-bit pixels fill six bytes; the rows are padded to eight, which is the stride passed
  // to RIPSetImageData.
  std::vector<std::uint8_t> nibbles(8 * height);
  for (std::size_t k = 0; k < nibbles.size(); ++k) nibbles[k] = static_cast<std::uint8_t>(k * 37);
  ASSERT_EQ(RIPSetImageData(src4.get(), 0, 0, width, height, 8, nibbles.data(), kRopCopy), 1);
  TILE* s = &src4->tiles[0][0];
  TILE* d = &dst4->tiles[0][0];
  TILE* o = &other4->tiles[0][0];
  // The tiles' data is read directly further down, so the locks are held until the comparisons are
  // done. The source needs only a read lock, the two destinations are written.
  ASSERT_TRUE(RIPLockTileForRead(s) && RIPLockTile(d) && RIPLockTile(o));
  // One palette record: the indices map to themselves whatever the render type.
  rs_->render_type = kRenderTypeOrdered;
  EXPECT_TRUE(ConvertPalettedToPaletted(TilesPiece(rs_, width, height, dst4.get(), d, src4.get(), s)));
  // Compares only the six bytes that carry pixels, stepping each tile by its own stride, so row
  // padding does not matter.
  for (int r = 0; r < height; ++r) {
    for (int b = 0; b < width / 2; ++b)
      EXPECT_EQ(d->data[r * d->bytes_per_row + b], s->data[r * s->bytes_per_row + b]);
  }
  // A palette of its own at 4 bits: refused under render type 3, served by types 6 and 1.
  EXPECT_FALSE(ConvertPalettedToPaletted(TilesPiece(rs_, width, height, other4.get(), o, src4.get(), s)));
  rs_->render_type = kRenderTypeOrdered16Colors;
  EXPECT_TRUE(ConvertPalettedToPaletted(TilesPiece(rs_, width, height, other4.get(), o, src4.get(), s)));
  rs_->render_type = kRenderTypeThreshold;
  EXPECT_TRUE(ConvertPalettedToPaletted(TilesPiece(rs_, width, height, other4.get(), o, src4.get(), s)));
  // Checks the tile as the threshold type left it, since that call wrote over the render type 6
  // result. Equal bytes are expected because the two palettes hold the same distinct colours.
  for (int r = 0; r < height; ++r) {
    for (int b = 0; b < width / 2; ++b)
      EXPECT_EQ(o->data[r * o->bytes_per_row + b], s->data[r * s->bytes_per_row + b]);
  }
  RIPUnlockTile(s), RIPUnlockTile(d), RIPUnlockTile(o);

  // Grey into a paletted image: render types 4 and 5 are refused.
  Image grey(RIPCreateImageEx2(kImageGray8, width, height, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  TILE* g = &grey->tiles[0][0];
  // The destination tile was unlocked with the others above and has to be locked again for the
  // grey conversions.
  ASSERT_TRUE(RIPLockTileForRead(g) && RIPLockTile(o));
  for (const RENDERTYPE type : {kRenderTypeClusteredDot8, kRenderTypeClusteredDot16}) {
    rs_->render_type = type;
    EXPECT_FALSE(ConvertGrayToPaletted(TilesPiece(rs_, width, height, other4.get(), o, grey.get(), g)));
  }
  rs_->render_type = kRenderTypeOrdered16Colors;
  EXPECT_TRUE(ConvertGrayToPaletted(TilesPiece(rs_, width, height, other4.get(), o, grey.get(), g)));
  RIPUnlockTile(g), RIPUnlockTile(o);
  // Images before palettes again, and the duplicate needs its own destroy call.
  src4.reset(), dst4.reset(), other4.reset();
  RIPDestroyPalette(copy);
  RIPDestroyPalette(own);
}

}  // namespace
}  // namespace rip
