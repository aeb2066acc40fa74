// Flood regions and flood fills over images of a few tiles, against a breadth-first model
// over plain pixel arrays; the pattern matrix against the map it stands for.
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <tuple>
#include <utility>

#include "mask_fixture.h"

namespace rip_test {
namespace {

using FloodFill = ImageLibrary;

// The region joined to (sx, sy) of the pixels `accept` takes, one byte a pixel, breadth first.
std::vector<uint8_t> ModelFlood(int32_t w, int32_t h, int32_t sx, int32_t sy, bool eight,
                                const std::function<bool(int32_t, int32_t)>& accept) {
  // One byte a pixel, row by row, so pixel (x, y) is at y * w + x. The same layout is used by the
  // pixel models in the tests, which lets results be compared as whole vectors.
  std::vector<uint8_t> region(std::size_t(w) * h, 0);
  // The bounds are tested before accept is called, because the predicates index arrays with the
  // coordinates they get. A seed that lies outside or is refused gives a region of zeros.
  if (sx < 0 || sy < 0 || sx >= w || sy >= h || !accept(sx, sy)) return region;
  std::deque<std::pair<int32_t, int32_t>> queue{{sx, sy}};
  // A pixel is marked when it is queued, not when it is taken out, so none enters the queue twice
  // even when several neighbours reach it.
  region[std::size_t(sy) * w + sx] = 1;
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        // Skips the pixel itself and, with four neighbours, the steps where both dx and dy are
        // nonzero, which are the diagonals.
        if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
        const int32_t nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        // This is a reference into the region, so setting it to 1 below marks the pixel there.
        uint8_t& seen = region[std::size_t(ny) * w + nx];
        if (seen || !accept(nx, ny)) continue;
        seen = 1;
        queue.push_back({nx, ny});
      }
  }
  return region;
}

using FillMode = rip::test::FillModeHandle;

// Wraps a fill mode whose lower and upper specs say how far a pixel may fall below or rise above
// the seed. The colour matters just to tests that paint; without one the colour count passed is 0.
// The handle owns the result.
FillMode Tolerances(const CLR_COLORSPEC& lower, const CLR_COLORSPEC& upper, FILLCONNECTIVITY connectivity,
                    FILLKIND kind = kFillKindSolid, const CLR_COLORSPEC* color = nullptr) {
  return FillMode(RIPCreateFillMode(kind, 0, color ? 1 : 0, color, nullptr, &lower, &upper, 0, 0, 0, 0,
                                    nullptr, nullptr, connectivity));
}

// A grey image of 300 x 260 (two tile columns, two tile rows): levels 0, 50, ..., 200 at
// random in the lower 200 rows, one level above, so that the top row of tiles stays solid.
Image NoisyGray(std::vector<uint8_t>& model, uint32_t seed, uint8_t top_level) {
  const CLR_COLORSPEC fill = Spec(kColorModelGray, top_level);
  Image image = NewImage(kImageGray8, 300, 260, &fill);
  EXPECT_TRUE(image);
  auto noise = RandomBytes(300 * 200, seed);
  // Brings each random byte to one of five levels: 13 gives 13 % 5 = 3, so 150. Few levels make
  // neighbours of equal value common, so regions grow beyond single pixels.
  for (uint8_t& v : noise) v = uint8_t((v % 5) * 50);
  WritePixels(image.get(), 0, 0, 300, 200, noise);
  model.assign(300 * 260, top_level);
  // The noise is as wide as the image, so its 60000 bytes land on rows 0 to 199 of the model
  // without any change of stride. The rows above keep top_level.
  std::copy(noise.begin(), noise.end(), model.begin());
  return image;
}

