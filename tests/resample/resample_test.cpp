// Whole-rectangle resampling against a double-precision model of its two passes, and the
// exact area and linear rules of the triangle code.
#include "rip/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "resample/cubic_enlarge.h"
#include "resample/filters.h"
#include "resample/resample_passes.h"
#include "rip/library.h"
#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip::test {
namespace {

using ResampleTest = StartedLibraryTest<5>;

// One axis of the filtered pass: output i of n from inputs v(0..m-1).
template <class V>
double FilterAxis(int i, int n, int m, ResampleWeightFn weight, float support, V&& v) {
  // A reduction stretches the filter by the scale so that it spans the inputs merged into one
  // output; an enlargement keeps its natural width. For 230 inputs to 97 outputs both values are
  // about 2.37; for 230 to 310 the scale is about 0.74 and widened is 1.
  const float scale = float(m) / float(n), widened = std::max(scale, 1.0f);
  // Output i sits at input i * scale with no half-pixel shift: output 2 of 97 from 230 is centred
  // at about 4.74. The triangle code tested further down places its samples differently, so this
  // model does not fit it.
  const double c = double(float(i) * scale);
  // The window holds the whole positions within reach of the centre, cut to the input. hi0 stays
  // uncut because the empty-window case below needs to know where the window really ended.
  const int lo = std::max(0, int(std::ceil(c - widened * support))),
            hi0 = int(std::floor(c + widened * support));
  const int hi = std::min(m - 1, hi0);
  double w_sum = 0, sum = 0;
  for (int j = std::max(lo, std::min(hi0, lo)); j <= hi; ++j) {
    const double w = double(weight(float((j - c) / widened)));
    w_sum += w, sum += w * v(j);
  }
  // A reach that contains no whole position leaves nothing to weigh, and w_sum would be 0. The
  // input just below is taken instead: a window from 4.6 to 4.9 gives lo = 5 and hi0 = 4, so input
  // 4 is used.
  if (lo > hi0) return std::clamp(std::floor(v(std::clamp(hi0, 0, m - 1)) + 0.5), 0.0, 255.0);
  // Dividing by the sum of the weights actually used keeps the level right where the window is cut
  // at an edge. The clamp is needed because negative cubic weights can push a sum below 0 or above
  // 255.
  return std::clamp(std::floor(sum / w_sum + 0.5), 0.0, 255.0);
}

TEST_F(ResampleTest, FilteredCodesMatchATwoPassModel) {
  const int sw = 230, sh = 170;
  PixelImage src(kImageRgb24, sw, sh);
  ASSERT_TRUE(src.created);
  src.Fill([](int x, int y, int b) { return std::uint8_t((x * 9 + y * 5 + b * 60) ^ (x * y >> 4)); });
  const auto pixels = src.Pixels();
  for (const std::int32_t code : {kResampleBox, kResampleTriangleFiltered, kResampleCubic}) {
    // The sizes shrink both axes, grow both, and keep the width while the height shrinks. The last
    // one still runs for the cubic code, since the skip below needs both axes to be at least as
    // large as the source.
    for (const auto& size : {std::pair{97, 61}, std::pair{310, 250}, std::pair{230, 90}}) {
      const int dw = size.first, dh = size.second;
      if (code == kResampleCubic && dw >= sw && dh >= sh) continue;  // the cubic road, tested below
      SCOPED_TRACE(::testing::Message() << "code " << code << " size " << dw << "x" << dh);
      PixelImage dst(kImageRgb24, dw, dh);
      ASSERT_TRUE(dst.created);
      const RRECT whole_dst{0, dh - 1, dw - 1, 0}, whole_src{0, sh - 1, sw - 1, 0};
      ASSERT_EQ(RIPResample(nullptr, &dst.image, &whole_dst, &whole_dst, nullptr, nullptr, &src.image,
                            &whole_src, nullptr, nullptr, code, 0),
                0);
      float support = 0;
      ResampleWeightFn weight = nullptr;
      ResampleFilterFromCode(code, &support, &weight);
      const auto got = dst.Pixels();
      int off = 0;
      for (int y = 0; y < dh; y += 3) {
        for (int x = 0; x < dw; x += 2) {
          for (int c = 0; c < 3; ++c) {
            const auto row_value = [&](int row) {
              // An axis of unchanged size has no pass, so the model reads the pixel directly.
              // Otherwise the horizontal result is already rounded and clamped to a byte value
              // before the vertical pass weighs it, and this order affects the last bit.
              if (dw == sw) return double(pixels[std::size_t(row * src.PackedRow() + 3 * x + c)]);
              return FilterAxis(x, dw, sw, weight, support, [&](int col) {
                return double(pixels[std::size_t(row * src.PackedRow() + 3 * col + c)]);
              });
            };
            const double want = dh == sh ? row_value(y) : FilterAxis(y, dh, sh, weight, support, row_value);
            const double g = got[std::size_t(y * dst.PackedRow() + 3 * x + c)];
            // The model sums in double precision, so a difference of one level is accepted here
            // and the number of such differences is limited below.
            ASSERT_NEAR(g, want, 1) << x << "," << y << " channel " << c;
            off += g != want;
          }
        }
      }
      // For 97 x 61 the loops visit 21 rows, 49 columns and 3 channels, 3087 values in all, and
      // the limit is 5917 / 40 = 147. Under 5 percent may differ, so a steady bias of one level
      // fails even though each value passes the tolerance.
      EXPECT_LT(off, dw * dh / 40);
    }
  }
}

TEST_F(ResampleTest, TriangleCodeAveragesAreasAndInterpolatesLinearly) {
  PixelImage ten(kImageGray8, 10, 1, kStorageOneBlock), three(kImageGray8, 3, 1, kStorageOneBlock);
  // Ten samples onto three pixels give each output 10/3 samples. Counted in thirds, the weights
  // are whole numbers that add up to 10, hence the divisor below.
  const std::uint8_t v[10] = {30, 60, 90, 120, 150, 180, 210, 240, 0, 90};
  ten.Fill([&](int x, int, int) { return v[x]; });
  const RRECT r10{0, 0, 9, 0}, r3{0, 0, 2, 0};
  ASSERT_EQ(RIPResample(nullptr, &three.image, &r3, &r3, nullptr, nullptr, &ten.image, &r10, nullptr, nullptr,
                        kResampleTriangle, 0),
            0);
  const auto got = three.Pixels();
  // Exact thirds: 0 1 2 and a third of 3; two thirds of 3, 4 5, two thirds of 6; ...
  EXPECT_EQ(got[0], int((30 * 3 + 60 * 3 + 90 * 3 + 120) / 10.0 + 0.5));
  // The middle output spans 3 1/3 to 6 2/3. The sum is 240 + 450 + 540 + 420 = 1650, which gives
  // 165.
  EXPECT_EQ(got[1], int((120 * 2 + 150 * 3 + 180 * 3 + 210 * 2) / 10.0 + 0.5));
  // The last output starts at 6 2/3, so a third of sample 6 remains for it: 210 + 720 + 0 + 270 =
  // 1200, which gives 120.
  EXPECT_EQ(got[2], int((210 * 1 + 240 * 3 + 0 * 3 + 90 * 3) / 10.0 + 0.5));

  PixelImage two(kImageGray8, 2, 1, kStorageOneBlock), four(kImageGray8, 4, 1, kStorageOneBlock);
  two.Fill([](int x, int, int) { return std::uint8_t(x ? 200 : 100); });
  const RRECT r2{0, 0, 1, 0}, r4{0, 0, 3, 0};
  ASSERT_EQ(RIPResample(nullptr, &four.image, &r4, &r4, nullptr, nullptr, &two.image, &r2, nullptr, nullptr,
                        kResampleTriangle, 0),
            0);
  const auto wide = four.Pixels();
  // Pixel centres are aligned here: output i lies at (i + 0.5) / 2 - 0.5, that is at -0.25, 0.25,
  // 0.75 and 1.25. The outer two fall beyond the source centres and hold the edge value; the inner
  // two mix 100 and 200 at a quarter and three quarters.
  EXPECT_EQ(wide[0], 100);
  EXPECT_EQ(wide[1], 125);
  EXPECT_EQ(wide[2], 175);
  EXPECT_EQ(wide[3], 200);
}

TEST_F(ResampleTest, BoxSamplesOneBitAsGrayAndAlphaBecomesOpaque) {
  PixelImage bits(kImageBlackWhite1, 90, 40), big(kImageBlackWhite1, 200, 70);
  bits.Fill([](int x, int y, int) { return std::uint8_t((x / 3 + y / 2) & 1); });
  const RRECT from{0, 39, 89, 0}, to{0, 69, 199, 0};
  PixelImage alpha(kImageSoftMask8, 200, 70);
  // An alpha destination is passed without a source alpha, so the source counts as opaque and the
  // alpha image has to come out as 255 throughout.
  ASSERT_EQ(RIPResample(nullptr, &big.image, &to, &to, &alpha.image, &to, &bits.image, &from, nullptr,
                        nullptr, kResampleBox, 0),
            0);
  const auto src = bits.Pixels(), got = big.Pixels();
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 200; ++x) {
      // The box code picks the source pixel at the floor of the scaled position, again with no
      // half-pixel shift. The last column, 199 * 0.45 = 89.55, gives 89, so the pick stays inside
      // the 90 columns.
      const int sx = int(std::floor(float(x) * (90.0f / 200.0f))),
                sy = int(std::floor(float(y) * (40.0f / 70.0f)));
      // Pixels are packed from the high bit down: source column 89 is bit 6 of byte 11. The
      // expected bit comes from the packed source itself, not from the fill formula.
      const bool want = (src[std::size_t(sy * bits.PackedRow() + sx / 8)] >> (7 - sx % 8)) & 1;
      ASSERT_EQ(bool((got[std::size_t(y * big.PackedRow() + x / 8)] >> (7 - x % 8)) & 1), want)
          << x << "," << y;
    }
  const auto a = alpha.Pixels();
  EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t v) { return v == 255; }));
}

