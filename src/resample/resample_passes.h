// One pass of the filtered resampling: many lines of samples (rows, or columns when the row
// stride is given as the step) reduced or enlarged along the line.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/saturate.h"
#include "resample/filters.h"

namespace rip {

struct PassLines {
  std::uint8_t* out;
  std::int64_t out_line_stride, out_step;
  const std::uint8_t* in;
  std::int64_t in_line_stride, in_step;
  std::uint8_t* out_alpha;  // null: no output alpha
  std::int64_t out_alpha_line_stride, out_alpha_step;
  const std::uint8_t* in_alpha;  // null: no source alpha
  std::int64_t in_alpha_line_stride, in_alpha_step;
  std::int32_t count;  // output samples a line
  std::int32_t lines;
  std::int64_t first_out;              // the first output's position from the destination rectangle's edge
  std::int64_t first_span;             // the span's first sample from the source rectangle's edge
  std::int32_t valid_low, valid_high;  // samples that may be read, from the span's first
  std::int32_t layout;
};

// The samples that output i of a filtered pass weighs about `centre`, cut to the valid ones
// (none where low > high), for a filter reaching `radius` source samples either side.
struct FilteredWindow {
  float centre;
  std::int32_t low, high;
};
inline FilteredWindow FilteredWindowOf(const PassLines& p, std::int32_t i, float scale, float radius) {
  const float c = static_cast<float>(i + p.first_out) * scale - static_cast<float>(p.first_span);
  std::int32_t lo = CeilToInt(static_cast<double>(c - radius)),
               hi = FloorToInt(static_cast<double>(c + radius));
  if (lo > hi) lo = hi;
  return {c, std::max(lo, p.valid_low), std::min(hi, p.valid_high)};
}

// Whether a filtered pass writes every output sample: each window holds a valid sample.
bool FilteredPassReachesAll(const PassLines& p, float scale, float support) noexcept;

// Room the vector road keeps from pass to pass, so that a call allocates once.
struct PassWorkspace;

// The filter of `weight` and `support` at `scale` source samples per output sample.
void ResamplePassFiltered(const PassLines& p, float scale, ResampleWeightFn weight, float support,
                          PassWorkspace* workspace = nullptr) noexcept;
// Exact area averages for D < S.
void ResamplePassAreaReduce(const PassLines& p, std::int64_t d, std::int64_t s,
                            PassWorkspace* workspace = nullptr) noexcept;
// Centre-aligned linear interpolation for D > S.
void ResamplePassLinearEnlarge(const PassLines& p, std::int64_t d, std::int64_t s,
                               PassWorkspace* workspace = nullptr) noexcept;

// The plain forms, one sample at a time: the reference that the vector paths above give the
// bytes of, and what they fall back on (for alpha, the float layout, or a processor without
// vectors).
void ResamplePassFilteredPlain(const PassLines& p, float scale, ResampleWeightFn weight,
                               float support) noexcept;
void ResamplePassAreaReducePlain(const PassLines& p, std::int64_t d, std::int64_t s) noexcept;
void ResamplePassLinearEnlargePlain(const PassLines& p, std::int64_t d, std::int64_t s) noexcept;

namespace testing {
// Whether RIPResample may run its column pass straight into the destination's tiles (it may
// unless a test says otherwise); without, every block goes through a copy, the road that the
// tiles' bytes are held to.
void SetResampleIntoImage(bool allowed) noexcept;
}  // namespace testing

}  // namespace rip
