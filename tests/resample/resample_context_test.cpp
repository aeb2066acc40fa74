// The per-pixel resampler against a double-precision model of the separable filter, on
// images that cross tile borders, and its failure rules.
#include "resample/resample_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "support/pixel_images.h"

namespace rip::test {
namespace {

// Computes one channel of one output pixel straight from the packed source bytes, with no tiles
// and no reuse of earlier work. Pixel picks the window on each axis with Axis, filters every
// column of it vertically, then filters those results horizontally. It holds a reference to
// `pixels`, so the vector must outlive it.
struct Model {
  const std::vector<std::uint8_t>& pixels;
  std::int64_t row_bytes;
  int channels, bytes;  // channels a pixel, bytes a channel
  int width, height;
  ResampleWeightFn weight;
  float support;

  // 16-bit channels are stored low byte first. Nothing is checked against the image's size; Axis
  // has already clipped the indices.
  double Value(int x, int y, int c) const {
    const std::uint8_t* p =
        &pixels[std::size_t(y * row_bytes + std::int64_t(x) * channels * bytes + c * bytes)];
    return bytes == 1 ? p[0] : p[0] | p[1] << 8;
  }
  static double Round(double v, double max) { return std::clamp(std::floor(v + 0.5), 0.0, max); }
  // Takes the integers strictly inside (at - radius, at + radius), since the filter weighs 0 at
  // its radius. At 4.7 with radius 1 that is 4 to 5; at exactly 4 it is 4 alone.
  static void Axis(double at, double radius, int size, int& low, int& high) {
    low = int(std::floor(at - radius + 1)), high = int(std::ceil(at + radius - 1));
    // The box has radius 0, which leaves the range empty: at 4.7 low is 5 and high is 4. The pixel
    // at the floor, 4, is taken instead. This must come before the clipping, which can also change
    // low and high.
    if (low > high) low = high = int(std::floor(at));
    low = std::max(low, 0), high = std::min(high, size - 1);
  }
  // One axis of the filter over values v(i), i from low to high.
  template <class V>
  double Filter(int low, int high, double at, double scale, V&& v, double max) const {
    double w_sum = 0, sum = 0, plain = 0;
    for (int i = low; i <= high; ++i) {
      const double w = double(weight(float((i - at) / scale)));
      w_sum += w, sum += w * v(i), plain += v(i);
    }
    // When the weights add up to almost nothing the plain average stands in. The range must hold
    // at least one index, or this divides by zero.
    return Round(w_sum > 1e-6 ? sum / w_sum : plain / (high - low + 1), max);
  }
  double Pixel(double x, double y, double xs, double ys, int c) const {
    // A scale below 1 enlarges, and the filter then keeps its natural width; only a reduction
    // widens it.
    const double sx = std::max(xs, 1.0), sy = std::max(ys, 1.0);
    int x0, x1, y0, y1;
    Axis(x, sx * support, width, x0, x1);
    Axis(y, sy * support, height, y0, y1);
    const double max = bytes == 1 ? 255 : 65535;
    // Each column's result is rounded and clamped to the channel's range before the horizontal sum
    // sees it. Swapping the axes or keeping fractions between them would change some results, as a
    // cubic overshoot of 278.9 enters the second sum as 255.
    return Filter(
        x0, x1, x, sx,
        [&](int col) {
          return Filter(
              y0, y1, y, sy, [&](int row) { return Value(col, row, c); }, max);
        },
        max);
  }
};

class ResampleContextTest : public TileStoreTest {
 protected:
  // A fatal failure here keeps the test body from running, so no test makes images without a
  // started store.
  void SetUp() override { ASSERT_TRUE(Start()); }
};

TEST_F(ResampleContextTest, PixelsMatchAModelOfTheFilterAcrossTileBorders) {
  const struct {
    IMAGETYPE type;
    int channels, bytes;
  } types[] = {{kImageRgb24, 3, 1}, {kImageCmyk32, 4, 1}, {kImageGray16, 1, 2}};
  for (const auto& t : types) {
    PixelImage source(t.type, 300, 230);
    ASSERT_TRUE(source.created);
    // The product term keeps the pattern from repeating at a fixed step, so a pixel read from the
    // wrong place is likely to differ.
    source.Fill([](int x, int y, int b) { return std::uint8_t((x * 7 + y * 13 + b * 50) ^ (x * y >> 3)); });
    const std::vector<std::uint8_t> pixels = source.Pixels();
    for (std::int32_t filter : {kFilterBox, kFilterTriangle, kFilterCubic}) {
      // An enlargement, a reduction with unequal scales on the two axes, and the 1:1 case.
      for (const auto& [xs, ys] : {std::pair{0.4f, 0.4f}, std::pair{2.5f, 3.0f}, std::pair{1.0f, 1.0f}}) {
        SCOPED_TRACE(::testing::Message() << "type " << t.type << " filter " << filter << " scale " << xs);
        RESAMPLECONTEXT* context = nullptr;
        ASSERT_EQ(CreateResampleContext(&context, &source.image, nullptr, nullptr, nullptr, filter, true,
                                        nullptr, IMAGETYPE{}),
                  0);
        float support = 0;
        ResampleWeightFn weight = nullptr;
        ResampleFilterFromCode(filter, &support, &weight);
        const Model model{pixels, source.PackedRow(), t.channels, t.bytes, 300, 230, weight, support};
        int off = 0, total = 0;
        // The fractional steps visit many different phases of the filter, and both axes start at
        // 0, where part of a wider window falls outside the image.
        for (float y = 0; y < 230; y += 9.3f) {
          for (float x = 0; x < 300; x += 4.7f) {
            std::uint8_t got[8] = {};
            ASSERT_EQ(ResamplePixel(got, nullptr, xs, ys, x, y, context), 0);
            for (int c = 0; c < t.channels; ++c) {
              const double g = t.bytes == 1 ? got[c] : got[2 * c] | got[2 * c + 1] << 8;
              const double want = model.Pixel(x, y, xs, ys, c);
              // The two sums may round a value near a half differently, so one level is allowed
              // here; the count below keeps that from hiding a steady bias.
              ASSERT_NEAR(g, want, 1) << "at " << x << ", " << y << " channel " << c;
              off += g != want, ++total;
            }
          }
        }
        // Fewer than one channel in fifty may differ. Three channels over 64 x 25 positions give
        // 4800 values, so 95 misses pass and 96 fail.
        EXPECT_LT(off * 50, total);  // off by one only near a half
        EXPECT_EQ(DestroyResampleContext(context), 0);
      }
    }
  }
}

TEST_F(ResampleContextTest, BoxTakesThePixelAtTheFloorAndOneBitIsFilteredAsGray) {
  PixelImage bits(kImageBlackWhite1, 40, 10, kStorageOneBlock);
  // Columns repeat as two set bits and two clear ones; a set bit reads as 255 once widened to
  // gray.
  bits.Fill([](int x, int, int) { return std::uint8_t(x % 4 < 2); });
  RESAMPLECONTEXT* context = nullptr;
  ASSERT_EQ(CreateResampleContext(&context, &bits.image, nullptr, nullptr, nullptr, kFilterBox, true, nullptr,
                                  IMAGETYPE{}),
            0);
  EXPECT_EQ(context->working_type, kImageGray8);
  // 1.9 and 3.99 tell the floor from the nearest pixel: 1.9 must give column 1, which is white,
  // where rounding would give column 2, which is black. The scale of 3 has no effect, because the
  // box's support is 0.
  for (float x : {0.0f, 1.9f, 2.0f, 3.99f, 5.5f}) {
    std::uint8_t out = 7;
    ASSERT_EQ(ResamplePixel(&out, nullptr, 3, 3, x, 4.2f, context), 0);
    EXPECT_EQ(out, int(x) % 4 < 2 ? 255 : 0) << x;
  }
  // The triangle over two columns of white and two of black at scale 2 sees grey.
  EXPECT_EQ(DestroyResampleContext(context), 0);
  ASSERT_EQ(CreateResampleContext(&context, &bits.image, nullptr, nullptr, nullptr, kFilterTriangle, true,
                                  nullptr, IMAGETYPE{}),
            0);
  std::uint8_t out = 0;
  // Radius 4 about 9.5 covers columns 6 to 13 with weights 0.125, 0.375, 0.625, 0.875 and the same
  // mirrored, 4 in total. The white columns 8, 9, 12 and 13 hold 2 of that, giving 127.5, so
  // either neighbour is accepted.
  ASSERT_EQ(ResamplePixel(&out, nullptr, 4, 1, 9.5f, 4, context), 0);
  EXPECT_NEAR(out, 128, 1);
  EXPECT_EQ(DestroyResampleContext(context), 0);
}

TEST_F(ResampleContextTest, AlphaFallsOffTowardAnEdgeWithoutClipping) {
  PixelImage colour(kImageGray8, 20, 20, kStorageOneBlock);
  PixelImage alpha(kImageSoftMask8, 20, 20, kStorageOneBlock);
  colour.Fill([](int, int, int) { return std::uint8_t(200); });
  alpha.Fill([](int, int, int) { return std::uint8_t(255); });
  for (const bool clip : {true, false}) {
    RESAMPLECONTEXT* context = nullptr;
    ASSERT_EQ(CreateResampleContext(&context, &colour.image, nullptr, &alpha.image, nullptr, kFilterTriangle,
                                    clip, nullptr, IMAGETYPE{}),
              0);
    std::uint8_t out = 0, a = 0, inside_a = 0;
    // At column 0 the window reaches from -3 to 3. The columns inside weigh 1 + 0.75 + 0.5 + 0.25
    // = 2.5 of 4, so without clipping alpha is 255 x 2.5 / 4, about 159. Row 10 keeps the vertical
    // window inside the image, so only one axis takes part.
    ASSERT_EQ(ResamplePixel(&out, &a, 4, 4, 0, 10, context), 0);
    EXPECT_EQ(out, 200);
    ASSERT_EQ(ResamplePixel(&out, &inside_a, 4, 4, 10, 10, context), 0);
    EXPECT_EQ(inside_a, 255);
    if (clip)
      EXPECT_EQ(a, 255);  // renormalised over what is left
    else
      EXPECT_LT(a, 160);  // half the window lies outside: about half the alpha
    EXPECT_EQ(DestroyResampleContext(context), 0);
  }
}

// Pixels asked for along rows reuse the columns filtered for the pixels before them; asked
// for in a shuffled order they reuse almost nothing. Both orders give the same bytes, colour
// and alpha, with and without an alpha image and with the clip flag set and clear.
TEST_F(ResampleContextTest, RowOrderAndShuffledOrderGiveTheSameBytes) {
  std::mt19937 rng(5);
  PixelImage colour(kImageRgb24, 150, 140), alpha(kImageSoftMask8, 150, 140);
  colour.Fill([&](int, int, int) { return std::uint8_t(rng()); });
  // Every seventh column is fully transparent, so windows mix pixels that carry no colour weight
  // with ones that do.
  alpha.Fill([&](int x, int, int) { return std::uint8_t(x % 7 == 0 ? 0 : rng()); });
  struct Case {
    std::int32_t filter;
    bool with_alpha, clip;
    float x_scale, y_scale;
  };
  for (const Case& k :
       {Case{kFilterCubic, false, true, 2.7f, 2.7f}, Case{kFilterTriangle, true, false, 0.4f, 3.1f},
        Case{kFilterCubic, true, true, 1.7f, 0.6f}, Case{kFilterTriangle, false, true, 0.3f, 0.3f}}) {
    SCOPED_TRACE(::testing::Message()
                 << "filter " << k.filter << " alpha " << k.with_alpha << " clip " << k.clip);
    // At scale 2.7 the last output column asks for x = 3.3 + 59 x 2.7 = 162.6 in an image 150
    // wide. Positions past the edge must succeed too, and give the same bytes in both orders.
    const int w = 60, h = 20;
    std::vector<std::pair<int, int>> order;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) order.push_back({x, y});
    std::vector<std::uint8_t> results[2];
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) std::shuffle(order.begin(), order.end(), rng);
      // Each pass gets its own context, so the shuffled pass can't draw on columns filtered during
      // the first.
      RESAMPLECONTEXT* context = nullptr;
      ASSERT_EQ(CreateResampleContext(&context, &colour.image, nullptr, k.with_alpha ? &alpha.image : nullptr,
                                      nullptr, k.filter, k.clip, nullptr, IMAGETYPE{}),
                0);
      results[pass].assign(std::size_t(w * h * 4), 0);
      for (const auto& [x, y] : order) {
        // The slot follows from the pixel's coordinates, not from when it was visited, which makes
        // the two buffers comparable. Colour takes three bytes and alpha the fourth.
        std::uint8_t* at = &results[pass][std::size_t((y * w + x) * 4)];
        ASSERT_EQ(ResamplePixel(at, at + 3, k.x_scale, k.y_scale, 3.3f + float(x) * k.x_scale,
                                1.6f + float(y) * k.y_scale, context),
                  0);
      }
      EXPECT_EQ(DestroyResampleContext(context), 0);
    }
    EXPECT_EQ(results[0], results[1]);
  }
}

