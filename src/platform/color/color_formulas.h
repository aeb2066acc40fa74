// The formulas of the colour layer for one colour, in exact integer arithmetic where they are
// rational (rounding halves up) and in double precision for Lab. The public colour header
// writes them down.
#pragma once

#include <array>
#include <cstdint>

namespace rip::color {

struct Rgb {
  int red, green, blue;
};
struct Cmyk {
  int cyan, magenta, yellow, black;
};
struct Hsb {
  int hue, saturation, brightness;
};
struct Lab {
  int lightness, a, b;  // the stored bytes
};

// The nearest integer to num / den for den > 0, a half going up.
constexpr std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
  const std::int64_t twice = 2 * num + den;
  const std::int64_t q = twice / (2 * den);
  return q * 2 * den > twice ? q - 1 : q;  // floor, for a negative numerator
}

constexpr int Gray(const Rgb& c) {
  return static_cast<int>(RoundDiv(299 * c.red + 587 * c.green + 114 * c.blue, 1000));
}

constexpr int Gray16(int red, int green, int blue) {
  return static_cast<int>(
      RoundDiv(std::int64_t{299} * red + std::int64_t{587} * green + std::int64_t{114} * blue, 1000));
}

constexpr int Widen(int v) { return v * 257; }
constexpr int Narrow(int w) { return static_cast<int>(RoundDiv(std::int64_t{w} * 255, 65535)); }

constexpr Cmyk CmykFromRgb(const Rgb& c) {
  const int max = c.red > c.green ? (c.red > c.blue ? c.red : c.blue) : (c.green > c.blue ? c.green : c.blue);
  if (max == 0) return {0, 0, 0, 255};
  const auto ink = [max](int v) { return static_cast<int>(RoundDiv(255 * (max - v), max)); };
  return {ink(c.red), ink(c.green), ink(c.blue), 255 - max};
}

constexpr Rgb RgbFromCmyk(const Cmyk& c) {
  const auto light = [k = c.black](int ink) {
    return static_cast<int>(RoundDiv((255 - ink) * (255 - k), 255));
  };
  return {light(c.cyan), light(c.magenta), light(c.yellow)};
}

constexpr int PercentFromInk(int ink) { return static_cast<int>(RoundDiv(ink * 100, 255)); }
constexpr int InkFromPercent(int percent) {
  return static_cast<int>(RoundDiv((percent > 100 ? 100 : percent) * 255, 100));
}

constexpr Hsb HsbFromRgb(const Rgb& c) {
  const int max = c.red > c.green ? (c.red > c.blue ? c.red : c.blue) : (c.green > c.blue ? c.green : c.blue);
  const int min = c.red < c.green ? (c.red < c.blue ? c.red : c.blue) : (c.green < c.blue ? c.green : c.blue);
  const int d = max - min;
  if (d == 0) return {0, 0, max};
  int base, num;
  if (max == c.red) {
    base = c.green < c.blue ? 360 : 0;
    num = 60 * (c.green - c.blue);
  } else if (max == c.green) {
    base = 120;
    num = 60 * (c.blue - c.red);
  } else {
    base = 240;
    num = 60 * (c.red - c.green);
  }
  const int hue = (base + static_cast<int>(RoundDiv(num, d))) % 360;
  return {hue, static_cast<int>(RoundDiv(255 * d, max)), max};
}

constexpr Rgb RgbFromHsb(const Hsb& h) {
  const int v = h.brightness, s = h.saturation;
  if (s == 0) return {v, v, v};
  const int hue = h.hue % 360;
  const int sector = hue / 60, f = hue - 60 * sector;
  const int p = static_cast<int>(RoundDiv(v * (255 - s), 255));
  const int q = static_cast<int>(RoundDiv(v * (15300 - s * f), 15300));
  const int t = static_cast<int>(RoundDiv(v * (15300 - s * (60 - f)), 15300));
  switch (sector) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

// sRGB under D65. `out_of_gamut`, when given, tells whether a channel fell outside the 8-bit
// range by more than half a step before it was held to it.
Lab LabFromRgb(const Rgb& c) noexcept;
Rgb RgbFromLab(const Lab& c, bool* out_of_gamut = nullptr) noexcept;

// The linear light of each 8-bit sRGB value, the table LabFromRgb reads.
const std::array<double, 256>& SrgbLinearTable() noexcept;
// The same rounded to single precision: 256 values.
const float* SrgbLinearFloats() noexcept;

}  // namespace rip::color
