// The per-line kernels of a shear pass: the two-tap filter and the exact area weights, with the
// channel layout they work in.
#pragma once

#include <cstdint>
#include <vector>

#include "rip/image.h"

namespace rip::shear {

inline constexpr std::int32_t kCoverageSteps = 256;

// Channels of a pixel and the bytes of each, for the types a shear takes; channels 0 refuses.
struct ChannelLayout {
  std::int32_t channels = 0;
  std::int32_t bytes = 1;
  std::int32_t PixelBytes() const { return channels * bytes; }
};

// The layout of `type`, channels 0 for a type a shear does not take.
ChannelLayout LayoutOf(IMAGETYPE type);

// The two-tap filter of one line, in place: `pixels` and `alpha` hold a transparent margin
// pixel, the L line pixels and another margin pixel; output pixel o (0 .. L) takes f/255 of
// buffer pixel o and the rest of buffer pixel o + 1.
void TwoTapLine(std::uint8_t* pixels, std::uint8_t* alpha, std::int32_t length, std::uint32_t f,
                const ChannelLayout& layout);

// The area weights of one line and the output run they give.
struct AreaRun {
  std::int64_t first = 0;
  std::int32_t count = 0;
};

AreaRun AreaWeightedLine(const std::uint8_t* pixels, const std::uint8_t* alpha, std::int32_t length,
                         double s0, double m0, double m1, const double* table, std::vector<double>& weights,
                         std::uint8_t* run, std::uint8_t* run_alpha, const ChannelLayout& layout);

}  // namespace rip::shear
