// The image creators' shared steps, for the other image files and the floors above.
#pragma once

#include <cstdint>

#include "core/handles.h"
#include "rip/color.h"
#include "rip/image.h"

namespace rip {

// A record of `type` with every field a creator fills, no storage yet; `bits` of a whole
// pixel. Null for a size below 1, a row beyond INT32_MAX bytes or a data size beyond
// UINT32_MAX (only tiles hold more than kMaxBlockBytes).
ImageHandle NewImageRecord(IMAGETYPE type, std::int32_t width, std::int32_t height, std::uint32_t bits,
                           std::uint32_t hres, std::uint32_t vres);
// A paletted or plain image of the kind of `image` and `width` x `height`, tiles allowed,
// no fill colour; a palette is shared, not owned.
_rimage* CreateCompatibleImageOfSize(const _rimage* image, std::int32_t width, std::int32_t height);
// A header of the image's own type and palette over a host buffer: `stride` bytes a row,
// width x height pixels. Null when the stride is shorter than a row.
ImageHandle WrapHostBuffer(const _rimage& like, std::uint8_t* buffer, std::uint32_t stride,
                           std::int32_t width, std::int32_t height);
// The same over a buffer of `type`, which has no palette; null for a paletted type.
ImageHandle WrapHostBuffer(IMAGETYPE type, std::uint8_t* buffer, std::uint32_t stride, std::int32_t width,
                           std::int32_t height);

}  // namespace rip
