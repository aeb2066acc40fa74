// Palette helpers shared by the converters, the dither kernels and the display: the
// standard palettes, comparison, and the small colour-to-index functions.
#pragma once

#include <array>
#include <cstdint>

#include "rip/color.h"
#include "rip/color_info.h"
#include "rip/palette.h"

namespace rip {

inline constexpr int kDisplayPaletteEntries = 236;
inline constexpr int kStandard16Entries = 16;

// The 236 display colours: entry 36 r + 6 g + b of the cube holds (51 r, 51 g, 51 b), and entry
// 216 + k the grey 255 k / 19, truncated.
const std::array<RPALETTEENTRY, kDisplayPaletteEntries>& DisplayPaletteEntries() noexcept;
// The 16 standard colours: index bit 0 red, bit 1 green, bit 2 blue, at level 128 below 8
// and 255 from 9 on; index 8 is silver (192, 192, 192).
const std::array<RPALETTEENTRY, kStandard16Entries>& Standard16Entries() noexcept;

// True when both are one palette (both null included), or both have the same count and the
// same entries; the types are not compared.
bool PalettesEqual(const RPALETTE* a, const RPALETTE* b) noexcept;

// The entry nearest to the grey `level`; a tie keeps the lower index. 0 for an empty palette.
int FindNearestGrayPaletteIndex(const RPALETTE& palette, int level) noexcept;

// Fills 511 entries around `middle`: middle[d] = d * d for d = -255 ... 255.
void BuildSquaresTable(std::uint32_t* middle) noexcept;

// The nearest of the 16 standard colours, choosing between a dark candidate (levels 0 and
// 128), a bright one (0 and 255) and silver; a colour with every channel below 128 never
// takes a bright one, so that index 8 always means silver.
int FindNearest16ColorIndex(int red, int green, int blue) noexcept;
// The same answer, with squares read from a table built by BuildSquaresTable.
int FindNearest16ColorIndexByTable(const std::uint32_t* squares, int red, int green, int blue) noexcept;

// The index of (red, green, blue) in the 236 display colours: greys go to the nearest of
// the 20 greys (or the cube's black and white), other colours to the nearest cube level.
int MapRGBToSystemPaletteIndex(int red, int green, int blue) noexcept;

// `in` as an RGB specification: a palette index takes its entry's colour (an index beyond the
// palette's count reads entry 0), RGB is copied, any other model goes through the colour layer
// under `color_info`, else the calling thread's default context. False, `out` untouched, when
// a palette index has no palette or another model has no context. `out` may be `in`.
bool ColorSpecToRGBSpec(CLR_COLORSPEC& out, const RPALETTE* palette, const CLR_COLORSPEC& in,
                        WAppColorInfo* color_info) noexcept;
// `in` as a palette-index specification of `palette`: an index is kept (0 beyond the count), any
// other colour takes its nearest entry. False when there is no palette, or no context for a
// model that needs one; the index is then 0.
bool ColorSpecToPaletteIndexSpec(CLR_COLORSPEC& out, RPALETTE* palette, const CLR_COLORSPEC& in,
                                 WAppColorInfo* color_info) noexcept;

}  // namespace rip
