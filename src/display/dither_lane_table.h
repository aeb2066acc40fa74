// The display's dithered rows in vector lanes: a row of 24-bit pixels (blue, green, red) reduced
// to indices of the 6 x 6 x 6 colour cube, or to 1-bit pixels, by comparing each pixel with
// bounds that the caller lays out from the row kernel's own tables, so that the bytes are the
// kernel's. Only the processors with AVX2 have them (display/simd/).
#pragma once

#include <cstdint>

namespace rip::display {

// The stride of the cube rows' bounds: five rows of bounds, each kCubeBoundStride bytes apart.
inline constexpr int kCubeBoundStride = 40;

// `count` pixels of `src` into `count` cube indices at `dst`: 36 L(red) + 6 L(green) + L(blue),
// where L(v) counts the k in 0 ... 4 with v > bounds[k * kCubeBoundStride + i % 32] for pixel i.
using CubeLaneRow = void (*)(const std::uint8_t* src, std::int32_t count, const std::uint8_t* bounds,
                             std::uint8_t* dst);

// The whole bytes of `count` pixels of `src` into count / 8 bytes at `dst`, the first pixel in
// the top bit, set where 3 red + 6 green + blue > bounds[i % (8 groups)] for pixel i; `groups` is
// 1 or 2. Answers the byte of the last count % 8 pixels in its top bits (the others 0), which
// the caller lays.
using BitLaneRow = std::uint8_t (*)(const std::uint8_t* src, std::int32_t count, const std::int32_t* bounds,
                                    std::int32_t groups, std::uint8_t* dst);

struct DitherLanes {
  CubeLaneRow cube;
  BitLaneRow bits;
};

extern const DitherLanes kAvx2DitherLanes;

// The lanes of the processor in force, or null where it has no AVX2.
const DitherLanes* ActiveDitherLanes() noexcept;

}  // namespace rip::display
