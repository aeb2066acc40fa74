// What the vector kernels of the filtered passes are given: the taps of every output sample,
// worked out once a pass (they are the same on every line of a pass without alpha), and the
// table of kernels of one processor path.
#pragma once

#include <cstdint>
#include <vector>

#include "core/cpu_features.h"
#include "resample/resample_passes.h"

namespace rip {

// How an output sample is made.
enum LaneSampleMode : std::int32_t {
  kLaneLeave = 0,     // no sample applies: the output stays as it is
  kLaneCopy = 1,      // one sample: the output is that sample
  kLaneSum = 2,       // the weighted sum of the taps over the weight sum
  kLanePlain = 3,     // left to the plain path (the kernels skip it)
  kLaneWide = 4,      // sums that may need the plain path's extended precision, or more
  kLaneExtended = 5,  // sums exact in the plain path's extended precision, perhaps not in double
};

struct LaneTap {
  std::int32_t index;  // sample position along the line, from the span's first sample
  float weight;
};

struct LaneSample {
  std::int32_t mode;
  std::int32_t alpha_mode;            // the filtered sums' mode where the weights are multiplied by alphas
  std::int32_t first_tap, tap_count;  // into the plan's taps; for a copy, the one tap
  float weight_sum;
  std::int64_t phase;      // the linear enlargement's f: its taps weigh d - f and f
  std::int32_t low, high;  // the filtered window, cut to the valid samples
};

inline constexpr std::int32_t kLaneRowValues = 32;

struct LanePlan {
  const LaneSample* samples;  // one an output sample
  const LaneTap* taps;
  std::int32_t lowest, highest;  // the positions the taps reach
  // Room for the widened pixels of a group of lines across the taps' positions: (highest -
  // lowest + 1) x kLaneRowValues doubles.
  void* rows;
};

// Lines run either across the samples (each line a row of pixels, out_step and in_step a
// pixel apart) or along them (lines are neighbouring pixels and a sample is a whole row of
// them). The filtered form sums in single precision through exact products; the area form in
// single precision throughout, as the plain passes do.
using LaneKernel = void (*)(const PassLines& lines, const LanePlan& plan);

// The cubic enlargement's fixed-point sum of four rows of `bytes` bytes:
// out[b] = clamp((w[0] rows[0][b] + ... + w[3] rows[3][b]) >> 6, 0, 255), the weights those of
// one phase of the cubic's fixed-point table.
using CubicRowsKernel = void (*)(std::uint8_t* out, const std::uint8_t* const rows[4],
                                 const std::int16_t w[4], std::int64_t bytes);

// One output of those sums along a line of pixels: the byte its four pixels start at, and the
// fixed-point weights of its phase as four signed bytes, the first lowest.
struct CubicTap {
  std::int64_t at;
  std::int32_t packed;
};
// The sums along one line of pixels of `channels` (1, 3 or 4) bytes: output k is made of the
// four pixels from in + taps[k].at and written at out + k x channels. Each output's sixteen
// bytes from in + taps[k].at must be readable.
using CubicLineKernel = void (*)(std::uint8_t* out, const std::uint8_t* in, const CubicTap* taps,
                                 std::int32_t count, std::int32_t channels);

// The linear enlargement of 8-bit channels, each output the exact quotient
// (2 num + d) / (2 d) of num = left x (d - f) + right x f, which is what the plain pass rounds
// its quotient to while d is at most kLinearExactMost (the proof is beside the lanes, in
// resample/simd/linear_lanes.h). The quotient is the truncation of num x reciprocal + bias.
inline constexpr std::int64_t kLinearExactMost = 8192;
struct LinearDivisor {
  std::int32_t d;
  float reciprocal;  // 1 / d in single precision
  float bias;        // 1 / 2 + 1 / (4 d) in single precision
};
inline LinearDivisor LinearDivisorOf(std::int32_t d) {
  return {d, 1.0f / static_cast<float>(d), static_cast<float>(0.5 + 0.25 / static_cast<double>(d))};
}

// The sums of two rows of `bytes` bytes, each weighted by its half of `weights`: left by the
// low 16 bits (d - f), right by the high 16 bits (f).
using LinearRowsKernel = void (*)(std::uint8_t* out, const std::uint8_t* left, const std::uint8_t* right,
                                  std::int32_t weights, std::int64_t bytes, const LinearDivisor& divisor);

// Eight output values of a line of packed pixels: the sixteen bytes from `at` hold both taps of
// each (fewer than sixteen are readable where `readable` says so), `order` picks each value's
// left and right byte, side by side, and `weights` are their d - f and f.
struct LinearGroup {
  std::int32_t at, readable;
  std::int8_t order[16];
  std::int16_t weights[16];
};
// The `values` values of one line (the last group may hold fewer than eight).
using LinearLineKernel = void (*)(std::uint8_t* out, const std::uint8_t* in, const LinearGroup* groups,
                                  std::int64_t values, const LinearDivisor& divisor);

// A pass a pixel at a time, its channels side by side in the lanes: for samples weighed by
// their own alpha, float channels, or sums beyond the other lanes' exact reach. `d` is the
// destination size along the line.
using PixelKernel = void (*)(const PassLines& lines, const LanePlan& plan, std::int64_t d);

// The linear enlargement of 8-bit channels weighed by their alphas, each output the exact
// rounded quotient of its integer sums, which is what the plain pass gives while d, divided
// with every phase by their common divisor `unit`, is at most kAlphaLinearMost (the proof is
// beside the lanes, in resample/simd/alpha_linear_lanes.h). `rows` holds two doubles for each
// value and each pixel of a line, and thirty-two more: the groups of pixels that the lanes
// across the lines build from the plan, kept with it. `made` tells which groups `rows` holds
// already (0 none), and is set to those it holds after the call. False (nothing done) where
// the lines are laid neither along nor across as the lanes need them.
inline constexpr std::int64_t kAlphaLinearMost = 128;
using AlphaLinearKernel = bool (*)(const PassLines& lines, const LanePlan& plan, std::int32_t d,
                                   std::int64_t unit, std::int32_t& made);

constexpr std::size_t GatheredAt(std::int32_t count) { return (std::size_t(count) + 31) / 32 * 32; }
constexpr std::size_t PixelLaneRoom(std::int32_t count, std::int32_t lowest, std::int32_t highest) {
  // Eight lines' alpha and up to four channels, single-precision lanes, at each position.
  return GatheredAt(count) +
         (highest >= lowest ? std::size_t(highest - lowest + 1) * 5 * 8 * sizeof(float) : 0);
}

// The area reduction of float pixels without alpha, lines side by side in the lanes, of a pass
// of d from s; `rows` holds sixteen floats for each position the taps reach and a byte a
// line after them (the pixel kernels' room holds that).
using AreaFloatsKernel = void (*)(const PassLines& lines, const LanePlan& plan, std::int64_t d,
                                  std::int64_t s);

// Indexed by layout class (the integer ones; every supported one for the pixel kernels).
struct ResampleLaneKernels {
  struct LaneRow {
    LaneKernel by_layout[kLayoutFloat];
  };
  struct PixelRow {
    PixelKernel by_layout[kLayoutUnsupported];
  };
  struct IntegerPixelRow {
    PixelKernel by_layout[kLayoutFloat];
  };
  struct AlphaLinearRow {
    AlphaLinearKernel by_layout[kLayoutFour16];  // the 8-bit layouts; null without AVX2
  };
  LaneRow filtered_across, filtered_along, area_across, area_along;
  CubicRowsKernel cubic_rows;
  CubicLineKernel cubic_line;  // null where the processor lacks a byte shuffle
  LinearRowsKernel linear_rows;
  LinearLineKernel linear_line;  // null where the processor lacks a byte shuffle
  // The filtered pixels mark in `rows` (a byte a sample) the samples left to the plain pass.
  PixelRow linear_pixels, area_pixels, filtered_pixels;
  AlphaLinearRow alpha_linear;
  // The filtered and the area pixels weighed by alphas, eight at a time along or across the
  // lines (else as the pixel kernels); null without AVX2. The filtered ones mark samples for the
  // plain pass as the filtered pixels do. `rows` holds PixelLaneRoom(count, lowest, highest)
  // bytes: a byte a sample, and from GatheredAt(count) the gathered lanes of eight lines.
  IntegerPixelRow filtered_alpha, area_alpha;
  // The filtered pass of float pixels without alpha; it leaves single taps to the plain pass.
  LaneKernel filtered_floats;
  PixelKernel linear_floats;  // the linear enlargement of float pixels without alpha
  AreaFloatsKernel area_floats;
};

// What a pass's taps depend on: blocks in one column (or one row) of blocks share them.
struct PassPlanKey {
  std::int64_t first_out, first_span;
  std::int32_t count, valid_low, valid_high, layout;
  ResampleWeightFn weight;  // null for the area pass
  float scale, support;
  std::int64_t d, s;
  bool enlarge = false;  // the linear enlargement's taps rather than the area pass's
  bool operator==(const PassPlanKey&) const = default;
};

struct PassPlan {
  PassPlanKey key;
  std::vector<LaneSample> samples;
  std::vector<LaneTap> taps;
  std::vector<LinearGroup> groups;  // the 8-bit linear enlargement's along a line
  // The 8-bit linear enlargement with alpha's: the common divisor of d and every phase (0 until
  // worked out), and its groups of pixels across the lines, of the kind `alpha_made` says.
  std::int64_t alpha_unit = 0;
  std::vector<double> alpha_rows;
  std::int32_t alpha_made = 0;
  std::int32_t lowest = 0, highest = -1;  // the positions the sums reach
};

struct PassWorkspace {
  std::vector<PassPlan> plans;  // the latest few
  std::vector<double> rows;
};

// The kernels of the baseline processor and of the AVX2 unit, made in resample/simd/; the
// dispatch records hold them.
extern const ResampleLaneKernels kResampleLanesSse2;
extern const ResampleLaneKernels kResampleLanesAvx2;

// The kernels of a processor path; null for the plain one.
const ResampleLaneKernels* ResampleLanesFor(SimdLevel level) noexcept;

// The two passes on the given kernels (null: the plain road), whatever the processor path in
// force: what tests hold each path to.
void ResamplePassFilteredOn(const ResampleLaneKernels* lanes, const PassLines& p, float scale,
                            ResampleWeightFn weight, float support, PassWorkspace* workspace) noexcept;
void ResamplePassAreaReduceOn(const ResampleLaneKernels* lanes, const PassLines& p, std::int64_t d,
                              std::int64_t s, PassWorkspace* workspace) noexcept;
void ResamplePassLinearEnlargeOn(const ResampleLaneKernels* lanes, const PassLines& p, std::int64_t d,
                                 std::int64_t s, PassWorkspace* workspace) noexcept;

}  // namespace rip
