// The stretch and transparency blits with 1- and 4-bit paletted images on either side, against
// an index model worked out pixel by pixel: the nearest rule over odd bit offsets and a clip,
// palettes shared or mapped by nearest colour, a destination mask, a code that reads the
// destination, tiled against single-block images and several tasks against one. Where colours
// blend, the transparency blit is held to the same blit on 8-bit images holding the same indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "blit/blit_images.h"
#include "core/handles.h"
#include "core/random.h"
#include "rip/blit.h"
#include "rip/image.h"
#include "rip/mask.h"
#include "rip/palette.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/tasks.h"
#include "support/small_pieces.h"
#include "support/started_library.h"
#include "tiles/tile_walk.h"

namespace rip::test {
namespace {

using PackedPalettedBlitTest = StartedLibraryTest<10>;

RRECT Rect(std::int32_t left, std::int32_t bottom, std::int32_t w, std::int32_t h) {
  return RRECT{left, bottom + h - 1, left + w - 1, bottom};
}

// Black and white, or 16 greys 17 apart.
PaletteHandle BlackWhite() { return PaletteHandle(RIPCreatePalette(kPaletteBlackWhite, 2)); }
PaletteHandle Grays16() {
  PaletteHandle p(RIPCreatePalette(kPaletteGray, 16));
  if (!p) return p;
  for (int i = 0; i < 16; ++i)
    p->entries[i] = {std::uint8_t(17 * i), std::uint8_t(17 * i), std::uint8_t(17 * i)};
  return p;
}

// Index of pixel (x, y), read with the bit arithmetic of the layout: the first pixel of a byte
// in its high bits.
unsigned IndexAt(_rimage& image, std::int32_t x, std::int32_t y) {
  const std::int32_t bits = std::int32_t(image.bits_per_plane);
  const RRECT one{x, y, x, y};
  TileWalk walk(image, one, kLockRead);
  unsigned v = 0;
  for (const TilePiece& piece : walk) {
    const std::uint8_t byte = *piece.At(x, y);
    const int shift = 8 - bits - piece.BitOffset(x);
    v = (byte >> shift) & ((1u << bits) - 1);
  }
  EXPECT_TRUE(walk.Succeeded());
  return v;
}

// Every index of the image, rows bottom first.
std::vector<unsigned> Indices(_rimage& image) {
  std::vector<unsigned> out;
  for (std::int32_t y = 0; y < image.height; ++y)
    for (std::int32_t x = 0; x < image.width; ++x) out.push_back(IndexAt(image, x, y));
  return out;
}

// Each pixel an index below `count` from a small hash of its place and the seed.
void FillIndices(_rimage& image, unsigned count, unsigned seed) {
  const std::int32_t bits = std::int32_t(image.bits_per_plane);
  const RRECT all{0, image.height - 1, image.width - 1, 0};
  TileWalk walk(image, all, kLockReadWrite);
  for (const TilePiece& piece : walk)
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
      for (std::int32_t x = piece.rect.left; x <= piece.rect.right; ++x) {
        const unsigned v = (unsigned(x) * 7u + unsigned(y) * 13u + seed * 5u + unsigned(x * y) % 11u) % count;
        const int shift = 8 - bits - piece.BitOffset(x);
        std::uint8_t& byte = *piece.At(x, y);
        const unsigned m = ((1u << bits) - 1) << shift;
        byte = std::uint8_t((byte & ~m) | (v << shift));
      }
  ASSERT_TRUE(walk.Succeeded());
}

ImageHandle Paletted(RPALETTE* palette, std::int32_t w, std::int32_t h, std::uint32_t bits,
                     IMAGESTORAGE storage) {
  return ImageHandle(RIPCreatePalettedImageEx2(palette, w, h, bits, 1, 0, 0, storage, nullptr, 0, nullptr));
}

// Equal index lists, or the first pixel that differs and how many do.
::testing::AssertionResult SameIndices(const std::vector<unsigned>& got, const std::vector<unsigned>& want,
                                       std::int32_t width) {
  std::size_t first = got.size(), differing = 0;
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i)
    if (got[i] != want[i] && differing++ == 0) first = i;
  if (differing == 0 && got.size() == want.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ, first (" << first % std::size_t(width) << ", "
         << first / std::size_t(width) << "): " << got[first] << " for " << want[first];
}

// Where blit_images::AttachStripedMask leaves its mask on.
bool StripeOn(std::int64_t x, std::int64_t y) { return ((x + 2 * y) / 7) % 3 != 0; }

// How a source index becomes a destination index.
enum class Map { kSame, kGraysToBlackWhite, kBlackWhiteToGrays };
unsigned Mapped(Map map, unsigned i) {
  switch (map) {
    case Map::kSame:
      return i;
    case Map::kGraysToBlackWhite:  // 17 i against 0 and 255: nearer white from grey 136 up
      return i >= 8 ? 1 : 0;
    case Map::kBlackWhiteToGrays:
      return i ? 15 : 0;
  }
  return 0;
}

// The destination after a code-0 nearest blit: destination column j of the mapping takes
// source column left + ceil((j + 1) S / D) - 1 and row i source row bottom + floor(i Hs / Hd);
// only pixels inside the clip (and, masked, where the mask is on) change.
std::vector<unsigned> NearestModel(_rimage& src, _rimage& dst, const RRECT& s, const RRECT& d,
                                   const RRECT& clip, Map map, bool masked) {
  std::vector<unsigned> want = Indices(dst);
  const std::int64_t S = s.right - s.left + 1, D = d.right - d.left + 1;
  const std::int64_t Hs = s.top - s.bottom + 1, Hd = d.top - d.bottom + 1;
  for (std::int32_t y = std::max(d.bottom, clip.bottom); y <= std::min(d.top, clip.top); ++y)
    for (std::int32_t x = std::max(d.left, clip.left); x <= std::min(d.right, clip.right); ++x) {
      if (masked && !StripeOn(x, y)) continue;
      const std::int64_t col = s.left + ((x - d.left + 1) * S + D - 1) / D - 1;
      const std::int64_t row = s.bottom + (y - d.bottom) * Hs / Hd;
      want[std::size_t(y * dst.width + x)] = Mapped(map, IndexAt(src, std::int32_t(col), std::int32_t(row)));
    }
  return want;
}

TEST_F(PackedPalettedBlitTest, PackedIndicesFollowTheNearestRuleOnEitherSide) {
  PaletteHandle bw = BlackWhite(), greys = Grays16();
  ASSERT_TRUE(bw && greys);
  struct Case {
    std::uint32_t src_bits, dst_bits;
    RPALETTE *src_palette, *dst_palette;
    Map map;
    bool masked;
  };
  const Case cases[] = {
      {4, 8, greys.get(), greys.get(), Map::kSame, false},
      {8, 4, greys.get(), greys.get(), Map::kSame, false},
      {4, 4, greys.get(), greys.get(), Map::kSame, false},
      {1, 1, bw.get(), bw.get(), Map::kSame, false},
      {1, 8, bw.get(), bw.get(), Map::kSame, false},
      {8, 1, bw.get(), bw.get(), Map::kSame, true},
      {1, 4, bw.get(), bw.get(), Map::kSame, true},
      {4, 1, greys.get(), bw.get(), Map::kGraysToBlackWhite, false},
      {8, 1, greys.get(), bw.get(), Map::kGraysToBlackWhite, true},
      {1, 4, bw.get(), greys.get(), Map::kBlackWhiteToGrays, false},
      {8, 8, greys.get(), bw.get(), Map::kGraysToBlackWhite, false},
  };
  // Odd left edges put the first pixel at odd bit offsets; the second pair stretches across and
  // shrinks upwards, over the first tile corner of the smaller tiles.
  struct Mapping {
    RRECT src, dst;
  };
  const Mapping mappings[] = {{Rect(5, 3, 61, 40), Rect(13, 7, 61, 40)},
                              {Rect(3, 11, 37, 70), Rect(1, 2, 101, 45)}};
  const RRECT clip{4, 40, 90, 5};
  for (const Case& k : cases) {
    for (const Mapping& m : mappings) {
      for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
        SCOPED_TRACE(::testing::Message()
                     << k.src_bits << " -> " << k.dst_bits << " bits, storage " << storage << ", mapping "
                     << (&m - mappings) << ", masked " << k.masked);
        ImageHandle src = Paletted(k.src_palette, 90, 85, k.src_bits, storage);
        ImageHandle dst = Paletted(k.dst_palette, 120, 60, k.dst_bits, storage);
        ASSERT_TRUE(src && dst);
        FillIndices(*src, unsigned(k.src_palette->count), 1);
        FillIndices(*dst, unsigned(k.dst_palette->count), 2);
        dst->clip_rect = clip;
        if (k.masked) {
          ASSERT_TRUE(blit_images::AttachStripedMask(*dst, 1));
        }
        const auto want = NearestModel(*src, *dst, m.src, m.dst, clip, k.map, k.masked);
        ASSERT_EQ(RIPStretchBlitInContext(nullptr, dst.get(), m.dst.left, m.dst.bottom,
                                          m.dst.right - m.dst.left + 1, m.dst.top - m.dst.bottom + 1, &m.dst,
                                          src.get(), 0, 0, 0, 0, &m.src, kRopCopy),
                  1);
        EXPECT_TRUE(SameIndices(Indices(*dst), want, dst->width));
      }
    }
  }
}

// Inverting the destination works on the colours: grey 17 i becomes 17 (15 - i), black white.
TEST_F(PackedPalettedBlitTest, InvertingAPackedDestinationInvertsItsColours) {
  PaletteHandle bw = BlackWhite(), greys = Grays16();
  ASSERT_TRUE(bw && greys);
  for (RPALETTE* palette : {bw.get(), greys.get()}) {
    const std::uint32_t bits = palette->count == 2 ? 1 : 4;
    ImageHandle image = Paletted(palette, 70, 50, bits, kImageStorageTiled);
    ASSERT_TRUE(image);
    FillIndices(*image, unsigned(palette->count), 3);
    const RRECT area = Rect(3, 5, 57, 31);
    std::vector<unsigned> want = Indices(*image);
    for (std::int32_t y = area.bottom; y <= area.top; ++y)
      for (std::int32_t x = area.left; x <= area.right; ++x) {
        unsigned& v = want[std::size_t(y * image->width + x)];
        v = unsigned(palette->count) - 1 - v;
      }
    ASSERT_EQ(RIPStretchBlitInContext(nullptr, image.get(), area.left, area.bottom, 57, 31, nullptr, nullptr,
                                      0, 0, 0, 0, nullptr, kRopInvertDestination),
              1);
    EXPECT_TRUE(SameIndices(Indices(*image), want, image->width)) << bits << " bits";
  }
}

TEST_F(PackedPalettedBlitTest, SeveralTasksGiveTheIndicesOfOne) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  PaletteHandle greys = Grays16();
  ASSERT_TRUE(greys);
  ImageHandle src = Paletted(greys.get(), 300, 280, 4, kImageStorageTiled);
  ASSERT_TRUE(src);
  FillIndices(*src, 16, 4);
  const RRECT s = Rect(7, 9, 251, 230), d = Rect(3, 1, 333, 310);
  for (const std::uint32_t bits : {1u, 4u}) {
    PaletteHandle bw = BlackWhite();
    RPALETTE* palette = bits == 1 ? bw.get() : greys.get();
    ImageHandle one = Paletted(palette, 340, 320, bits, kImageStorageTiled);
    ImageHandle split = Paletted(palette, 340, 320, bits, kImageStorageTiled);
    ASSERT_TRUE(one && split);
    FillIndices(*one, unsigned(palette->count), 5);
    FillIndices(*split, unsigned(palette->count), 5);
    const Map map = bits == 1 ? Map::kGraysToBlackWhite : Map::kSame;
    const auto want = NearestModel(*src, *one, s, d, RRECT{0, 319, 339, 0}, map, false);
    ASSERT_EQ(MTSetThreadLimit(1, kThreadModeOversubscribe), kTaskOk);
    ASSERT_EQ(
        RIPStretchBlitInContext(nullptr, one.get(), 3, 1, 333, 310, &d, src.get(), 0, 0, 0, 0, &s, kRopCopy),
        1);
    ASSERT_EQ(MTSetThreadLimit(-1, kThreadModeOversubscribe), kTaskOk);
    ASSERT_EQ(RIPStretchBlitInContext(nullptr, split.get(), 3, 1, 333, 310, &d, src.get(), 0, 0, 0, 0, &s,
                                      kRopCopy),
              1);
    EXPECT_TRUE(SameIndices(Indices(*one), want, one->width)) << bits << " bits";
    EXPECT_TRUE(SameIndices(Indices(*split), want, split->width)) << bits << " bits";
  }
}

// A soft mask of the image's size, each byte from the same hash as the indices.
ImageHandle Transparency(const _rimage& image, unsigned seed) {
  ImageHandle t(RIPCreateImageEx2(kImageSoftMask8, image.width, image.height, 0, 0, kImageStorageTiled,
                                  nullptr, 0, nullptr));
  if (t) FillIndices(*t, 256, seed);
  return t;
}

struct TransCase {
  std::uint32_t src_bits, dst_bits;
  RPALETTE *src_palette, *dst_palette;
  Map map;
};

// A copy without coverage takes the source's index, mapped to the destination's palette, and
// makes the destination opaque, inside the clip; everything else stays as it was.
TEST_F(PackedPalettedBlitTest, TransparencyCopiesTakeTheMappedIndex) {
  PaletteHandle bw = BlackWhite(), greys = Grays16();
  ASSERT_TRUE(bw && greys);
  const TransCase cases[] = {
      {4, 4, greys.get(), greys.get(), Map::kSame},
      {1, 1, bw.get(), bw.get(), Map::kSame},
      {1, 8, bw.get(), bw.get(), Map::kSame},
      {8, 4, greys.get(), greys.get(), Map::kSame},
      {4, 1, greys.get(), bw.get(), Map::kGraysToBlackWhite},
      {1, 4, bw.get(), greys.get(), Map::kBlackWhiteToGrays},
  };
  const RRECT clip{4, 40, 90, 5};
  const RRECT s = Rect(5, 3, 61, 40), d = Rect(13, 7, 61, 40);
  for (const TransCase& k : cases) {
    for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      SCOPED_TRACE(::testing::Message()
                   << k.src_bits << " -> " << k.dst_bits << " bits, storage " << storage);
      ImageHandle src = Paletted(k.src_palette, 90, 85, k.src_bits, storage);
      ImageHandle dst = Paletted(k.dst_palette, 120, 60, k.dst_bits, storage);
      ASSERT_TRUE(src && dst);
      FillIndices(*src, unsigned(k.src_palette->count), 1);
      FillIndices(*dst, unsigned(k.dst_palette->count), 2);
      ImageHandle trans = Transparency(*dst, 3);
      ASSERT_TRUE(trans);
      dst->clip_rect = clip;
      const auto want = NearestModel(*src, *dst, s, d, clip, k.map, false);
      std::vector<unsigned> want_trans = Indices(*trans);
      for (std::int32_t y = std::max(d.bottom, clip.bottom); y <= std::min(d.top, clip.top); ++y)
        for (std::int32_t x = std::max(d.left, clip.left); x <= std::min(d.right, clip.right); ++x)
          want_trans[std::size_t(y * dst->width + x)] = 255;
      ASSERT_EQ(RIPBlitTrans(nullptr, dst.get(), d.left, d.bottom, 61, 40, trans.get(), nullptr, src.get(),
                             s.left, s.bottom, kRopCopy),
                1);
      EXPECT_TRUE(SameIndices(Indices(*dst), want, dst->width));
      EXPECT_TRUE(SameIndices(Indices(*trans), want_trans, dst->width));
    }
  }
}

