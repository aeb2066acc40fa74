// The ramps of the fast fountains: the intermediate colours of a fountain record (two
// colours, round the hue wheel, or custom colours at positions), converted to the image's
// model and sampled into a line of finished pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fill/fast/fast_fountain.h"

namespace rip {
namespace {

// Builds ramps in two stages: a fountain record becomes one colour a step, and the steps are then
// sampled along a stretch of the fountain into pixels. MakeInterColorSpecs does the first, letting
// the blend choose how packed 32-bit colours are made before it unpacks and converts them.
// BuildRampPart does the second for whole ramps and parts alike, and borrows the step count of the
// shared fill record while it runs. PhaseRows works on a finished line and may change the
// context's smooth flag and sub-sample count, so it has to follow the ramp build.
bool FourChannel(COLORMODEL model) {
  return model == kColorModelLayer1 || model == kColorModelFourChannel || model == kColorModelCmyk ||
         model == kColorModelLayer17 || model == kColorModelLayer25;
}

CLR_COLORSPEC SpecOf(COLORMODEL model) {
  CLR_COLORSPEC spec{};
  spec.model = model;
  spec.format = kColorSpecFormat;
  return spec;
}

// Four component bytes, the first in the top byte.
bool PackFour(const CLR_COLORSPEC& color, bool convert, WAppColorInfo* info, std::uint32_t& out) {
  // The conversion writes into a copy because the source is still being read. Without `convert`
  // the bytes are taken as they stand, so the colour must already be in the four-channel model.
  CLR_COLORSPEC four = color;
  if (convert && !WClrConvert::ConvertToModel(&four, kColorModelFourChannel, &color, info)) return false;
  const std::uint8_t* b = four.components.bytes;
  out = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
  return true;
}

// The fraction of entry k between the first colour and the last, with the midpoint split.
struct MidpointSplit {
  std::int64_t steps, h;
  bool even;
  MidpointSplit(std::int64_t s, std::int32_t midpoint) : steps(s) {
    even = midpoint == 50;
    // h is the entry that gets the fraction one half: 11 steps with a midpoint of 25 give 12 * 25
    // / 100 = 3, so entry 3 yields 3 / 6. Holding h within 1 ... steps - 2 keeps both divisors
    // above zero, which needs at least 3 steps; the ramp makers return before this for fewer.
    const std::int64_t m = (s + 1) * std::clamp(midpoint, 0, 100) / 100;
    h = m >= s - 1 ? s - 2 : m <= 0 ? 1 : m;
  }
  double operator()(std::int64_t k) const {
    // A midpoint of 50 goes straight from end to end. The split would put the half of 11 steps at
    // entry 6 instead of the middle entry 5.
    if (even) return double(k) / double(steps - 1);
    if (k <= h) return double(k) / double(2 * h);
    return 0.5 + double(k - h) / double(2 * (steps - 1 - h));
  }
};

// The record's midpoint counts only while its switch is 1; otherwise the ramp is even.
std::int32_t Midpoint(const QDV_FOUNTAINFILL& fill) { return fill.midpoint_switch == 1 ? fill.midpoint : 50; }

std::uint32_t Blend(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0;
  // The four bytes are blended apart, so this serves RGB and four-channel values alike. From 10 to
  // 20 at t = 0.25 a byte becomes 12.5, rounded to 13.
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = double((a >> shift) & 255), cb = double((b >> shift) & 255);
    const std::int32_t v = std::max(0, RoundAway(ca + t * (cb - ca)));
    out |= std::uint32_t(v & 255) << shift;
  }
  return out;
}

bool MakeTwoColorRamp(const QDV_FOUNTAINFILL& fill, std::int64_t steps, std::vector<std::uint32_t>& colors,
                      WAppColorInfo* info) {
  const CLR_COLORSPEC& first = fill.colors[0].color;
  const CLR_COLORSPEC& last = fill.colors[fill.color_count - 1].color;
  std::uint32_t a, b;
  if (FourChannel(first.model)) {
    // The first colour's model decides how both ends are packed. The last colour may be of another
    // model, so it goes through the conversion whatever it is.
    if (!PackFour(first, first.model != kColorModelFourChannel, info, a) || !PackFour(last, true, info, b))
      return false;
  } else {
    a = info->PackRGB(&first, 0);
    b = info->PackRGB(&last, 0);
  }
  // The ends are stored unblended, so they are exact at any midpoint; a single step holds the
  // first colour.
  colors[0] = a;
  if (steps >= 2) colors[std::size_t(steps - 1)] = b;
  if (steps < 3) return true;
  const MidpointSplit split(steps, Midpoint(fill));
  for (std::int64_t k = 1; k < steps - 1; ++k) colors[std::size_t(k)] = Blend(a, b, split(k));
  return true;
}

std::uint32_t PackHsb(std::int32_t hue, std::int32_t saturation, std::int32_t brightness,
                      WAppColorInfo* info) {
  CLR_COLORSPEC spec = SpecOf(kColorModelHsb);
  spec.components.hsb.hue = std::uint16_t(hue);
  spec.components.hsb.saturation = std::uint8_t(std::clamp(saturation, 0, 255));
  spec.components.hsb.brightness = std::uint8_t(std::clamp(brightness, 0, 255));
  return info->PackRGB(&spec, 0);
}

bool MakeHueWheelRamp(const QDV_FOUNTAINFILL& fill, std::int64_t steps, bool increasing,
                      std::vector<std::uint32_t>& colors, WAppColorInfo* info) {
  CLR_COLORSPEC a, b;
  // Only the first and last colours matter here; both are brought to HSB so that hue, saturation
  // and brightness can be interpolated separately.
  if (!info->ConvertColor(&a, kColorModelHsb, &fill.colors[0].color) ||
      !info->ConvertColor(&b, kColorModelHsb, &fill.colors[fill.color_count - 1].color))
    return false;
  double h0 = a.components.hsb.hue, h1 = b.components.hsb.hue;
  const double s0 = a.components.hsb.saturation, s1 = b.components.hsb.saturation;
  const double b0 = a.components.hsb.brightness, b1 = b.components.hsb.brightness;
  // One end is raised by a full turn where needed so that the hue runs in the wanted direction:
  // downwards from 30 to 300 becomes 390 to 300, with 345 halfway. Equal hues go once round the
  // whole wheel.
  if (!increasing && h0 <= h1) h0 += 360;
  if (increasing && h0 >= h1) h1 += 360;
  // Brings a hue that was raised by one turn back below 360, so 390 is packed as 30.
  auto wrap = [](std::int32_t hue) { return hue >= 360 ? hue - 360 : hue < 0 ? hue + 360 : hue; };
  colors[0] = PackHsb(wrap(std::int32_t(h0)), std::int32_t(s0), std::int32_t(b0), info);
  if (steps >= 2)
    colors[std::size_t(steps - 1)] =
        PackHsb(wrap(std::int32_t(h1)), std::int32_t(s1), std::int32_t(b1), info);
  if (steps < 3) return true;
  const MidpointSplit split(steps, Midpoint(fill));
  for (std::int64_t k = 1; k < steps - 1; ++k) {
    const double t = split(k);
    colors[std::size_t(k)] = PackHsb(wrap(RoundAway(h0 + t * (h1 - h0))), RoundAway(s0 + t * (s1 - s0)),
                                     RoundAway(b0 + t * (b1 - b0)), info);
  }
  return true;
}

// The custom colours spread over a table of 101 r + 1 entries, r entries a percent, then
// read at the steps. Positions are held to 0 ... 100 and never fall; the table past the
// last position holds the last colour.
bool MakeCustomColorRamp(const QDV_FOUNTAINFILL& fill, std::int64_t steps, std::vector<std::uint32_t>& colors,
                         WAppColorInfo* info) {
  // This is (steps - 1) / 100 rounded up, which gives the table at least as many entries as there
  // are steps: 256 steps make r = 3 and a table of 304.
  const std::int64_t r = (steps + 98) / 100;
  const std::size_t size = std::size_t(101 * r + 1);
  const std::int32_t n = fill.color_count;
  // The first colour's model settles the packing of all of them, since Blend needs both of its
  // values in the same layout.
  const bool four = FourChannel(fill.colors[0].color.model);
  std::vector<std::uint32_t> packed(static_cast<std::size_t>(n));
  std::vector<std::int64_t> positions(static_cast<std::size_t>(n));
  std::int64_t previous = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const CLR_COLORSPEC& c = fill.colors[i].color;
    if (four) {
      if (!PackFour(c, true, info, packed[std::size_t(i)])) return false;
    } else {
      packed[std::size_t(i)] = info->PackRGB(&c, 0);
    }
    // Positions 0, 40, 30, 120 become 0, 40, 40, 100, so no span below has a negative width.
    previous = std::max<std::int64_t>(previous, std::min<std::int64_t>(fill.colors[i].position, 100));
    positions[std::size_t(i)] = previous;
  }
  std::vector<std::uint32_t> table;
  table.reserve(size);
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    // Colours at the same position add no entries between them, which makes a hard edge. A span of
    // one percent holds its left colour unblended.
    const std::int64_t d = positions[std::size_t(i) + 1] - positions[std::size_t(i)];
    if (d == 1) {
      table.insert(table.end(), std::size_t(r), packed[std::size_t(i)]);
    } else if (d > 1) {
      // The fraction stops short of 1 because the next span, or the padding, begins with the
      // right-hand colour. With r = 3, a span of 50 percent has 150 entries and is half blended at
      // entry 75.
      for (std::int64_t j = 0; j < d * r; ++j)
        table.push_back(Blend(packed[std::size_t(i)], packed[std::size_t(i) + 1], double(j) / double(d * r)));
    }
  }
  // The spans add up to at most 100 r entries, so this only ever lengthens the table.
  table.resize(size, packed[std::size_t(n - 1)]);
  if (steps == 1) {
    colors[0] = table[0];
    return true;
  }
  // Reads are spread evenly from entry 0 to the table's last: 256 steps with r = 3 advance by 303
  // / 255 entries. The index is capped because the summed position may drift past the end.
  const double step = double(101 * r) / double(steps - 1);
  double at = 0;
  for (std::int64_t i = 0; i < steps; ++i, at += step)
    colors[std::size_t(i)] = table[std::min<std::size_t>(std::size_t(at), size - 1)];
  return true;
}

