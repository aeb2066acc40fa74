// Turns, rotations, four-corner distortions, flips and mirrors against OpenCV on the same pixels,
// with the same sampling and the same treatment of what lies outside the source: each row with
// both at their default threads, and again with both on one thread. Flips and mirrors work in
// place on both sides. The 1-bit four-corner row sets each pixel of a 1-bit page, OpenCV each
// byte of the same page as bytes.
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

// The four-corner rows: the whole 2048 square onto a trapezoid, nearest samples on both sides.
const RRECT kWhole2048{0, 2047, 2047, 0};
const int32_t kCorners[8] = {300, 2047, 1750, 2047, 2047, 0, 0, 0};

void WarpCorners(const cv::Mat& from_mat, cv::Mat& out) {
  const cv::Point2f from[4] = {{0, 0}, {2048, 0}, {2048, 2048}, {0, 2048}};
  const cv::Point2f to[4] = {{300, 0}, {1750, 0}, {2048, 2048}, {0, 2048}};
  const cv::Mat m = cv::getPerspectiveTransform(from, to);
  cv::warpPerspective(from_mat, out, m, cv::Size(2048, 2048), cv::INTER_NEAREST);
}

// A 2048 square 1-bit page of text-like strokes with its destination, and the same page as
// one byte a pixel for OpenCV.
struct Page {
  Image image, dst;
  cv::Mat mat;
  Page()
      : image(RIPCreateImageEx2(kImageBlackWhite1, 2048, 2048, 0, 0, kImageStorageOneBlock, nullptr, 0,
                                nullptr)),
        dst(RIPCreateImageEx2(kImageBlackWhite1, 2048, 2048, 0, 0, kImageStorageOneBlock, nullptr, 0,
                              nullptr)),
        mat(2048, 2048, CV_8UC1) {
    for (int32_t y = 0; y < 2048; ++y) {
      uint8_t* row = static_cast<uint8_t*>(RIPGetImageDataPtr(image.get(), 0, y));
      for (int32_t x = 0; x < 2048; ++x) {
        const bool white = (y % 40 >= 28) || (x % 20 >= 14);
        if (x % 8 == 0) row[x / 8] = 0;
        if (white) row[x / 8] = uint8_t(row[x / 8] | (0x80 >> (x % 8)));
        mat.at<uint8_t>(2047 - y, x) = white ? 255 : 0;
      }
    }
  }
};

Page& SharedPage() {
  static Page page;
  return page;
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
    // The four-corner map is our own forward map of every source cell, not the peer's inverse
    // map, so on one thread it aims at half as much again as the peer.
    const double corner_goal = one_thread ? 1.5 : 1.0;
    rip_bench::RegisterPair(
        "quarter turn 4096 RGB" + threads, 1.0, "OpenCV rotate",
        rip_bench::RipOn(
            [](benchmark::State& s) {
              Picture& p = Shared(4096);
              Image dst = Make(4096);
              for (auto _ : s) {
                RIPAffineDistort(nullptr, p.image.get(), dst.get(), nullptr, MATRIX{{0, -1, 4095, 1, 0, 0}});
                benchmark::ClobberMemory();
              }
            },
            one_thread),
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
    for (const bool bilinear : {true, false}) {
      rip_bench::RegisterPair(
          std::string("30 degree ") + (bilinear ? "bilinear" : "nearest") + " affine 4096 RGB" + threads, 1.0,
          "OpenCV warpAffine",
          rip_bench::RipOn(
              [angle, bilinear](benchmark::State& s) {
                Picture& p = Shared(4096);
                Image dst = Make(4096);
                _tag_RS* rs = RIPCreateRS();
                RIPSetStretchMode(rs, bilinear ? kStretchBilinear : kStretchNearest);
                const double c = std::cos(angle), n = std::sin(angle);
                const MATRIX m{{c, -n, 2048 - 2048 * c + 2048 * n, n, c, 2048 - 2048 * n - 2048 * c}};
                for (auto _ : s) {
                  RIPAffineDistort(rs, p.image.get(), dst.get(), nullptr, m);
                  benchmark::ClobberMemory();
                }
                RIPDestroyRS(rs);
              },
              one_thread),
          OpenCv(
              [angle, bilinear](cv::Mat& out) {
                const cv::Mat m =
                    cv::getRotationMatrix2D(cv::Point2f(2048, 2048), angle * 180 / 3.141592653589793, 1);
                cv::warpAffine(Shared(4096).mat, out, m, cv::Size(4096, 4096),
                               bilinear ? cv::INTER_LINEAR : cv::INTER_NEAREST, cv::BORDER_CONSTANT);
              },
              one_thread));
    }
    rip_bench::RegisterPair("four corners 2048 RGB" + threads, corner_goal, "OpenCV warpPerspective",
                            rip_bench::RipOn(
                                [](benchmark::State& s) {
                                  Picture& p = Shared(2048);
                                  Image dst = Make(2048);
                                  _tag_RS* rs = RIPCreateRS();
                                  for (auto _ : s) {
                                    RIPLinearDistort(rs, dst.get(), p.image.get(), &kWhole2048, kCorners);
                                    benchmark::ClobberMemory();
                                  }
                                  RIPDestroyRS(rs);
                                },
                                one_thread),
                            OpenCv([](cv::Mat& out) { WarpCorners(Shared(2048).mat, out); }, one_thread));
    rip_bench::RegisterPair(
        "four corners 2048 1-bit" + threads, corner_goal, "OpenCV warpPerspective of bytes",
        rip_bench::RipOn(
            [](benchmark::State& s) {
              Page& page = SharedPage();
              _tag_RS* rs = RIPCreateRS();
              for (auto _ : s) {
                RIPMasterLinearDistort(rs, page.dst.get(), page.image.get(), &kWhole2048, kCorners, 1);
                benchmark::ClobberMemory();
              }
              RIPDestroyRS(rs);
            },
            one_thread),
        OpenCv([](cv::Mat& out) { WarpCorners(SharedPage().mat, out); }, one_thread));
  }
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
