// The palette exports: the colours that best stand for an image or for a stream of pixels that
// the host delivers, by median cut, octree or popularity.
#include <memory>
#include <optional>
#include <vector>

#include "color/palette_optimize.h"
#include "color/palette_source_walk.h"
#include "convert/convert_image.h"
#include "core/door.h"
#include "core/image_types.h"
#include "core/palette.h"
#include "rip/image.h"
#include "rip/palette.h"
#include "rip/render_state.h"
#include "rip/tiles.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// The owners below free their objects on every early return; a palette leaves its owner through
// release() when it goes to the caller.
struct PaletteDeleter {
  void operator()(RPALETTE* palette) const { RIPDestroyPalette(palette); }
};
using PalettePtr = std::unique_ptr<RPALETTE, PaletteDeleter>;
struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<_rimage, ImageDeleter>;
struct StateDeleter {
  void operator()(_tag_RS* rs) const { RIPDestroyRS(rs); }
};

constexpr std::int16_t kMaxColors = 256;

// Runs a method into a working palette of `count` entries and answers a palette of exactly the
// entries found; null when none was.
template <class Method>
RPALETTE* PaletteFrom(std::int16_t count, Method&& method) {
  // The callback export does not check its count, so this test is what guards it; the image
  // exports test theirs earlier as well.
  if (count < 1 || count > kMaxColors) return nullptr;
  PalettePtr working(RIPCreatePalette(kPaletteColor, count));
  if (working == nullptr) return nullptr;
  const std::int32_t found = method(working->entries, count);
  // Zero or a negative number means that the method failed or found no colours. A number above
  // count cannot describe the entries and is refused too.
  if (found < 1 || found > count) return nullptr;
  if (found == count) return working.release();
  // A request for 256 colours that finds 40 gives a palette of 40 entries, so its count can be
  // taken as the number of real colours.
  PalettePtr exact(RIPCreatePalette(kPaletteColor, static_cast<std::int16_t>(found)));
  if (exact == nullptr) {
    // The working palette stands in; its count says how many entries hold colours.
    working->count = static_cast<std::int16_t>(found);
    return working.release();
  }
  for (std::int32_t i = 0; i < found; ++i) exact->entries[i] = working->entries[i];
  return exact.release();
}

RPALETTE* RunMethod(PALETTESOURCE& source, std::uint32_t method, std::int16_t count) {
  return PaletteFrom(count, [&](RPALETTEENTRY* entries, std::int32_t n) -> std::int32_t {
    switch (method) {
      case kPaletteMethodMedianCut:
        return OptimizePaletteMedianCut(source, entries, n);
      case kPaletteMethodOctree:
        return OptimizePaletteOctreeDefault(source, entries, n);
      case kPaletteMethodPopularity:
        return OptimizePalettePopularity(source, entries, n);
      default:
        // An unknown method finds nothing, which PaletteFrom turns into null.
        return 0;
    }
  });
}

// Pixels of an RGB image tile by tile; a one-colour tile is one solid block and is never
// expanded into pixels. The image and its rectangle come first, as the walk over an image list
// expects of the library's own source.
struct ImageSource {
  // user_data points at the start of this object, so this must stay the first member.
  PaletteImageState head{};
  TILEREGION region{};
  // The tile that Begin already fetched, kept for the first call of Next; without it that tile
  // would be skipped.
  TILE* first = nullptr;
  bool walking = false;

