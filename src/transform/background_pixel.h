// The background colour of a transform as pixel bytes of an image type.
#pragma once

#include <cstdint>

#include "rip/color.h"
#include "rip/color_info.h"
#include "rip/image.h"

namespace rip {

// `color` packed as a pixel of `image`'s type into `pixel`. Four 16-bit channels take the
// CMYK inks of the colour with each byte repeated (x 257), since that type has no colour model
// of its own. A paletted image takes the colour's blue, green and red. False when the colour
// cannot be converted or packed.
bool BackgroundPixel(WAppColorInfo* info, const CLR_COLORSPEC& color, const _rimage& image,
                     std::uint8_t (&pixel)[8]);

}  // namespace rip
