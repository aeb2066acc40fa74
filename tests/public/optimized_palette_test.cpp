// The palette exports on images of known colours.
#include <set>
#include <tuple>
#include <vector>

#include "image_fixture.h"

namespace {

using rip_test::Image;
using rip_test::Spec;

class OptimizedPalette : public rip_test::ImageLibrary {};

using Colour = std::tuple<int, int, int>;

// A set drops order and repeats, so palettes compare by the colours they hold; a test that cares
// about the number of entries checks the size separately. The palette must not be null.
std::set<Colour> Colours(const RPALETTE* palette) {
  std::set<Colour> s;
  for (int i = 0; i < palette->count; ++i)
    s.insert({palette->entries[i].red, palette->entries[i].green, palette->entries[i].blue});
  return s;
}

TEST_F(OptimizedPalette, ImagesOfKnownColoursGiveThoseColours) {
  // 300 x 200 RGB over several tiles: four colour bands, each on the histogram's grid.
  const int width = 300, height = 200;
  const Colour bands[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 255}, {255, 255, 255}};
  std::vector<uint8_t> rgb(3 * width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each band is 75 pixels wide: x = 74 gives 296 / 300 = 0 and x = 75 gives 300 / 300 = 1.
      const auto& [r, g, b] = bands[x * 4 / width];
      uint8_t* p = &rgb[3 * (y * width + x)];
      // Pixels are stored blue, green, red, the reverse of the order in Colour.
      p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
    }
  }
  Image image(RIPCreateImageEx2(kImageRgb24, width, height, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, width, height, 3 * width, rgb.data(), kRopCopy), 1);
  for (const uint32_t method : {kPaletteMethodMedianCut, kPaletteMethodOctree, kPaletteMethodPopularity}) {
    RPALETTE* palette = RIPGetOptimizedPaletteRImage(image.get(), method, 16);
    ASSERT_NE(palette, nullptr) << method;
    EXPECT_EQ(RIPGetPaletteType(palette), kPaletteColor);
    // Four colours come back although 16 are allowed: unused room must not be filled with invented
    // ones.
    EXPECT_EQ(Colours(palette), std::set<Colour>(bands, bands + 4)) << method;
    RIPDestroyPalette(palette);
  }
  // An unknown method is refused, and below so are the sizes 0 and 257, just outside the range;
  // 256 is accepted further down.
  EXPECT_EQ(RIPGetOptimizedPaletteRImage(image.get(), 3, 16), nullptr);
  EXPECT_EQ(RIPGetOptimizedPaletteRImage(image.get(), kPaletteMethodOctree, 0), nullptr);
  EXPECT_EQ(RIPGetOptimizedPaletteRImage(image.get(), kPaletteMethodOctree, 257), nullptr);

  // One-colour tiles count by their colour, without pixels.
  const CLR_COLORSPEC teal = Spec(kColorModelRgb, 128, 128, 0);  // blue, green, red
  Image solid(RIPCreateImageEx2(kImageRgb24, width, height, 0, 0, kImageStorageTiled, &teal, 0, nullptr));
  RPALETTE* one = RIPGetOptimizedPaletteRImage(solid.get(), kPaletteMethodOctree, 8);
  ASSERT_NE(one, nullptr);
  // The teal of blue 128, green 128, red 0 reads as {0, 128, 128} in the red, green, blue order of
  // Colour.
  EXPECT_EQ(Colours(one), (std::set<Colour>{{0, 128, 128}}));
  RIPDestroyPalette(one);

  // Grey goes through RGB; 1-bit images give black and white; small palettes are copied.
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 80);
  Image grey_image(RIPCreateImageEx2(kImageGray8, 40, 30, 0, 0, kImageStorageTiled, &grey, 0, nullptr));
  RPALETTE* g = RIPGetWeighedPaletteRImage(grey_image.get(), kPaletteMethodOctree, 4, 1, &teal, 100, 100, 100,
                                           0, nullptr, 0, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Colours(g), (std::set<Colour>{{80, 80, 80}}));
  RIPDestroyPalette(g);
  Image bw(RIPCreateImageEx2(kImageBlackWhite1, 40, 30, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  RPALETTE* two = RIPGetOptimizedPaletteRImage(bw.get(), kPaletteMethodPopularity, 100);
  ASSERT_NE(two, nullptr);
  // The type tells this palette apart from a colour palette, and the 100 entries allowed play no
  // part in it.
  EXPECT_EQ(RIPGetPaletteType(two), kPaletteBlackWhite);
  RIPDestroyPalette(two);
  RPALETTE* display = RIPCreatePalette(kPaletteDisplay, 0);
  Image paletted(
      RIPCreatePalettedImageEx2(display, 40, 30, 8, 1, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  RPALETTE* copy = RIPGetOptimizedPaletteRImage(paletted.get(), kPaletteMethodMedianCut, 256);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(RIPGetPaletteType(copy), kPaletteDisplay);
  // The copy keeps the 236 entries of the display palette and is not padded to the 256 asked for.
  EXPECT_EQ(RIPGetPaletteSize(copy), 236);
  RIPDestroyPalette(copy);
  // The image was created on this palette, so it goes first and the palette after it.
  paletted.reset();
  RIPDestroyPalette(display);
}

TEST_F(OptimizedPalette, CallbackSourceAndRefusals) {
  // The callbacks capture nothing; they find this counter through user_data, so it has to outlive
  // the calls that use the source.
  struct Stream {
    int blocks = 0;
  } stream;
  PALETTESOURCE source{};
  // Has to agree with what Next delivers: three blocks of 10 pixels.
  source.pixel_count = 30;
  source.user_data = &stream;
  source.Begin = [](PALETTESOURCE* s) -> int32_t {
    // Begin rewinds the stream, so the source can be walked again from the first block.
    static_cast<Stream*>(s->user_data)->blocks = 0;
    return 1;
  };
  source.Next = [](PALETTESOURCE* s) -> const uint8_t* {
    auto* st = static_cast<Stream*>(s->user_data);
    // Null ends the walk after the third block.
    if (st->blocks == 3) return nullptr;
    s->solid = 1;
    s->solid_count = 10;
    // Gives red 0, 100 and 200 in turn, the three colours expected below.
    s->solid_red = uint32_t(st->blocks * 100);
    s->solid_green = 0;
    s->solid_blue = 255;
    ++st->blocks;
    // A solid block has no pixel bytes to point to, so the record's own address serves as an
    // answer that is not null.
    return reinterpret_cast<const uint8_t*>(s);
  };
  source.End = [](PALETTESOURCE*) -> int32_t { return 1; };
  RPALETTE* palette = RIPGetOptimizedPaletteCallBack(&source, kPaletteMethodOctree, 10);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(RIPGetPaletteSize(palette), 3);
  EXPECT_EQ(Colours(palette), (std::set<Colour>{{0, 0, 255}, {100, 0, 255}, {200, 0, 255}}));
  RIPDestroyPalette(palette);
  EXPECT_EQ(RIPGetOptimizedPaletteCallBack(nullptr, kPaletteMethodOctree, 10), nullptr);
  // The source itself is good here, so the refusal must come from the method 7.
  EXPECT_EQ(RIPGetOptimizedPaletteCallBack(&source, 7, 10), nullptr);
}

TEST_F(OptimizedPalette, AnImageListIsWalkedInPlaceOfTheImage) {
  // Two images in the list, one in use (grey, converted through RGB) and one not; white sits
  // on the histogram's grid, so median cut gives it back exactly.
  const CLR_COLORSPEC red = Spec(kColorModelRgb, 0, 0, 255);
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 255);
  Image image(RIPCreateImageEx2(kImageRgb24, 20, 20, 0, 0, kImageStorageTiled, &red, 0, nullptr));
  Image used(RIPCreateImageEx2(kImageGray8, 30, 10, 0, 0, kImageStorageTiled, &grey, 0, nullptr));
  Image unused(RIPCreateImageEx2(kImageRgb24, 30, 10, 0, 0, kImageStorageTiled, &red, 0, nullptr));
  // Built from the tail, since the first node points to this one. The middle member is the in-use
  // flag, 0 here and 1 in the first node.
  PALETTEIMAGENODE second{unused.get(), 0, nullptr};
  PALETTEIMAGENODE first{used.get(), 1, &second};
  for (const uint32_t method : {kPaletteMethodMedianCut, kPaletteMethodOctree}) {
    RPALETTE* palette =
        RIPGetWeighedPaletteRImage(image.get(), method, 8, 1, &red, 100, 100, 100, 0, &first, 0, nullptr);
    ASSERT_NE(palette, nullptr);
    // The image passed in and the unused one are both red, so any red in the palette would mean
    // that one of them had been counted.
    EXPECT_EQ(Colours(palette), (std::set<Colour>{{255, 255, 255}})) << method;
    RIPDestroyPalette(palette);
  }
}

}  // namespace
