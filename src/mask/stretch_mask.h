// Scaling a mask: a part of one mask stretched, nearest pixel, into a new mask of another
// size.
#pragma once

#include "rip/mask.h"
#include "rip/types.h"

namespace rip {

// Decodes the part `src_part` of `src` (it must lie inside the mask) and stretches `src_map`
// of it onto `dst_map` of a new mask the size of `target`, as RIPStretchBlitInContext
// stretches one 1-bit image onto another. src_map is in the source mask's pixels; dst_map is
// in the frame of `target`, whose bottom-left corner becomes the new mask's origin. Pixels
// that no source pixel reaches are off. `out` takes target's width and height and the new
// encoding, its old encoding freed. False when an image or the encoding cannot be made, or
// the decoding or the blit fails; `out` is then left without data.
bool StretchMask(RMASK& out, const RRECT& target, const RRECT& dst_map, const RMASK& src,
                 const RRECT& src_part, const RRECT& src_map);

}  // namespace rip
