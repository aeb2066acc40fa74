// The tables are filled from the formulas of the colour layer, one quotient at a time.
#include "platform/color/cmyk_tables.h"

#include <array>

#include "platform/color/color_formulas.h"

namespace rip::color {

const std::uint8_t* InkTable() noexcept {
  // Built on the first call, which C++ makes happen once even with several threads.
  static const std::array<std::uint8_t, 256 * 256> table = [] {
    std::array<std::uint8_t, 256 * 256> t{};
    // Starting at 1 leaves row 0 all zero, which gives black no coloured ink. Red holds the
    // maximum and green lies d below it, so magenta is the wanted quotient: max 200 and d 72 give
    // 92.
    for (int max = 1; max < 256; ++max)
      for (int d = 0; d <= max; ++d)
        t[static_cast<std::size_t>(max * 256 + d)] =
            static_cast<std::uint8_t>(CmykFromRgb({max, max - d, 0}).magenta);
    return t;
  }();
  return table.data();
}

const std::uint8_t* LightTable() noexcept {
  static const std::array<std::uint8_t, 256 * 256> table = [] {
    std::array<std::uint8_t, 256 * 256> t{};
    // Inverting the indices undoes the formula's own 255 - ink and 255 - black.
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b)
        t[static_cast<std::size_t>(a * 256 + b)] =
            static_cast<std::uint8_t>(RgbFromCmyk({255 - a, 0, 0, 255 - b}).red);
    return t;
  }();
  return table.data();
}

}  // namespace rip::color
