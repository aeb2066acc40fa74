// One channel moved between a multi-channel image and a single-channel (grey) image, by one
// stretch blit of equal sizes in channel mode.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// Channel `channel` of src at (sx, sy) into the only channel of `grey` at (dx, dy); a CMYK
// source is complemented when `invert` is set. True when the stretch blit succeeded.
bool SplitChannelBlit(_tag_RS* rs, _rimage& grey, std::int32_t dx, std::int32_t dy, std::int32_t width,
                      std::int32_t height, _rimage& src, std::int32_t sx, std::int32_t sy,
                      std::int32_t channel, bool invert);
// The grey image at (sx, sy) into channel `channel` of dst at (dx, dy); complemented when dst
// is CMYK and `invert` is set. True when the stretch blit succeeded.
bool CombineChannelBlit(_tag_RS* rs, _rimage& dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                        std::int32_t height, _rimage& grey, std::int32_t sx, std::int32_t sy,
                        std::int32_t channel, bool invert);

}  // namespace rip
