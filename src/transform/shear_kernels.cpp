// The per-line kernels of a shear pass.
#include "transform/shear_kernels.h"

#include <algorithm>
#include <cmath>

#include "core/image_types.h"
#include "core/tables.h"
#include "transform/shear.h"

namespace rip {
namespace shear {
namespace {

// The colour types of 8- and 16-bit samples, but for soft masks.
constexpr ImageTypeSet kShearTypes = {kImageRgb24,           kImageLab24, kImageCmyk32, kImageGray8,
                                      kImagePalettedShared8, kImageRgb48, kImageCmyk64, kImageGray16};

// Two-byte samples are put together low byte first, so bytes 0x34 0x12 read as 0x1234 whatever the
// alignment of the row.
std::uint32_t Channel(const std::uint8_t* pixel, std::int32_t c, std::int32_t bytes) {
  if (bytes == 1) return pixel[c];
  return std::uint32_t(pixel[2 * c]) | std::uint32_t(pixel[2 * c + 1]) << 8;
}

// Keeps only the low 8 or 16 bits of `v`, so callers must bring it into range first.
void SetChannel(std::uint8_t* pixel, std::int32_t c, std::int32_t bytes, std::uint32_t v) {
  if (bytes == 1) {
    pixel[c] = std::uint8_t(v);
  } else {
    pixel[2 * c] = std::uint8_t(v);
    pixel[2 * c + 1] = std::uint8_t(v >> 8);
  }
}
}  // namespace

// An empty layout, with no channels, is how ShearImage learns that a type cannot be sheared.
ChannelLayout LayoutOf(IMAGETYPE type) {
  if (!kShearTypes.Has(type)) return {};
  const ImageTypeFacts& facts = *FindImageType(type);
  return {facts.channels, facts.SampleBytes()};
}

// Works in place on length + 2 pixels, the line with a margin pixel at either end, and leaves
// length + 1. Going upwards matters: pixel o is overwritten while o + 1 is still unread source.
// One opaque pixel with f = 64 becomes alphas 191 and 64.
void TwoTapLine(std::uint8_t* pixels, std::uint8_t* alpha, std::int32_t length, std::uint32_t f,
                const ChannelLayout& layout) {
  const std::uint8_t* div = Div255Table();
  const std::uint32_t g = 255 - f;
  const std::int32_t b = layout.PixelBytes();
  const std::uint32_t max = layout.bytes == 1 ? 255u : 65535u;
  for (std::int32_t o = 0; o <= length; ++o) {
    std::uint8_t* p = pixels + std::int64_t(o) * b;
    const std::uint8_t* q = p + b;
    const std::uint32_t a0 = alpha[o], a1 = alpha[o + 1];
    // f + g is 255, so the index never passes 255 * 255.
    alpha[o] = div[a0 * f + a1 * g];
    // A transparent result keeps whatever colour bytes it had. Past this point at least one
    // weighted alpha is not 0, so the division by `s` below is defined.
    if (alpha[o] == 0) continue;
    for (std::int32_t c = 0; c < layout.channels; ++c) {
      const std::uint64_t pv = Channel(p, c, layout.bytes), qv = Channel(q, c, layout.bytes);
      std::uint64_t out;
      // Equal alphas cancel out, leaving a plain mix. In 16 bits a full-scale mix comes to 65536,
      // hence the cap at 65535.
      if (a0 == a1) {
        const std::uint64_t v = pv * f + qv * g;
        out = layout.bytes == 1 ? div[v] : std::min<std::uint64_t>(65535, 65536 * v / (65535 * 255));
      } else {
        const std::uint64_t s = std::uint64_t(a0) * f + std::uint64_t(a1) * g;
        const std::uint64_t v = pv * a0 * f + qv * a1 * g;
        // Taking 1 off in the upper half keeps full scale from overflowing. With max 255, s = 100
        // and v = 25500, e / max is 99 and the result 255; without it the result would be 256,
        // stored as 0.
        const std::uint64_t e = v > max * s / 2 ? v - 1 : v;
        out = (v + e / max) / s;
      }
      SetChannel(p, c, layout.bytes, std::uint32_t(out));
    }
  }
}

AreaRun AreaWeightedLine(const std::uint8_t* pixels, const std::uint8_t* alpha, std::int32_t length,
                         double s0, double m0, double m1, const double* table, std::vector<double>& weights,
                         std::uint8_t* run, std::uint8_t* run_alpha, const ChannelLayout& layout) {
  // The line's slanted ends span [lo, hi), and every pixel touched is written. For s0 = 0, m0 =
  // 0.25, m1 = 0.75 and length 10 that is 0.25 to 10.75, so pixels 0 to 10.
  const double lo = s0 + m0, hi = s0 + length + m1;
  AreaRun r;
  r.first = std::int64_t(std::floor(lo));
  const std::int64_t last = std::int64_t(std::ceil(hi)) - 1;
  r.count = std::int32_t(last - r.first + 1);
  // The source span under the first output pixel. In the same example it is -0.75 to 0.75, so the
  // taps are source pixels -1 and 0, weighing 0.5 each. Later outputs only move along by whole
  // pixels, so one set of weights serves the line.
  const double u0 = (double(r.first) - s0) - m1, u1 = (double(r.first) - s0 + 1) - m0;
  const std::int64_t b0 = std::int64_t(std::floor(u0)), b1 = std::int64_t(std::ceil(u1)) - 1;
  const std::int32_t taps = std::int32_t(b1 - b0 + 1);
  const std::int32_t p = std::int32_t((u0 - std::floor(u0)) * kCoverageSteps);
  const std::int32_t q = std::int32_t((u1 - double(b1)) * kCoverageSteps);
  // The vector is shared by the lines of a task, and the number of taps can differ between them.
  std::fill(weights.begin(), weights.end(), 0.0);
  weights[0] = table[256 - p];
  if (taps >= 2) weights[1] = table[512 - p];
  if (taps >= 3) weights[std::size_t(taps - 1)] = table[q];
  if (taps >= 4) weights[std::size_t(taps - 2)] = table[q + 256];
  for (std::int32_t i = 2; i <= taps - 3; ++i) weights[std::size_t(i)] = table[512];
  const std::int32_t b = layout.PixelBytes();
  double sums[4];
  for (std::int32_t o = 0; o < r.count; ++o) {
    double wsum = 0, a = 0;
    std::fill(sums, sums + 4, 0.0);
    for (std::int32_t t = 0; t < taps; ++t) {
      const double w = weights[std::size_t(t)];
      wsum += w;
      const std::int64_t s = b0 + o + t;
      // Taps beyond the line still count in `wsum` but add no alpha, which is what fades the ends.
      if (s < 0 || s >= length) continue;
      const double wa = w * alpha[s];
      a += wa;
      for (std::int32_t c = 0; c < layout.channels; ++c)
        sums[c] += wa * Channel(pixels + s * b, c, layout.bytes);
    }
    // Table steps are coarse, so the weights need not add up to exactly 1; dividing by their sum
    // makes up for it.
    run_alpha[o] = std::uint8_t(std::floor(a / wsum + 0.5));
    std::uint8_t* out = run + std::int64_t(o) * b;
    // Colours are weighted by alpha, so transparent neighbours do not tint them, and a pixel with
    // no alpha gets 0 instead of a division by zero.
    for (std::int32_t c = 0; c < layout.channels; ++c)
      SetChannel(out, c, layout.bytes, a > 0 ? std::uint32_t(sums[c] / a) : 0);
  }
  return r;
}

}  // namespace shear

void BuildShearCoverageTable(double k, std::int32_t n, double* table) {
  const double a = std::fabs(k);
  for (std::int32_t i = 0; i <= 2 * n; ++i) {
    const double t = 1.0 - double(i) / n;
    // Where the strip's left edge (c0, c2) and right edge (c1, c3) meet the bottom and top of the
    // square, held to its width.
    const double c0 = ClampDouble(t, 0, 1), c1 = ClampDouble(t + 1, 0, 1);
    const double c2 = ClampDouble(t + a, 0, 1), c3 = ClampDouble(t + a + 1, 0, 1);
    // Upright edges make the area a plain width, and the slopes below would divide by zero.
    if (a == 0) {
      table[i] = c3 - c2;
      continue;
    }
    const double r0 = ClampDouble((c0 - t) / a, 0, 1), r1 = ClampDouble((c2 - t) / a, 0, 1);
    const double r2 = ClampDouble((c1 - t - 1) / a, 0, 1), r3 = ClampDouble((c3 - t - 1) / a, 0, 1);
    // The area right of the left edge, less the area right of the right edge. For a = 0.5 and t =
    // 0.25 that is 0.25 + 0.25 - 0 = 0.5.
    table[i] = (r0 + r1) * (c2 - c0) / 2 + (c3 - c2) - (r2 + r3) * (c3 - c1) / 2;
  }
}

}  // namespace rip
