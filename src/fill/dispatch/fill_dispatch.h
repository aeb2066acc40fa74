// The fill dispatch: a render state's fill mode laid over a rectangle of an image, by kind.
#pragma once

#include <cstdint>

#include "rip/fill.h"
#include "rip/render_state.h"

namespace rip {

// Fills the width x height rectangle whose lower-left pixel is (x, y) with the fill mode of
// `rs`, fountains laid out over that rectangle. `rs` and its fill mode are not null.
std::int32_t FillImageRect(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y, std::int64_t width,
                           std::int64_t height);
// The same over the whole image.
std::int32_t FillWholeImage(_tag_RS* rs, _rimage* image);

}  // namespace rip