  // Starts from a reset region, so one source can be walked again after End.
  static std::int32_t Begin(PALETTESOURCE* s) {
    auto* self = static_cast<ImageSource*>(s->user_data);
    ResetTileRegion(self->region);
    // Next steps 3 bytes a pixel, so an image of another type is refused before a walk starts.
    if (self->head.image->type != kImageRgb24) return 0;
    self->first = BeginTileWalk(self->region, self->head.image, self->head.rect, kLockColorSpecRead);
    // Set even when no tile came back, so that End still closes the region.
    self->walking = true;
    return self->first != nullptr ? 1 : 0;
  }
  static const std::uint8_t* Next(PALETTESOURCE* s) {
    auto* self = static_cast<ImageSource*>(s->user_data);
    TILE* tile = self->first != nullptr ? self->first : NextTileInWalk(self->region);
    self->first = nullptr;
    if (tile == nullptr) return nullptr;
    const RRECT& g = self->region.group;
    // The group's edges are inclusive: columns 0 to 15 make a width of 16.
    s->block_width = g.right - g.left + 1;
    s->block_height = g.top - g.bottom + 1;
    s->block_stride = static_cast<std::int32_t>(tile->bytes_per_row);
    if (const CLR_COLORSPEC* color = RIPGetTileColor(tile)) {
      CLR_COLORSPEC rgb{};
      if (!ColorSpecToRGBSpec(rgb, nullptr, *color, nullptr)) return nullptr;
      s->solid = 1;
      // Stands for the whole block: a solid part of 64 x 64 pixels counts as 4096 of its colour.
      s->solid_count =
          static_cast<std::uint32_t>(s->block_width) * static_cast<std::uint32_t>(s->block_height);
      s->solid_blue = rgb.components.bytes[0];
      s->solid_green = rgb.components.bytes[1];
      s->solid_red = rgb.components.bytes[2];
      // Null would end the stream, so a solid tile without data answers its own address. That is a
      // mere marker and must not be read as pixels while solid is set.
      return tile->data != nullptr ? tile->data : reinterpret_cast<const std::uint8_t*>(tile);
    }
    // The same source structure serves every call, so the flag left by an earlier solid tile has
    // to be cleared.
    s->solid = 0;
    // The group may begin inside the tile: 10 columns in from the tile's left edge means 30 bytes
    // into the row.
    return tile->data + std::int64_t{g.bottom - tile->rect.bottom} * tile->bytes_per_row +
           std::int64_t{g.left - tile->rect.left} * 3;
  }
  static std::int32_t End(PALETTESOURCE* s) {
    auto* self = static_cast<ImageSource*>(s->user_data);
    // Begin may have refused the image, and then there is no walk to end.
    if (self->walking) EndTileWalk(self->region);
    self->walking = false;
    self->first = nullptr;
    return 1;
  }
};

template <class Method>
RPALETTE* FromRgbImage(_rimage& image, Method&& method) {
  // The source points at this local state, so the method must be done with both when it returns.
  ImageSource state;
  state.head.image = &image;
  // Inclusive edges: an image of 100 x 50 has right 99 and top 49.
  state.head.rect = RRECT{0, image.height - 1, image.width - 1, 0};
  PALETTESOURCE source{};
  source.pixel_count = static_cast<std::uint32_t>(std::int64_t{image.width} * image.height);
  source.Begin = &ImageSource::Begin;
  source.Next = &ImageSource::Next;
  source.End = &ImageSource::End;
  source.user_data = &state;
  return method(source);
}

// The image as RGB: the same image, or a copy converted into a new RGB image.
template <class Method>
RPALETTE* FromImage(_rimage& image, std::int16_t count, WAppColorInfo* color_info, Method&& method) {
  const std::optional<PixelFamily> family = FamilyOf(image.type);
  if (!family) return nullptr;
  switch (*family) {
    case PixelFamily::kRgb:
      return FromRgbImage(image, method);
    case PixelFamily::kBlackWhite:
      // A 1-bit image gets the black and white palette whatever the count and method ask for.
      return RIPCreatePalette(kPaletteBlackWhite, 0);
    case PixelFamily::kPaletted:
      // A palette that already fits is copied without looking at the pixels. One of 200 colours
      // asked down to 16 goes on to the RGB copy, as does an image without a palette.
      if (image.palette != nullptr && image.palette->count <= count)
        return RIPDuplicatePalette(image.palette);
      break;
    case PixelFamily::kCmyk:
    case PixelFamily::kGray:
    case PixelFamily::kLab:
    case PixelFamily::kRgb48:
    case PixelFamily::kCmyk64:
    case PixelFamily::kGray16:
      break;
    case PixelFamily::kFloat:
    case PixelFamily::kValue32:
      return nullptr;
  }
  const ImagePtr copy(RIPCreateImageEx2(kImageRgb24, image.width, image.height, 0, 0, kImageStorageTiled,
                                        nullptr, 0, nullptr));
  const std::unique_ptr<_tag_RS, StateDeleter> rs(color_info != nullptr ? RIPCreateRSEx(color_info)
                                                                        : RIPCreateRS());
  // Tested together after both calls; whichever of the two was made is freed by its owner.
  if (copy == nullptr || rs == nullptr) return nullptr;
  rs->render_type = kRenderTypeThreshold;
  if (!ConvertImageRect(rs.get(), *copy, 0, 0, image, 0, 0, image.width, image.height)) return nullptr;
  // The method runs to its end inside this call, while the copy still exists.
  return FromRgbImage(*copy, method);
}

}  // namespace
}  // namespace rip

