/*
 * Converts a fill mode's colour list into a table of ramp entries in one working model. The list
 * is first copied and perhaps widened by an edge pad, BuildRampWithMidpoint may insert one more
 * colour, and InterpolateRamp converts the colours and lays out the entries; SmoothRamp works in
 * place on a finished table. The functions share no state: what one stage tells the next travels
 * in RampColors, above all in its evenly flag, which lets the colours be copied instead of
 * interpolated. A colour that cannot be converted yields an empty table, not a partial one.
 */
#include "fill/dispatch/fill_ramp.h"

#include <algorithm>
#include <cmath>

namespace rip {
namespace {

CLR_COLORSPEC SpecOf(COLORMODEL model) {
  CLR_COLORSPEC spec{};
  spec.model = model;
  spec.format = kColorSpecFormat;
  return spec;
}

bool ToModel(const CLR_COLORSPEC& in, COLORMODEL model, WAppColorInfo* info, CLR_COLORSPEC& out) {
  // A colour already in the model is copied and cannot fail, so a colour made by EntryToSpec comes
  // back unchanged, except in the grey models, which go through RGB again.
  if (in.model == model) {
    out = in;
    return true;
  }
  return WClrConvert::ConvertToModel(&out, model, &in, info) != 0;
}

// The entry back as a specification of the working model, for a colour put into the list.
CLR_COLORSPEC EntryToSpec(const RampEntry& e, COLORMODEL model) {
  // Must mirror the component order of ColorToRampEntry, which reads this specification back: for
  // kColorModelRgb48 entry 0 is blue, held in a field of its own.
  CLR_COLORSPEC spec = SpecOf(model);
  switch (model) {
    case kColorModelRgb48:
      spec.rgb48_blue = e.c[0];
      spec.components.words[0] = e.c[1];
      spec.components.words[1] = e.c[2];
      break;
    case kColorModelGray16:
      spec.components.words[0] = e.c[0];
      break;
    case kColorModelBlackWhite:
      spec.components.value = e.c[0];
      break;
    default:
      for (int i = 0; i < 4; ++i) spec.components.bytes[i] = std::uint8_t(e.c[i]);
  }
  return spec;
}

// The mean of two colours and whether they differ, both in the working model.
bool ConvertPair(const CLR_COLORSPEC& a, const CLR_COLORSPEC& b, COLORMODEL model, WAppColorInfo* info,
                 RampEntry& ea, RampEntry& eb) {
  // Only converts; comparing the two and taking their mean is left to BuildRampWithMidpoint.
  return ColorToRampEntry(a, model, info, ea) && ColorToRampEntry(b, model, info, eb);
}

}  // namespace

std::int32_t RampComponents(COLORMODEL model) {
  switch (model) {
    case kColorModelCmyk:
      return 4;
    case kColorModelRgb:
    case kColorModelLab:
    case kColorModelRgb48:
      return 3;
    case kColorModelGray:
    case kColorModelGray16:
    case kColorModelBlackWhite:
      return 1;
    default:
      return 0;
  }
}

bool ColorToRampEntry(const CLR_COLORSPEC& color, COLORMODEL model, WAppColorInfo* info, RampEntry& out) {
  CLR_COLORSPEC spec;
  // Unused components must be zero: entries are compared whole, all four components, when the
  // midpoint is placed.
  out = RampEntry{};
  if (model == kColorModelGray || model == kColorModelGray16) {
    // Grey ramps go through RGB, so that every source model greys alike.
    CLR_COLORSPEC rgb;
    if (!ToModel(color, kColorModelRgb, info, rgb) || !ToModel(rgb, model, info, spec)) return false;
  } else if (!ToModel(color, model, info, spec)) {
    return false;
  }
  switch (model) {
    case kColorModelCmyk:
      for (int i = 0; i < 4; ++i) out.c[i] = spec.components.bytes[i];
      return true;
    case kColorModelRgb:
    case kColorModelLab:
      for (int i = 0; i < 3; ++i) out.c[i] = spec.components.bytes[i];
      return true;
    case kColorModelGray:
      out.c[0] = spec.components.bytes[0];
      return true;
    case kColorModelBlackWhite:
      out.c[0] = std::uint16_t(spec.components.value);
      return true;
    case kColorModelRgb48:
      out.c[0] = spec.rgb48_blue;
      out.c[1] = spec.components.words[0];
      out.c[2] = spec.components.words[1];
      return true;
    case kColorModelGray16:
      out.c[0] = spec.components.words[0];
      return true;
    default:
      return false;
  }
}

bool IsEvenlySpacedRamp(const FILLMODE& fill_mode) {
  const std::uint32_t n = fill_mode.color_count;
  if (n < 2 || n > RIP_FILL_MAX_COLORS || fill_mode.steps != n || fill_mode.positions[0] != 0) return false;
  // A gap of 0 passes as well, so a list with every position at 0 counts as even. The 64-bit
  // difference keeps a falling position negative instead of wrapping.
  const std::uint32_t gap = fill_mode.positions[1];
  for (std::uint32_t i = 1; i < n; ++i) {
    if (std::int64_t(fill_mode.positions[i]) - fill_mode.positions[i - 1] != gap) return false;
  }
  return true;
}

RampColors PaddedRampColors(const FILLMODE& fill_mode, FILLKIND kind, bool& evenly) {
  RampColors list;
  const std::uint32_t n = std::min<std::uint32_t>(fill_mode.color_count, RIP_FILL_MAX_COLORS);
  list.steps = fill_mode.steps;
  list.midpoint = fill_mode.midpoint;
  list.colors.assign(fill_mode.colors, fill_mode.colors + n);
  list.positions.assign(fill_mode.positions, fill_mode.positions + n);
  list.evenly = evenly;
  const std::int64_t pad = fill_mode.kind_value;
  const std::uint32_t steps = fill_mode.steps;
  // At a pad of 50 or more the divisor 100 - 2 * pad in lay_out would be zero or negative.
  if (pad < 1 || pad > 49 || n < 2 || n > 254 || (kind == kFillKindLinear && steps == 2)) return list;
  std::vector<std::uint32_t> pos = list.positions;
  // Even lists are laid out by rank: positions 0, 10, 20 become 0, 1, 2.
  if (evenly && pos[1] != 1) {
    for (std::uint32_t i = 0; i < n; ++i) pos[i] = i;
  }
  const std::int64_t last = pos[n - 1];
  if (pos[0] != 0 || last == 0) return list;

  const bool ends = kind == kFillKindLinear;
  // Stretches the core to a span of at least 100, so that a whole-number pad can come close to its
  // percentage: last 1 gives r = 100, last 3 gives r = 34.
  std::int64_t r = last < 100 ? (last + 99) / last : 1;
  bool capped = false;
  if (r > 1 && evenly) {
    // Lowers r so that the list written out entry by entry stays short. Two colours with a pad of
    // 20 get r = 77 instead of 100: c = 153, q = 51 and t + 1 = 256 entries.
    const std::int64_t cap = std::max<std::int64_t>(1, (25600 - 510 * pad) / (100 * (last + 1)));
    if (cap < r) r = cap, capped = true;
  }
  std::int64_t c = 0, q = 0, t = 0;
  // False when no pad fits: the core alone would pass the most entries a ramp holds.
  auto lay_out = [&]() {
    if ((last + 1) * r > std::int64_t(kMaxRampEntries)) return false;
    c = (last + 1) * r - 1;
    // Solves q = pad percent of c + 2q, the pad being part of the whole and not of the core. With
    // c = 199 and pad = 10, q is 24 and the whole 247.
    q = c * pad / (100 - 2 * pad);
    if (q == 0) return false;
    // Keeps t + 1 within kMaxRampEntries; a core that leaves no room for a pad fails just below.
    q = std::min<std::int64_t>(q, (std::int64_t(kMaxRampEntries) - (last + 1) * r) / 2);
    if (q == 0) return false;
    t = c + 2 * q;
    // Kinds other than linear carry the whole pad before the first colour. Doubling after t is
    // computed leaves the total length unchanged.
    if (!ends) q *= 2;
    return true;
  };
  if (!lay_out()) return list;

  RampColors padded;
  padded.midpoint = fill_mode.midpoint;
  // An even list stays even by repetition: each colour fills r entries, so the bands keep hard
  // edges and nothing is interpolated.
  if (evenly && t + 1 <= RIP_FILL_MAX_COLORS) {
    padded.colors.assign(std::size_t(q), list.colors[0]);
    for (std::uint32_t i = 0; i < n; ++i)
      padded.colors.insert(padded.colors.end(), std::size_t(r), list.colors[i]);
    if (ends) padded.colors.insert(padded.colors.end(), std::size_t(q), list.colors[n - 1]);
    for (std::size_t i = 0; i < padded.colors.size(); ++i) padded.positions.push_back(std::uint32_t(i));
    padded.steps = std::uint32_t(padded.colors.size());
    padded.evenly = true;
    return padded;
  }
  // The cap served only the written-out list; the list by positions takes the full stretch again.
  if (capped) {
    r = last < 100 ? (last + 99) / last : 1;
    if (!lay_out()) return list;
  }
  padded.colors.push_back(list.colors[0]);
  padded.positions.push_back(0);
  for (std::uint32_t i = 0; i < n; ++i) {
    padded.colors.push_back(list.colors[i]);
    padded.positions.push_back(std::uint32_t(pos[i] * r + q));
  }
  if (ends) {
    padded.colors.push_back(list.colors[n - 1]);
    padded.positions.push_back(std::uint32_t(c + 2 * q));
  }
  padded.steps = steps;
  // An even list had just one step a colour, too few to show the pad, so the steps grow to one for
  // each position.
  if (evenly && steps < t + 1) padded.steps = std::uint32_t(std::min<std::int64_t>(t + 1, kMaxRampEntries));
  padded.evenly = false;
  // The caller's flag is cleared too, because this list has to be interpolated.
  evenly = false;
  return padded;
}

std::vector<RampEntry> InterpolateRamp(const RampColors& list, std::uint32_t count, COLORMODEL model,
                                       bool reverse, WAppColorInfo* info) {
  const std::uint32_t steps = list.steps;
  const std::size_t n = list.colors.size();
  const std::int32_t components = RampComponents(model);
  if (steps == 0 || n == 0 || count == 0 || components == 0) return {};
  std::vector<RampEntry> colors(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!ColorToRampEntry(list.colors[i], model, info, colors[i])) return {};
  }
  const std::uint32_t m = std::min(count, steps);
  std::vector<RampEntry> built(m);
  if (list.evenly && m == steps && n == m) {
    built = colors;
  } else if (n == 1) {
    std::fill(built.begin(), built.end(), colors[0]);
  } else {
    built[0] = colors[0];
    // With m = 1 this overwrites the entry above, and the last colour stays.
    built[m - 1] = colors[n - 1];
    const std::vector<std::uint32_t>& pos = list.positions;
    const double last = double(pos[n - 1]);
    const double delta = m > 1 ? last / double(m - 1) : 0.0;
    // Entry j averages the colour over a window of width delta centred on j * delta, hence the
    // start at half a delta.
    double a = delta / 2;
    // The windows only move right, so the segment search resumes here and does not restart for
    // each entry.
    std::size_t first = 0;
    for (std::uint32_t j = 1; j + 1 < m; ++j, a += delta) {
      if (!(delta > 0)) {
        built[j] = colors[n - 1];
        continue;
      }
      const double end = a + delta;
      while (first + 1 < n && double(pos[first + 1]) <= a) ++first;
      double sum[4] = {0, 0, 0, 0};
      // Below the first position the colour is the first one.
      if (a < double(pos[0])) {
        const double flat = std::min(end, double(pos[0])) - a;
        for (int k = 0; k < components; ++k) sum[k] += double(colors[0].c[k]) * flat;
      }
      for (std::size_t k = first; k + 1 < n; ++k) {
        const double p0 = double(pos[k]), p1 = double(pos[k + 1]);
        // Two colours at one position form an empty segment; skipping it avoids a division by zero
        // and leaves a hard change of colour.
        if (p0 < p1 && p1 > a && p0 < end) {
          const double lo = std::max(a - p0, 0.0);
          const double hi = std::min(end, p1) - p0;
          const double d = p1 - p0;
          for (int ch = 0; ch < components; ++ch) {
            const double c0 = colors[k].c[ch], c1 = colors[k + 1].c[ch];
            // Area under the line between lo and hi. For 0 to 200 over positions 0 to 100 with m =
            // 5, entry 1 covers 12.5 to 37.5: the area is 1250, and divided by delta = 25 it gives
            // 50.
            sum[ch] += (2.0 * c0 + (c1 - c0) * (lo + hi) / d) * (hi - lo) / 2.0;
          }
        }
        if (p1 >= end) break;
      }
      RampEntry e{};
      for (int ch = 0; ch < components; ++ch)
        e.c[ch] = std::uint16_t(std::clamp(std::trunc(sum[ch] / delta), 0.0, 65535.0));
      built[j] = e;
    }
  }
  std::vector<RampEntry> out(count);
  auto put = [&](std::uint32_t i, const RampEntry& e) { out[reverse ? count - 1 - i : i] = e; };
  if (count <= steps) {
    for (std::uint32_t i = 0; i < count; ++i) put(i, built[i]);
    return out;
  }
  if (m < 2) {
    std::fill(out.begin(), out.end(), built[0]);
    return out;
  }
  put(0, built[0]);
  put(count - 1, built[m - 1]);
  // Stretches by repetition, without blending: 3 steps over 9 entries give step 0.25, thus four
  // entries of the first, four of the second and one of the last.
  const double step = double(m - 1) / double(count - 1);
  double r = step;
  for (std::uint32_t i = 1; i + 1 < count; ++i, r += step) {
    put(i, built[std::min<std::uint32_t>(std::uint32_t(r), m - 1)]);
  }
  return out;
}

