// The stretch blit's own entry on a 4096 x 4096 RGB image: a nearest enlargement, a copy of
// one type, a conversion to grey and nearest scalings into grey, against OpenCV and memcpy on
// the same pixels: both at their default threads, and both on one thread. The nearest
// enlargement of a 1-bit image goes against leptonica's binary scaling, which runs on the
// calling thread and makes its output image each time.
#include <leptonica/allheaders.h>

#include <cstring>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "opencv_threads.h"
#include "rip/rip.h"

namespace {

// Times one stretch blit call under several size and type combinations, with the destination size
// choosing between copying and scaling. Pictures and BitPictures fill a rip image and a peer image
// with the same bytes, and the Shared functions build them on first use and keep them for later
// rows. StretchBlit and StretchBlitBits create the destination before the timed loop and reuse it.
// Register initialises rip, then adds each comparison twice, at default threads and on one thread.
constexpr int32_t kSide = 4096;

// Lets unique_ptr release rip images; unique_ptr does not call it for a null pointer.
struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using Image = std::unique_ptr<_rimage, ImageDeleter>;

Image Make(IMAGETYPE type, int32_t width, int32_t height) {
  return Image(RIPCreateImageEx2(type, width, height, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
}

struct Pictures {
  Image source = Make(kImageRgb24, kSide, kSide);
  cv::Mat mat = cv::Mat(kSide, kSide, CV_8UC3);
  Pictures() {
    for (int32_t y = 0; y < kSide; ++y) {
      // The row address is asked for each time, on both sides, so the filling does not depend on
      // how either library spaces its rows.
      uint8_t* row = static_cast<uint8_t*>(RIPGetImageDataPtr(source.get(), 0, y));
      // x counts bytes, not pixels. The cast keeps the low eight bits: x = 100, y = 200 gives 500
      // ^ 1800 ^ 19 = 1775, stored as 239. The largest product, 12287 * 4095, still fits in an
      // int.
      for (int32_t x = 0; x < kSide * 3; ++x)
        row[x] = static_cast<uint8_t>((x * 5) ^ (y * 9) ^ (x * y >> 10));
      std::memcpy(mat.ptr(y), row, std::size_t(kSide) * 3);
    }
  }
};

// Being local, the static is built at the first call, after Register has initialised rip. At
// namespace scope it would create its image during static initialisation.
Pictures& Shared() {
  static Pictures pictures;
  return pictures;
}

// The whole source onto the whole of `dst`, by the mapping of the two sizes.
void StretchBlit(benchmark::State& state, IMAGETYPE type, int32_t width, int32_t height) {
  // Allocated once outside the timing, so the loop measures the blit without creating an image.
  Image dst = Make(type, width, height);
  for (auto _ : state) {
    RIPStretchBlitInContext(nullptr, dst.get(), 0, 0, width, height, nullptr, Shared().source.get(), 0, 0,
                            kSide, kSide, nullptr, kBlitIgnoreDestinationCoverage);
    benchmark::ClobberMemory();
  }
}

// A 4096 x 4096 1-bit picture, the same bytes in both libraries' rows.
struct BitPictures {
  Image source = Make(kImageBlackWhite1, kSide, kSide);
  PIX* pix = pixCreate(kSide, kSide, 1);
  BitPictures() {
    // 4096 pixels at 8 to a byte are exactly 512 bytes, with no partly used byte at the end of a
    // row.
    const std::size_t row_bytes = kSide / 8;
    std::vector<uint8_t> row(row_bytes);
    for (int32_t y = 0; y < kSide; ++y) {
      for (std::size_t x = 0; x < row_bytes; ++x)
        row[x] = static_cast<uint8_t>((x * 29) ^ (y * 13) ^ (x * y >> 7));
      std::memcpy(RIPGetImageDataPtr(source.get(), 0, y), row.data(), row_bytes);
      // pixGetData returns a pointer to 32-bit words and pixGetWpl counts words, so the offset is
      // in words: a row is 128 words, or 512 bytes.
      std::memcpy(pixGetData(pix) + std::size_t(y) * pixGetWpl(pix), row.data(), row_bytes);
    }
  }
  // pix is a raw pointer and needs explicit release; source frees itself through its deleter.
  ~BitPictures() { pixDestroy(&pix); }
};

BitPictures& SharedBits() {
  static BitPictures pictures;
  return pictures;
}

void StretchBlitBits(benchmark::State& state) {
  Image dst = Make(kImageBlackWhite1, 2 * kSide, 2 * kSide);
  for (auto _ : state) {
    RIPStretchBlitInContext(nullptr, dst.get(), 0, 0, 2 * kSide, 2 * kSide, nullptr,
                            SharedBits().source.get(), 0, 0, kSide, kSide, nullptr,
                            kBlitIgnoreDestinationCoverage);
    benchmark::ClobberMemory();
  }
}

void Register() {
  static bool started = RIPInitialize() == 1;
  (void)started;
  // Bytes of the RGB source, 50331648. The rows below scale it to the size of their output.
  const int64_t bytes = int64_t{kSide} * kSide * 3;
  for (const bool one : {false, true}) {
    const std::string threads = one ? ", one thread" : "";
    rip_bench::RegisterPair(
        "nearest 2x up 4096 RGB, stretch blit" + threads, 1.0, "OpenCV INTER_NEAREST",
        rip_bench::RipOn([](benchmark::State& s) { StretchBlit(s, kImageRgb24, 2 * kSide, 2 * kSide); }, one),
        rip_bench::OpenCvOn(
            [](benchmark::State& s) {
              // Kept outside the loop: OpenCV allocates it in the first iteration and reuses the
              // buffer while size and type stay the same.
              cv::Mat out;
              for (auto _ : s) {
                cv::resize(Shared().mat, out, cv::Size(2 * kSide, 2 * kSide), 0, 0, cv::INTER_NEAREST);
                benchmark::ClobberMemory();
              }
            },
            one),
        4 * bytes);
    rip_bench::RegisterPair(
        "copy 4096 RGB, stretch blit" + threads, 1.2, "memcpy",
        rip_bench::RipOn([](benchmark::State& s) { StretchBlit(s, kImageRgb24, kSide, kSide); }, one),
        [bytes](benchmark::State& s) {
          // Has the size of the whole picture, so the peer is one memcpy of 50331648 bytes. It
          // reads on from row 0, which requires the source rows to follow each other without gaps.
          std::vector<uint8_t> dst(static_cast<std::size_t>(bytes));
          const uint8_t* src = static_cast<uint8_t*>(RIPGetImageDataPtr(Shared().source.get(), 0, 0));
          for (auto _ : s) {
            std::memcpy(dst.data(), src, dst.size());
            benchmark::ClobberMemory();
          }
        },
        bytes);
    rip_bench::RegisterPair(
        "4096 RGB to grey, stretch blit" + threads, 1.0, "OpenCV cvtColor",
        rip_bench::RipOn([](benchmark::State& s) { StretchBlit(s, kImageGray8, kSide, kSide); }, one),
        rip_bench::OpenCvOn(
            [](benchmark::State& s) {
              cv::Mat out;
              for (auto _ : s) {
                // Takes the first byte of each pixel as blue; mat holds the source bytes in
                // unchanged order.
                cv::cvtColor(Shared().mat, out, cv::COLOR_BGR2GRAY);
                benchmark::ClobberMemory();
              }
            },
            one),
        bytes);
    // Scaling while converting: the peer converts, then scales.
    for (const bool up : {true, false}) {
      // Either 8192 or 2048, used for both width and height.
      const int32_t side = up ? 2 * kSide : kSide / 2;
      rip_bench::RegisterPair(
          std::string(up ? "nearest 2x up" : "nearest half") + " 4096 RGB to grey, stretch blit" + threads,
          1.0, "OpenCV cvtColor, INTER_NEAREST",
          rip_bench::RipOn([side](benchmark::State& s) { StretchBlit(s, kImageGray8, side, side); }, one),
          rip_bench::OpenCvOn(
              [side](benchmark::State& s) {
                cv::Mat grey, out;
                for (auto _ : s) {
                  // Converting first leaves the resize one channel to move instead of three.
                  cv::cvtColor(Shared().mat, grey, cv::COLOR_BGR2GRAY);
                  cv::resize(grey, out, cv::Size(side, side), 0, 0, cv::INTER_NEAREST);
                  benchmark::ClobberMemory();
                }
              },
              one));
    }
    // The byte count is that of the 1-bit output: four times the pixels at a 24th of the RGB size,
    // 4 * 50331648 / 24 = 8388608, which equals 8192 * 8192 / 8.
    rip_bench::RegisterPair(
        "nearest 2x up 4096 1-bit, stretch blit" + threads, 1.0, "leptonica pixScaleBinary",
        rip_bench::RipOn(StretchBlitBits, one),
        [](benchmark::State& s) {
          for (auto _ : s) {
            // Each call returns a new image that must be destroyed before the next, so its
            // allocation and release are part of the peer's time.
            PIX* out = pixScaleBinary(SharedBits().pix, 2.0f, 2.0f);
            if (!out) return s.SkipWithError("leptonica failed");
            pixDestroy(&out);
            benchmark::ClobberMemory();
          }
        },
        4 * bytes / 24);
  }
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
