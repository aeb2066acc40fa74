// The vector road of the filtered passes against the plain road, one sample at a time: the
// same bytes, through whole resamplings of every layout and through single passes laid both
// ways (rows and columns).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/cpu_features.h"
#include "platform/processor.h"
#include "resample/cubic_enlarge.h"
#include "resample/filters.h"
#include "resample/resample_lane_table.h"
#include "resample/resample_passes.h"
#include "rip/library.h"
#include "rip/resample.h"
#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip::test {
namespace {

std::uint32_t MachineFlags() { return DetectCpuFeatures(MachineCpuProbe()); }
void UsePlainPath() { SetCpuFeatureFlags(MachineFlags() & ~kCpuSse2); }
void UseVectorPath() { SetCpuFeatureFlags(MachineFlags()); }

class VectorPasses : public StartedLibraryTest<5> {
 protected:
  void TearDown() override {
    UseVectorPath();
    StartedLibraryTest::TearDown();
  }
};

// Random channels; float pixels are values in [0, 1) so that they stay finite.
void FillRandom(PixelImage& image, std::mt19937& rng) {
  std::vector<std::uint8_t> bytes(std::size_t(image.PackedRow()) * std::size_t(image.image.height));
  for (auto& b : bytes) b = std::uint8_t(rng());
  if (image.image.type == kImageFloat32) {
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      const float f = float(rng() % 100000) / 100000.0f;
      std::memcpy(&bytes[i], &f, 4);
    }
  }
  const std::int64_t row = image.PackedRow();
  const int pixel = image.PixelBytes();
  image.Fill([&](int x, int y, int b) { return bytes[std::size_t(y * row + x * pixel + b)]; });
}

std::vector<std::uint8_t> Resampled(PixelImage& src, int dw, int dh, std::int32_t code, bool vector) {
  vector ? UseVectorPath() : UsePlainPath();
  PixelImage dst(src.image.type, dw, dh);
  EXPECT_TRUE(dst.created);
  const RRECT to{0, dh - 1, dw - 1, 0}, from{0, src.image.height - 1, src.image.width - 1, 0};
  EXPECT_EQ(RIPResample(nullptr, &dst.image, &to, &to, nullptr, nullptr, &src.image, &from, nullptr, nullptr,
                        code, 0),
            0);
  UseVectorPath();
  return dst.Pixels();
}

TEST_F(VectorPasses, ResamplingGivesThePlainBytesForEveryLayoutCodeAndScale) {
  ASSERT_NE(ActiveSimdLevel(), SimdLevel::kPlain);
  std::mt19937 rng(91);
  const IMAGETYPE types[] = {kImageCmyk32, kImageRgb24,  kImageGray8,  kImageCmyk64,
                             kImageRgb48,  kImageGray16, kImageFloat32};
  // Reductions by a little and by a lot, enlargements, and one axis of each; sources
  // cross tile borders.
  const std::pair<int, int> sizes[] = {{83, 67}, {131, 150}, {29, 23}, {401, 333}, {190, 97}, {377, 150}};
  for (const IMAGETYPE type : types) {
    PixelImage src(type, 190, 150);
    ASSERT_TRUE(src.created);
    FillRandom(src, rng);
    for (const std::int32_t code :
         {kResampleBox, kResampleTriangle, kResampleTriangleFiltered, kResampleCubic}) {
      for (const auto& [dw, dh] : sizes) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << type << " code " << code << " to " << dw << "x" << dh);
        EXPECT_EQ(Resampled(src, dw, dh, code, true), Resampled(src, dw, dh, code, false));
      }
    }
  }
}