TEST_F(FloodFill, GrayRegionsMatchTheModelInBothNeighbourhoods) {
  std::vector<uint8_t> model;
  Image image = NoisyGray(model, 3, 100);
  // Row 259 is the last one, so the division gives the top row of tiles whatever the tile height
  // is. If the noise had reached that tile, the cases would no longer cover a solid one, and the
  // test stops here.
  ASSERT_TRUE(TileIsSolid(image.get(), 1, 259 / RIPGetRIMAGETileHeight(image.get())));
  struct Case {
    uint8_t below, above;
    int32_t x, y;
  };
  // The tolerances are distances from the seed's level, not levels. The seed at (150, 250) starts
  // in the even upper part and may run down into noise of level 100, while 255 below admits every
  // level up to the seed's own.
  const Case cases[] = {{0, 0, 10, 10},   {50, 0, 150, 120}, {0, 50, 299, 199},  {50, 50, 0, 0},
                        {0, 0, 150, 250}, {255, 0, 5, 5},    {100, 100, 200, 30}};
  for (const FILLCONNECTIVITY connectivity : {kFillFourConnected, kFillEightConnected}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << connectivity << " " << int(c.below) << " " << int(c.above) << " at "
                                      << c.x << "," << c.y);
      FillMode mode =
          Tolerances(Spec(kColorModelGray, c.below), Spec(kColorModelGray, c.above), connectivity);
      // Starts at a value other than 0, so that the check after the call shows the function wrote
      // it.
      int32_t aborted = 7;
      Image bits(RIPCreateBWFloodMask(nullptr, image.get(), mode.get(), c.x, c.y, &aborted));
      ASSERT_TRUE(bits);
      EXPECT_EQ(aborted, 0);
      // The window is worked out in 32 bits so that it may pass the ends of a byte: a seed of 0
      // with 50 below gives -50, where a byte would wrap to 206 and refuse the seed itself.
      const int32_t seed = model[std::size_t(c.y) * 300 + c.x];
      auto accept = [&](int32_t x, int32_t y) {
        const int32_t v = model[std::size_t(y) * 300 + x];
        return v >= seed - c.below && v <= seed + c.above;
      };
      EXPECT_EQ(ReadBits(bits.get()),
                ModelFlood(300, 260, c.x, c.y, connectivity == kFillEightConnected, accept));
    }
  }
}

// Eight-connected regions join across corners, four-connected ones do not.
TEST_F(FloodFill, DiagonalNeighboursJoinOnlyWithEightConnectivity) {
  const CLR_COLORSPEC black = Spec(kColorModelGray, 0);
  Image image = NewImage(kImageGray8, 130, 130, &black);
  std::vector<uint8_t> diagonal(130 * 130, 0);
  // The set pixels touch one another only at corners, so from (64, 64) four neighbours reach one
  // pixel and eight reach all 130.
  for (int32_t i = 0; i < 130; ++i) diagonal[std::size_t(i) * 130 + i] = 255;
  WritePixels(image.get(), 0, 0, 130, 130, diagonal);
  for (const auto& [connectivity, count] :
       {std::pair{kFillFourConnected, 1}, std::pair{kFillEightConnected, 130}}) {
    FillMode mode = Tolerances(Spec(kColorModelGray), Spec(kColorModelGray), connectivity);
    Image bits(RIPCreateBWFloodMask(nullptr, image.get(), mode.get(), 64, 64, nullptr));
    ASSERT_TRUE(bits);
    const auto set = ReadBits(bits.get());
    EXPECT_EQ(std::count(set.begin(), set.end(), 1), count);
  }
}

TEST_F(FloodFill, RgbChannelWindowsAreTakenChannelByChannel) {
  auto pixels = RandomBytes(300 * 200 * 3, 11);
  // The channels take the values 0, 80, 160 and 240, so a tolerance of 80 reaches exactly one step
  // from the seed's value.
  for (uint8_t& v : pixels) v = uint8_t((v % 4) * 80);
  Image image = NewImage(kImageRgb24, 300, 200);
  WritePixels(image.get(), 0, 0, 300, 200, pixels);
  struct Case {
    CLR_COLORSPEC below, above;
  };
  // The three numbers are in the byte order of the pixels: blue, green, red. The first case lets
  // blue fall by 80 and green rise by 80 but holds red to the seed's value. The second leaves blue
  // and green free downwards and red free upwards.
  const Case cases[] = {{Spec(kColorModelRgb, 80, 0, 0), Spec(kColorModelRgb, 0, 80, 0)},
                        {Spec(kColorModelRgb, 255, 255, 0), Spec(kColorModelRgb, 0, 0, 255)},
                        {Spec(kColorModelRgb, 80, 80, 80), Spec(kColorModelRgb, 80, 80, 80)}};
  for (const Case& c : cases) {
    FillMode mode = Tolerances(c.below, c.above, kFillFourConnected);
    Image bits(RIPCreateBWFloodMask(nullptr, image.get(), mode.get(), 140, 90, nullptr));
    ASSERT_TRUE(bits);
    // Points at the three bytes of pixel (140, 90) in the rows of 300 pixels, the same place as
    // the seed given to the library.
    const uint8_t* seed = &pixels[(90 * 300 + 140) * 3];
    auto accept = [&](int32_t x, int32_t y) {
      for (int k = 0; k < 3; ++k) {
        const int32_t v = pixels[(std::size_t(y) * 300 + x) * 3 + k];
        // One channel outside its window refuses the pixel. A sum or an average of the differences
        // would accept pixels that this rule keeps out.
        if (v < seed[k] - c.below.components.bytes[k] || v > seed[k] + c.above.components.bytes[k])
          return false;
      }
      return true;
    };
    EXPECT_EQ(ReadBits(bits.get()), ModelFlood(300, 200, 140, 90, false, accept));
  }
}