// The pixel bytes of a specification of the image's model.
void StoreSpec(const CLR_COLORSPEC& spec, COLORMODEL model, std::uint8_t* p) {
  // The bytes written in each case must agree with the context's bytes per pixel, which is the
  // distance between ramp entries.
  switch (model) {
    case kColorModelCmyk:
      std::memcpy(p, spec.components.bytes, 4);
      break;
    case kColorModelRgb:
    case kColorModelLab:
      std::memcpy(p, spec.components.bytes, 3);
      break;
    case kColorModelGray:
      p[0] = spec.components.bytes[0];
      break;
    case kColorModelRgb48:
      // Blue has a field of its own and comes first in the pixel; the other two channels follow
      // from the component words.
      std::memcpy(p, &spec.rgb48_blue, 2);
      std::memcpy(p + 2, spec.components.words, 4);
      break;
    default:
      std::memcpy(p, spec.components.words, 2);
  }
}

// Box filter of width m over each channel of the entries `first` to `first + size - 1` of a
// ramp of `count` entries, into `out`; the window is cut to the entries that exist. `raw` holds
// the unsmoothed entries from `lo` on, m / 2 either side of the part where the ramp has them,
// and may be `out` itself when both begin at the same entry.
template <class T>
void SmoothPixelRamp(const std::uint8_t* raw, std::uint32_t lo, std::uint8_t* out, std::uint32_t first,
                     std::uint32_t size, std::uint32_t count, std::int32_t channels, std::uint32_t m,
                     std::uint32_t log2) {
  // A channel's results are held back until all its entries are done. When `raw` and `out` are the
  // same memory, later windows still need the unsmoothed values.
  std::vector<T> scratch(size);
  const std::int64_t half = m / 2;
  const auto offset = [&](std::int64_t k, std::int32_t ch) {
    return (std::size_t(k) * std::size_t(channels) + std::size_t(ch)) * sizeof(T);
  };
  for (std::int32_t ch = 0; ch < channels; ++ch) {
    auto at = [&](std::int64_t k) {
      T v;
      std::memcpy(&v, raw + offset(k - lo, ch), sizeof(T));
      return std::int64_t(v);
    };
    for (std::int64_t k = first; k < std::int64_t(first) + size; ++k) {
      // The window reaches one entry further down than up: with m = 8, entry 10 averages entries 6
      // to 13.
      const std::int64_t low = std::max<std::int64_t>(k - half, 0);
      const std::int64_t high = std::min<std::int64_t>(k + half - 1, std::int64_t(count) - 1);
      std::int64_t sum = 0;
      for (std::int64_t i = low; i <= high; ++i) sum += at(i);
      // A full window has exactly m entries, so a shift divides it, provided m is 1 << log2. A cut
      // one is divided by what it holds: with m = 8, entry 1 averages entries 0 to 4 and divides
      // by 5.
      const bool inside = k - half >= 0 && k + half - 1 < std::int64_t(count);
      scratch[std::size_t(k - first)] = T(inside ? sum >> log2 : sum / (high - low + 1));
    }
    for (std::uint32_t k = 0; k < size; ++k) std::memcpy(out + offset(k, ch), &scratch[k], sizeof(T));
  }
}

