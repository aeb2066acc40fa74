// Turns, rotations, four-corner distortions, flips and mirrors of RGB images against OpenCV on
// the same pixels, OpenCV both at its default threads and on one thread (rip runs the turns and
// distortions on the caller's thread; the flips and mirrors at its default threads, or on one
// beside OpenCV's one). Flips and mirrors work in place on both sides.
#include <cmath>
#include <cstring>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using Image = std::unique_ptr<_rimage, ImageDeleter>;

Image Make(int32_t side) {
  return Image(RIPCreateImageEx2(kImageRgb24, side, side, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
}

struct Picture {
  Image image;
  cv::Mat mat;
  explicit Picture(int32_t side) : image(Make(side)), mat(side, side, CV_8UC3) {
    for (int32_t y = 0; y < side; ++y) {
      uint8_t* row = static_cast<uint8_t*>(RIPGetImageDataPtr(image.get(), 0, y));
      for (int32_t x = 0; x < side * 3; ++x) row[x] = static_cast<uint8_t>((x * 7) ^ (y * 3) ^ (x * y >> 9));
      // OpenCV's rows run downwards.
      std::memcpy(mat.ptr(side - 1 - y), row, std::size_t(side) * 3);
    }
  }
};

Picture& Shared(int32_t side) {
  static Picture big(4096), small(2048);
  return side == 4096 ? big : small;
}

// OpenCV's body on its default threads, or on one.
rip_bench::Body OpenCv(std::function<void(cv::Mat&)> work, bool one_thread) {
  return [work = std::move(work), one_thread](benchmark::State& s) {
    const int threads = cv::getNumThreads();
    if (one_thread) cv::setNumThreads(1);
    cv::Mat out;
    for (auto _ : s) {
      work(out);
      benchmark::ClobberMemory();
    }
    cv::setNumThreads(threads);
  };
}

void Register() {
  const double angle = 30.0 * 3.141592653589793 / 180.0;
  for (const bool one_thread : {false, true}) {
    const std::string threads = one_thread ? ", one thread" : "";
    rip_bench::RegisterPair(
        "quarter turn 4096 RGB" + threads, 1.0, "OpenCV rotate",
        [](benchmark::State& s) {
          Picture& p = Shared(4096);
          Image dst = Make(4096);
          for (auto _ : s) {
            RIPAffineDistort(nullptr, p.image.get(), dst.get(), nullptr, MATRIX{{0, -1, 4095, 1, 0, 0}});
            benchmark::ClobberMemory();
          }
        },
        OpenCv([](cv::Mat& out) { cv::rotate(Shared(4096).mat, out, cv::ROTATE_90_COUNTERCLOCKWISE); },
               one_thread));
    for (const bool mirror : {false, true}) {
      rip_bench::RegisterPair(
          std::string(mirror ? "mirror" : "flip") + " 4096 RGB in place" + threads, 1.0, "OpenCV flip",
          rip_bench::RipOn(
              [mirror](benchmark::State& s) {
                Picture& p = Shared(4096);
                for (auto _ : s) {
                  (mirror ? RIPMirrorImage : RIPFlipImage)(nullptr, p.image.get(), nullptr);
                  benchmark::ClobberMemory();
                }
              },
              one_thread),
          OpenCv([mirror](cv::Mat&) { cv::flip(Shared(4096).mat, Shared(4096).mat, mirror ? 1 : 0); },
                 one_thread));
    }
    rip_bench::RegisterPair(
        "30 degree bilinear affine 4096 RGB" + threads, 1.0, "OpenCV warpAffine",
        [angle](benchmark::State& s) {
          Picture& p = Shared(4096);
          Image dst = Make(4096);
          _tag_RS* rs = RIPCreateRS();
          RIPSetStretchMode(rs, kStretchBilinear);
          const double c = std::cos(angle), n = std::sin(angle);
          const MATRIX m{{c, -n, 2048 - 2048 * c + 2048 * n, n, c, 2048 - 2048 * n - 2048 * c}};
          for (auto _ : s) {
            RIPAffineDistort(rs, p.image.get(), dst.get(), nullptr, m);
            benchmark::ClobberMemory();
          }
          RIPDestroyRS(rs);
        },
        OpenCv(
            [angle](cv::Mat& out) {
              const cv::Mat m =
                  cv::getRotationMatrix2D(cv::Point2f(2048, 2048), angle * 180 / 3.141592653589793, 1);
              cv::warpAffine(Shared(4096).mat, out, m, cv::Size(4096, 4096), cv::INTER_LINEAR,
                             cv::BORDER_CONSTANT);
            },
            one_thread));
    rip_bench::RegisterPair(
        "four corners 2048 RGB" + threads, 1.0, "OpenCV warpPerspective",
        [](benchmark::State& s) {
          Picture& p = Shared(2048);
          Image dst = Make(2048);
          _tag_RS* rs = RIPCreateRS();
          const RRECT whole{0, 2047, 2047, 0};
          const int32_t corners[8] = {300, 2047, 1750, 2047, 2047, 0, 0, 0};
          for (auto _ : s) {
            RIPLinearDistort(rs, dst.get(), p.image.get(), &whole, corners);
            benchmark::ClobberMemory();
          }
          RIPDestroyRS(rs);
        },
        OpenCv(
            [](cv::Mat& out) {
              const cv::Point2f from[4] = {{0, 0}, {2048, 0}, {2048, 2048}, {0, 2048}};
              const cv::Point2f to[4] = {{300, 0}, {1750, 0}, {2048, 2048}, {0, 2048}};
              const cv::Mat m = cv::getPerspectiveTransform(from, to);
              cv::warpPerspective(Shared(2048).mat, out, m, cv::Size(2048, 2048), cv::INTER_NEAREST);
            },
            one_thread));
  }
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
