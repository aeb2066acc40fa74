// The channel values that colour selections compare: one byte a channel of every pixel (the
// high byte of a 16-bit sample, the index of a paletted pixel at any depth, 0 or 1 for a
// 1-bit pixel), read tile by tile with one-colour tiles read once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/bit_row.h"
#include "core/image_types.h"
#include "core/row_progress.h"
#include "core/task_split.h"
#include "mask/soft_lines.h"
#include "rip/image.h"
#include "rip/pixels.h"
#include "rip/tiles.h"
#include "tiles/tile_walk.h"

namespace rip {

struct ChannelLayout {
  std::int32_t channels;     // values a pixel, 1 to 4
  std::int32_t pixel_bytes;  // bytes a pixel; 0 for pixels packed into bytes
  std::int32_t step;         // bytes from one channel to the next
  std::int32_t high;         // the byte of a channel's sample that is read
  std::int32_t packed_bits;  // 1 or 4 for packed pixels, else 0
};

// The layout of the image types whose colours can be selected (every colour type but the
// shared-palette one); nothing for the others.
inline std::optional<ChannelLayout> ChannelLayoutOf(const _rimage& image) {
  if (HasChannelSamples(image.type)) {
    const ImageTypeFacts& facts = *FindImageType(image.type);
    const std::int32_t sample = facts.SampleBytes();
    return ChannelLayout{facts.channels, facts.byte_planes, sample, sample - 1, 0};
  }
  const auto bits = std::int32_t(image.bits_per_plane);
  if ((image.type != kImageBlackWhite1 && image.type != kImagePaletted) || !IsPalettedDepth(bits))
    return std::nullopt;
  return bits == 8 ? ChannelLayout{1, 1, 1, 0, 0} : ChannelLayout{1, 0, 1, 0, bits};
}

// The values of a one-colour tile's pixel.
inline bool SolidChannelValues(const ChannelLayout& layout, const _rimage& image, const CLR_COLORSPEC& color,
                               std::uint8_t* values) {
  if (image.type == kImageBlackWhite1) {
    values[0] = color.components.value ? 1 : 0;
    return true;
  }
  std::uint8_t pixel[8] = {};
  if (!RIPGetPixelFromColorSpec(pixel, &color)) return false;
  if (layout.packed_bits) {
    values[0] = pixel[0];
    return true;
  }
  for (std::int32_t c = 0; c < layout.channels; ++c) values[c] = pixel[c * layout.step + layout.high];
  return true;
}

// The values of `count` pixels of a tile row from the piece's pixel `x`, channel after channel
// for each pixel.
inline void RowChannelValues(const ChannelLayout& layout, const TilePiece& piece, std::int32_t x,
                             std::int32_t y, std::int32_t count, std::uint8_t* values) {
  const std::uint8_t* row = piece.At(x, y);
  if (layout.packed_bits) {
    const std::int32_t bits = layout.packed_bits, first = piece.BitOffset(x);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t at = first + i * bits;
      values[i] = std::uint8_t((row[at >> 3] >> (8 - bits - (at & 7))) & ((1 << bits) - 1));
    }
    return;
  }
  for (std::int32_t i = 0; i < count; ++i)
    for (std::int32_t c = 0; c < layout.channels; ++c)
      values[i * layout.channels + c] = row[i * layout.pixel_bytes + c * layout.step + layout.high];
}

// Walks the tiles of `image` under `area` (inside the image) and hands each piece over:
// solid(rect, values) for a one-colour tile, whose pixels all share `values`, or
// rows(piece) for a tile of pixels. False when a tile lock fails, the colour of a one-colour
// tile cannot be read, or a callback answers false.
template <class Solid, class Rows>
bool WalkChannelValues(_rimage& image, const ChannelLayout& layout, const RRECT& area, Solid&& solid,
                       Rows&& rows) {
  TileWalk walk(image, area, kLockColorSpecRead);
  for (const TilePiece& piece : walk) {
    if (const CLR_COLORSPEC* color = RIPGetTileColor(piece.tile)) {
      std::uint8_t values[4] = {};
      if (!SolidChannelValues(layout, image, *color, values) || !solid(piece.rect, values)) return false;
    } else if (!rows(piece)) {
      return false;
    }
  }
  return walk.Succeeded();
}

}  // namespace rip

namespace rip {

// Sets the bits of `bits`, a 1-bit image over the image's pixels, to `value` where
// accept(values) takes the pixel, within `area`; the other bits stay. Walks the 1-bit image's
// tiles and the image's tiles beneath each, reporting one unit a 1-bit tile through the render
// state (null: none). False when a tile lock fails or the progress callback stops the walk.
template <class Accept>
bool ClassifyIntoBits(_tag_RS* rs, _rimage& image, const ChannelLayout& layout, const RRECT& area,
                      _rimage& bits, bool value, Accept&& accept) {
  const std::size_t widest = std::size_t(std::max(image.tile_width, 1));
  std::vector<std::uint8_t> values(widest * std::size_t(layout.channels)), flags(widest);
  TileWalk walk(bits, area, kLockReadWrite);
  RowProgress progress(rs, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
  for (const TilePiece& out : walk) {
    const bool ok = WalkChannelValues(
        image, layout, out.rect,
        [&](const RRECT& r, const std::uint8_t* v) {
          if (!accept(v)) return true;
          for (std::int32_t y = r.bottom; y <= r.top; ++y)
            SetBitRun(out.At(r.left, y), out.BitOffset(r.left), std::uint32_t(r.right - r.left + 1), value);
          return true;
        },
        [&](const TilePiece& in) {
          const std::int32_t n = in.Width();
          for (std::int32_t y = in.rect.bottom; y <= in.rect.top; ++y) {
            RowChannelValues(layout, in, in.rect.left, y, n, values.data());
            for (std::int32_t i = 0; i < n; ++i)
              flags[std::size_t(i)] = accept(&values[std::size_t(i * layout.channels)]);
            SetBitsFromBytes(out.At(in.rect.left, y), out.BitOffset(in.rect.left), flags.data(),
                             std::uint32_t(n), value);
          }
          return true;
        });
    if (!ok || !progress.Advance()) return false;
  }
  return walk.Succeeded();
}

// ClassifyIntoBits in runs of rows of `area` on the 1-bit image's tile grid, one task each, so
// that no two tasks write one tile; each piece reports its share of the progress. `accept`
// is called from several threads at once.
template <class Accept>
bool ClassifyIntoBitsOnEveryCore(_tag_RS* rs, _rimage& image, const ChannelLayout& layout, const RRECT& area,
                                 _rimage& bits, bool value, Accept&& accept) {
  RRECT parts[kMostPieces];
  const int count = CutLinePieces(bits, area, false, parts);
  return ForLinePieces(rs, count, parts, [&](const RRECT& part, _tag_RS* own) {
    return ClassifyIntoBits(own, image, layout, part, bits, value, accept);
  });
}

}  // namespace rip