// Puts the record's step count back however the ramp ends.
struct StepsGuard {
  QDV_FOUNTAINFILL& fill;
  std::int16_t saved;
  ~StepsGuard() { fill.steps = saved; }
};

}  // namespace

bool MakeInterColorSpecs(const QDV_FOUNTAINFILL& fill, std::int32_t steps_given,
                         std::vector<CLR_COLORSPEC>& specs, const COLORMODEL* model, WAppColorInfo* info) {
  // A positive count in the record wins over the argument, so a caller that wants fewer steps has
  // to change the record.
  const std::int64_t steps = fill.steps > 0 ? fill.steps : steps_given;
  // The makers index the first and last colours without checks of their own and rely on this test.
  if (steps <= 0 || fill.color_count <= 0 || fill.color_count > RIP_FOUNTAIN_MAX_COLORS || !info)
    return false;
  std::vector<std::uint32_t> colors(static_cast<std::size_t>(steps));
  bool ok = false;
  switch (fill.blend) {
    case kFountainBlendTwoColors:
      ok = MakeTwoColorRamp(fill, steps, colors, info);
      break;
    case kFountainBlendHueDown:
    case kFountainBlendHueUp:
      ok = MakeHueWheelRamp(fill, steps, fill.blend == kFountainBlendHueUp, colors, info);
      break;
    case kFountainBlendCustom:
      ok = MakeCustomColorRamp(fill, steps, colors, info);
      break;
    default:
      return false;
  }
  if (!ok) return false;
  const COLORMODEL first = fill.colors[0].color.model;
  COLORMODEL target;
  if (model) {
    target = *model;
  } else {
    // A fountain that starts in gray takes the last colour's model, so that a coloured end keeps
    // its colour.
    target = first == kColorModelGray ? fill.colors[fill.color_count - 1].color.model : first;
    if (target == kColorModelLayer14 || target == kColorModelLayer22) target = kColorModelRgb;
    if (target == kColorModelLayer1 || target == kColorModelLayer25) target = kColorModelFourChannel;
  }
  // Only the two-colour and custom makers pack four components; the hue wheel packs RGB whatever
  // the first colour's model is.
  const bool four =
      (fill.blend == kFountainBlendTwoColors || fill.blend == kFountainBlendCustom) && FourChannel(first);
  const bool hue = fill.blend == kFountainBlendHueDown || fill.blend == kFountainBlendHueUp;
  specs.resize(std::size_t(steps));
  for (std::size_t i = 0; i < std::size_t(steps); ++i) {
    CLR_COLORSPEC source;
    const std::uint32_t c = colors[i];
    if (four) {
      source = SpecOf(kColorModelFourChannel);
      // Undoes PackFour, whose first component sits in the top byte.
      for (int k = 0; k < 4; ++k) source.components.bytes[k] = std::uint8_t(c >> (24 - 8 * k));
    } else {
      source = SpecOf(kColorModelRgb);
      source.components.bytes[0] = std::uint8_t(c >> 16);
      source.components.bytes[1] = std::uint8_t(c >> 8);
      source.components.bytes[2] = std::uint8_t(c);
    }
    if ((hue && target == kColorModelRgb) || source.model == target) {
      specs[i] = source;
    } else if (!info->ConvertColor(&specs[i], target, &source)) {
      return false;
    }
  }
  return true;
}

