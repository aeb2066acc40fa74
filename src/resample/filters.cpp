/*
 * Turns a filter code into a support radius and a weight function, and an image type into a layout
 * number, then uses both to average one line of samples. A layout number is an index into kShapes,
 * which tells each channel reader and writer how wide a channel is. FilterSample1D reads samples
 * through Channel, sums them in single precision and hands the quotient to Store, which rounds and
 * clamps integer channels. No state is kept between calls.
 */
#include "resample/filters.h"

#include <cstring>

#include "core/image_types.h"
#include "core/saturate.h"

namespace rip {
namespace {

// Sums are single precision; each product is added in extended precision and stored back.
void Accumulate(float& sum, float w, float value) {
  // Rounding back to float after every product makes the sum depend on the order of the samples,
  // so regrouping the loops that call this can change output bytes.
  sum = static_cast<float>(static_cast<long double>(sum) + static_cast<long double>(w) * value);
}

struct LayoutShape {
  int channels;
  int bytes_per_channel;  // 1, 2, or 4 for a float
};

// The order must follow the values of ResampleLayout: index 3 is {4, 2}, kLayoutFour16.
// kLayoutUnsupported equals the number of entries and is the bound of each range check.
constexpr LayoutShape kShapes[] = {{4, 1}, {3, 1}, {1, 1}, {4, 2}, {3, 2}, {1, 2}, {1, 4}};

// Integers come back unscaled, 0..255 or 0..65535. The wider channels go through memcpy because p
// need not be aligned; the float layout has a single channel, so c plays no part there.
float Channel(const std::uint8_t* p, int c, const LayoutShape& shape) {
  if (shape.bytes_per_channel == 1) return p[c];
  if (shape.bytes_per_channel == 2) {
    std::uint16_t v;
    std::memcpy(&v, p + 2 * c, 2);
    return v;
  }
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

void Store(std::uint8_t* out, const float* value, const LayoutShape& shape) {
  for (int c = 0; c < shape.channels; ++c) {
    if (shape.bytes_per_channel == 4) {
      std::memcpy(out, &value[c], 4);
      continue;
    }
    const int max = shape.bytes_per_channel == 1 ? 255 : 65535;
    // Cubic side lobes can carry a value out of range, hence the clamp: 254.6 gives 255, while
    // -3.2 becomes -2 and then 0. Floats left the loop body above and keep such values.
    int v = TruncToInt(static_cast<double>(value[c] + 0.5f));
    v = v < 0 ? 0 : v > max ? max : v;
    if (shape.bytes_per_channel == 1) {
      out[c] = static_cast<std::uint8_t>(v);
    } else {
      const auto w = static_cast<std::uint16_t>(v);
      std::memcpy(out + 2 * c, &w, 2);
    }
  }
}

// Weight sums up to this count as none. That covers negative sums as well as zero, and keeps the
// divisions in FilterSample1D away from tiny divisors.
constexpr float kNoWeight = 0.000001f;

}  // namespace

long double BoxWeight(float) { return 1.0L; }

long double TriangleWeight(float x) {
  const long double u = x < 0 ? -static_cast<long double>(x) : x;
  return u < 1 ? 1 - u : 0;
}

long double CubicWeight(float x) {
  const long double u = x < 0 ? -static_cast<long double>(x) : x;
  // The pieces meet at u = 1 with weight 0. Halfway between samples the weights are 0.5625 at 0.5
  // and -0.0625 at 1.5, so the four taps sum to 1.
  if (u < 1) return (1.5L * u - 2.5L) * u * u + 1;
  if (u < 2) return ((2.5L - 0.5L * u) * u - 4) * u + 2;
  return 0;
}

std::int32_t ResampleFilterFromCode(std::int32_t code, float* support, ResampleWeightFn* weight) noexcept {
  float s = 0;
  ResampleWeightFn fn = nullptr;
  switch (code) {
    case kFilterBox:
      // The box weight never falls to 0, so the run of samples the caller passes is what limits
      // this filter.
      s = 0, fn = BoxWeight;
      break;
    case kFilterTriangle:
    case kFilterTriangleToo:
      s = 1, fn = TriangleWeight;
      break;
    case kFilterCubic:
      s = 2, fn = CubicWeight;
      break;
    default:
      return kResampleBadArgument;
  }
  if (support) *support = s;
  if (weight) *weight = fn;
  return kResampleOk;
}

// The layout of the shape of a type's pixel; a paletted image at 8 bits is one byte of index.
std::int32_t ResampleLayoutFromImageType(std::int32_t type) noexcept {
  const ImageTypeFacts* facts = FindImageType(type);
  // Shape alone cannot tell a 32-bit value from a float, so kValue32 is turned away before the
  // search.
  if (!facts || !facts->in_records || facts->sample == SampleKind::kValue32 || type == kImageBlackWhite1)
    return kLayoutUnsupported;
  const LayoutShape shape{facts->channels, type == kImagePaletted ? 1 : facts->SampleBytes()};
  for (std::int32_t layout = 0; layout < kLayoutUnsupported; ++layout) {
    if (kShapes[layout].channels == shape.channels &&
        kShapes[layout].bytes_per_channel == shape.bytes_per_channel)
      return layout;
  }
  return kLayoutUnsupported;
}

std::int32_t ResampleLayoutChannels(std::int32_t layout) noexcept {
  return layout < 0 || layout >= kLayoutUnsupported ? 0 : kShapes[layout].channels;
}

std::int32_t ResampleLayoutChannelBytes(std::int32_t layout) noexcept {
  return layout < 0 || layout >= kLayoutUnsupported ? 0 : kShapes[layout].bytes_per_channel;
}

float ReadResampleChannel(const std::uint8_t* p, int c, std::int32_t layout) noexcept {
  // The layout is not checked here or in StoreResampleChannel: it must be below
  // kLayoutUnsupported.
  return Channel(p, c, kShapes[layout]);
}

void StoreResampleChannel(std::uint8_t* p, int c, float value, std::int32_t layout, bool clamp,
                          bool round) noexcept {
  const LayoutShape& shape = kShapes[layout];
  if (shape.bytes_per_channel == 4) {
    std::memcpy(p, &value, 4);
    return;
  }
  const int max = shape.bytes_per_channel == 1 ? 255 : 65535;
  int v = TruncToInt(static_cast<double>(round ? value + 0.5f : value));
  if (clamp || v < 0 || v > max) v = v < 0 ? 0 : v > max ? max : v;
  if (shape.bytes_per_channel == 1) {
    p[c] = static_cast<std::uint8_t>(v);
  } else {
    const auto w = static_cast<std::uint16_t>(v);
    std::memcpy(p + 2 * c, &w, 2);
  }
}

std::int32_t ResampleLayoutBytes(std::int32_t layout) noexcept {
  if (layout < 0 || layout >= kLayoutUnsupported) return 0;
  return kShapes[layout].channels * kShapes[layout].bytes_per_channel;
}

bool FilterSample1D(std::uint8_t* out, std::uint8_t* out_alpha, const FilterLine& line,
                    ResampleWeightFn weight, float centre, float inverse_scale,
                    std::int32_t layout) noexcept {
  if (layout < 0 || layout >= kLayoutUnsupported) return false;
  const LayoutShape& shape = kShapes[layout];
  float sums[4] = {};
  float w_sum = 0, raw_sum = 0;
  for (std::int32_t i = line.first; i <= line.last; ++i) {
    // The caller passes the inverse of the scale. With the triangle, centre 4.25 and inverse 0.5,
    // sample 5 lies 0.375 away and weighs 0.625.
    float w = static_cast<float>(weight((static_cast<float>(i) - centre) * inverse_scale));
    if (w == 0) continue;
    // Without an alpha line every sample is read; with one, only the valid ones are.
    const bool valid = !line.in_alpha || (i >= line.valid_low && i <= line.valid_high);
    if (line.in_alpha) {
      // Counted before the validity test, so samples outside the valid range lower the resulting
      // alpha without their bytes being read.
      raw_sum = static_cast<float>(static_cast<long double>(raw_sum) + w);
      if (!valid) continue;
      const std::uint8_t a = line.in_alpha[std::int64_t(i - line.first) * line.alpha_step];
      if (a == 0) continue;
      // The factor 0..255 cancels out of the colour quotient, but stays in w_sum and gives the
      // alpha its range.
      w = w * static_cast<float>(a);
    }
    w_sum = static_cast<float>(static_cast<long double>(w_sum) + w);
    const std::uint8_t* p = line.in + std::int64_t(i - line.first) * line.in_step;
    for (int c = 0; c < shape.channels; ++c) Accumulate(sums[c], w, Channel(p, c, shape));
  }
  float value[4] = {};
  if (w_sum > kNoWeight) {
    for (int c = 0; c < shape.channels; ++c) value[c] = sums[c] / w_sum;
  } else {
    // No weight applies: the plain average of the valid samples.
    float plain[4] = {};
    int plain_count = 0;
    // Reached, for instance, when all alphas are 0: samples 10 and 20 then give colour 15 with
    // alpha 0.
    for (std::int32_t i = line.first; i <= line.last; ++i) {
      if (line.in_alpha && (i < line.valid_low || i > line.valid_high)) continue;
      const std::uint8_t* p = line.in + std::int64_t(i - line.first) * line.in_step;
      for (int c = 0; c < shape.channels; ++c) Accumulate(plain[c], 1, Channel(p, c, shape));
      ++plain_count;
    }
    if (plain_count > 0)
      for (int c = 0; c < shape.channels; ++c) value[c] = plain[c] / static_cast<float>(plain_count);
  }
  if (line.first <= line.last) Store(out, value, shape);
  if (line.in_alpha && out_alpha) {
    int a = 0;
    // Truncated, not rounded: equal weights over alphas 255 and 0 give 127.5 / 1, so 127.
    // Transparent samples under negative lobes can push the quotient past 255, as 1.125 x 255 =
    // 286, hence the clamp below.
    if (w_sum > kNoWeight && raw_sum > kNoWeight) a = TruncToInt(static_cast<double>(w_sum / raw_sum));
    *out_alpha = static_cast<std::uint8_t>(a < 0 ? 0 : a > 255 ? 255 : a);
  }
  return true;
}

}  // namespace rip
