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

// The windows of an exact area reduction of s source samples onto d outputs, output after
// output along a line: output i covers [first, last], cut to the valid samples, and weighs
// each sample by the d-th parts of it that the output covers. The plain pass and the vector
// road's plan both walk it, so their taps agree.
struct AreaWindow {
  std::int64_t first, last;
  std::int64_t first_rem, last_rem;  // d-th parts before the window's first sample, of its last
  bool raised;                       // the first sample was cut up to the valid ones
  std::int64_t Weight(std::int64_t j, std::int64_t d) const {
    if (j == first) return raised ? (first == last ? last_rem : d) : d - first_rem;
    return j == last ? last_rem : d;
  }
};
class AreaWalk {
 public:
  AreaWalk(const PassLines& p, std::int64_t d, std::int64_t s)
      : d_(d), q_(s / d), r_(s % d), low_(p.valid_low), high_(p.valid_high) {
    const std::int64_t t = p.first_out * s;
    index_ = t / d - p.first_span, rem_ = t % d;
  }
  // The window of the next output.
  AreaWindow Next() {
    if (rem_ == d_) ++index_, rem_ = 0;
    std::int64_t end = index_ + q_, end_rem = rem_ + r_;
    if (end_rem > d_) ++end, end_rem -= d_;
    if (end_rem == 0) --end, end_rem = d_;
    AreaWindow w{index_, end, rem_, end_rem, false};
    if (w.first < low_) w.first = low_, w.raised = true;
    if (w.last > high_) w.last = high_;
    index_ = w.last, rem_ = end_rem;
    return w;
  }

 private:
  std::int64_t d_, q_, r_, low_, high_;
  std::int64_t index_, rem_;
};

// The two taps of a centre-aligned linear enlargement of s source samples onto d outputs,
// output after output along a line: left and right, cut to the valid samples, weighed d - phase
// and phase over d.
struct LinearTaps {
  std::int64_t left, right, phase;
};
class LinearWalk {
 public:
  LinearWalk(const PassLines& p, std::int64_t d, std::int64_t s)
      : d_(d), s_(s), low_(p.valid_low), high_(p.valid_high) {
    const std::int64_t n = p.first_out * s + (d + s) / 2;
    left_ = n / d - p.first_span - 1, f_ = n % d;
    if (f_ < 0) f_ += d, --left_;
  }
  // The taps of the next output.
  LinearTaps Next() {
    const LinearTaps taps{std::clamp(left_, low_, high_), std::clamp(left_ + 1, low_, high_), f_};
    f_ += s_;
    if (f_ >= d_) f_ -= d_, ++left_;
    return taps;
  }

 private:
  std::int64_t d_, s_, low_, high_;
  std::int64_t left_, f_;
};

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
