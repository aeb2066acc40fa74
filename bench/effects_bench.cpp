// Effects over 4096 x 4096 images: the histogram of an RGB image against OpenCV's, Porter-Duff
// source over against pixman's OVER on premultiplied pixels, tinting by a grey image against
// pixman compositing a solid through an a8 mask, and halftone screening against a plain loop
// over a threshold matrix.
#include <pixman.h>

#include <cstring>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "opencv_threads.h"
#include "rip/rip.h"

namespace {

// Registers four effect workloads, each a library call paired with a peer doing comparable work.
// Both sides draw their pixels from the same coordinate formulas, so nothing is loaded from disk
// and runs repeat exactly. Painting and conversion to a peer's pixel format happen inside the
// benchmark bodies but ahead of their timed loops. Register starts the library first, because the
// bodies create images without starting it themselves.
constexpr int32_t kSide = 4096;

// Lets unique_ptr own library images, so a body's images are released when it returns, after its
// timed loop.
struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using Image = std::unique_ptr<_rimage, ImageDeleter>;

Image Make(IMAGETYPE type) {
  return Image(RIPCreateImageEx2(type, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
}

// Mixes the coordinates and keeps the low 8 bits. For x = 100, y = 50, c = 1 it is 750 ^ 150 ^ 9 =
// 625, which wraps to 113. The largest product, 4095 * 4095, still fits in 32 bits.
uint8_t Byte(int32_t x, int32_t y, int32_t c) { return uint8_t((x * 7 + c * 50) ^ (y * 3) ^ (x * y >> 9)); }

// An image whose bytes are f(x, y, byte), and the same bytes packed for a peer.
template <class F>
Image Painted(IMAGETYPE type, int32_t bytes, F f, std::vector<uint8_t>* packed = nullptr) {
  Image image = Make(type);
  if (packed) packed->resize(size_t(kSide) * kSide * size_t(bytes));
  for (int32_t y = 0; y < kSide; ++y) {
    // The row address is asked for on each line, so the loop assumes nothing about the image's
    // stride or row order.
    uint8_t* row = RIPGetImageDataPtr(image.get(), 0, y);
    // x counts bytes, not pixels: with 3 bytes a pixel, x = 7 is channel 1 of pixel 2.
    for (int32_t x = 0; x < kSide * bytes; ++x) row[x] = f(x / bytes, y, x % bytes);
    if (packed)
      std::memcpy(packed->data() + size_t(y) * kSide * size_t(bytes), row, size_t(kSide) * size_t(bytes));
  }
  return image;
}

// Diagonal bands 45 wide in every 300 are fully opaque, and the rest takes varied values: (10, 20)
// sums to 30 and gives 255, while (100, 100) gives 100 ^ 100 = 0. The unnamed third parameter lets
// Painted call it like Byte.
uint8_t AlphaOf(int32_t x, int32_t y, int32_t) { return uint8_t((x + y) % 300 < 45 ? 255 : (x ^ y) & 255); }

void HistogramPair() {
  for (const bool one : {false, true}) {
    // On one thread the row aims at half as much again as the peer.
    rip_bench::RegisterPair(
        std::string("histogram of 4096^2 RGB") + (one ? " (one thread)" : ""), one ? 1.5 : 1.0,
        "cv::calcHist",
        rip_bench::RipOn(
            [](benchmark::State& state) {
              // Both passes of the loop share this one lambda, hence this one static: the picture
              // is painted on the first run and reused by the one-thread row.
              static Image image = Painted(kImageRgb24, 3, Byte);
              HISTOGRAM h;
              uint32_t count = 0;
              // Corners are inclusive, so 0 to 4095 spans 4096 pixels and 0 to -1 spans none; the
              // empty rectangle goes with the null image arguments.
              const RRECT all{0, kSide - 1, kSide - 1, 0}, none{0, -1, -1, 0};
              for (auto _ : state) {
                if (!RIPHistogram(image.get(), all, nullptr, none, nullptr, none, &h, &count))
                  state.SkipWithError("failed");
                benchmark::DoNotOptimize(h);
              }
            },
            one),
        rip_bench::OpenCvOn(
            [](benchmark::State& state) {
              cv::Mat mat(kSide, kSide, CV_8UC3);
              for (int32_t y = 0; y < kSide; ++y) {
                for (int32_t x = 0; x < kSide * 3; ++x) mat.ptr(y)[x] = Byte(x / 3, y, x % 3);
              }
              const int size = 256;
              // OpenCV excludes the upper bound, so 256 is needed to count the value 255, and 256
              // bins then give one per value.
              const float range[] = {0, 256};
              const float* ranges[] = {range};
              cv::Mat hist;
              for (auto _ : state) {
                // Each call here builds a one-channel histogram, so three calls match the
                // library's single pass over RGB.
                for (int channel = 0; channel < 3; ++channel) {
                  cv::calcHist(&mat, 1, &channel, cv::Mat(), hist, 1, &size, ranges);
                }
                benchmark::DoNotOptimize(hist.data);
              }
            },
            one));
  }
}

void CompositePair() {
  rip_bench::RegisterPair(
      "Porter-Duff over, 4096^2 RGB with alpha", 1.0, "pixman OVER a8r8g8b8",
      [](benchmark::State& state) {
        // The source swaps x and y, so its colours differ from the destination's. The destination
        // is not repainted between iterations; the peer likewise keeps compositing onto its own
        // result.
        Image dst = Painted(kImageRgb24, 3, Byte),
              src = Painted(kImageRgb24, 3, [](int32_t x, int32_t y, int32_t c) { return Byte(y, x, c); });
        Image dst_alpha = Painted(kImageSoftMask8, 1, AlphaOf);
        Image src_alpha =
            Painted(kImageSoftMask8, 1, [](int32_t x, int32_t y, int32_t c) { return AlphaOf(y, x, c); });
        for (auto _ : state) {
          if (RIPCompositeImages(nullptr, dst.get(), 0, 0, dst_alpha.get(), 0, 0, src.get(), 0, 0,
                                 src_alpha.get(), 0, 0, kSide, kSide, kPorterDuffSourceOver) != kEffectOk)
            state.SkipWithError("failed");
        }
      },
      [](benchmark::State& state) {
        std::vector<uint32_t> dst(size_t(kSide) * kSide), src(dst.size());
        for (int32_t y = 0; y < kSide; ++y) {
          for (int32_t x = 0; x < kSide; ++x) {
            // Pixman's OVER expects colour already multiplied by alpha. Division truncates: 200 at
            // alpha 128 becomes 25600 / 255 = 100. The product never exceeds 255 * 255, so a
            // channel cannot spill into its neighbour.
            const auto premultiplied = [](uint32_t a, uint8_t r, uint8_t g, uint8_t b) {
              return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
            };
            dst[size_t(y) * kSide + size_t(x)] =
                premultiplied(AlphaOf(x, y, 0), Byte(x, y, 2), Byte(x, y, 1), Byte(x, y, 0));
            src[size_t(y) * kSide + size_t(x)] =
                premultiplied(AlphaOf(y, x, 0), Byte(y, x, 2), Byte(y, x, 1), Byte(y, x, 0));
          }
        }
        // Pixman works directly in the vector's memory, so dst and src must outlive the images,
        // which are released below.
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, dst.data(), kSide * 4);
        pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, src.data(), kSide * 4);
        for (auto _ : state) {
          pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSide, kSide);
          benchmark::ClobberMemory();
        }
        pixman_image_unref(s);
        pixman_image_unref(d);
      });
}