TEST_F(ResampleTest, CubicWeightPhasesSumToOneAndPhaseZeroIsThePixel) {
  const CubicWeights& w = CubicWeightTables();
  // Phase 0 puts the full weight of 64 on tap 1, so (64 * v) >> 6 returns v unchanged. The
  // enlargement test below relies on this for its even pixels.
  EXPECT_EQ(w.fixed[0][0], 0);
  EXPECT_EQ(w.fixed[0][1], 64);
  EXPECT_EQ(w.fixed[0][2], 0);
  EXPECT_EQ(w.fixed[0][3], 0);
  for (int p = 0; p < 256; ++p) {
    // A sum other than 64 would shift the brightness of flat areas at that phase.
    EXPECT_EQ(w.fixed[p][0] + w.fixed[p][1] + w.fixed[p][2] + w.fixed[p][3], 64) << p;
    // The taps lie at -1, 0, 1 and 2 around the position, so tap 1 is t away and tap 3 is 2 - t
    // away: 0.5 and 1.5 at phase 128.
    const double t = p / 256.0;
    EXPECT_NEAR(w.real[p][1], double(CubicWeight(float(t))), 1e-6);
    EXPECT_NEAR(w.real[p][3], double(CubicWeight(float(2 - t))), 1e-6);
  }
}