// With alpha images on both sides, laid over the destination or replacing it (and doubled, which
// the exact integer lanes take): a quarter of the source's alphas are 0, and an alpha rectangle that covers
// part of the source leaves samples outside it transparent.
TEST_F(VectorPasses, ResamplingWithAlphaGivesThePlainBytesForEveryLayout) {
  std::mt19937 rng(29);
  const IMAGETYPE types[] = {kImageCmyk32, kImageRgb24,  kImageGray8,  kImageCmyk64,
                             kImageRgb48,  kImageGray16, kImageFloat32};
  const std::pair<int, int> sizes[] = {{83, 67}, {401, 333}, {190, 97}, {380, 300}};
  PixelImage src_alpha(kImageSoftMask8, 180, 150);
  ASSERT_TRUE(src_alpha.created);
  src_alpha.Fill([&](int, int, int) { return rng() % 4 == 0 ? std::uint8_t(0) : std::uint8_t(rng()); });
  const RRECT src_alpha_rect{5, 149, 184, 0};
  for (const IMAGETYPE type : types) {
    PixelImage src(type, 190, 150);
    ASSERT_TRUE(src.created);
    FillRandom(src, rng);
    for (const std::int32_t code : {kResampleTriangle, kResampleCubic}) {
      for (const auto& [dw, dh] : sizes) {
        for (const int composite : {0, 1}) {
          SCOPED_TRACE(::testing::Message() << "type " << type << " code " << code << " to " << dw << "x"
                                            << dh << " composite " << composite);
          std::vector<std::uint8_t> pixels[2], alphas[2];
          for (const bool vector : {true, false}) {
            vector ? UseVectorPath() : UsePlainPath();
            PixelImage dst(type, dw, dh), dst_alpha(kImageSoftMask8, dw, dh);
            ASSERT_TRUE(dst.created && dst_alpha.created);
            std::mt19937 same(5);  // both roads start from the same destination
            FillRandom(dst, same);
            FillRandom(dst_alpha, same);
            const RRECT to{0, dh - 1, dw - 1, 0}, from{0, 149, 189, 0};
            EXPECT_EQ(RIPResample(nullptr, &dst.image, &to, &to, &dst_alpha.image, &to, &src.image, &from,
                                  &src_alpha.image, &src_alpha_rect, code, composite),
                      0);
            pixels[vector] = dst.Pixels(), alphas[vector] = dst_alpha.Pixels();
          }
          UseVectorPath();
          EXPECT_EQ(pixels[1], pixels[0]);
          EXPECT_EQ(alphas[1], alphas[0]);
        }
      }
    }
  }
}

// The box filter's picks with rectangles that do not cover the images: a source rectangle
// inside the image, one that runs past its edges (samples outside it are never picked), and a
// clip that cuts the destination; paletted pixels stay indices.
TEST_F(VectorPasses, BoxPicksGiveThePlainBytesForPartRectangles) {
  std::mt19937 rng(17);
  struct Case {
    RRECT dst_rect, clip, src_rect;
  };
  const Case cases[] = {
      {{0, 99, 119, 0}, {0, 99, 119, 0}, {13, 140, 170, 9}},
      {{5, 90, 110, 3}, {20, 70, 90, 10}, {-20, 180, 230, -15}},
      {{0, 149, 189, 0}, {0, 149, 189, 0}, {40, 60, 70, 30}},
  };
  for (const IMAGETYPE type : {kImageRgb24, kImageCmyk64, kImagePaletted}) {
    PixelImage src(type, 190, 150);
    ASSERT_TRUE(src.created);
    FillRandom(src, rng);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " source left " << c.src_rect.left);
      std::vector<std::uint8_t> got[2];
      for (const bool vector : {true, false}) {
        vector ? UseVectorPath() : UsePlainPath();
        PixelImage dst(type, 120, 100);
        ASSERT_TRUE(dst.created);
        std::mt19937 same(5);  // both roads start from the same destination
        FillRandom(dst, same);
        EXPECT_EQ(RIPResample(nullptr, &dst.image, &c.clip, &c.dst_rect, nullptr, nullptr, &src.image,
                              &c.src_rect, nullptr, nullptr, kResampleBox, 0),
                  0);
        got[vector] = dst.Pixels();
      }
      UseVectorPath();
      EXPECT_EQ(got[1], got[0]);
    }
  }
}

// The lines of a pass from `in`, `samples` of `bytes` bytes each a line, laid as rows (lines a row
// apart, samples a pixel apart) or as columns (lines a pixel apart, samples a row apart).
PassLines LaidOut(bool as_rows, const std::uint8_t* in, int samples, int count, int lines,
                  std::int64_t bytes) {
  PassLines p{};
  p.in = in;
  p.in_step = as_rows ? bytes : bytes * lines;
  p.in_line_stride = as_rows ? bytes * samples : bytes;
  p.out_step = as_rows ? bytes : bytes * lines;
  p.out_line_stride = as_rows ? bytes * count : bytes;
  return p;
}

