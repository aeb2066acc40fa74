// Moving the lines of a shear pass between an image and line buffers, a band of neighbouring
// lines at a time, so that each tile under the band is locked once for all its lines.
#pragma once

#include <cstdint>
#include <vector>

#include "rip/color.h"
#include "rip/image.h"
#include "rip/pixels.h"

namespace rip::shear {

// The most neighbouring columns that move together.
inline constexpr std::int64_t kColumnBand = 16;
// The most neighbouring rows that move together.
inline constexpr std::int64_t kMostRowBand = 256;

// The pixel a solid tile stands for.
bool TileColorPixel(const CLR_COLORSPEC& spec, std::uint8_t* pixel);

inline bool Intersect(RRECT& r, const RRECT& other) { return RIPIntersectRRect(&r, &r, &other) != 0; }

// The working lines of one band: what was read, the sheared run and where it goes.
struct LineBuffers {
  std::vector<std::uint8_t> pixels, alpha, run, run_alpha;
  const std::uint8_t* out_pixels = nullptr;
  const std::uint8_t* out_alpha = nullptr;
  std::int64_t start = 0;
  std::int32_t count = 0;
};

// Reads n neighbouring lines of `length` pixels from (x, y) into each line's buffer `field`,
// from its pixel `first` on, a band of columns row by row across the band, a solid tile as its
// colour. Pixels outside the image keep their bytes.
std::int32_t TransferLines(std::vector<LineBuffers>& lines, std::int32_t n, std::int32_t first,
                           std::vector<std::uint8_t> LineBuffers::*field, _rimage& image, std::int32_t x,
                           std::int32_t y, std::int32_t length, bool horizontal);

// Writes each of n neighbouring lines' sheared runs (`field`, at the line's start, its count
// long) into line j0 + i of the image; a band of columns is written row by row across the band.
// The image holds `fill` (one pixel) wherever no line has been written, and every pixel belongs
// to one line: the pixels of these lines that their runs miss are written as `fill` where that
// spares the store filling a tile first. A one-colour tile that no run reaches stays so.
std::int32_t WriteLines(std::vector<LineBuffers>& lines, std::int32_t n,
                        const std::uint8_t* LineBuffers::*field, const std::uint8_t* fill, _rimage& image,
                        std::int32_t j0, bool horizontal);

// Sets `n` pixels of `b` bytes at `to` to `pixel`.
void FillPixels(std::uint8_t* to, const std::uint8_t* pixel, std::int64_t n, std::int64_t b);

}  // namespace rip::shear