// The cubic road: tiled and single-block destinations agree byte for byte, a doubling puts
// every even pixel on its source pixel, and a flat image stays flat.
TEST_F(ResampleTest, CubicEnlargementAgreesAcrossStorageAndKeepsSourcePixels) {
  for (const IMAGETYPE type : {kImageRgb24, kImageCmyk32, kImageGray8}) {
    PixelImage src(type, 150, 130);
    src.Fill([](int x, int y, int b) { return std::uint8_t((x * 13 + y * 7 + b * 90) ^ (x * y >> 3)); });
    const RRECT from{0, 129, 149, 0}, to{0, 259, 299, 0};
    PixelImage tiled(type, 300, 260), block(type, 300, 260, kStorageOneBlock);
    ASSERT_TRUE(tiled.created && block.created);
    for (PixelImage* dst : {&tiled, &block})
      ASSERT_EQ(RIPResample(nullptr, &dst->image, &to, &to, nullptr, nullptr, &src.image, &from, nullptr,
                            nullptr, kResampleCubic, 0),
                0);
    const auto a = tiled.Pixels(), b = block.Pixels(), s = src.Pixels();
    EXPECT_EQ(a, b) << type;
    const int bytes = src.PixelBytes();
    // These bounds keep all four taps inside the source on both axes. Column 294 maps to source
    // column 147 with taps 146 to 149, and row 254 maps to 127 with taps 126 to 129, the last row.
    // Pixel (10, 6) must equal source pixel (5, 3).
    for (int y = 2; y < 256; y += 2)
      for (int x = 2; x < 296; x += 2)
        ASSERT_EQ(0,
                  std::memcmp(&a[std::size_t(y * tiled.PackedRow() + x * bytes)],
                              &s[std::size_t(y / 2 * src.PackedRow() + x / 2 * bytes)], std::size_t(bytes)))
            << type << " at " << x << "," << y;
  }
  // Neither 97 / 40 nor 83 / 40 is whole, so many phases occur. With weights adding up to 64, a
  // flat 77 gives 77 * 64 >> 6 = 77 at any phase, and the check includes the edges.
  PixelImage flat(kImageGray8, 40, 40, kStorageOneBlock), big(kImageGray8, 97, 83, kStorageOneBlock);
  flat.Fill([](int, int, int) { return std::uint8_t(77); });
  const RRECT from{0, 39, 39, 0}, to{0, 82, 96, 0};
  ASSERT_EQ(RIPResample(nullptr, &big.image, &to, &to, nullptr, nullptr, &flat.image, &from, nullptr, nullptr,
                        kResampleCubic, 0),
            0);
  const auto got = big.Pixels();
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](std::uint8_t v) { return v == 77; }));
}

