// Colours for images: a colour specification in the form that an image's pixels take.
#pragma once

#include <cstdint>

#include "rip/color.h"
#include "rip/color_info.h"
#include "rip/image.h"

namespace rip {

// The colour model an image type's pixels hold; kColorModelNone where none does.
COLORMODEL ColorModelOfType(std::int32_t type);
// `in` in the colour model of the image (RGB for a paletted image); false for a palette
// index or when no colour context is at hand for a conversion.
bool ConvertToImageModel(WAppColorInfo* info, CLR_COLORSPEC& out, const _rimage& image,
                         const CLR_COLORSPEC& in);
// `in` as the image's pixels take it: a paletted image gets the index of the nearest entry
// (an index is kept, or 0 beyond the palette); type 13 takes nothing and answers true.
bool ConvertColorSpecForImage(WAppColorInfo* info, CLR_COLORSPEC& out, const _rimage& image,
                              const CLR_COLORSPEC& in);
// A specification of the library's own writing: {model, format, zeros}.
CLR_COLORSPEC MakeColorSpec(COLORMODEL model);

}  // namespace rip