// One pass over lines of random samples, laid as rows (lines a row apart, samples a pixel
// apart) or as columns (lines a pixel apart, samples a row apart), with valid ranges that cut
// the windows and positions far from the rectangle's edge, with and without alpha lines, on
// each processor path: filtered passes, area reductions and linear enlargements.
TEST_F(VectorPasses, SinglePassesGiveThePlainBytesBothWays) {
  std::vector<const ResampleLaneKernels*> paths{ResampleLanesFor(SimdLevel::kSse2)};
  if (ProcessorHasAvx2()) paths.push_back(ResampleLanesFor(SimdLevel::kAvx2));
  std::mt19937 rng(17);
  const std::int32_t layouts[] = {kLayoutFour8,   kLayoutThree8, kLayoutOne8, kLayoutFour16,
                                  kLayoutThree16, kLayoutOne16,  kLayoutFloat};
  for (const std::int32_t layout : layouts) {
    const std::int64_t bytes = ResampleLayoutBytes(layout);
    for (int round = 0; round < 60; ++round) {
      const int samples = 20 + int(rng() % 60), count = 1 + int(rng() % 50), lines = 1 + int(rng() % 13);
      const bool as_rows = round % 2 == 0;
      const std::int32_t code = std::int32_t(1 + rng() % 4);
      std::vector<std::uint8_t> in(std::size_t(samples * lines * bytes));
      for (auto& b : in) b = std::uint8_t(rng());
      // Sixteen-bit channels near their top too, where the sums need the most bits.
      if (round % 4 == 1 && ResampleLayoutChannelBytes(layout) == 2)
        for (std::size_t i = 1; i < in.size(); i += 2) in[i] |= 0xF0;
      if (layout == kLayoutFloat)
        for (std::size_t i = 0; i + 4 <= in.size(); i += 4) {
          const float f = float(rng() % 2000000) / 1000.0f - 1000.0f;
          std::memcpy(&in[i], &f, 4);
        }
      // Every third round weighs the samples by alphas, a quarter of them 0, and writes alphas.
      const bool alpha = round % 3 == 2;
      std::vector<std::uint8_t> in_alpha(std::size_t(samples * lines));
      for (auto& a : in_alpha) a = rng() % 4 == 0 ? 0 : std::uint8_t(rng());
      PassLines p = LaidOut(as_rows, in.data(), samples, count, lines, bytes);
      if (alpha) {
        p.in_alpha = in_alpha.data();
        p.in_alpha_step = as_rows ? 1 : lines;
        p.in_alpha_line_stride = as_rows ? samples : 1;
        p.out_alpha_step = as_rows ? 1 : lines;
        p.out_alpha_line_stride = as_rows ? count : 1;
      }
      p.count = count;
      p.lines = lines;
      p.layout = layout;
      p.first_out = std::int64_t(rng() % 3000);
      // Sizes past the reach of single-precision sums of 16-bit channels too.
      const std::int64_t d = 1 + std::int64_t(rng() % (round % 5 == 4 ? 40000 : 400)),
                         s = 1 + std::int64_t(rng() % 400);
      p.valid_low = std::int32_t(rng() % 4);
      p.valid_high = samples - 1 - std::int32_t(rng() % 4);
      // The outputs start from bytes that are not a float's NaN.
      std::vector<std::uint8_t> plain(std::size_t(count * lines * bytes)), lanes;
      for (auto& b : plain) b = std::uint8_t(rng() % 64);
      const std::vector<std::uint8_t> before = plain;
      lanes = plain;
      std::vector<std::uint8_t> plain_alpha(std::size_t(count * lines), 7), lanes_alpha = plain_alpha;
      SCOPED_TRACE(::testing::Message() << "layout " << layout << " round " << round << " code " << code);
      if (code == kFilterTriangle) {
        if (d == s) continue;
        // The triangle reduces by areas and enlarges linearly; either pass's positions start
        // at the first output's source position.
        p.first_span = p.first_out * s / d - 1;
        p.out = plain.data();
        if (alpha) p.out_alpha = plain_alpha.data();
        d < s ? ResamplePassAreaReducePlain(p, d, s) : ResamplePassLinearEnlargePlain(p, d, s);
        for (const ResampleLaneKernels* path : paths) {
          p.out = lanes.data();
          if (alpha) p.out_alpha = lanes_alpha.data();
          d < s ? ResamplePassAreaReduceOn(path, p, d, s, nullptr)
                : ResamplePassLinearEnlargeOn(path, p, d, s, nullptr);
          ASSERT_EQ(lanes, plain) << (path == paths[0] ? "SSE2" : "AVX2");
          ASSERT_EQ(lanes_alpha, plain_alpha) << (path == paths[0] ? "SSE2" : "AVX2");
          lanes = before;
        }
      } else {
        float support = 0;
        ResampleWeightFn weight = nullptr;
        ASSERT_EQ(ResampleFilterFromCode(code, &support, &weight), 0);
        const float scale = float(s) / float(d);
        p.first_span = std::int64_t(float(p.first_out) * scale) - 3;
        p.out = plain.data();
        if (alpha) p.out_alpha = plain_alpha.data();
        ResamplePassFilteredPlain(p, scale, weight, support);
        for (const ResampleLaneKernels* path : paths) {
          p.out = lanes.data();
          if (alpha) p.out_alpha = lanes_alpha.data();
          ResamplePassFilteredOn(path, p, scale, weight, support, nullptr);
          ASSERT_EQ(lanes, plain) << (path == paths[0] ? "SSE2" : "AVX2");
          ASSERT_EQ(lanes_alpha, plain_alpha) << (path == paths[0] ? "SSE2" : "AVX2");
          lanes = before;
        }
      }
    }
  }
}

