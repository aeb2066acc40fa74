// Feathering a soft mask, for the exports that feather what they have made.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// The work of RIPFeatherSoftMask without the encoding's refresh; `rect` is not yet widened
// or cut. True when done or when nothing was left to do.
bool FeatherSoftMask(_tag_RS* rs, _rimage& soft_mask, std::int64_t width, std::int32_t mode,
                     std::int32_t kind, bool border, const RRECT* rect);

}  // namespace rip
