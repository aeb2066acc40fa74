/*
 * Lays two-colour squares over an image rectangle, or behind its pixels as far as a coverage byte
 * lets them through. The exported entries reject null colours and hand on to PaintCheckerboard,
 * which cuts the rectangle, turns both colours into pixel bytes and fills one Squares job.
 * PaintSquares, instantiated for the image's type, then walks the tiles, picks a colour by square
 * parity and copies it, or calls Blend at partial coverage. The job must be complete before the
 * dispatch, because the loops trust its area, shift and phase without further checks.
 */
#include "display/checkerboard.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/door.h"
#include "core/image_record.h"
#include "core/image_types.h"
#include "core/palette.h"
#include "core/palette_lookup.h"
#include "core/tables.h"
#include "rip/palette.h"
#include "rip/pixels.h"
#include "tiles/tile_walk.h"

namespace rip::display {
namespace {

// The pixel bytes of a colour on the image; false when it cannot be converted. The 1-bit and
// 64-bit CMYK squares are laid from fixed bytes, so their colours are not converted.
bool PixelOf(_rimage& image, const CLR_COLORSPEC& color, WAppColorInfo* info, std::uint8_t (&pixel)[8]) {
  // Cleared first, so the types that return early still leave defined bytes, and a pixel shorter
  // than eight bytes has a zero tail.
  std::memset(pixel, 0, sizeof pixel);
  const std::optional<PixelFamily> family = FamilyOf(image.type);
  if (family == PixelFamily::kBlackWhite || family == PixelFamily::kCmyk64) return true;
  if (image.type == kImagePaletted) {
    CLR_COLORSPEC index{};
    // A paletted image stores an index, so the colour is resolved against the image's own palette
    // and the low byte of the result is kept.
    if (!ColorSpecToPaletteIndexSpec(index, image.palette, color, info)) return false;
    pixel[0] = static_cast<std::uint8_t>(index.components.words[0]);
    return true;
  }
  CLR_COLORSPEC spec{};
  if (!RIPConvertCLRToImageType(info, &spec, &image, &color)) return false;
  return RIPGetPixelFromColorSpec(pixel, &spec) != 0;
}

// Every colour type but the shared-palette one, whose colours the checkerboard cannot name.
bool Paintable(IMAGETYPE type) { return IsColourType(type) && type != kImagePalettedShared8; }

// Rounding of v / 255 for 16-bit channels.
std::uint32_t Round16(std::uint32_t v) {
  // Integer steps stand in for the division. Blending weights add up to 255, so v is at most 65535
  // * 255 = 16711425, which comes out as 65535, and no sum here leaves 32 bits.
  const std::uint32_t t = v > 0x7F7F80 ? v - 1 : v;
  const std::uint32_t u = v + (t + t / 65536 + 1) / 65536;
  return (((((u / 256 + u + 257) / 256) + u) / 256 + u + 1) / 256) & 0xFFFF;
}

// One checkerboard's squares: the pixels of the two colours and where they go.
struct Squares {
  _rimage& image;
  _rimage* coverage;  // null, or the 8-bit coverage laid at `cover`
  RRECT cover;
  // Inclusive on all four sides and already cut to the image and its clip rectangle.
  RRECT area;  // image pixels painted
  std::int64_t phase_x, phase_y;
  int shift;  // log2 of the square's side
  // Indexed by square parity: 0 holds the first colour, 1 the second.
  std::uint8_t colors[2][8];
};

// Lays square colour c over the pixel p of a T image, which keeps a / 255 of itself (a < 255).
template <IMAGETYPE T>
void Blend(std::uint8_t* p, const std::uint8_t* c, int s, std::uint32_t a, const _rimage& image,
           const std::uint8_t* div) {
  constexpr const ImageTypeFacts& kFacts = PixelTraits<T>::kFacts;
  if constexpr (kFacts.family == PixelFamily::kCmyk64) {
    for (int i = 0; i < 4; ++i) {
      std::uint16_t pv;
      std::memcpy(&pv, p + 2 * i, 2);
      // Square 0 is full scale in each channel and square 1 is zero, matching the bytes laid where
      // coverage is 0. With a = 51 over a zero channel, square 0 gives 65535 * 204 / 255 = 52428.
      const auto r = static_cast<std::uint16_t>(Round16(pv * a + (s == 0 ? 65535u * (255 - a) : 0u)));
      std::memcpy(p + 2 * i, &r, 2);
    }
  } else if constexpr (kFacts.SampleBytes() == 2) {
    for (int i = 0; i < kFacts.channels; ++i) {
      std::uint16_t pv, cv16;
      std::memcpy(&pv, p + 2 * i, 2);
      std::memcpy(&cv16, c + 2 * i, 2);
      const auto r = static_cast<std::uint16_t>(Round16(cv16 * (255 - a) + pv * a));
      std::memcpy(p + 2 * i, &r, 2);
    }
  } else if constexpr (T == kImagePaletted) {
    const RPALETTE& pal = *image.palette;
    // Indices cannot be averaged, so the mix is made on palette entries and searched back to an
    // index. Without an inverse lookup a partly covered pixel keeps its index; fully uncovered
    // ones are still painted, as they need no search.
    if (!pal.lookup || pal.lookup_kind != kPaletteLookupInverse) return;
    // An index at or past the palette's count reads entry 0 instead of running off the table.
    const RPALETTEENTRY& pe = pal.entries[*p < pal.count ? *p : 0];
    const RPALETTEENTRY& ce = pal.entries[c[0] < pal.count ? c[0] : 0];
    const RPALETTEENTRY mixed{div[pe.blue * a + ce.blue * (255 - a)],
                              div[pe.green * a + ce.green * (255 - a)], div[pe.red * a + ce.red * (255 - a)]};
    *p = static_cast<std::uint8_t>(
        PalLookupNearestIndex(pal.lookup, mixed.red, mixed.green, mixed.blue, pal.entries));
  } else {
    // The weights sum to 255, so the table index never passes 255 * 255 = 65025. For p = 200, c =
    // 100 and a = 51 it is 10200 + 20400 = 30600, which is 120 * 255.
    for (int i = 0; i < kFacts.bits / 8; ++i) p[i] = div[p[i] * a + c[i] * (255 - a)];
  }
}

// Paints the squares over the pixels of a T image; false when a tile cannot be locked.
template <IMAGETYPE T>
bool PaintSquares(const Squares& job) {
  constexpr const ImageTypeFacts& kFacts = PixelTraits<T>::kFacts;
  constexpr std::size_t kBytes = T == kImagePaletted ? 1 : std::size_t(kFacts.bits / 8);
  _rimage* const coverage = job.coverage;
  const RRECT& cover = job.cover;
  auto square = [&](std::int32_t column, std::int32_t row) {
    // Phases are 64-bit because origin plus column may leave 32 bits. With shift 3, phase (8, 0)
    // gives 1 ^ 0, the second colour; phase -1 shifts to -1, which is odd, so squares keep
    // alternating below zero.
    const std::int64_t px = job.phase_x + column, py = job.phase_y + row;
    return static_cast<int>(((px >> job.shift) ^ (py >> job.shift)) & 1);
  };
  // The cursor needs some image to bind to; without coverage it gets the painted one and is never
  // asked for a pixel.
  PixelCursor cursor_storage(coverage ? *coverage : job.image, kLockRead);
  const std::uint8_t* div = Div255Table();
  TileWalk walk(job.image, job.area, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t v = piece.rect.bottom; v <= piece.rect.top; ++v) {
      for (std::int32_t u = piece.rect.left; u <= piece.rect.right; ++u) {
        const int s = square(u, v);
        std::uint32_t a = 0;
        if (coverage) {
          // Coverage coordinates count from the rectangle's lower-left corner: with cover.left =
          // 10, column 12 reads coverage column 2. Both the coverage image and its rectangle bound
          // the result, so a larger rectangle does not stretch the coverage.
          const std::int64_t cu = std::int64_t{u} - cover.left, cv = std::int64_t{v} - cover.bottom;
          if (cu < 0 || cv < 0 || cu >= coverage->width || cv >= coverage->height ||
              cu > std::int64_t{cover.right} - cover.left || cv > std::int64_t{cover.top} - cover.bottom) {
            continue;  // outside the coverage the pixel stays
          }
          const std::uint8_t* c = cursor_storage.At(std::int32_t(cu), std::int32_t(cv));
          if (!c) return false;
          a = *c;
          // Full coverage hides the square. Skipping it here also keeps Blend's precondition a <
          // 255.
          if (a == 255) continue;
        }
        std::uint8_t* p = piece.At(u, v);
        if constexpr (kFacts.family == PixelFamily::kBlackWhite) {
          const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> piece.BitOffset(u));
          // One bit cannot hold a mix, so any coverage above 0 keeps the pixel.
          if (coverage && a != 0) continue;
          *p = static_cast<std::uint8_t>(s == 0 ? *p | bit : *p & ~bit);
        } else if (!coverage || a == 0) {
          if constexpr (kFacts.family == PixelFamily::kCmyk64) {
            std::memset(p, s == 0 ? 0xFF : 0, 8);
          } else {
            std::memcpy(p, job.colors[s], kBytes);
          }
        } else {
          Blend<T>(p, job.colors[s], s, a, job.image, div);
        }
      }
    }
  }
  // A failure can come after earlier tiles were painted; nothing here puts their pixels back.
  return walk.Succeeded() && cursor_storage.Release();
}

}  // namespace

