// The part of counting RGB pixels that runs in lanes: a stretch of a row split into planes of
// luminance, red, green and blue bytes, by a plain loop that the compiler runs thirty-two pixels
// a step in the AVX2 unit (without AVX2 the three-byte pixels do not split well in lanes, and
// the counting reads the pixels themselves). The loop and the luminance have internal linkage,
// so that the linker never hands one unit's code to the other; only the AVX2 unit's table
// leaves it.
#pragma once

#include <cstdint>

namespace rip {

// Rows are split this many pixels at a time; the planes hold that many bytes each.
inline constexpr std::int32_t kRgbStretch = 256;

struct RgbPlanes {
  alignas(32) std::uint8_t luminance[kRgbStretch];
  alignas(32) std::uint8_t red[kRgbStretch];
  alignas(32) std::uint8_t green[kRgbStretch];
  alignas(32) std::uint8_t blue[kRgbStretch];
};

// `count` pixels (at most kRgbStretch) of bytes B, G, R into the planes.
using SplitRgbFn = void (*)(const std::uint8_t* bgr, std::int32_t count, RgbPlanes& planes);

struct HistogramLanes {
  SplitRgbFn split_rgb;
};

// Read only where the processor has AVX2.
extern const HistogramLanes kAvx2HistogramLanes;

namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

// The luminance of an RGB pixel, as the histogram counts it.
constexpr std::uint32_t RgbLuminance(std::uint32_t b, std::uint32_t g, std::uint32_t r) {
  return (77 * r + 150 * g + 29 * b) >> 8;
}

inline void SplitRgb(const std::uint8_t* bgr, std::int32_t count, RgbPlanes& planes) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t b = bgr[3 * i], g = bgr[3 * i + 1], r = bgr[3 * i + 2];
    planes.luminance[i] = std::uint8_t(RgbLuminance(b, g, r));
    planes.red[i] = r;
    planes.green[i] = g;
    planes.blue[i] = b;
  }
}

}  // namespace
}  // namespace rip
