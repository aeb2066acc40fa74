// The compositing of a resampled block over the destination's own pixels.
#pragma once

#include <cstdint>

namespace rip {

// Lays `pixels` resampled pixels r, with their alphas ra, over the block b with its alphas ba,
// in place, in the working layout.
void CompositeBlock(std::uint8_t* b, std::uint8_t* ba, const std::uint8_t* r, const std::uint8_t* ra,
                    std::int64_t pixels, std::int32_t layout);

}  // namespace rip
