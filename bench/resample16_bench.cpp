// Resampling of a 4096 x 4096 RGB 48 image (three 16-bit words a pixel over their whole range)
// against OpenCV's resize of CV_16UC3 and libvips' reductions of the same ushort bands, on the
// same words.
#include <cstring>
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

// The 8-bit rows' pattern as the high byte and a slower ramp as the low one, so that every
// word from 0 to 65535 occurs and neighbouring words differ in both bytes.
struct Pictures {
  Image words = MakeImage(kImageRgb48, kSide, kSide);
  cv::Mat mat = cv::Mat(kSide, kSide, CV_16UC3);
  Pictures() {
    for (int32_t y = 0; y < kSide; ++y) {
      auto* row = mat.ptr<uint16_t>(y);
      for (int32_t x = 0; x < kSide * 3; ++x)
        row[x] = uint16_t(((x * 7) ^ (y * 3) ^ (x * y >> 9)) << 8 | ((x * 5 + y * 3) & 255));
      std::memcpy(RIPGetImageDataPtr(words.get(), 0, y), row, std::size_t(kSide) * 3 * sizeof(uint16_t));
    }
  }
};

Pictures& Shared() {
  static Pictures pictures;
  return pictures;
}

// The source's lower left `from_side` square onto a width x height image.
void Resample(benchmark::State& state, int32_t width, int32_t height, int32_t filter, int32_t from_side) {
  Image dst = MakeImage(kImageRgb48, width, height);
  const RRECT to{0, height - 1, width - 1, 0}, from{0, from_side - 1, from_side - 1, 0};
  for (auto _ : state) {
    RIPResample(nullptr, dst.get(), &to, &to, nullptr, nullptr, Shared().words.get(), &from, nullptr, nullptr,
                filter, 0);
    benchmark::ClobberMemory();
  }
}

void Register() {
  static bool started = RIPInitialize() == 1;
  (void)started;
  const int32_t reduced = static_cast<int32_t>(kSide * 0.37);
  const int64_t bytes = int64_t{kSide} * kSide * 6;
  for (const bool one : {false, true}) {
    const std::string threads = one ? ", one thread" : "";
    const double goal = one ? 1.2 : 1.5, libvips_goal = one ? 1.2 : 1.0;
    for (const bool cubic : {false, true}) {
      const int32_t filter = cubic ? kResampleCubic : kResampleTriangle;
      const int interpolation = cubic ? cv::INTER_CUBIC : cv::INTER_LINEAR;
      const VipsKernel kernel = cubic ? VIPS_KERNEL_CUBIC : VIPS_KERNEL_LINEAR;
      const std::string name = cubic ? ", cubic" : ", triangle";
      rip_bench::RegisterPair(
          "2x up 2048 RGB 48" + name + threads, goal, cubic ? "OpenCV INTER_CUBIC" : "OpenCV INTER_LINEAR",
          rip_bench::RipOn([filter](benchmark::State& s) { Resample(s, kSide, kSide, filter, kSide / 2); },
                           one),
          rip_bench::OpenCvOn(
              [interpolation](benchmark::State& s) {
                rip_bench::OpenCvResize(s, Shared().mat, kSide, kSide, interpolation, kSide / 2);
              },
              one),
          bytes);
      rip_bench::RegisterPair(
          "0.37x 4096 RGB 48" + name + " (libvips kernel)" + threads, libvips_goal,
          cubic ? "libvips reduce cubic" : "libvips reduce linear",
          rip_bench::RipOn(
              [reduced, filter](benchmark::State& s) { Resample(s, reduced, reduced, filter, kSide); }, one),
          [reduced, kernel, one](benchmark::State& s) {
            rip_bench::VipsReduce(s, Shared().mat, reduced, reduced, kernel, one);
          },
          bytes);
    }
  }
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
