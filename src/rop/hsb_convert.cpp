/*
 * Converts one colour either way between RGB bytes and the hexcone form, in integers alone. Both
 * directions read their input into locals and assign the result last, so the input and output may
 * be the same record. Whole degrees lose detail: red 255, green 1, blue 0 gets hue 0 and comes
 * back with green 0.
 */
#include "rop/hsb_convert.h"

#include <algorithm>
#include <cstdint>

namespace rip {
namespace {

// n / d rounded to nearest for non-negative n and positive d.
int DivRound(int n, int d) { return (n + d / 2) / d; }

CLR_COLORSPEC Spec(COLORMODEL model) {
  CLR_COLORSPEC spec{};
  spec.model = model;
  spec.format = kColorSpecFormat;
  return spec;
}

}  // namespace

void ConvertRgbToHsb(CLR_COLORSPEC& out, const CLR_COLORSPEC& in) noexcept {
  const int b = in.components.bytes[0], g = in.components.bytes[1], r = in.components.bytes[2];
  const int high = std::max({r, g, b}), low = std::min({r, g, b}), range = high - low;
  int hue = 0;
  if (range > 0) {
    // Sixths of the circle from red, in degrees, rounded; the first sixth may run negative.
    int sixth = 0, offset = 0;
    if (high == r)
      sixth = g - b, offset = 0;
    else if (high == g)
      sixth = b - r, offset = 120;
    else
      sixth = r - g, offset = 240;
    // DivRound needs a non-negative numerator, so a negative sixth is rounded by its size and
    // negated. Red 255, green 0, blue 128 gives sixth -128, then -30 degrees, and adding 360
    // before the remainder makes the hue 330.
    const int signed_degrees = sixth >= 0 ? DivRound(60 * sixth, range) : -DivRound(-60 * sixth, range);
    hue = (offset + signed_degrees + 360) % 360;
  }
  CLR_COLORSPEC hsb = Spec(kColorModelHsb);
  hsb.components.hsb.hue = static_cast<std::uint16_t>(hue);
  // Black has no largest channel to divide by, so its saturation is set to 0.
  hsb.components.hsb.saturation = static_cast<std::uint8_t>(high == 0 ? 0 : DivRound(range * 255, high));
  hsb.components.hsb.brightness = static_cast<std::uint8_t>(high);
  out = hsb;
}

void ConvertHsbToRgb(CLR_COLORSPEC& out, const CLR_COLORSPEC& in) noexcept {
  const int hue = in.components.hsb.hue % 360;
  const int s = in.components.hsb.saturation, v = in.components.hsb.brightness;
  int r = v, g = v, b = v;
  if (s > 0) {
    // The remainder above keeps sector in 0..5, so the default case is sector 5. Hue 330 with s =
    // v = 255 gives sector 5, f = 30, p = 0 and q = 128: red 255, green 0, blue 128.
    const int sector = hue / 60, f = hue % 60;  // f in sixtieths of the sector
    const int p = DivRound(v * (255 - s), 255);
    const int q = DivRound(v * (255 * 60 - s * f), 255 * 60);
    const int t = DivRound(v * (255 * 60 - s * (60 - f)), 255 * 60);
    switch (sector) {
      case 0:
        r = v, g = t, b = p;
        break;
      case 1:
        r = q, g = v, b = p;
        break;
      case 2:
        r = p, g = v, b = t;
        break;
      case 3:
        r = p, g = q, b = v;
        break;
      case 4:
        r = t, g = p, b = v;
        break;
      default:
        r = v, g = p, b = q;
        break;
    }
  }
  CLR_COLORSPEC rgb = Spec(kColorModelRgb);
  rgb.components.bytes[0] = static_cast<std::uint8_t>(b);
  rgb.components.bytes[1] = static_cast<std::uint8_t>(g);
  rgb.components.bytes[2] = static_cast<std::uint8_t>(r);
  out = rgb;
}

}  // namespace rip
