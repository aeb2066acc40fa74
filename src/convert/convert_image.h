// Moving a rectangle of pixels between two images of any convertible types.
#pragma once

#include <cstdint>
#include <optional>

#include "core/image_types.h"
#include "rip/forward.h"
#include "rip/image.h"

namespace rip {

// The family of an image type that converts, or nothing for one that cannot be converted.
std::optional<PixelFamily> ConversionFamily(IMAGETYPE type);

// The family of an image type as a conversion class number (with the bits a pixel for paletted
// types): 0 RGB, 1 CMYK, 2 grey, 3 1-bit, 4 8-bit paletted, 5 Lab, 6 paletted of fewer bits,
// 7 RGB 48, 8 grey 16, 9 float, 10 four 16-bit channels; -1 for a type that cannot be converted.
// Nothing inside the library indexes by it: the matrices are indexed by the family.
std::int32_t GetConversionClass(IMAGETYPE type, std::uint32_t bits_per_pixel);

// The rectangle of `width` x `height` pixels whose bottom-left pixel is (src_x, src_y) in `src`
// converted into `dst` at (dst_x, dst_y). Error diffusion and subdivision into 1-bit and 8-bit
// paletted images run over whole rows on the calling thread (false when nothing of the
// rectangle lies inside both images); every other conversion goes piece by piece through the
// tile walk, on as many tasks as the pool lends threads when it is large and the destination
// holds no palette (true when nothing lies inside both). `rs` (null: one made for the call) gives the
// render type, progress and colour context; its render type and colour context are as before
// when it returns. Neither image record is written (a grey image with a palette is read
// through a copy of its header that names it paletted).
bool ConvertImageRect(_tag_RS* rs, _rimage& dst, std::int32_t dst_x, std::int32_t dst_y, _rimage& src,
                      std::int32_t src_x, std::int32_t src_y, std::int32_t width, std::int32_t height);

}  // namespace rip
