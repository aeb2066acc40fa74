/*
 * Checks how a colour spec is read from a pixel and which default colour each image type gets. The
 * functions are called directly on small byte arrays and on specs built by SpecOf, so no tile
 * manager has to run. The first test goes from spec to pixel and back, and the others compare
 * against fixed values. Types without a usable single colour must be refused by both functions.
 */
#include "tiles/tile_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>

#include "rip/pixels.h"

namespace rip {
namespace {

// The spec starts zeroed, so components that are not listed compare as 0. The list must fit into
// `components.bytes`, as the loop does not check.
CLR_COLORSPEC SpecOf(COLORMODEL model, std::initializer_list<std::uint8_t> bytes) {
  CLR_COLORSPEC spec{};
  spec.model = model;
  spec.format = kColorSpecFormat;
  std::size_t i = 0;
  for (std::uint8_t b : bytes) spec.components.bytes[i++] = b;
  return spec;
}

// A colour written as a pixel by the exported writer reads back as the same colour.
TEST(TileBlock, PixelReadsBackTheColourItWasWrittenFrom) {
  // On a little-endian machine these bytes are the words 0x1234 and 0x5678. The third channel has
  // a field of its own.
  CLR_COLORSPEC rgb48 = SpecOf(kColorModelRgb48, {0x34, 0x12, 0x78, 0x56});
  rgb48.rgb48_blue = 0xBEEF;
  const struct {
    std::int32_t type;
    CLR_COLORSPEC spec;
  } cases[] = {
      {kImageRgb24, SpecOf(kColorModelRgb, {10, 20, 30})},
      {kImageCmyk32, SpecOf(kColorModelCmyk, {1, 2, 3, 4})},
      {kImageGray8, SpecOf(kColorModelGray, {200})},
      {kImageSoftMask8, SpecOf(kColorModelGray, {7})},
      {kImageLab24, SpecOf(kColorModelLab, {90, 128, 5})},
      {kImageRgb48, rgb48},
      {kImageGray16, SpecOf(kColorModelGray16, {0xCD, 0xAB})},
  };
  for (const auto& c : cases) {
    std::uint8_t pixel[8] = {};
    ASSERT_EQ(RIPGetPixelFromColorSpec(pixel, &c.spec), 1) << c.type;
    const std::optional<CLR_COLORSPEC> back = ColorSpecFromPixel(c.type, 0, pixel);
    ASSERT_TRUE(back) << c.type;
    EXPECT_EQ(back->model, c.spec.model) << c.type;
    EXPECT_TRUE(IsSameColorSpec(*back, c.spec)) << c.type;
  }
}

TEST(TileBlock, PackedPixelsReadFromTheFirstBits) {
  EXPECT_EQ(
      ColorSpecFromPixel(kImageBlackWhite1, 1, std::array<std::uint8_t, 1>{0x80}.data())->components.value,
      1u);
  EXPECT_EQ(
      ColorSpecFromPixel(kImageBlackWhite1, 1, std::array<std::uint8_t, 1>{0x7F}.data())->components.value,
      0u);
  // 0xA7 is 1010 0111 in binary. Its first bit is 1, its first four bits are 1010, which is 10,
  // and all eight give 0xA7.
  const std::uint8_t index_byte[1] = {0xA7};
  for (const auto& [bits, index] : {std::pair{1, 1}, {4, 10}, {8, 0xA7}}) {
    const std::optional<CLR_COLORSPEC> spec = ColorSpecFromPixel(kImagePaletted, bits, index_byte);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->model, kColorModelPaletteIndex);
    EXPECT_EQ(spec->components.words[0], index) << bits;
  }
  // The pixel has eight readable bytes, so a refusal must come from the type.
  const std::uint8_t zeros[8] = {};
  for (std::int32_t type : std::initializer_list<std::int32_t>{
           kImageCmyk64, kImageFloat32, kImagePalettedShared8, kImageValue32, kImageCreatePaletted8, 0, 77})
    EXPECT_FALSE(ColorSpecFromPixel(type, 8, zeros)) << type;
}

TEST(TileBlock, WriteOnlyLockColourIsWhiteOrEmpty) {
  CLR_COLORSPEC color{};
  ASSERT_TRUE(DefaultColorSpecForType(kImageRgb24, color));
  EXPECT_TRUE(IsSameColorSpec(color, SpecOf(kColorModelRgb, {255, 255, 255})));
  // White is 255 in RGB but 0 in CMYK, where channels count ink. `color` is reused, so each call
  // must also replace what the call before it left.
  ASSERT_TRUE(DefaultColorSpecForType(kImageCmyk32, color));
  EXPECT_TRUE(IsSameColorSpec(color, SpecOf(kColorModelCmyk, {0, 0, 0, 0})));
  ASSERT_TRUE(DefaultColorSpecForType(kImageLab24, color));
  EXPECT_TRUE(IsSameColorSpec(color, SpecOf(kColorModelLab, {255, 0, 0})));
  ASSERT_TRUE(DefaultColorSpecForType(kImageSoftMask8, color));
  EXPECT_TRUE(IsSameColorSpec(color, SpecOf(kColorModelGray, {0})));
  ASSERT_TRUE(DefaultColorSpecForType(kImageBlackWhite1, color));
  EXPECT_EQ(color.components.value, 1u);
  ASSERT_TRUE(DefaultColorSpecForType(kImagePaletted, color));
  EXPECT_TRUE(IsSameColorSpec(color, SpecOf(kColorModelPaletteIndex, {0, 0})));
  ASSERT_TRUE(DefaultColorSpecForType(kImageGray16, color));
  EXPECT_TRUE(IsSameColorSpec(color, SpecOf(kColorModelGray16, {0xFF, 0xFF})));
  for (std::int32_t type : {kImageCmyk64, kImageFloat32, kImagePalettedShared8, kImageValue32})
    EXPECT_FALSE(DefaultColorSpecForType(type, color)) << type;
}

}  // namespace
}  // namespace rip