// The passes read a source span where it lies when one tile holds it, else from a copy: a
// source in one block (always in place) and the same pixels in tiles (spans that cross tile
// borders copied) give the same bytes, for every layout, filter and direction.
TEST_F(ResampleTest, SpansReadInPlaceGiveTheBytesOfCopies) {
  const IMAGETYPE types[] = {kImageCmyk32, kImageRgb24,  kImageGray8,  kImageCmyk64,
                             kImageRgb48,  kImageGray16, kImageFloat32};
  // From 300 x 320 these shrink both axes, grow both, and grow the width while the height shrinks.
  const std::pair<int, int> sizes[] = {{83, 67}, {401, 333}, {377, 150}};
  for (const IMAGETYPE type : types) {
    PixelImage tiled(type, 300, 320), block(type, 300, 320, kStorageOneBlock);
    ASSERT_TRUE(tiled.created && block.created);
    // Float pixels keep to small whole values, which stay finite.
    const auto value = [type](int x, int y, int b) {
      // As a little-endian float, high byte 0x41 and a next byte below 64 give 8 to 11.9375 in
      // steps of a sixteenth. Arbitrary bytes could form a NaN or an infinity.
      return std::uint8_t(type == kImageFloat32 ? (b == 3   ? 0x41
                                                   : b == 2 ? (x + y) % 64
                                                            : 0)
                                                : (x * 11 + y * 7 + b * 50) ^ (x * y >> 3));
    };
    tiled.Fill(value);
    block.Fill(value);
    for (const std::int32_t code : {kResampleTriangle, kResampleTriangleFiltered, kResampleCubic}) {
      for (const auto& [dw, dh] : sizes) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << type << " code " << code << " to " << dw << "x" << dh);
        std::vector<std::uint8_t> got[2];
        for (PixelImage* src : {&tiled, &block}) {
          PixelImage dst(type, dw, dh);
          ASSERT_TRUE(dst.created);
          const RRECT to{0, dh - 1, dw - 1, 0}, from{0, 319, 299, 0};
          ASSERT_EQ(RIPResample(nullptr, &dst.image, &to, &to, nullptr, nullptr, &src->image, &from, nullptr,
                                nullptr, code, 0),
                    0);
          // Index 0 holds the result from the tiled source and index 1 the one from the single
          // block.
          got[src == &block] = dst.Pixels();
        }
        EXPECT_EQ(got[0], got[1]);
      }
    }
  }
}

