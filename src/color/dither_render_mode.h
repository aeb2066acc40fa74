// The dither render mode: the tables that reduce colours for one palette or device kind, made
// once and read by the dither row kernels on every pixel. The display keeps one for its
// device; the reductions into 1-bit and paletted images make one for a call.
#pragma once

#include <cstdint>

#include "rip/palette.h"

// A fixed ordered-dither matrix: `side` x `side` thresholds of 0 to `levels`, row by row.
struct ORDEREDDITHER {
  std::int32_t side;
  std::int32_t levels;
  const std::uint8_t* matrix;
};

// The mode and its tables, in the same block as the header (or, for the fixed matrices, a
// descriptor that lives for the process).
struct DITHERRENDERMODE {
  std::int32_t mode;
  const void* data;
};

namespace rip {

// What the tables serve.
enum class DitherOutput : std::int32_t { kBits = 0, kPaletted = 1, kDirect = 2 };

// The largest dither intensity, in percent; larger ones count as this, so that no table or
// error sum can overflow.
inline constexpr std::uint32_t kMaxDitherIntensity = 1000;
inline std::int32_t ClampIntensity(std::uint32_t intensity) {
  return static_cast<std::int32_t>(intensity < kMaxDitherIntensity ? intensity : kMaxDitherIntensity);
}

// The standard recursive 8 x 8 ordered matrix, values 0 to 63, [row][column].
using BayerMatrix = std::uint8_t[8][8];
const BayerMatrix& Bayer8() noexcept;

// The fixed descriptors: the 8 x 8 and 16 x 16 clustered dots and the 8 x 8 ordered matrix.
const ORDEREDDITHER& ClusteredDot8Dither() noexcept;
const ORDEREDDITHER& ClusteredDot16Dither() noexcept;
const ORDEREDDITHER& Bayer8Dither() noexcept;

// A new render mode of `mode` (1 to 6) for `output`, with tables for `palette`; null for a mode
// or kind out of range, a combination without tables (modes 4 and 5 only serve 1-bit output,
// mode 6 no direct colour, mode 3 paletted output only with a palette), or no memory.
DITHERRENDERMODE* CreateDitherRenderMode(std::int32_t mode, const RPALETTE* palette, std::int32_t kind,
                                         std::uint32_t intensity) noexcept;
// Frees it; false for null.
bool DestroyDitherRenderMode(DITHERRENDERMODE* mode) noexcept;

// Views of the tables; each is valid only for the modes and kinds that made it.
// Cube index tables (modes 1 and 2, paletted, 236 colours): [0][v] 36 (v div 43), [1][v]
// 6 (v div 43), [2][v] v div 43, [3][v] the palette's entry nearest to grey v.
using CubeIndexTables = std::uint8_t[4][256];
const CubeIndexTables& CubeTables(const DITHERRENDERMODE& mode) noexcept;
// Ordered cube levels (mode 3, paletted, 236 colours) and ordered direct values (mode 3,
// direct colour): [row][column][value].
using OrderedTables = std::uint8_t[8][8][256];
const OrderedTables& OrderedCube(const DITHERRENDERMODE& mode) noexcept;
const OrderedTables& OrderedDirect(const DITHERRENDERMODE& mode) noexcept;
// For each entry of a palette of its own (mode 3, paletted), the nearest entry of another
// colour, or the entry itself when every other entry has its colour.
using AlternativeTable = std::uint8_t[256];
const AlternativeTable& AlternativeEntries(const DITHERRENDERMODE& mode) noexcept;
// The ordered-dither matrix (modes 3 to 6 for 1-bit output, mode 6 for paletted output).
const ORDEREDDITHER& OrderedDescriptor(const DITHERRENDERMODE& mode) noexcept;

// The grey of entry `index` of the 236 display colours, by the weights 3, 6 and 1: the cube's
// entries from their levels, the 20 greys as they are.
int DisplayPaletteEntryLuminance(int index) noexcept;

// A zeroed error row for error-diffusion kernels of rows of `width` pixels: 3 width + 12
// values, freed with rip::Free. Null when it cannot be allocated.
std::int16_t* CreateDitherErrorBuffer(std::int32_t width) noexcept;

}  // namespace rip
