// RGB and grey colour specifications, as the library writes them.
#pragma once

#include <cstdint>

#include "rip/color.h"

namespace rip {

constexpr CLR_COLORSPEC RgbSpec(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  CLR_COLORSPEC color{};
  color.model = kColorModelRgb;
  color.format = kColorSpecFormat;
  color.components.bytes[0] = blue;
  color.components.bytes[1] = green;
  color.components.bytes[2] = red;
  return color;
}

constexpr CLR_COLORSPEC GraySpec(std::uint8_t value) {
  CLR_COLORSPEC color{};
  color.model = kColorModelGray;
  color.format = kColorSpecFormat;
  color.components.bytes[0] = value;
  return color;
}

}  // namespace rip