bool PaintCheckerboard(_rimage* image, _rimage* coverage, const RRECT* coverage_rect, std::int32_t x,
                       std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t origin_x,
                       std::int32_t origin_y, std::int32_t side, const CLR_COLORSPEC& first,
                       const CLR_COLORSPEC& second, WAppColorInfo* info) {
  if (!image) return false;
  // Checked before the empty rectangle, so a bad side fails even when there is nothing to paint.
  if (side != 4 && side != 8 && side != 16 && side != 32) return false;
  if (width < 1 || height < 1) return true;
  // The far edges are summed in 64 bits and narrowed after the cut to the image: x and width of
  // 2000000000 each would overflow 32 bits.
  const std::int64_t top64 = std::int64_t{y} + height - 1, right64 = std::int64_t{x} + width - 1;
  RRECT area{std::max(x, 0), static_cast<std::int32_t>(std::min<std::int64_t>(top64, image->height - 1)),
             static_cast<std::int32_t>(std::min<std::int64_t>(right64, image->width - 1)), std::max(y, 0)};
  const RRECT& clip = image->clip_rect;
  area = {std::max(area.left, clip.left), std::min(area.top, clip.top), std::min(area.right, clip.right),
          std::max(area.bottom, clip.bottom)};
  if (area.right < area.left || area.top < area.bottom) return true;
  Squares job{*image, coverage, {}, area, 0, 0, 0, {}};
  // Both colours are converted before the type is tested, so an inconvertible colour fails even on
  // an image that would be left unpainted.
  if (!PixelOf(*image, first, info, job.colors[0]) || !PixelOf(*image, second, info, job.colors[1]))
    return false;
  if (!Paintable(image->type)) return true;
  // The painter writes one byte per paletted pixel, so other index depths are left untouched and
  // reported as success.
  if (image->type == kImagePaletted && PixelBits(*image) != 8) return true;
  job.shift = side == 4 ? 2 : side == 8 ? 3 : side == 16 ? 4 : 5;
  // Plain form: the phase runs from the cut corner; with coverage it is absolute.
  job.phase_x = coverage ? origin_x : std::int64_t{origin_x} - area.left;
  // With side 8, origin_y 0 and a cut bottom of 5, the plain form starts a square at row 5 and the
  // next at row 13; with coverage the next starts at row 8.
  job.phase_y = coverage ? origin_y : std::int64_t{origin_y} - area.bottom;
  if (coverage) {
    job.cover = coverage_rect ? *coverage_rect : RRECT{0, coverage->height - 1, coverage->width - 1, 0};
  }
  return DispatchImageType(image->type, true, [&](auto type) { return PaintSquares<type>(job); });
}

}  // namespace rip::display

