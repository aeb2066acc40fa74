// Null records and unknown codes given to the palette and colour exports answer each
// function's failure result and change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "rip/rip.h"

namespace {

// Each test brackets its work with RIPInitialize and RIPShutdown. The first builds one palette and
// a set of colour specs, then runs a table of named calls over them in order; each entry is a
// lambda that is true when its call gave the failure value. After every call the shared output
// spec is compared with a saved copy, and after the loop the palette is queried to show that
// nothing stuck to it. The second test moves one palette through start, shutdown and restart to
// show that the nearest-colour search depends on the library's state, not just on the palette.
TEST(PaletteAndColourBadInput, AnswerTheFailureResult) {
  ASSERT_EQ(RIPInitialize(), 1u);
  RPALETTE* palette = RIPCreatePalette(kPaletteStandard16, 0);
  ASSERT_NE(palette, nullptr);
  uint8_t r = 0, g = 0, b = 0, triple[3] = {};
  CLR_COLORSPEC spec{};
  spec.model = kColorModelRgb;
  spec.format = kColorSpecFormat;
  CLR_COLORSPEC out{};
  // Filled with a pattern instead of zeros, so that a refused conversion that clears its output is
  // caught as well as one that writes a colour.
  std::memset(&out, 0x5A, sizeof out);
  const CLR_COLORSPEC untouched = out;
  // Differs from the valid spec in its model alone, so a refusal can only come from the model
  // code.
  CLR_COLORSPEC unknown = spec;
  unknown.model = static_cast<COLORMODEL>(99);
  CLR_COLORSPEC index = spec;
  index.model = kColorModelPaletteIndex;
  WAppColorInfo info;
  uint8_t row[8] = {};
  uint32_t flags[2] = {};

  // The failure value is not the same everywhere: creators answer null, the size of null is -1,
  // destroying a null palette answers 1, and the rest answer 0 or false. Index 16 is the first one
  // past a palette of 16 entries. The lambdas capture the locals by reference, so every case works
  // on the same palette and output, and a case that succeeded by mistake would disturb those after
  // it.
  const struct {
    const char* call;
    std::function<bool()> failed;
  } cases[] = {
      {"create type 0", [] { return RIPCreatePalette(PALETTETYPE{0}, 4) == nullptr; }},
      {"create type 7", [] { return RIPCreatePalette(PALETTETYPE{7}, 4) == nullptr; }},
      {"create grey of 0", [] { return RIPCreatePalette(kPaletteGray, 0) == nullptr; }},
      {"create colour of -1", [] { return RIPCreatePalette(kPaletteColor, -1) == nullptr; }},
      {"destroy null", [] { return RIPDestroyPalette(nullptr) == 1; }},
      {"duplicate null", [] { return RIPDuplicatePalette(nullptr) == nullptr; }},
      {"type of null", [] { return RIPGetPaletteType(nullptr) == 0; }},
      {"determine null", [] { return RIPDeterminePaletteType(nullptr) == 0; }},
      {"size of null", [] { return RIPGetPaletteSize(nullptr) == -1; }},
      {"set on null", [] { return RIPSetPaletteEntry(nullptr, 0, 1, 2, 3) == 0; }},
      {"set index 16", [&] { return RIPSetPaletteEntry(palette, 16, 1, 2, 3) == 0; }},
      {"get index 16", [&] { return RIPGetPaletteEntry(palette, &r, &g, &b, 16) == 0 && r == 0; }},
      {"get into null", [&] { return RIPGetPaletteEntry(palette, nullptr, &g, &b, 0) == 0; }},
      {"get from null", [&] { return RIPGetPaletteEntry(nullptr, &r, &g, &b, 0) == 0; }},
      {"nearest of null", [] { return RIPGetNearestPalIndex(nullptr, 1, 2, 3) == 0; }},
      {"nearest colour of null", [&] { return RIPGetNearestPalColor(nullptr, triple, triple) == 0; }},
      {"nearest colour from null", [&] { return RIPGetNearestPalColor(palette, nullptr, triple) == 0; }},
      {"nearest colour into null", [&] { return RIPGetNearestPalColor(palette, triple, nullptr) == 0; }},
      {"lookup on null", [] { return RIPCreatePalLookup(nullptr, kPaletteLookupInverse) == 0; }},
      {"lookup of kind 0", [&] { return RIPCreatePalLookup(palette, kPaletteLookupNone) == 0; }},
      {"lookup of kind 9", [&] { return RIPCreatePalLookup(palette, PALETTELOOKUPKIND{9}) == 0; }},
      {"destroy lookup of null", [] { return RIPDestroyPalLookup(nullptr) == 0; }},
      {"reset lookup of null", [] { return RIPResetPalLookup(nullptr) == 0; }},
      {"convert into null",
       [&] { return !WClrConvert::ConvertToModel(nullptr, kColorModelGray, &spec, nullptr); }},
      {"convert from null",
       [&] { return !WClrConvert::ConvertToModel(&out, kColorModelGray, nullptr, nullptr); }},
      {"convert to model 99", [&] { return !WClrConvert::ConvertToModel(&out, 99, &spec, nullptr); }},
      {"convert from model 99",
       [&] { return !WClrConvert::ConvertToModel(&out, kColorModelRgb, &unknown, nullptr); }},
      {"convert an index to RGB",
       [&] { return !WClrConvert::ConvertToModel(&out, kColorModelRgb, &index, nullptr); }},
      {"convert RGB to an index",
       [&] { return !WClrConvert::ConvertToModel(&out, kColorModelPaletteIndex, &spec, nullptr); }},
      {"HSB from null", [&] { return !WClrConvert::ConvertRGBToHSB(&out, nullptr); }},
      {"RGB from null HSB", [&] { return !WClrConvert::ConvertHSBToRGB(nullptr, &spec); }},
      {"CMYK from null", [&] { return !WClrConvert::ConvertCMYK255ToRGB(&out, nullptr, nullptr); }},
      {"Lab from null", [&] { return !WClrConvert::ConvertLAB255ToRGB(&out, nullptr, nullptr); }},
      {"context converts null", [&] { return info.ConvertColor(&out, kColorModelGray, nullptr) == 0; }},
      {"pack null", [&] { return info.PackRGB(nullptr, 0) == 0; }},
      {"rows to CMYK of kind 2",
       [&] { return info.TransformRowsToCMYK(1, 2, row, 8, row, 8, 1, 1, 1) == 0; }},
      {"rows from CMYK of kind 2",
       [&] { return info.TransformRowsFromCMYK(2, 1, row, 8, row, 8, 1, 1, 1) == 0; }},
      {"rows into null", [&] { return info.TransformRGBRowsToLAB(1, nullptr, 8, row, 8, 1, 1) == 0; }},
      {"rows from null", [&] { return info.TransformLABRowsToRGB(1, row, 8, nullptr, 8, 1, 1) == 0; }},
      {"negative width", [&] { return info.TransformCMYKRowsToRGB(1, row, 8, row, 8, -1, 1, 1) == 0; }},
      {"negative height", [&] { return info.TransformRowsToDisplay(0, row, 8, row, 8, 1, -1) == 0; }},
      {"display rows of kind 2",
       [&] { return info.TransformRowsToDisplayEx(0, 2, row, 8, row, 8, 1, 1, 0) == 0; }},
      {"test colours into null", [&] { return info.TestRowColors(nullptr, row, 0, 1, 1) == 0; }},
      {"test colours of kind 2", [&] { return info.TestRowColors(flags, row, 2, 1, 1) == 0; }},
  };
  // The checks are EXPECT, so one wrong answer does not hide the cases behind it. The output is
  // never reset, so once it has changed every later case reports it too; the first name printed is
  // the culprit.
  for (const auto& c : cases) {
    EXPECT_TRUE(c.failed()) << c.call;
    EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0) << c.call;
  }
  // The palette is as it was made.
  EXPECT_EQ(RIPGetPaletteSize(palette), 16);
  EXPECT_EQ(RIPGetPaletteType(palette), kPaletteStandard16);
  // The two refused lookup kinds, 0 and 9, must not have left a table attached.
  EXPECT_EQ(palette->lookup, nullptr);
  // The search still works without a lookup table, and white is still found at the last of the 16
  // entries.
  EXPECT_EQ(RIPGetNearestPalIndex(palette, 255, 255, 255), 15);
  RIPDestroyPalette(palette);
  RIPShutdown();
}

TEST(PaletteAndColourBadInput, NearestColourNeedsAStartedLibrary) {
  // Holds only while the library is stopped, so whatever ran earlier in the process must have
  // matched each start with a shutdown.
  EXPECT_EQ(RIPCreatePalette(kPaletteDisplay, 0), nullptr);
  ASSERT_EQ(RIPInitialize(), 1u);
  RPALETTE* palette = RIPCreatePalette(kPaletteDisplay, 0);
  ASSERT_NE(palette, nullptr);
  // The normal answer is not 0, which lets the 0 expected after the shutdown be told apart from a
  // real match.
  EXPECT_EQ(RIPGetNearestPalIndex(palette, 255, 0, 0), 180);
  RIPShutdown();
  EXPECT_EQ(RIPGetNearestPalIndex(palette, 255, 0, 0), 0);
  // The palette outlives the shutdown, so the library is started again before the palette is
  // released.
  ASSERT_EQ(RIPInitialize(), 1u);
  RIPDestroyPalette(palette);
  RIPShutdown();
}

}  // namespace