// The column pass writes straight into the destination's tiles, else each block goes through a
// copy: the two roads give the same bytes for every filter, with and without alphas, on tiled
// and single-block destinations, inside a clip and a destination rectangle that start within
// the image (the pixels outside them kept), from a source rectangle that reaches beyond the
// source, so that some samples find nothing to weigh.
TEST_F(ResampleTest, BlocksWrittenIntoTheDestinationGiveTheBytesOfCopies) {
  enum Alphas { kNone, kBoth, kDestinationOnly };
  for (const IMAGETYPE type : {kImageRgb24, kImageGray8, kImageRgb48, kImageFloat32}) {
    PixelImage src(type, 150, 130), src_alpha(kImageSoftMask8, 150, 130);
    ASSERT_TRUE(src.created && src_alpha.created);
    src.Fill([](int x, int y, int b) {
      // On float pixels the fixed high byte 0x41 keeps values from 8 to below 32, whatever the
      // other three bytes are.
      return std::uint8_t(b == 3 ? 0x41 : (x * 13 + y * 7 + b * 90) ^ (x * y >> 3));
    });
    // Zero alphas recur at least once in seven pixels along a row, so samples without weight mix
    // with weighted ones inside the filter windows.
    src_alpha.Fill([](int x, int y, int) { return std::uint8_t((x + 2 * y) % 7 == 0 ? 0 : x * 5 + y); });
    for (const std::int32_t code :
         {kResampleTriangle, kResampleTriangleFiltered, kResampleCubic, kResampleBox}) {
      for (const auto& [dw, dh] : {std::pair{300, 260}, std::pair{150, 400}, std::pair{70, 90}}) {
        for (const Alphas alphas : {kNone, kBoth, kDestinationOnly}) {
          // The clip lies inside the destination rectangle and so decides what is written. For 300
          // x 260 the rectangle covers columns 7 to 306 and rows 3 to 262, the clip columns 20 to
          // 295 and rows 9 to 249. The source rectangle adds six columns on the left and five rows
          // on top that the source does not have.
          const RRECT from{-6, 134, 149, 0}, to{7, dh + 2, dw + 6, 3}, clip{20, dh - 11, dw - 5, 9};
          const RRECT whole_alpha{0, 129, 149, 0}, whole_dst{0, dh + 9, dw + 9, 0};
          for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " code " << code << " to " << dw << "x"
                                              << dh << " alphas " << alphas << " storage " << storage);
            std::vector<std::uint8_t> got[2], got_alpha[2];
            std::int64_t row = 0, bytes = 0;
            for (const bool into : {true, false}) {
              PixelImage dst(type, dw + 10, dh + 10, storage),
                  dst_alpha(kImageSoftMask8, dw + 10, dh + 10, storage);
              ASSERT_TRUE(dst.created && dst_alpha.created);
              // The fill must differ from what resampling would leave by chance and still be a
              // finite float, hence 0x40 in the high byte. Byte 0 of a pixel is 0x5A in any
              // layout, which the check outside the clip reads.
              dst.Fill([](int, int, int b) { return std::uint8_t(b == 3 ? 0x40 : 0x5A); });
              dst_alpha.Fill([](int, int, int) { return std::uint8_t(0x5A); });
              testing::SetResampleIntoImage(into);
              ASSERT_EQ(
                  RIPResample(nullptr, &dst.image, &clip, &to, alphas != kNone ? &dst_alpha.image : nullptr,
                              &whole_dst, &src.image, &from, alphas == kBoth ? &src_alpha.image : nullptr,
                              &whole_alpha, code, 0),
                  0);
              // The switch is not tied to an image or a call, so direct writing is turned back on
              // before anything else runs.
              testing::SetResampleIntoImage(true);
              got[into] = dst.Pixels();
              row = dst.PackedRow(), bytes = dst.PixelBytes();
              got_alpha[into] = dst_alpha.Pixels();
            }
            EXPECT_EQ(got[0], got[1]);
            EXPECT_EQ(got_alpha[0], got_alpha[1]);
            // Checking the direct road is enough, since the comparison above already holds the
            // copied road to the same bytes.
            for (int y = 0; y < dh + 10; y += 3)
              for (int x = 0; x < dw + 10; ++x)
                if (x < clip.left || x > clip.right || y < clip.bottom || y > clip.top) {
                  ASSERT_EQ(got[1][std::size_t(y * row + x * bytes)], 0x5A) << x << "," << y;
                }
          }
        }
      }
    }
  }
}

