// Conversions between image types on 4096 x 4096 images in one block, against OpenCV's colour
// conversions on the same pixels: both at their default threads, and both on one thread.
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "bench_pairs.h"
#include "opencv_threads.h"
#include "rip/rip.h"

namespace {

constexpr int kSide = 4096;

struct Image {
  _rimage* image;
  explicit Image(IMAGETYPE type)
      : image(RIPCreateImageEx(type, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0)) {}
  ~Image() { RIPDestroyImage(image); }
};

// The same pseudo-random bytes in a rip image and an OpenCV matrix of the same layout.
void Fill(_rimage* image, cv::Mat& mat) {
  const std::size_t row = std::size_t(mat.cols) * mat.elemSize();
  for (int y = 0; y < kSide; ++y) {
    std::uint8_t* out = mat.ptr(y);
    for (std::size_t i = 0; i < row; ++i) out[i] = std::uint8_t((y * 131 + i * 7) ^ (i >> 5));
    if (image) std::memcpy(RIPGetImageDataPtr(image, 0, y), out, row);
  }
}

void PairOn(const std::string& name, double goal, const char* peer, IMAGETYPE from, IMAGETYPE to, int cv_from,
            void (*other)(const cv::Mat&, cv::Mat&), bool one_thread) {
  rip_bench::RegisterPair(name, goal, peer,
                          rip_bench::RipOn(
                              [from, to, cv_from](benchmark::State& state) {
                                Image src(from), dst(to);
                                cv::Mat mat(kSide, kSide, cv_from);
                                Fill(src.image, mat);
                                for (auto _ : state) {
                                  benchmark::DoNotOptimize(RIPConvertImageToImage(
                                      nullptr, dst.image, 0, 0, src.image, 0, 0, kSide, kSide));
                                }
                              },
                              one_thread),
                          rip_bench::OpenCvOn(
                              [cv_from, other](benchmark::State& state) {
                                cv::Mat src(kSide, kSide, cv_from), dst;
                                Fill(nullptr, src);
                                for (auto _ : state) other(src, dst);
                              },
                              one_thread));
}

void Pair(const char* name, double goal, const char* peer, IMAGETYPE from, IMAGETYPE to, int cv_from,
          void (*other)(const cv::Mat&, cv::Mat&)) {
  for (const bool one_thread : {false, true}) {
    PairOn(std::string(name) + (one_thread ? ", one thread" : ""), goal, peer, from, to, cv_from, other,
           one_thread);
  }
}

// OpenCV's colour conversion `kCode`.
template <int kCode>
void ConvertColour(const cv::Mat& s, cv::Mat& d) {
  cv::cvtColor(s, d, kCode);
}

// OpenCV's depth change into `kType`, widening by 257 or narrowing by it.
template <int kType, bool kWiden>
void ChangeDepth(const cv::Mat& s, cv::Mat& d) {
  s.convertTo(d, kType, kWiden ? 257.0 : 1.0 / 257.0);
}

// OpenCV's colour conversion `kCode`, then its depth change, through a matrix kept between runs.
template <int kCode, int kType, bool kWiden>
void ConvertThenChangeDepth(const cv::Mat& s, cv::Mat& d) {
  static cv::Mat between;
  cv::cvtColor(s, between, kCode);
  ChangeDepth<kType, kWiden>(between, d);
}

struct Conversion {
  const char* name;
  double goal;
  const char* peer;
  IMAGETYPE from, to;
  int cv_from;
  void (*other)(const cv::Mat&, cv::Mat&);
};

// OpenCV has no grey of 16 bits from 8-bit RGB, nor a conversion that changes the depth as it
// goes: its conversion in one depth, then its depth change (widening by 257 or narrowing by it).
const Conversion kConversions[] = {
    {"convert rgb24 to grey 4096", 1.0, "opencv cvtColor BGR2GRAY", kImageRgb24, kImageGray8, CV_8UC3,
     ConvertColour<cv::COLOR_BGR2GRAY>},
    {"convert grey to rgb24 4096", 1.0, "opencv cvtColor GRAY2BGR", kImageGray8, kImageRgb24, CV_8UC1,
     ConvertColour<cv::COLOR_GRAY2BGR>},
    {"convert rgb24 to grey16 4096", 1.0, "opencv cvtColor BGR2GRAY, convertTo CV_16U", kImageRgb24,
     kImageGray16, CV_8UC3, ConvertThenChangeDepth<cv::COLOR_BGR2GRAY, CV_16UC1, true>},
    {"convert rgb24 to rgb48 4096", 1.0, "opencv convertTo CV_16U", kImageRgb24, kImageRgb48, CV_8UC3,
     ChangeDepth<CV_16UC3, true>},
    {"convert rgb48 to rgb24 4096", 1.0, "opencv convertTo CV_8U", kImageRgb48, kImageRgb24, CV_16UC3,
     ChangeDepth<CV_8UC3, false>},
    {"convert rgb48 to grey16 4096", 1.0, "opencv cvtColor BGR2GRAY", kImageRgb48, kImageGray16, CV_16UC3,
     ConvertColour<cv::COLOR_BGR2GRAY>},
    {"convert grey16 to rgb48 4096", 1.0, "opencv cvtColor GRAY2BGR", kImageGray16, kImageRgb48, CV_16UC1,
     ConvertColour<cv::COLOR_GRAY2BGR>},
    {"convert rgb48 to grey 4096", 1.0, "opencv cvtColor BGR2GRAY, convertTo CV_8U", kImageRgb48, kImageGray8,
     CV_16UC3, ConvertThenChangeDepth<cv::COLOR_BGR2GRAY, CV_8UC1, false>},
    {"convert grey to rgb48 4096", 1.0, "opencv cvtColor GRAY2BGR, convertTo CV_16U", kImageGray8,
     kImageRgb48, CV_8UC1, ConvertThenChangeDepth<cv::COLOR_GRAY2BGR, CV_16UC3, true>},
    {"convert rgb24 to lab24 4096 (opencv)", 1.5, "opencv cvtColor BGR2Lab", kImageRgb24, kImageLab24,
     CV_8UC3, ConvertColour<cv::COLOR_BGR2Lab>},
};

void Register() {
  RIPInitialize();  // the task pool: large conversions run on every thread it lends
  for (const Conversion& c : kConversions) Pair(c.name, c.goal, c.peer, c.from, c.to, c.cv_from, c.other);
}

const rip_bench::Registrar registrar(Register);

}  // namespace
