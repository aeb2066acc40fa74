// Reading a PALETTESOURCE: every block it delivers, a one-colour block as one run.
#pragma once

#include <cstdint>

#include "rip/convert.h"
#include "rip/image.h"
#include "rip/palette.h"

namespace rip {

// Calls `run(blue, green, red, count)` for runs of equal pixels within rows (and once for a
// one-colour block), in the order the source delivers them. False when `run` answered false.
template <class RunFn>
bool WalkPaletteSource(PALETTESOURCE& source, RunFn&& run) {
  if (source.Begin == nullptr || source.Next == nullptr) return true;
  bool ok = true;
  if (source.Begin(&source) != 0) {
    while (ok) {
      const std::uint8_t* block = source.Next(&source);
      if (block == nullptr) break;
      if (source.solid != 0) {
        ok = run(source.solid_blue & 0xFF, source.solid_green & 0xFF, source.solid_red & 0xFF,
                 std::uint64_t{source.solid_count});
        continue;
      }
      for (int y = 0; y < source.block_height && ok; ++y) {
        const std::uint8_t* row = block + static_cast<std::int64_t>(y) * source.block_stride;
        int x = 0;
        while (x < source.block_width && ok) {
          const std::uint8_t* p = row + 3 * x;
          int end = x + 1;
          while (end < source.block_width && row[3 * end] == p[0] && row[3 * end + 1] == p[1] &&
                 row[3 * end + 2] == p[2]) {
            ++end;
          }
          ok = run(p[0], p[1], p[2], static_cast<std::uint64_t>(end - x));
          x = end;
        }
      }
    }
  }
  if (source.End != nullptr) source.End(&source);
  return ok;
}

// The first fields of the state record of the library's own image source: the image it reads
// and the rectangle of it.
struct PaletteImageState {
  _rimage* image;
  RRECT rect;
};

// With an image list (only the library's own image source carries one), the source is walked
// once for every image of the list that is in use, each as RGB (a temporary copy for other
// types); an image that cannot be had as RGB ends the walk with what was added so far.
// Without a list, the source is walked once.
template <class RunFn>
bool WalkPaletteSources(PALETTESOURCE& source, RunFn&& run) {
  if (source.weighting_list == nullptr) return WalkPaletteSource(source, run);
  auto* state = static_cast<PaletteImageState*>(source.user_data);
  for (const PALETTEIMAGENODE* node = source.weighting_list; node != nullptr; node = node->next) {
    if (node->used == 0 || node->image == nullptr) continue;
    _rimage* image = node->image;
    _rimage* copy = nullptr;
    if (image->type != kImageRgb24) {
      copy = RIPCreateImageEx2(kImageRgb24, image->width, image->height, 0, 0, kImageStorageTiled, nullptr, 0,
                               nullptr);
      if (copy == nullptr) break;
      if (RIPConvertImageToImage(nullptr, copy, 0, 0, image, 0, 0, image->width, image->height) == 0) {
        RIPDestroyImage(copy);
        break;
      }
      image = copy;
    }
    state->image = image;
    state->rect = RRECT{0, image->height - 1, image->width - 1, 0};
    const bool ok = WalkPaletteSource(source, run);
    if (copy != nullptr) RIPDestroyImage(copy);
    if (!ok) return false;
  }
  return true;
}

}  // namespace rip
