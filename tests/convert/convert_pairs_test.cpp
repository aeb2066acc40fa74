// Every convertible pair of image types against a per-pixel model of the conversion written here:
// grey is floor((3R + 6G + B) / 10), depths change by x257 and the high byte, CMYK becomes RGB
// through the default context's formula, and Lab is the colour layer's, one pixel at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "convert/convert_fixture.h"
#include "convert/convert_image.h"
#include "rip/color_info.h"
#include "rip/convert.h"
#include "rip/palette.h"
#include "rip/render_state.h"
#include "rip/tasks.h"
#include "support/progress_watch.h"
#include "support/small_pieces.h"

namespace rip::test {
namespace {

// Checks RIPConvertImageToImage byte for byte against results worked out here. CheckPair fills a
// source and a destination with random pixels, keeps a copy of the destination, converts one
// rectangle and compares the whole destination: Model::Expected inside the rectangle, the copy
// outside it. Expected either answers a pair by its own rule or brings the pixel to Rgb8 and lets
// FromColour build the destination bytes. Rgb8 lists blue first, as pixels lie in memory, so every
// brace list of it starts with blue. PixelAccess holds its tile locks until it is destroyed, so
// the accesses that prepare an image end before the conversion starts. The later tests cover
// refusals, round trips, empty rectangles, grey images with palettes, and progress.
struct Rgb8 {
  int b, g, r;
};
using Bytes = std::vector<std::uint8_t>;

// Rounds to nearest with halves going up, for num of 0 or more and den above 0: 255 over 2 gives
// (510 + 2) / 4 = 128.
int RoundDiv(int num, int den) { return (2 * num + den) / (2 * den); }

// The division drops the fraction: pure red is 765 / 10 = 76 and pure blue 25.
int Gray(const Rgb8& c) { return (3 * c.r + 6 * c.g + c.b) / 10; }
// Multiplies by 257 before dividing, which keeps the tenths that Gray drops: pure red is 196605 /
// 10 = 19660, not 76 * 257 = 19532.
int Gray16(const Rgb8& c) { return (3 * c.r + 6 * c.g + c.b) * 257 / 10; }

// Full black generation, each ink rounded.
Bytes Cmyk(const Rgb8& c) {
  // The strongest channel sets the black ink, and each other ink is that channel's shortfall
  // relative to it. For red 100, green 50, blue 0 the inks are C 0, M 128 (127.5 rounded up), Y
  // 255, K 155.
  const int max = std::max({c.r, c.g, c.b});
  // Black has no strongest channel to divide by, so it is answered before the divisions: black ink
  // alone.
  if (max == 0) return {0, 0, 0, 255};
  return {std::uint8_t(RoundDiv(255 * (max - c.r), max)), std::uint8_t(RoundDiv(255 * (max - c.g), max)),
          std::uint8_t(RoundDiv(255 * (max - c.b), max)), std::uint8_t(255 - max)};
}
Rgb8 RgbOfCmyk(const std::uint8_t* k) {
  // Each channel is the light its ink lets through, scaled by what black lets through: ink 100
  // with black 20 gives 155 * 235 / 255, rounded to 143.
  const auto light = [&](int ink) { return RoundDiv((255 - ink) * (255 - k[3]), 255); };
  // Yellow is the third ink and governs blue, so the inks are read backwards to fill Rgb8 blue
  // first.
  return {light(k[2]), light(k[1]), light(k[0])};
}
// Asks the colour layer itself, so this road checks that the image conversion agrees with the
// single-colour call, not that the Lab formula is right.
Bytes Lab(const Rgb8& c) {
  CLR_COLORSPEC in{}, out{};
  in.model = kColorModelRgb;
  in.format = kColorSpecFormat;
  in.components.bytes[0] = std::uint8_t(c.b);
  in.components.bytes[1] = std::uint8_t(c.g);
  in.components.bytes[2] = std::uint8_t(c.r);
  EXPECT_TRUE(WClrConvert::ConvertToModel(&out, kColorModelLab, &in, nullptr));
  return {out.components.bytes[0], out.components.bytes[1], out.components.bytes[2]};
}
// The inverse road, again through the colour layer. The output bytes are taken as blue, green,
// red, the order in which Lab passes them in.
Rgb8 RgbOfLab(const std::uint8_t* p) {
  CLR_COLORSPEC in{}, out{};
  in.model = kColorModelLab;
  in.format = kColorSpecFormat;
  std::memcpy(in.components.bytes, p, 3);
  EXPECT_TRUE(WClrConvert::ConvertLAB255ToRGB(&out, &in, nullptr));
  return {out.components.bytes[0], out.components.bytes[1], out.components.bytes[2]};
}
// Writing a byte twice is the same as multiplying by 257: 0x12 becomes 0x1212. Both halves are
// equal, so byte order plays no part.
Bytes Widen(const Bytes& v) {
  Bytes out;
  for (std::uint8_t b : v) out.insert(out.end(), {b, b});
  return out;
}
// Low byte first, the order WordAt reads back; bits above the sixteenth are dropped.
Bytes Word(int w) { return {std::uint8_t(w), std::uint8_t(w >> 8)}; }
// Floats are compared by their bytes, with no tolerance, so the model has to round exactly as the
// converter does.
Bytes FloatBytes(float f) {
  Bytes out(4);
  std::memcpy(out.data(), &f, 4);
  return out;
}
int WordAt(const std::uint8_t* p) { return p[0] | p[1] << 8; }

struct Range {
  float lower, upper;
};
// A lower bound other than 0 and a span other than 1 make a forgotten offset or scale show up in
// the result.
constexpr Range kDstRange{-1.0f, 3.0f};
constexpr Range kSrcRange{0.0f, 1.0f};

// The span is multiplied by the unit first and only then by n. Another grouping could change the
// last bit, and the comparison is of bytes. With n = 0 the result is the lower bound, -1.
float IntoRange(float n, float unit) {
  return n * ((kDstRange.upper - kDstRange.lower) * unit) + kDstRange.lower;
}

// What a pixel of a colour source becomes in each destination, the source seen as RGB (and,
// where the road keeps them, as its own inks or lightness).
Bytes FromColour(const Rgb8& rgb, IMAGETYPE to, const Bytes* inks, const std::uint8_t* lab) {
  switch (to) {
    case kImageRgb24:
      return {std::uint8_t(rgb.b), std::uint8_t(rgb.g), std::uint8_t(rgb.r)};
    case kImageCmyk32:
      // Inks that came from a CMYK source are passed on as they are; going through RGB and back
      // would redistribute them between the colours and black.
      return inks ? *inks : Cmyk(rgb);
    case kImageGray8:
      // A Lab source gives its lightness byte directly as grey, and rgb is then not looked at.
      return {std::uint8_t(lab ? lab[0] : Gray(rgb))};
    case kImageLab24:
      return Lab(rgb);
    case kImageRgb48:
      return Widen({std::uint8_t(rgb.b), std::uint8_t(rgb.g), std::uint8_t(rgb.r)});
    case kImageCmyk64:
      return Widen(inks ? *inks : Cmyk(rgb));
    case kImageGray16:
      return Word(Gray16(rgb));
    case kImageFloat32:
      if (lab) return FloatBytes(IntoRange(float(lab[0]), 1.0f / 255.0f));
      // The weights add up to 257, and 257 * 255 = 65535, so white reaches the top of the range.
      return FloatBytes(IntoRange(float(77 * rgb.r + 154 * rgb.g + 26 * rgb.b), 1.0f / 65535.0f));
    default:
      // An empty answer cannot equal a pixel, which has at least one byte, so a pair without a
      // rule here fails the comparison.
      return {};
  }
}

struct SourceCase {
  IMAGETYPE type;
  int bits;  // 0: the type's own
};

// Holds the source by reference and reads its palette at each call, so image and palette must
// outlive the last call to Expected.
class Model {
 public:
  Model(const _rimage& src) : src_(src) {}

