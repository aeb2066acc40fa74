// The soft-mask filters on a 4096 x 4096 soft mask against the same filters of OpenCV and
// leptonica on the same bytes: flat feathering outwards (a dilation by a square with the 3 x 3
// average after it) against a grey dilation, the box average against a box blur, and the
// median against a median blur. Each rip iteration starts from a fresh copy of the input,
// made outside the timing, since the filters work in place.
#include <leptonica/allheaders.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "core/tables.h"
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

// Runs `filter` on a fresh copy of the input in each iteration; the copy shares the input's
// tiles until the filter writes them.
void RipFilter(benchmark::State& state, const std::function<int32_t(_rimage*)>& filter) {
  const Input& in = Shared();
  if (!in.soft) return state.SkipWithError("no soft mask");
  for (auto _ : state) {
    state.PauseTiming();
    _rimage* copy = RIPDuplicateImage(in.soft);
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

void Register() {
  for (const std::int32_t r : {1, 8, 64}) {
    const std::string name = "feather flat r=" + std::to_string(r) + " 4096^2";
    auto rip = [r](benchmark::State& s) {
      RipFilter(s, [r](_rimage* soft) {
        return RIPFeatherSoftMask(nullptr, soft, r, kFeatherOutwards, kFeatherFlat, 0, nullptr);
      });
    };
    rip_bench::RegisterPair(name + " (dilate)", 1.0, "opencv", rip, [r](benchmark::State& s) {
      const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
      OpenCvFilter(s, [&kernel](const cv::Mat& src, cv::Mat& out) { cv::dilate(src, out, kernel); });
    });
    rip_bench::RegisterPair(name + " (grey dilation)", 1.0, "leptonica", rip, [r](benchmark::State& s) {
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
  rip_bench::RegisterPair(
      "box average r=8 4096^2", 1.0, "opencv",
      [](benchmark::State& s) {
        RipFilter(s, [](_rimage* soft) { return RIPAverageSoftMask(nullptr, soft, 8); });
      },
      [](benchmark::State& s) {
        OpenCvFilter(s, [](const cv::Mat& src, cv::Mat& out) {
          cv::blur(src, out, cv::Size(17, 17), cv::Point(-1, -1), cv::BORDER_CONSTANT);
        });
      });
  for (const std::int32_t r : {1, 8}) {
    rip_bench::RegisterPair(
        "median r=" + std::to_string(r) + " 4096^2", r == 1 ? 1.0 : 1.5, "opencv",
        [r](benchmark::State& s) {
          RipFilter(s, [r](_rimage* soft) { return RIPSmoothSoftMask(nullptr, soft, r); });
        },
        [r](benchmark::State& s) {
          OpenCvFilter(s, [r](const cv::Mat& src, cv::Mat& out) { cv::medianBlur(src, out, 2 * r + 1); });
        });
  }
}

const rip_bench::Registrar registrar(Register);

}  // namespace
