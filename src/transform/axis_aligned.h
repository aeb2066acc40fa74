// Affine maps that only scale and translate, mirrored or flipped, through the stretch blit.
#pragma once

#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/types.h"

namespace rip {

// Maps the source rectangle (its lower-left corner the origin of the matrix's source
// coordinates) into the destination rectangle (both resolved and inside their images) by a
// matrix with m1 = m3 = 0. Positive scales are blitted; negative ones are made by mirroring or
// flipping the destination area in place. True also when nothing needs drawing; false for a
// shear, a zero scale, a range beyond 32 bits, or a failed blit, mirror or flip.
bool AffineDistortAxisAligned(_tag_RS* rs, _rimage& source, _rimage& destination,
                              const RRECT& destination_rect, const RRECT& source_rect, const MATRIX& matrix);

}  // namespace rip
