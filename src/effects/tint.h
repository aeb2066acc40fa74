// What the display asks of tinting before it tints a band.
#pragma once

#include <cstdint>

#include "rip/image.h"

namespace rip {

// Whether `channel_mask` chooses every channel of the image's type (bits 0 to 2 for RGB, Lab
// and 48-bit RGB, 0 to 3 for CMYK); true for every other type, which tinting in place leaves.
bool ChannelMaskCoversAll(const _rimage& image, std::uint32_t channel_mask);

}  // namespace rip
