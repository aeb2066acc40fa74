#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rip/palette.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rop/kernel_types.h"
#include "support/paint_fixture.h"

namespace rip::test {
namespace {

using RopTest = PaintTest;

struct RsDeleter {
  void operator()(_tag_RS* rs) const { RIPDestroyRS(rs); }
};
using RsPtr = std::unique_ptr<_tag_RS, RsDeleter>;
using MaskPtr = std::unique_ptr<RMASK, decltype(&RIPDestroyMask)>;

// A colour in the model of each type, whose bytes are the pixel's.
CLR_COLORSPEC ColorFor(IMAGETYPE type) {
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
  std::vector<std::uint8_t> v;
  auto put = [&](std::uint8_t value, unsigned longest) {
    const unsigned length = 1 + rng() % longest;
    for (unsigned i = 0; i < length && v.size() < n; ++i) v.push_back(value ? value : 0);
  };
  while (v.size() < n) {
    const unsigned partial = 1 + rng() % 12;
    for (unsigned i = 0; i < partial && v.size() < n; ++i) v.push_back(std::uint8_t(1 + rng() % 254));
    put(0, 3);
    put(255, 16);
    put(0, 3);
  }
  return v;
}

// One pixel painted as the paint must: through the type's own kernels when it has both, else
// through grey (1-bit) or RGB (paletted). False when the type cannot paint the code.
struct PixelModel {
  IMAGETYPE type;
  RPALETTE* palette;
  CLR_COLORSPEC color;
  const RopSpanKernelPair* own;
  const RopSpanKernelPair* working = nullptr;
  CLR_COLORSPEC working_color{};

  bool Paints() const {
    return (own && own->solid && own->coverage) || (working && working->solid && working->coverage);
  }

  void Paint(std::uint8_t* pixel, std::int32_t bytes, const std::uint8_t* coverage) const {
    if (own->solid && own->coverage) {
      ROPSPANARGS args{palette, 0, color, bytes};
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
    std::uint8_t work[3];
    ROPSPANARGS args{palette, 0, working_color, type == kImageBlackWhite1 ? 1 : 3};
    if (type == kImageBlackWhite1) {
      work[0] = pixel[0] ? 255 : 0;
    } else {
      const RPALETTEENTRY& e = palette->entries[pixel[0] < palette->count ? pixel[0] : 0];
      work[0] = e.blue, work[1] = e.green, work[2] = e.red;
    }
    coverage ? working->coverage(args, 1, work, coverage) : working->solid(args, 1, work);
    if (type == kImageBlackWhite1)
      pixel[0] = work[0] > 127;
    else
      pixel[0] = std::uint8_t(RIPGetNearestPalIndex(palette, work[2], work[1], work[0]));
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
  MaskPtr mask(MaskFrom(bits.image), RIPDestroyMask);
  const RRECT mask_rect{20, 10 + 139, 20 + 259, 10};
  const RRECT soft_rect{0, height - 1, width - 1, 0};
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
    const std::int32_t bytes = std::max(facts.bits / 8, 1);
    TestImage image(type, width, height);
    ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
    if (type == kImagePaletted) image.image.palette = palette;
    std::vector<std::uint8_t> original(std::size_t(width) * std::size_t(height) * std::size_t(bytes));
    for (auto& b : original)
      b = std::uint8_t(type == kImageBlackWhite1 ? rng() & 1 : type == kImagePaletted ? rng() % 16 : rng());
    const CLR_COLORSPEC color = ColorFor(type);
    for (std::uint16_t code = 0; code < kRopCodeCount; ++code) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " code " << code);
      WriteAll(image.image, original);
      PixelModel model{type, image.image.palette, color,
                       FindRopSpanKernels(type, std::uint32_t(facts.bits)) + code};
      if (type == kImageBlackWhite1) {
        model.working = FindRopSpanKernels(kImageGray8, 8) + code;
        model.working_color.components.bytes[0] = 255;
      } else if (type == kImagePaletted) {
        model.working = FindRopSpanKernels(kImageRgb24, 24) + code;
        const RPALETTEENTRY& e = palette->entries[5];
        model.working_color.components = {{e.blue, e.green, e.red, 0}};
      }
      const std::int32_t answer =
          RIPScanlineROP(nullptr, &image.image, paint.left, paint.bottom, paint.right - paint.left + 1,
                         paint.top - paint.bottom + 1, mask.get(), &mask_rect, &soft.image, &soft_rect,
                         &color, code | kBlitUseSourceMask | kBlitUseSourceAlpha);
      const bool paints = code != kRopNothing35 && model.Paints();
      ASSERT_EQ(answer, paints || code == kRopNothing35 ? 1 : 0);
      std::vector<std::uint8_t> expected = original;
      // Dissolving draws at random, pixel by pixel, in the order of the tiles: each pixel under
      // partial coverage either takes the colour or stays.
      std::vector<std::uint8_t> dissolved = original;
      if (paints) {
        for (std::int32_t y = paint.bottom; y <= paint.top; ++y) {
          for (std::int32_t x = paint.left; x <= paint.right; ++x) {
            if (x < mask_rect.left || x > mask_rect.right || y < mask_rect.bottom || y > mask_rect.top)
              continue;
            if (!mask_bits[std::size_t(y - mask_rect.bottom) * 260 + std::size_t(x - mask_rect.left)])
              continue;
            const std::uint8_t a = soft_bytes[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            if (a == 0) continue;
            const std::size_t at =
                (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(bytes);
            model.Paint(&expected[at], bytes, a == 255 || code == kRopDissolve ? nullptr : &a);
            if (code == kRopDissolve && a != 255)
              std::copy(&original[at], &original[at] + bytes, &dissolved[at]);
          }
        }
      }
      const std::vector<std::uint8_t> got = ReadAll(image.image);
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (code == kRopDissolve && got[i] == dissolved[i]) continue;
        ASSERT_EQ(got[i], expected[i])
            << "pixel " << (i / std::size_t(bytes)) % std::size_t(width) << ", "
            << (i / std::size_t(bytes)) / std::size_t(width) << " byte " << i % std::size_t(bytes);
      }
    }
    image.image.palette = nullptr;
  }
  RIPDestroyPalette(palette);
}

}  // namespace
}  // namespace rip::test