namespace {

// The entries `first` to `first + size - 1` of the ramp of `count` entries into `ramp`; only
// the whole ramp is written backwards.
bool BuildRampPart(FountainContext& ctx, double length, double from, double to, std::uint32_t count,
                   std::uint32_t first, std::uint32_t size, std::uint8_t* ramp, bool reverse,
                   bool backwards) {
  QDV_FOUNTAINFILL& fill = *ctx.fill;
  std::int64_t steps = fill.steps > 0 ? fill.steps : 256;
  // The length is capped before the cast, so that a huge one still fits.
  const std::int64_t pixels =
      std::max<std::int64_t>(1, std::int64_t(std::min(std::ceil(length), 2147483647.0)));
  // More steps than pixels would not show: a length of 40.2 cuts 256 steps to 41. The count does
  // not drop below the number of colours, so 5 colours over 3 pixels keep 5 steps.
  if (steps > pixels) steps = std::max<std::int64_t>(pixels, fill.color_count);
  // The guard has to take the old count before the next line overwrites it; it then restores it on
  // the failing returns as well.
  StepsGuard guard{fill, fill.steps};
  fill.steps = std::int16_t(steps);
  // For a colour-managed RGB image the steps stay in the model the record suggests, and the loop
  // below converts each of them, even those already in RGB.
  const bool managed = ctx.model == kColorModelRgb && ctx.info->IsColorManaged();
  std::vector<CLR_COLORSPEC> specs;
  if (!MakeInterColorSpecs(fill, std::int32_t(steps), specs, managed ? nullptr : &ctx.model, ctx.info))
    return false;
  const bool direct = (ctx.flags & kFountainConvertDirect) != 0;
  for (CLR_COLORSPEC& spec : specs) {
    // The source is copied because the conversion writes its result over the same element.
    const CLR_COLORSPEC in = spec;
    if (managed) {
      if (!ctx.info->ConvertColor(&spec, direct ? kColorModelLayer1006 : kColorModelRgb, &in)) return false;
    } else if (specs[0].model != ctx.model || in.model != ctx.model) {
      const bool ok = direct ? WClrConvert::ConvertToModel(&spec, ctx.model, &in, ctx.info) != 0
                             : ctx.info->ConvertColor(&spec, ctx.model, &in) != 0;
      if (!ok) return false;
    }
  }
  const std::uint32_t m = ctx.subsamples;
  // A ramp no longer than the window is left unsmoothed.
  const bool smooth = ctx.smooth && m >= 2 && m < count;
  // The unsmoothed entries the part needs, with the smoothing's reach on both sides.
  const std::uint32_t reach = smooth ? m / 2 : 0;
  // With m = 8, entries 100 to 149 need the raw entries from 96 up to, but not including, 154. The
  // upper sum is made in 64 bits so that it cannot wrap before it is cut to the ramp.
  const std::uint32_t lo = first > reach ? first - reach : 0;
  const std::uint32_t hi = std::uint32_t(std::min<std::uint64_t>(count, std::uint64_t(first) + size + reach));
  const std::size_t bytes = std::size_t(ctx.bytes_per_pixel);
  std::vector<std::uint8_t> scratch;
  std::uint8_t* raw = ramp;
  // A whole ramp needs nothing beyond its own entries, so it is built in place. Only a part whose
  // reach adds neighbours needs the scratch buffer.
  if (lo != first || hi != first + size) {
    scratch.resize(std::size_t(hi - lo) * bytes);
    raw = scratch.data();
  }
  // k is steps per pixel of distance. A length of 100 with 50 steps gives 0.5, so a ramp of 20
  // entries from 10 to 30 starts at step 5 and ends at 14.5, which reads step 14.
  const double k = double(steps) / length;
  double p = k * from;
  const double step = k * (to - from) / double(count);
  std::uint32_t j = 0;
  // The positions are summed step by step from the ramp's start, so that a part holds the
  // bytes of the whole ramp.
  if (!backwards) {
    for (; j < lo; ++j) p += step;
  }
  for (const std::uint32_t end = backwards ? count : hi; j < end; ++j, p += step) {
    // Positions before the start hold the first step and those past the length hold the last.
    // Reversing comes after this, so it swaps the two held ends as well.
    std::int64_t index = p <= 0 ? 0 : p < double(steps) ? std::int64_t(p) : steps - 1;
    if (reverse) index = steps - 1 - index;
    // Backwards changes only where an entry is stored; the positions still run from `from` to
    // `to`. It relies on `lo` being 0, as it is for a whole ramp.
    const std::size_t at = backwards ? count - 1 - j : j;
    StoreSpec(specs[std::size_t(index)], ctx.model, raw + (at - lo) * bytes);
  }
  if (smooth) {
    // Wide pixels have two bytes a channel, so they are averaged as 16-bit values and the channel
    // count is half the pixel size.
    if (ctx.wide) {
      SmoothPixelRamp<std::uint16_t>(raw, lo, ramp, first, size, count, ctx.bytes_per_pixel / 2, m,
                                     ctx.subsample_log2);
    } else {
      SmoothPixelRamp<std::uint8_t>(raw, lo, ramp, first, size, count, ctx.bytes_per_pixel, m,
                                    ctx.subsample_log2);
    }
  } else if (raw != ramp) {
    std::memcpy(ramp, raw + std::size_t(first - lo) * bytes, std::size_t(size) * bytes);
  }
  return true;
}

}  // namespace

