// The four-corner plain pass's common case, a row of cells at a time.
#pragma once

#include <cstdint>

#include "transform/quad_map.h"

namespace rip {

// Source pixels (x, y) ... (x + count - 1, y) of the plain pass splatted, for whole-byte pixels
// with no alpha image to blend over and column lines that need no repair (the context's
// `columns_sound`): the same pixels as the general road, a later cell still winning a pixel
// that two share. False when a tile cannot be locked.
bool RowNearestSound(quad::QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count);

}  // namespace rip