TEST_F(ResampleContextTest, RefusalsAndAKeptFailure) {
  PixelImage source(kImageRgb24, 30, 30, kStorageOneBlock);
  // Starts as a non-null pointer that isn't a context, so the null check below proves that a
  // refused call clears it.
  RESAMPLECONTEXT* context = reinterpret_cast<RESAMPLECONTEXT*>(&source);
  EXPECT_EQ(
      CreateResampleContext(&context, nullptr, nullptr, nullptr, nullptr, kFilterBox, true, nullptr, {}), 6);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(
      CreateResampleContext(nullptr, &source.image, nullptr, nullptr, nullptr, kFilterBox, true, nullptr, {}),
      6);
  for (std::int32_t bad : {0, 5}) {
    EXPECT_EQ(
        CreateResampleContext(&context, &source.image, nullptr, nullptr, nullptr, bad, true, nullptr, {}), 6);
  }
  // All four coordinates are 40 or more, so the rectangle shares nothing with the 30 x 30 image.
  const RRECT outside{40, 50, 60, 40};
  EXPECT_EQ(CreateResampleContext(&context, &source.image, &outside, nullptr, nullptr, kFilterBox, true,
                                  nullptr, {}),
            6);
  EXPECT_EQ(CreateResampleContext(&context, &source.image, nullptr, nullptr, nullptr, kFilterBox, true,
                                  nullptr, kImageValue32),
            6);
  EXPECT_EQ(DestroyResampleContext(nullptr), 6);

  ASSERT_EQ(CreateResampleContext(&context, &source.image, nullptr, nullptr, nullptr, kFilterCubic, true,
                                  nullptr, {}),
            0);
  std::uint8_t out[3] = {1, 2, 3};
  // A null output is refused with 6, but the context doesn't keep that: the calls that follow
  // report 5.
  EXPECT_EQ(ResamplePixel(nullptr, nullptr, 1, 1, 0, 0, context), 6);
  // This must come before any pixel succeeds, while the context still needs memory for its first
  // one.
  testing::FailAllocationsAfter(0);
  EXPECT_EQ(ResamplePixel(out, nullptr, 1, 1, 5, 5, context), 5);
  testing::StopFailingAllocations();
  // Allocation works again, yet the context goes on returning its first failure and leaves `out`
  // as it was.
  EXPECT_EQ(ResamplePixel(out, nullptr, 1, 1, 5, 5, context), 5);  // kept
  EXPECT_EQ(out[0], 1);
  // Destroying the context hands back the kept failure, so a caller that ignored the pixels'
  // results still learns of it.
  EXPECT_EQ(DestroyResampleContext(context), 5);
}

}  // namespace
}  // namespace rip::test
