// The direct dithered conversions: error diffusion and subdivision over a whole rectangle at
// once, on the calling thread, because the error travels from pixel to pixel and row to row
// across tile borders. Each takes the rectangle's bottom-left corner in both images (already
// clipped to both) and answers true on success, false on failure: a buffer or palette lookup that
// cannot be had, a row outside an image, a failed tile lock, or a stop asked by the progress
// callback (the rows before it stay written). Rows run from the bottom of the rectangle up.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

using DITHERCONVERTER = bool (*)(_tag_RS* rs, _rimage* dst, std::int32_t dst_x, std::int32_t dst_y,
                                 std::int32_t width, std::int32_t height, _rimage* src, std::int32_t src_x,
                                 std::int32_t src_y);

#define RIP_DITHER_CONVERTER(name)                                                                 \
  bool name(_tag_RS* rs, _rimage* dst, std::int32_t dst_x, std::int32_t dst_y, std::int32_t width, \
            std::int32_t height, _rimage* src, std::int32_t src_x, std::int32_t src_y) noexcept

// Floyd-Steinberg. Into 1 bit every row runs left to right; into 8-bit palette indices the rows
// alternate direction and each pixel takes the destination's nearest entry.
RIP_DITHER_CONVERTER(DitherConvertRgbToBWFloyd);
RIP_DITHER_CONVERTER(DitherConvertPalettedToBWFloyd);
RIP_DITHER_CONVERTER(DitherConvertGrayToBWFloyd);
RIP_DITHER_CONVERTER(DitherConvertRgbToPalettedFloyd);
RIP_DITHER_CONVERTER(DitherConvertPalettedToPalettedFloyd);
RIP_DITHER_CONVERTER(DitherConvertGrayToPalettedFloyd);

// Stucki and Jarvis-Judice-Ninke: twelve neighbours over the current and the two rows before.
// Into 1 bit the threshold is jittered by up to 12 either way from the thread's generator.
RIP_DITHER_CONVERTER(DitherConvertGrayToBWStucki);
RIP_DITHER_CONVERTER(DitherConvertGrayToBWJarvis);
RIP_DITHER_CONVERTER(DitherConvertRgbToPalettedStucki);
RIP_DITHER_CONVERTER(DitherConvertRgbToPalettedJarvis);

// Floyd-Steinberg from CMYK into 1 bit: each row becomes RGB through the render state's colour
// context (its CMYK-to-RGB transform, whatever mode the render state names); false without one.
RIP_DITHER_CONVERTER(DitherConvertCmykToBWFloyd);

// Subdivision into 1 bit: each block of the rectangle within one source tile gets as many white
// pixels as its brightness asks for, shared down a tree of halvings in proportion to the
// halves' brightness. The intensity is the rounding bias of every share (0.5 at 100 percent).
// Needs a render state.
RIP_DITHER_CONVERTER(DitherConvertGrayToBWSubdivide);

// Through a temporary image: the source converted into grey or RGB first (without dither),
// then the direct conversion of that type.
RIP_DITHER_CONVERTER(DitherConvertViaGrayToBWFloyd);
RIP_DITHER_CONVERTER(DitherConvertViaRgbToPalettedFloyd);
RIP_DITHER_CONVERTER(DitherConvertViaGrayToBWStucki);
RIP_DITHER_CONVERTER(DitherConvertViaGrayToBWJarvis);
RIP_DITHER_CONVERTER(DitherConvertViaRgbToPalettedStucki);
RIP_DITHER_CONVERTER(DitherConvertViaRgbToPalettedJarvis);
RIP_DITHER_CONVERTER(DitherConvertViaGrayToBWSubdivide);

// The direct conversion for a render type (error diffusion or subdivision) from the source's
// family into the destination's (1-bit or 8-bit paletted; a paletted image of fewer bits has
// none either way); null where there is none and the conversion takes the general road.
DITHERCONVERTER FindDitherConverter(RENDERTYPE type, const _rimage& src, const _rimage& dst) noexcept;

}  // namespace rip