extern "C" RIP_API RPALETTE* RIPGetOptimizedPaletteCallBack(PALETTESOURCE* source, uint32_t method,
                                                            int16_t count) {
  return rip::Door<RPALETTE*>(nullptr, [&]() -> RPALETTE* {
    if (source == nullptr) return nullptr;
    // An image list belongs to the library's own image source, whose state it rewrites; a
    // host's source is read as it stands.
    PALETTEIMAGENODE* const list = source->weighting_list;
    source->weighting_list = nullptr;
    RPALETTE* palette = rip::RunMethod(*source, method, count);
    // Put back so that the host finds its structure with the list it passed in.
    source->weighting_list = list;
    return palette;
  });
}

extern "C" RIP_API RPALETTE* RIPGetOptimizedPaletteRImage(_rimage* image, uint32_t method, int16_t count) {
  return rip::Door<RPALETTE*>(nullptr, [&]() -> RPALETTE* {
    // Tested here, before FromImage may spend time converting a whole image.
    if (image == nullptr || count < 1 || count > rip::kMaxColors || method > kPaletteMethodPopularity)
      return nullptr;
    return rip::FromImage(*image, count, nullptr,
                          [&](PALETTESOURCE& source) { return rip::RunMethod(source, method, count); });
  });
}

extern "C" RIP_API RPALETTE* RIPGetWeighedPaletteRImage(_rimage* image, uint32_t method, int16_t count,
                                                        int32_t boost, const CLR_COLORSPEC* centre,
                                                        int32_t weight_l, int32_t weight_a, int32_t weight_b,
                                                        uintptr_t unused, PALETTEIMAGENODE* list,
                                                        uintptr_t unused_too, WAppColorInfo* color_info) {
  (void)unused, (void)unused_too;
  return rip::Door<RPALETTE*>(nullptr, [&]() -> RPALETTE* {
    if (image == nullptr || count < 1 || count > rip::kMaxColors) return nullptr;
    // Popularity is refused here, since it takes no weighting in this file.
    if (method != kPaletteMethodMedianCut && method != kPaletteMethodOctree) return nullptr;
    if (method == kPaletteMethodOctree && centre == nullptr) return nullptr;
    rip::OctreeWeighting weighting;
    // The centre can be missing for median cut alone, which is not handed the weighting.
    if (centre != nullptr) weighting.centre = *centre;
    weighting.boost = boost;
    weighting.divisors[0] = weight_l, weighting.divisors[1] = weight_a, weighting.divisors[2] = weight_b;
    return rip::FromImage(*image, count, color_info, [&](PALETTESOURCE& source) {
      // The list goes onto the source built over ImageSource, whose head the list walk relies on.
      // When FromImage answers without a walk, as for a 1-bit image or a palette that fits,
      // neither list nor weights have any effect.
      source.weighting_list = list;
      // Calls PaletteFrom directly because RunMethod would use the octree's default weighting.
      return rip::PaletteFrom(count, [&](RPALETTEENTRY* entries, std::int32_t n) {
        return method == kPaletteMethodMedianCut ? rip::OptimizePaletteMedianCut(source, entries, n)
                                                 : rip::OptimizePaletteOctree(source, entries, n, weighting);
      });
    });
  });
}