bool BuildFountainRamp(FountainContext& ctx, double length, double from, double to, std::uint32_t count,
                       std::uint8_t* ramp, bool reverse, bool backwards) {
  return BuildRampPart(ctx, length, from, to, count, 0, count, ramp, reverse, backwards);
}

bool BuildFountainRampPart(FountainContext& ctx, double length, double from, double to, std::uint32_t count,
                           std::uint32_t first, std::uint32_t size, std::uint8_t* ramp, bool reverse) {
  return BuildRampPart(ctx, length, from, to, count, first, size, ramp, reverse, false);
}

void RoundSubsamplesToPow2(FountainContext& ctx, std::uint32_t count) {
  // Takes the smallest power of two that is not below the count, up to 64: 20 gives 32 and 100
  // gives 64. The logarithm is stored with it because the averaging shifts by it instead of
  // dividing by n.
  std::uint32_t n = 1, log2 = 0;
  while (n < count && n < 64) n <<= 1, ++log2;
  ctx.subsamples = n;
  ctx.subsample_log2 = log2;
}

void SetAngleSubsamples(FountainContext& ctx, double a) {
  // Folds the angle into one quadrant, as a quarter turn does not change the count.
  a = std::fmod(a, 2 * M_PI);
  if (a < 0) a += 2 * M_PI;
  a = std::fmod(a, M_PI / 2);
  // Along the axes and at exactly 45 degrees one sub-sample is enough, which makes PhaseRows turn
  // smoothing off.
  if (a == 0 || a == M_PI / 4) {
    ctx.subsamples = 1, ctx.subsample_log2 = 0;
    return;
  }
  // Two reflections bring the angle to 67.5 degrees or more: 30 degrees becomes 60, then 75, whose
  // tangent of about 3.7 gives 4 sub-samples. Near 90 degrees the tangent grows without bound, so
  // it is tested against 64 before the cast.
  if (a < M_PI / 4) a = M_PI / 2 - a;
  if (a < 3 * M_PI / 8) a = 3 * M_PI / 4 - a;
  const double t = std::tan(a);
  RoundSubsamplesToPow2(ctx, t >= 64 ? 64u : std::max(2u, std::uint32_t(std::ceil(t))));
}