extern "C" {

RIP_API int32_t RIPCheckerBoard(_rimage* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t origin_x, int32_t origin_y, const CLR_COLORSPEC* first,
                                const CLR_COLORSPEC* second, WAppColorInfo* info) {
  return rip::Door<int32_t>(0, [&] {
    if (!first || !second) return 0;
    return rip::display::FillCheckerboard(image, x, y, width, height, origin_x, origin_y, 8, *first, *second,
                                          info)
               ? 1
               : 0;
  });
}

RIP_API int32_t RIPCheckerBoardEx(_rimage* image, _rimage* coverage, const RRECT* coverage_rect, int32_t x,
                                  int32_t y, int32_t width, int32_t height, int32_t origin_x,
                                  int32_t origin_y, const CLR_COLORSPEC* first, const CLR_COLORSPEC* second,
                                  WAppColorInfo* info) {
  return rip::Door<int32_t>(0, [&] {
    if (!first || !second) return 0;
    // The painter reads coverage as one byte per pixel, so other types are refused here; a null
    // coverage passes and gives the plain form.
    if (coverage && coverage->type != kImageGray8 && coverage->type != kImageSoftMask8) return 0;
    return rip::display::PaintCheckerboard(image, coverage, coverage_rect, x, y, width, height, origin_x,
                                           origin_y, 8, *first, *second, info)
               ? 1
               : 0;
  });
}

}  // extern "C"