TEST_F(ResampleTest, RefusalsAndNothingToWrite) {
  PixelImage a(kImageRgb24, 20, 20), g(kImageGray8, 20, 20);
  const RRECT r{0, 19, 19, 0}, away{40, 50, 45, 40};
  EXPECT_EQ(RIPResample(nullptr, nullptr, &r, &r, nullptr, nullptr, &a.image, &r, nullptr, nullptr, 1, 0), 6);
  // A destination alpha image without its rectangle is refused.
  EXPECT_EQ(RIPResample(nullptr, &a.image, &r, &r, &g.image, nullptr, &a.image, &r, nullptr, nullptr, 1, 0),
            6);
  // Source and destination must share a layout here: gray pixels are not converted to RGB.
  EXPECT_EQ(RIPResample(nullptr, &a.image, &r, &r, nullptr, nullptr, &g.image, &r, nullptr, nullptr, 1, 0),
            6);
  EXPECT_EQ(RIPResample(nullptr, &a.image, &r, &r, nullptr, nullptr, &a.image, &r, nullptr, nullptr, 7, 0),
            6);
  // The clip starts at column 40 while the destination rectangle ends at 19. The empty overlap
  // counts as success with nothing written, not as a refusal.
  EXPECT_EQ(RIPResample(nullptr, &a.image, &away, &r, nullptr, nullptr, &a.image, &r, nullptr, nullptr, 1, 0),
            0);
}

// Mappings as wide as the 32-bit plane: the span of a block is worked out without overflow.
// Equal rectangles copy pixel for pixel; the plane mapped onto 20 pixels puts the middle of the
// plane, where the destination lies, at source pixel 10.
TEST_F(ResampleTest, RectanglesAsWideAsThePlane) {
  PixelImage src(kImageGray8, 20, 20), dst(kImageGray8, 20, 20);
  ASSERT_TRUE(src.created && dst.created);
  src.Fill([](int x, int y, int) { return std::uint8_t(x + 20 * y); });
  // With inclusive edges this rectangle is 2^32 pixels wide and high, which a 32-bit size cannot
  // hold.
  const RRECT plane{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}, small{0, 19, 19, 0};
  for (const std::int32_t code :
       {kResampleBox, kResampleTriangle, kResampleTriangleFiltered, kResampleCubic}) {
    SCOPED_TRACE(::testing::Message() << "code " << code);
    EXPECT_EQ(RIPResample(nullptr, &dst.image, &small, &plane, nullptr, nullptr, &src.image, &plane, nullptr,
                          nullptr, code, 0),
              0);
    EXPECT_EQ(dst.Pixels(), src.Pixels());
    EXPECT_EQ(RIPResample(nullptr, &dst.image, &small, &plane, nullptr, nullptr, &src.image, &small, nullptr,
                          nullptr, code, 0),
              0);
    if (code == kResampleBox) {
      // Destination column x lies 2^31 + x from the left edge of the plane, and times 20 / 2^32
      // that is 10 plus a tiny fraction for x from 0 to 19. Rows work the same way, so all 400
      // pixels pick source pixel (10, 10), whose value is 210.
      EXPECT_EQ(dst.Pixels(), std::vector<std::uint8_t>(400, 10 + 20 * 10));
    }
  }
}

}  // namespace
}  // namespace rip::test
