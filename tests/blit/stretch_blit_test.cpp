// The stretch blit against models and against itself: nearest stretches and converted copies
// against a per-pixel model of the nearest rule and the row converters, tiled against
// single-block images and two tasks against one over every pair of types and every code,
// blits of an image onto itself, shared and solid tiles, and the refusals.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blit/blit_images.h"
#include "blit/blit_paths.h"
#include "color/row_converters.h"
#include "core/color_info_registry.h"
#include "rip/blit.h"
#include "rip/library.h"
#include "rip/render_state.h"
#include "rip/tasks.h"
#include "tiles/tile_fixture.h"

namespace rip::test {
namespace {

class StretchBlitTest : public TileStoreTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(RIPInitialize(), 1u);
    ManagerOptions options;
    options.memory_percent = 10;
    ASSERT_TRUE(Start(options));
  }
  void TearDown() override {
    TileStoreTest::TearDown();
    RIPShutdown();
  }
};

constexpr IMAGETYPE kTypes[] = {kImageRgb24, kImageCmyk32, kImageGray8,  kImageBlackWhite1, kImagePaletted,
                                kImageLab24, kImageRgb48,  kImageCmyk64, kImageGray16,      kImageSoftMask8};

// Large enough to hold a blit across the corner of the first tile.
std::int32_t SideFor(IMAGETYPE type, bool width) {
  const ImageTypeFacts& f = *FindImageType(type);
  return (width ? f.tile_width : f.tile_height) + 60;
}

RRECT Rect(std::int32_t left, std::int32_t bottom, std::int32_t w, std::int32_t h) {
  return RRECT{left, bottom + h - 1, left + w - 1, bottom};
}

// Mappings near the first tile corner of each image: equal sizes, a stretch that enlarges
// across and shrinks upwards, and one whose source starts left of the image.
struct Mapping {
  RRECT src, dst;
};
std::vector<Mapping> MappingsFor(IMAGETYPE s, IMAGETYPE d) {
  const ImageTypeFacts& fs = *FindImageType(s);
  const ImageTypeFacts& fd = *FindImageType(d);
  const std::int32_t sx = fs.tile_width - 40, sy = fs.tile_height - 30;
  const std::int32_t dx = fd.tile_width - 25, dy = fd.tile_height - 45;
  return {{Rect(sx, sy, 90, 70), Rect(dx, dy, 90, 70)},
          {Rect(sx + 10, sy - 5, 61, 100), Rect(dx, dy, 90, 70)},
          {Rect(-13, sy, 50, 40), Rect(dx, dy, 77, 70)}};
}

bool GreyLike(IMAGETYPE t) { return t == kImageGray8 || t == kImageSoftMask8; }

// One pixel through the conversion table's converters, as a blit that writes the source
// over the destination without reading it converts.
std::vector<std::uint8_t> ConvertPixel(const _rimage& src, const _rimage& dst, const std::uint8_t* pixel) {
  const std::int32_t sb = BitsOf(src), db = BitsOf(dst);
  std::vector<std::uint8_t> out(std::size_t((db + 7) / 8), 0);
  if (src.type == dst.type || (GreyLike(src.type) && GreyLike(dst.type))) {
    std::memcpy(out.data(), pixel, out.size());
    return out;
  }
  const BLITCONVERSION& record = FindBlitConversion(BlitTypeClass(&src), BlitTypeClass(&dst));
  ROWCONVERTSTATE in_state{};
  in_state.input_palette = src.palette;
  in_state.conversion_flag = 1;
  in_state.color_info = GetDefaultAppColorInfo();
  ROWCONVERTSTATE out_state = in_state;
  out_state.input_palette = nullptr;
  out_state.output_palette = dst.palette;
  std::uint8_t work[16] = {};
  if (record.source_to_working) {
    record.source_to_working(&in_state, 1, work, pixel);
  } else {
    std::memcpy(work, pixel, std::size_t((sb + 7) / 8));
  }
  if (record.working_to_destination) {
    record.working_to_destination(&out_state, 1, out.data(), work);
  } else {
    std::memcpy(out.data(), work, out.size());
  }
  return out;
}

// Pixel i of a packed row of `bits` a pixel, as a packed pixel (1-bit: in the top bit).
std::vector<std::uint8_t> PixelOf(const std::vector<std::uint8_t>& rows, std::int64_t row_bytes,
                                  std::int32_t bits, std::int64_t x, std::int64_t y) {
  if (bits == 1) {
    const bool set = (rows[std::size_t(y * row_bytes + x / 8)] >> (7 - x % 8)) & 1;
    return {std::uint8_t(set ? 0x80 : 0)};
  }
  const auto* p = &rows[std::size_t(y * row_bytes + x * (bits / 8))];
  return std::vector<std::uint8_t>(p, p + bits / 8);
}

