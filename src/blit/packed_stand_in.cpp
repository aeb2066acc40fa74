#include "blit/packed_stand_in.h"

#include <array>
#include <cstdint>

#include "color/row_formats.h"
#include "rip/palette.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"

namespace rip {

bool CopyIndices(_rimage& from, _rimage& into, const RRECT& part) {
  // Maps each index to itself (200 to 200), so the row mapping changes depth but not value.
  static constexpr auto kSame = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = std::uint8_t(i);
    return t;
  }();
  const std::int32_t from_bits = PixelBits(from), into_bits = PixelBits(into);
  TileWalk out(into, part, kLockReadWrite);
  for (const TilePiece& o : out) {
    // Walking the source within each destination piece gives rectangles that lie in one tile of
    // both images.
    TileWalk in(from, o.rect, kLockRead);
    for (const TilePiece& i : in) {
      const auto count = std::uint32_t(i.Width());
      const bool known = WithPackedDepth(from_bits, [&](auto f) {
        return WithPackedDepth(into_bits, [&](auto t) {
          for (std::int32_t y = i.rect.bottom; y <= i.rect.top; ++y)
            MapIndexRow<decltype(f)::value, decltype(t)::value>(
                o.At(i.rect.left, y), o.BitOffset(i.rect.left), i.Row(y), i.BitOffset(i.rect.left), count,
                kSame.data());
          return true;
        });
      });
      // Pieces already written stay written when the copy fails.
      if (!known) return false;
    }
    if (!in.Succeeded()) return false;
  }
  return out.Succeeded();
}

ImageHandle Unpacked(_rimage& image, const RRECT& part) {
  ImageHandle wide(RIPCreatePalettedImageEx2(image.palette, image.width, image.height, 8, 1,
                                             image.horizontal_resolution, image.vertical_resolution,
                                             kImageStorageTiled, nullptr, 0, nullptr));
  if (!wide) return wide;
  wide->clip_rect = image.clip_rect;
  RRECT inside;
  if (IntersectRect(RRECT{0, image.height - 1, image.width - 1, 0}, part, inside) &&
      !CopyIndices(image, *wide, inside))
    wide.reset();
  return wide;
}

}  // namespace rip
