// A 64 x 64 RGB pattern repeated over a 4096 x 4096 RGB image by the bitmap fill, against
// pixman compositing the same pattern with PIXMAN_REPEAT_NORMAL (both 24-bit pixels, one
// thread: pixman uses no other).
#include <pixman.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

// Times one whole-image fill a round on each side. Register starts the library, then registers the
// pair once for each value of one_thread, which RipOn receives with the rip body. Both bodies draw
// from the one Work kept by Shared, so the same random bytes feed the tiled pattern image and the
// pixman source. The matrix on one side and the source offsets on the other express the same shift
// and have to change together.
constexpr int32_t kSide = 4096;
constexpr int32_t kPattern = 64;

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using Image = std::unique_ptr<_rimage, ImageDeleter>;

struct Work {
  std::vector<uint8_t> pattern_bytes = std::vector<uint8_t>(std::size_t(kPattern) * kPattern * 3);
  Image pattern =
      Image(RIPCreateImageEx(kImageRgb24, kPattern, kPattern, 0, 0, kImageStorageTiled, nullptr, 0));
  Image target = Image(RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, kImageStorageTiled, nullptr, 0));
  std::vector<uint8_t> peer_target = std::vector<uint8_t>(std::size_t(kSide) * kSide * 3);
  Work() {
    // The fixed seed repeats the same bytes in every run. They have to be filled before
    // RIPSetImageData reads them, in rows of 64 * 3 = 192 bytes.
    std::mt19937 rng(5);
    for (uint8_t& b : pattern_bytes) b = uint8_t(rng());
    RIPSetImageData(pattern.get(), 0, 0, kPattern, kPattern, kPattern * 3, pattern_bytes.data(), kRopCopy);
  }
};

Work& Shared() {
  // Built at the first call, which comes from a benchmark body and so after RIPInitialize has
  // succeeded.
  static Work work;
  return work;
}

void Register() {
  static bool started = RIPInitialize() == 1;
  if (!started) return;
  for (const bool one_thread : {false, true}) {
    rip_bench::RegisterPair(
        std::string("tiled 64x64 pattern fill of 4096x4096 RGB") + (one_thread ? ", one thread" : ""), 1.0,
        "pixman",
        rip_bench::RipOn(
            [](benchmark::State& state) {
              const RRECT rect{0, kSide - 1, kSide - 1, 0};
              const MATRIX moved{{1, 0, 5, 0, 1, 3}};
              for (auto _ : state) {
                const int32_t ok = RIPDrawBitmapFill(nullptr, Shared().target.get(), &rect,
                                                     Shared().pattern.get(), &moved, nullptr, 0);
                benchmark::DoNotOptimize(ok);
              }
            },
            one_thread),
        [](benchmark::State& state) {
          // pixman wraps the caller's memory without copying it, so the vectors in Work must
          // outlive both images. Strides are in bytes and must be multiples of 4.
          pixman_image_t* source = pixman_image_create_bits(
              PIXMAN_r8g8b8, kPattern, kPattern, reinterpret_cast<uint32_t*>(Shared().pattern_bytes.data()),
              kPattern * 3);
          pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);
          pixman_image_t* target =
              pixman_image_create_bits(PIXMAN_r8g8b8, kSide, kSide,
                                       reinterpret_cast<uint32_t*>(Shared().peer_target.data()), kSide * 3);
          for (auto _ : state) {
            // Column offset 59 matches the matrix's shift of 5: target column 5 reads source
            // column 59 + 5 = 64, which wraps to 0.
            pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, kPattern - 5, kPattern - 3, 0, 0,
                                     0, 0, kSide, kSide);
            benchmark::DoNotOptimize(Shared().peer_target.data());
          }
          pixman_image_unref(target);
          pixman_image_unref(source);
        },
        int64_t{kSide} * kSide * 3);
  }
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
