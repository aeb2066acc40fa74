// The flood region of a 4096 x 4096 grey maze against OpenCV's flood fill that writes its mask
// only, both from the same seed with no tolerance; and of the same maze in 1 bit against
// leptonica's binary seed fill.
#include <leptonica/allheaders.h>

#include <memory>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

constexpr int32_t kSide = 4096;

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using Image = std::unique_ptr<_rimage, ImageDeleter>;

// A serpentine: corridors three pixels wide between walls one pixel wide, each wall open at
// one end, the ends alternating.
struct Maze {
  Image image = Image(RIPCreateImageEx(kImageGray8, kSide, kSide, 0, 0, kImageStorageTiled, nullptr, 0));
  cv::Mat mat = cv::Mat(kSide, kSide, CV_8UC1);
  Image bits = Image(RIPCreateImageEx(kImageBlackWhite1, kSide, kSide, 0, 0, kImageStorageTiled, nullptr, 0));
  PIX* corridors = pixCreate(kSide, kSide, 1);  // set where the fill may go
  PIX* seed = pixCreate(kSide, kSide, 1);
  FILLMODE* mode = nullptr;
  Maze() {
    std::vector<uint8_t> pixels(std::size_t(kSide) * kSide, 255);
    for (int32_t x = 3, wall = 0; x < kSide; x += 4, ++wall)
      for (int32_t y = 0; y < kSide; ++y) {
        const bool open = wall % 2 ? y < 3 : y >= kSide - 3;
        if (!open) pixels[std::size_t(y) * kSide + x] = 0;
      }
    RIPSetImageData(image.get(), 0, 0, kSide, kSide, kSide, pixels.data(), kRopCopy);
    for (int32_t y = 0; y < kSide; ++y) std::copy_n(&pixels[std::size_t(y) * kSide], kSide, mat.ptr(y));
    // Rows of the 1-bit images: set bits for the corridors, most significant first; leptonica's
    // rows run from the top, which mirrors the maze but not the work.
    const int32_t stride = ((kSide + 7) / 8 + 3) & ~3;
    std::vector<uint8_t> packed(std::size_t(stride) * kSide, 0);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        if (pixels[std::size_t(y) * kSide + x]) {
          packed[std::size_t(y) * stride + x / 8] |= uint8_t(0x80u >> (x % 8));
          pixSetPixel(corridors, x, y, 1);
        }
    RIPSetImageData(bits.get(), 0, 0, kSide, kSide, uint32_t(stride), packed.data(), kRopCopy);
    pixSetPixel(seed, 1, 1, 1);
    CLR_COLORSPEC none{};
    none.model = kColorModelGray;
    none.format = kColorSpecFormat;
    mode = RIPCreateFillMode(kFillKindSolid, 0, 0, nullptr, nullptr, &none, &none, 0, 0, 0, 0, nullptr,
                             nullptr, kFillFourConnected);
  }
};

Maze& Shared() {
  static Maze maze;
  return maze;
}

void Register() {
  static bool started = RIPInitialize() == 1;
  if (!started) return;
  rip_bench::RegisterPair(
      "flood region of a 4096x4096 maze", 1.0, "opencv",
      [](benchmark::State& state) {
        for (auto _ : state) {
          _rimage* region = RIPCreateBWFloodMask(nullptr, Shared().image.get(), Shared().mode, 1, 1, nullptr);
          benchmark::DoNotOptimize(region);
          RIPDestroyImage(region);
        }
      },
      [](benchmark::State& state) {
        for (auto _ : state) {
          cv::Mat mask = cv::Mat::zeros(kSide + 2, kSide + 2, CV_8UC1);
          cv::floodFill(Shared().mat, mask, cv::Point(1, 1), cv::Scalar(), nullptr, cv::Scalar(0),
                        cv::Scalar(0), 4 | cv::FLOODFILL_MASK_ONLY | (1 << 8));
          benchmark::DoNotOptimize(mask.data);
        }
      },
      int64_t{kSide} * kSide);
  rip_bench::RegisterPair(
      "1-bit seed fill of a 4096x4096 maze", 1.0, "leptonica",
      [](benchmark::State& state) {
        for (auto _ : state) {
          _rimage* region = RIPCreateBWFloodMask(nullptr, Shared().bits.get(), Shared().mode, 1, 1, nullptr);
          benchmark::DoNotOptimize(region);
          RIPDestroyImage(region);
        }
      },
      [](benchmark::State& state) {
        for (auto _ : state) {
          PIX* region = pixSeedfillBinary(nullptr, Shared().seed, Shared().corridors, 4);
          benchmark::DoNotOptimize(region);
          pixDestroy(&region);
        }
      },
      int64_t{kSide} * kSide / 8);
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
