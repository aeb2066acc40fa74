// The colour ramps of the tile-walking fountains: a fill mode's colour list turned into a
// table of colours in the working model of the target, one entry a ramp index, with the edge
// pad, the midpoint and the smoothing of anti-aliased fills.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rip/color_info.h"
#include "rip/fill.h"

namespace rip {

// The most entries a ramp holds: indices are 16-bit.
inline constexpr std::uint32_t kMaxRampEntries = 65536;

// One ramp entry: up to four components in the working model, in the order of the model's
// components in a colour specification. 8-bit models hold 0 ... 255.
struct RampEntry {
  std::uint16_t c[4];
  friend bool operator==(const RampEntry&, const RampEntry&) = default;
};

// The colours a ramp is made from: a fill mode's list, or a copy of it with a colour added.
struct RampColors {
  std::uint32_t steps = 0;
  std::vector<CLR_COLORSPEC> colors;
  std::vector<std::uint32_t> positions;
  std::uint32_t midpoint = 50;
  bool evenly = false;
};

// The components a working model's ramp entries use; 0 for a model that has no ramp.
std::int32_t RampComponents(COLORMODEL model);

// True when the list is taken as the ramp itself: at least two colours, as many steps as
// colours, the first at 0 and every gap equal to the second position.
bool IsEvenlySpacedRamp(const FILLMODE& fill_mode);

// The colour list of the fill mode with the edge pad laid on, for a fill of `kind`; the list
// as it is when no pad applies. `evenly` may be cleared.
RampColors PaddedRampColors(const FILLMODE& fill_mode, FILLKIND kind, bool& evenly);

// `count` entries of the ramp of `colors` in `model`, reversed (last colour first) when asked.
// Empty on failure: no steps or colours, or a colour that cannot be converted.
std::vector<RampEntry> InterpolateRamp(const RampColors& colors, std::uint32_t count, COLORMODEL model,
                                       bool reverse, WAppColorInfo* info);
// As InterpolateRamp, with the midpoint colour placed first when the list asks for one.
std::vector<RampEntry> BuildRampWithMidpoint(const RampColors& colors, std::uint32_t count, COLORMODEL model,
                                             bool reverse, WAppColorInfo* info);
// Each run of `substeps` entries averaged into the entry at its middle; the first substeps/2 + 1
// and the last substeps - substeps/2 - 1 entries keep their values.
void SmoothRamp(std::span<RampEntry> entries, std::int32_t substeps, std::int32_t components);

// A colour specification in the working model: false when it cannot be converted.
bool ColorToRampEntry(const CLR_COLORSPEC& color, COLORMODEL model, WAppColorInfo* info, RampEntry& out);

}  // namespace rip
