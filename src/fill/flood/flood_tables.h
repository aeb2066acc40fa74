// The colour match of a flood: tables of the channel values that the fill mode's two tolerances
// accept round the seed's colour, and the seed's channel values read from the image.
#pragma once

#include <array>
#include <cstdint>

#include "mask/color/channel_values.h"
#include "rip/fill.h"

namespace rip {

using FloodTable = std::array<std::uint8_t, 256>;

// The tables of a flood: a value accepted in every table a channel reads is accepted. Under
// `hsb` the first table holds hues (0 to 359) and the pixel's three channels (blue, green,
// red) are tested through hue, saturation and brightness.
struct FloodTables {
  std::array<std::uint8_t, 360> hue{};
  std::array<FloodTable, 4> channel{};
  bool hsb = false;
};

// Whether the pixel of channels r, g, b falls in hsb tables by its hue, saturation and
// brightness; the hue does not count for a grey.
bool AcceptsHsb(const FloodTables& t, std::int32_t r, std::int32_t g, std::int32_t b);

// The tables of a flood from a seed whose channel values are `seed`.
FloodTables BuildFloodTables(const _rimage& image, const ChannelLayout& layout, const FILLMODE& mode,
                             const std::uint8_t* seed);

// The channel values of pixel (x, y), inside the image.
bool SeedValues(_rimage& image, const ChannelLayout& layout, std::int32_t x, std::int32_t y,
                std::uint8_t* values);

}  // namespace rip
