// The filtered passes' vector road: the taps of every output sample are worked out once a
// pass, exactly as the plain passes work them out on each line, and one kernel of the
// processor's path runs them over all lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <vector>

#include "core/cpu_features.h"
#include "core/saturate.h"
#include "platform/processor.h"
#include "resample/resample_lane_table.h"
#include "resample/resample_passes.h"

namespace rip {
namespace {

// Plans kept in a workspace; more blocks in a row than this build theirs anew.
constexpr std::size_t kKeptPlans = 64;

// The plan of `key` in the workspace, and whether it still has to be built.
PassPlan& PlanFor(PassWorkspace& w, const PassPlanKey& key, bool& built) {
  for (PassPlan& plan : w.plans) {
    if (plan.key == key) {
      built = true;
      return plan;
    }
  }
  if (w.plans.size() >= kKeptPlans) w.plans.clear();
  w.plans.emplace_back();
  w.plans.back().key = key;
  built = false;
  return w.plans.back();
}

// The positions the sums reach (none when every sample is a copy or left).
void FindReach(PassPlan& plan) {
  plan.lowest = 0, plan.highest = -1;
  for (const LaneSample& s : plan.samples) {
    if (s.mode != kLaneSum && s.mode != kLaneWide && s.mode != kLaneExtended) continue;
    for (std::int32_t k = s.first_tap; k < s.first_tap + s.tap_count; ++k) {
      const std::int32_t at = plan.taps[std::size_t(k)].index;
      if (plan.highest < plan.lowest) plan.lowest = plan.highest = at;
      plan.lowest = std::min(plan.lowest, at), plan.highest = std::max(plan.highest, at);
    }
  }
}

// The kernels' view of a plan, with room to widen a group of lines of its positions.
LanePlan View(PassPlan& plan, PassWorkspace& w) {
  // At least one row, so that a pass without positions is still handed a real address.
  const std::size_t room = std::size_t(std::max(plan.highest - plan.lowest + 1, 1)) * kLaneRowValues;
  if (w.rows.size() < room) w.rows.resize(room);
  return LanePlan{plan.samples.data(), plan.taps.data(), plan.lowest, plan.highest, w.rows.data()};
}

// The kernels for a pass, or null where it takes the plain road.
const ResampleLaneKernels* LaneKernels(const ResampleLaneKernels* kernels, const PassLines& p) {
  if (p.in_alpha || p.out_alpha || p.layout < 0 || p.layout >= kLayoutFloat || p.count < 1) return nullptr;
  return kernels;
}

// Whether the pixel lanes take a pass the other lanes leave.
bool PixelLanesTake(const ResampleLaneKernels* lanes, const PassLines& p) {
  return lanes && p.count >= 1 && p.layout >= 0 && p.layout < kLayoutUnsupported;
}

// Lines that are neighbouring pixels on both sides run along the samples.
bool RunsAlong(const PassLines& p) {
  const std::int64_t bytes = ResampleLayoutBytes(p.layout);
  return p.in_line_stride == bytes && p.out_line_stride == bytes;
}

// How exactly the running sums of the taps can be carried. Each product of a weight and an
// integer channel is a multiple of the smallest weight's unit in the last place, and so is
// every running sum (rounding a multiple of that unit to single precision keeps it one); a sum
// is exact in a format of p bits when its magnitude, bounded by the largest channel times the
// sum of the weights' magnitudes (with room for the single-precision roundings), stays within
// 2^p such units. Exact in double: the lanes' double sums round to what the plain path's
// extended sums round to. Exact in extended precision: the plain path rounds each exact sum once
// to single precision, as a fused multiply-add does. Samples weighed by their alpha: each weight
// times an alpha, rounded to single precision, is still a multiple of the weight's unit, and
// at most `alpha` times as large.
std::int32_t SumMode(const LaneTap* taps, int count, std::int32_t layout, long double alpha = 1) {
  const long double largest = (ResampleLayoutChannelBytes(layout) == 1 ? 255.0L : 65535.0L) * alpha;
  long double magnitude = 0;
  int lowest_exponent = 0;
  for (int k = 0; k < count; ++k) {
    int exponent = 0;
    std::frexp(taps[k].weight, &exponent);
    lowest_exponent = k == 0 ? exponent : std::min(lowest_exponent, exponent);
    magnitude += std::fabs(static_cast<long double>(taps[k].weight));
  }
  const long double bound = largest * magnitude * (1 + count * 0x1p-23L);
  const int unit = lowest_exponent - std::numeric_limits<float>::digits;
  if (bound <= std::ldexp(1.0L, std::numeric_limits<double>::digits + unit)) return kLaneSum;
  if (bound <= std::ldexp(1.0L, std::numeric_limits<long double>::digits + unit)) return kLaneExtended;
  return kLaneWide;
}

void BuildFilteredPlan(const PassLines& p, float scale, ResampleWeightFn weight, float support,
                       PassPlan& plan) {
  const float widened = scale > 1 ? scale : 1;
  const float radius = widened * support, inverse = 1 / widened;
  plan.samples.resize(std::size_t(p.count));
  for (std::int32_t i = 0; i < p.count; ++i) {
    LaneSample& s = plan.samples[std::size_t(i)];
    const auto [c, lo, hi] = FilteredWindowOf(p, i, scale, radius);
    s.first_tap = std::int32_t(plan.taps.size());
    s.tap_count = 0;
    s.weight_sum = 0;
    s.low = lo, s.high = hi;
    if (lo > hi) {
      s.mode = s.alpha_mode = kLaneLeave;
      continue;
    }
    if (lo == hi) {
      // One sample: whatever its weight, an integer channel comes back as it was.
      plan.taps.push_back(LaneTap{lo, 1});
      s.tap_count = 1;
      s.mode = s.alpha_mode = kLaneCopy;
      continue;
    }
    for (std::int32_t j = lo; j <= hi; ++j) {
      const float w = static_cast<float>(weight((static_cast<float>(j) - c) * inverse));
      if (w == 0) continue;
      plan.taps.push_back(LaneTap{j, w});
      s.weight_sum = static_cast<float>(static_cast<long double>(s.weight_sum) + w);
    }
    s.tap_count = std::int32_t(plan.taps.size()) - s.first_tap;
    if (s.weight_sum <= 0.000001f) {
      s.mode = s.alpha_mode = kLanePlain;
    } else {
      s.mode = SumMode(&plan.taps[std::size_t(s.first_tap)], s.tap_count, p.layout);
      s.alpha_mode = SumMode(&plan.taps[std::size_t(s.first_tap)], s.tap_count, p.layout, 255);
    }
  }
}

// The positions of the plain area pass, which are the same on every line without alpha.
void BuildAreaPlan(const PassLines& p, std::int64_t d, std::int64_t s, PassPlan& plan) {
  plan.samples.resize(std::size_t(p.count));
  AreaWalk walk(p, d, s);
  for (std::int32_t i = 0; i < p.count; ++i) {
    LaneSample& sample = plan.samples[std::size_t(i)];
    const AreaWindow window = walk.Next();
    sample.first_tap = std::int32_t(plan.taps.size());
    sample.weight_sum = 0;
    for (std::int64_t j = window.first; j <= window.last; ++j) {
      const float wf = static_cast<float>(window.Weight(j, d));
      sample.weight_sum += wf;
      plan.taps.push_back(LaneTap{std::int32_t(j), wf});
    }
    sample.tap_count = std::int32_t(plan.taps.size()) - sample.first_tap;
    sample.mode = sample.weight_sum > 0 ? kLaneSum : kLaneLeave;
  }
}

// The two taps of the plain linear enlargement, weighted d - f and f over d. Their sums are
// made by the area form's single-precision lanes, which give the plain pass's bytes wherever
// the largest channel times d stays below 2^24: every product and sum is then an integer the
// lanes hold exactly, so the lanes divide the same numerator as the plain pass's doubles, and
// a quotient of two singles rounded first to double precision and then to single is the
// single-precision quotient, since double precision has more than twice single's bits and two
// more. Dividing d and every phase by a common divisor leaves each quotient as it is, so the
// plan of 16-bit channels weighs its taps by the reduced d - f and f over the reduced d, and
// that d is the one held to the bound (a 2x enlargement's is 4, whatever the size).
bool EnlargesExactly(const PassLines& p, std::int64_t d) {
  const std::int64_t largest = ResampleLayoutChannelBytes(p.layout) == 1 ? 255 : 65535;
  return d <= (std::int64_t{1} << 24) / largest;
}

void BuildLinearPlan(const PassLines& p, std::int64_t d, std::int64_t s, PassPlan& plan) {
  plan.samples.resize(std::size_t(p.count));
  LinearWalk walk(p, d, s);
  for (std::int32_t i = 0; i < p.count; ++i) {
    LaneSample& sample = plan.samples[std::size_t(i)];
    const auto [l, r, f] = walk.Next();
    sample.first_tap = std::int32_t(plan.taps.size());
    sample.tap_count = 2;
    sample.weight_sum = static_cast<float>(d);
    sample.phase = f;
    sample.mode = kLaneSum;
    plan.taps.push_back(LaneTap{std::int32_t(l), static_cast<float>(d - f)});
    plan.taps.push_back(LaneTap{std::int32_t(r), static_cast<float>(f)});
  }
  // The 8-bit lanes take the taps' weights with d itself; the 16-bit ones over their divisor.
  if (ResampleLayoutIs8Bit(p.layout) || p.layout >= kLayoutFloat) return;
  std::int64_t unit = d;
  for (const LaneSample& sample : plan.samples) unit = std::gcd(unit, sample.phase);
  if (unit == 1) return;
  for (const LaneSample& sample : plan.samples) {
    plan.taps[std::size_t(sample.first_tap)].weight = static_cast<float>((d - sample.phase) / unit);
    plan.taps[std::size_t(sample.first_tap) + 1].weight = static_cast<float>(sample.phase / unit);
  }
  for (LaneSample& sample : plan.samples) sample.weight_sum = static_cast<float>(d / unit);
}

// The groups of eight values along a line of 8-bit pixels, from the enlargement's taps: each
// group's window starts at the left tap of its first pixel. False where a group's taps do not
// fit in its sixteen bytes (while d > s they always do: eight values span at most four pixels
// of three channels, whose left taps lie within three pixels of the first's).
bool BuildLinearGroups(const PassLines& p, PassPlan& plan) {
  const std::int64_t channels = ResampleLayoutChannels(p.layout);
  const std::int64_t values = std::int64_t(p.count) * channels;
  const std::int64_t end = (std::int64_t{p.valid_high} + 1) * channels;
  plan.groups.resize(std::size_t((values + 7) / 8));
  for (std::size_t g = 0; g < plan.groups.size(); ++g) {
    LinearGroup& group = plan.groups[g];
    const std::int64_t first = std::int64_t(g) * 8;
    const std::int64_t window =
        plan.taps[std::size_t(plan.samples[std::size_t(first / channels)].first_tap)].index;
    group.at = std::int32_t(window * channels);
    group.readable = std::int32_t(std::min<std::int64_t>(16, end - group.at));
    for (int k = 0; k < 8; ++k) {
      const std::int64_t v = first + k;
      std::int64_t left = -128, right = -128;  // a shuffle's zero
      std::int16_t wl = 0, wr = 0;
      if (v < values) {
        const LaneTap* taps = &plan.taps[std::size_t(plan.samples[std::size_t(v / channels)].first_tap)];
        left = (taps[0].index - window) * channels + v % channels;
        right = (taps[1].index - window) * channels + v % channels;
        if (left < 0 || right >= 16) {
          plan.groups.clear();
          return false;
        }
        wl = std::int16_t(taps[0].weight), wr = std::int16_t(taps[1].weight);
      }
      group.order[2 * k] = std::int8_t(left), group.order[2 * k + 1] = std::int8_t(right);
      group.weights[2 * k] = wl, group.weights[2 * k + 1] = wr;
    }
  }
  return true;
}

}  // namespace

const ResampleLaneKernels* ResampleLanesFor(SimdLevel level) noexcept {
  const ResampleLaneKernels* lanes = SimdKernelsFor(level).resample_lanes;
  // The AVX2 lanes fuse their multiply-adds, which a processor may lack.
  static const bool fused = ProcessorHasFma();
  return lanes == &kResampleLanesAvx2 && !fused ? &kResampleLanesSse2 : lanes;
}

void ResamplePassFiltered(const PassLines& p, float scale, ResampleWeightFn weight, float support,
                          PassWorkspace* workspace) noexcept {
  ResamplePassFilteredOn(ResampleLanesFor(ActiveSimdLevel()), p, scale, weight, support, workspace);
}

void ResamplePassAreaReduce(const PassLines& p, std::int64_t d, std::int64_t s,
                            PassWorkspace* workspace) noexcept {
  ResamplePassAreaReduceOn(ResampleLanesFor(ActiveSimdLevel()), p, d, s, workspace);
}

void ResamplePassLinearEnlarge(const PassLines& p, std::int64_t d, std::int64_t s,
                               PassWorkspace* workspace) noexcept {
  ResamplePassLinearEnlargeOn(ResampleLanesFor(ActiveSimdLevel()), p, d, s, workspace);
}

void ResamplePassFilteredOn(const ResampleLaneKernels* lanes, const PassLines& p, float scale,
                            ResampleWeightFn weight, float support, PassWorkspace* workspace) noexcept {
  // Without alpha, lines side by side in the lanes (float pixels in their own lanes); else a pixel
  // at a time, each sample whose sums the lanes cannot prove exact left to the plain pass.
  const ResampleLaneKernels* kernels = LaneKernels(lanes, p);
  if (!kernels && !PixelLanesTake(lanes, p)) return ResamplePassFilteredPlain(p, scale, weight, support);
  try {
    PassWorkspace own;
    PassWorkspace& w = workspace ? *workspace : own;
    const PassPlanKey key{p.first_out,
                          p.first_span,
                          p.count,
                          p.valid_low,
                          p.valid_high,
                          p.layout,
                          weight,
                          scale,
                          support,
                          0,
                          0};
    bool built = false;
    PassPlan& plan = PlanFor(w, key, built);
    if (!built) {
      plan.key.count = 0;  // not to be found again unless it is finished
      BuildFilteredPlan(p, scale, weight, support, plan);
      FindReach(plan);
      plan.key.count = p.count;
    }
    const std::uint8_t* redo = nullptr;
    bool copies_plain = false;
    if (kernels) {
      const auto& row = RunsAlong(p) ? kernels->filtered_along : kernels->filtered_across;
      row.by_layout[p.layout](p, View(plan, w));
    } else if (p.layout == kLayoutFloat && !p.in_alpha && !p.out_alpha) {
      lanes->filtered_floats(p, View(plan, w));
      copies_plain = true;
    } else {
      const std::size_t room =
          (PixelLaneRoom(p.count, plan.lowest, plan.highest) + sizeof(double) - 1) / sizeof(double);
      if (w.rows.size() < room) w.rows.resize(room);
      auto* marks = reinterpret_cast<std::uint8_t*>(w.rows.data());
      std::memset(marks, 0, std::size_t(p.count));
      const PixelKernel eights =
          p.layout < kLayoutFloat ? lanes->filtered_alpha.by_layout[p.layout] : nullptr;
      (eights ? eights : lanes->filtered_pixels.by_layout[p.layout])(
          p, LanePlan{plan.samples.data(), plan.taps.data(), plan.lowest, plan.highest, marks}, 0);
      redo = marks;
    }
    // The samples the lanes leave (no weight applies, or sums not proven exact) go through the
    // plain pass, in runs.
    const auto plain = [&](std::int32_t i) {
      const std::int32_t mode = plan.samples[std::size_t(i)].mode;
      return mode == kLanePlain || (copies_plain && mode == kLaneCopy) || (redo && redo[i]);
    };
    for (std::int32_t i = 0; i < p.count;) {
      if (!plain(i)) {
        ++i;
        continue;
      }
      std::int32_t n = 1;
      while (i + n < p.count && plain(i + n)) ++n;
      PassLines part = p;
      part.out = p.out + i * p.out_step;
      if (p.out_alpha) part.out_alpha = p.out_alpha + i * p.out_alpha_step;
      part.count = n;
      part.first_out = p.first_out + i;
      ResamplePassFilteredPlain(part, scale, weight, support);
      i += n;
    }
  } catch (const std::bad_alloc&) {
    if (workspace) workspace->plans.clear();
    ResamplePassFilteredPlain(p, scale, weight, support);
  }
}

namespace {

// The plan in `w` of a pass whose taps `build` lays out (the area reduction's or the linear
// enlargement's).
PassPlan& AreaPlan(PassWorkspace& w, const PassLines& p, std::int64_t d, std::int64_t s, bool enlarge,
                   void (*build)(const PassLines&, std::int64_t, std::int64_t, PassPlan&)) {
  const PassPlanKey key{
      p.first_out, p.first_span, p.count, p.valid_low, p.valid_high, p.layout, nullptr, 0, 0, d, s, enlarge};
  bool built = false;
  PassPlan& plan = PlanFor(w, key, built);
  if (!built) {
    plan.key.count = 0;
    plan.groups.clear();
    build(p, d, s, plan);
    FindReach(plan);
    plan.key.count = p.count;
  }
  return plan;
}

// Runs `lanes(plan, workspace)` on the plan of a pass whose taps `build` lays out, the plan kept
// in the workspace; `plain` does the pass where there is no room for the plan.
template <class Lanes>
void WithAreaPlan(const PassLines& p, std::int64_t d, std::int64_t s, PassWorkspace* workspace, bool enlarge,
                  void (*build)(const PassLines&, std::int64_t, std::int64_t, PassPlan&),
                  void (*plain)(const PassLines&, std::int64_t, std::int64_t), Lanes lanes) noexcept {
  try {
    PassWorkspace own;
    PassWorkspace& w = workspace ? *workspace : own;
    lanes(AreaPlan(w, p, d, s, enlarge, build), w);
  } catch (const std::bad_alloc&) {
    if (workspace) workspace->plans.clear();
    plain(p, d, s);
  }
}

// The area lanes of such a pass.
void RunAreaLanes(const ResampleLaneKernels* kernels, const PassLines& p, std::int64_t d, std::int64_t s,
                  PassWorkspace* workspace, bool enlarge,
                  void (*build)(const PassLines&, std::int64_t, std::int64_t, PassPlan&),
                  void (*plain)(const PassLines&, std::int64_t, std::int64_t)) noexcept {
  WithAreaPlan(p, d, s, workspace, enlarge, build, plain, [&](PassPlan& plan, PassWorkspace& w) {
    const auto& row = RunsAlong(p) ? kernels->area_along : kernels->area_across;
    row.by_layout[p.layout](p, View(plan, w));
  });
}

// The pixel lanes of such a pass (`kernel` called as a PixelKernel).
template <class Kernel>
void RunPixelLanes(Kernel kernel, const PassLines& p, std::int64_t d, std::int64_t s,
                   PassWorkspace* workspace, bool enlarge,
                   void (*build)(const PassLines&, std::int64_t, std::int64_t, PassPlan&),
                   void (*plain)(const PassLines&, std::int64_t, std::int64_t)) noexcept {
  WithAreaPlan(p, d, s, workspace, enlarge, build, plain, [&](PassPlan& plan, PassWorkspace& w) {
    // Room for three weights and two taps of each value along or across the lines.
    const std::size_t room =
        std::max(5 * std::size_t(std::max(p.lines, p.count)) * std::size_t(ResampleLayoutChannels(p.layout)),
                 (PixelLaneRoom(p.count, plan.lowest, plan.highest) + sizeof(double) - 1) / sizeof(double));
    if (w.rows.size() < room) w.rows.resize(room);
    kernel(p, LanePlan{plan.samples.data(), plan.taps.data(), plan.lowest, plan.highest, w.rows.data()}, d);
  });
}

// The linear enlargement of 8-bit channels in exact integer sums: a whole row of the lines at
// a time where they are neighbouring pixels, else line by line through the groups' byte
// shuffles. False (nothing done) where neither applies.
bool RunLinearLanes(const ResampleLaneKernels* kernels, const PassLines& p, std::int64_t d, std::int64_t s,
                    PassWorkspace* workspace) {
  const std::int64_t bytes = ResampleLayoutBytes(p.layout);
  const bool along = RunsAlong(p);
  if (!ResampleLayoutIs8Bit(p.layout) || d > kLinearExactMost ||
      (!along && (!kernels->linear_line || p.in_step != bytes || p.out_step != bytes)))
    return false;
  PassWorkspace own;
  PassWorkspace& w = workspace ? *workspace : own;
  PassPlan& plan = AreaPlan(w, p, d, s, true, BuildLinearPlan);
  const LinearDivisor divisor = LinearDivisorOf(std::int32_t(d));
  if (along) {
    const std::int64_t run = std::int64_t(p.lines) * bytes;
    for (std::int32_t i = 0; i < p.count; ++i) {
      const LaneTap* taps = &plan.taps[std::size_t(plan.samples[std::size_t(i)].first_tap)];
      const std::int32_t weights = std::int32_t(taps[1].weight) << 16 | std::int32_t(taps[0].weight);
      kernels->linear_rows(p.out + i * p.out_step, p.in + taps[0].index * p.in_step,
                           p.in + taps[1].index * p.in_step, weights, run, divisor);
    }
    return true;
  }
  if (plan.groups.empty() && !BuildLinearGroups(p, plan)) return false;
  const std::int64_t values = std::int64_t(p.count) * ResampleLayoutChannels(p.layout);
  for (std::int32_t line = 0; line < p.lines; ++line)
    kernels->linear_line(p.out + line * p.out_line_stride, p.in + line * p.in_line_stride, plan.groups.data(),
                         values, divisor);
  return true;
}

// The linear enlargement through the area lanes, where the plan's d (reduced for 16-bit
// channels) lets their single-precision sums give the plain bytes. False (nothing done) where
// it does not.
bool RunExactLinearLanes(const ResampleLaneKernels* kernels, const PassLines& p, std::int64_t d,
                         std::int64_t s, PassWorkspace* workspace) {
  PassWorkspace own;
  PassWorkspace& w = workspace ? *workspace : own;
  PassPlan& plan = AreaPlan(w, p, d, s, true, BuildLinearPlan);
  if (!EnlargesExactly(p, std::int64_t(plan.samples.front().weight_sum))) return false;
  const auto& row = RunsAlong(p) ? kernels->area_along : kernels->area_across;
  row.by_layout[p.layout](p, View(plan, w));
  return true;
}

// The linear enlargement of 8-bit channels weighed by their alphas in exact integer sums,
// where d over its common divisor with every phase is small enough for them. False (nothing
// done) where they do not apply.
bool RunAlphaLinearLanes(const ResampleLaneKernels* lanes, const PassLines& p, std::int64_t d, std::int64_t s,
                         PassWorkspace* workspace) {
  if (!p.in_alpha || !ResampleLayoutIs8Bit(p.layout) || !lanes->alpha_linear.by_layout[p.layout])
    return false;
  PassWorkspace own;
  PassWorkspace& w = workspace ? *workspace : own;
  PassPlan& plan = AreaPlan(w, p, d, s, true, BuildLinearPlan);
  if (plan.alpha_unit == 0) {
    std::int64_t unit = d;
    for (const LaneSample& sample : plan.samples) unit = std::gcd(unit, sample.phase);
    plan.alpha_unit = unit;
  }
  const std::int64_t unit = plan.alpha_unit;
  if (d / unit > kAlphaLinearMost) return false;
  const std::size_t room =
      2 * (std::size_t(p.count) * std::size_t(ResampleLayoutChannels(p.layout) + 1)) + 32;
  if (plan.alpha_rows.size() < room) plan.alpha_rows.resize(room), plan.alpha_made = 0;
  return lanes->alpha_linear.by_layout[p.layout](
      p, LanePlan{plan.samples.data(), plan.taps.data(), plan.lowest, plan.highest, plan.alpha_rows.data()},
      std::int32_t(d / unit), unit, plan.alpha_made);
}

}  // namespace

void ResamplePassAreaReduceOn(const ResampleLaneKernels* lanes, const PassLines& p, std::int64_t d,
                              std::int64_t s, PassWorkspace* workspace) noexcept {
  if (const ResampleLaneKernels* kernels = LaneKernels(lanes, p))
    return RunAreaLanes(kernels, p, d, s, workspace, false, BuildAreaPlan, ResamplePassAreaReducePlain);
  if (!PixelLanesTake(lanes, p)) return ResamplePassAreaReducePlain(p, d, s);
  // Floats without alpha in lanes of lines side by side.
  if (p.layout == kLayoutFloat && !p.in_alpha && !p.out_alpha) {
    const auto floats = [&](const PassLines& q, const LanePlan& plan, std::int64_t) {
      lanes->area_floats(q, plan, d, s);
    };
    return RunPixelLanes(floats, p, d, s, workspace, false, BuildAreaPlan, ResamplePassAreaReducePlain);
  }
  // With alpha, eight pixels at a time where the lanes take them.
  const PixelKernel eights =
      p.in_alpha && p.layout < kLayoutFloat ? lanes->area_alpha.by_layout[p.layout] : nullptr;
  RunPixelLanes(eights ? eights : lanes->area_pixels.by_layout[p.layout], p, d, s, workspace, false,
                BuildAreaPlan, ResamplePassAreaReducePlain);
}

void ResamplePassLinearEnlargeOn(const ResampleLaneKernels* lanes, const PassLines& p, std::int64_t d,
                                 std::int64_t s, PassWorkspace* workspace) noexcept {
  if (!PixelLanesTake(lanes, p) || p.valid_low > p.valid_high) return ResamplePassLinearEnlargePlain(p, d, s);
  if (const ResampleLaneKernels* kernels = LaneKernels(lanes, p)) {
    try {
      if (RunLinearLanes(kernels, p, d, s, workspace)) return;
    } catch (const std::bad_alloc&) {
      if (workspace) workspace->plans.clear();
      return ResamplePassLinearEnlargePlain(p, d, s);
    }
    try {
      if (RunExactLinearLanes(kernels, p, d, s, workspace)) return;
    } catch (const std::bad_alloc&) {
      if (workspace) workspace->plans.clear();
      return ResamplePassLinearEnlargePlain(p, d, s);
    }
  }
  try {
    if (RunAlphaLinearLanes(lanes, p, d, s, workspace)) return;
  } catch (const std::bad_alloc&) {
    if (workspace) workspace->plans.clear();
    return ResamplePassLinearEnlargePlain(p, d, s);
  }
  // Alpha, float channels, and sums beyond single precision.
  const bool floats = p.layout == kLayoutFloat && !p.in_alpha && !p.out_alpha;
  RunPixelLanes(floats ? lanes->linear_floats : lanes->linear_pixels.by_layout[p.layout], p, d, s, workspace,
                true, BuildLinearPlan, ResamplePassLinearEnlargePlain);
}

}  // namespace rip
