// Palette optimisation: the colours that best stand for the pixels of a PALETTESOURCE, by median
// cut or popularity over a 15-bit histogram, or by an octree of the colours. Each writes at most
// `count` entries (blue, green, red) and answers how many it wrote, 0 for failure or no pixels.
// Counts, sums and weights are 64-bit, so no number of pixels can wrap them around.
#pragma once

#include <cstdint>

#include "rip/color.h"
#include "rip/palette.h"

namespace rip {

// Median cut: boxes of the histogram split at the median of their longest channel, each box's
// mean colour an entry, brightest first.
std::int32_t OptimizePaletteMedianCut(PALETTESOURCE& source, RPALETTEENTRY* entries,
                                      std::int32_t count) noexcept;
// The `count` most frequent histogram cells; a tie goes to the lower cell.
std::int32_t OptimizePalettePopularity(PALETTESOURCE& source, RPALETTEENTRY* entries,
                                       std::int32_t count) noexcept;

// How the octree weighs pixels by their distance from a centre colour in Lab: a pixel at the
// centre counts `boost` times, one outside the ellipsoid of half-axes sqrt(divisor) counts
// once; boost 1 weighs every pixel once.
struct OctreeWeighting {
  std::int32_t boost = 1;
  CLR_COLORSPEC centre{};
  std::int32_t divisors[3] = {100, 100, 100};  // for the L, a and b differences
};

// The octree's colours: the tree pruned by weight to a few more than `count`, the closest of
// the rest merged down to `count`, each entry the mean of its pixels, in the tree's order.
std::int32_t OptimizePaletteOctree(PALETTESOURCE& source, RPALETTEENTRY* entries, std::int32_t count,
                                   const OctreeWeighting& weighting) noexcept;
// The same with every pixel weighed once.
std::int32_t OptimizePaletteOctreeDefault(PALETTESOURCE& source, RPALETTEENTRY* entries,
                                          std::int32_t count) noexcept;

// CIE XYZ of an RGB colour with channels 0 to 1, and CIE Lab of XYZ (white point D65).
void ConvertRgbToXyz(double r, double g, double b, double& x, double& y, double& z) noexcept;
void ConvertXyzToLab(double x, double y, double z, double& l, double& a, double& b) noexcept;

}  // namespace rip
