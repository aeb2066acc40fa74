// CmykFromRgb and RgbFromCmyk of whole rows without a division a pixel: each quotient that the
// formulas round is read from a table made once from the formulas themselves, so the bytes are
// theirs.
#pragma once

#include <cstdint>

namespace rip::color {

// ink(max, d) = RoundDiv(255 d, max) at [max x 256 + d] for d <= max (0 where max is 0).
const std::uint8_t* InkTable() noexcept;
// RoundDiv(a b, 255) at [a x 256 + b].
const std::uint8_t* LightTable() noexcept;

// CmykFromRgb of one pixel stored blue, green, red, written cyan, magenta, yellow, black. Black
// gives (0, 0, 0, 255) through the table's row for a maximum of 0.
inline void CmykPixelFromRgb(const std::uint8_t* ink, const std::uint8_t* bgr, std::uint8_t* cmyk) {
  const unsigned b = bgr[0], g = bgr[1], r = bgr[2];
  const unsigned max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const std::uint8_t* row = ink + max * 256 + max;
  cmyk[0] = row[-static_cast<int>(r)];
  cmyk[1] = row[-static_cast<int>(g)];
  cmyk[2] = row[-static_cast<int>(b)];
  cmyk[3] = static_cast<std::uint8_t>(255 - max);
}

// RgbFromCmyk of one pixel, written blue, green, red.
inline void RgbPixelFromCmyk(const std::uint8_t* light, const std::uint8_t* cmyk, std::uint8_t* bgr) {
  const std::uint8_t* row = light + (255u - cmyk[3]) * 256 + 255;
  bgr[0] = row[-static_cast<int>(cmyk[2])];
  bgr[1] = row[-static_cast<int>(cmyk[1])];
  bgr[2] = row[-static_cast<int>(cmyk[0])];
}

}  // namespace rip::color