// One pass of an enlargement of d from s over `lines` columns of 8-bit samples (a sample a row
// of `lines` bytes), `samples` of them from `in`, with its first output far from the edge.
PassLines ColumnLines(const std::uint8_t* in, int samples, int lines, int count, std::int64_t d,
                      std::int64_t s, std::mt19937& rng) {
  PassLines p{};
  p.in = in, p.in_step = lines, p.in_line_stride = 1;
  p.out_step = lines, p.out_line_stride = 1;
  p.count = count, p.lines = lines, p.layout = kLayoutOne8;
  p.first_out = 1 + std::int64_t(rng() % 5000);
  p.first_span = p.first_out * s / d - 1;
  p.valid_low = 0, p.valid_high = samples - 1;
  return p;
}

// The 8-bit linear enlargement's exact integer sums at the sizes where their quotient has the
// least room, up to the largest size they take and one beyond: every pair of neighbouring
// bytes under weights of many phases, laid as columns (rows j and j + 1 hold each pair once
// across the lines) and as rows of random pixels of every channel count.
TEST_F(VectorPasses, LinearEnlargementGivesThePlainBytesUpToTheLargestSize) {
  std::vector<const ResampleLaneKernels*> paths{ResampleLanesFor(SimdLevel::kSse2)};
  if (ProcessorHasAvx2()) paths.push_back(ResampleLanesFor(SimdLevel::kAvx2));
  std::mt19937 rng(41);
  for (const std::int64_t d : {kLinearExactMost, kLinearExactMost - 1, std::int64_t{7919}, std::int64_t{4097},
                               kLinearExactMost + 1}) {
    for (const std::int64_t s : {d - 1, d / 2 + 1, std::int64_t{3}}) {
      SCOPED_TRACE(::testing::Message() << d << " from " << s);
      // The pass's bytes on every path against the plain pass's, into `bytes` bytes.
      const auto expect_plain = [&](PassLines q, std::size_t bytes, const char* what) {
        std::vector<std::uint8_t> plain(bytes);
        q.out = plain.data();
        ResamplePassLinearEnlargePlain(q, d, s);
        for (const ResampleLaneKernels* path : paths) {
          std::vector<std::uint8_t> lanes(bytes);
          q.out = lanes.data();
          ResamplePassLinearEnlargeOn(path, q, d, s, nullptr);
          ASSERT_EQ(lanes, plain) << what << ", layout " << q.layout << ", "
                                  << (path == paths[0] ? "SSE2" : "AVX2");
        }
      };
      constexpr int kLines = 65536, kCount = 40;
      const int samples = int(std::int64_t{kCount} * s / d) + 4;
      std::vector<std::uint8_t> columns(std::size_t(samples) * kLines);
      for (int j = 0; j < samples; ++j)
        for (int x = 0; x < kLines; ++x)
          columns[std::size_t(j) * kLines + x] = std::uint8_t(j % 2 ? x >> 8 : x);
      const PassLines p = ColumnLines(columns.data(), samples, kLines, kCount, d, s, rng);
      expect_plain(p, std::size_t(kCount) * kLines, "columns");
      for (const std::int32_t layout : {kLayoutFour8, kLayoutThree8, kLayoutOne8}) {
        const std::int64_t bytes = ResampleLayoutBytes(layout);
        constexpr int kRows = 7, kWide = 333;
        const int wide_samples = int(std::int64_t{kWide} * s / d) + 4;
        std::vector<std::uint8_t> in(std::size_t(wide_samples * kRows * bytes));
        for (auto& b : in) b = std::uint8_t(rng());
        PassLines r = p;
        r.in = in.data(), r.in_step = bytes, r.in_line_stride = wide_samples * bytes;
        r.out_step = bytes, r.out_line_stride = kWide * bytes;
        r.count = kWide, r.lines = kRows, r.layout = layout, r.valid_high = wide_samples - 1;
        expect_plain(r, std::size_t(kWide * kRows * bytes), "rows");
      }
    }
  }
}