void TintPair() {
  rip_bench::RegisterPair(
      "tint 4096^2 RGB by a grey image", 1.0, "pixman solid through a8",
      [](benchmark::State& state) {
        Image image = Painted(kImageRgb24, 3, Byte);
        Image grey = Painted(kImageGray8, 1, AlphaOf);
        // Channels run blue, green, red. The peer's 16-bit colour is the same one with each byte
        // doubled: 230 is 0xE6, giving 0xE6E6.
        CLR_COLORSPEC color{kColorModelRgb, kColorSpecFormat, 0, 0, {{40, 150, 230, 0}}};
        for (auto _ : state) {
          if (!RIPTintImageWithGRAYImage(nullptr, image.get(), 0, 0, grey.get(), 0, 0, kSide, kSide, &color,
                                         255, 1))
            state.SkipWithError("failed");
        }
      },
      [](benchmark::State& state) {
        // Pixman wants strides in whole 32-bit words, so the row is rounded up to a multiple of 4;
        // 12288 already is one. The vectors hold uint32_t for the same alignment.
        const int stride = (kSide * 3 + 3) & ~3;
        std::vector<uint32_t> pixels(size_t(stride) * kSide / 4), mask(size_t(kSide) * kSide / 4);
        auto* bytes = reinterpret_cast<uint8_t*>(mask.data());
        // The mask is the grey value inverted: grey 255 gives coverage 0 and leaves the pixel
        // alone, grey 0 lays the colour on in full.
        for (int32_t y = 0; y < kSide; ++y) {
          for (int32_t x = 0; x < kSide; ++x)
            bytes[size_t(y) * kSide + size_t(x)] = uint8_t(255 - AlphaOf(x, y, 0));
        }
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r8g8b8, kSide, kSide, pixels.data(), stride);
        pixman_image_t* alpha = pixman_image_create_bits(PIXMAN_a8, kSide, kSide, mask.data(), kSide);
        const pixman_color_t color{0xE6E6, 0x9696, 0x2828, 0xFFFF};
        pixman_image_t* solid = pixman_image_create_solid_fill(&color);
        for (auto _ : state) {
          pixman_image_composite32(PIXMAN_OP_OVER, solid, alpha, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
          benchmark::ClobberMemory();
        }
        pixman_image_unref(solid);
        pixman_image_unref(alpha);
        pixman_image_unref(dst);
      });
}

