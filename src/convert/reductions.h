// The nearest-entry road of the reductions of grey into paletted images, which the converters of
// 8- and 16-bit grey share.
#pragma once

#include <cstdint>

#include "color/converter_frame.h"
#include "rip/forward.h"

namespace rip {

// Grey g becomes the palette's entry nearest to (g, g, g), at 1, 4 or 8 bits, rows upward with
// the progress step before each row. A 1-bit destination with an empty palette is left alone
// (true); with more than two entries, and any other depth, it is refused (false, nothing
// written).
bool MapGrayToPaletted(_tag_RS* rs, const PackedRows& dst, RPALETTE* palette, const std::uint8_t* src,
                       std::int32_t src_stride, std::int32_t width, std::int32_t height);

}  // namespace rip
