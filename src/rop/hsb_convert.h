// Conversions between an RGB colour (model 5: bytes blue, green, red) and hue, saturation
// and brightness (model 6: hue 0..359 in degrees, then a saturation byte and a brightness
// byte), by the usual hexcone formula. The HSB codes of the RGB kernels go through them.
#pragma once

#include "rip/color.h"

namespace rip {

void ConvertRgbToHsb(CLR_COLORSPEC& out, const CLR_COLORSPEC& in) noexcept;
void ConvertHsbToRgb(CLR_COLORSPEC& out, const CLR_COLORSPEC& in) noexcept;

}  // namespace rip