// Pure colours (full saturation and brightness) at every tenth degree, in bands of columns.
std::array<uint8_t, 3> PureHue(int32_t hue) {
  // Expects a hue from 0 to 359. The whole number of 60-degree sectors picks the two channels that
  // matter, and the rest is scaled to 0 .. 255: hue 350 is sector 5 with 50 * 255 / 60 = 212, so
  // red is 255 and blue 43. A hue of 360 would fall into the default case and come out magenta
  // instead of red.
  const int32_t sector = hue / 60, f = (hue % 60) * 255 / 60;
  const int32_t rise = f, fall = 255 - f;
  int32_t r = 0, g = 0, b = 0;
  switch (sector) {
    case 0:
      r = 255, g = rise;
      break;
    case 1:
      r = fall, g = 255;
      break;
    case 2:
      g = 255, b = rise;
      break;
    case 3:
      g = fall, b = 255;
      break;
    case 4:
      r = rise, b = 255;
      break;
    default:
      r = 255, b = fall;
      break;
  }
  // The bytes go out as blue, green, red, the order in which the image takes them, so callers can
  // copy them straight into a row.
  return {uint8_t(b), uint8_t(g), uint8_t(r)};
}

TEST_F(FloodFill, HueWindowsWrapRoundRed) {
  // Column x holds hue 10 * (x / 8) for x below 288: 36 bands, the last of 350 degrees.
  std::vector<uint8_t> pixels(288 * 140 * 3);
  for (int32_t y = 0; y < 140; ++y)
    for (int32_t x = 0; x < 288; ++x) {
      const auto c = PureHue(10 * (x / 8));
      std::copy(c.begin(), c.end(), &pixels[(std::size_t(y) * 288 + x) * 3]);
    }
  Image image = NewImage(kImageRgb24, 288, 140);
  WritePixels(image.get(), 0, 0, 288, 140, pixels);
  CLR_COLORSPEC below{}, above{};
  below.model = above.model = kColorModelHsb;
  below.format = above.format = kColorSpecFormat;
  struct Case {
    uint16_t below, above;
    int32_t seed_hue;
    std::vector<int32_t> hues;
  };
  // An empty list of hues means that accept takes every column. In the last case the window runs
  // from 20 to 35, which holds the bands of 20 and 30 and leaves out 10 and 40.
  const Case cases[] = {{25, 15, 350, {330, 340, 350, 0, 10}},
                        {5, 5, 0, {0}},
                        {200, 200, 120, {}},                // every hue: all 36 bands
                        {uint16_t(-5), 15, 20, {20, 30}}};  // a negative tolerance counts as none
  for (const Case& c : cases) {
    below.components.hsb = {c.below, 0, 0};
    above.components.hsb = {c.above, 0, 0};
    FillMode mode = Tolerances(below, above, kFillFourConnected);
    // Picks a column inside the seed's band, three from its left edge: hue 350 gives 35 * 8 + 3 =
    // 283, in the band 280 .. 287.
    const int32_t sx = (c.seed_hue / 10) * 8 + 3;
    Image bits(RIPCreateBWFloodMask(nullptr, image.get(), mode.get(), sx, 70, nullptr));
    ASSERT_TRUE(bits);
    // The row plays no part, since a band has one colour from bottom to top. For seed hue 20 the
    // region is therefore the full-height block of columns 16 to 31.
    auto accept = [&](int32_t x, int32_t) {
      return c.hues.empty() || std::find(c.hues.begin(), c.hues.end(), 10 * (x / 8)) != c.hues.end();
    };
    EXPECT_EQ(ReadBits(bits.get()), ModelFlood(288, 140, sx, 70, false, accept)) << c.seed_hue;
  }
}