// Blending through a source transparency, a destination mask, the opacity, a code that reads
// the destination, the dissolve and an overlapping blit of an image onto itself give the indices
// and transparency bytes the same blit gives 8-bit images over the same palettes.
TEST_F(PackedPalettedBlitTest, TransparencyBlitsOfPackedImagesEqualThoseOfEightBitOnes) {
  PaletteHandle bw = BlackWhite(), greys = Grays16();
  ASSERT_TRUE(bw && greys);
  const TransCase cases[] = {
      {4, 4, greys.get(), greys.get(), Map::kSame}, {1, 1, bw.get(), bw.get(), Map::kSame},
      {8, 1, greys.get(), bw.get(), Map::kSame},    {4, 8, greys.get(), greys.get(), Map::kSame},
      {1, 4, bw.get(), greys.get(), Map::kSame},
  };
  struct Blit {
    std::uint32_t code;
    std::uint32_t opacity;
    bool source_transparency, masked, self;
  };
  const Blit blits[] = {{kRopCopy, 255, true, false, false},
                        {kRopCopy, 160, false, true, false},
                        {kRopDifference, 255, true, true, false},
                        {kRopDissolve, 200, true, false, false},
                        {kRopCopy, 255, true, false, true}};
  const RRECT clip{2, 75, 110, 3};
  for (const TransCase& k : cases) {
    for (const Blit& b : blits) {
      for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
        SCOPED_TRACE(::testing::Message() << k.src_bits << " -> " << k.dst_bits << " bits, storage "
                                          << storage << ", blit " << (&b - blits));
        std::vector<unsigned> indices[2], bytes[2], before;
        for (const bool packed : {true, false}) {
          ImageHandle src = Paletted(k.src_palette, 90, 85, packed ? k.src_bits : 8, storage);
          ImageHandle dst = Paletted(k.dst_palette, 120, 80, packed ? k.dst_bits : 8, storage);
          ASSERT_TRUE(src && dst);
          FillIndices(*src, unsigned(k.src_palette->count), 4);
          FillIndices(*dst, unsigned(k.dst_palette->count), 5);
          ImageHandle trans = Transparency(*dst, 6), src_trans = Transparency(*src, 7);
          ASSERT_TRUE(trans && src_trans);
          before = Indices(*trans);
          dst->clip_rect = clip;
          if (b.masked) {
            ASSERT_TRUE(blit_images::AttachStripedMask(*dst, 1));
          }
          RenderStateHandle rs(RIPCreateRS());
          ASSERT_TRUE(rs);
          RIPSetOpacity(rs.get(), b.opacity);
          SeedRandom(11);  // the dissolve draws the same pixels on both roads
          // The self blit moves the destination's own block 9 right and 5 up.
          const std::int32_t sx = b.self ? 1 : 3, sy = b.self ? 2 : 9;
          _rimage* from = b.self ? nullptr : src.get();
          ASSERT_EQ(RIPBlitTransEx(rs.get(), dst.get(), b.self ? 10 : 1, b.self ? 7 : 4, 87, 70, trans.get(),
                                   nullptr, from, sx, sy,
                                   b.source_transparency && !b.self ? src_trans.get() : nullptr, 0, b.code),
                    1);
          indices[packed] = Indices(*dst);
          bytes[packed] = Indices(*trans);
        }
        EXPECT_TRUE(SameIndices(indices[1], indices[0], 120));
        EXPECT_TRUE(SameIndices(bytes[1], bytes[0], 120));
        EXPECT_NE(bytes[1], before);  // the blit drew
      }
    }
  }
}

