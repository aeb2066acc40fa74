// The filters of filtered resampling, the pixel layouts they work on, and the weighted
// average of a run of samples along one axis that both the resample engine and the
// whole-image resampling are built from.
#pragma once

#include <cstdint>

#include "rip/image.h"

namespace rip {

// The weight of a sample `x` away from the output sample's centre, x already divided by the
// scale.
using ResampleWeightFn = long double (*)(float x);

long double BoxWeight(float x);
long double TriangleWeight(float x);
// Keys' cubic convolution with a = -0.5: its side lobes are negative.
long double CubicWeight(float x);

// The filter codes.
inline constexpr std::int32_t kFilterBox = 1;
inline constexpr std::int32_t kFilterTriangle = 2;
inline constexpr std::int32_t kFilterTriangleToo = 3;
inline constexpr std::int32_t kFilterCubic = 4;

// Result codes of the resampling.
inline constexpr std::int32_t kResampleOk = 0;
inline constexpr std::int32_t kResampleEmptyWindow = 2;
inline constexpr std::int32_t kResampleNoMemory = 5;
inline constexpr std::int32_t kResampleBadArgument = 6;

// 0 with the filter's support radius and weight stored, or 6 for an unknown code (nothing
// stored).
std::int32_t ResampleFilterFromCode(std::int32_t code, float* support, ResampleWeightFn* weight) noexcept;

// How the channels of a pixel lie, channels in memory order.
enum ResampleLayout : std::int32_t {
  kLayoutFour8 = 0,
  kLayoutThree8 = 1,
  kLayoutOne8 = 2,
  kLayoutFour16 = 3,
  kLayoutThree16 = 4,
  kLayoutOne16 = 5,
  kLayoutFloat = 6,
  kLayoutUnsupported = 7,
};
std::int32_t ResampleLayoutFromImageType(std::int32_t type) noexcept;
constexpr bool ResampleLayoutIs8Bit(std::int32_t layout) { return layout >= 0 && layout < kLayoutFour16; }
// Bytes of one pixel of a layout; 0 for the unsupported one.
std::int32_t ResampleLayoutBytes(std::int32_t layout) noexcept;
// Channels of a layout and bytes of one channel (4 for the float one); 0 for the unsupported one.
std::int32_t ResampleLayoutChannels(std::int32_t layout) noexcept;
std::int32_t ResampleLayoutChannelBytes(std::int32_t layout) noexcept;
// Channel c of the pixel at p.
float ReadResampleChannel(const std::uint8_t* p, int c, std::int32_t layout) noexcept;
// Writes channel c: integers as truncate(value + 0.5) (truncate(value) without `round`), clamped to the
// channel's range when `clamp`; floats as they are.
void StoreResampleChannel(std::uint8_t* p, int c, float value, std::int32_t layout, bool clamp,
                          bool round) noexcept;

// One line of samples: sample i (first <= i <= last) at `in` + (i - first) x in_step, its
// alpha byte (when `in_alpha` is given) at in_alpha + (i - first) x alpha_step. Samples
// outside [valid_low, valid_high] count as transparent, and are only told apart when an
// alpha line is given.
struct FilterLine {
  const std::uint8_t* in;
  std::int32_t in_step;
  const std::uint8_t* in_alpha;
  std::int32_t alpha_step;
  std::int32_t first, last;
  std::int32_t valid_low, valid_high;
};

// Writes the filtered average of the line at `centre` into `out` (one pixel of the layout)
// and, when both an alpha line and `out_alpha` are given, the filtered alpha. The colour is
// weighted by alpha over the valid, opaque samples; the alpha by the weights over the whole
// run. Where no weight applies the pixel is the plain average of the valid samples (0 when
// none is valid), never left as it was; samples that are not valid are never read. False for
// an unsupported layout.
bool FilterSample1D(std::uint8_t* out, std::uint8_t* out_alpha, const FilterLine& line,
                    ResampleWeightFn weight, float centre, float inverse_scale, std::int32_t layout) noexcept;

}  // namespace rip
