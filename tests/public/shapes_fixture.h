// A grey canvas of a few tiles and render states that draw on it, for the shape tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mask_fixture.h"

namespace rip_test {

using Rs = rip::test::RenderStateHandle;

inline constexpr int32_t kW = 600, kH = 300;  // the canvas: three tile columns, two tile rows

class Shapes : public ImageLibrary {
 protected:
  // A render state drawing in grey `value` with fill `kind`, anti-aliasing `aa`.
  static Rs State(FILLKIND kind, uint8_t value = 255, ANTIALIASMODE aa = kAntialiasNone) {
    Rs rs(RIPCreateRS());
    EXPECT_TRUE(rs);
    const CLR_COLORSPEC colors[] = {Spec(kColorModelGray, value), Spec(kColorModelGray, value)};
    RIPDestroyFillMode(
        RIPSetFillMode(rs.get(), RIPCreateFillMode(kind, 16, 2, colors, nullptr, nullptr, nullptr, 30, 0, 0,
                                                   0, nullptr, nullptr, kFillFourConnected)));
    RIPSetOutlineClr(nullptr, rs.get(), &colors[0]);
    rs->antialias_mode = aa;
    return rs;
  }
  static Image Gray(uint8_t value = 0, int32_t w = kW, int32_t h = kH) {
    const CLR_COLORSPEC fill = Spec(kColorModelGray, value);
    return Image(RIPCreateImageEx(kImageGray8, w, h, 0, 0, kImageStorageTiled, &fill, 0));
  }
  static void MoveTo(_tag_RS* rs, int32_t x, int32_t y) {
    const POINT p{x, y};
    ASSERT_EQ(RIPSetCurrentPosition(rs, &p), 1);
  }
};

// One byte a pixel of a kW x kH canvas, rows bottom first: 1 where set.
using Bits = std::vector<uint8_t>;

inline Bits SetPixels(const std::vector<uint8_t>& pixels) {
  Bits bits(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) bits[i] = pixels[i] != 0;
  return bits;
}

inline int64_t CountSet(const Bits& bits) {
  int64_t n = 0;
  for (uint8_t b : bits) n += b;
  return n;
}

}  // namespace rip_test
