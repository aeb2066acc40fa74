// The filtered passes of float pixels on the vector road against the plain road, on values
// chosen where a double-precision running sum could round otherwise than the plain pass's
// extended one: sums a few units below or above a midpoint between two floats, sums that
// cancel, values of widely spread exponents, sums below the normal floats, overflows,
// infinities and NaNs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/processor.h"
#include "resample/filters.h"
#include "resample/resample_lane_table.h"
#include "resample/resample_passes.h"

namespace rip::test {
namespace {

struct Tap {
  int at;
  float weight;
};

// The taps of output i as the plain pass weighs them (first_out 0, first_span `span`, every
// sample valid).
std::vector<Tap> TapsOf(int i, float scale, ResampleWeightFn weight, float support, int span, int samples) {
  const float widened = scale > 1 ? scale : 1;
  const float radius = widened * support, inverse = 1 / widened;
  const float c = static_cast<float>(i) * scale - static_cast<float>(span);
  const int lo = std::max(0, int(std::ceil(double(c - radius)))),
            hi = std::min(samples - 1, int(std::floor(double(c + radius))));
  std::vector<Tap> taps;
  for (int j = lo; j <= hi; ++j) {
    const float w = static_cast<float>(weight((static_cast<float>(j) - c) * inverse));
    if (w != 0) taps.push_back({j, w});
  }
  return taps;
}

// Values at the taps of output i that put its second sum within a few units of the 53rd bit
// below a midpoint between two floats (away from it by more than the 64th bit's half, which is
// where double rounding breaks ties otherwise than extended rounding): the first tap makes a
// sum s of unit u, a later tap of weight w adds w v = u/2 + r 2^-48 u, where w's and v's
// integer significands multiply to 2^47 + r, 2^7 < |r| < 2^18; the taps between read 0. Counts
// in `diverging` the sums where rounding the double sum would not give the extended one.
void PlaceMidpoint(std::vector<float>& line, const std::vector<Tap>& taps, std::mt19937& rng,
                   int& diverging) {
  if (taps.size() < 2) return;
  for (std::size_t b = 1; b < taps.size(); ++b) {
    int ew = 0;
    const double w = std::frexp(std::fabs(double(taps[b].weight)), &ew);
    const std::int64_t W = std::int64_t(std::ldexp(w, 24));
    const std::int64_t V = std::llround(std::ldexp(1.0, 47) / double(W));
    const std::int64_t r = W * V - (std::int64_t{1} << 47);
    if (V >= (std::int64_t{1} << 24) || std::llabs(r) <= 128 || std::llabs(r) >= (1 << 18)) continue;
    const float va = (1 + float(rng() % 1000) / 1000.0f) * (rng() % 2 ? 1.0f : -1.0f);
    const float s = static_cast<float>(double(taps[0].weight) * double(va));
    if (s == 0) return;
    int es = 0;
    std::frexp(s, &es);
    const int unit = es - 24;
    float vb = std::ldexp(float(V), unit - 48 - ew + 24);
    if ((s < 0) != (taps[b].weight < 0)) vb = -vb;
    line[std::size_t(taps[0].at)] = va, line[std::size_t(taps[b].at)] = vb;
    const float naive = static_cast<float>(double(s) + double(taps[b].weight) * double(vb));
    const float extended =
        static_cast<float>(static_cast<long double>(s) + static_cast<long double>(taps[b].weight) * vb);
    diverging += naive != extended;
    return;
  }
}

// Values of either sign whose exponents spread over `binades` binades, by default down into the
// floats below the normal range; 40 binades about 1 straddle the reach of the fused sums.
float Spread(std::mt19937& rng, int binades = 240) {
  const float mantissa = 1 + float(rng() % 100000) / 100000.0f;
  const int lowest = binades == 240 ? -140 : -binades / 2;
  return std::ldexp(mantissa, int(rng() % unsigned(binades)) + lowest) * (rng() % 2 ? 1.0f : -1.0f);
}

float Special(std::mt19937& rng) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float specials[] = {kInf,
                            -kInf,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            -0.0f,
                            0.0f};
  if (rng() % 8) return float(rng() % 1000) / 7.0f;
  return specials[rng() % std::size(specials)];
}

// The vector roads this processor has.
std::vector<const ResampleLaneKernels*> VectorRoads() {
  std::vector<const ResampleLaneKernels*> paths{ResampleLanesFor(SimdLevel::kSse2)};
  if (ProcessorHasAvx2()) paths.push_back(ResampleLanesFor(SimdLevel::kAvx2));
  return paths;
}

// `lines` lines of `samples` floats each from `in` onto `count` outputs a line, every sample
// valid, laid as rows (a line's floats side by side) or as columns (the lines' floats side by
// side); the positions and the output are the caller's.
PassLines FloatLines(const float* in, bool as_rows, int samples, int lines, int count) {
  PassLines p{};
  p.in = reinterpret_cast<const std::uint8_t*>(in);
  p.in_step = as_rows ? 4 : 4 * lines;
  p.in_line_stride = as_rows ? 4 * samples : 4;
  p.out_step = as_rows ? 4 : 4 * lines;
  p.out_line_stride = as_rows ? 4 * count : 4;
  p.count = count, p.lines = lines, p.layout = kLayoutFloat;
  p.valid_low = 0, p.valid_high = samples - 1;
  return p;
}

// The filtered pass over `rows` (`lines` lines of floats one after another) onto `count` outputs a
// line, laid as rows and as columns, on each vector road against the plain road.
void ExpectFilteredAsPlain(const std::vector<float>& rows, int lines, int count, int span, float scale,
                           ResampleWeightFn weight, float support) {
  const std::vector<const ResampleLaneKernels*> paths = VectorRoads();
  const int samples = int(rows.size()) / lines;
  for (const bool as_rows : {true, false}) {
    std::vector<float> in(rows.size());
    for (int l = 0; l < lines; ++l)
      for (int j = 0; j < samples; ++j)
        in[as_rows ? std::size_t(l * samples + j) : std::size_t(j * lines + l)] =
            rows[std::size_t(l * samples + j)];
    PassLines p = FloatLines(in.data(), as_rows, samples, lines, count);
    p.first_out = 0, p.first_span = span;
    std::vector<std::uint8_t> plain(std::size_t(count) * lines * 4);
    p.out = plain.data();
    ResamplePassFilteredPlain(p, scale, weight, support);
    for (const ResampleLaneKernels* path : paths) {
      std::vector<std::uint8_t> lanes(plain.size());
      p.out = lanes.data();
      ResamplePassFilteredOn(path, p, scale, weight, support, nullptr);
      EXPECT_EQ(lanes, plain) << (as_rows ? "rows, " : "columns, ") << (path == paths[0] ? "SSE2" : "AVX2");
    }
  }
}

TEST(FloatSums, FilteredPassesGiveThePlainBytesInTheHardCases) {
  std::mt19937 rng(73);
  // Reductions and enlargements by scales whose weights use all of a float's bits. 37 lines
  // laid as columns make two groups read where they lie and one gathered.
  constexpr int kLines = 37, kCount = 90, kSpan = -3;
  for (const std::int32_t code : {kFilterCubic, kFilterTriangle}) {
    // The enlargements by two and four have weights of few bits, whose fused sums the lanes use
    // where a window's exponents lie close enough.
    for (const float scale : {2.7027028f, 0.3f, 0.5f, 0.25f}) {
      const bool few_bits = scale == 0.5f || scale == 0.25f;
      SCOPED_TRACE(::testing::Message() << "code " << code << " scale " << scale);
      float support = 0;
      ResampleWeightFn weight = nullptr;
      ASSERT_EQ(ResampleFilterFromCode(code, &support, &weight), 0);
      const int samples = int(float(kCount) * scale) + 12;
      const float radius = (scale > 1 ? scale : 1) * support;
      const int apart = int(std::ceil((2 * radius + 2) / scale));  // outputs whose windows are disjoint
      int diverging = 0;
      std::vector<std::vector<float>> lines(kLines, std::vector<float>(std::size_t(samples)));
      for (int l = 0; l < kLines; ++l) {
        std::vector<float>& line = lines[std::size_t(l)];
        switch (l % 5) {
          case 0:
          case 1:
            for (int i = l % apart; i < kCount; i += apart)
              PlaceMidpoint(line, TapsOf(i, scale, weight, support, kSpan, samples), rng, diverging);
            break;
          case 2:
            for (float& v : line) v = l % 2 ? Spread(rng) : Spread(rng, 40);
            break;
          case 3:  // neighbours that nearly cancel, and runs of one value
            for (int j = 0; j < samples; ++j)
              line[std::size_t(j)] =
                  (j % 2 ? 1.0f : -1.0f) * (l % 2 ? 1048576.0f + float(rng() % 16) : 0.75f);
            break;
          default:
            for (float& v : line) v = rng() % 2 ? Special(rng) : 3e38f * (rng() % 2 ? 1.0f : -1.0f);
        }
      }
      if (!few_bits) {
        EXPECT_GT(diverging, 0);
      }
      std::vector<float> rows;
      for (const std::vector<float>& line : lines) rows.insert(rows.end(), line.begin(), line.end());
      ExpectFilteredAsPlain(rows, kLines, kCount, kSpan, scale, weight, support);
    }
  }
}

// A filter of one weight of 24 significant bits, W 2^-24 with W = 2^23 + 4097, whose product with
// V 2^-24 (V = 16769026) is 2^-25 (1 + 2^-46): a hair above half a unit of a sum, below the
// reach of extended precision.
constexpr std::int64_t kHairWeight = 8392705, kHairValue = 16769026;
long double HairFilter(float x) { return std::fabs(x) < 2 ? std::ldexp(float(kHairWeight), -24) : 0; }
// In an enlargement by two, weights of one bit for the samples centred on a position and the
// hair weight for those between two: neighbouring samples that must not share what their weights
// allow.
long double AlternatingFilter(float x) {
  return x == std::floor(x) && std::fabs(x) < 2 ? 0.5L : HairFilter(x);
}

// Where every value of a pass lies within a few binades the lanes fuse its sums without testing
// each window; a few values far below the rest (each one making a sum that the plain pass's
// extended addition rounds to a midpoint, and a single rounding does not) must stop that for the
// lines that hold them, and only for those.
TEST(FloatSums, FilteredPassesFuseWhereEveryValueAllows) {
  std::mt19937 rng(29);
  constexpr int kLines = 37, kCount = 90, kSpan = -3;
  const auto narrow = [&rng] {
    const float significand = 1 + float(rng() % (1 << 23)) * 0x1p-23f;
    return std::ldexp(significand, int(rng() % 4) - 2) * (rng() % 2 ? 1.0f : -1.0f);
  };
  enum Hairs { kNone, kSome, kLastOnly };  // kLastOnly: one hair, at the last position of the pass
  struct Case {
    std::int32_t code;  // -1: the filter of one weight, -2: the alternating one
    Hairs hairs;
  };
  for (const Case c : {Case{-1, kNone}, Case{-1, kSome}, Case{-1, kLastOnly}, Case{-2, kSome},
                       Case{kFilterCubic, kNone}, Case{kFilterTriangle, kNone}}) {
    for (const float scale : {0.5f, 0.3f, 2.7027028f}) {
      SCOPED_TRACE(::testing::Message() << "code " << c.code << " hairs " << c.hairs << " scale " << scale);
      float support = 2;
      ResampleWeightFn weight = c.code == -2 ? AlternatingFilter : HairFilter;
      if (c.code >= 0) {
        ASSERT_EQ(ResampleFilterFromCode(c.code, &support, &weight), 0);
      }
      const int samples = int(float(kCount) * scale) + 12;
      const float radius = (scale > 1 ? scale : 1) * support;
      const int apart = int(std::ceil((2 * radius + 2) / scale));
      std::vector<float> in_rows(std::size_t(samples) * kLines);
      for (float& v : in_rows) v = narrow();
      int diverging = 0;
      // Sets the window of output i to zeros but for a value and a hair on its first two taps, or
      // on its last two (which for the last output reach the last position of the pass).
      const auto place = [&](float* line, int i, bool at_end) {
        const std::vector<Tap> taps = TapsOf(i, scale, weight, support, kSpan, samples);
        if (taps.size() < 2) return;
        for (const Tap& t : taps) line[t.at] = 0;
        const Tap& a = taps[at_end ? taps.size() - 2 : 0];
        const Tap& b = taps[at_end ? taps.size() - 1 : 1];
        const float first = narrow(), sum = a.weight * first;
        int exponent = 0;
        std::frexp(sum, &exponent);
        const float hair = std::copysign(std::ldexp(float(kHairValue), exponent - 48), sum);
        line[a.at] = first, line[b.at] = hair;
        const float extended =
            static_cast<float>(static_cast<long double>(sum) + static_cast<long double>(b.weight) * hair);
        diverging += extended != std::fmaf(b.weight, hair, sum);
      };
      for (int l = 5; c.hairs != kNone && l < kLines; l += 8) {  // lines 5, 13, 21, 29: not the last five
        float* line = &in_rows[std::size_t(l) * std::size_t(samples)];
        for (int i = l % apart; c.hairs == kSome && i + apart < kCount; i += apart) place(line, i, false);
        if (l == 29) place(line, kCount - 1, true);
      }
      if (c.hairs != kNone) {
        EXPECT_GT(diverging, 0);
      }
      ExpectFilteredAsPlain(in_rows, kLines, kCount, kSpan, scale, weight, support);
    }
  }
}

// The linear enlargement of floats, whose quotient by a power of two is taken as a product: values
// of widely spread exponents, overflows, infinities and NaNs, laid as rows and as columns, at
// sizes that are powers of two and sizes that are not.
TEST(FloatSums, LinearEnlargementGivesThePlainBytesOfAnyFloat) {
  const std::vector<const ResampleLaneKernels*> paths = VectorRoads();
  std::mt19937 rng(11);
  constexpr int kLines = 23, kCount = 61;
  for (const auto& [d, s] :
       {std::pair<std::int64_t, std::int64_t>{4096, 2048}, {64, 5}, {1000, 999}, {7, 3}}) {
    SCOPED_TRACE(::testing::Message() << d << " from " << s);
    const int samples = int(std::int64_t{kCount} * s / d) + 4;
    std::vector<float> values(std::size_t(samples) * kLines);
    for (float& v : values) v = rng() % 3 ? Spread(rng) : rng() % 2 ? Special(rng) : 3e38f;
    for (const bool as_rows : {true, false}) {
      PassLines p = FloatLines(values.data(), as_rows, samples, kLines, kCount);
      p.first_out = 1 + std::int64_t(rng() % 500);
      p.first_span = p.first_out * s / d - 1;
      std::vector<std::uint8_t> plain(std::size_t(kCount) * kLines * 4);
      p.out = plain.data();
      ResamplePassLinearEnlargePlain(p, d, s);
      for (const ResampleLaneKernels* path : paths) {
        std::vector<std::uint8_t> lanes(plain.size());
        p.out = lanes.data();
        ResamplePassLinearEnlargeOn(path, p, d, s, nullptr);
        EXPECT_EQ(lanes, plain) << (as_rows ? "rows, " : "columns, ") << (path == paths[0] ? "SSE2" : "AVX2");
      }
    }
  }
}

// The area reduction in the lanes of lines side by side: whole registers of lines and the lines
// past them, runs of outputs across a chunk of samples, outputs past the valid samples left as
// they were, and a sum's products of any size, signs that cancel, overflows and NaNs.
TEST(FloatSums, AreaReductionGivesThePlainBytesOfAnyFloat) {
  const std::vector<const ResampleLaneKernels*> paths = VectorRoads();
  std::mt19937 rng(13);
  constexpr int kLines = 45, kCount = 150;
  for (const auto& [d, s] :
       {std::pair<std::int64_t, std::int64_t>{1515, 4096}, {2048, 4096}, {5, 64}, {999, 1000}, {3, 7}}) {
    SCOPED_TRACE(::testing::Message() << d << " from " << s);
    const int samples = int(std::int64_t{kCount} * s / d) + 2;
    std::vector<float> values(std::size_t(samples) * kLines);
    for (float& v : values) v = rng() % 3 ? Spread(rng, 40) : rng() % 2 ? Special(rng) : 3e38f;
    for (const bool as_rows : {true, false}) {
      PassLines p = FloatLines(values.data(), as_rows, samples, kLines, kCount);
      p.first_out = 1 + std::int64_t(rng() % 500);
      p.first_span = p.first_out * s / d + 1;
      p.valid_low = 2, p.valid_high = samples - 4;
      std::vector<std::uint8_t> plain(std::size_t(kCount) * kLines * 4, 0x11);
      p.out = plain.data();
      ResamplePassAreaReducePlain(p, d, s);
      for (const ResampleLaneKernels* path : paths) {
        std::vector<std::uint8_t> lanes(plain.size(), 0x11);
        p.out = lanes.data();
        ResamplePassAreaReduceOn(path, p, d, s, nullptr);
        EXPECT_EQ(lanes, plain) << (as_rows ? "rows, " : "columns, ") << (path == paths[0] ? "SSE2" : "AVX2");
      }
    }
  }
}

}  // namespace
}  // namespace rip::test
