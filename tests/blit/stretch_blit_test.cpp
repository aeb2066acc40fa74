// The stretch blit against models and against itself: nearest stretches and converted copies
// against a per-pixel model of the nearest rule and the row converters, tiled against
// single-block images and many tasks against one over every pair of types and every code,
// blits of an image onto itself, shared and solid tiles, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "blit/blit_images.h"
#include "blit/blit_paths.h"
#include "color/row_converters.h"
#include "core/color_info_registry.h"
#include "core/handles.h"
#include "rip/blit.h"
#include "rip/library.h"
#include "rip/render_state.h"
#include "rip/tasks.h"
#include "support/blit_modes.h"
#include "support/progress_watch.h"
#include "support/small_pieces.h"
#include "support/started_library.h"
#include "tiles/tile_fixture.h"

namespace rip::test {
namespace {

using namespace blit_images;

using StretchBlitTest = StartedLibraryTest<10>;

// The tests that loop over this list twice cover 10 x 10 ordered pairs, the diagonal included. A
// type added here must be known to FindImageType and BlitFamily, whose results the helpers
// dereference unchecked.
constexpr IMAGETYPE kTypes[] = {kImageRgb24, kImageCmyk32, kImageGray8,  kImageBlackWhite1, kImagePaletted,
                                kImageLab24, kImageRgb48,  kImageCmyk64, kImageGray16,      kImageSoftMask8};

// Large enough to hold a blit across the corner of the first tile.
std::int32_t SideFor(IMAGETYPE type, bool width) {
  // The 60 extra pixels reach into the second tile. The rectangles built from tile sizes below
  // count on this margin, so shrinking it would clip more of them.
  const ImageTypeFacts& f = *FindImageType(type);
  return (width ? f.tile_width : f.tile_height) + 60;
}

// Turns a corner and a size into inclusive edges: Rect(10, 20, 200, 180) is left 10, top 199,
// right 209, bottom 20. A width is therefore read back as right - left + 1.
RRECT Rect(std::int32_t left, std::int32_t bottom, std::int32_t w, std::int32_t h) {
  return RRECT{left, bottom + h - 1, left + w - 1, bottom};
}

// Mappings near the first tile corner of each image: equal sizes, a stretch that enlarges
// across and shrinks upwards, and one whose source starts left of the image.
struct Mapping {
  RRECT src, dst;
};
// The second mapping also runs over two edges: its source starts 35 rows below the tile corner and
// is 100 high, so it ends 5 rows past an image that reaches 60 beyond the corner, and its
// destination starts 25 columns before the corner and is 90 wide, 5 too many. The model has to
// clip as the blit does.
std::vector<Mapping> MappingsFor(IMAGETYPE s, IMAGETYPE d) {
  const ImageTypeFacts& fs = *FindImageType(s);
  const ImageTypeFacts& fd = *FindImageType(d);
  const std::int32_t sx = fs.tile_width - 40, sy = fs.tile_height - 30;
  const std::int32_t dx = fd.tile_width - 25, dy = fd.tile_height - 45;
  return {{Rect(sx, sy, 90, 70), Rect(dx, dy, 90, 70)},
          {Rect(sx + 10, sy - 5, 61, 100), Rect(dx, dy, 90, 70)},
          {Rect(-13, sy, 50, 40), Rect(dx, dy, 77, 70)}};
}

// Gray and soft mask pixels share one layout, so a blit between them copies bytes and needs no
// conversion record.
bool GrayLike(IMAGETYPE t) { return t == kImageGray8 || t == kImageSoftMask8; }

// One pixel through the conversion table's converters, as a blit that writes the source
// over the destination without reading it converts.
std::vector<std::uint8_t> ConvertPixel(const _rimage& src, const _rimage& dst, const std::uint8_t* pixel) {
  // Rounding up gives a 1-bit pixel one whole byte, in which its value sits in the top bit.
  const std::int32_t sb = BitsOf(src), db = BitsOf(dst);
  std::vector<std::uint8_t> out(std::size_t((db + 7) / 8), 0);
  // Equal types copy the raw pixel. For two paletted images that is the index, which matches the
  // blit as long as both palettes hold the same entries; with different entries the blit converts.
  if (src.type == dst.type || (GrayLike(src.type) && GrayLike(dst.type))) {
    std::memcpy(out.data(), pixel, out.size());
    return out;
  }
  // Conversion runs in two steps, source to working format and working format to destination. A
  // null converter in the record means that the side already has the working layout, so its bytes
  // are copied instead.
  const BLITCONVERSION& record = FindBlitConversion(*BlitFamily(src.type), *BlitFamily(dst.type));
  ROWCONVERTSTATE in_state{};
  in_state.input_palette = src.palette;
  in_state.conversion_flag = 1;
  in_state.color_info = GetDefaultAppColorInfo();
  // Copied after the shared fields are filled in, then given the other palette: the first step
  // looks colors up in the source's palette, the second finds entries in the destination's.
  ROWCONVERTSTATE out_state = in_state;
  out_state.input_palette = nullptr;
  out_state.output_palette = dst.palette;
  // Holds one pixel in the working format between the two steps.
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
  // The leftmost pixel of a byte is its top bit: x = 10 is byte 1, shifted right by 7 - 2 = 5. The
  // answer is normalized to 0x80 or 0, the form that ConvertPixel and PutPixel expect.
  if (bits == 1) {
    const bool set = (rows[std::size_t(y * row_bytes + x / 8)] >> (7 - x % 8)) & 1;
    return {std::uint8_t(set ? 0x80 : 0)};
  }
  const auto* p = &rows[std::size_t(y * row_bytes + x * (bits / 8))];
  return std::vector<std::uint8_t>(p, p + bits / 8);
}

// The inverse of PixelOf. At 1 bit it changes a single bit, because the other seven in the byte
// belong to neighbours that the blit may have to leave alone.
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

// The model's own statement of where AttachStripedMask turns the mask on; if the two drift apart,
// the masked comparisons fail. Bands of 7 along x + 2y go off, on, on: in row 0, columns 0 to 6
// are off, 7 to 20 on, 21 to 27 off. The tests pass that helper different second arguments and
// still rely on this one pattern.
bool StripeOn(std::int64_t x, std::int64_t y) { return ((x + 2 * y) / 7) % 3 != 0; }

// The destination after a code-0 blit by the nearest rule: destination column j of the
// mapping takes source column left + ceil((j + 1) S / D) - 1 and row i source row
// bottom + floor(i Hs / Hd); only pixels whose whole cell maps into the source are written,
// and with the mask only where the mask is on at the source pixel.
std::vector<std::uint8_t> NearestModel(_rimage& src, _rimage& dst, const Mapping& m, bool masked) {
  // dst is read for its present content, since pixels that the blit must skip keep it. The model
  // therefore has to run before the blit does.
  const auto sp = ReadAll(src);
  auto dp = ReadAll(dst);
  const std::int32_t sb = BitsOf(src), db = BitsOf(dst);
  // ReadAll's rows are taken as packed, rounded up to whole bytes but with no further padding.
  const std::int64_t srow = (std::int64_t(src.width) * sb + 7) / 8,
                     drow = (std::int64_t(dst.width) * db + 7) / 8;
  // 64-bit sizes, so that the cross products below cannot overflow.
  const std::int64_t S = m.src.right - m.src.left + 1, D = m.dst.right - m.dst.left + 1;
  const std::int64_t Hs = m.src.top - m.src.bottom + 1, Hd = m.dst.top - m.dst.bottom + 1;
  for (std::int64_t y = std::max<std::int64_t>(m.dst.bottom, 0);
       y <= std::min<std::int64_t>(m.dst.top, dst.height - 1); ++y) {
    const std::int64_t i = y - m.dst.bottom;
    // The cell of row i spans Hs / Hd source rows from bottom + i * Hs / Hd. Multiplying through
    // by Hd keeps the test exact in integers; a rounded division would let in cells that hang over
    // the edge by a fraction.
    if (m.src.bottom * Hd + i * Hs < 0 || m.src.bottom * Hd + (i + 1) * Hs > std::int64_t(src.height) * Hd)
      continue;
    // The division rounds down, so rows take the first source row their cell touches. For 100 rows
    // onto 70, i = 2 gives 200 / 70 = 2 and i = 3 gives 300 / 70 = 4, skipping row 3.
    const std::int64_t row = m.src.bottom + i * Hs / Hd;
    for (std::int64_t x = std::max<std::int64_t>(m.dst.left, 0);
         x <= std::min<std::int64_t>(m.dst.right, dst.width - 1); ++x) {
      const std::int64_t j = x - m.dst.left;
      // With source left -13, S = 50 and D = 77, j = 20 gives -1001 + 1000 = -1 and is dropped,
      // while j = 21 gives 49 and is the first column written.
      if (m.src.left * D + j * S < 0 || m.src.left * D + (j + 1) * S > std::int64_t(src.width) * D) continue;
      // Adding D - 1 before dividing rounds up, so columns take the last source column their cell
      // touches, unlike rows. For j = 21 in the mapping from -13: (22 * 50 + 76) / 77 = 15, less 1
      // is 14, and -13 + 14 = 1. At equal sizes the formula reduces to left + j.
      const std::int64_t col = m.src.left + ((j + 1) * S + D - 1) / D - 1;
      // The stripe is looked up at the source pixel because the mask belongs to the source; a
      // destination pixel whose source is masked off keeps its old value.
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
      // The mask is attached for the unmasked passes too, which shows that it has no effect unless
      // the mode carries kBlitUseSourceMask.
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
          // A new destination for each pass, filled from a seed other than the source's, so a
          // pixel that was wrongly written or wrongly skipped shows up.
          ImageHandle dst = MakeImage(d, SideFor(d, true), SideFor(d, false), kImageStorageTiled);
          ASSERT_TRUE(dst);
          FillSeeded(*dst, 23);
          const auto want = NearestModel(*src, *dst, m, masked);
          const std::uint32_t mode = kRopCopy | (masked ? kBlitUseSourceMask : 0u);
          // The plain numbers give the destination area to draw and &m.dst the rectangle that the
          // mapping is measured in. The source's plain numbers are 0 because &m.src carries its
          // rectangle.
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

// The sources and destinations of one pair of types in both kinds of storage, alike pixel
// for pixel, each source with a striped mask and an alpha image.
struct StoragePair {
  ImageHandle src[2], dst[2], pristine[2];
  // False means that an image could not be made or prepared, or that the storage did not come out
  // as asked.
  bool Make(IMAGETYPE s, IMAGETYPE d) {
    const IMAGESTORAGE kinds[2] = {kImageStorageTiled, kImageStorageOneBlock};
    for (int k = 0; k < 2; ++k) {
      src[k] = MakeImage(s, SideFor(s, true), SideFor(s, false), kinds[k]);
      dst[k] = MakeImage(d, SideFor(d, true), SideFor(d, false), kinds[k]);
      pristine[k] = MakeImage(d, SideFor(d, true), SideFor(d, false), kinds[k]);
      if (!src[k] || !dst[k] || !pristine[k]) return false;
      FillSeeded(*src[k], 11);
      FillSeeded(*dst[k], 23);
      FillSeeded(*pristine[k], 23);
      if (!AttachStripedMask(*src[k], 5) || !AttachSeededAlpha(*src[k], 7)) return false;
    }
    // Without this check, two images of the same storage would agree with each other and prove
    // nothing.
    return src[0]->memory_type == kMemoryTiled && src[1]->memory_type != kMemoryTiled;
  }
  // The destinations' window back as it was.
  void Reset(const RRECT& w) {
    // Copies back only the window, far less work than making the images again for every code. This
    // is enough as long as the blits write inside the window. A failed assertion here leaves Reset
    // but not the calling test.
    for (int k = 0; k < 2; ++k)
      ASSERT_EQ(RIPFastBlit(dst[k].get(), w.left, w.bottom, w.right - w.left + 1, w.top - w.bottom + 1,
                            pristine[k].get(), w.left, w.bottom),
                kFastBlitOk);
  }
};

// Widens a rectangle on four sides and clamps it to the image. The extra ring holds pixels that
// the blit must not touch, so a write just outside the target is compared as well.
RRECT Grown(const RRECT& r, std::int32_t by, const _rimage& image) {
  return RRECT{std::max(r.left - by, 0), std::min(r.top + by, image.height - 1),
               std::min(r.right + by, image.width - 1), std::max(r.bottom - by, 0)};
}

constexpr std::uint32_t kCoverageVariants[] = {0, kBlitUseSourceMask, kBlitUseSourceAlpha};

TEST_F(StretchBlitTest, TiledAndSingleBlockImagesGiveTheSameBytesForEveryPairAndCode) {
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  for (const IMAGETYPE s : kTypes) {
    for (const IMAGETYPE d : kTypes) {
      StoragePair images;
      ASSERT_TRUE(images.Make(s, d)) << s << " -> " << d;
      const ImageTypeFacts& fs = *FindImageType(s);
      const ImageTypeFacts& fd = *FindImageType(d);
      // Starts 20 columns and 12 rows before the tile corner, so the 40 x 30 pixels fall into four
      // tiles.
      const RRECT dst_rect = Rect(fd.tile_width - 20, fd.tile_height - 12, 40, 30);
      // The source crosses its tile border after 15 columns and 20 rows, the destination after 20
      // and 12. Since the borders do not coincide, the tiled blit has to cut its work at both
      // sets. The second rectangle is 27 x 45, so it enlarges across and shrinks upwards.
      const RRECT src_rects[] = {Rect(fs.tile_width - 15, fs.tile_height - 20, 40, 30),
                                 Rect(fs.tile_width - 11, fs.tile_height - 21, 27, 45)};
      const RRECT window = Grown(dst_rect, 3, *images.dst[0]);
      for (const RRECT& src_rect : src_rects) {
        for (const STRETCHMODE stretch : {kStretchNearest, kStretchBilinear}) {
          // Widths alone decide here, because the one source rectangle of equal width also has the
          // equal height of 30.
          const bool equal = src_rect.right - src_rect.left == dst_rect.right - dst_rect.left;
          if (equal && stretch != kStretchNearest) continue;
          RIPSetStretchMode(rs.get(), stretch);
          for (std::uint32_t code = 0; code < kRopNone; ++code) {
            // This code draws nothing, so there would be nothing to compare.
            if (code == kRopNothing35) continue;
            // The filtered stretch repeats what the nearest one shows for every code; a few
            // codes cover its paths.
            if (stretch != kStretchNearest && code != kRopCopy && code != kRopXor && code != kRopMultiply)
              continue;
            for (const std::uint8_t opacity : {std::uint8_t(128), std::uint8_t(255)}) {
              RIPSetOpacity(rs.get(), opacity);
              for (const std::uint32_t cover : kCoverageVariants) {
                const std::uint32_t mode = code | cover;
                std::int32_t answers[2];
                // Both storages get the same call through the unsplit entry, so storage is the one
                // thing that differs between the two answers.
                for (int k = 0; k < 2; ++k)
                  answers[k] =
                      StretchBlitUnsplit(rs.get(), images.dst[k].get(), dst_rect.left, dst_rect.bottom, 40,
                                         30, &dst_rect, images.src[k].get(), 0, 0, 0, 0, &src_rect, mode);
                SCOPED_TRACE(::testing::Message()
                             << "types " << s << " -> " << d << " code " << code << " opacity "
                             << int(opacity) << " coverage " << std::hex << cover << std::dec
                             << (equal ? " equal" : " stretched") << " mode " << stretch);
                ASSERT_EQ(answers[0], 1);
                ASSERT_EQ(answers[1], 1);
                // Dissolve draws from the thread's random sequence, in another order per
                // storage.
                if (code != kRopDissolve) {
                  ASSERT_EQ(ReadRect(*images.dst[0], window), ReadRect(*images.dst[1], window));
                }
                // Runs after dissolve too. That code may leave the two destinations different, and
                // without the reset the next code would start from unequal pixels and fail for no
                // fault of its own.
                images.Reset(window);
              }
            }
          }
        }
      }
    }
  }
}

// The pieces of a split blit map their pixels exactly as the whole does, however many threads
// the pool may lend (one to three workers, and one for every other processor).
TEST_F(StretchBlitTest, ManyTasksGiveTheBytesOfOne) {
  // Named so that it lives to the end of the test; an unnamed temporary would be gone after its
  // own statement.
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  // One way through the blit: a mode with its coverage flag, the opacity and the stretch. The list
  // mixes plain copies, masked and alpha-covered codes, and a code that does not read the source.
  struct Road {
    std::uint32_t mode;
    std::uint8_t opacity;
    STRETCHMODE stretch;
  };
  const Road roads[] = {{kRopCopy, 255, kStretchNearest},
                        {kRopCopy, 255, kStretchBilinear},
                        {std::uint32_t(kRopMultiply) | kBlitUseSourceMask, 128, kStretchNearest},
                        {std::uint32_t(kRopXor) | kBlitUseSourceAlpha, 255, kStretchBilinear},
                        {kRopInvertDestination, 255, kStretchNearest}};
  const std::int32_t limits[] = {1, 2, 3, -1};
  for (const IMAGETYPE s : kTypes) {
    for (const IMAGETYPE d : kTypes) {
      ImageHandle src = MakeImage(s, 420, 400, kImageStorageTiled);
      ImageHandle pristine = MakeImage(d, 500, 460, kImageStorageTiled);
      ASSERT_TRUE(src && pristine);
      FillSeeded(*src, 3);
      FillSeeded(*pristine, 4);
      ASSERT_TRUE(AttachStripedMask(*src, 9) && AttachSeededAlpha(*src, 10));
      // 450 x 410 destination pixels, up to four pieces across the tiles; equal and stretched.
      const RRECT dst_rect = Rect(45, 40, 450, 410);
      // Both rectangles are smaller than 450 x 410, so the source position of a column is mostly a
      // fraction: at 350 to 450, destination column 100 begins 77.78 source columns in. A piece
      // that starts there must carry the whole blit's fraction, because restarting from a whole
      // column would shift its pixels.
      for (const RRECT& src_rect : {Rect(60, 70, 350, 320), Rect(13, 21, 207, 377)}) {
        for (const Road& road : roads) {
          RIPSetOpacity(rs.get(), road.opacity);
          RIPSetStretchMode(rs.get(), road.stretch);
          // The reference is drawn in one piece on a copy, so pristine can serve the later blits
          // unchanged.
          ImageHandle whole(RIPDuplicateImage(pristine.get()));
          ASSERT_TRUE(whole);
          ASSERT_EQ(StretchBlitUnsplit(rs.get(), whole.get(), 45, 40, 450, 410, &dst_rect, src.get(), 0, 0, 0,
                                       0, &src_rect, road.mode),
                    1);
          const auto want = ReadAll(*whole);
          for (const std::int32_t limit : limits) {
            SCOPED_TRACE(::testing::Message() << "types " << s << " -> " << d << " mode " << std::hex
                                              << road.mode << std::dec << " limit " << limit);
            ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
            // Starts again from pristine, since the multiply, xor and invert roads depend on what
            // the destination held before.
            ImageHandle split(RIPDuplicateImage(pristine.get()));
            ASSERT_TRUE(split);
            ASSERT_EQ(RIPStretchBlitInContext(rs.get(), split.get(), 45, 40, 450, 410, &dst_rect, src.get(),
                                              0, 0, 0, 0, &src_rect, road.mode),
                      1);
            ASSERT_EQ(ReadAll(*split), want);
          }
        }
      }
    }
  }
  // Leaves the limit at -1 for the tests that follow, whatever the loop set last.
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

TEST_F(StretchBlitTest, AnImageOntoItselfReadsAsFromAnUntouchedCopy) {
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  struct Case {
    IMAGETYPE type;
    RRECT src, dst;
    std::uint32_t mode;
    std::uint8_t opacity;
    STRETCHMODE stretch;
  };
  // The pairs of rectangles overlap, so a blit that read pixels it had already written would go
  // wrong. The first two move up and right, then down and left, which means no single scan order
  // suits both. In the third the destination encloses the source, in the fourth the source
  // encloses the destination, and the last is off by one pixel each way.
  const Case cases[] = {
      {kImageRgb24, Rect(10, 20, 200, 180), Rect(47, 41, 200, 180), kRopCopy, 255, kStretchNearest},
      {kImageRgb24, Rect(47, 41, 200, 180), Rect(10, 20, 200, 180), kRopAdd, 128, kStretchNearest},
      {kImageGray8, Rect(100, 90, 200, 180), Rect(60, 70, 290, 230), kRopCopy, 255, kStretchNearest},
      {kImageGray8, Rect(60, 70, 290, 230), Rect(100, 90, 200, 180), kRopMultiply, 255, kStretchBilinear},
      {kImageBlackWhite1, Rect(5, 3, 300, 200), Rect(21, 17, 333, 190), kRopXor, 255, kStretchNearest},
      {kImageRgb48, Rect(30, 30, 150, 150), Rect(31, 29, 150, 150), kRopDifference, 200, kStretchNearest},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << k.type << " mode " << k.mode);
    ImageHandle image = MakeImage(k.type, 420, 330, kImageStorageTiled);
    ASSERT_TRUE(image);
    FillSeeded(*image, 31);
    // Both copies are taken before anything is drawn: untouched is the source of the reference
    // blit and want its destination.
    ImageHandle untouched(RIPDuplicateImage(image.get())), want(RIPDuplicateImage(image.get()));
    ASSERT_TRUE(untouched && want);
    RIPSetOpacity(rs.get(), k.opacity);
    RIPSetStretchMode(rs.get(), k.stretch);
    const std::int32_t w = k.dst.right - k.dst.left + 1, h = k.dst.top - k.dst.bottom + 1;
    ASSERT_EQ(StretchBlitUnsplit(rs.get(), want.get(), k.dst.left, k.dst.bottom, w, h, &k.dst,
                                 untouched.get(), 0, 0, 0, 0, &k.src, k.mode),
              1);
    // The same image goes in as source and destination, through the public entry instead of the
    // unsplit one.
    ASSERT_EQ(RIPStretchBlitInContext(rs.get(), image.get(), k.dst.left, k.dst.bottom, w, h, &k.dst,
                                      image.get(), 0, 0, 0, 0, &k.src, k.mode),
              1);
    EXPECT_EQ(ReadAll(*image), ReadAll(*want));
  }
}

TEST_F(StretchBlitTest, RefusedBlitsAnswerAndLeaveTheDestinationAlone) {
  ImageHandle src = MakeImage(kImageRgb24, 200, 150, kImageStorageTiled);
  ImageHandle dst = MakeImage(kImageRgb24, 200, 150, kImageStorageTiled);
  ImageHandle real(RIPCreateImageEx2(kImageFloat32, 50, 50, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  ASSERT_TRUE(src && dst && real);
  FillSeeded(*src, 1);
  FillSeeded(*dst, 2);
  // One snapshot serves the whole table, because no case may change the destination.
  const auto before = ReadAll(*dst);
  RenderStateHandle transparent(RIPCreateRS());
  ASSERT_TRUE(transparent);
  RIPSetOpacity(transparent.get(), 0);
  const RRECT upright = Rect(10, 10, 50, 40);
  const RRECT flipped{10, 10, 59, 49};   // top below bottom
  const RRECT mirrored{59, 49, 10, 10};  // right left of left
  const RRECT outside = Rect(300, 10, 50, 40);
  // The answer separates two outcomes that both leave the pixels alone: 1 when there is nothing to
  // draw, 0 when the blit is refused.
  struct Case {
    const char* what;
    _tag_RS* rs;
    _rimage* dst;
    std::int32_t dw;
    const RRECT* dst_rect;
    _rimage* src;
    const RRECT* src_rect;
    std::uint32_t mode;
    std::int32_t answer;
  };
  // Empty, inverted or outside rectangles and opacity 0 count as success. So do channel numbers
  // that do not exist, although SetUpBlitPipeline itself answers false for ChannelBits(3, 0) on
  // RGB. The code past the end and the float source answer 0.
  const Case cases[] = {
      {"kRopNothing35", nullptr, dst.get(), 50, &upright, src.get(), &upright, kRopNothing35, 1},
      {"a code past kRopNone", nullptr, dst.get(), 50, &upright, src.get(), &upright, kRopNone + 3u, 0},
      {"opacity 0", transparent.get(), dst.get(), 50, &upright, src.get(), &upright, kRopCopy, 1},
      {"no width", nullptr, dst.get(), 0, &upright, src.get(), &upright, kRopCopy, 1},
      {"upside-down destination", nullptr, dst.get(), 50, &flipped, src.get(), &upright, kRopCopy, 1},
      {"mirrored source", nullptr, dst.get(), 50, &upright, src.get(), &mirrored, kRopAdd, 1},
      {"outside the destination", nullptr, dst.get(), 50, &outside, src.get(), &upright, kRopCopy, 1},
      {"no destination channel", nullptr, dst.get(), 50, &upright, src.get(), &upright, ChannelBits(0, -1),
       1},
      {"source channel past the pixel", nullptr, dst.get(), 50, &upright, src.get(), &upright,
       ChannelBits(3, 0), 1},
      {"float source", nullptr, dst.get(), 50, &upright, real.get(), &upright, kRopCopy, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(RIPStretchBlitInContext(k.rs, k.dst, 10, 10, k.dw, 40, k.dst_rect, k.src, 0, 0, 0, 0,
                                      k.src_rect, k.mode),
              k.answer)
        << k.what;
    EXPECT_EQ(ReadAll(*dst), before) << k.what;
  }
  // A palette of no entries is refused with failure.
  ImageHandle paletted = MakeImage(kImagePaletted, 60, 60, kImageStorageTiled);
  ASSERT_TRUE(paletted);
  // The count is saved and put back, so that the image is released with its palette as it was
  // made.
  const std::int16_t count = paletted->palette->count;
  paletted->palette->count = 0;
  EXPECT_EQ(RIPStretchBlitInContext(nullptr, paletted.get(), 0, 0, 20, 20, nullptr, src.get(), 0, 0, 20, 20,
                                    nullptr, kRopCopy),
            0);
  paletted->palette->count = count;
}

// Channel mode between channels of one width copies bytes; between 8 and 16 bits it widens
// by 257 or keeps the high byte, and the pixels' other channels stay.
TEST_F(StretchBlitTest, ChannelModeConvertsBetweenChannelWidths) {
  // channels is what the blit gets; src_channel and dst_channel repeat the same choice as plain
  // indexes for the model.
  struct Case {
    IMAGETYPE src, dst;
    std::uint32_t channels;
    int src_channel, dst_channel;
  };
  const Case cases[] = {{kImageCmyk32, kImageCmyk32, ChannelBits(0, 3), 0, 3},
                        {kImageRgb24, kImageRgb48, ChannelBits(2, 2), 2, 2},
                        {kImageRgb48, kImageGray8, ChannelBits(1, 0), 1, 0},
                        {kImageGray16, kImageRgb24, ChannelBits(0, 1), 0, 1},
                        {kImageGray8, kImageCmyk64, ChannelBits(0, 3), 0, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.src << " -> " << k.dst);
    for (const bool stretched : {false, true}) {
      ImageHandle src = MakeImage(k.src, 230, 190, kImageStorageTiled);
      ImageHandle dst = MakeImage(k.dst, 230, 190, kImageStorageTiled);
      ASSERT_TRUE(src && dst);
      FillSeeded(*src, 41);
      FillSeeded(*dst, 42);
      const auto sp = ReadAll(*src);
      auto want = ReadAll(*dst);
      const int sb = BitsOf(*src) / 8, db = BitsOf(*dst) / 8;
      // Wide means two bytes a channel. It sets both the offset of the channel inside a pixel and
      // the branch of the conversion below.
      const bool s_wide = k.src == kImageRgb48 || k.src == kImageGray16 || k.src == kImageCmyk64;
      const bool d_wide = k.dst == kImageRgb48 || k.dst == kImageGray16 || k.dst == kImageCmyk64;
      const std::int64_t srow = (std::int64_t(src->width) * sb * 8 + 7) / 8,
                         drow = (std::int64_t(dst->width) * db);
      // Both mappings stay inside the 230 x 190 images, so the model needs no clipping.
      const RRECT src_rect = stretched ? Rect(3, 5, 100, 80) : Rect(7, 9, 200, 170);
      const RRECT dst_rect = Rect(20, 11, 200, 170);
      for (std::int64_t y = 11; y < 181; ++y)
        for (std::int64_t x = 20; x < 220; ++x) {
          const std::int64_t j = x - 20, i = y - 11;
          // The nearest rule of NearestModel with S = 100 and D = 200: j = 0 and j = 1 both give
          // source column 3, and j = 2 gives (300 + 199) / 200 - 1 = 1, so column 4.
          const std::int64_t sx = stretched ? 3 + ((j + 1) * 100 + 199) / 200 - 1 : 7 + j;
          // Rows round down: i = 2 gives 160 / 170 = 0 and i = 3 gives 240 / 170 = 1.
          const std::int64_t sy = stretched ? 5 + i * 80 / 170 : 9 + i;
          const std::uint8_t* from = &sp[std::size_t(sy * srow + sx * sb + k.src_channel * (s_wide ? 2 : 1))];
          std::uint8_t* to = &want[std::size_t(y * drow + x * db + k.dst_channel * (d_wide ? 2 : 1))];
          if (s_wide == d_wide) {
            std::memcpy(to, from, d_wide ? 2 : 1);
          } else if (d_wide) {
            // The same byte twice is multiplication by 257: 0x12 becomes 0x1212, and 255 becomes
            // 65535, so full intensity stays full.
            to[0] = to[1] = from[0];
          } else {
            // The high byte is the second one, as 16-bit channels are stored low byte first.
            to[0] = from[1];
          }
        }
      ASSERT_EQ(RIPStretchBlitInContext(nullptr, dst.get(), 20, 11, 200, 170, &dst_rect, src.get(), 0, 0, 0,
                                        0, &src_rect, k.channels | kBlitIgnoreDestinationCoverage),
                1);
      EXPECT_EQ(ReadAll(*dst), want) << (stretched ? "stretched" : "equal");
    }
  }
}

// Whole tiles on one grid share the source's blocks; two solid tiles combine into a solid
// one; inverting in place keeps a solid tile solid; a host's bytes between rows stay.
TEST_F(StretchBlitTest, SharedAndSolidTilesStaySharedAndSolid) {
  {
    const ImageTypeFacts& f = *FindImageType(kImageRgb24);
    // Exactly 2 x 2 tiles, put one tile in from the corner of a 3 x 3 destination, so source and
    // destination tiles line up whole. A shift of one pixel would force pixels to be copied.
    ImageHandle src = MakeImage(kImageRgb24, 2 * f.tile_width, 2 * f.tile_height, kImageStorageTiled);
    ImageHandle dst = MakeImage(kImageRgb24, 3 * f.tile_width, 3 * f.tile_height, kImageStorageTiled);
    ASSERT_TRUE(src && dst);
    FillSeeded(*src, 8);
    // The baseline: a new tiled image owns no pixel memory yet.
    ASSERT_EQ(RIPGetMemUsed(dst.get(), 0), 0u);
    ASSERT_EQ(RIPStretchBlitInContext(nullptr, dst.get(), f.tile_width, f.tile_height, 2 * f.tile_width,
                                      2 * f.tile_height, nullptr, src.get(), 0, 0, 2 * f.tile_width,
                                      2 * f.tile_height, nullptr, kRopCopy),
              1);
    // Still 0 after the blit, so the tiles refer to the source's blocks instead of holding copies.
    // The next check makes sure that the pixels did arrive.
    EXPECT_EQ(RIPGetMemUsed(dst.get(), 0), 0u);
    EXPECT_EQ(ReadRect(*dst, Rect(f.tile_width, f.tile_height, 2 * f.tile_width, 2 * f.tile_height)),
              ReadAll(*src));
  }
  const auto grey = [](std::uint8_t v) {
    CLR_COLORSPEC c{};
    c.model = kColorModelGray;
    c.format = kColorSpecFormat;
    c.components.bytes[0] = v;
    return c;
  };
  struct Case {
    std::uint32_t code;
    std::uint8_t want;
  };
  // Destination 200 and source 100: add reaches 300 and stops at 255, subtract leaves 100, xor
  // gives 172, and gives 64, and the inverted source is 255 - 100 = 155 whatever the destination
  // held.
  for (const Case& k : {Case{kRopAdd, 255}, Case{kRopSubtract, 100}, Case{kRopXor, 200 ^ 100},
                        Case{kRopInvertSource, 155}, Case{kRopAnd, 200 & 100}}) {
    const CLR_COLORSPEC d_color = grey(200), s_color = grey(100);
    ImageHandle src(RIPCreateImageEx2(kImageGray8, 512, 512, 0, 0, kImageStorageTiled, &s_color, 0, nullptr));
    ImageHandle dst(RIPCreateImageEx2(kImageGray8, 768, 512, 0, 0, kImageStorageTiled, &d_color, 0, nullptr));
    ASSERT_TRUE(src && dst);
    ASSERT_EQ(RIPStretchBlitInContext(nullptr, dst.get(), 256, 0, 512, 512, nullptr, src.get(), 0, 0, 512,
                                      512, nullptr, k.code),
              1);
    // No pixel memory after the blit means that the result is kept as a tile color. The count that
    // follows shows it is the right color.
    EXPECT_EQ(RIPGetMemUsed(dst.get(), 0), 0u) << k.code;
    const auto pixels = ReadRect(*dst, Rect(256, 0, 512, 512));
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), k.want), std::ptrdiff_t(pixels.size())) << k.code;
  }
  {
    const CLR_COLORSPEC color = grey(60);
    ImageHandle image(RIPCreateImageEx2(kImageGray8, 600, 600, 0, 0, kImageStorageTiled, &color, 0, nullptr));
    ASSERT_TRUE(image);
    // Columns 100 .. 599, rows 0 .. 511: tiles (1, 0) and (1, 1) wholly, the others in part.
    ASSERT_EQ(RIPStretchBlitInContext(nullptr, image.get(), 100, 0, 500, 512, nullptr, nullptr, 0, 0, 0, 0,
                                      nullptr, kRopInvertDestination),
              1);
    const auto pixels = ReadAll(*image);
    // Sampled to save time, with steps that meet the borders: 511 = 73 * 7 is the last inverted
    // row, and columns 95 and 100 lie on either side of the left edge. Inverted 60 is 255 - 60 =
    // 195.
    for (std::int64_t y = 0; y < 600; y += 7)
      for (std::int64_t x = 0; x < 600; x += 5)
        ASSERT_EQ(pixels[std::size_t(y * 600 + x)], x >= 100 && y < 512 ? 195 : 60) << x << "," << y;
    // The row comes first in tiles: this is row 0, column 1, which the blit covers whole. Column 0
    // is covered in part and so cannot stay one color.
    TILE& whole = image->tiles[0][1];
    // The color is looked at between lock and unlock, and the pointer is not used after the
    // unlock.
    ASSERT_TRUE(RIPLockTileForColorSpecRead(&whole));
    const CLR_COLORSPEC* inverted = RIPGetTileColor(&whole);
    ASSERT_NE(inverted, nullptr);
    EXPECT_EQ(inverted->components.bytes[0], 195);
    RIPUnlockTile(&whole);
  }
  {
    // Five RGB pixels a row take 15 of the row's 16 bytes; the sixteenth is the host's.
    std::vector<std::uint8_t> buffer(16 * 6, 0xAA);
    // The header points into buffer and has no pixels of its own. buffer is declared first, so it
    // is destroyed after the image.
    ImageHandle image(RIPCreateImageHeader(kImageRgb24, 5, 6, 0, 0, buffer.data()));
    ASSERT_TRUE(image);
    ASSERT_EQ(RIPStretchBlitInContext(nullptr, image.get(), 0, 0, 5, 6, nullptr, nullptr, 0, 0, 0, 0, nullptr,
                                      kRopInvertDestination),
              1);
    // 0x55 is 0xAA inverted. Byte 15 of each 16 must keep 0xAA, which fails if the rows are worked
    // as one long run.
    for (std::size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], i % 16 == 15 ? 0xAA : 0x55) << i;
  }
}

// The whole-rectangle stage works one long row only where rows hold whole pixels: odd widths
// of 6-byte pixels go row by row. The 16-bit types have kernels only for their channel codes.
TEST_F(StretchBlitTest, WholeRectangleRowsMatchAByteModel) {
  struct Case {
    IMAGETYPE type;
    std::uint32_t code;
  };
  for (const Case& k : {Case{kImageRgb24, kRopXor}, Case{kImageGray8, kRopXor},
                        Case{kImageRgb48, kRopChannel0}, Case{kImageGray16, kRopChannel0}}) {
    // Five 6-byte pixels make 30 bytes, seven make 42 and sixty-four make 384, so odd and even row
    // lengths in pixels are both tried.
    for (const std::int32_t width : {5, 7, 64}) {
      ImageHandle src = MakeImage(k.type, width, 9, kImageStorageOneBlock);
      ImageHandle dst = MakeImage(k.type, width, 9, kImageStorageOneBlock);
      ASSERT_TRUE(src && dst);
      FillSeeded(*src, 51);
      FillSeeded(*dst, 52);
      auto want = ReadAll(*dst);
      const auto s = ReadAll(*src);
      const std::size_t pixel = std::size_t(BitsOf(*dst) / 8);
      for (std::size_t i = 0; i < want.size(); ++i) {
        // Xor acts on bytes, so the model can ignore pixel borders. For the channel code, i %
        // pixel finds the first two bytes of a pixel: bytes 0 and 1 of 6 for RGB, and the whole
        // pixel for 16-bit gray.
        if (k.code == kRopXor) {
          want[i] ^= s[i];
        } else if (i % pixel < 2) {
          want[i] = s[i];  // the first 16-bit channel
        }
      }
      ASSERT_EQ(RIPStretchBlitInContext(nullptr, dst.get(), 0, 0, width, 9, nullptr, src.get(), 0, 0, width,
                                        9, nullptr, k.code),
                1);
      EXPECT_EQ(ReadAll(*dst), want) << k.type << " width " << width;
    }
  }
}

// Inverting the destination never reads the source: a source without pixels serves, equal
// in size or stretched, and through a mask of the destination too.
TEST_F(StretchBlitTest, InvertingTheDestinationNeverReadsTheSource) {
  // The header has a size but a null pixel pointer, so the mapping can be worked out while a read
  // of a source pixel would go through null.
  ImageHandle ghost(RIPCreateImageHeader(kImageRgb24, 400, 300, 0, 0, nullptr));
  ASSERT_TRUE(ghost);
  for (const bool masked : {false, true}) {
    for (const RRECT& from : {Rect(0, 0, 200, 150), Rect(10, 20, 77, 191)}) {
      ImageHandle dst = MakeImage(kImageRgb24, 300, 250, kImageStorageTiled);
      ASSERT_TRUE(dst);
      FillSeeded(*dst, 61);
      if (masked) {
        // The mask hangs on the destination, and the mode carries no flag for it: a destination's
        // mask counts by itself, whereas a source's mask has to be asked for.
        ASSERT_TRUE(AttachStripedMask(*dst, 62));
      }
      auto want = ReadAll(*dst);
      const RRECT to = Rect(30, 40, 200, 150);
      // The stripe is taken at destination coordinates because the mask belongs to the
      // destination. 900 is the packed row, 300 pixels of 3 bytes.
      for (std::int64_t y = 40; y < 190; ++y)
        for (std::int64_t x = 30; x < 230; ++x)
          if (!masked || StripeOn(x, y))
            for (int b = 0; b < 3; ++b) want[std::size_t(y * 900 + x * 3 + b)] ^= 0xFF;
      EXPECT_EQ(RIPStretchBlitInContext(nullptr, dst.get(), 30, 40, 200, 150, &to, ghost.get(), 0, 0, 0, 0,
                                        &from, kRopInvertDestination),
                1);
      EXPECT_EQ(ReadAll(*dst), want) << masked << " " << from.right;
    }
  }
}

// A progress callback that answers 0 stops every path with failure.
TEST_F(StretchBlitTest, AStoppingProgressCallbackFailsTheBlit) {
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  int calls = 0;
  // The lambda captures nothing, so that it converts to a plain function pointer, and the counter
  // travels through data. It answers 1 to the first report and 0 from the second on, so the blit
  // is stopped after work has begun.
  rs->progress = [](std::uint32_t, std::uint32_t, void* data) -> std::int32_t {
    return ++*static_cast<int*>(data) < 2;
  };
  rs->progress_data = &calls;
  ImageHandle src = MakeImage(kImageRgb24, 700, 600, kImageStorageTiled);
  ImageHandle dst = MakeImage(kImageRgb24, 700, 600, kImageStorageTiled);
  ASSERT_TRUE(src && dst);
  FillSeeded(*src, 71);
  struct Case {
    std::uint32_t mode;
    std::uint8_t opacity;
    RRECT from;
  };
  const RRECT to = Rect(0, 0, 600, 500);
  // Four routes to stop: a stretched copy, a blended code at equal size, the same code stretched,
  // and inverting the destination.
  for (const Case& k :
       {Case{kRopCopy, 255, Rect(0, 0, 300, 250)}, Case{kRopMultiply, 128, Rect(0, 0, 600, 500)},
        Case{kRopMultiply, 128, Rect(0, 0, 300, 250)}, Case{kRopInvertDestination, 255, to}}) {
    // Back to zero before each case; otherwise the callback would already refuse the first report.
    calls = 0;
    RIPSetOpacity(rs.get(), k.opacity);
    EXPECT_EQ(
        StretchBlitUnsplit(rs.get(), dst.get(), 0, 0, 600, 500, &to, src.get(), 0, 0, 0, 0, &k.from, k.mode),
        0)
        << k.mode;
    // Proves that the refusal was really given: the callback answers 0 from its second call.
    EXPECT_GE(calls, 2);
  }
}

// The filtered stretch that goes through temporaries (here: the source's alpha as coverage)
// with one allocation refused, each in turn: it answers 0 and draws nothing, or, where the
// refusal is recovered from, draws what an unhindered blit does. The alpha temporary's
// refusal among them must not draw without the alpha.
TEST_F(StretchBlitTest, ARefusedTemporaryStopsTheSmoothStretchWithNothingDrawn) {
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  RIPSetStretchMode(rs.get(), kStretchBilinear);
  ImageHandle src = MakeImage(kImageRgb24, 120, 90, kImageStorageTiled);
  ASSERT_TRUE(src);
  FillSeeded(*src, 5);
  ASSERT_TRUE(AttachSeededAlpha(*src, 7));
  const RRECT from = Rect(3, 4, 50, 40), to = Rect(10, 12, 97, 71);
  const std::uint32_t mode = std::uint32_t(kRopCopy) | kBlitUseSourceAlpha;
  // The one call under test, so that the counted run and the hindered ones make the same
  // allocations up to the refusal.
  auto blit = [&](_rimage* onto) {
    return StretchBlitUnsplit(rs.get(), onto, to.left, to.bottom, 97, 71, &to, src.get(), 0, 0, 0, 0, &from,
                              mode);
  };
  ImageHandle dst = MakeImage(kImageRgb24, 150, 110, kImageStorageTiled);
  ASSERT_TRUE(dst);
  FillSeeded(*dst, 6);
  const std::vector<std::uint8_t> before = ReadAll(*dst);
  // Counts what one successful blit allocates. The loop below then refuses number 0, 1 and so on
  // up to that count.
  testing::ResetAllocationCount();
  ASSERT_EQ(blit(dst.get()), 1);
  const std::int64_t allocations = testing::AllocationCount();
  const std::vector<std::uint8_t> want = ReadAll(*dst);
  // Guards the loop: if the blit drew nothing, drawn and undrawn results would look alike and the
  // comparison could not fail.
  ASSERT_NE(want, before);
  int refused = 0;
  for (std::int64_t n = 0; n < allocations; ++n) {
    // The previous round may have drawn, so the destination returns to the content that before was
    // read from.
    FillSeeded(*dst, 6);
    testing::FailOneAllocationAfter(n);
    const std::int32_t answer = blit(dst.get());
    // Switched off before the result is read, so that the refusal can hit nothing but the blit.
    testing::StopFailingAllocations();
    // The answer picks the expected pixels, which rules out a half-drawn destination under either
    // answer.
    ASSERT_EQ(ReadAll(*dst), answer == 1 ? want : before)
        << "allocation " << n << " refused, answer " << answer;
    refused += answer == 0;
  }
  EXPECT_GE(refused, 3);  // the context, the temporary and its alpha, at least
}

// A blit cut into pieces reports one figure that never falls and ends at the total, and a
// callback that answers 0 stops every piece: the blit fails and the callback hears no more.
TEST_F(StretchBlitTest, PiecesReportRisingProgressAndAllStop) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  ProgressWatch watch;
  rs->progress = &ProgressWatch::Hear;
  rs->progress_data = &watch;
  ImageHandle src = MakeImage(kImageRgb24, 900, 800, kImageStorageTiled);
  ImageHandle pristine = MakeImage(kImageRgb24, 900, 800, kImageStorageTiled);
  ASSERT_TRUE(src && pristine);
  FillSeeded(*src, 21);
  FillSeeded(*pristine, 22);
  // 608 or so columns onto 900 would be loose wording for 611 x 577 onto 900 x 800: the whole
  // destination is drawn by a stretch, with the source rectangle inside its image.
  const RRECT to = Rect(0, 0, 900, 800), from = Rect(3, 5, 611, 577);
  for (const std::int32_t limit : {1, 2, 3, -1}) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    for (const bool stop : {false, true}) {
      // Empties the list of reports and sets whether to stop. rs keeps pointing at the same
      // object, so nothing has to be registered again.
      watch = ProgressWatch{{}, stop};
      ImageHandle dst(RIPDuplicateImage(pristine.get()));
      ASSERT_TRUE(dst);
      const std::int32_t drawn = RIPStretchBlitInContext(rs.get(), dst.get(), 0, 0, 900, 800, &to, src.get(),
                                                         0, 0, 0, 0, &from, kRopCopy);
      // A blit that reported nothing would leave the later checks without a figure to judge.
      ASSERT_FALSE(watch.seen.empty());
      if (stop) {
        // Failure, and no word after the callback's 0.
        EXPECT_EQ(drawn, 0);
        // Exactly one report, even with several workers: after the first 0, pieces already running
        // must keep silent too.
        EXPECT_EQ(watch.seen.size(), 1u);
        continue;
      }
      EXPECT_EQ(drawn, 1);
      watch.ExpectRisingToTheTotal();
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip::test
