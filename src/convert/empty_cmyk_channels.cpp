// Which ink channels of a CMYK rectangle hold no ink anywhere.
#include <algorithm>

#include "core/door.h"
#include "rip/convert.h"
#include "rip/image.h"
#include "tiles/tile_walk.h"

// Starts with all four channels presumed empty and clears a channel's bit once ink is found in it;
// bit n stands for byte n of a pixel. A null rect means the whole image, and either way the area
// is cut to the clip rectangle.
extern "C" RIP_API int32_t RIPFindEmptyCMYKChannels(_rimage* image, const RRECT* rect, uint8_t* empty) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (image == nullptr || empty == nullptr || image->type != kImageCmyk32) return 0;
    unsigned mask = 15;
    RRECT area = rect != nullptr ? *rect : RRECT{0, image->height - 1, image->width - 1, 0};
    area.left = std::max(area.left, image->clip_rect.left);
    area.bottom = std::max(area.bottom, image->clip_rect.bottom);
    area.right = std::min(area.right, image->clip_rect.right);
    area.top = std::min(area.top, image->clip_rect.top);
    // An area without pixels holds no ink, so all four bits stay set and the call succeeds.
    if (area.left > area.right || area.bottom > area.top) {
      *empty = 15;
      return 1;
    }
    rip::TileWalk walk(*image, area, kLockColorSpecRead);
    for (const rip::TilePiece& piece : walk) {
      // A tile with a solid colour is judged by that one colour, without reading its rows.
      if (const CLR_COLORSPEC* solid = RIPGetTileColor(piece.tile)) {
        for (unsigned n = 0; n < 4; ++n) {
          if (solid->components.bytes[n] != 0) mask &= ~(1u << n);
        }
      } else {
        for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top && mask != 0; ++y) {
          const std::uint8_t* p = piece.Row(y);
          unsigned inked = 0;
          for (std::int32_t x = 0; x < piece.Width(); ++x, p += 4) {
            // Bytes 0, 30, 0, 5 give 2 | 8 = 10, which takes a mask of 15 down to 5.
            inked |= (p[0] != 0) | (p[1] != 0) << 1 | (p[2] != 0) << 2 | (p[3] != 0) << 3;
          }
          mask &= ~inked;
        }
      }
      // Bits are only ever cleared, so at zero no later tile can change the result.
      if (mask == 0) break;
    }
    *empty = static_cast<uint8_t>(mask);
    // The mask is stored even when the walk failed, so it counts only if the answer is 1.
    return walk.Succeeded() ? 1 : 0;
  });
}