  // Reads through the caller's PixelAccess, so the source tiles stay locked from one pixel to the
  // next. Within a case the pairs with a rule of their own come first, and the rest falls through
  // to FromColour.
  Bytes Expected(PixelAccess& pixels, std::int32_t x, std::int32_t y, IMAGETYPE to) const {
    switch (src_.type) {
      case kImageRgb24: {
        const std::uint8_t* p = pixels.At(x, y);
        return FromColour({p[0], p[1], p[2]}, to, nullptr, nullptr);
      }
      case kImageCmyk32: {
        const std::uint8_t* p = pixels.At(x, y);
        const Bytes inks(p, p + 4);
        if (to == kImageLab24) return Lab(RgbOfCmyk(p));
        return FromColour(RgbOfCmyk(p), to, &inks, nullptr);
      }
      case kImageGray8:
      case kImageSoftMask8: {
        const int g = *pixels.At(x, y);
        if (to == kImageGray8) return {std::uint8_t(g)};
        if (to == kImageRgb48) return Bytes(6, std::uint8_t(g));
        if (to == kImageGray16) return Word(g * 257);
        // On paper this equals FromColour's 257 * g / 65535, but the two can round differently as
        // floats, so grey needs its own line.
        if (to == kImageFloat32) return FloatBytes(IntoRange(float(g), 1.0f / 255.0f));
        return FromColour({g, g, g}, to, nullptr, nullptr);
      }
      case kImageBlackWhite1: {
        const bool white = pixels.Index(x, y) != 0;
        const int v = white ? 255 : 0;
        if (to == kImageBlackWhite1) return {std::uint8_t(white)};
        if (to == kImageGray16) return Bytes(2, std::uint8_t(v));
        // Black fills all four inks here, eight bytes of 255, while the 32-bit road through Cmyk
        // gives black ink alone. White is eight zeros on this road.
        if (to == kImageCmyk64) return Bytes(8, std::uint8_t(255 - v));
        return FromColour({v, v, v}, to, nullptr, nullptr);
      }
      case kImagePaletted: {
        unsigned index = pixels.Index(x, y);
        if (index >= unsigned(src_.palette->count)) index = 0;
        const RPALETTEENTRY& e = src_.palette->entries[index];
        const Rgb8 rgb{e.blue, e.green, e.red};
        // Multiply and shift in place of the division by 10: pure red is 765 * 3277 >> 15 = 76.
        const int lum = ((e.red + 2 * e.green) * 3 + e.blue) * 3277 >> 15;
        if (to == kImageGray8) return {std::uint8_t(lum)};
        // The 8-bit luminance is doubled, so pure red gives 76 * 257 = 19532, where an RGB source
        // gives 19660.
        if (to == kImageGray16) return Bytes(2, std::uint8_t(lum));
        return FromColour(rgb, to, nullptr, nullptr);
      }
      case kImageLab24: {
        const std::uint8_t* p = pixels.At(x, y);
        if (to == kImageLab24) return Bytes(p, p + 3);
        // Only the lightness is used for these two, so an empty colour is enough.
        if (to == kImageGray8 || to == kImageFloat32) return FromColour({}, to, nullptr, p);
        return FromColour(RgbOfLab(p), to, nullptr, nullptr);
      }
      case kImageRgb48: {
        const std::uint8_t* p = pixels.At(x, y);
        // Words lie low byte first, so the odd offsets hold the high bytes.
        const Rgb8 high{p[1], p[3], p[5]};
        // Uses the full 16-bit channels. The largest sum, 10 * 65535 = 655350, fits an int and is
        // exact as a float.
        const int sum = 3 * WordAt(p + 4) + 6 * WordAt(p + 2) + WordAt(p);
        if (to == kImageRgb48) return Bytes(p, p + 6);
        if (to == kImageGray16) return Word(sum / 10);
        if (to == kImageFloat32) return FloatBytes(IntoRange(float(sum), 1.0f / 655350.0f));
        // The other destinations see only the high bytes; 64-bit CMYK gets its inks from those and
        // doubles them.
        return FromColour(high, to, nullptr, nullptr);
      }
      case kImageCmyk64: {
        const std::uint8_t* p = pixels.At(x, y);
        const std::uint8_t high[4] = {p[1], p[3], p[5], p[7]};
        const Bytes inks(high, high + 4);
        if (to == kImageCmyk64) return Bytes(p, p + 8);
        if (to == kImageLab24) return Lab(RgbOfCmyk(high));
        // For RGB48 the result is built from high bytes and doubled, so the low bytes of the
        // source have no influence.
        return FromColour(RgbOfCmyk(high), to, &inks, nullptr);
      }
      case kImageGray16: {
        const std::uint8_t* p = pixels.At(x, y);
        const int w = WordAt(p), h = p[1];
        if (to == kImageGray16) return Word(w);
        // Keeps both bytes of the word in each channel; FromColour would repeat the high byte and
        // lose the low one.
        if (to == kImageRgb48) return {p[0], p[1], p[0], p[1], p[0], p[1]};
        if (to == kImageFloat32) return FloatBytes(IntoRange(float(w), 1.0f / 65535.0f));
        if (to == kImageGray8) return {std::uint8_t(h)};
        return FromColour({h, h, h}, to, nullptr, nullptr);
      }
      case kImageFloat32: {
        float f;
        // Copied instead of read through a float pointer, as the pixel is only known as bytes.
        std::memcpy(&f, pixels.At(x, y), 4);
        const float span = kSrcRange.upper - kSrcRange.lower;
        if (to == kImageGray8 || to == kImageGray16) {
          const float top = to == kImageGray8 ? 255.0f : 65535.0f;
          const float v = (f - kSrcRange.lower) * (top / span);
          // The NaN test is needed because NaN passes both comparisons and would reach the integer
          // casts, where its result is undefined.
          const float held = std::isnan(v) || v < 0 ? 0.0f : v > top ? top : v;
          // Eight bits round to nearest, halves to even: 0.5 gives 127.5 and so 128. Sixteen bits
          // drop the fraction instead: 0.5 gives 32767.5 and so 32767.
          if (to == kImageGray8) return {std::uint8_t(std::nearbyint(held))};
          return Word(int(held));
        }
        const float scale = (kDstRange.upper - kDstRange.lower) / span;
        const float v = (f - kSrcRange.lower) * scale + kDstRange.lower;
        // NaN and values below the range give the lower bound. 0.5 becomes 0.5 * 4 - 1 = 1, and
        // 1.25 would be 4 and is held at 3.
        return FloatBytes(std::isnan(v) || v < kDstRange.lower ? kDstRange.lower
                                                               : std::min(v, kDstRange.upper));
      }
      default:
        return {};
    }
  }

