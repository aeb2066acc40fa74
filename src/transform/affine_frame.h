// The affine distortion's sampling road for one picture drawn in pieces: each piece's samples
// step from one fixed origin, so a pixel of the picture gets the same bytes whichever piece
// draws it.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/types.h"

namespace rip {

// A matrix into a frame of its own, and where the frame lies: frame pixel (x, y) is destination
// pixel (x + shift_x, y + shift_y).
struct AffineFrame {
  MATRIX matrix;
  std::int64_t shift_x, shift_y;
};

// RIPAffineDistort of the whole source into `destination_rect` (inside the destination) through
// the frame's matrix moved by its shift, with every sample position worked out from the one at
// frame pixel (0, 0) by whole steps. A scaling without shear goes through the stretch blit as
// RIPAffineDistort's does. False where RIPAffineDistort would answer 0.
bool AffineDistortInFrame(_tag_RS* rs, _rimage& source, _rimage& destination, const RRECT& destination_rect,
                          const AffineFrame& frame);

}  // namespace rip
