// Soft-mask thresholds of a 4096 x 4096 soft mask against OpenCV's binary threshold on the
// same bytes, both in place.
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

// Holds the same bytes twice, once in rip's image and once in OpenCV's matrix. Rows are copied one
// at a time through row pointers, so neither side's stride matters.
struct SoftMasks {
  Image soft = Image(
      RIPCreateImageEx2(kImageSoftMask8, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  cv::Mat mat = cv::Mat(kSide, kSide, CV_8UC1);
  SoftMasks() {
    for (int32_t y = 0; y < kSide; ++y) {
      uint8_t* row = RIPGetImageDataPtr(soft.get(), 0, y);
      // The cast keeps the low eight bits: at (100, 50) the terms are 700, 150 and 5000 >> 9 = 9,
      // their exclusive or is 547, and 35 is stored.
      for (int32_t x = 0; x < kSide; ++x) row[x] = static_cast<uint8_t>((x * 7) ^ (y * 3) ^ (x * y >> 9));
      std::memcpy(mat.ptr(y), row, kSide);
    }
  }
};

SoftMasks& Shared() {
  static SoftMasks masks;
  return masks;
}

void Register() {
  static bool started = RIPInitialize() == 1;
  // Unless RIPInitialize returned 1, no pair is registered and these benchmarks do not appear.
  if (!started) return;
  const int64_t bytes = int64_t{kSide} * kSide;
  // Values of at least 128 become 255: OpenCV's binary threshold takes those above 127.
  for (const bool one_thread : {false, true}) {
    // Both bodies are wrapped, so the one-thread row limits OpenCV as well; OpenCvOn puts the
    // earlier thread count back afterwards.
    rip_bench::RegisterPair(
        std::string("soft mask threshold 4096x4096") + (one_thread ? ", one thread" : ""), 1.0, "opencv",
        rip_bench::RipOn(
            [](benchmark::State& state) {
              for (auto _ : state) {
                RIPSoftMaskThreshold(nullptr, Shared().soft.get(), 0, 0, kSide, kSide, 128);
                benchmark::ClobberMemory();
              }
            },
            one_thread),
        rip_bench::OpenCvOn(
            [](benchmark::State& state) {
              for (auto _ : state) {
                // Source and destination are one matrix, so after the first pass it holds just 0
                // and 255, which the threshold maps to themselves.
                cv::threshold(Shared().mat, Shared().mat, 127, 255, cv::THRESH_BINARY);
                benchmark::ClobberMemory();
              }
            },
            one_thread),
        bytes);
  }
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
