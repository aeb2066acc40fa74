// Resampling of a 4096 x 4096 RGB image with an alpha image on both sides, of one of float
// pixels and of one of RGB 48 pixels, against OpenCV's resize of the matching layout (four bytes
// a pixel, one float, three 16-bit words) and libvips' reductions of the same bands, on the same
// pixels.
#include <cstring>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>

#include "bench_images.h"
#include "bench_pairs.h"
#include "opencv_threads.h"
#include "rip/rip.h"
#include "vips_reduce.h"

namespace {

constexpr int32_t kSide = 4096;

using rip_bench::Image;
using rip_bench::MakeImage;

// The layouts of the workloads.
enum class Layout { kWithAlpha, kFloats, kWords };

// The same picture in rip's images and OpenCV's matrices: colour and alpha, floats in [0, 1),
// and 16-bit words whose high byte is the colour's pattern and low byte a slower ramp, so that
// every word from 0 to 65535 occurs and neighbouring words differ in both bytes.
struct Pictures {
  Image colour = MakeImage(kImageRgb24, kSide, kSide), alpha = MakeImage(kImageSoftMask8, kSide, kSide),
        floats = MakeImage(kImageFloat32, kSide, kSide), words = MakeImage(kImageRgb48, kSide, kSide);
  cv::Mat with_alpha = cv::Mat(kSide, kSide, CV_8UC4), float_mat = cv::Mat(kSide, kSide, CV_32FC1),
          word_mat = cv::Mat(kSide, kSide, CV_16UC3);
  const cv::Mat& Of(Layout layout) const {
    return layout == Layout::kWithAlpha ? with_alpha : layout == Layout::kFloats ? float_mat : word_mat;
  }
  Pictures() {
    for (int32_t y = 0; y < kSide; ++y) {
      auto* rgb = static_cast<uint8_t*>(RIPGetImageDataPtr(colour.get(), 0, y));
      auto* a = static_cast<uint8_t*>(RIPGetImageDataPtr(alpha.get(), 0, y));
      auto* f = float_mat.ptr<float>(y);
      for (int32_t x = 0; x < kSide; ++x) f[x] = float((x * 13 + y * 7) % 1000) / 1000.0f;
      std::memcpy(RIPGetImageDataPtr(floats.get(), 0, y), float_mat.ptr(y),
                  std::size_t(kSide) * sizeof(float));
      uint8_t* four = with_alpha.ptr(y);
      for (int32_t x = 0; x < kSide; ++x) {
        for (int c = 0; c < 3; ++c)
          four[4 * x + c] = rgb[3 * x + c] = uint8_t((x * 7 + c) ^ (y * 3) ^ (x * y >> 9));
        four[4 * x + 3] = a[x] = uint8_t((x + y) % 251 < 16 ? 0 : (x ^ y) | 0x40);
      }
      auto* w = word_mat.ptr<uint16_t>(y);
      for (int32_t x = 0; x < kSide * 3; ++x)
        w[x] = uint16_t(((x * 7) ^ (y * 3) ^ (x * y >> 9)) << 8 | ((x * 5 + y * 3) & 255));
      std::memcpy(RIPGetImageDataPtr(words.get(), 0, y), w, std::size_t(kSide) * 3 * sizeof(uint16_t));
    }
  }
};

Pictures& Shared() {
  static Pictures pictures;
  return pictures;
}

// The source's lower left `from_side` square onto a width x height image of the layout, with
// alpha images on both sides for the colour.
void Resample(benchmark::State& state, Layout layout, int32_t width, int32_t height, int32_t filter,
              int32_t from_side) {
  const bool with_alpha = layout == Layout::kWithAlpha;
  Image dst = MakeImage(with_alpha                  ? kImageRgb24
                        : layout == Layout::kFloats ? kImageFloat32
                                                    : kImageRgb48,
                        width, height);
  Image dst_alpha = with_alpha ? MakeImage(kImageSoftMask8, width, height) : nullptr;
  const RRECT to{0, height - 1, width - 1, 0}, from{0, from_side - 1, from_side - 1, 0};
  _rimage* src = with_alpha                  ? Shared().colour.get()
                 : layout == Layout::kFloats ? Shared().floats.get()
                                             : Shared().words.get();
  _rimage* src_alpha = with_alpha ? Shared().alpha.get() : nullptr;
  for (auto _ : state) {
    RIPResample(nullptr, dst.get(), &to, &to, dst_alpha.get(), with_alpha ? &to : nullptr, src, &from,
                src_alpha, with_alpha ? &from : nullptr, filter, 0);
    benchmark::ClobberMemory();
  }
}

void Register() {
  static bool started = RIPInitialize() == 1;
  (void)started;
  const int32_t reduced = static_cast<int32_t>(kSide * 0.37);
  for (const Layout layout : {Layout::kWithAlpha, Layout::kFloats, Layout::kWords}) {
    const std::string what = layout == Layout::kWithAlpha ? " RGB + alpha"
                             : layout == Layout::kFloats  ? " float"
                                                          : " RGB 48";
    const int64_t bytes = int64_t{kSide} * kSide * (layout == Layout::kWords ? 6 : 4);
    for (const bool one : {false, true}) {
      const std::string threads = one ? ", one thread" : "";
      const double goal = one ? 1.2 : 1.5, libvips_goal = one ? 1.2 : 1.0;
      for (const bool cubic : {false, true}) {
        const int32_t filter = cubic ? kResampleCubic : kResampleTriangle;
        const int interpolation = cubic ? cv::INTER_CUBIC : cv::INTER_LINEAR;
        const VipsKernel kernel = cubic ? VIPS_KERNEL_CUBIC : VIPS_KERNEL_LINEAR;
        const std::string name = cubic ? ", cubic" : ", triangle";
        rip_bench::RegisterPair(
            "2x up 2048" + what + name + threads, goal, cubic ? "OpenCV INTER_CUBIC" : "OpenCV INTER_LINEAR",
            rip_bench::RipOn(
                [layout, filter](benchmark::State& s) {
                  Resample(s, layout, kSide, kSide, filter, kSide / 2);
                },
                one),
            rip_bench::OpenCvOn(
                [layout, interpolation](benchmark::State& s) {
                  rip_bench::OpenCvResize(s, Shared().Of(layout), kSide, kSide, interpolation, kSide / 2);
                },
                one),
            bytes);
        rip_bench::RegisterPair(
            "0.37x 4096" + what + name + " (libvips kernel)" + threads, libvips_goal,
            cubic ? "libvips reduce cubic" : "libvips reduce linear",
            rip_bench::RipOn(
                [layout, reduced, filter](benchmark::State& s) {
                  Resample(s, layout, reduced, reduced, filter, kSide);
                },
                one),
            [layout, reduced, kernel, one](benchmark::State& s) {
              rip_bench::VipsReduce(s, Shared().Of(layout), reduced, reduced, kernel, one);
            },
            bytes);
      }
    }
  }
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