// The 16-bit linear enlargement's single-precision sums, taken wherever d over its common
// divisor with every phase is at most 256: sizes whose reduced d is 4 (every 2x enlargement),
// 255 and 256, and 257, which is beyond them. Laid as columns, rows j and j + 1 pair every word
// with its complement, a scrambled word and 65535, so that 0 and 65535 meet either tap and the
// largest sums occur; laid as rows, one line and several of every channel count, a third of
// their words 0 or 65535.
TEST_F(VectorPasses, LinearEnlargementOfWordsGivesThePlainBytesUpToTheLargestReducedSize) {
  std::vector<const ResampleLaneKernels*> paths{ResampleLanesFor(SimdLevel::kSse2)};
  if (ProcessorHasAvx2()) paths.push_back(ResampleLanesFor(SimdLevel::kAvx2));
  std::mt19937 rng(43);
  struct Case {
    std::int64_t d, s;  // their reduced d, whatever the first output
  };
  const Case cases[] = {{4096, 2048}, {4080, 1616}, {2304, 1818}, {2056, 808}, {256, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.d << " from " << c.s);
    const auto expect_plain = [&](PassLines q, std::size_t bytes, const char* what) {
      std::vector<std::uint8_t> plain(bytes);
      q.out = plain.data();
      ResamplePassLinearEnlargePlain(q, c.d, c.s);
      for (const ResampleLaneKernels* path : paths) {
        std::vector<std::uint8_t> lanes(bytes);
        q.out = lanes.data();
        ResamplePassLinearEnlargeOn(path, q, c.d, c.s, nullptr);
        ASSERT_EQ(lanes, plain) << what << ", layout " << q.layout << ", "
                                << (path == paths[0] ? "SSE2" : "AVX2");
      }
    };
    constexpr int kLines = 65536, kCount = 40;
    const int samples = int(std::int64_t{kCount} * c.s / c.d) + 4;
    std::vector<std::uint16_t> columns(std::size_t(samples) * kLines);
    for (int j = 0; j < samples; ++j)
      for (int x = 0; x < kLines; ++x) {
        const std::uint32_t words[] = {std::uint32_t(x), 65535u - x, x * 40503u & 0xFFFF, 65535};
        columns[std::size_t(j) * kLines + x] = std::uint16_t(words[j % 4]);
      }
    PassLines p = ColumnLines(reinterpret_cast<const std::uint8_t*>(columns.data()), samples, kLines, kCount,
                              c.d, c.s, rng);
    p.in_step = p.out_step = 2 * kLines, p.in_line_stride = p.out_line_stride = 2, p.layout = kLayoutOne16;
    expect_plain(p, std::size_t(kCount) * kLines * 2, "columns");
    for (const std::int32_t layout : {kLayoutFour16, kLayoutThree16, kLayoutOne16}) {
      for (const int rows : {1, 7}) {
        const std::int64_t bytes = ResampleLayoutBytes(layout);
        constexpr int kWide = 333;
        const int wide_samples = int(std::int64_t{kWide} * c.s / c.d) + 4;
        std::vector<std::uint16_t> in(std::size_t(wide_samples * rows * bytes / 2));
        for (auto& w : in) w = std::uint16_t(rng() % 3 ? rng() : rng() % 2 ? 65535 : 0);
        PassLines r = p;
        r.in = reinterpret_cast<const std::uint8_t*>(in.data()), r.in_step = bytes;
        r.in_line_stride = wide_samples * bytes;
        r.out_step = bytes, r.out_line_stride = kWide * bytes;
        r.count = kWide, r.lines = rows, r.layout = layout, r.valid_high = wide_samples - 1;
        expect_plain(r, std::size_t(kWide * rows * bytes), "rows");
      }
    }
  }
}

