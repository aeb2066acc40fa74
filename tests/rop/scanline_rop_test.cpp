/*
 * Checks RIPScanlineROP against expected pixels worked out separately in plain byte arrays, one
 * byte or more per pixel, rows bottom first. For the sweep over types and codes the expectation
 * comes from PixelModel, which runs the library's own span kernels on one pixel at a time. A wrong
 * kernel would therefore show on both sides and pass: what is tested there is the walk over tiles,
 * the masks, the coverage and the conversion to and from a working type. The other tests cover
 * solid tiles, clipping and odd arguments, and the mask, alpha, opacity and progress callback that
 * come from the image and the render state. Random data comes from generators with fixed seeds, so
 * a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "rip/color_info.h"
#include "rip/palette.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rop/kernel_types.h"
#include "support/handles.h"
#include "support/paint_fixture.h"

namespace rip::test {
namespace {

using RopTest = PaintTest;

using RsPtr = RenderStateHandle;
using MaskPtr = MaskHandle;

// A colour in the model of each type, whose bytes are the pixel's.
CLR_COLORSPEC ColorFor(IMAGETYPE type) {
  // Types without a case, such as kImageCmyk64, keep this zeroed colour with nothing but the
  // format set.
  CLR_COLORSPEC c{};
  c.format = kColorSpecFormat;
  switch (type) {
    case kImageRgb24:
      c.model = kColorModelRgb, c.components = {{40, 150, 230, 0}};
      break;
    case kImageCmyk32:
      c.model = kColorModelCmyk, c.components = {{10, 200, 90, 30}};
      break;
    case kImageGray8:
    case kImageSoftMask8:
      c.model = kColorModelGray, c.components = {{170, 0, 0, 0}};
      break;
    case kImageBlackWhite1:
      c.model = kColorModelBlackWhite, c.components.value = 1;
      break;
    case kImagePaletted:
      c.model = kColorModelPaletteIndex, c.components.words[0] = 5;
      break;
    case kImageLab24:
      c.model = kColorModelLab, c.components = {{120, 100, 160, 0}};
      break;
    case kImageRgb48:
      // The blue channel has a field of its own, and the other two 16-bit channels go into the
      // component words.
      c.model = kColorModelRgb48, c.rgb48_blue = 1000, c.components.words[0] = 40000,
      c.components.words[1] = 65000;
      break;
    case kImageGray16:
      c.model = kColorModelGray16, c.components.words[0] = 30000;
      break;
    default:
      break;
  }
  return c;
}

// Soft-mask bytes in stretches that keep partial values, 0s and runs of 255 apart, so that
// every 255 lies in a full run and every other nonzero byte in a partial one.
std::vector<std::uint8_t> SoftMaskBytes(std::mt19937& rng, std::size_t n) {
  // One round adds at most 12 + 3 + 16 + 3 = 34 bytes. Each push checks the size, so the last
  // round is cut short and the result has exactly n bytes.
  std::vector<std::uint8_t> v;
  auto put = [&](std::uint8_t value, unsigned longest) {
    const unsigned length = 1 + rng() % longest;
    for (unsigned i = 0; i < length && v.size() < n; ++i) v.push_back(value ? value : 0);
  };
  while (v.size() < n) {
    const unsigned partial = 1 + rng() % 12;
    // The range is 1 to 254: a 0 or a 255 here would break the split between partial and full
    // stretches.
    for (unsigned i = 0; i < partial && v.size() < n; ++i) v.push_back(std::uint8_t(1 + rng() % 254));
    put(0, 3);
    put(255, 16);
    put(0, 3);
  }
  return v;
}

// One pixel painted as the paint must: through the type's own kernels when it has both, else
// converted into its working type (grey for 1-bit images, RGB for the others, by the colour
// layer's single-colour formulas for CMYK and Lab), painted there, and converted back when
// painting changed it. False when the type cannot paint the code.
struct PixelModel {
  IMAGETYPE type;
  RPALETTE* palette;
  CLR_COLORSPEC color;
  // The kernel pair of the image's own type for the code under test; either kernel in it may be
  // null.
  const RopSpanKernelPair* own;
  // The pair of the working type for the same code. It stays null for types that have no working
  // type, which can then paint with their own kernels or not at all.
  const RopSpanKernelPair* working = nullptr;
  CLR_COLORSPEC working_color{};

  // A pair counts only with both its kernels, since one paint may meet full and partial coverage
  // alike. Paint() relies on this having returned true: it calls the working kernels without
  // testing them again.
  bool Paints() const {
    return (own && own->solid && own->coverage) || (working && working->solid && working->coverage);
  }

  // A colour of `model` whose components are the bytes of `pixel`, converted to `to`.
  static CLR_COLORSPEC Convert(COLORMODEL model, const std::uint8_t* pixel, int bytes, COLORMODEL to) {
    // Copies only the pixel's own bytes, 3 or 4, and leaves the other components zero. A failed
    // conversion is reported as a test failure, but the model carries on.
    CLR_COLORSPEC in{model, kColorSpecFormat, 0, 0, {}}, out{};
    std::copy(pixel, pixel + bytes, in.components.bytes);
    EXPECT_TRUE(WClrConvert::ConvertToModel(&out, to, &in, nullptr));
    return out;
  }

  // Pixels come unpacked, so a 1-bit pixel is a whole byte holding 0 or 1. RGB working pixels are
  // in the order blue, green, red.
  void ToWorking(const std::uint8_t* pixel, std::uint8_t* work) const {
    switch (type) {
      case kImageBlackWhite1:
        work[0] = pixel[0] ? 255 : 0;
        break;
      case kImageRgb48:
        // Keeps the high byte of each little-endian channel: 40000 is 0x9C40 and becomes 156. The
        // low byte is lost, which is why Paint() does not convert unchanged pixels back.
        work[0] = pixel[1], work[1] = pixel[3], work[2] = pixel[5];
        break;
      case kImageGray16:
        work[0] = work[1] = work[2] = pixel[1];
        break;
      case kImageCmyk32:
      case kImageLab24: {
        const COLORMODEL model = type == kImageCmyk32 ? kColorModelCmyk : kColorModelLab;
        const CLR_COLORSPEC rgb = Convert(model, pixel, type == kImageCmyk32 ? 4 : 3, kColorModelRgb);
        std::copy(rgb.components.bytes, rgb.components.bytes + 3, work);
        break;
      }
      default: {
        // An index past the end of the palette reads entry 0.
        const RPALETTEENTRY& e = palette->entries[pixel[0] < palette->count ? pixel[0] : 0];
        work[0] = e.blue, work[1] = e.green, work[2] = e.red;
      }
    }
  }

  void FromWorking(const std::uint8_t* work, std::uint8_t* pixel) const {
    switch (type) {
      case kImageBlackWhite1:
        pixel[0] = work[0] > 127;
        break;
      case kImageRgb48:
        // The byte fills both halves of the channel, so 156 comes back as 0x9C9C, which is 40092
        // and not the 40000 it may have started from.
        for (int k = 0; k < 3; ++k) pixel[2 * k] = pixel[2 * k + 1] = work[k];
        break;
      case kImageGray16:
        // Weighs red 3, green 6 and blue 1, then divides by ten through 3277 / 32768. Blue 40,
        // green 150, red 230 give 1630, and 1630 * 3277 >> 15 is 163, written to both bytes.
        pixel[0] = pixel[1] = std::uint8_t(((3 * work[2] + 6 * work[1] + work[0]) * 3277) >> 15);
        break;
      case kImageCmyk32:
      case kImageLab24: {
        const COLORMODEL model = type == kImageCmyk32 ? kColorModelCmyk : kColorModelLab;
        const CLR_COLORSPEC back = Convert(kColorModelRgb, work, 3, model);
        std::copy(back.components.bytes, back.components.bytes + (type == kImageCmyk32 ? 4 : 3), pixel);
        break;
      }
      default:
        // The palette search takes red first, while the working pixel has blue first, hence the
        // reversed indices.
        pixel[0] = std::uint8_t(RIPGetNearestPalIndex(palette, work[2], work[1], work[0]));
    }
  }

  // A null `coverage` means full coverage and selects the solid kernel. The type's own kernels
  // come first, so the working type is used only when that pair is incomplete.
  void Paint(std::uint8_t* pixel, std::int32_t bytes, const std::uint8_t* coverage) const {
    if (own->solid && own->coverage) {
      ROPSPANARGS args{palette, 0, color, bytes};
      // Eight bytes hold the widest pixel tested, four 16-bit channels. A 1-bit kernel works on
      // packed bits, so the single pixel is placed in the top bit, 0x80, and shifted down again
      // afterwards.
      std::uint8_t buffer[8] = {};
      if (type == kImageBlackWhite1)
        buffer[0] = pixel[0] ? 0x80 : 0;
      else
        std::copy(pixel, pixel + bytes, buffer);
      coverage ? own->coverage(args, 1, buffer, coverage) : own->solid(args, 1, buffer);
      if (type == kImageBlackWhite1)
        pixel[0] = buffer[0] >> 7;
      else
        std::copy(buffer, buffer + bytes, pixel);
      return;
    }
    const std::int32_t working_bytes = type == kImageBlackWhite1 ? 1 : 3;
    std::uint8_t work[3], before[3];
    ToWorking(pixel, work);
    std::copy(work, work + working_bytes, before);
    ROPSPANARGS args{palette, 0, working_color, working_bytes};
    coverage ? working->coverage(args, 1, work, coverage) : working->solid(args, 1, work);
    // Converting back regardless would alter pixels the operation left alone, because the trip
    // through the working type loses precision.
    if (!std::equal(work, work + working_bytes, before)) FromWorking(work, pixel);
  }
};

TEST_F(RopTest, EveryCodeOnEveryTypeThroughAMaskAndASoftMaskMatchesTheKernels) {
  std::mt19937 rng(17);
  const std::int32_t width = 300, height = 160;
  // The caller's mask and soft mask, in image pixels.
  TestImage bits(kImageBlackWhite1, 260, 140);
  TestImage soft(kImageSoftMask8, width, height);
  ASSERT_TRUE(CreateImageTiles(bits.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(soft.image, kStorageTiled, nullptr, 0));
  const auto mask_bits = Stretches(rng, 260u * 140u, 50, [&] { return std::uint8_t(rng() % 5 != 0); });
  const auto soft_bytes = SoftMaskBytes(rng, std::size_t(width) * std::size_t(height));
  WriteAll(bits.image, mask_bits);
  WriteAll(soft.image, soft_bytes);
  MaskPtr mask(MaskFrom(bits.image));
  // Rectangles are left, top, right, bottom with both ends included, and top is the larger row.
  // This one spans columns 20 to 279 and rows 10 to 149, exactly the 260 x 140 pixels of the mask.
  const RRECT mask_rect{20, 10 + 139, 20 + 259, 10};
  const RRECT soft_rect{0, height - 1, width - 1, 0};
  // Reaches past the mask rectangle on all four sides, so pixels inside the paint but outside the
  // mask are tested too. It is 290 - 10 + 1 = 281 columns by 155 - 5 + 1 = 151 rows.
  const RRECT paint{10, 155, 290, 5};  // x, y, w, h below

  RPALETTE* palette = RIPCreatePalette(kPaletteColor, 16);
  ASSERT_NE(palette, nullptr);
  for (std::uint16_t i = 0; i < 16; ++i)
    RIPSetPaletteEntry(palette, i, std::uint8_t(i * 16 + 3), std::uint8_t(255 - i * 15),
                       std::uint8_t((i * 97) & 255));

  const IMAGETYPE types[] = {kImageRgb24, kImageCmyk32, kImageGray8,  kImageBlackWhite1, kImagePaletted,
                             kImageLab24, kImageRgb48,  kImageCmyk64, kImageGray16,      kImageSoftMask8};
  for (const IMAGETYPE type : types) {
    const ImageTypeFacts& facts = *FindImageType(type);
    // A 1-bit type gives 1 / 8 = 0, raised to 1 because the test arrays hold such pixels one to a
    // byte.
    const std::int32_t bytes = std::max(facts.bits / 8, 1);
    TestImage image(type, width, height);
    ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
    // The image only borrows the palette. It is detached again at the end of the loop body, and
    // the palette is destroyed once, after all types are done.
    if (type == kImagePaletted) image.image.palette = palette;
    std::vector<std::uint8_t> original(std::size_t(width) * std::size_t(height) * std::size_t(bytes));
    for (auto& b : original)
      b = std::uint8_t(type == kImageBlackWhite1 ? rng() & 1 : type == kImagePaletted ? rng() % 16 : rng());
    const CLR_COLORSPEC color = ColorFor(type);
    for (std::uint16_t code = 0; code < kRopCodeCount; ++code) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " code " << code);
      // Each code starts from the same pixels, so the result of one code cannot hide or cause a
      // failure in the next.
      WriteAll(image.image, original);
      PixelModel model{type, image.image.palette, color,
                       FindRopSpanKernels(type, std::uint32_t(facts.bits)) + code};
      if (type == kImageBlackWhite1) {
        model.working = FindRopSpanKernels(kImageGray8, 8) + code;
        // The 1-bit colour has the value 1, which is white, or 255, in the grey working type.
        model.working_color.components.bytes[0] = 255;
      } else if (type == kImageRgb48 || type == kImageGray16 || type == kImageCmyk32 || type == kImageLab24) {
        // Through RGB, the colour converted by the colour layer.
        model.working = FindRopSpanKernels(kImageRgb24, 24) + code;
        ASSERT_TRUE(WClrConvert::ConvertToModel(&model.working_color, kColorModelRgb, &color, nullptr));
      } else if (type == kImagePaletted) {
        model.working = FindRopSpanKernels(kImageRgb24, 24) + code;
        // Entry 5 is the index that ColorFor() gives for paletted images.
        const RPALETTEENTRY& e = palette->entries[5];
        model.working_color.components = {{e.blue, e.green, e.red, 0}};
      }
      const std::int32_t answer =
          RIPScanlineROP(nullptr, &image.image, paint.left, paint.bottom, paint.right - paint.left + 1,
                         paint.top - paint.bottom + 1, mask.get(), &mask_rect, &soft.image, &soft_rect,
                         &color, code | kBlitUseSourceMask | kBlitUseSourceAlpha);
      // kRopNothing35 succeeds without touching a pixel, whatever kernels exist. A type that
      // cannot paint a code must answer 0, and in both cases the image must still equal the
      // original.
      const bool paints = code != kRopNothing35 && model.Paints();
      ASSERT_EQ(answer, paints || code == kRopNothing35 ? 1 : 0);
      std::vector<std::uint8_t> expected = original;
      if (paints) {
        for (std::int32_t y = paint.bottom; y <= paint.top; ++y) {
          for (std::int32_t x = paint.left; x <= paint.right; ++x) {
            if (x < mask_rect.left || x > mask_rect.right || y < mask_rect.bottom || y > mask_rect.top)
              continue;
            // The mask has its own origin: image pixel (25, 12) is column 5 of mask row 2, at 2 *
            // 260 + 5 = 525.
            if (!mask_bits[std::size_t(y - mask_rect.bottom) * 260 + std::size_t(x - mask_rect.left)])
              continue;
            const std::uint8_t a = soft_bytes[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            if (a == 0) continue;
            const std::size_t at =
                (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(bytes);
            // Dissolving has no partial result: a pixel takes the full colour or none. The model
            // therefore stores the full colour, and the comparison below also accepts the original
            // bytes.
            model.Paint(&expected[at], bytes, a == 255 || code == kRopDissolve ? nullptr : &a);
          }
        }
      }
      // Dissolving draws at random, pixel by pixel, in the order of the tiles: each pixel under
      // partial coverage either takes the colour or keeps its bytes.
      const std::vector<std::uint8_t> got = ReadAll(image.image);
      // Compares whole pixels, not bytes, so a dissolved pixel that mixes old and new bytes fails.
      // The search stops at the first mismatch to keep the report to one pixel per code.
      for (std::size_t at = 0; at < got.size(); at += std::size_t(bytes)) {
        auto same = [&](const std::vector<std::uint8_t>& v) {
          return std::equal(&got[at], &got[at] + bytes, &v[at]);
        };
        if (same(expected) || (code == kRopDissolve && same(original))) continue;
        const std::size_t pixel = at / std::size_t(bytes);
        ADD_FAILURE() << "pixel " << pixel % std::size_t(width) << ", " << pixel / std::size_t(width);
        break;
      }
    }
    image.image.palette = nullptr;
  }
  RIPDestroyPalette(palette);
}

}  // namespace
}  // namespace rip::test

namespace rip::test {
namespace {

// A null `a` counts as a different colour. Only the model and the component value are compared,
// which leaves out rgb48_blue, so this does not suit 48-bit colours.
bool SameColor(const CLR_COLORSPEC* a, const CLR_COLORSPEC& b) {
  return a && a->model == b.model && a->components.value == b.components.value;
}

TEST_F(RopTest, ACopyOverWholeTilesLeavesThemSolid) {
  TestImage image(kImageRgb24, 600, 400);  // tiles of 144 x 151
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  std::vector<std::uint8_t> pixels(600u * 400u * 3u, 9);
  WriteAll(image.image, pixels);
  const CLR_COLORSPEC color = ColorFor(kImageRgb24);
  ASSERT_EQ(RIPScanlineROP(nullptr, &image.image, 100, 50, 400, 300, nullptr, nullptr, nullptr, nullptr,
                           &color, kRopCopy),
            1);
  for (std::int32_t row = 0; row < image.image.tile_rows; ++row) {
    for (std::int32_t column = 0; column < image.image.tile_columns; ++column) {
      const TILE& tile = image.Tile(column, row);
      // With tiles 144 wide, columns 144 to 287 and 288 to 431 lie inside the painted 100 to 499,
      // while 432 to 575 cross its edge.
      const bool whole =
          tile.rect.left >= 100 && tile.rect.right <= 499 && tile.rect.bottom >= 50 && tile.rect.top <= 349;
      // Checks both directions: a tile wholly inside must have become solid, and a tile only
      // partly covered must not have.
      EXPECT_EQ(SameColor(RIPGetTileColor(&image.Tile(column, row)), color), whole) << column << ", " << row;
    }
  }
  for (std::int32_t y = 0; y < 400; ++y) {
    for (std::int32_t x = 0; x < 600; ++x) {
      if (x < 100 || x >= 500 || y < 50 || y >= 350) continue;
      std::uint8_t* p = &pixels[(std::size_t(y) * 600 + std::size_t(x)) * 3];
      p[0] = 40, p[1] = 150, p[2] = 230;
    }
  }
  EXPECT_EQ(ReadAll(image.image), pixels);

  // The whole image: every tile one colour, no pixel memory left for any of them.
  ASSERT_EQ(RIPScanlineROP(nullptr, &image.image, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr, &color,
                           kRopCopy),
            1);
  for (std::int32_t row = 0; row < image.image.tile_rows; ++row)
    for (std::int32_t column = 0; column < image.image.tile_columns; ++column)
      EXPECT_TRUE(SameColor(RIPGetTileColor(&image.Tile(column, row)), color));
}

TEST_F(RopTest, RectanglesAreCutToTheImageAndItsClip) {
  TestImage image(kImageGray8, 300, 80);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  const std::vector<std::uint8_t> zeros(300u * 80u, 0);
  const CLR_COLORSPEC color = ColorFor(kImageGray8);
  auto painted = [&](std::int32_t x, std::int32_t y) {
    return ReadAll(image.image)[std::size_t(y) * 300 + std::size_t(x)];
  };
  struct Case {
    std::int32_t x, w;
    std::uint32_t mode;
    RRECT clip;
    // The expectation is 170 from `first` to `last` and 0 elsewhere. The pair 1, 0 is an empty
    // range, which no column satisfies.
    std::int32_t first, last;  // the columns painted in row 0, or first > last for none
    std::int32_t answer;
  };
  const RRECT all{0, 79, 299, 0}, middle{50, 79, 99, 0};
  // The first case covers columns -10 to 9 and keeps 0 to 9; the second starts at 290 and is cut
  // at 299. An empty rectangle and the two codes that do nothing answer 1, while kRopNone answers
  // 0. The last case runs from -1073741824 to 1073741822, so its right edge still fits in 32 bits.
  const Case cases[] = {
      {-10, 20, kRopCopy, all, 0, 9, 1},
      {290, 1000, kRopCopy, all, 290, 299, 1},
      {0, 300, kRopCopy, middle, 50, 99, 1},
      {0, 300, std::uint32_t{kRopCopy} | kBlitIgnoreDestinationMask, middle, 0, 299,
       1},  // the clip is left out too
      {0, 300, kRopNothing22, all, 1, 0, 1},
      {0, 300, kRopNothing35, all, 1, 0, 1},
      {0, 300, kRopNone, all, 1, 0, 0},
      {0, 0, kRopCopy, all, 1, 0, 1},
      // The work rows follow the clipped rectangle, not the one asked for.
      {INT32_MIN / 2, INT32_MAX, kRopCopy, all, 0, 299, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " + " << c.w << " mode " << c.mode);
    WriteAll(image.image, zeros);
    image.image.clip_rect = c.clip;
    EXPECT_EQ(RIPScanlineROP(nullptr, &image.image, c.x, 0, c.w, 80, nullptr, nullptr, nullptr, nullptr,
                             &color, c.mode),
              c.answer);
    // The columns sit on either side of each edge used by the cases: 9 and 10, 49 and 50, 99 and
    // 100, 289 and 290.
    for (std::int32_t x : {0, 9, 10, 49, 50, 99, 100, 289, 290, 299})
      EXPECT_EQ(painted(x, 0), x >= c.first && x <= c.last ? 170 : 0) << x;
  }
  image.image.clip_rect = all;
  WriteAll(image.image, zeros);
  // This call without a colour, the one with a mask that has no data and the one without an image
  // all answer 1, and the comparison after them shows that no pixel changed.
  EXPECT_EQ(
      RIPScanlineROP(nullptr, &image.image, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 1);
  RMASK stray{4, 4, nullptr};
  EXPECT_EQ(RIPScanlineROP(nullptr, &image.image, 0, 0, 10, 10, &stray, nullptr, nullptr, nullptr, &color,
                           kBlitUseSourceMask),
            1);
  EXPECT_EQ(RIPScanlineROP(nullptr, nullptr, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr, &color, 0), 1);
  EXPECT_EQ(ReadAll(image.image), zeros);

  // A 1-bit image painted through grey takes the first byte of the colour in RGB: white
  // multiplied by it stays white above 127.
  TestImage bw(kImageBlackWhite1, 100, 10);
  ASSERT_TRUE(CreateImageTiles(bw.image, kStorageTiled, nullptr, 0));
  // White times 200 gives 200, above 127, so the bit stays 1; white times 100 gives 100, so it
  // becomes 0. The red of 255 in the second case would keep the pixel white if the wrong byte were
  // used.
  for (const auto& [blue, red, bit] : {std::tuple{200, 0, 1}, std::tuple{100, 255, 0}}) {
    WriteAll(bw.image, std::vector<std::uint8_t>(1000, 1));
    CLR_COLORSPEC rgb{
        kColorModelRgb, kColorSpecFormat, 0, 0, {{std::uint8_t(blue), 0, std::uint8_t(red), 0}}};
    ASSERT_EQ(RIPScanlineROP(nullptr, &bw.image, INT32_MIN / 2, 0, INT32_MAX, 10, nullptr, nullptr, nullptr,
                             nullptr, &rgb, kRopMultiplyLightness),
              1);
    EXPECT_EQ(ReadAll(bw.image), std::vector<std::uint8_t>(1000, std::uint8_t(bit)));
  }
}

TEST_F(RopTest, TheImagesOwnMaskAlphaAndOpacityApply) {
  std::mt19937 rng(23);
  TestImage image(kImageGray8, 300, 270), alpha(kImageSoftMask8, 300, 270), bits(kImageBlackWhite1, 280, 250);
  for (TestImage* t : {&image, &alpha, &bits})
    ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
  const auto original = Stretches(rng, 300u * 270u, 5, [&] { return std::uint8_t(rng()); });
  const auto alpha_bytes = SoftMaskBytes(rng, 300u * 270u);
  const auto mask_bits = Stretches(rng, 280u * 250u, 40, [&] { return std::uint8_t(rng() % 3 != 0); });
  WriteAll(image.image, original);
  WriteAll(alpha.image, alpha_bytes);
  WriteAll(bits.image, mask_bits);
  // The encoding is made after the alpha bytes are written, so that it describes their final
  // values.
  ASSERT_TRUE(EncodeImageRLEMask(&alpha.image));  // read through its encoding
  image.image.mask = MaskFrom(bits.image);
  image.image.mask_rect = RRECT{10, 259, 289, 10};
  image.image.alpha = &alpha.image;
  image.image.alpha_rect = RRECT{0, 269, 299, 0};
  RsPtr rs(RIPCreateRS());
  rs->opacity = 200;
  const CLR_COLORSPEC color = ColorFor(kImageGray8);
  ASSERT_EQ(RIPScanlineROP(rs.get(), &image.image, 0, 0, 300, 270, nullptr, nullptr, nullptr, nullptr, &color,
                           kRopMultiply),
            1);
  const RopSpanKernelPair& pair = FindRopSpanKernels(kImageGray8, 8)[kRopMultiply];
  std::vector<std::uint8_t> expected = original;
  // The loops cover only the mask rectangle; the border of ten pixels around it must keep its
  // original bytes.
  for (std::int32_t y = 10; y <= 259; ++y) {
    for (std::int32_t x = 10; x <= 289; ++x) {
      if (!mask_bits[std::size_t(y - 10) * 280 + std::size_t(x - 10)]) continue;
      const std::uint8_t a = alpha_bytes[std::size_t(y) * 300 + std::size_t(x)];
      if (a == 0) continue;
      // Alpha and opacity multiply into one coverage: 128 gives 128 * 200 / 255, about 100, and a
      // full 255 gives 200. No pixel has full coverage here, so the coverage kernel serves them
      // all.
      const std::uint8_t c = std::uint8_t(ModelDiv255(std::uint32_t(a) * 200));
      ROPSPANARGS args{nullptr, 0, color, 1};
      pair.coverage(args, 1, &expected[std::size_t(y) * 300 + std::size_t(x)], &c);
    }
  }
  EXPECT_EQ(ReadAll(image.image), expected);
  // Ignoring both leaves a plain paint.
  rs->opacity = 255;
  // With full opacity and the image's coverage ignored, every pixel becomes 170, including those
  // outside the mask rectangle and those with zero alpha.
  ASSERT_EQ(RIPScanlineROP(rs.get(), &image.image, 0, 0, 300, 270, nullptr, nullptr, nullptr, nullptr, &color,
                           std::uint32_t{kRopCopy} | kBlitIgnoreDestinationCoverage),
            1);
  EXPECT_EQ(ReadAll(image.image), std::vector<std::uint8_t>(300u * 270u, 170));
  // A progress callback that stops ends the paint with 0.
  rs->progress = [](std::uint32_t done, std::uint32_t, void*) -> std::int32_t { return done == 0; };
  EXPECT_EQ(RIPScanlineROP(rs.get(), &image.image, 0, 0, 300, 270, nullptr, nullptr, nullptr, nullptr, &color,
                           kRopInvertDestination),
            0);
  // The mask belongs to the test and is destroyed here, whereas the alpha image is a local object
  // and is only detached. Both pointers are cleared before the local images are destroyed.
  RIPDestroyMask(image.image.mask);
  image.image.mask = nullptr;
  image.image.alpha = nullptr;
  FreeImageRLEMask(&alpha.image);
}

}  // namespace
}  // namespace rip::test