void HalftonePair() {
  rip_bench::RegisterPair(
      "halftone 4096^2 grey, unturned", 1.0, "threshold-matrix loop",
      [](benchmark::State& state) {
        Image grey = Painted(kImageGray8, 1, Byte);
        Image bits = Make(kImageBlackWhite1);
        for (auto _ : state) {
          if (!RIPSetBWFromGrayWithHalftone(bits.get(), 0, 0, grey.get(), 0, 0, kSide, kSide,
                                            kHalftoneSquareDot, 0, 8))
            state.SkipWithError("failed");
        }
      },
      [](benchmark::State& state) {
        std::vector<uint8_t> grey(size_t(kSide) * kSide), bits(size_t(kSide) * kSide / 8), matrix(32 * 32);
        for (int32_t y = 0; y < kSide; ++y) {
          for (int32_t x = 0; x < kSide; ++x) grey[size_t(y) * kSide + size_t(x)] = Byte(x, y, 0);
        }
        // 97 and 255 share no factor, so any 255 consecutive entries hold each value 0..254 once.
        // With the strict comparison below, grey 255 always sets its bit and grey 0 never does.
        for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = uint8_t(i * 97 % 255);
        for (auto _ : state) {
          for (int32_t y = 0; y < kSide; ++y) {
            const uint8_t* row = &grey[size_t(y) * kSide];
            // The matrix repeats every 32 rows and columns: y = 33 uses row 1, starting at element
            // 32.
            const uint8_t* thresholds = &matrix[size_t(y % 32) * 32];
            uint8_t* out = &bits[size_t(y) * kSide / 8];
            // Stepping by 8 without a tail relies on kSide being a multiple of 8. Shifting left
            // puts the leftmost pixel in the top bit.
            for (int32_t x = 0; x < kSide; x += 8) {
              uint8_t byte = 0;
              for (int b = 0; b < 8; ++b) byte = uint8_t(byte << 1 | (row[x + b] > thresholds[(x + b) % 32]));
              out[x / 8] = byte;
            }
          }
          benchmark::ClobberMemory();
        }
      });
}

void Register() {
  // Being static, this starts the library once, before the bodies below can run.
  static bool started = RIPInitialize() == 1;
  (void)started;
  HistogramPair();
  CompositePair();
  TintPair();
  HalftonePair();
}

const rip_bench::Registrar registrar(Register);

}  // namespace