// The 8-bit area reduction's exact integer sums at weight sums up to the largest they take and
// one beyond (where the single-precision lanes take over). Laid as columns, d = s - 1 gives two
// taps weighing d - rem and rem + 1 with rem rising by one an output, and rows j and j + 1 hold
// every pair of bytes across the lines. Laid as rows, 1 to 33 lines of every channel count (so
// that groups of sixteen lines and of sixteen output bytes have tails), some lines all 255 for
// the largest sums, and a valid range that ends early in half the rounds, which leaves the last
// outputs as they were; the reductions include the halving and one by 0.37.
TEST_F(VectorPasses, AreaReductionOfBytesGivesThePlainBytesUpToTheLargestWeightSum) {
  std::vector<const ResampleLaneKernels*> paths{ResampleLanesFor(SimdLevel::kSse2)};
  if (ProcessorHasAvx2()) paths.push_back(ResampleLanesFor(SimdLevel::kAvx2));
  std::mt19937 rng(47);
  // The pass's bytes on every path against the plain pass's, from the same first bytes.
  const auto expect_plain = [&](PassLines q, std::int64_t d, std::int64_t s, std::size_t bytes,
                                const char* what) {
    std::vector<std::uint8_t> plain(bytes);
    for (auto& b : plain) b = std::uint8_t(rng());
    const std::vector<std::uint8_t> before = plain;
    q.out = plain.data();
    ResamplePassAreaReducePlain(q, d, s);
    for (const ResampleLaneKernels* path : paths) {
      std::vector<std::uint8_t> lanes = before;
      q.out = lanes.data();
      ResamplePassAreaReduceOn(path, q, d, s, nullptr);
      ASSERT_EQ(lanes, plain) << what << ", layout " << q.layout << ", lines " << q.lines << ", "
                              << (path == paths[0] ? "SSE2" : "AVX2");
    }
  };
  for (const std::int64_t s : {kLinearExactMost, kLinearExactMost + 1, std::int64_t{4096}}) {
    SCOPED_TRACE(::testing::Message() << "from " << s);
    constexpr int kLines = 65536, kCount = 40;
    for (const std::int64_t first : {std::int64_t{0}, s - 1 - kCount / 2, std::int64_t(rng() % 5000)}) {
      const std::int64_t d = s - 1;
      std::vector<std::uint8_t> columns(std::size_t(kCount + 3) * kLines);
      for (int j = 0; j < kCount + 3; ++j)
        for (int x = 0; x < kLines; ++x)
          columns[std::size_t(j) * kLines + x] = std::uint8_t(j % 2 ? x >> 8 : x);
      PassLines p{};
      p.in = columns.data(), p.in_step = kLines, p.in_line_stride = 1;
      p.out_step = kLines, p.out_line_stride = 1;
      p.count = kCount, p.lines = kLines, p.layout = kLayoutOne8;
      p.first_out = first, p.first_span = first * s / d - 1;
      p.valid_low = 0, p.valid_high = kCount + 2;
      expect_plain(p, d, s, std::size_t(kCount) * kLines, "columns");
    }
    for (const std::int32_t layout : {kLayoutFour8, kLayoutThree8, kLayoutOne8}) {
      const std::int64_t bytes = ResampleLayoutBytes(layout);
      for (const int lines : {1, 15, 16, 17, 33}) {
        for (const std::int64_t d : {s - 1, s / 2, s * 37 / 100, s / 3 + 1, std::int64_t{7}}) {
          const int count = d < 10 ? 3 : 1 + int(rng() % 45), samples = int(count * s / d) + 4;
          std::vector<std::uint8_t> in(std::size_t(samples * lines * bytes));
          for (auto& b : in) b = std::uint8_t(rng());
          for (int line = 0; line < lines; line += 3)
            std::memset(&in[std::size_t(line * samples * bytes)], 255, std::size_t(samples * bytes));
          for (const bool as_rows : {true, false}) {
            PassLines p = LaidOut(as_rows, in.data(), samples, count, lines, bytes);
            p.count = count, p.lines = lines, p.layout = layout;
            p.first_out = std::int64_t(rng() % 3000), p.first_span = p.first_out * s / d - 1;
            p.valid_low = std::int32_t(rng() % 3);
            p.valid_high = rng() % 2 ? samples - 1 : samples / 2;
            expect_plain(p, d, s, std::size_t(count * lines * bytes), as_rows ? "rows" : "columns");
          }
        }
      }
    }
  }
}