// A transparency blit stopped by its progress callback keeps a packed destination's pixels and
// its transparency in step: a pixel made opaque has taken the source's index, any other keeps
// its own.
TEST_F(PackedPalettedBlitTest, AStoppedTransparencyBlitKeepsPixelsAndTransparencyInStep) {
  PaletteHandle bw = BlackWhite();
  ASSERT_TRUE(bw);
  ImageHandle src = Paletted(bw.get(), 400, 300, 1, kImageStorageTiled);
  ImageHandle dst = Paletted(bw.get(), 400, 300, 1, kImageStorageTiled);
  ImageHandle trans(
      RIPCreateImageEx2(kImageSoftMask8, 400, 300, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  ASSERT_TRUE(src && dst && trans);
  FillIndices(*src, 2, 8);
  FillIndices(*dst, 2, 9);
  const std::vector<unsigned> from = Indices(*src), before = Indices(*dst);
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  int calls = 0;
  rs->progress = [](std::uint32_t, std::uint32_t, void* data) -> std::int32_t {
    return ++*static_cast<int*>(data) < 4;
  };
  rs->progress_data = &calls;
  ASSERT_EQ(
      RIPBlitTrans(rs.get(), dst.get(), 0, 0, 400, 300, trans.get(), nullptr, src.get(), 0, 0, kRopCopy), 0);
  const std::vector<unsigned> after = Indices(*dst), opacity = Indices(*trans);
  std::size_t drawn = 0, wrong = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool opaque = opacity[i] == 255;
    drawn += opaque;
    wrong += after[i] != (opaque ? from[i] : before[i]) || (!opaque && opacity[i] != 0);
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(drawn, 0u);
  EXPECT_LT(drawn, after.size());
}

// A stretch stopped by its progress callback leaves a packed destination as it leaves an 8-bit
// one over the same palette holding the same indices: what was drawn before the stop stays, the
// rest keeps its own indices. On one thread the stop comes at the same place on both.
TEST_F(PackedPalettedBlitTest, AStoppedStretchKeepsWhatItDrewAsAnEightBitDestinationDoes) {
  ASSERT_EQ(MTSetThreadLimit(0, kThreadModeOversubscribe), kTaskOk);
  PaletteHandle bw = BlackWhite(), greys = Grays16();
  ASSERT_TRUE(bw && greys);
  for (const std::uint32_t bits : {1u, 4u}) {
    RPALETTE* palette = bits == 1 ? bw.get() : greys.get();
    const unsigned count = bits == 1 ? 2 : 16;
    ImageHandle src = Paletted(palette, 300, 200, bits, kImageStorageTiled);
    ASSERT_TRUE(src);
    FillIndices(*src, count, 3);
    std::vector<unsigned> got[2];
    for (const std::uint32_t depth : {8u, bits}) {
      ImageHandle dst = Paletted(palette, 700, 500, depth, kImageStorageTiled);
      RenderStateHandle rs(RIPCreateRS());
      ASSERT_TRUE(dst && rs);
      FillIndices(*dst, count, 4);
      const std::vector<unsigned> before = Indices(*dst);
      int calls = 0;
      rs->progress = [](std::uint32_t, std::uint32_t, void* data) -> std::int32_t {
        return ++*static_cast<int*>(data) < 6;
      };
      rs->progress_data = &calls;
      EXPECT_EQ(RIPStretchBlitInContext(rs.get(), dst.get(), 20, 10, 650, 470, nullptr, src.get(), 0, 0, 300,
                                        200, nullptr, kRopCopy),
                0);
      std::vector<unsigned>& after = got[depth == 8 ? 0 : 1];
      after = Indices(*dst);
      // The stop came after some rows and before the last.
      EXPECT_NE(after, before);
      EXPECT_EQ(after[std::size_t(479 * 700 + 669)], before[std::size_t(479 * 700 + 669)]);
    }
    EXPECT_TRUE(SameIndices(got[1], got[0], 700)) << bits << " bits";
  }
}

}  // namespace
}  // namespace rip::test
