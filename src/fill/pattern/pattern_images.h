// The images a pattern fill draws with: tile images of a type, resampled patterns, patterns
// converted for a target, and mirrored copies.
#pragma once

#include <cstdint>

#include "core/handles.h"
#include "rip/image.h"

namespace rip {

// The largest side of a tile image.
constexpr std::int32_t kMaxTileSide = 30000;

// A new tiled image, black, of `type`; a paletted one (8 bits) refers to `palette` when
// `keep_palette`, else owns a copy of it. Null for a side outside 1 ... kMaxTileSide, a
// paletted type without a palette, or no memory.
ImageHandle CreateTileImageOfType(IMAGETYPE type, std::int64_t width, std::int64_t height, RPALETTE* palette,
                                  bool keep_palette, WAppColorInfo* color_info);
// The same with the type and palette of `like`.
ImageHandle CreatePatternTileImage(const _rimage& like, std::int64_t width, std::int64_t height,
                                   bool keep_palette, WAppColorInfo* color_info);

// `image` stretched to width x height: smoothly (1-bit becoming grey and paletted RGB), and
// with `two_step` a reduction by more than 8 first reduced to four times the size by the
// nearest pixel.
ImageHandle ResamplePatternImage(_rimage& image, std::int32_t width, std::int32_t height, bool smooth,
                                 bool two_step, WAppColorInfo* color_info);

// The same type, and for paletted images the same palette record and depth.
bool IsImageCompatible(const _rimage& a, const _rimage& b);

// `image` converted into the type and palette of `like`; a 1-bit target from a grey or soft
// mask image by `threshold` when it lies in 0 ... 255.
ImageHandle ConvertTileImageLike(const _rimage& like, _rimage& image, bool keep_palette,
                                 WAppColorInfo* color_info, std::int32_t threshold);
ImageHandle ConvertTileImage(IMAGETYPE type, RPALETTE* palette, bool keep_palette, _rimage& image,
                             WAppColorInfo* color_info, std::int32_t threshold);

// A copy of the pattern mirrored left to right and/or turned upside down.
ImageHandle CreateMirroredCopy(_rimage& pattern, bool mirror, bool flip);

// A render state of the library's defaults that converts colours through `color_info`.
RenderStateHandle ScratchRenderState(WAppColorInfo* color_info);

}  // namespace rip