std::vector<std::vector<std::uint8_t>> PhaseRows(FountainContext& ctx, double angle,
                                                 std::vector<std::uint8_t> line) {
  if (ctx.smooth) SetAngleSubsamples(ctx, angle);
  if (!ctx.smooth || ctx.subsamples == 1) {
    // The flag is cleared in the context itself, so later users of the context also see an
    // unsmoothed fill.
    ctx.smooth = false;
    std::vector<std::vector<std::uint8_t>> one;
    one.push_back(std::move(line));
    return one;
  }
  const std::uint32_t n = ctx.subsamples;
  const std::size_t bytes = std::size_t(ctx.bytes_per_pixel);
  const std::size_t entries = line.size() / bytes;
  std::vector<std::vector<std::uint8_t>> rows(n);
  for (std::uint32_t i = 1; i < n; ++i) {
    std::vector<std::uint8_t>& row = rows[i];
    // Starting from a copy gives the last entry a value, since it has no next entry to blend with.
    row = line;
    for (std::size_t k = 0; k + 1 < entries; ++k) {
      if (ctx.wide) {
        for (std::size_t c = 0; c < bytes; c += 2) {
          std::uint16_t a, b;
          std::memcpy(&a, &line[k * bytes + c], 2);
          std::memcpy(&b, &line[(k + 1) * bytes + c], 2);
          // Row i moves the line on by i / n of an entry: with n = 4 and i = 1, neighbours 100 and
          // 120 give (300 + 120) / 4 = 105. The weights add up to n, so the shift brings the sum
          // back into the channel's range.
          const std::uint16_t v =
              std::uint16_t((std::uint32_t(a) * (n - i) + std::uint32_t(b) * i) >> ctx.subsample_log2);
          std::memcpy(&row[k * bytes + c], &v, 2);
        }
      } else {
        for (std::size_t c = 0; c < bytes; ++c)
          row[k * bytes + c] = std::uint8_t(
              (std::uint32_t(line[k * bytes + c]) * (n - i) + std::uint32_t(line[(k + 1) * bytes + c]) * i) >>
              ctx.subsample_log2);
      }
    }
  }
  // The line is moved only now because the other rows are computed from it; row 0 is the unshifted
  // one.
  rows[0] = std::move(line);
  return rows;
}

void WriteColumn(std::uint8_t* p, std::int64_t stride, const std::uint8_t* line, std::int32_t bytes,
                 std::int32_t count) {
  // Entries lie side by side in the line but a whole stride apart in the image, so each pixel is
  // copied separately.
  for (std::int32_t i = 0; i < count; ++i, p += stride)
    std::memcpy(p, line + std::size_t(i) * std::size_t(bytes), std::size_t(bytes));
}

}  // namespace rip
