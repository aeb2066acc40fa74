// Colour records written out byte by byte, as a host fills them in: the model, the record's
// format and up to four component bytes, the rest zero.
#pragma once

#include <cstdint>

#include "rip/color.h"

namespace rip::test {

inline CLR_COLORSPEC Spec(COLORMODEL model, std::uint8_t b0 = 0, std::uint8_t b1 = 0, std::uint8_t b2 = 0,
                          std::uint8_t b3 = 0) {
  CLR_COLORSPEC spec{};
  spec.model = model;
  spec.format = kColorSpecFormat;
  spec.components.bytes[0] = b0;
  spec.components.bytes[1] = b1;
  spec.components.bytes[2] = b2;
  spec.components.bytes[3] = b3;
  return spec;
}

}  // namespace rip::test