 private:
  const _rimage& src_;
};

// Covers the whole image, not just the rectangle to convert. The locks end with the function, so
// the caller can convert straight afterwards.
void FillRandomly(_rimage& image, std::mt19937& random) {
  PixelAccess pixels(image, kLockWrite);
  const int bytes = int(image.bits_per_plane) / 8;
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      if (image.bits_per_plane < 8 || image.type == kImagePaletted) {
        // SetIndex masks the number to the pixel's width, so a full random value is fine. Indices
        // past the palette's end are wanted here.
        pixels.SetIndex(x, y, unsigned(random()));
      } else if (image.type == kImageFloat32) {
        const unsigned pick = random() % 64;
        // About one pixel in 64 is NaN. The others run from -0.3 to just under 1.3, past both ends
        // of kSrcRange, so both clamps get used.
        const float f = pick == 0 ? NAN : -0.3f + 1.6f * float(random() % 10000) / 10000.0f;
        std::memcpy(pixels.At(x, y), &f, 4);
      } else {
        std::uint8_t* p = pixels.At(x, y);
        for (int i = 0; i < bytes; ++i) p[i] = std::uint8_t(random());
      }
    }
  }
}

// A pixel narrower than a byte comes back as its index in one byte, the form Expected gives for
// black and white.
Bytes Actual(PixelAccess& pixels, const _rimage& image, std::int32_t x, std::int32_t y) {
  if (image.bits_per_plane < 8) return {std::uint8_t(pixels.Index(x, y))};
  const std::uint8_t* p = pixels.At(x, y);
  return Bytes(p, p + image.bits_per_plane / 8);
}

