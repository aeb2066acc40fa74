/*
 * Holds the table of image type facts to hand-written rows, then checks the helpers that answer
 * from a type code: dispatch to a compile-time tag, derived columns, type sets and row sizes.
 * Known codes fall into two groups: those an image record may carry, and the creation-only codes 8
 * and 9, which lookup finds but dispatch turns away. The tests share no mutable state, so they can
 * run in any order.
 */
#include "core/image_types.h"

#include <gtest/gtest.h>

#include <set>

namespace rip {
namespace {

TEST(ImageTypes, FactsOfEveryCode) {
  struct Case {
    std::int32_t type, bits, byte_planes, channels;
    COLORMODEL model;
  };
  // Codes are plain numbers here, so a renumbered enumerator does not slip through. Bits do not
  // follow from byte planes: code 12 has 6 planes and 48 bits, but code 15 has 1 plane and 32
  // bits.
  const Case cases[] = {
      {1, 24, 3, 3, kColorModelRgb},          {3, 32, 4, 4, kColorModelCmyk},
      {5, 8, 1, 1, kColorModelGray},          {6, 1, 1, 1, kColorModelBlackWhite},
      {10, 8, 1, 1, kColorModelPaletteIndex}, {11, 24, 3, 3, kColorModelLab},
      {12, 48, 6, 3, kColorModelRgb48},       {13, 64, 8, 4, kColorModelNone},
      {14, 16, 2, 1, kColorModelGray16},      {15, 32, 1, 1, kColorModelNone},
      {16, 8, 1, 1, kColorModelNone},         {17, 32, 1, 1, kColorModelNone},
      {99, 8, 1, 1, kColorModelGray},
  };
  for (const Case& c : cases) {
    const ImageTypeFacts* facts = FindImageType(c.type);
    ASSERT_NE(facts, nullptr) << c.type;
    EXPECT_EQ(facts->bits, c.bits) << c.type;
    EXPECT_EQ(facts->byte_planes, c.byte_planes) << c.type;
    EXPECT_EQ(facts->channels, c.channels) << c.type;
    EXPECT_EQ(facts->model, c.model) << c.type;
    EXPECT_TRUE(IsRecordImageType(c.type)) << c.type;
  }
  for (std::int32_t creation_only : {8, 9}) {
    EXPECT_NE(FindImageType(creation_only), nullptr);
    EXPECT_FALSE(IsRecordImageType(creation_only));
  }
  // These are gaps between known codes and neighbours of the last ones, such as 98 and 100 around
  // 99.
  for (std::int32_t unknown : {0, 2, 4, 7, 18, 98, 100, -1})
    EXPECT_EQ(FindImageType(unknown), nullptr) << unknown;
}

TEST(ImageTypes, DispatchReachesEachRecordTypeOnce) {
  std::set<int> seen;
  for (int code = -2; code <= 100; ++code) {
    // The callback receives a tag whose type carries the code as a constant. The -1 is the answer
    // when no type matches, and it is free for that use because it is no record type itself.
    const int reached =
        DispatchImageType(code, -1, [](auto tag) { return static_cast<int>(decltype(tag)::value); });
    // Comparing two truth values checks both directions: record codes are dispatched, and other
    // codes get the fallback.
    EXPECT_EQ(reached == -1, !IsRecordImageType(code)) << code;
    if (reached != -1) {
      EXPECT_EQ(reached, code);
      seen.insert(reached);
    }
  }
  // 13 is the number of rows in the first test's table.
  EXPECT_EQ(seen.size(), 13u);
  static_assert(PixelTraits<kImageRgb48>::kBytesPerPixel == 6);
  static_assert(std::is_same_v<PixelTraits<kImageGray16>::Sample, std::uint16_t>);
  static_assert(std::is_same_v<PixelTraits<kImageFloat32>::Sample, float>);
}

TEST(ImageTypes, DerivedColumnsOfEveryRecordCode) {
  struct Case {
    std::int32_t type, sample_bytes;
    bool colour, channel_samples;
    std::int32_t family_bits;
  };
  // A sample size of 0 goes with WholeBytes() being false. It cannot be worked out from the pixel
  // size: kImagePaletted has 8 family bits and still 0.
  const Case cases[] = {
      {kImageRgb24, 1, true, true, 24},
      {kImageCmyk32, 1, true, true, 32},
      {kImageGray8, 1, true, true, 8},
      {kImageBlackWhite1, 0, true, false, 1},
      {kImagePaletted, 0, true, false, 8},
      {kImageLab24, 1, true, true, 24},
      {kImageRgb48, 2, true, true, 48},
      {kImageCmyk64, 2, true, true, 64},
      {kImageGray16, 2, true, true, 16},
      {kImageFloat32, 4, false, false, 32},
      {kImagePalettedShared8, 1, true, false, 8},
      {kImageValue32, 4, false, false, 32},
      {kImageSoftMask8, 1, true, true, 8},
  };
  for (const Case& c : cases) {
    const ImageTypeFacts& facts = *FindImageType(c.type);
    EXPECT_EQ(facts.SampleBytes(), c.sample_bytes) << c.type;
    EXPECT_EQ(facts.WholeBytes(), c.sample_bytes != 0) << c.type;
    EXPECT_EQ(IsColourType(c.type), c.colour) << c.type;
    EXPECT_EQ(HasChannelSamples(c.type), c.channel_samples) << c.type;
    EXPECT_EQ(FamilyPixelBits(facts.family), c.family_bits) << c.type;
    // Channel samples fill the pixel exactly.
    if (c.channel_samples) {
      EXPECT_EQ(facts.channels * c.sample_bytes, facts.byte_planes) << c.type;
    }
    // Stops the test before a -1 is converted to an unsigned index below.
    ASSERT_GE(ImageTypeIndex(c.type), 0) << c.type;
    EXPECT_EQ(kImageTypeFacts[std::size_t(ImageTypeIndex(c.type))].type, c.type);
  }
  for (std::int32_t code : {kImageCreatePaletted8, kImageCreatePaletted4}) {
    EXPECT_FALSE(IsColourType(code));
    EXPECT_FALSE(HasChannelSamples(code));
  }
  EXPECT_EQ(ImageTypeIndex(0), -1);
  EXPECT_FALSE(IsColourType(0));
  // The answer is the grey type with samples of the same width, one byte for Lab24 and two for
  // Cmyk64. Gray16 is already a single channel, so it has none.
  EXPECT_EQ(ChannelSampleType(kImageLab24), kImageGray8);
  EXPECT_EQ(ChannelSampleType(kImageCmyk64), kImageGray16);
  EXPECT_EQ(ChannelSampleType(kImageGray16), std::nullopt);
  EXPECT_EQ(ChannelSampleType(kImagePalettedShared8), std::nullopt);
}

TEST(ImageTypes, TypeSetsHoldExactlyTheirMembers) {
  constexpr ImageTypeSet set = {kImageRgb24, kImageSoftMask8, kImageBlackWhite1};
  static_assert(set.Has(kImageSoftMask8));
  for (const ImageTypeFacts& facts : kImageTypeFacts) {
    const bool member =
        facts.type == kImageRgb24 || facts.type == kImageSoftMask8 || facts.type == kImageBlackWhite1;
    EXPECT_EQ(set.Has(facts.type), member) << facts.type;
  }
  for (std::int32_t unknown : {0, 2, -1, 1000}) EXPECT_FALSE(set.Has(unknown)) << unknown;
}

TEST(ImageTypes, RowsRoundToFourBytesInWideArithmetic) {
  // 24 bits are 3 bytes, rounded up to 4. Five such pixels take 15 bytes and round to 16, and 33
  // one-bit pixels take 5 bytes and round to 8.
  EXPECT_EQ(BytesPerLine(24, 1), 4);
  EXPECT_EQ(BytesPerLine(24, 5), 16);
  EXPECT_EQ(BytesPerLine(1, 33), 8);
  EXPECT_EQ(BytesPerLine(4, 9), 8);
  EXPECT_EQ(BytesPerLine(64, 1), 8);
  // 64 * 2^31 is 2^37 bits, or 2^34 bytes, which 32-bit arithmetic could not hold.
  EXPECT_EQ(BytesPerLine(64, std::int64_t{1} << 31), std::int64_t{1} << 34);
  EXPECT_EQ(ImageTypeClass(kImageSoftMask8), kImageGray8);
  EXPECT_EQ(ImageTypeClass(kImageRgb24), kImageRgb24);
}

}  // namespace
}  // namespace rip
