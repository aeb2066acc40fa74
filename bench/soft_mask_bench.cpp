// The soft-mask filters on a 4096 x 4096 soft mask against the same filters of OpenCV and
// leptonica on the same bytes: flat feathering outwards (a dilation by a square with the 3 x 3
// average after it) against a dilation followed by a 3 x 3 box blur, and against leptonica's
// grey dilation; the box average against a box blur; the median against a median blur; growing
// and shrinking by a square's reach against a dilation and an erosion; hole removal against a
// threshold and one flood fill of the background from the edges. Each rip iteration starts from
// a fresh soft mask whose tiles are its own, made outside the timing, since the filters work in
// place. Each row runs on all threads and again on one, the peer likewise.
#include <leptonica/allheaders.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "core/tables.h"
#include "opencv_threads.h"
#include "rip/rip.h"

namespace {

constexpr std::int32_t kSide = 4096;

// Ramps between stretches of 0 and 255, with a speck now and then, as a selection has.
std::uint8_t InputByte(std::int32_t x, std::int32_t y) {
  if ((x * 7 + y * 13) % 997 == 0) return 255;
  const std::int32_t v = (x + 2 * y) % 700 - 200;
  return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

struct Input {
  std::vector<std::uint8_t> bytes;
  _rimage* soft = nullptr;
};

const Input& Shared() {
  static const Input input = [] {
    Input in;
    static const std::string swap = [] {
      std::string pattern = (std::filesystem::temp_directory_path() / "rip-soft-bench-XXXXXX").string();
      return std::string(mkdtemp(pattern.data()) ? pattern : "/tmp");
    }();
    RIPInitialize();
    RIPInitializeTileManager(20, 0, 65536, 16, 0, swap.c_str(), nullptr, nullptr);
    in.bytes.resize(std::size_t(kSide) * kSide);
    for (std::int32_t y = 0; y < kSide; ++y)
      for (std::int32_t x = 0; x < kSide; ++x)
        in.bytes[std::size_t(y) * kSide + std::size_t(x)] = InputByte(x, y);
    in.soft = RIPCreateImageEx(kImageSoftMask8, kSide, kSide, 0, 0, kImageStorageTiled, nullptr, 0);
    if (in.soft) RIPSetImageData(in.soft, 0, 0, kSide, kSide, kSide, in.bytes.data(), kRopCopy);
    return in;
  }();
  return input;
}

// Runs `filter` on a fresh soft mask holding the input in each iteration; the soft mask is made
// and filled outside the timing, so that only the filter is timed.
void RipFilter(benchmark::State& state, const std::function<int32_t(_rimage*)>& filter) {
  const Input& in = Shared();
  if (!in.soft) return state.SkipWithError("no soft mask");
  for (auto _ : state) {
    state.PauseTiming();
    _rimage* copy = RIPCreateImageEx(kImageSoftMask8, kSide, kSide, 0, 0, kImageStorageTiled, nullptr, 0);
    if (copy)
      RIPSetImageData(copy, 0, 0, kSide, kSide, kSide, const_cast<std::uint8_t*>(in.bytes.data()), kRopCopy);
    state.ResumeTiming();
    if (!copy || !filter(copy)) state.SkipWithError("filter failed");
    state.PauseTiming();
    RIPDestroyImage(copy);
    state.ResumeTiming();
  }
}

void OpenCvFilter(benchmark::State& state, const std::function<void(const cv::Mat&, cv::Mat&)>& filter) {
  const Input& in = Shared();
  const cv::Mat src(kSide, kSide, CV_8UC1, const_cast<std::uint8_t*>(in.bytes.data()));
  cv::Mat out;
  for (auto _ : state) {
    filter(src, out);
    benchmark::ClobberMemory();
  }
}

using RipBody = std::function<int32_t(_rimage*)>;
using CvBody = std::function<void(const cv::Mat&, cv::Mat&)>;

// On one thread a filter may take half as long again as the peer on one thread.
constexpr double kOneThreadGoal = 1.5;

// A row of rip's filter against OpenCV's, on all threads (within `goal`) and again on one.
void OpenCvPair(const std::string& name, double goal, const RipBody& rip, const CvBody& peer) {
  for (const bool one : {false, true}) {
    rip_bench::RegisterPair(name + (one ? " (one thread)" : ""), one ? std::max(goal, kOneThreadGoal) : goal,
                            "opencv",
                            rip_bench::RipOn([rip](benchmark::State& s) { RipFilter(s, rip); }, one),
                            rip_bench::OpenCvOn([peer](benchmark::State& s) { OpenCvFilter(s, peer); }, one));
  }
}

cv::Mat Square(std::int32_t r) {
  return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
}

void Register() {
  for (const std::int32_t r : {1, 8, 64}) {
    const std::string name = "feather flat r=" + std::to_string(r) + " 4096^2";
    const RipBody rip = [r](_rimage* soft) {
      return RIPFeatherSoftMask(nullptr, soft, r, kFeatherOutwards, kFeatherFlat, 0, nullptr);
    };
    // The rip filter repeats the edge rows and columns into its 3 x 3 average.
    OpenCvPair(name + " (dilate, blur 3x3)", 1.0, rip,
               [kernel = Square(r)](const cv::Mat& src, cv::Mat& out) {
                 cv::Mat dilated;
                 cv::dilate(src, dilated, kernel);
                 cv::blur(dilated, out, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
               });
    rip_bench::RegisterPair(
        name + " (grey dilation)", 1.0, "leptonica", [rip](benchmark::State& s) { RipFilter(s, rip); },
        [r](benchmark::State& s) {
          const Input& in = Shared();
          PIX* pix = pixCreate(kSide, kSide, 8);
          for (std::int32_t y = 0; y < kSide; ++y)
            for (std::int32_t x = 0; x < kSide; ++x)
              pixSetPixel(pix, x, y, in.bytes[std::size_t(y) * kSide + std::size_t(x)]);
          for (auto _ : s) {
            PIX* out = pixDilateGray(pix, 2 * r + 1, 2 * r + 1);
            if (!out) s.SkipWithError("leptonica failed");
            pixDestroy(&out);
          }
          pixDestroy(&pix);
        });
  }
  OpenCvPair(
      "box average r=8 4096^2", 1.0, [](_rimage* soft) { return RIPAverageSoftMask(nullptr, soft, 8); },
      [](const cv::Mat& src, cv::Mat& out) {
        cv::blur(src, out, cv::Size(17, 17), cv::Point(-1, -1), cv::BORDER_CONSTANT);
      });
  for (const std::int32_t r : {1, 8}) {
    OpenCvPair(
        "median r=" + std::to_string(r) + " 4096^2", r == 1 ? 1.0 : 1.5,
        [r](_rimage* soft) { return RIPSmoothSoftMask(nullptr, soft, r); },
        [r](const cv::Mat& src, cv::Mat& out) { cv::medianBlur(src, out, 2 * r + 1); });
  }
  OpenCvPair(
      "grow r=8 4096^2 (dilate)", 1.0,
      [](_rimage* soft) { return RIPExpandSoftMaskBorder(nullptr, soft, 8); },
      [kernel = Square(8)](const cv::Mat& src, cv::Mat& out) { cv::dilate(src, out, kernel); });
  OpenCvPair(
      "shrink r=8 4096^2 (erode)", 1.0,
      [](_rimage* soft) { return RIPReduceSoftMaskBorder(nullptr, soft, 8); },
      [kernel = Square(8)](const cv::Mat& src, cv::Mat& out) { cv::erode(src, out, kernel); });
  // The background is flooded from a frame of 0 around the thresholded picture, which reaches
  // every edge pixel below the threshold; what the flood leaves is covered.
  OpenCvPair(
      "hole removal 4096^2 (threshold, flood fill)", 1.0,
      [](_rimage* soft) { return RIPRemoveSoftMaskHoles(nullptr, soft, 128); },
      [](const cv::Mat& src, cv::Mat& out) {
        cv::Mat hard, framed;
        cv::threshold(src, hard, 127, 255, cv::THRESH_BINARY);
        cv::copyMakeBorder(hard, framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::floodFill(framed, cv::Point(0, 0), cv::Scalar(128), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
        cv::compare(framed(cv::Rect(1, 1, kSide, kSide)), 128, out, cv::CMP_NE);
      });
}

const rip_bench::Registrar registrar(Register);

}  // namespace
