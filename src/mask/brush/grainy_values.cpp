// Moving a soft mask by a fraction of a pixel, byte arithmetic carrying what each value does
// not keep to its right and upper neighbours, and roughening it with a repeated grain.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/door.h"
#include "core/tables.h"
#include "mask/soft_lines.h"
#include "mask/soft_mask.h"
#include "rip/blit.h"
#include "rip/brush.h"
#include "rip/mask.h"
#include "rip/rop.h"

namespace rip {
namespace {

// The share 255 stands for the whole value. In the shift the rest is taken by subtraction, not by
// a second call, so rounding here never loses or adds coverage.
std::uint8_t Part(std::uint32_t value, std::uint32_t share) { return Div255Entry(value * share); }

// The share of a value that stays in its own pixel along an axis.
std::uint32_t KeptShare(std::uint8_t keep) { return 255u - keep + (keep > 127 ? 1u : 0u); }

// Clearing first leaves 0 in the pixels of dst outside the w by h area that the copy covers.
bool CopyIntoCleared(_rimage& dst, _rimage& src, std::int32_t w, std::int32_t h) {
  if (!RIPSetValueToSoftMask(&dst, 0)) return false;
  return RIPStretchBlitInContext(nullptr, &dst, 0, 0, w, h, nullptr, &src, 0, 0, w, h, nullptr, kRopCopy) !=
         0;
}

// Rows 0 .. h - 1 of src, shifted; the leftovers land in column w and row h where dst has
// them. `carry` holds w + 1 bytes.
bool ShiftByFractions(_rimage& dst, _rimage& src, std::int32_t w, std::int32_t h, std::uint32_t a,
                      std::uint32_t b, std::uint8_t* carry) {
  std::memset(carry, 0, std::size_t(w) + 1);
  // When dst is no wider than w there is no column for the leftover of the last pixel, and it is
  // dropped.
  const std::int32_t written = std::min(w + 1, dst.width);
  std::vector<std::uint8_t> in(static_cast<std::size_t>(w)), out(static_cast<std::size_t>(w) + 1);
  for (std::int32_t y = 0; y < h; ++y) {
    if (!ReadSoftLine(src, 0, y, w, false, in.data())) return false;
    std::uint8_t p = 0, q = 0;
    for (std::int32_t x = 0; x < w; ++x) {
      const std::uint8_t s = in[std::size_t(x)];
      // What the pixel to the left did not keep. With a = 128, a value of 200 keeps 100 and hands
      // the other 100 to the next pixel.
      const std::uint8_t e = std::uint8_t(p - q);
      q = Part(s, a);
      const std::uint8_t t = std::uint8_t(e + q);
      // The same split upwards: k stays in this row and t - k waits in `carry` for the next, after
      // the old carry has been used.
      const std::uint8_t k = Part(t, b);
      out[std::size_t(x)] = std::uint8_t(carry[x] + k);
      carry[x] = std::uint8_t(t - k);
      p = s;
    }
    // No source pixel is left, so column w gets only the remainder of the last one.
    const std::uint8_t e = std::uint8_t(p - q);
    const std::uint8_t k = Part(e, b);
    out[std::size_t(w)] = std::uint8_t(carry[w] + k);
    carry[w] = std::uint8_t(e - k);
    if (!WriteSoftLine(dst, 0, y, written, false, out.data())) return false;
  }
  // `carry` now holds what row h - 1 passed up.
  return h >= dst.height || WriteSoftLine(dst, 0, h, written, false, carry);
}

// The remainder of a negative value is negative in C++, so it is lifted: -1 with modulus 8 gives
// 7. The modulus must be positive.
std::int32_t Wrap(std::int64_t value, std::int32_t modulus) {
  const std::int64_t r = value % modulus;
  return std::int32_t(r < 0 ? r + modulus : r);
}

bool Roughen(_rimage& dst, _rimage& grain, std::int32_t gx, std::int32_t gy, std::uint8_t full,
             std::uint8_t zero) {
  // The grain's weight runs from `zero` at mask value 0 to `full` at 255. With zero = 100 and full
  // = 200, a value of 51 gets 80 + 40 = 120.
  std::array<std::uint8_t, 256> strength{};
  for (std::uint32_t d = 0; d < 256; ++d) strength[d] = std::uint8_t(Part(255 - d, zero) + Part(d, full));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(dst.width)),
      grain_row(static_cast<std::size_t>(grain.width));
  for (std::int32_t y = 0; y < dst.height; ++y) {
    if (!ReadSoftLine(dst, 0, y, dst.width, false, row.data())) return false;
    if (!ReadSoftLine(grain, 0, Wrap(std::int64_t{y} + gy, grain.height), grain.width, false,
                      grain_row.data()))
      return false;
    std::int32_t g = Wrap(gx, grain.width);
    for (std::uint8_t& d : row) {
      // The weight comes from the value before its loss, and the difference stops at 0 instead of
      // wrapping.
      const std::uint8_t loss = Part(grain_row[std::size_t(g)], strength[d]);
      d = std::uint8_t(std::max(0, d - loss));
      if (++g == grain.width) g = 0;
    }
    if (!WriteSoftLine(dst, 0, y, dst.width, false, row.data())) return false;
  }
  return true;
}

std::int32_t MapGrainyValues(_rimage* dst, std::uint8_t opacity, _rimage* src, std::uint8_t full,
                             std::uint8_t zero, _rimage* grain, std::int32_t gx, std::int32_t gy,
                             std::uint8_t kx, std::uint8_t ky, std::uint8_t* buffer) {
  // The two masks must differ because dst is cleared or overwritten while src is still to be read.
  // `buffer` is required even for a plain copy.
  if (!dst || !src || !buffer || dst == src || !IsByteMask(dst) || !IsByteMask(src)) return 0;
  // With both weights 0 the grain would take nothing off, so it is neither checked nor read.
  const bool roughen = grain && (full || zero);
  if (roughen && !IsByteMask(grain)) return 0;
  const std::int32_t w = std::min(dst->width, src->width), h = std::min(dst->height, src->height);
  bool done = kx == 0 && ky == 0 ? CopyIntoCleared(*dst, *src, w, h)
                                 : ShiftByFractions(*dst, *src, w, h, KeptShare(kx), KeptShare(ky), buffer);
  if (done && roughen) done = Roughen(*dst, *grain, gx, gy, full, zero);
  // An opacity of 255 would leave the values as they are, so the multiplication is skipped.
  if (done && opacity < 255) {
    const CLR_COLORSPEC grey = GraySpec(opacity);
    done = RIPScanlineROP(nullptr, dst, 0, 0, dst->width, dst->height, nullptr, nullptr, nullptr, nullptr,
                          &grey, kRopMultiply) != 0;
  }
  // This runs after a failure too, since some rows of dst may have changed by then.
  const bool encoded = RefreshSoftMaskEncoding(*dst, nullptr);
  return done && encoded ? 1 : 0;
}

}  // namespace
}  // namespace rip

// A `keep_x` or `keep_y` of 0 leaves values whole along that axis, and larger ones move more to
// the next pixel. For a shift, `buffer` needs one byte more than the smaller of the two widths.
extern "C" RIP_API int32_t RIPMapGrainyAASoftMaskValues(_rimage* dst, uint8_t opacity, _rimage* src,
                                                        uint8_t full_value, uint8_t zero_value,
                                                        _rimage* grain, int32_t grain_x, int32_t grain_y,
                                                        uint8_t keep_x, uint8_t keep_y, uint8_t* buffer) {
  return rip::Door<int32_t>(0, [&] {
    return rip::MapGrainyValues(dst, opacity, src, full_value, zero_value, grain, grain_x, grain_y, keep_x,
                                keep_y, buffer);
  });
}
