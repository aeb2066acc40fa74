// The predictors' differences, the automatic choice of a method, and the solid fill.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tiles/codec.h"
#include "tiles/codec/residual_sum.h"

namespace rip {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The whole vector is the block, and the work is done in place, so the bytes afterwards are
// residuals and no longer pixels. The predictor goes both ways: the caller puts in the wanted one
// and reads back the one that was used.
std::int32_t Choose(Bytes& block, std::int32_t row_bytes, std::int32_t type, std::uint16_t& predictor) {
  return PredictAndChooseMethod(block.data(), row_bytes, type, static_cast<std::int32_t>(block.size()),
                                nullptr, &predictor);
}

// The expected bytes can be checked by subtraction modulo 256. Row length is 7, so the seventh
// byte of each row belongs to no pixel, yet it is predicted like the others and must come out
// right for the block to be restorable.
TEST(CodecPredictor, DifferencesWorkedByHand) {
  // Two RGB rows of two pixels and a padding byte each.
  const Bytes pixels{10, 20, 30, 11, 22, 33, 99,  //
                     12, 20, 28, 13, 25, 40, 90};
  // Each predictor overwrites its block, so each one needs its own copy of the pixels.
  Bytes horizontal = pixels, vertical = pixels, combined = pixels;
  std::uint16_t p1 = kPredictorHorizontal, p2 = kPredictorVertical, p3 = kPredictorCombined;
  // Within the first row the fourth byte becomes 11 - 10 = 1 and the padding byte 99 - 11 = 88.
  // The second row starts afresh: its first three bytes stay 12, 20, 28, and nothing is taken from
  // the row before.
  Choose(horizontal, 7, kImageRgb24, p1);
  // The row that comes second in memory holds the differences: 12 - 10 = 2, while 28 - 30 wraps to
  // 254 and 90 - 99 to 247.
  Choose(vertical, 7, kImageRgb24, p2);
  Choose(combined, 7, kImageRgb24, p3);
  // Each sample from the fourth on minus the sample three before it, row by row.
  EXPECT_EQ(horizontal, (Bytes{10, 20, 30, 1, 2, 3, 99 - 11, 12, 20, 28, 1, 5, 12, 90 - 13}));
  // The upper row minus the lower one; the lower row stays.
  EXPECT_EQ(vertical, (Bytes{10, 20, 30, 11, 22, 33, 99, 2, 0, 254, 2, 3, 7, 247}));
  // The lower row as the horizontal predictor leaves it, the upper as the vertical one.
  EXPECT_EQ(combined, (Bytes{10, 20, 30, 1, 2, 3, 99 - 11, 2, 0, 254, 2, 3, 7, 247}));
  // For a 24-bit type the request is honoured, so the value handed back is still the one passed
  // in.
  EXPECT_EQ(p3, kPredictorCombined);

  // Grey is one sequence across row ends; 16-bit grey the same in 16-bit samples.
  Bytes grey{5, 7, 4, 4, 9, 1};
  // The row length passed for grey is 2, but the third sample is still taken from the second: 4 -
  // 7 wraps to 253. The last one is 1 - 9, which wraps to 248.
  std::uint16_t p = kPredictorHorizontal;
  Choose(grey, 2, kImageGray8, p);
  EXPECT_EQ(grey, (Bytes{5, 2, 253, 0, 5, 248}));
  // Samples are little-endian, low byte first. 1 - 0x8000 wraps to 0x8001, stored as 01 80, and
  // 0xFFFF - 1 is 0xFFFE, stored as FE FF. Subtracting byte by byte would lose the borrow between
  // the two halves.
  Bytes grey16{0x00, 0x80, 0x01, 0x00, 0xFF, 0xFF};  // 0x8000, 1, 0xFFFF
  p = kPredictorHorizontal;
  Choose(grey16, 2, kImageGray16, p);
  EXPECT_EQ(grey16, (Bytes{0x00, 0x80, 0x01, 0x80, 0xFE, 0xFF}));
}

// Each case asks for the combined predictor and checks two answers: the method returned and the
// predictor written back. The second differs from the request for the types that take no
// predictor.
TEST(CodecPredictor, AutomaticChoice) {
  struct Case {
    const char* name;
    std::int32_t type;
    Bytes block;
    std::int32_t row_bytes;
    std::int32_t method;
    // What the call must leave in the predictor variable, which held kPredictorCombined before it.
    std::uint16_t predictor;
  };
  Bytes noise(65536);
  // The fixed seed gives the same blocks on every run, so the choice between storing and packing
  // cannot vary. The blocks draw from one generator in turn, so reordering these loops changes
  // their contents.
  std::mt19937 random(5);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  // Differences of a few dozen: too many for bytes to pack, few enough for 16-bit samples.
  Bytes middling(65536), middling16(65536);
  // Values run from 0 to 100, so neighbours differ by at most 100 either way.
  for (auto& v : middling) v = static_cast<std::uint8_t>(random() % 101);
  // Only the even bytes are filled. They are the low halves of little-endian samples, so the
  // samples run from 0 to 200 and the high bytes stay zero.
  for (std::size_t i = 0; i < middling16.size(); i += 2)
    middling16[i] = static_cast<std::uint8_t>(random() % 201);
  Bytes smooth(65536);
  // Along a row of 256 the value rises by one every four bytes, and each row starts one higher
  // than the last. Nearly all differences are therefore 0 or 1. The sum passes 255 in the last
  // rows and wraps in the cast.
  for (std::size_t i = 0; i < smooth.size(); ++i)
    smooth[i] = static_cast<std::uint8_t>(i % 256 / 4 + i / 256);
  Bytes solid_rgb;
  // 64 pixels of three bytes make 192 bytes, which is four rows of 48 without padding.
  for (int i = 0; i < 64; ++i) solid_rgb.insert(solid_rgb.end(), {1, 2, 3});
  // A single repeated colour is not enough for the solid method: the 16-bit CMYK block and the
  // 16-bit grey block with rows of 11 bytes are just as uniform, yet must be packed. The last case
  // expects no method and an untouched predictor.
  const Case cases[] = {
      {"one colour", kImageRgb24, solid_rgb, 48, kCompressionSolid, kPredictorCombined},
      {"one colour, 16-bit CMYK keeps its pixels", kImageCmyk64, Bytes(64, 7), 16,
       kCompressionPackedResiduals, kPredictorCombined},
      {"one colour, 16-bit with an odd row", kImageGray16, Bytes(66, 7), 11, kCompressionPackedResiduals,
       kPredictorCombined},
      {"noise stays raw", kImageGray8, noise, 256, kCompressionStored, kPredictorCombined},
      {"noise, 16-bit, stays raw", kImageGray16, noise, 256, kCompressionStored, kPredictorCombined},
      {"middling bytes stay raw", kImageGray8, middling, 256, kCompressionStored, kPredictorCombined},
      {"middling 16-bit is packed", kImageGray16, middling16, 256, kCompressionPackedResiduals,
       kPredictorCombined},
      {"smooth is packed", kImageGray8, smooth, 256, kCompressionPackedResiduals, kPredictorCombined},
      {"1-bit takes no predictor", kImageBlackWhite1, Bytes(64, 0), 8, kCompressionPackedResiduals,
       kPredictorNone},
      {"paletted takes no predictor", kImagePaletted, Bytes(64, 0), 8, kCompressionPackedResiduals,
       kPredictorNone},
      {"float is stored", kImageFloat32, Bytes(64, 0), 8, kCompressionStored, kPredictorNone},
      {"32-bit values have no method", kImageValue32, Bytes(64, 0), 8, kCompressionNone, kPredictorCombined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = c.block;
    // Set again for every case, because the call may have replaced it with kPredictorNone.
    std::uint16_t predictor = kPredictorCombined;
    EXPECT_EQ(Choose(block, c.row_bytes, c.type, predictor), c.method);
    EXPECT_EQ(predictor, c.predictor);
  }
}

// Bytes after the last whole row are not predicted but cleared, so the combined predictor restores
// a block only if it is made of whole rows or is shorter than one row.
TEST(CodecPredictor, CombinedZeroesTheTailOnly) {
  Bytes block{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // two rows of four, then a tail of two
  std::uint16_t predictor = kPredictorCombined;
  // The first row becomes 1, 1, 1, 1 by horizontal differences. The second is taken from the
  // first: 5 - 1 = 4 four times over. The 9 and 10 are lost.
  Choose(block, 4, kImageGray8, predictor);
  EXPECT_EQ(block, (Bytes{1, 1, 1, 1, 4, 4, 4, 4, 0, 0}));
  // A block shorter than one row is one row, not a tail.
  Bytes short_block{9, 8, 7};
  // Three bytes against a row length of 16: 8 - 9 and 7 - 8 both wrap to 255, and nothing is
  // cleared.
  Choose(short_block, 16, kImageGray8, predictor);
  EXPECT_EQ(short_block, (Bytes{9, 255, 255}));
  // The undo needs the same row length, type and size as the prediction, and must agree that a
  // short block is a row.
  UnpredictBlock(short_block.data(), 16, kImageGray8, 3, predictor);
  EXPECT_EQ(short_block, (Bytes{9, 8, 7}));
}

// The copying variant must give the same method and the same residuals as the one working in
// place, while its source stays as it was.
TEST(CodecPredictor, CopyLeavesThePixelsAlone) {
  Bytes pixels(96 * 8);
  // Rows of 96 bytes hold 32 pixels at 24 bits or 16 at 48 bits, so none of the types tried here
  // leaves padding.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 96);
  const Bytes before = pixels;
  for (std::int32_t type : {kImageRgb24, kImageRgb48, kImageGray8}) {
    Bytes in_place = pixels, copy(pixels.size(), 0);
    std::uint16_t a = kPredictorCombined, b = kPredictorCombined;
    const std::int32_t size = static_cast<std::int32_t>(pixels.size());
    EXPECT_EQ(PredictCopyAndChooseMethod(copy.data(), pixels.data(), 96, type, size, &b),
              PredictAndChooseMethod(in_place.data(), 96, type, size, nullptr, &a));
    EXPECT_EQ(copy, in_place);
    // Checked inside the loop, since the next type reads the same pixels and would otherwise start
    // from damaged input.
    EXPECT_EQ(pixels, before);
  }
}

// DifferenceAndSum has to match PlainDifferenceAndSum both in the sum returned and in the bytes it
// leaves in the row.
TEST(CodecPredictor, LaneSumsEqualTheTable) {
  // Every pair of byte values, and random rows of every length around the lane width.
  Bytes a(65536), b(65536);
  for (int i = 0; i < 65536; ++i) {
    // The low byte of the index goes to one side and the high byte to the other, so i = 0x1234
    // pairs 0x34 with 0x12 and each of the 65536 pairs occurs once.
    a[i] = static_cast<std::uint8_t>(i);
    b[i] = static_cast<std::uint8_t>(i >> 8);
  }
  std::mt19937 random(9);
  // With lanes of 16 bytes, 15 is all remainder, 16 has none and 17 leaves one byte. 4095 is 255
  // lanes and 15 bytes, 4113 is 257 lanes and one byte.
  for (std::int64_t count : {std::int64_t{65536}, std::int64_t{15}, std::int64_t{16}, std::int64_t{17},
                             std::int64_t{4095}, std::int64_t{4113}}) {
    Bytes row(a.begin(), a.begin() + count), below(b.begin(), b.begin() + count);
    // A short prefix of the pair table would have almost nothing but small values in the second
    // operand, so random bytes replace it. The full length keeps the table.
    if (count < 65536) {
      for (auto& v : row) v = static_cast<std::uint8_t>(random());
      for (auto& v : below) v = static_cast<std::uint8_t>(random());
    }
    // Both functions write their differences over the row, so each gets its own copy. The row
    // below is shared.
    Bytes plain = row, lanes = row;
    EXPECT_EQ(DifferenceAndSum(lanes.data(), below.data(), count),
              PlainDifferenceAndSum(plain.data(), below.data(), count))
        << count;
    EXPECT_EQ(lanes, plain);
  }
}

// Starts from a zeroed structure, so whatever is not set here is zero. Blue of 48-bit RGB has its
// own 16-bit field and the four component bytes hold the rest.
CLR_COLORSPEC Spec(COLORMODEL model, std::uint16_t rgb48_blue, std::array<std::uint8_t, 4> components) {
  CLR_COLORSPEC spec{};
  spec.model = model;
  spec.format = kColorSpecFormat;
  spec.rgb48_blue = rgb48_blue;
  std::memcpy(spec.components.bytes, components.data(), 4);
  return spec;
}

// The expected bytes show where a fill restarts its pixel, what it does with a tail, and how it
// widens an index to whole bytes.
TEST(CodecSolidFill, EveryType) {
  struct Case {
    const char* name;
    std::int32_t type;
    CLR_COLORSPEC spec;
    std::int32_t row_bytes, size, index_bits;
    Bytes expected;  // empty: the fill is refused
  };
  // With rows of 8 bytes the RGB pattern is cut after 1, 2 and starts again at 1 in the next row.
  // An index is repeated across the byte: 5 at 4 bits gives 0x55, 1 at 1 bit gives 0xFF. For 1-bit
  // images the third component byte tells white from black. 16-bit CMYK is filled with zeros
  // whatever its components hold.
  const Case cases[] = {
      {"RGB, rows with padding",
       kImageRgb24,
       Spec(kColorModelRgb, 0, {1, 2, 3, 0}),
       8,
       16,
       8,
       {1, 2, 3, 1, 2, 3, 1, 2, 1, 2, 3, 1, 2, 3, 1, 2}},
      {"Lab, and a tail",
       kImageLab24,
       Spec(kColorModelLab, 0, {9, 8, 7, 0}),
       6,
       8,
       8,
       {9, 8, 7, 9, 8, 7, 0, 0}},
      {"CMYK", kImageCmyk32, Spec(kColorModelCmyk, 0, {1, 2, 3, 4}), 8, 8, 8, {1, 2, 3, 4, 1, 2, 3, 4}},
      {"grey", kImageGray8, Spec(kColorModelGray, 0, {0x42, 0, 0, 0}), 4, 5, 8, Bytes(5, 0x42)},
      {"soft mask", kImageSoftMask8, Spec(kColorModelGray, 0, {0x43, 0, 0, 0}), 4, 4, 8, Bytes(4, 0x43)},
      {"1-bit white", kImageBlackWhite1, Spec(kColorModelBlackWhite, 0, {0, 0, 1, 0}), 4, 4, 8,
       Bytes(4, 0xFF)},
      {"1-bit black", kImageBlackWhite1, Spec(kColorModelBlackWhite, 0, {0, 0, 0, 0}), 4, 4, 8,
       Bytes(4, 0x00)},
      {"8-bit index", kImagePaletted, Spec(kColorModelPaletteIndex, 0, {0x35, 0, 0, 0}), 4, 4, 8,
       Bytes(4, 0x35)},
      {"4-bit index", kImagePaletted, Spec(kColorModelPaletteIndex, 0, {0x05, 0, 0, 0}), 4, 4, 4,
       Bytes(4, 0x55)},
      {"1-bit index", kImagePaletted, Spec(kColorModelPaletteIndex, 0, {0x01, 0, 0, 0}), 4, 4, 1,
       Bytes(4, 0xFF)},
      // One 6-byte pixel a row of 8, blue from its own field; the padding repeats the pixel.
      {"48-bit RGB",
       kImageRgb48,
       Spec(kColorModelRgb48, 0x0201, {3, 4, 5, 6}),
       8,
       16,
       8,
       {1, 2, 3, 4, 5, 6, 1, 2, 1, 2, 3, 4, 5, 6, 1, 2}},
      {"16-bit grey",
       kImageGray16,
       Spec(kColorModelGray16, 0, {0x34, 0x12, 0, 0}),
       4,
       4,
       8,
       {0x34, 0x12, 0x34, 0x12}},
      {"16-bit CMYK", kImageCmyk64, Spec(kColorModelNone, 0, {1, 1, 1, 1}), 8, 8, 8, Bytes(8, 0)},
      {"32-bit values", kImageValue32, Spec(kColorModelNone, 0, {1, 1, 1, 1}), 8, 8, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 0xEE occurs in no expected block, so a byte the fill skipped shows up, and a refused fill
    // can be seen to have written nothing.
    Bytes block(c.size, 0xEE);
    const std::int32_t answer =
        FillSolidBlock(c.type, block.data(), c.row_bytes, c.size, c.spec, c.index_bits);
    if (c.expected.empty()) {
      EXPECT_EQ(answer, -1);
      EXPECT_EQ(block, Bytes(c.size, 0xEE));
    } else {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(block, c.expected);
    }
  }
}

// This ties the two halves together: if prediction reports one colour, the colour alone must be
// enough to rebuild the block.
TEST(CodecSolidFill, AChosenSolidBlockComesBackFromItsColour) {
  // A block the automatic choice calls one colour is given back by the fill of that colour.
  struct Case {
    std::int32_t type;
    CLR_COLORSPEC spec;
    Bytes pixel;
  };
  const Case cases[] = {
      {kImageRgb24, Spec(kColorModelRgb, 0, {1, 2, 3, 0}), {1, 2, 3}},
      {kImageLab24, Spec(kColorModelLab, 0, {50, 128, 128, 0}), {50, 128, 128}},
      {kImageCmyk32, Spec(kColorModelCmyk, 0, {1, 2, 3, 4}), {1, 2, 3, 4}},
      {kImageGray8, Spec(kColorModelGray, 0, {77, 0, 0, 0}), {77}},
      {kImageSoftMask8, Spec(kColorModelGray, 0, {78, 0, 0, 0}), {78}},
      {kImageRgb48, Spec(kColorModelRgb48, 0x0201, {3, 4, 5, 6}), {1, 2, 3, 4, 5, 6}},
      {kImageGray16, Spec(kColorModelGray16, 0, {0x34, 0x12, 0, 0}), {0x34, 0x12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Twelve whole pixels a row, 36 bytes for RGB and 72 for 48-bit RGB, so there is no padding to
    // disturb the uniform colour.
    const std::int32_t row_bytes = 12 * static_cast<std::int32_t>(c.pixel.size());
    Bytes block;
    while (block.size() < static_cast<std::size_t>(row_bytes) * 5)
      block.insert(block.end(), c.pixel.begin(), c.pixel.end());
    // Saved before the choice is made, because that call turns the block into residuals.
    const Bytes pixels = block;
    std::uint16_t predictor = kPredictorCombined;
    ASSERT_EQ(Choose(block, row_bytes, c.type, predictor), kCompressionSolid);
    Bytes payload(sizeof(CLR_COLORSPEC)), out(pixels.size());
    std::memcpy(payload.data(), &c.spec, payload.size());
    // The payload is just the bytes of the colour. No context is passed and no predictor is undone
    // afterwards, since the fill writes finished pixels.
    EXPECT_EQ(DecodeBlock(nullptr, out.data(), payload.data(), 12, static_cast<std::int32_t>(out.size()),
                          c.type, row_bytes, kCompressionSolid),
              0);
    EXPECT_EQ(out, pixels);
  }
}

}  // namespace
}  // namespace rip
