// The fill dispatch through its exports: every image type takes the ramp's colours, fills
// through coverage agree with a plain fill blitted through the same coverage, parts agree
// with the whole, tiles with one block, and bad input is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fill/fill_fixture.h"

namespace rip::test {
namespace {

class FillDispatch : public FillTest {};

std::vector<CLR_COLORSPEC> Greys() {
  return {RgbSpec(0, 0, 0), RgbSpec(85, 85, 85), RgbSpec(170, 170, 170), RgbSpec(255, 255, 255)};
}

// A colour as one pixel of `type`: the value of a 1 x 1 image made in that colour.
std::uint64_t PixelOf(IMAGETYPE type, const CLR_COLORSPEC& color) {
  ImageHandle one(RIPCreateImageEx2(type, 1, 1, 0, 0, kImageStorageTiled, &color, 0, TestInfo()));
  EXPECT_NE(one, nullptr);
  return one ? PixelValue(*one, 0, 0) : ~0ull;
}

// Stands for a paletted image of 1 bit over a palette of black and white.
constexpr IMAGETYPE kOneBitPaletted = IMAGETYPE(1001);

ImageHandle OneBitPaletted(RPALETTE* palette, std::int32_t width, std::int32_t height,
                           const CLR_COLORSPEC* color) {
  ImageHandle image(
      RIPCreatePalettedImageEx(palette, width, height, 1, 1, 0, 0, kImageStorageTiled, color, 0));
  EXPECT_NE(image, nullptr);
  if (image && !color) {
    std::mt19937 rng(5);
    std::vector<std::uint8_t> all = ReadAll(*image);
    for (std::uint8_t& b : all) b = std::uint8_t(rng() & 1);
    WriteAll(*image, all);
  }
  return image;
}

// Every fountain kind over an area that crosses tile borders; four evenly spaced colours,
// so that each pixel shows its ramp index. The grey image says which index each pixel has;
// every other type shows the same index in its own pixels.
TEST_F(FillDispatch, EveryTypeTakesTheColourOfEachIndex) {
  const std::vector<CLR_COLORSPEC> colors = Greys();
  const PaletteHandle palette(RIPCreatePalette(kPaletteBlackWhite, 2));
  const IMAGETYPE types[] = {kImageRgb24,           kImageCmyk32,   kImageBlackWhite1, kImageCreatePaletted8,
                             kImageCreatePaletted4, kImageLab24,    kImageRgb48,       kImageGray16,
                             kImageSoftMask8,       kOneBitPaletted};
  for (FILLKIND kind :
       {kFillKindLinear, kFillKindRadial, kFillKindRectEdges, kFillKindRectCentred, kFillKindConical}) {
    RenderStateHandle rs(RIPCreateRS());
    SetFill(rs.get(), kind, 4, colors, {0, 1, 2, 3}, 30, 20, -10);
    ImageHandle grey = RandomImage(kImageGray8, 300, 170, 1);
    ASSERT_EQ(RIPImageFill(rs.get(), grey.get()), 1);
    std::vector<std::uint8_t> index(std::size_t(300) * 170);
    for (std::int32_t y = 0; y < 170; ++y) {
      for (std::int32_t x = 0; x < 300; ++x) {
        const std::uint64_t v = PixelValue(*grey, x, y);
        ASSERT_EQ(v % 85, 0u) << kind << " at " << x << ", " << y;
        index[std::size_t(y) * 300 + std::size_t(x)] = std::uint8_t(v / 85);
      }
    }
    for (IMAGETYPE type : types) {
      ImageHandle image = type == kOneBitPaletted ? OneBitPaletted(palette.get(), 300, 170, nullptr)
                                                  : RandomImage(type, 300, 170, 2);
      ASSERT_NE(image, nullptr);
      ASSERT_EQ(RIPImageFill(rs.get(), image.get()), 1) << kind << " type " << type;
      std::uint64_t expected[4];
      for (int i = 0; i < 4; ++i) {
        const CLR_COLORSPEC& c = colors[std::size_t(i)];
        if (type == kOneBitPaletted) {
          expected[i] = PixelValue(*OneBitPaletted(palette.get(), 1, 1, &c), 0, 0);
        } else {
          expected[i] = PixelOf(IMAGETYPE(image->type == kImagePaletted ? type : image->type), c);
        }
      }
      for (std::int32_t y = 0; y < 170; y += 3) {
        for (std::int32_t x = 0; x < 300; ++x) {
          ASSERT_EQ(PixelValue(*image, x, y), expected[index[std::size_t(y) * 300 + std::size_t(x)]])
              << "kind " << kind << " type " << type << " at " << x << ", " << y;
        }
      }
    }
  }
}

// A fountain through a mask, an alpha image and opacity 128 under codes 0, 3 and 6 leaves
// the bytes that a plain fill of a scratch image leaves when blitted through them.
TEST_F(FillDispatch, ThroughCoverageAsAPlainFillBlitted) {
  const std::int32_t w = 290, h = 200;
  std::mt19937 rng(7);
  ImageHandle bits(RIPCreateImageEx(kImageBlackWhite1, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
  std::vector<std::uint8_t> on =
      Stretches(rng, std::size_t(w) * h, 40, [&] { return std::uint8_t(rng() & 1); });
  WriteAll(*bits, on);
  ImageHandle alpha = RandomImage(kImageSoftMask8, w, h, 9);
  const std::vector<CLR_COLORSPEC> colors = {RgbSpec(200, 10, 30), RgbSpec(20, 240, 90),
                                             RgbSpec(40, 50, 250)};
  for (IMAGETYPE type : {kImageRgb24, kImageGray8, kImageLab24}) {
    for (std::uint32_t code : {0u, 3u, 6u}) {
      for (FILLKIND kind : {kFillKindLinear, kFillKindRadial, kFillKindConical}) {
        RenderStateHandle plain(RIPCreateRS());
        SetFill(plain.get(), kind, 40, colors, {0, 30, 100}, 20);
        ImageHandle scratch = RandomImage(type, w, h, 3);
        ASSERT_EQ(RIPImageFill(plain.get(), scratch.get()), 1);

        ImageHandle filled = RandomImage(type, w, h, 4), blitted = RandomImage(type, w, h, 4);
        for (_rimage* target : {filled.get(), blitted.get()}) {
          target->mask = MaskFrom(*bits);
          target->mask_rect = RRECT{0, h - 1, w - 1, 0};
          RIPSetAlpha(nullptr, nullptr, target, RIPDuplicateImage(alpha.get()), nullptr);
        }
        RenderStateHandle rs(RIPCreateRS());
        SetFill(rs.get(), kind, 40, colors, {0, 30, 100}, 20);
        RIPSetROP(rs.get(), code);
        RIPSetOpacity(rs.get(), 128);
        ASSERT_EQ(RIPImageFill(rs.get(), filled.get()), 1);
        ASSERT_EQ(RIPStretchBlitInContext(rs.get(), blitted.get(), 0, 0, w, h, nullptr, scratch.get(), 0, 0,
                                          w, h, nullptr, code),
                  1);
        EXPECT_EQ(AllValues(*filled), AllValues(*blitted))
            << "type " << type << " code " << code << " kind " << kind;
      }
    }
  }
}

// Two halves of a drawing rectangle, split in the middle of a tile, fill as the whole does;
// and a tiled image fills as one block.
TEST_F(FillDispatch, PartsAndTilesAgreeWithTheWhole) {
  const std::vector<CLR_COLORSPEC> colors = {RgbSpec(0, 0, 0), RgbSpec(250, 128, 3), RgbSpec(255, 255, 255)};
  const RRECT fill{-20, 180, 330, -7};
  const POINT centre{140, 70};
  const double extent1 = 90, extent2 = 40, angle = 33.5;
  for (FILLKIND kind :
       {kFillKindLinear, kFillKindRadial, kFillKindRectEdges, kFillKindRectCentred, kFillKindConical}) {
    for (bool shaped : {false, true}) {
      for (std::int32_t aa : {0, 1}) {
        RenderStateHandle rs(RIPCreateRS());
        SetFill(rs.get(), kind, 300, colors, {0, 40, 100}, 151, 30, -20);
        rs->antialias_mode = ANTIALIASMODE(aa);
        auto draw = [&](_rimage* image, const RRECT* part) {
          return shaped ? RIPDrawFill(rs.get(), image, &fill, part, &centre, &extent1, &extent2, &angle)
                        : RIPDrawFill(rs.get(), image, &fill, part, nullptr, nullptr, nullptr, nullptr);
        };
        ImageHandle whole = RandomImage(kImageRgb24, 310, 160, 5);
        ImageHandle halves = RandomImage(kImageRgb24, 310, 160, 5);
        ImageHandle block = RandomImage(kImageRgb24, 310, 160, 5, kImageStorageOneBlock);
        ASSERT_EQ(draw(whole.get(), nullptr), 1);
        ASSERT_EQ(draw(block.get(), nullptr), 1);
        const RRECT left{-20, 180, 200, -7}, right{201, 180, 330, -7};
        ASSERT_EQ(draw(halves.get(), &left), 1);
        ASSERT_EQ(draw(halves.get(), &right), 1);
        const std::vector<std::uint64_t> expected = AllValues(*whole);
        EXPECT_EQ(AllValues(*halves), expected)
            << "kind " << kind << " shaped " << shaped << " smooth " << aa;
        EXPECT_EQ(AllValues(*block), expected) << "kind " << kind << " shaped " << shaped << " smooth " << aa;
      }
    }
  }
}

// The linear fountain's column value is added up from the fill rectangle's left on every
// storage: a tiled image, whose runs start at each tile column, and one block give the same
// pixels, whether the fill rectangle is the image or starts inside a tile column.
TEST_F(FillDispatch, LinearFountainTiledEqualsOneBlock) {
  std::vector<CLR_COLORSPEC> colors;
  std::vector<std::uint32_t> positions;
  for (std::uint32_t i = 0; i < 18; ++i) {
    colors.push_back(RgbSpec(std::uint8_t(i * 15), std::uint8_t(255 - i * 13), std::uint8_t(i * 7)));
    positions.push_back(i * 100 / 17);
  }
  for (std::int32_t width : {153, 200, 311, 517}) {
    for (std::int32_t angle : {0, 37, 90, 135, 180, 251, 315}) {
      for (const RRECT fill : {RRECT{0, 199, width - 1, 0}, RRECT{70, 180, width - 3, 11}}) {
        RenderStateHandle rs(RIPCreateRS());
        SetFill(rs.get(), kFillKindLinear, 18, colors, positions, angle);
        ImageHandle tiled = RandomImage(kImageRgb24, width, 200, 2);
        ImageHandle block = RandomImage(kImageRgb24, width, 200, 2, kImageStorageOneBlock);
        ASSERT_EQ(RIPDrawFill(rs.get(), tiled.get(), &fill, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(RIPDrawFill(rs.get(), block.get(), &fill, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(AllValues(*tiled), AllValues(*block))
            << "width " << width << " angle " << angle << " fill left " << fill.left;
      }
    }
  }
}

// A solid copy over tiles that hold one colour leaves them one colour; so does a shaped
// linear fountain on tiles that lie wholly beyond its band.
TEST_F(FillDispatch, SolidTilesStaySolid) {
  const CLR_COLORSPEC white = RgbSpec(255, 255, 255);
  ImageHandle image(RIPCreateImageEx(kImageRgb24, 600, 500, 0, 0, kImageStorageTiled, &white, 0));
  ASSERT_NE(image, nullptr);
  RenderStateHandle rs(RIPCreateRS());
  SetFill(rs.get(), kFillKindSolid, 1, {RgbSpec(10, 20, 30)}, {});
  ASSERT_EQ(RIPImageFill(rs.get(), image.get()), 1);
  for (std::int32_t row = 0; row < image->tile_rows; ++row) {
    for (std::int32_t column = 0; column < image->tile_columns; ++column) {
      TILE* tile = &image->tiles[row][column];
      if (tile->rect.right - tile->rect.left + 1 != image->tile_width ||
          tile->rect.top - tile->rect.bottom + 1 != image->tile_height)
        continue;
      const CLR_COLORSPEC* color = RIPGetTileColor(tile);
      ASSERT_NE(color, nullptr) << column << ", " << row;
      EXPECT_EQ(color->components.bytes[0], 10);
    }
  }
  SetFill(rs.get(), kFillKindLinear, 50, {RgbSpec(0, 0, 0), RgbSpec(255, 255, 255)}, {0, 1});
  const POINT centre{10, 10};
  const double extent = 20, angle = 0;
  const RRECT whole{0, 499, 599, 0};
  ASSERT_EQ(RIPDrawFill(rs.get(), image.get(), &whole, nullptr, &centre, &extent, nullptr, &angle), 1);
  TILE* far = &image->tiles[0][image->tile_columns - 2];
  const CLR_COLORSPEC* color = RIPGetTileColor(far);
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->components.bytes[0], 255);
  EXPECT_EQ(PixelValue(*image, 0, 0) & 0xFF, 0u);
}

// A pattern of another type is converted once and repeated from the area's lower-left corner;
// a callback's pattern likewise, and a callback that paints the target itself is left alone.
TEST_F(FillDispatch, PatternsRepeatFromTheCorner) {
  ImageHandle pattern = RandomImage(kImageGray8, 37, 29, 11);
  ImageHandle image = RandomImage(kImageRgb24, 300, 170, 12);
  const std::vector<std::uint64_t> before = AllValues(*image);
  RenderStateHandle rs(RIPCreateRS());
  FILLMODE* fill = RIPCreateFillMode(kFillKindImage, 1, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0,
                                     pattern.get(), nullptr, kFillFourConnected);
  RIPDestroyFillMode(RIPSetFillMode(rs.get(), fill));
  const RRECT area{5, 150, 5 + 37 * 3 - 1, 8};
  ASSERT_EQ(RIPDrawFill(rs.get(), image.get(), nullptr, &area, nullptr, nullptr, nullptr, nullptr), 1);
  for (std::int32_t y = 0; y < 170; ++y) {
    for (std::int32_t x = 0; x < 300; ++x) {
      const bool inside = x >= area.left && x <= area.right && y >= area.bottom && y <= area.top;
      std::uint64_t want = before[std::size_t(y) * 300 + std::size_t(x)];
      if (inside) {
        const std::uint64_t g = PixelValue(*pattern, (x - area.left) % 37, (y - area.bottom) % 29);
        want = g | g << 8 | g << 16;
      }
      ASSERT_EQ(PixelValue(*image, x, y), want) << x << ", " << y;
    }
  }
  struct Calls {
    _rimage* answer;
    int count = 0;
  } calls{nullptr};
  auto callback = [](void* data, _tag_RS*, _rimage* target, std::int32_t, std::int32_t) -> _rimage* {
    Calls& c = *static_cast<Calls*>(data);
    ++c.count;
    return c.answer ? c.answer : target;
  };
  fill->kind = kFillKindCallbackImage;
  fill->callback = callback;
  fill->user_data = &calls;
  const std::vector<std::uint64_t> painted = AllValues(*image);
  ASSERT_EQ(RIPImageFill(rs.get(), image.get()), 1);
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(AllValues(*image), painted);
  // The fill mode's own pattern returned by the callback stays the host's.
  calls.answer = pattern.get();
  ASSERT_EQ(RIPDrawFill(rs.get(), image.get(), nullptr, &area, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(AllValues(*image), painted);
  EXPECT_EQ(fill->kind, kFillKindCallbackImage);
  EXPECT_EQ(fill->image, pattern.get());
  EXPECT_EQ(PixelValue(*pattern, 3, 3), PixelValue(*pattern, 3, 3));
}

// A solid fill through a 1-bit stencil paints exactly its set pixels, from the stencil column
// that lands on the target's first; through a mask and a soft mask it paints where both let it,
// also when the target's clip rectangle does not start at the stencil's corner.
TEST_F(FillDispatch, StencilsLetTheFillThrough) {
  std::mt19937 rng(21);
  const std::int32_t sw = 170, sh = 90;
  ImageHandle stencil(RIPCreateImageEx(kImageBlackWhite1, sw, sh, 0, 0, kImageStorageTiled, nullptr, 0));
  const std::vector<std::uint8_t> on =
      Stretches(rng, std::size_t(sw) * sh, 30, [&] { return std::uint8_t(rng() & 1); });
  WriteAll(*stencil, on);
  RenderStateHandle rs(RIPCreateRS());
  const CLR_COLORSPEC ink = RgbSpec(9, 99, 199);
  SetFill(rs.get(), kFillKindSolid, 1, {ink}, {});
  ImageHandle image = RandomImage(kImageRgb24, 200, 120, 22);
  const std::vector<std::uint64_t> before = AllValues(*image);
  const POINT corner{-20, 15};
  const RRECT part{0, sh - 1, sw - 1, 0};
  ASSERT_EQ(RIPFillWithBWImage(rs.get(), image.get(), stencil.get(), &corner, &part), 1);
  const std::uint64_t painted = 0xC76309u;  // blue 9 in the first byte
  for (std::int32_t y = 0; y < 120; ++y) {
    for (std::int32_t x = 0; x < 200; ++x) {
      const std::int32_t sx = x - corner.x, sy = y - corner.y;
      const bool set = sx >= 0 && sx < sw && sy >= 0 && sy < sh && on[std::size_t(sy) * sw + std::size_t(sx)];
      ASSERT_EQ(PixelValue(*image, x, y), set ? painted : before[std::size_t(y) * 200 + std::size_t(x)])
          << x << ", " << y;
    }
  }

  ImageHandle target = RandomImage(kImageRgb24, 200, 120, 23);
  const std::vector<std::uint64_t> old = AllValues(*target);
  const RRECT clip{60, 100, 190, 30};
  RIPSetClipRect(nullptr, target.get(), &clip);
  RMASK* mask = MaskFrom(*stencil);
  ImageHandle soft(RIPCreateImageEx(kImageSoftMask8, sw, sh, 0, 0, kImageStorageTiled, nullptr, 0));
  std::vector<std::uint8_t> levels(std::size_t(sw) * sh);
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = i % 7 ? 255 : 0;
  WriteAll(*soft, levels);
  const POINT at{10, 5};
  ASSERT_EQ(RIPFillWithMask(rs.get(), target.get(), mask, soft.get(), &at, &part), 1);
  for (std::int32_t y = 0; y < 120; ++y) {
    for (std::int32_t x = 0; x < 200; ++x) {
      const std::int32_t sx = x - at.x, sy = y - at.y;
      const bool inside = x >= clip.left && x <= clip.right && y >= clip.bottom && y <= clip.top && sx >= 0 &&
                          sx < sw && sy >= 0 && sy < sh;
      const std::size_t i = std::size_t(sy) * sw + std::size_t(sx);
      const bool set = inside && on[i] && levels[i] == 255;
      ASSERT_EQ(PixelValue(*target, x, y), set ? painted : old[std::size_t(y) * 200 + std::size_t(x)])
          << x << ", " << y;
    }
  }
  RIPDestroyMask(mask);
  EXPECT_EQ(RIPFillWithMask(rs.get(), target.get(), nullptr, nullptr, &at, &part), 0);
  EXPECT_EQ(RIPFillWithBWImage(rs.get(), target.get(), soft.get(), &at, &part), 0);
  EXPECT_EQ(RIPFillWithBWImage(rs.get(), target.get(), stencil.get(), nullptr, &part), 0);
}

// The flood kind floods within the drawing rectangle and paints the region in its first
// colour; the image's clip rectangle comes back.
TEST_F(FillDispatch, TheFloodKindPaintsTheRegionInsideTheDrawingRectangle) {
  const CLR_COLORSPEC level = RgbSpec(100, 100, 100), wall = RgbSpec(0, 0, 0), paint = RgbSpec(7, 8, 9);
  ImageHandle image(RIPCreateImageEx(kImageRgb24, 300, 260, 0, 0, kImageStorageTiled, &level, 0));
  const RRECT column{150, 259, 152, 0};
  ASSERT_EQ(RIPFastSolidRect(nullptr, image.get(), &column, &wall), 1);
  const RRECT clip{5, 250, 290, 2};
  ASSERT_EQ(RIPSetClipRect(nullptr, image.get(), &clip), 1);
  RenderStateHandle rs(RIPCreateRS());
  SetFill(rs.get(), kFillKindFlood, 0, {paint}, {});
  const std::vector<std::uint64_t> before = AllValues(*image);
  const RRECT draw{0, 200, 250, 30};
  const POINT outside{20, 20}, seed{20, 40};
  EXPECT_EQ(RIPDrawFill(rs.get(), image.get(), nullptr, &draw, &outside, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(AllValues(*image), before);
  ASSERT_EQ(RIPDrawFill(rs.get(), image.get(), nullptr, &draw, &seed, nullptr, nullptr, nullptr), 1);
  for (std::int32_t y = 0; y < 260; ++y)
    for (std::int32_t x = 0; x < 300; ++x) {
      const bool painted = x >= 5 && x < 150 && y >= 30 && y <= 200;
      ASSERT_EQ(PixelValue(*image, x, y), painted ? 0x090807u : before[std::size_t(y) * 300 + x])
          << x << "," << y;
    }
  EXPECT_EQ(std::vector<std::int32_t>({image->clip_rect.left, image->clip_rect.top, image->clip_rect.right,
                                       image->clip_rect.bottom}),
            std::vector<std::int32_t>({5, 250, 290, 2}));
}

// Bad input answers 0 and writes nothing.
TEST_F(FillDispatch, BadInputIsRefused) {
  ImageHandle image = RandomImage(kImageRgb24, 200, 160, 13);
  const std::vector<std::uint64_t> before = AllValues(*image);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double huge = 4e9, fine = 10;
  struct Case {
    const char* what;
    FILLKIND kind;
    std::uint32_t steps;
    std::uint32_t colors;
    const double* extent;
    const double* angle;
  };
  const Case cases[] = {
      {"no colours", kFillKindLinear, 10, 0, nullptr, nullptr},
      {"no colours, solid", kFillKindSolid, 1, 0, nullptr, nullptr},
      {"no steps", kFillKindRadial, 0, 2, nullptr, nullptr},
      {"too many steps", kFillKindLinear, 65537, 2, nullptr, nullptr},
      {"too many steps, cone", kFillKindConical, 4000000000u, 2, nullptr, nullptr},
      {"unknown kind", FILLKIND(0), 10, 2, nullptr, nullptr},
      {"unknown kind 11", FILLKIND(11), 10, 2, nullptr, nullptr},
      {"flood without a seed", kFillKindFlood, 10, 2, nullptr, nullptr},
      {"outline only", kFillKindNone, 10, 2, nullptr, nullptr},
      {"NaN angle", kFillKindConical, 10, 2, nullptr, &nan},
      {"infinite angle", kFillKindLinear, 10, 2, nullptr, &inf},
      {"NaN extent", kFillKindRadial, 10, 2, &nan, &fine},
      {"huge extent", kFillKindLinear, 10, 2, &huge, &fine},
  };
  RenderStateHandle rs(RIPCreateRS());
  for (const Case& c : cases) {
    SetFill(rs.get(), kFillKindLinear, 2, {RgbSpec(1, 2, 3), RgbSpec(4, 5, 6)}, {0, 1});
    rs->fill_mode->kind = c.kind;
    rs->fill_mode->steps = c.steps;
    rs->fill_mode->color_count = c.colors;
    EXPECT_EQ(RIPDrawFill(rs.get(), image.get(), nullptr, nullptr, nullptr, c.extent, nullptr, c.angle), 0)
        << c.what;
    EXPECT_EQ(AllValues(*image), before) << c.what;
  }
  EXPECT_EQ(RIPDrawFill(nullptr, image.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(RIPDrawFill(rs.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(RIPImageFill(rs.get(), nullptr), 0);
  FILLMODE* none = RIPSetFillMode(rs.get(), nullptr);
  EXPECT_EQ(RIPImageFill(rs.get(), image.get()), 0);
  RIPDestroyFillMode(none);
  EXPECT_EQ(AllValues(*image), before);
}

}  // namespace
}  // namespace rip::test
