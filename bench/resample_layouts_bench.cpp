// Resampling of a 4096 x 4096 RGB image with an alpha image on both sides, and of one of float
// pixels, against OpenCV's resize of the matching layout (four bytes a pixel, one float) and
// libvips' reductions of the same bands, on the same pixels.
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

// The same picture in rip's images and OpenCV's matrices: colour and alpha, and floats in [0, 1).
struct Pictures {
  Image colour = MakeImage(kImageRgb24, kSide, kSide), alpha = MakeImage(kImageSoftMask8, kSide, kSide),
        floats = MakeImage(kImageFloat32, kSide, kSide);
  cv::Mat with_alpha = cv::Mat(kSide, kSide, CV_8UC4), float_mat = cv::Mat(kSide, kSide, CV_32FC1);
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
    }
  }
};

Pictures& Shared() {
  static Pictures pictures;
  return pictures;
}

// The source's lower left `from_side` square onto a width x height image, with alpha images
// on both sides or of float pixels.
void Resample(benchmark::State& state, bool floats, int32_t width, int32_t height, int32_t filter,
              int32_t from_side) {
  Image dst = MakeImage(floats ? kImageFloat32 : kImageRgb24, width, height);
  Image dst_alpha = floats ? nullptr : MakeImage(kImageSoftMask8, width, height);
  const RRECT to{0, height - 1, width - 1, 0}, from{0, from_side - 1, from_side - 1, 0};
  _rimage* src = floats ? Shared().floats.get() : Shared().colour.get();
  _rimage* src_alpha = floats ? nullptr : Shared().alpha.get();
  for (auto _ : state) {
    RIPResample(nullptr, dst.get(), &to, &to, dst_alpha.get(), floats ? nullptr : &to, src, &from, src_alpha,
                floats ? nullptr : &from, filter, 0);
    benchmark::ClobberMemory();
  }
}

void Register() {
  static bool started = RIPInitialize() == 1;
  (void)started;
  const int32_t reduced = static_cast<int32_t>(kSide * 0.37);
  for (const bool floats : {false, true}) {
    const std::string what = floats ? " float" : " RGB + alpha";
    const int64_t bytes = int64_t{kSide} * kSide * 4;  // four bytes a pixel either way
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
                [floats, filter](benchmark::State& s) {
                  Resample(s, floats, kSide, kSide, filter, kSide / 2);
                },
                one),
            rip_bench::OpenCvOn(
                [floats, interpolation](benchmark::State& s) {
                  rip_bench::OpenCvResize(s, floats ? Shared().float_mat : Shared().with_alpha, kSide, kSide,
                                          interpolation, kSide / 2);
                },
                one),
            bytes);
        rip_bench::RegisterPair(
            "0.37x 4096" + what + name + " (libvips kernel)" + threads, libvips_goal,
            cubic ? "libvips reduce cubic" : "libvips reduce linear",
            rip_bench::RipOn(
                [floats, reduced, filter](benchmark::State& s) {
                  Resample(s, floats, reduced, reduced, filter, kSide);
                },
                one),
            [floats, reduced, kernel, one](benchmark::State& s) {
              rip_bench::VipsReduce(s, floats ? Shared().float_mat : Shared().with_alpha, reduced, reduced,
                                    kernel, one);
            },
            bytes);
      }
    }
  }
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