std::vector<RampEntry> BuildRampWithMidpoint(const RampColors& list, std::uint32_t count, COLORMODEL model,
                                             bool reverse, WAppColorInfo* info) {
  const std::size_t n = list.colors.size();
  if (list.midpoint == 50 || n < 2 || n > 4) return InterpolateRamp(list, count, model, reverse, info);
  // The midpoint colour goes into a copy of the list, which then is interpolated.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    RampEntry a, b;
    if (!ConvertPair(list.colors[i], list.colors[i + 1], model, info, a, b)) return {};
    // Equal neighbours are passed over, such as the doubled first colour of a padded list; the
    // midpoint goes into the first pair that differs, and no other pair gets one.
    if (a == b) continue;
    RampEntry mean{};
    for (int k = 0; k < 4; ++k) mean.c[k] = std::uint16_t((std::uint32_t(a.c[k]) + b.c[k]) >> 1);
    const std::int64_t p0 = list.positions[i], p1 = list.positions[i + 1];
    // The mean colour sits at midpoint percent of the pair's distance: 0 and 200 with a midpoint
    // of 25 put it at 50.
    const std::int64_t at = p0 + (p1 - p0) * std::int64_t(std::min<std::uint32_t>(list.midpoint, 100)) / 100;
    RampColors copy = list;
    copy.colors.insert(copy.colors.begin() + std::ptrdiff_t(i + 1), EntryToSpec(mean, model));
    copy.positions.insert(copy.positions.begin() + std::ptrdiff_t(i + 1), std::uint32_t(at));
    copy.evenly = false;
    return InterpolateRamp(copy, count, model, reverse, info);
  }
  return InterpolateRamp(list, count, model, reverse, info);
}

void SmoothRamp(std::span<RampEntry> entries, std::int32_t substeps, std::int32_t components) {
  const std::int64_t total = std::int64_t(entries.size());
  const std::int64_t s = substeps;
  if (s >= total || s < 2) return;
  // Averages wait here until the channel has been read through, since writing them straight back
  // would change entries the running sum still has to subtract.
  std::vector<std::uint16_t> scratch(std::size_t(total - s));
  for (std::int32_t ch = 0; ch < components; ++ch) {
    std::int64_t sum = s * entries[0].c[ch];
    for (std::int64_t i = 0; i < total - s; ++i) {
      sum += std::int64_t(entries[std::size_t(i + s)].c[ch]) - entries[std::size_t(i)].c[ch];
      scratch[std::size_t(i)] = std::uint16_t(sum / s);
    }
    for (std::int64_t i = 0; i < total - s; ++i)
      entries[std::size_t(s / 2 + 1 + i)].c[ch] = scratch[std::size_t(i)];
  }
}

}  // namespace rip