// The 8-bit linear enlargement weighed by alphas, at sizes whose reduced d has the least room
// (the largest the integer lanes take, and one beyond, also as multiples whose phases share
// the multiple; the largest whose reciprocals need no correction, 32, and one beyond) and at
// the bench's doubling: laid as columns, line x holds the alpha pair
// (x mod 256, x / 256) in rows j and j + 1, so that every pair meets every phase; and as rows
// of pixels of every channel count, their alphas mostly 0 or near 255. Pixels without weight
// keep the bytes they had.
TEST_F(VectorPasses, LinearEnlargementWithAlphaGivesThePlainBytesAtTheLeastRoom) {
  std::vector<const ResampleLaneKernels*> paths{ResampleLanesFor(SimdLevel::kSse2)};
  if (ProcessorHasAvx2()) {
    paths.push_back(ResampleLanesFor(SimdLevel::kAvx2));
    ASSERT_NE(paths.back()->alpha_linear.by_layout[kLayoutThree8], nullptr);
  }
  std::mt19937 rng(43);
  const std::pair<std::int64_t, std::int64_t> sizes[] = {{kAlphaLinearMost, kAlphaLinearMost - 1},
                                                         {kAlphaLinearMost, 3},
                                                         {kAlphaLinearMost - 1, 64},
                                                         {kAlphaLinearMost + 1, kAlphaLinearMost},
                                                         {30 * kAlphaLinearMost, 30 * 126},
                                                         {32, 31},
                                                         {33, 32},
                                                         {4096, 2048}};
  for (const auto& size : sizes) {
    const std::int64_t d = size.first, s = size.second;
    SCOPED_TRACE(::testing::Message() << d << " from " << s);
    // The pass's bytes and alphas on every path against the plain pass's.
    const auto expect_plain = [&](PassLines q, std::size_t bytes, const char* what) {
      std::vector<std::uint8_t> start(bytes);
      for (auto& b : start) b = std::uint8_t(rng());
      const std::size_t pixels = std::size_t(q.count) * std::size_t(q.lines);
      std::vector<std::uint8_t> plain = start, plain_alpha(pixels, 7);
      q.out = plain.data(), q.out_alpha = plain_alpha.data();
      ResamplePassLinearEnlargePlain(q, d, s);
      for (const ResampleLaneKernels* path : paths) {
        // The second call on one workspace runs on the groups the first kept in the plan.
        PassWorkspace kept;
        for (const char* call : {"first call", "kept groups"}) {
          std::vector<std::uint8_t> lanes = start, lanes_alpha(pixels, 7);
          q.out = lanes.data(), q.out_alpha = lanes_alpha.data();
          ResamplePassLinearEnlargeOn(path, q, d, s, &kept);
          const char* on = path == paths[0] ? "SSE2" : "AVX2";
          ASSERT_EQ(lanes, plain) << what << ", layout " << q.layout << ", " << on << ", " << call;
          ASSERT_EQ(lanes_alpha, plain_alpha)
              << what << ", layout " << q.layout << ", " << on << ", " << call;
        }
      }
    };
    constexpr int kLines = 65536, kCount = 40;
    const int samples = int(std::int64_t{kCount} * s / d) + 4;
    std::vector<std::uint8_t> columns(std::size_t(samples) * kLines), column_alphas(columns.size());
    for (int j = 0; j < samples; ++j)
      for (int x = 0; x < kLines; ++x) {
        columns[std::size_t(j) * kLines + x] = std::uint8_t(rng());
        column_alphas[std::size_t(j) * kLines + x] = std::uint8_t(j % 2 ? x >> 8 : x);
      }
    PassLines p = ColumnLines(columns.data(), samples, kLines, kCount, d, s, rng);
    p.in_alpha = column_alphas.data(), p.in_alpha_step = kLines, p.in_alpha_line_stride = 1;
    p.out_alpha_step = kLines, p.out_alpha_line_stride = 1;
    expect_plain(p, std::size_t(kCount) * kLines, "columns");
    for (const std::int32_t layout : {kLayoutFour8, kLayoutThree8, kLayoutOne8}) {
      const std::int64_t bytes = ResampleLayoutBytes(layout);
      constexpr int kRows = 13, kWide = 333;
      const int wide_samples = int(std::int64_t{kWide} * s / d) + 4;
      std::vector<std::uint8_t> in(std::size_t(wide_samples * kRows * bytes)),
          alphas(std::size_t(wide_samples * kRows));
      for (auto& b : in) b = std::uint8_t(rng());
      for (auto& a : alphas)
        a = rng() % 4 == 0 ? 0 : rng() % 2 ? std::uint8_t(255 - rng() % 8) : std::uint8_t(rng());
      for (const bool as_rows : {true, false}) {
        PassLines r = p;
        r.in = in.data(), r.in_alpha = alphas.data();
        r.in_step = as_rows ? bytes : bytes * kRows,
        r.in_line_stride = as_rows ? wide_samples * bytes : bytes;
        r.in_alpha_step = as_rows ? 1 : kRows, r.in_alpha_line_stride = as_rows ? wide_samples : 1;
        r.out_step = as_rows ? bytes : bytes * kRows, r.out_line_stride = as_rows ? kWide * bytes : bytes;
        r.out_alpha_step = as_rows ? 1 : kRows, r.out_alpha_line_stride = as_rows ? kWide : 1;
        r.count = kWide, r.lines = kRows, r.layout = layout, r.valid_high = wide_samples - 1;
        expect_plain(r, std::size_t(kWide * kRows * bytes), as_rows ? "rows" : "columns of pixels");
      }
    }
  }
}