TEST_F(FloodFill, PalettedPixelsAreJudgedByTheirEntriesColours) {
  // Entries 0 and 2 share a colour; entry 1 lies within 10 of it in red; 3 does not; indices 4
  // and up lie past the palette and are never taken.
  RPALETTE* palette = RIPCreatePalette(kPaletteColor, 4);
  ASSERT_NE(palette, nullptr);
  // Entries are given as red, green, blue, while the colour specs of the tolerances hold red last.
  // The upper tolerance (0, 0, 10) below is thus 10 in red, enough for entry 1 at 110 but not for
  // entry 3 at 200.
  RIPSetPaletteEntry(palette, 0, 100, 50, 20);
  RIPSetPaletteEntry(palette, 1, 110, 50, 20);
  RIPSetPaletteEntry(palette, 2, 100, 50, 20);
  RIPSetPaletteEntry(palette, 3, 200, 50, 20);
  Image image(RIPCreatePalettedImageEx(palette, 260, 150, 8, 1, 0, 0, kImageStorageTiled, nullptr, 0));
  ASSERT_TRUE(image);
  auto indices = RandomBytes(260 * 150, 5);
  for (uint8_t& v : indices) v = uint8_t(v % 6);
  // Fixes the seed's colour at red 100. Had the pixel held index 1, red 110 with no tolerance
  // downwards would refuse entries 0 and 2, and the model's test for indices up to 2 would not
  // hold.
  indices[0] = 0;
  WritePixels(image.get(), 0, 0, 260, 150, indices);
  FillMode mode =
      Tolerances(Spec(kColorModelRgb, 0, 0, 0), Spec(kColorModelRgb, 0, 0, 10), kFillFourConnected);
  Image bits(RIPCreateBWFloodMask(nullptr, image.get(), mode.get(), 0, 0, nullptr));
  ASSERT_TRUE(bits);
  auto accept = [&](int32_t x, int32_t y) { return indices[std::size_t(y) * 260 + x] <= 2; };
  EXPECT_EQ(ReadBits(bits.get()), ModelFlood(260, 150, 0, 0, false, accept));
  RIPDestroyPalette(palette);
}

TEST_F(FloodFill, TheMaskAndTheAlphaImageBoundTheRegion) {
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 90);
  Image image = NewImage(kImageGray8, 300, 200, &grey);
  // The mask covers 200 x 150 pixels from (40, 30) and is off in a band of columns 100 .. 109 of
  // the image; the alpha image is 0 in rows 60 .. 69.
  std::vector<uint8_t> on(200 * 150, 1);
  // These columns are counted from the mask's own left edge; with the mask placed at 40 they are
  // columns 100 to 109 of the image.
  for (int32_t y = 0; y < 150; ++y)
    for (int32_t x = 60; x < 70; ++x) on[std::size_t(y) * 200 + x] = 0;
  Image mask_bits = NewImage(kImageBlackWhite1, 200, 150);
  WriteBits(mask_bits.get(), on);
  RMASK* mask = RIPCreateMaskFromBWImage(mask_bits.get());
  ASSERT_NE(mask, nullptr);
  RIPSetMask(image.get(), mask);
  // The fields run left, top, right, bottom, with y upwards and both ends included: 239 - 40 + 1 =
  // 200 columns and 179 - 30 + 1 = 150 rows, the size of the mask.
  const RRECT mask_rect{40, 179, 239, 30};
  ASSERT_EQ(RIPSetMaskRect(nullptr, image.get(), &mask_rect), 1);
  Image alpha = NewSoftMask(300, 200, 255);
  std::vector<uint8_t> clear(300 * 10, 0);
  WritePixels(alpha.get(), 0, 60, 300, 10, clear);
  // The handle lets go of the soft mask here, so it will not destroy what is now attached to the
  // image.
  RIPSetAlpha(nullptr, nullptr, image.get(), alpha.release(), nullptr);
  FillMode mode = Tolerances(Spec(kColorModelGray), Spec(kColorModelGray), kFillEightConnected);
  auto accept = [&](int32_t x, int32_t y) {
    return x >= 40 && x <= 239 && y >= 30 && y <= 179 && (x < 100 || x > 109) && (y < 60 || y > 69);
  };
  // The bands without cover are ten pixels wide, too wide for a diagonal step. The first seed
  // fills columns 40 to 99 of rows 70 to 179, the second columns 110 to 239 of rows 30 to 59, and
  // the third lies outside the mask and fills nothing.
  for (const auto& [x, y] : {std::pair{50, 100}, std::pair{150, 40}, std::pair{10, 10}}) {
    Image bits(RIPCreateBWFloodMask(nullptr, image.get(), mode.get(), x, y, nullptr));
    ASSERT_TRUE(bits);
    EXPECT_EQ(ReadBits(bits.get()), ModelFlood(300, 200, x, y, true, accept)) << x << "," << y;
  }
}

