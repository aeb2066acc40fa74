#include "display/checkerboard.h"

#include <algorithm>
#include <cstring>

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

// The pixel bytes of a colour on the image, `bytes` long; false when it cannot be converted.
bool PixelOf(_rimage& image, const CLR_COLORSPEC& color, WAppColorInfo* info, std::uint8_t (&pixel)[8]) {
  std::memset(pixel, 0, sizeof pixel);
  switch (image.type) {
    case kImageBlackWhite1:
    case kImageCmyk64:
      return true;
    case kImagePaletted: {
      CLR_COLORSPEC index{};
      if (!ColorSpecToPaletteIndexSpec(index, image.palette, color, info)) return false;
      pixel[0] = static_cast<std::uint8_t>(index.components.words[0]);
      return true;
    }
    default: {
      CLR_COLORSPEC spec{};
      if (!RIPConvertCLRToImageType(info, &spec, &image, &color)) return false;
      return RIPGetPixelFromColorSpec(pixel, &spec) != 0;
    }
  }
}

// Every colour type but the shared-palette one, whose colours the checkerboard cannot name.
bool Paintable(IMAGETYPE type) { return IsColourType(type) && type != kImagePalettedShared8; }

// Rounding of v / 255 for 16-bit channels.
std::uint32_t Round16(std::uint32_t v) {
  const std::uint32_t t = v > 0x7F7F80 ? v - 1 : v;
  const std::uint32_t u = v + (t + t / 65536 + 1) / 65536;
  return (((((u / 256 + u + 257) / 256) + u) / 256 + u + 1) / 256) & 0xFFFF;
}

}  // namespace

