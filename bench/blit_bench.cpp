// Copies, conversions, resampling, flips and mirrors of a 4096 x 4096 RGB image against
// OpenCV on the same pixels.
#include <cstring>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_images.h"
#include "bench_pairs.h"
#include "opencv_threads.h"
#include "rip/rip.h"
#include "vips_reduce.h"

namespace {

// Registers timed pairs of the same work on one shared 4096 x 4096 RGB picture: rip on one side,
// OpenCV, libvips or memcpy on the other. Register runs while the program loads and only hands
// lambdas to RegisterPair; their bodies run later, when the benchmarks start, and reach the pixels
// through Shared(). Because the lambdas outlive Register, they hold their sizes, filters and flags
// by value. Rows marked "one thread" are the same bodies with each side held to one thread.
constexpr int32_t kSide = 4096;

using rip_bench::Image;
using rip_bench::MakeImage;

// A test picture with some structure, the same in the image and in the matrix.
void Paint(_rimage* image, cv::Mat& mat) {
  // Row y is written to row y of both, so the two hold the same bytes although rip counts rows
  // from the bottom and OpenCV from the top. Taking each row's own pointer keeps this right
  // whatever padding either side puts between rows. The largest product, 12287 * 4095, is about 50
  // million and fits an int.
  for (int32_t y = 0; y < kSide; ++y) {
    uint8_t* row = static_cast<uint8_t*>(RIPGetImageDataPtr(image, 0, y));
    for (int32_t x = 0; x < kSide * 3; ++x) row[x] = static_cast<uint8_t>((x * 7) ^ (y * 3) ^ (x * y >> 9));
    std::memcpy(mat.ptr(y), row, std::size_t(kSide) * 3);
  }
}

// The member initialisers allocate the image and the matrix before the constructor's body runs, so
// Paint finds the memory of both in place.
struct Pictures {
  Image source = MakeImage(kImageRgb24, kSide, kSide);
  cv::Mat mat = cv::Mat(kSide, kSide, CV_8UC3);
  Pictures() { Paint(source.get(), mat); }
};

// Builds the pictures on the first call and returns the same ones from then on, so loading the
// program paints nothing and both sides of a pair read equal pixels.
Pictures& Shared() {
  static Pictures pictures;
  return pictures;
}

// The source's lower left `from_side` square onto a width x height image.
void Resample(benchmark::State& state, int32_t width, int32_t height, int32_t filter,
              int32_t from_side = kSide) {
  // Made once before the loop, so that allocating the destination is not part of the measured
  // time.
  Image dst = MakeImage(kImageRgb24, width, height);
  // The corners are inclusive, with the larger y first because rows count upwards: a 2048 square
  // is {0, 2047, 2047, 0}.
  const RRECT to{0, height - 1, width - 1, 0}, from{0, from_side - 1, from_side - 1, 0};
  for (auto _ : state) {
    RIPResample(nullptr, dst.get(), &to, &to, nullptr, nullptr, Shared().source.get(), &from, nullptr,
                nullptr, filter, 0);
    // Makes the compiler treat memory as read at this point, so it cannot drop pixel writes that
    // nothing here looks at.
    benchmark::ClobberMemory();
  }
}

void OpenCvResize(benchmark::State& state, int32_t width, int32_t height, int interpolation,
                  int32_t from_side = kSide) {
  rip_bench::OpenCvResize(state, Shared().mat, width, height, interpolation, from_side);
}

void Register() {
  static bool started = RIPInitialize() == 1;
  (void)started;
  // 50 331 648 bytes, the size of the larger picture of each resampling pair: the source when
  // reducing, the destination when enlarging. Throughput is therefore counted alike in both
  // directions.
  const int64_t bytes = int64_t{kSide} * kSide * 3;
  // 4096 * 0.37 is 1515.52, cut to 1515. Both sides get this same whole size, so the rounding does
  // not favour either.
  const int32_t half = kSide / 2, reduced = static_cast<int32_t>(kSide * 0.37);

  // The resampling rows at the default threads of both, and with both on one thread.
  for (const bool one : {false, true}) {
    const std::string threads = one ? ", one thread" : "";
    // Capturing by reference is fine for this helper, as it is called only within this pass of the
    // loop. The two lambdas inside it are kept by the benchmark library and so copy what they
    // need.
    const auto pair = [&](const std::string& name, double goal, const std::string& peer, int32_t w, int32_t h,
                          int32_t filter, int interpolation) {
      rip_bench::RegisterPair(
          name + threads, goal, peer,
          rip_bench::RipOn([w, h, filter](benchmark::State& s) { Resample(s, w, h, filter); }, one),
          rip_bench::OpenCvOn(
              [w, h, interpolation](benchmark::State& s) { OpenCvResize(s, w, h, interpolation); }, one),
          bytes);
    };
    pair("halve 4096 RGB, box", 1.0, "OpenCV INTER_AREA", half, half, kResampleBox, cv::INTER_AREA);
    // The filtered reductions' goals: 1.5 of OpenCV and 1.0 of libvips on every core, 1.2 of
    // either on one thread.
    const double filtered_goal = one ? 1.2 : 1.5, libvips_goal = one ? 1.2 : 1.0;
    pair("0.37x 4096 RGB, triangle", filtered_goal, "OpenCV INTER_LINEAR", reduced, reduced,
         kResampleTriangle, cv::INTER_LINEAR);
    pair("0.37x 4096 RGB, cubic", filtered_goal, "OpenCV INTER_CUBIC", reduced, reduced, kResampleCubic,
         cv::INTER_CUBIC);
    // Enlargements of a 2048 square to the whole size; here OpenCV's filters are ours.
    for (const bool cubic : {false, true}) {
      const int32_t filter = cubic ? kResampleCubic : kResampleTriangle;
      const int interpolation = cubic ? cv::INTER_CUBIC : cv::INTER_LINEAR;
      rip_bench::RegisterPair(
          std::string("2x up 2048 RGB, ") + (cubic ? "cubic" : "triangle") + threads, filtered_goal,
          cubic ? "OpenCV INTER_CUBIC" : "OpenCV INTER_LINEAR",
          rip_bench::RipOn([filter](benchmark::State& s) { Resample(s, kSide, kSide, filter, kSide / 2); },
                           one),
          rip_bench::OpenCvOn(
              [interpolation](benchmark::State& s) {
                OpenCvResize(s, kSide, kSide, interpolation, kSide / 2);
              },
              one),
          bytes);
    }
    // OpenCV's linear and cubic do not widen their filters when reducing; libvips' do, as ours.
    for (const bool cubic : {false, true}) {
      const int32_t filter = cubic ? kResampleCubic : kResampleTriangle;
      const VipsKernel kernel = cubic ? VIPS_KERNEL_CUBIC : VIPS_KERNEL_LINEAR;
      // The rip side repeats the work of the 0.37x rows above; the "(libvips kernel)" in the name
      // keeps the two pairs apart when results are matched by name.
      rip_bench::RegisterPair(
          std::string("0.37x 4096 RGB, ") + (cubic ? "cubic" : "triangle") + " (libvips kernel)" + threads,
          libvips_goal, cubic ? "libvips reduce cubic" : "libvips reduce linear",
          rip_bench::RipOn([reduced, filter](benchmark::State& s) { Resample(s, reduced, reduced, filter); },
                           one),
          [reduced, kernel, one](benchmark::State& s) {
            // The thread choice goes in as an argument here, where the rip and OpenCV bodies get
            // theirs from a wrapper.
            rip_bench::VipsReduce(s, Shared().mat, reduced, reduced, kernel, one);
          },
          bytes);
    }
  }

  rip_bench::RegisterPair(
      "copy 4096 RGB block", 1.2, "memcpy",
      [](benchmark::State& s) {
        Image dst = MakeImage(kImageRgb24, kSide, kSide);
        for (auto _ : s) {
          RIPFastBlit(dst.get(), 0, 0, kSide, kSide, Shared().source.get(), 0, 0);
          benchmark::ClobberMemory();
        }
      },
      [bytes](benchmark::State& s) {
        std::vector<uint8_t> dst(static_cast<std::size_t>(bytes));
        // One memcpy of the whole picture starts at row 0, which relies on the one-block image
        // keeping its rows one after another without gaps. A row is 12288 bytes, already a
        // multiple of 4.
        const uint8_t* src = static_cast<uint8_t*>(RIPGetImageDataPtr(Shared().source.get(), 0, 0));
        for (auto _ : s) {
          std::memcpy(dst.data(), src, dst.size());
          benchmark::ClobberMemory();
        }
      },
      bytes);
  for (const bool one : {false, true}) {
    rip_bench::RegisterPair(std::string("4096 RGB to grey") + (one ? ", one thread" : ""), 1.0,
                            "OpenCV cvtColor",
                            rip_bench::RipOn(
                                [](benchmark::State& s) {
                                  // The grey destination is what turns the blit below into a
                                  // conversion; the call is otherwise the one used for the plain
                                  // copy.
                                  Image dst = MakeImage(kImageGray8, kSide, kSide);
                                  for (auto _ : s) {
                                    RIPFastBlit(dst.get(), 0, 0, kSide, kSide, Shared().source.get(), 0, 0);
                                    benchmark::ClobberMemory();
                                  }
                                },
                                one),
                            rip_bench::OpenCvOn(
                                [](benchmark::State& s) {
                                  // The first cvtColor allocates this matrix; later iterations
                                  // find the size and type already right and reuse it.
                                  cv::Mat out;
                                  for (auto _ : s) {
                                    cv::cvtColor(Shared().mat, out, cv::COLOR_BGR2GRAY);
                                    benchmark::ClobberMemory();
                                  }
                                },
                                one),
                            bytes);
  }
  for (const bool flip : {true, false}) {
    rip_bench::RegisterPair(
        flip ? "flip 4096 RGB" : "mirror 4096 RGB", 1.0, "OpenCV flip",
        [flip](benchmark::State& s) {
          for (auto _ : s) {
            // rip is given the shared picture itself and no destination, while OpenCV below writes
            // to a matrix of its own.
            flip ? RIPFlipImage(nullptr, Shared().source.get(), nullptr)
                 : RIPMirrorImage(nullptr, Shared().source.get(), nullptr);
            benchmark::ClobberMemory();
          }
        },
        [flip](benchmark::State& s) {
          cv::Mat out;
          for (auto _ : s) {
            // OpenCV's code 0 reverses the order of the rows, 1 the order of the pixels within
            // each row.
            cv::flip(Shared().mat, out, flip ? 0 : 1);
            benchmark::ClobberMemory();
          }
        },
        bytes);
  }
}

// Its constructor calls Register before main starts, which is how these rows come to exist;
// without this object the file would add none.
const rip_bench::Registrar registrar(&Register);

}  // namespace