// A 1-bit image floods through its own bits: from a set pixel over the set ones, from a clear
// one over the clear ones, over everything when the lower tolerance admits both values; in
// rows that end inside a word of 64 pixels and rows of whole words.
TEST_F(FloodFill, OneBitImagesFloodThroughTheirBits) {
  // A row of 300 pixels is four words of 64 and 44 pixels more, and a row of 256 is exactly four
  // words.
  for (const auto& size : {std::pair{300, 260}, std::pair{256, 70}}) {
    const int32_t w = size.first, h = size.second;
    auto noise = RandomBytes(std::size_t(w) * h, uint32_t(w));
    std::vector<uint8_t> on(noise.size());
    // Sets about three pixels in five, so that set and clear pixels both form regions worth
    // following.
    for (std::size_t i = 0; i < on.size(); ++i) on[i] = noise[i] % 5 < 3;
    Image image = NewImage(kImageBlackWhite1, w, h);
    WriteBits(image.get(), on);
    for (const FILLCONNECTIVITY connectivity : {kFillFourConnected, kFillEightConnected})
      for (const auto& [x, y] :
           {std::pair{w / 2, h / 2}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{3, 7}})
        for (const uint32_t both : {0u, 1u}) {
          SCOPED_TRACE(testing::Message() << w << " " << connectivity << " " << x << "," << y << " " << both);
          FillMode mode =
              Tolerances(Spec(kColorModelBlackWhite, both), Spec(kColorModelBlackWhite), connectivity);
          Image bits(RIPCreateBWFloodMask(nullptr, image.get(), mode.get(), x, y, nullptr));
          ASSERT_TRUE(bits);
          const uint8_t seed = on[std::size_t(y) * w + x];
          // With a lower tolerance of 1 both values pass and the region is the whole image.
          // Otherwise a pixel must have the same value as the seed, whether that is set or clear.
          auto accept = [&](int32_t px, int32_t py) { return both || on[std::size_t(py) * w + px] == seed; };
          EXPECT_EQ(ReadBits(bits.get()),
                    ModelFlood(w, h, x, y, connectivity == kFillEightConnected, accept));
        }
  }
}

// A serpentine corridor one pixel wide through 2048 x 1024 pixels: every row of every one of
// its 1024 columns is a span of its own.
TEST_F(FloodFill, AMazeOfMillionsOfSpansIsFilledWhole) {
  const int32_t w = 2048, h = 1024;
  std::vector<uint8_t> maze(std::size_t(w) * h, 0);
  for (int32_t x = 0; x < w; x += 2) {
    for (int32_t y = 0; y < h; ++y) maze[std::size_t(y) * w + x] = 255;
    // Joins each even column to the next through a single pixel, by turns in the last row and in
    // row 0: column 0 goes on through (1, 1023), column 2 through (3, 0). The bound keeps an odd
    // width from writing past the end of the row.
    if (x + 1 < w) maze[std::size_t((x / 2) % 2 ? 0 : h - 1) * w + x + 1] = 255;
  }
  Image image = NewImage(kImageGray8, w, h);
  WritePixels(image.get(), 0, 0, w, h, maze);
  FillMode mode = Tolerances(Spec(kColorModelGray), Spec(kColorModelGray), kFillFourConnected);
  Image bits(RIPCreateBWFloodMask(nullptr, image.get(), mode.get(), 0, 0, nullptr));
  ASSERT_TRUE(bits);
  std::vector<uint8_t> want(maze.size());
  // The corridor is one connected path from (0, 0), so the expected region is every lit pixel and
  // needs no run of the model.
  for (std::size_t i = 0; i < maze.size(); ++i) want[i] = maze[i] ? 1 : 0;
  EXPECT_EQ(ReadBits(bits.get()), want);
}