// The cubic enlargement's rows of four taps, every phase, against the fixed-point formula
// worked out in integers; runs of every length up to three registers and more, and bytes of 0
// and 255 alone, which give the largest sums of either sign. (Its pixels along a line are held
// to the plain road by the whole resamplings above.)
TEST_F(VectorPasses, CubicRowsGiveTheFixedPointSumOfEveryPhase) {
  std::vector<const ResampleLaneKernels*> paths{ResampleLanesFor(SimdLevel::kSse2)};
  if (ProcessorHasAvx2()) paths.push_back(ResampleLanesFor(SimdLevel::kAvx2));
  const CubicWeights& w = CubicWeightTables();
  std::mt19937 rng(23);
  for (int phase = 0; phase < 256; ++phase) {
    const auto& f = w.fixed[std::size_t(phase)];
    // What the lanes' 16-bit sums rely on.
    ASSERT_EQ(f[0] + f[1] + f[2] + f[3], 64) << phase;
    ASSERT_GE(*std::min_element(f.begin(), f.end()), -8) << phase;
    ASSERT_LE(*std::max_element(f.begin(), f.end()), 80) << phase;
    const std::int64_t n = 1 + phase % 101;
    std::vector<std::uint8_t> rows[4];
    for (auto& row : rows) {
      row.resize(std::size_t(n));
      for (auto& b : row) b = phase % 3 == 0 ? std::uint8_t(rng() % 2 * 255) : std::uint8_t(rng());
    }
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(n));
    for (std::size_t b = 0; b < expected.size(); ++b) {
      int sum = 0;
      for (int t = 0; t < 4; ++t) sum += f[std::size_t(t)] * rows[t][b];
      expected[b] = std::uint8_t(std::clamp(sum >> 6, 0, 255));
    }
    const std::uint8_t* const taps[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
    for (const ResampleLaneKernels* path : paths) {
      std::vector<std::uint8_t> got(std::size_t(n) + 1, 0xA5);
      path->cubic_rows(got.data(), taps, f.data(), n);
      EXPECT_EQ(got.back(), 0xA5) << "wrote past the run, phase " << phase;
      got.pop_back();
      ASSERT_EQ(got, expected) << (path == paths[0] ? "SSE2" : "AVX2") << " phase " << phase;
    }
  }
}

}  // namespace
}  // namespace rip::test
