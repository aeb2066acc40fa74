// Shear passes and the rotation made of three of them: each line of an image slides along
// itself into a new image just large enough, with a coverage alpha image that marks where the
// source landed.
#pragma once

#include <cstdint>

#include "core/handles.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/transform.h"

namespace rip {

// How a shear pass samples: whole-pixel shifts, two taps split by the fractional shift, or
// exact area weights. Any other value of a caller's mode word takes two taps.
inline constexpr std::int32_t kShearWholePixels = 0;
inline constexpr std::int32_t kShearAreaWeighted = 2;

// A point (x, y) in pixel coordinates that a pass carries along.
struct CarriedPoint {
  double x;
  double y;
};

// v held to [low, high].
constexpr double ClampDouble(double v, double low, double high) {
  return v < low ? low : v > high ? high : v;
}

// table[i] (i = 0 .. 2n) is the area of the unit square that lies between x = t + a y and
// x = t + 1 + a y, for t = 1 - i / n and a = |k|.
void BuildShearCoverageTable(double k, std::int32_t n, double* table);

// Moves `count` pixels of `image` between `buffer` (packed pixels of the image's type) and
// the run that starts at (x, y) and goes along the row, or up the column. Pixels of the run
// outside the image are skipped (their buffer bytes stay as they are). A solid tile reads as
// its colour. kAffine2Ok, kAffine2LockFailed, or kAffine2PassFailed for a solid tile of a
// colour with no pixel form.
std::int32_t TransferPixelRun(std::uint8_t* buffer, _rimage& image, std::int32_t x, std::int32_t y,
                              std::int32_t count, bool along_row, bool read);

// A new image (the caller's, in `out`; null on failure) holding `source` sheared: with
// `horizontal` row j (0 at the bottom) moves right by k j, else column j moves up by k j,
// every line then moved by the same lead so that nothing falls below 0. Only the part inside
// the source's clip rectangle and alpha rectangle takes part. The new image has an alpha image
// of the coverage; pixels no line reaches are transparent. `point` (or null) goes from source
// to new image coordinates. A result code: bad argument for a type without byte-sized
// channels, a non-finite shear, an empty region or a side beyond 30000 pixels.
std::int32_t ShearImage(_tag_RS* rs, _rimage* source, double k, bool horizontal, ImageHandle& out,
                        std::int32_t mode, CarriedPoint* point);

// The angle in [0, 360).
double NormalizeDegrees(double degrees);

// A new image (the caller's) holding `source` turned counter-clockwise by `degrees`:
// multiples of 90 degrees move pixels exactly, every other angle is a half turn when needed
// and three shears (vertical, horizontal, vertical), cropped to what the coverage marks. The
// result always carries an alpha image. `point` (or null) is carried along. A result code;
// kAffine2PassFailed when the sheared image covers nothing.
std::int32_t RotateImageByShears(_tag_RS* rs, _rimage* source, double degrees, ImageHandle& out,
                                 std::int32_t mode, CarriedPoint* point);

}  // namespace rip
