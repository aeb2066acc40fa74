// The tile-walking paths that end a stretch blit: each walks the destination's tiles under
// the final area and runs the context's row stages over every tile through the row
// iterator. All answer true when done, false on failure (pixels written by then stay).
#pragma once

#include <cstdint>

#include "blit/stretch_blit_context.h"

namespace rip {

// A mask or alpha image that lends its coverage to a blit, with its rectangle (a copy that
// the paths may move).
struct BlitCoverageInputs {
  RMASK* destination_mask = nullptr;
  RRECT destination_mask_rect{};
  _rimage* destination_alpha = nullptr;
  RRECT destination_alpha_rect{};
  RMASK* source_mask = nullptr;
  RRECT source_mask_rect{};
  _rimage* source_alpha = nullptr;
  RRECT source_alpha_rect{};
};

// Equal sizes: destination tiles paired with the source tiles under them.
bool BlitTilePairs(const ROWCALLBACKS& stages, _tag_RS* rs, const RRECT& area,
                   const BlitCoverageInputs& cover);
// A copy between images on one tile grid: whole tiles share the source's block.
bool BlitAlignedTiles(const ROWCALLBACKS& stages, _tag_RS* rs, const RRECT& area);
// A few codes on grey and 1-bit sources on one tile grid: two solid tiles make a solid one.
bool BlitSolidTiles(const ROWCALLBACKS& stages, _tag_RS* rs, const RRECT& area, std::uint32_t code);
// Every stretching pipeline: source mask and alpha are stretched into destination pixels
// first.
bool BlitStretchedTiles(const ROWCALLBACKS& stages, _tag_RS* rs, const RRECT& area, BlitCoverageInputs cover);
// The nearest stretch of compatible images, kRopCopy, nothing to merge, on a plan made for the
// nearest copy: each destination row is one scaled source row.
bool BlitNearestRows(_tag_RS* rs, STRETCHBLITCONTEXT& ctx);

// The stretch blit of RIPStretchBlitInContext done on the calling thread alone, never split
// into two tasks.
std::int32_t StretchBlitUnsplit(_tag_RS* rs, _rimage* dst, std::int32_t dx, std::int32_t dy, std::int32_t dw,
                                std::int32_t dh, const RRECT* dst_rect, _rimage* src, std::int32_t sx,
                                std::int32_t sy, std::int32_t sw, std::int32_t sh, const RRECT* src_rect,
                                std::uint32_t mode);

}  // namespace rip