const SourceCase kSources[] = {
    {kImageRgb24, 0},     {kImageCmyk32, 0},   {kImageGray8, 0},    {kImageBlackWhite1, 0},
    {kImagePaletted, 8},  {kImagePaletted, 4}, {kImagePaletted, 1}, {kImageLab24, 0},
    {kImageRgb48, 0},     {kImageCmyk64, 0},   {kImageGray16, 0},   {kImageFloat32, 0},
    {kImageSoftMask8, 0},
};
const IMAGETYPE kDestinations[] = {kImageRgb24,  kImageCmyk32, kImageGray8,   kImageLab24,      kImageRgb48,
                                   kImageCmyk64, kImageGray16, kImageFloat32, kImageBlackWhite1};

// Has to agree with the rules in Model: a pair let through without a rule there fails.
// RefusedPairsFail tries some of the pairs turned down here.
bool PairConverts(IMAGETYPE from, IMAGETYPE to) {
  if (to == kImageBlackWhite1) return from == kImageBlackWhite1;  // the rest are reductions
  if (from == kImageFloat32) return to == kImageGray8 || to == kImageGray16 || to == kImageFloat32;
  if (from == kImageBlackWhite1 || from == kImagePaletted || from == kImageCmyk64) return to != kImageFloat32;
  return true;
}