// A square of one colour inside a background of another: the soft mask holds 255 over the square
// and the background's coverage beside it. With a tolerance value of 0 the coverage is the
// straight line (1 - d / D) 254, cut to a whole number.
TEST_F(FloodFill, SoftMasksGradeThePixelsBesideTheRegion) {
  struct Case {
    IMAGETYPE type;
    CLR_COLORSPEC background, square, upper;
    FILLCONNECTIVITY connectivity;
    uint8_t edge;
  };
  const Case cases[] = {
      {kImageGray8, Spec(kColorModelGray, 100), Spec(kColorModelGray, 200), Spec(kColorModelGray, 0),
       kFillFourConnected, 154},  // d 100 of 255: 155 / 255 * 254 = 154.4
      {kImageGray8, Spec(kColorModelGray, 100), Spec(kColorModelGray, 200), Spec(kColorModelGray, 0),
       kFillEightConnected, 154},
      {kImageGray8, Spec(kColorModelGray, 100), Spec(kColorModelGray, 200), Spec(kColorModelGray, 255),
       kFillFourConnected, 0},  // the widest tolerance leaves the edge at 0
      // Differences 90, 80, 70: d = 90 + 150 / 4 = 127 of 382: 255 / 382 * 254 = 169.6.
      {kImageRgb24, Spec(kColorModelRgb, 10, 20, 30), Spec(kColorModelRgb, 100, 100, 100),
       Spec(kColorModelRgb), kFillFourConnected, 169},
  };
  for (const Case& c : cases) {
    Image image = NewImage(c.type, 300, 280, &c.background);
    // The rectangle is given by a corner and a size, so the square ends at 100 + 150 - 1 = 249 and
    // 120 + 140 - 1 = 259. The distances in the loop below rest on these bounds.
    ASSERT_EQ(RIPSolidRectangle(nullptr, image.get(), 100, 120, 150, 140, &c.square),
              1);  // x 100..249, y 120..259
    // The lower tolerance is zero in the same colour model as the upper one, so just the upper one
    // varies between the cases.
    FillMode mode = Tolerances(Spec(c.upper.model), c.upper, c.connectivity);
    Image soft(RIPCreateAntialiasFloodMask(nullptr, image.get(), mode.get(), 180, 200, nullptr));
    ASSERT_TRUE(soft);
    ASSERT_EQ(RIPGetImageType(soft.get()), kImageSoftMask8);
    std::vector<uint8_t> want(300 * 280, 0);
    for (int32_t y = 0; y < 280; ++y)
      for (int32_t x = 0; x < 300; ++x) {
        // Counts how many columns the pixel lies outside the square, 0 when its column crosses it;
        // outside_y does the same for rows. Pixel (99, 130) gives 1 and 0 and is a side neighbour,
        // while (99, 119) gives 1 and 1 and counts with eight neighbours alone.
        const int32_t outside_x = x < 100 ? 100 - x : x > 249 ? x - 249 : 0;
        const int32_t outside_y = y < 120 ? 120 - y : y > 259 ? y - 259 : 0;
        if (!outside_x && !outside_y)
          want[std::size_t(y) * 300 + x] = 255;
        else if (outside_x + outside_y == 1 ||
                 (c.connectivity == kFillEightConnected && outside_x == 1 && outside_y == 1))
          want[std::size_t(y) * 300 + x] = c.edge;
      }
    EXPECT_EQ(ReadPixels(soft.get()), want) << c.type << " " << int(c.edge);
  }
  // A one-bit image: 0 and 255 only. A seed outside the image, on any side, answers null.
  const CLR_COLORSPEC white = Spec(kColorModelBlackWhite, 1);
  Image bits = NewImage(kImageBlackWhite1, 140, 140, &white);
  FillMode mode = Tolerances(Spec(kColorModelGray), Spec(kColorModelGray), kFillFourConnected);
  // The image is a single colour, so a seed in its last column must still give 255 everywhere,
  // with no graded edge.
  Image soft(RIPCreateAntialiasFloodMask(nullptr, bits.get(), mode.get(), 139, 0, nullptr));
  ASSERT_TRUE(soft);
  EXPECT_EQ(ReadPixels(soft.get()), std::vector<uint8_t>(140 * 140, 255));
  // The seeds lie one pixel beyond each side. The answer here is null, unlike
  // RIPCreateBWFloodMask, which gives an image with no pixel set for such a seed.
  for (const auto& [x, y] : {std::pair{-1, 5}, std::pair{140, 5}, std::pair{5, -1}, std::pair{5, 140}}) {
    int32_t aborted = 7;
    EXPECT_EQ(RIPCreateAntialiasFloodMask(nullptr, bits.get(), mode.get(), x, y, &aborted), nullptr)
        << x << "," << y;
    EXPECT_EQ(aborted, 0);
  }
  EXPECT_EQ(RIPCreateAntialiasFloodMask(nullptr, nullptr, mode.get(), 1, 1, nullptr), nullptr);
  EXPECT_EQ(RIPCreateAntialiasFloodMask(nullptr, bits.get(), nullptr, 1, 1, nullptr), nullptr);
}

