// Lab from and to sRGB under D65, in double precision.
#include <array>
#include <cmath>

#include "platform/color/color_formulas.h"

namespace rip::color {
namespace {

// Turns 8-bit sRGB into Lab packed in three bytes, and back. LabFromRgb takes linear light from
// the shared table, goes through XYZ relative to the white point, and bends each ratio with F.
// RgbFromLab runs the same chain in reverse with FInverse and Encode. Both directions end in
// ToByte, so a round trip can differ by rounding.
constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;
constexpr double kDelta = 6.0 / 29.0;

double Linear(int c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The cube root gives way to a straight line near zero, where its slope would grow without bound.
// Both branches give 6/29 where they meet, which is why FInverse switches at kDelta itself.
double F(double t) {
  return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3.0 * kDelta * kDelta) + 4.0 / 29.0;
}
double FInverse(double t) { return t > kDelta ? t * t * t : 3.0 * kDelta * kDelta * (t - 4.0 / 29.0); }

// Halves round up, so 254.5 gives 255. The clamp works on the double, before a cast that could not
// hold a huge value.
int ToByte(double v) {
  const double r = std::floor(v + 0.5);
  return r < 0.0 ? 0 : r > 255.0 ? 255 : static_cast<int>(r);
}

double Encode(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

}  // namespace

// The sRGB curve of each 8-bit value, worked out once.
const std::array<double, 256>& SrgbLinearTable() noexcept {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = Linear(c);
    return t;
  }();
  return table;
}

const float* SrgbLinearFloats() noexcept {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    const std::array<double, 256>& exact = SrgbLinearTable();
    for (std::size_t c = 0; c < 256; ++c) t[c] = static_cast<float>(exact[c]);
    return t;
  }();
  return table.data();
}

// The channels index the table unchecked, so each must lie in 0 to 255.
Lab LabFromRgb(const Rgb& c) noexcept {
  const std::array<double, 256>& lin = SrgbLinearTable();
  const double r = lin[static_cast<std::size_t>(c.red)];
  const double g = lin[static_cast<std::size_t>(c.green)];
  const double b = lin[static_cast<std::size_t>(c.blue)];
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = F(x / kWhiteX), fy = F(y / kWhiteY), fz = F(z / kWhiteZ);
  const double l = 116.0 * fy - 16.0;
  const double a = 500.0 * (fx - fy);
  const double bb = 200.0 * (fy - fz);
  // Lightness 0 to 100 is stretched over the byte, and a and b are shifted by 128. White gives l =
  // 100 and a = b = 0, stored as 255, 128, 128.
  return {ToByte(l * 255.0 / 100.0), ToByte(a + 128.0), ToByte(bb + 128.0)};
}

Rgb RgbFromLab(const Lab& c, bool* out_of_gamut) noexcept {
  const double l = c.lightness * 100.0 / 255.0;
  const double a = c.a - 128.0;
  const double bb = c.b - 128.0;
  const double fy = (l + 16.0) / 116.0;
  const double fx = fy + a / 500.0;
  const double fz = fy - bb / 200.0;
  const double x = kWhiteX * FInverse(fx), y = kWhiteY * FInverse(fy), z = kWhiteZ * FInverse(fz);
  const double linear[3] = {
      3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
      -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
      0.0556434 * x - 0.2040259 * y + 1.0572252 * z,
  };
  int out[3];
  bool outside = false;
  for (int i = 0; i < 3; ++i) {
    const double v = linear[i];
    // Encode uses its linear branch for negative v, so pow gets no negative base. At v = -0.0001
    // the result is about -0.33, which still counts as inside.
    if (v < 0.0 || v > 1.0) {
      // Outside sRGB when the channel misses the 8-bit range by more than rounding would.
      const double unclamped = 255.0 * Encode(v);
      outside = outside || unclamped < -0.5 || unclamped > 255.5;
    }
    out[i] = ToByte(255.0 * Encode(v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v));
  }
  if (out_of_gamut) *out_of_gamut = outside;
  return {out[0], out[1], out[2]};
}

}  // namespace rip::color