struct Placement {
  std::int32_t width, height, src_x, src_y, dst_x, dst_y, rect_width, rect_height;
};
// A rectangle across tile borders at odd offsets; the large one splits into up to five tasks.
constexpr Placement kSmall{200, 160, 7, 5, 3, 9, 170, 140};
constexpr Placement kLarge{560, 480, 5, 3, 11, 2, 540, 460};

// The order matters: palette and ranges are set before the conversion, and the copy of the
// destination is taken after its random fill and before the conversion.
void CheckPair(const SourceCase& source, IMAGETYPE to, StorageKind storage, const Placement& at) {
  SCOPED_TRACE(::testing::Message() << "source " << source.type << "/" << source.bits << " to " << to
                                    << (storage == kStorageTiled ? " tiled " : " one block ")
                                    << at.rect_width);
  // The seed comes from the pair alone, so a failing pair fails with the same pixels on every run,
  // tiled or in one block.
  std::mt19937 random(std::uint32_t(source.type * 131 + source.bits * 7 + to));
  TestImage src(source.type, at.width, at.height, source.bits);
  TestImage dst(to, at.width, at.height);
  ASSERT_TRUE(CreateImageTiles(src.image, storage, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(dst.image, storage, nullptr, 0));
  RPALETTE* palette = nullptr;
  if (source.type == kImagePaletted) {
    // Fewer entries than indices: the ones beyond read as entry 0.
    const int count = source.bits == 1 ? 2 : source.bits == 4 ? 11 : 200;
    palette = RIPCreatePalette(kPaletteColor, std::int16_t(count));
    for (int i = 0; i < count; ++i) {
      // A brace list is evaluated left to right, so the entries are the same on every run.
      palette->entries[i] = {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
    }
    src.image.palette = palette;
    src.image.flags |= kImagePaletteNotOwned;
  }
  src.image.min_value = kSrcRange.lower;
  src.image.max_value = kSrcRange.upper;
  dst.image.min_value = kDstRange.lower;
  dst.image.max_value = kDstRange.upper;
  FillRandomly(src.image, random);
  // Random content makes a pixel that was skipped inside, or touched outside, stand out; a blank
  // destination could hide either.
  FillRandomly(dst.image, random);
  std::vector<Bytes> before;
  {
    // The inner block ends this access, and with it the read locks, before the conversion needs
    // the same tiles for writing.
    PixelAccess pixels(dst.image, kLockRead);
    for (std::int32_t y = 0; y < at.height; ++y) {
      for (std::int32_t x = 0; x < at.width; ++x) before.push_back(Actual(pixels, dst.image, x, y));
    }
  }
  ASSERT_EQ(RIPConvertImageToImage(nullptr, &dst.image, at.dst_x, at.dst_y, &src.image, at.src_x, at.src_y,
                                   at.rect_width, at.rect_height),
            1);
  PixelAccess in(src.image, kLockRead);
  PixelAccess out(dst.image, kLockRead);
  const Model model(src.image);
  int wrong = 0;
  // Stops after five wrong pixels, so that one broken pair does not bury the log.
  for (std::int32_t y = 0; y < at.height && wrong < 5; ++y) {
    for (std::int32_t x = 0; x < at.width && wrong < 5; ++x) {
      // Moves a destination position back to its source: with kSmall, pixel (3, 9) comes from (7,
      // 5).
      const std::int32_t sx = x - at.dst_x + at.src_x, sy = y - at.dst_y + at.src_y;
      // Both placements fit inside their images, so the two source bounds only matter for a
      // placement that runs off the edge.
      const bool inside = x >= at.dst_x && x < at.dst_x + at.rect_width && y >= at.dst_y &&
                          y < at.dst_y + at.rect_height && sx < at.width && sy < at.height;
      const Bytes want = inside ? model.Expected(in, sx, sy, to) : before[std::size_t(y * at.width + x)];
      const Bytes got = Actual(out, dst.image, x, y);
      if (got != want) {
        ADD_FAILURE() << "pixel " << x << ", " << y << (inside ? " inside" : " outside");
        ++wrong;
      }
    }
  }
  // Model reads the entries throughout the loop, so the palette can go only now.
  if (palette) RIPDestroyPalette(palette);
}

TEST_F(ConvertTest, EveryPairMatchesTheModelTiledAndInOneBlock) {
  for (const SourceCase& source : kSources) {
    for (IMAGETYPE to : kDestinations) {
      if (!PairConverts(source.type == kImageSoftMask8 ? kImageGray8 : source.type, to)) continue;
      CheckPair(source, to, kStorageTiled, kSmall);
      CheckPair(source, to, kStorageOneBlock, kSmall);
    }
  }
}

// However many threads the pool lends (one to three workers, and one for every other
// processor), the pieces give the model's bytes.
TEST_F(ConvertTest, LargeRectanglesOnManyTasksMatchTheModel) {
  const SmallPieces small_pieces;
  for (const std::int32_t limit : {1, 2, 3, -1}) {
    SCOPED_TRACE(::testing::Message() << "thread limit " << limit);
    ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    for (const SourceCase& source : kSources) {
      for (IMAGETYPE to : kDestinations) {
        if (PairConverts(source.type == kImageSoftMask8 ? kImageGray8 : source.type, to)) {
          CheckPair(source, to, kStorageTiled, kLarge);
        }
      }
    }
  }
  // The limit outlives the test, so it is set back to -1 for the tests that follow.
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

TEST_F(ConvertTest, RefusedPairsFail) {
  const IMAGETYPE refused[][2] = {{kImageFloat32, kImageRgb24},
                                  {kImageBlackWhite1, kImageFloat32},
                                  {kImageCmyk64, kImageFloat32},
                                  {kImageValue32, kImageRgb24}};
  for (const auto& pair : refused) {
    TestImage src(pair[0], 40, 30);
    TestImage dst(pair[1], 40, 30);
    ASSERT_TRUE(CreateImageTiles(src.image, kStorageTiled, nullptr, 0));
    ASSERT_TRUE(CreateImageTiles(dst.image, kStorageTiled, nullptr, 0));
    // The rectangle is valid and both images have tiles, so the 0 comes from the pair of types.
    EXPECT_EQ(RIPConvertImageToImage(nullptr, &dst.image, 0, 0, &src.image, 0, 0, 40, 30), 0) << pair[0];
  }
}

// Round trips that lose nothing: grey through RGB, 8 bits through 16, and indices through RGB
// back into the same palette (whose entries all differ).
TEST_F(ConvertTest, RoundTripsAreExact) {
  // Grey g returns as (3g + 6g + g) / 10 = g, and a byte such as 200 widens to 0xC8C8, whose high
  // byte is 200 again.
  const IMAGETYPE trips[][2] = {{kImageGray8, kImageRgb24},
                                {kImageGray8, kImageGray16},
                                {kImageRgb24, kImageRgb48},
                                {kImageCmyk32, kImageCmyk64}};
  for (const auto& trip : trips) {
    std::mt19937 random(trip[0] * 10 + trip[1]);
    TestImage a(trip[0], 300, 200), b(trip[1], 300, 200), back(trip[0], 300, 200);
    for (TestImage* image : {&a, &b, &back})
      ASSERT_TRUE(CreateImageTiles(image->image, kStorageTiled, nullptr, 0));
    FillRandomly(a.image, random);
    ASSERT_EQ(RIPConvertImageToImage(nullptr, &b.image, 0, 0, &a.image, 0, 0, 300, 200), 1);
    ASSERT_EQ(RIPConvertImageToImage(nullptr, &back.image, 0, 0, &b.image, 0, 0, 300, 200), 1);
    PixelAccess original(a.image, kLockRead), returned(back.image, kLockRead);
    bool same = true;
    for (std::int32_t y = 0; y < 200 && same; ++y) {
      for (std::int32_t x = 0; x < 300 && same; ++x)
        same = Actual(original, a.image, x, y) == Actual(returned, back.image, x, y);
    }
    EXPECT_TRUE(same) << trip[0] << " through " << trip[1];
  }
}

TEST_F(ConvertTest, EmptyRectanglesAndUnconvertibleTypes) {
  TestImage rgb(kImageRgb24, 50, 40), grey(kImageGray8, 50, 40), values(kImageValue32, 50, 40),
      values2(kImageValue32, 50, 40);
  for (TestImage* image : {&rgb, &grey, &values, &values2}) {
    ASSERT_TRUE(CreateImageTiles(image->image, kStorageTiled, nullptr, 0));
  }
  // A width of 0 is a success with nothing to do, not an error.
  EXPECT_EQ(RIPConvertImageToImage(nullptr, &grey.image, 0, 0, &rgb.image, 0, 0, 0, 10), 1);
  // The destination is 50 wide, so a rectangle starting at 60 has no pixel inside it; that counts
  // as success too.
  EXPECT_EQ(RIPConvertImageToImage(nullptr, &grey.image, 60, 0, &rgb.image, 0, 0, 10, 10), 1);
  EXPECT_EQ(RIPConvertImageToImage(nullptr, &values.image, 0, 0, &values2.image, 0, 0, 50, 40), 1);  // a copy
  EXPECT_EQ(RIPConvertImageToImage(nullptr, &grey.image, 0, 0, &values.image, 0, 0, 50, 40), 0);
  EXPECT_EQ(RIPConvertImageToImage(nullptr, nullptr, 0, 0, &values.image, 0, 0, 50, 40), 0);
}

// A grey image that carries a palette converts as paletted (the luminance of its entries), and
// reads as grey again afterwards; the render state's settings are put back.
TEST_F(ConvertTest, GrayWithAPaletteReadsItsEntries) {
  TestImage grey(kImageGray8, 20, 10), rgb(kImageRgb24, 20, 10);
  ASSERT_TRUE(CreateImageTiles(grey.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(rgb.image, kStorageTiled, nullptr, 0));
  RPALETTE* palette = RIPCreatePalette(kPaletteColor, 2);
  // Blue comes first in an entry, so entry 0 is pure red and entry 1 pure blue.
  palette->entries[0] = {0, 0, 255};
  palette->entries[1] = {255, 0, 0};
  grey.image.palette = palette;
  grey.image.flags |= kImagePaletteNotOwned;
  {
    PixelAccess pixels(grey.image, kLockWrite);
    // Read as plain grey, the values 0 and 1 would both come out almost black, so the colours
    // expected below prove that the palette was used.
    for (std::int32_t x = 0; x < 20; ++x) *pixels.At(x, 0) = std::uint8_t(x & 1);
  }
  _tag_RS* rs = RIPCreateRS();
  // A setting unlike the default a conversion might leave behind, so that the check afterwards
  // means something.
  rs->render_type = kRenderTypeFloydSteinberg;
  ASSERT_EQ(RIPConvertImageToImage(rs, &rgb.image, 0, 0, &grey.image, 0, 0, 20, 1), 1);
  EXPECT_EQ(grey.image.type, kImageGray8);
  EXPECT_EQ(rs->render_type, kRenderTypeFloydSteinberg);
  EXPECT_EQ(rs->color_info, nullptr);
  PixelAccess pixels(rgb.image, kLockRead);
  EXPECT_EQ(Actual(pixels, rgb.image, 0, 0), (Bytes{0, 0, 255}));  // pure red
  EXPECT_EQ(Actual(pixels, rgb.image, 1, 0), (Bytes{255, 0, 0}));
  RIPDestroyRS(rs);
  // Detached first, so that the image does not point at a destroyed palette when it goes out of
  // scope.
  grey.image.palette = nullptr;
  RIPDestroyPalette(palette);
}

// The images' records stay as the caller left them while a conversion runs: another thread that
// reads a grey image with a palette meanwhile (here the progress callback, on the conversion's
// own threads) sees it grey, as source and as destination.
TEST_F(ConvertTest, GrayWithAPaletteKeepsItsTypeDuringTheConversion) {
  TestImage grey(kImageGray8, 300, 300), rgb(kImageRgb24, 300, 300);
  ASSERT_TRUE(CreateImageTiles(grey.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(rgb.image, kStorageTiled, nullptr, 0));
  RPALETTE* palette = RIPCreatePalette(kPaletteColor, 2);
  palette->entries[0] = {0, 0, 255};
  palette->entries[1] = {255, 0, 0};
  grey.image.palette = palette;
  grey.image.flags |= kImagePaletteNotOwned;
  struct Watch {
    const _rimage* image;
    // Atomic because reports may arrive on several of the conversion's threads.
    std::atomic<int> reports{0};
    std::atomic<int> wrong{0};
  } watch{&grey.image};
  _tag_RS* rs = RIPCreateRS();
  // A lambda without captures turns into the plain function pointer that progress needs; its state
  // travels through progress_data.
  rs->progress = [](std::uint32_t, std::uint32_t, void* data) -> std::int32_t {
    auto& w = *static_cast<Watch*>(data);
    ++w.reports;
    if (std::atomic_ref<const IMAGETYPE>(w.image->type).load() != kImageGray8) ++w.wrong;
    return 1;
  };
  rs->progress_data = &watch;
  EXPECT_EQ(RIPConvertImageToImage(rs, &rgb.image, 0, 0, &grey.image, 0, 0, 300, 300), 1);
  EXPECT_EQ(RIPConvertImageToImage(rs, &grey.image, 0, 0, &rgb.image, 0, 0, 300, 300), 1);
  // Without at least one report, the count of 0 wrong types below would prove nothing.
  EXPECT_GT(watch.reports.load(), 0);
  EXPECT_EQ(watch.wrong.load(), 0);
  EXPECT_EQ(grey.image.type, kImageGray8);
  RIPDestroyRS(rs);
  grey.image.palette = nullptr;
  RIPDestroyPalette(palette);
}

// A conversion cut into pieces reports one figure that never falls and ends at the total, and a
// callback that answers 0 stops every piece: the conversion fails and the callback hears no more.
TEST_F(ConvertTest, PiecesReportRisingProgressAndAllStop) {
  const SmallPieces small_pieces;
  ProgressWatch watch;
  _tag_RS* rs = RIPCreateRS();
  ASSERT_TRUE(rs);
  rs->progress = &ProgressWatch::Hear;
  rs->progress_data = &watch;
  std::mt19937 random(5);
  TestImage rgb(kImageRgb24, 900, 800);
  ASSERT_TRUE(CreateImageTiles(rgb.image, kStorageTiled, nullptr, 0));
  FillRandomly(rgb.image, random);
  for (const std::int32_t limit : {1, 2, 3, -1}) {
    SCOPED_TRACE(::testing::Message() << "thread limit " << limit);
    ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    for (const bool stop : {false, true}) {
      // One watch serves all the runs, so the reports of the previous run are cleared first.
      watch.seen.clear();
      watch.stop = stop;
      // Made anew for each run, so a stopped conversion leaves nothing behind for the next.
      TestImage grey(kImageGray8, 900, 800);
      ASSERT_TRUE(CreateImageTiles(grey.image, kStorageTiled, nullptr, 0));
      const std::int32_t done = RIPConvertImageToImage(rs, &grey.image, 0, 0, &rgb.image, 0, 0, 900, 800);
      ASSERT_FALSE(watch.seen.empty());
      if (stop) {
        // Failure, and no word after the callback's 0.
        EXPECT_EQ(done, 0);
        EXPECT_EQ(watch.seen.size(), 1u);
        continue;
      }
      EXPECT_EQ(done, 1);
      watch.ExpectRisingToTheTotal();
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
  RIPDestroyRS(rs);
}

}  // namespace
}  // namespace rip::test