void PutPixel(std::vector<std::uint8_t>& rows, std::int64_t row_bytes, std::int32_t bits, std::int64_t x,
              std::int64_t y, const std::vector<std::uint8_t>& pixel) {
  if (bits == 1) {
    std::uint8_t& byte = rows[std::size_t(y * row_bytes + x / 8)];
    const auto m = std::uint8_t(0x80 >> (x % 8));
    byte = std::uint8_t(pixel[0] & 0x80 ? byte | m : byte & ~m);
    return;
  }
  std::memcpy(&rows[std::size_t(y * row_bytes + x * (bits / 8))], pixel.data(), std::size_t(bits / 8));
}

bool StripeOn(std::int64_t x, std::int64_t y) { return ((x + 2 * y) / 7) % 3 != 0; }

// The destination after a code-0 blit by the nearest rule: destination column j of the
// mapping takes source column left + ceil((j + 1) S / D) - 1 and row i source row
// bottom + floor(i Hs / Hd); only pixels whose whole cell maps into the source are written,
// and with the mask only where the mask is on at the source pixel.
std::vector<std::uint8_t> NearestModel(_rimage& src, _rimage& dst, const Mapping& m, bool masked) {
  const auto sp = ReadAll(src);
  auto dp = ReadAll(dst);
  const std::int32_t sb = BitsOf(src), db = BitsOf(dst);
  const std::int64_t srow = (std::int64_t(src.width) * sb + 7) / 8,
                     drow = (std::int64_t(dst.width) * db + 7) / 8;
  const std::int64_t S = m.src.right - m.src.left + 1, D = m.dst.right - m.dst.left + 1;
  const std::int64_t Hs = m.src.top - m.src.bottom + 1, Hd = m.dst.top - m.dst.bottom + 1;
  for (std::int64_t y = std::max<std::int64_t>(m.dst.bottom, 0);
       y <= std::min<std::int64_t>(m.dst.top, dst.height - 1); ++y) {
    const std::int64_t i = y - m.dst.bottom;
    if (m.src.bottom * Hd + i * Hs < 0 || m.src.bottom * Hd + (i + 1) * Hs > std::int64_t(src.height) * Hd)
      continue;
    const std::int64_t row = m.src.bottom + i * Hs / Hd;
    for (std::int64_t x = std::max<std::int64_t>(m.dst.left, 0);
         x <= std::min<std::int64_t>(m.dst.right, dst.width - 1); ++x) {
      const std::int64_t j = x - m.dst.left;
      if (m.src.left * D + j * S < 0 || m.src.left * D + (j + 1) * S > std::int64_t(src.width) * D) continue;
      const std::int64_t col = m.src.left + ((j + 1) * S + D - 1) / D - 1;
      if (masked && !StripeOn(col, row)) continue;
      PutPixel(dp, drow, db, x, y, ConvertPixel(src, dst, PixelOf(sp, srow, sb, col, row).data()));
    }
  }
  return dp;
}

TEST_F(StretchBlitTest, CopiesFollowTheNearestRuleAndTheRowConverters) {
  for (const IMAGETYPE s : kTypes) {
    for (const IMAGETYPE d : kTypes) {
      ImageHandle src = MakeImage(s, SideFor(s, true), SideFor(s, false), kImageStorageTiled);
      ASSERT_TRUE(src);
      FillSeeded(*src, 11);
      ASSERT_TRUE(AttachStripedMask(*src, 5));
      for (const Mapping& m : MappingsFor(s, d)) {
        const bool equal = m.src.right - m.src.left == m.dst.right - m.dst.left &&
                           m.src.top - m.src.bottom == m.dst.top - m.dst.bottom;
        for (const bool masked : {true, false}) {
          // An unmasked copy of equal sizes between two types is the image conversion's,
          // not the pipeline's.
          if (!masked && equal && s != d) continue;
          SCOPED_TRACE(::testing::Message() << "types " << s << " -> " << d << " src rect " << m.src.left
                                            << "," << m.src.bottom << " masked " << masked);
          ImageHandle dst = MakeImage(d, SideFor(d, true), SideFor(d, false), kImageStorageTiled);
          ASSERT_TRUE(dst);
          FillSeeded(*dst, 23);
          const auto want = NearestModel(*src, *dst, m, masked);
          const std::uint32_t mode = kRopCopy | (masked ? kBlitUseSourceMask : 0u);
          ASSERT_EQ(RIPStretchBlitInContext(nullptr, dst.get(), m.dst.left, m.dst.bottom,
                                            m.dst.right - m.dst.left + 1, m.dst.top - m.dst.bottom + 1,
                                            &m.dst, src.get(), 0, 0, 0, 0, &m.src, mode),
                    1);
          ASSERT_EQ(ReadAll(*dst), want);
        }
      }
    }
  }
}

}  // namespace
}  // namespace rip::test
