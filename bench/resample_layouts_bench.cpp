// Resampling of a 4096 x 4096 RGB image with an alpha image on both sides, and of one of float
// pixels, against OpenCV's resize of the matching layout (four bytes a pixel, one float) and
// libvips' reductions of the same bands, on the same pixels.
#include <vips/vips.h>

#include <cstring>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>

#include "bench_pairs.h"
#include "opencv_threads.h"
#include "rip/rip.h"

namespace {

constexpr int32_t kSide = 4096;

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using Image = std::unique_ptr<_rimage, ImageDeleter>;

Image Make(IMAGETYPE type, int32_t width, int32_t height) {
  return Image(RIPCreateImageEx2(type, width, height, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
}

// The same picture in rip's images and OpenCV's matrices: colour and alpha, and floats in [0, 1).
struct Pictures {
  Image colour = Make(kImageRgb24, kSide, kSide), alpha = Make(kImageSoftMask8, kSide, kSide),
        floats = Make(kImageFloat32, kSide, kSide);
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
  Image dst = Make(floats ? kImageFloat32 : kImageRgb24, width, height);
  Image dst_alpha = floats ? nullptr : Make(kImageSoftMask8, width, height);
  const RRECT to{0, height - 1, width - 1, 0}, from{0, from_side - 1, from_side - 1, 0};
  _rimage* src = floats ? Shared().floats.get() : Shared().colour.get();
  _rimage* src_alpha = floats ? nullptr : Shared().alpha.get();
  for (auto _ : state) {
    RIPResample(nullptr, dst.get(), &to, &to, dst_alpha.get(), floats ? nullptr : &to, src, &from, src_alpha,
                floats ? nullptr : &from, filter, 0);
    benchmark::ClobberMemory();
  }
}

void OpenCvResize(benchmark::State& state, bool floats, int32_t width, int32_t height, int interpolation,
                  int32_t from_side) {
  cv::Mat out;
  const cv::Mat& mat = floats ? Shared().float_mat : Shared().with_alpha;
  const cv::Mat from = mat(cv::Rect(0, 0, from_side, from_side));
  for (auto _ : state) {
    cv::resize(from, out, cv::Size(width, height), 0, 0, interpolation);
    benchmark::ClobberMemory();
  }
}

// libvips' reduction of the same bands with the same kernel, evaluated into memory, at its
// default threads or on one.
void VipsReduce(benchmark::State& state, bool floats, int32_t width, int32_t height, VipsKernel kernel,
                bool one_thread) {
  static const bool started = VIPS_INIT("rip_bench") == 0;
  if (!started) return state.SkipWithError("no libvips");
  vips_cache_set_max(0);
  vips_concurrency_set(one_thread ? 1 : 0);
  const cv::Mat& mat = floats ? Shared().float_mat : Shared().with_alpha;
  VipsImage* in = vips_image_new_from_memory(mat.data, mat.total() * mat.elemSize(), kSide, kSide,
                                             floats ? 1 : 4, floats ? VIPS_FORMAT_FLOAT : VIPS_FORMAT_UCHAR);
  for (auto _ : state) {
    VipsImage* out = nullptr;
    if (vips_reduce(in, &out, double(kSide) / width, double(kSide) / height, "kernel", kernel, nullptr) != 0)
      return state.SkipWithError("vips_reduce failed");
    std::size_t size = 0;
    g_free(vips_image_write_to_memory(out, &size));
    g_object_unref(out);
  }
  g_object_unref(in);
  vips_concurrency_set(0);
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
        rip_bench::RegisterPair("2x up 2048" + what + name + threads, goal,
                                cubic ? "OpenCV INTER_CUBIC" : "OpenCV INTER_LINEAR",
                                rip_bench::RipOn(
                                    [floats, filter](benchmark::State& s) {
                                      Resample(s, floats, kSide, kSide, filter, kSide / 2);
                                    },
                                    one),
                                rip_bench::OpenCvOn(
                                    [floats, interpolation](benchmark::State& s) {
                                      OpenCvResize(s, floats, kSide, kSide, interpolation, kSide / 2);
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
              VipsReduce(s, floats, reduced, reduced, kernel, one);
            },
            bytes);
      }
    }
  }
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