TEST_F(FloodFill, AFloodFillPaintsTheRegionAndPutsTheMaskBack) {
  std::vector<uint8_t> model;
  Image image = NoisyGray(model, 9, 150);
  // The image's own mask: on everywhere, placed from (0, 0) over 290 x 250 pixels.
  RMASK* mask = RIPCreateMask(290, 250);
  ASSERT_NE(mask, nullptr);
  Image ones = NewImage(kImageBlackWhite1, 290, 250);
  WriteBits(ones.get(), std::vector<uint8_t>(290 * 250, 1));
  ASSERT_EQ(RIPEncodeMask(mask, nullptr, ones.get(), 0, 0), 1);
  RIPSetMask(image.get(), mask);
  // Places the 290 x 250 mask over columns 5 to 294 and rows 5 to 254, both ends included. The
  // image is larger on every side, so a fill that ignored the mask would show in its outer pixels.
  const RRECT mask_rect{5, 254, 294, 5};
  ASSERT_EQ(RIPSetMaskRect(nullptr, image.get(), &mask_rect), 1);
  const CLR_COLORSPEC paint = Spec(kColorModelGray, 33);
  _tag_RS* rs = RIPCreateRS();
  // RIPSetFillMode returns a mode that the caller has to dispose of, hence the call around it. The
  // new mode is released from its handle because the render state holds it from here on; otherwise
  // the handle would destroy it at the end of the statement.
  RIPDestroyFillMode(RIPSetFillMode(rs, Tolerances(Spec(kColorModelGray, 50), Spec(kColorModelGray, 0),
                                                   kFillFourConnected, kFillKindSolid, &paint)
                                            .release()));
  // The seed lies in the even part at level 150. With 50 below and 0 above the fill takes levels
  // 100 to 150, so it can pass from there into the noise under row 200.
  const POINT seed{120, 210};
  ASSERT_EQ(RIPFloodFill(rs, image.get(), &seed), 1);
  auto accept = [&](int32_t x, int32_t y) {
    const int32_t v = model[std::size_t(y) * 300 + x];
    return x >= 5 && x <= 294 && y >= 5 && y <= 254 && v >= 100 && v <= 150;
  };
  const auto region = ModelFlood(300, 260, 120, 210, false, accept);
  std::vector<uint8_t> want = model;
  // Pixels outside the region must keep their old level, so the expected image starts as the model
  // and changes only where the region is set.
  for (std::size_t i = 0; i < want.size(); ++i)
    if (region[i]) want[i] = 33;
  EXPECT_EQ(ReadPixels(image.get()), want);
  // Compares the pointer, so the very mask that was set before the fill has to be back, and not an
  // equal copy of it.
  EXPECT_EQ(RIPGetMask(image.get()), mask);
  RRECT rect{};
  ASSERT_NE(RIPGetMaskRect(&rect, image.get()), nullptr);
  EXPECT_EQ(std::tie(rect.left, rect.top, rect.right, rect.bottom),
            std::tie(mask_rect.left, mask_rect.top, mask_rect.right, mask_rect.bottom));
  RIPDestroyRS(rs);
}