bool PaintCheckerboard(_rimage* image, _rimage* coverage, const RRECT* coverage_rect, std::int32_t x,
                       std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t origin_x,
                       std::int32_t origin_y, std::int32_t side, const CLR_COLORSPEC& first,
                       const CLR_COLORSPEC& second, WAppColorInfo* info) {
  if (!image) return false;
  if (side != 4 && side != 8 && side != 16 && side != 32) return false;
  if (width < 1 || height < 1) return true;
  const std::int64_t top64 = std::int64_t{y} + height - 1, right64 = std::int64_t{x} + width - 1;
  RRECT area{std::max(x, 0), static_cast<std::int32_t>(std::min<std::int64_t>(top64, image->height - 1)),
             static_cast<std::int32_t>(std::min<std::int64_t>(right64, image->width - 1)), std::max(y, 0)};
  const RRECT& clip = image->clip_rect;
  area = {std::max(area.left, clip.left), std::min(area.top, clip.top), std::min(area.right, clip.right),
          std::max(area.bottom, clip.bottom)};
  if (area.right < area.left || area.top < area.bottom) return true;
  std::uint8_t colors[2][8];
  if (!PixelOf(*image, first, info, colors[0]) || !PixelOf(*image, second, info, colors[1])) return false;
  if (!Paintable(image->type)) return true;
  const IMAGETYPE type = image->type;
  const std::int32_t bits = static_cast<std::int32_t>(image->planes * image->bits_per_plane);
  if (type == kImagePaletted && bits != 8) return true;
  const std::int32_t bytes = bits / 8;
  const int shift = side == 4 ? 2 : side == 8 ? 3 : side == 16 ? 4 : 5;
  // Plain form: the phase runs from the cut corner; with coverage it is absolute.
  const std::int64_t phase_x = coverage ? origin_x : std::int64_t{origin_x} - area.left;
  const std::int64_t phase_y = coverage ? origin_y : std::int64_t{origin_y} - area.bottom;
  auto square = [&](std::int32_t column, std::int32_t row) {
    const std::int64_t px = phase_x + column, py = phase_y + row;
    return static_cast<int>(((px >> shift) ^ (py >> shift)) & 1);
  };
  RRECT cover{};
  if (coverage) {
    cover = coverage_rect ? *coverage_rect : RRECT{0, coverage->height - 1, coverage->width - 1, 0};
  }
  PixelCursor cursor_storage(coverage ? *coverage : *image, kLockRead);
  const std::uint8_t* div = Div255Table();
  TileWalk walk(*image, area, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t v = piece.rect.bottom; v <= piece.rect.top; ++v) {
      for (std::int32_t u = piece.rect.left; u <= piece.rect.right; ++u) {
        const int s = square(u, v);
        std::uint32_t a = 0;
        if (coverage) {
          const std::int64_t cu = std::int64_t{u} - cover.left, cv = std::int64_t{v} - cover.bottom;
          if (cu < 0 || cv < 0 || cu >= coverage->width || cv >= coverage->height ||
              cu > std::int64_t{cover.right} - cover.left || cv > std::int64_t{cover.top} - cover.bottom) {
            continue;  // outside the coverage the pixel stays
          }
          const std::uint8_t* c = cursor_storage.At(std::int32_t(cu), std::int32_t(cv));
          if (!c) return false;
          a = *c;
          if (a == 255) continue;
        }
        if (type == kImageBlackWhite1) {
          std::uint8_t* p = piece.At(u, v);
          const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> piece.BitOffset(u));
          if (coverage && a != 0) continue;
          *p = static_cast<std::uint8_t>(s == 0 ? *p | bit : *p & ~bit);
          continue;
        }
        std::uint8_t* p = piece.At(u, v);
        const std::uint8_t* c = colors[s];
        if (!coverage || a == 0) {
          if (type == kImageCmyk64) {
            std::memset(p, s == 0 ? 0xFF : 0, 8);
          } else {
            std::memcpy(p, c, static_cast<std::size_t>(bytes));
          }
          continue;
        }
        switch (type) {
          case kImageRgb48:
          case kImageGray16:
            for (int i = 0; i < bytes / 2; ++i) {
              std::uint16_t pv, cv16;
              std::memcpy(&pv, p + 2 * i, 2);
              std::memcpy(&cv16, c + 2 * i, 2);
              const auto r = static_cast<std::uint16_t>(Round16(cv16 * (255 - a) + pv * a));
              std::memcpy(p + 2 * i, &r, 2);
            }
            break;
          case kImageCmyk64:
            for (int i = 0; i < 4; ++i) {
              std::uint16_t pv;
              std::memcpy(&pv, p + 2 * i, 2);
              const auto r = static_cast<std::uint16_t>(Round16(pv * a + (s == 0 ? 65535u * (255 - a) : 0u)));
              std::memcpy(p + 2 * i, &r, 2);
            }
            break;
          case kImagePaletted: {
            const RPALETTE& pal = *image->palette;
            if (!pal.lookup || pal.lookup_kind != kPaletteLookupInverse) break;
            const RPALETTEENTRY& pe = pal.entries[*p < pal.count ? *p : 0];
            const RPALETTEENTRY& ce = pal.entries[c[0] < pal.count ? c[0] : 0];
            const RPALETTEENTRY mixed{div[pe.blue * a + ce.blue * (255 - a)],
                                      div[pe.green * a + ce.green * (255 - a)],
                                      div[pe.red * a + ce.red * (255 - a)]};
            *p = static_cast<std::uint8_t>(
                PalLookupNearestIndex(pal.lookup, mixed.red, mixed.green, mixed.blue, pal.entries));
            break;
          }
          default:
            for (int i = 0; i < bytes; ++i) p[i] = div[p[i] * a + c[i] * (255 - a)];
        }
      }
    }
  }
  return walk.Succeeded() && cursor_storage.Release();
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
    if (coverage && coverage->type != kImageGray8 && coverage->type != kImageSoftMask8) return 0;
    return rip::display::PaintCheckerboard(image, coverage, coverage_rect, x, y, width, height, origin_x,
                                           origin_y, 8, *first, *second, info)
               ? 1
               : 0;
  });
}

}  // extern "C"
