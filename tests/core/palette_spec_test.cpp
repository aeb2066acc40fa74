// Colour specifications through a palette.
#include <gtest/gtest.h>

#include <memory>

#include "core/palette.h"
#include "rip/rip.h"
#include "support/color_specs.h"
#include "support/handles.h"

namespace rip {
namespace {

using test::Spec;

// The index goes into the first 16-bit word of the components, so values beyond the palette's
// count can be expressed as well.
CLR_COLORSPEC Index(std::uint16_t index) {
  CLR_COLORSPEC spec = Spec(kColorModelPaletteIndex, 0);
  spec.components.words[0] = index;
  return spec;
}

class PaletteSpecs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RIPInitialize(), 1u);
    palette.reset(RIPCreatePalette(kPaletteColor, 3));
    ASSERT_NE(palette, nullptr);
    RIPSetPaletteEntry(palette.get(), 0, 10, 20, 30);  // red, green, blue
    RIPSetPaletteEntry(palette.get(), 1, 200, 0, 0);
    RIPSetPaletteEntry(palette.get(), 2, 0, 0, 250);
  }
  void TearDown() override {
    // The palette must go before the shutdown. Left to the member's destructor, it would be
    // released only after TearDown, with the library already stopped.
    palette.reset();
    RIPShutdown();
  }
  PaletteHandle palette;
  WAppColorInfo context;
};

TEST_F(PaletteSpecs, IndicesReadTheirEntryAndBeyondTheCountEntryZero) {
  CLR_COLORSPEC out{};
  // RGB components are stored blue, green, red, so entry 1's red of 200 arrives in byte 2.
  ASSERT_TRUE(ColorSpecToRGBSpec(out, palette.get(), Index(1), nullptr));
  EXPECT_EQ(out.model, kColorModelRgb);
  EXPECT_EQ(out.components.bytes[2], 200);  // red
  // Index 7 is past the three entries and reads entry 0, (10, 20, 30), which arrives as bytes 30,
  // 20, 10.
  ASSERT_TRUE(ColorSpecToRGBSpec(out, palette.get(), Index(7), nullptr));
  EXPECT_EQ(out.components.bytes[0], 30);  // entry 0's blue
  EXPECT_EQ(out.components.bytes[1], 20);
  EXPECT_EQ(out.components.bytes[2], 10);
  // An index means nothing without a palette, so a null one is refused.
  EXPECT_FALSE(ColorSpecToRGBSpec(out, nullptr, Index(1), nullptr));
}

TEST_F(PaletteSpecs, OtherModelsConvertThroughAColourContext) {
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 77);
  // Given, or the library's own while it runs: grey 77 is RGB (77, 77, 77) either way.
  for (WAppColorInfo* given : {&context, static_cast<WAppColorInfo*>(nullptr)}) {
    // Filled with 1, 2, 3 so that an output left unwritten cannot pass for grey 77.
    CLR_COLORSPEC out = Spec(kColorModelRgb, 1, 2, 3);
    ASSERT_TRUE(ColorSpecToRGBSpec(out, palette.get(), grey, given));
    EXPECT_EQ(out.components.bytes[0], 77);
    EXPECT_EQ(out.components.bytes[1], 77);
    EXPECT_EQ(out.components.bytes[2], 77);
  }
  // In place.
  CLR_COLORSPEC same = Spec(kColorModelRgb, 5, 6, 7);
  // The same object is both source and destination, so the conversion must not overwrite
  // components it has yet to read.
  ASSERT_TRUE(ColorSpecToRGBSpec(same, palette.get(), same, nullptr));
  EXPECT_EQ(same.components.bytes[2], 7);
  // With the library stopped there is no context at all, and nothing is written.
  RIPShutdown();
  CLR_COLORSPEC out = Spec(kColorModelRgb, 1, 2, 3);
  EXPECT_FALSE(ColorSpecToRGBSpec(out, palette.get(), grey, nullptr));
  EXPECT_EQ(out.components.bytes[0], 1);
  // Started again so that the shutdown in TearDown has a running library to stop, and the palette
  // is released while it runs.
  ASSERT_EQ(RIPInitialize(), 1u);
}

TEST_F(PaletteSpecs, NearestIndexOfAnyColour) {
  CLR_COLORSPEC out{};
  // The components are blue 240, green 5, red 5. The squared distance to entry 2 is 25 + 25 + 100
  // = 150, against 44350 to entry 0.
  ASSERT_TRUE(ColorSpecToPaletteIndexSpec(out, palette.get(), Spec(kColorModelRgb, 240, 5, 5), nullptr));
  EXPECT_EQ(out.model, kColorModelPaletteIndex);
  EXPECT_EQ(out.components.words[0], 2);  // blue 240 is nearest entry 2
  // Index 9 is out of range and becomes index 0, as when converting to RGB.
  ASSERT_TRUE(ColorSpecToPaletteIndexSpec(out, palette.get(), Index(9), nullptr));
  EXPECT_EQ(out.components.words[0], 0);
  // A grey converts through the library's own context as through a given one.
  CLR_COLORSPEC through_given{};
  ASSERT_TRUE(ColorSpecToPaletteIndexSpec(out, palette.get(), Spec(kColorModelGray, 200), nullptr));
  ASSERT_TRUE(
      ColorSpecToPaletteIndexSpec(through_given, palette.get(), Spec(kColorModelGray, 200), &context));
  EXPECT_EQ(out.components.words[0], through_given.components.words[0]);
  // Only the index is checked, so the converted red need not be exact; it has to be nearer to
  // (200, 0, 0) than to the other two entries.
  ASSERT_TRUE(
      ColorSpecToPaletteIndexSpec(out, palette.get(), Spec(kColorModelCmyk, 0, 255, 255, 0), &context));
  EXPECT_EQ(out.components.words[0], 1) << "cyan-free full magenta and yellow is red";
}

}  // namespace
}  // namespace rip