TEST_F(FloodFill, BadInputWritesNothing) {
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 90);
  Image image = NewImage(kImageGray8, 140, 140, &grey);
  FillMode mode = Tolerances(Spec(kColorModelGray), Spec(kColorModelGray), kFillFourConnected);
  int32_t aborted = 5;
  EXPECT_EQ(RIPCreateBWFloodMask(nullptr, nullptr, mode.get(), 1, 1, &aborted), nullptr);
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(RIPCreateBWFloodMask(nullptr, image.get(), nullptr, 1, 1, nullptr), nullptr);
  // Seeds outside give an empty region, also with a tolerance that takes every grey.
  FillMode all = Tolerances(Spec(kColorModelGray, 255), Spec(kColorModelGray, 255), kFillFourConnected);
  for (const auto& [x, y] :
       {std::pair{-1, 0}, std::pair{0, 140}, std::pair{140, 3}, std::pair{INT32_MIN, INT32_MAX}}) {
    // A seed outside must be refused by its position before any colour is compared, so the mode
    // that takes every grey has to give the same empty result as the strict one.
    for (FILLMODE* m : {mode.get(), all.get()}) {
      Image bits(RIPCreateBWFloodMask(nullptr, image.get(), m, x, y, nullptr));
      ASSERT_TRUE(bits);
      const auto set = ReadBits(bits.get());
      EXPECT_EQ(std::count(set.begin(), set.end(), 1), 0);
    }
  }
  _tag_RS* rs = RIPCreateRS();
  const POINT seed{2, 2}, outside{-5, 2};
  EXPECT_EQ(RIPFloodFill(nullptr, image.get(), &seed), 0);
  EXPECT_EQ(RIPFloodFill(rs, nullptr, &seed), 0);
  EXPECT_EQ(RIPFloodFill(rs, image.get(), nullptr), 0);
  // A seed outside the image is no error: the call answers 1 and paints nothing, whereas each null
  // argument above answers 0.
  EXPECT_EQ(RIPFloodFill(rs, image.get(), &outside), 1);
  EXPECT_EQ(ReadPixels(image.get()), std::vector<uint8_t>(140 * 140, 90));
  RIPDestroyRS(rs);

  // Pattern matrices: nothing is written on failure.
  const POINT o{0, 0}, x_end{100, 0}, y_end{0, 50}, parallel{200, 1}, near{100, 1};
  struct Case {
    const POINT *origin, *x, *y;
    int32_t width, height;
  };
  const Case refused[] = {
      {nullptr, &x_end, &y_end, 10, 5}, {&o, nullptr, &y_end, 10, 5},   {&o, &x_end, nullptr, 10, 5},
      {&o, &x_end, &y_end, 0, 5},       {&o, &x_end, &y_end, 10, -1},   {&o, &x_end, &o, 10, 5},
      {&o, &o, &y_end, 10, 5},          {&o, &x_end, &parallel, 10, 5}, {&o, &x_end, &near, 10, 5}};
  for (const Case& c : refused) {
    // Six different values, so that a write to the first or last element on failure shows in the
    // checks below.
    MATRIX m{{1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(RIPCalculateTransform(&m, nullptr, c.origin, c.x, c.y, c.width, c.height, 0, 0), 0);
    EXPECT_EQ(m.m[0], 1);
    EXPECT_EQ(m.m[5], 6);
  }
  EXPECT_EQ(RIPCalculateTransform(nullptr, nullptr, &o, &x_end, &y_end, 10, 5, 0, 0), 0);
}

TEST_F(FloodFill, PatternMatricesMapThePatternOntoItsParallelogram) {
  struct Case {
    POINT origin, x_end, y_end;
    int32_t width, height, centred;
  };
  const Case cases[] = {{{0, 0}, {100, 0}, {0, 50}, 10, 5, 0},    {{0, 0}, {100, 0}, {0, 50}, 10, 5, 1},
                        {{10, 20}, {40, 60}, {-30, 50}, 7, 9, 0}, {{0, 0}, {50, -50}, {50, 50}, 4, 4, 0},
                        {{5, 5}, {5, 105}, {-95, 5}, 20, 10, 1},  {{0, 0}, {100, 0}, {30, -60}, 10, 10, 0}};
  for (const Case& c : cases) {
    MATRIX m{};
    ASSERT_EQ(
        RIPCalculateTransform(&m, nullptr, &c.origin, &c.x_end, &c.y_end, c.width, c.height, c.centred, 0),
        1);
    // Turns the two end points into edges measured from the origin. One step in the pattern's x is
    // the first edge divided by the width, and one step in y the second edge divided by the
    // height.
    double ox = c.origin.x, oy = c.origin.y, ax = c.x_end.x - ox, ay = c.x_end.y - oy, bx = c.y_end.x - ox,
           by = c.y_end.y - oy;
    // When centred, the origin is the middle and the points mark half edges. The corner moves back
    // by both halves and the edges double: for the second case the corner is (-100, -50), the
    // edges are 200 and 100, and the scale is 200 / 10 = 100 / 5 = 20.
    if (c.centred) ox -= ax + bx, oy -= ay + by, ax *= 2, ay *= 2, bx *= 2, by *= 2;
    const double want[6] = {ax / c.width, bx / c.height, ox, ay / c.width, by / c.height, oy};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(m.m[i], want[i], 1e-9) << i;
  }
  // With a render state the points are mapped exactly: logical 10 units a device pixel, the
  // device y axis pointing the other way.
  _tag_RS* rs = RIPCreateRS();
  ASSERT_EQ(RIPSetMapMode(rs, 10, 10, 1, -1), 1);
  const POINT device_origin{3, 4};
  RIPSetDevOriginPoint(nullptr, rs, &device_origin);
  const POINT o{5, 5}, x_end{105, 5}, y_end{5, 55};
  MATRIX m{};
  ASSERT_EQ(RIPCalculateTransform(&m, rs, &o, &x_end, &y_end, 10, 5, 0, 0), 1);
  // The origin (5, 5) is half a device pixel on each axis: 3 + 0.5 = 3.5 and, with y turned, 4 -
  // 0.5 = 3.5. The edges are 10 and 5 device pixels for a pattern of 10 by 5, hence 1 and -1.
  // Rounding the points to whole pixels first would lose the halves.
  const double want[6] = {1, 0, 3.5, 0, -1, 3.5};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(m.m[i], want[i], 1e-9) << i;
  // Zero logical units to a device pixel leave no usable horizontal scale, so the calculation that
  // follows must answer 0.
  RIPSetMapMode(rs, 0, 10, 1, -1);
  EXPECT_EQ(RIPCalculateTransform(&m, rs, &o, &x_end, &y_end, 10, 5, 0, 0), 0);
  RIPDestroyRS(rs);
}

}  // namespace
}  // namespace rip_test
