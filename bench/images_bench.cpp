// Images: a 1 GiB image made with a fill colour and destroyed again, against calloc and free
// of the same bytes touched once; and single pixels read at random from a tiled image,
// against the same reads from one plain block.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

// A row takes 16384 * 3 = 49152 bytes, and 21845 rows make 1073725440 bytes, 16384 short of 1 GiB.
// One more row would pass 1 GiB.
constexpr int32_t kGiantWidth = 16384;
constexpr int32_t kGiantHeight = 21845;  // 16384 x 21845 RGB pixels: just under 1 GiB
constexpr std::size_t kGiantBytes = std::size_t(kGiantWidth) * 3 * kGiantHeight;

WAppColorInfo* ColorInfo() {
  static WAppColorInfo info;
  return &info;
}

// The library with a tile manager, started once for the whole run.
bool Started() {
  // The lambda runs once and its result is kept, so a failed start is not tried again and later
  // benchmarks skip themselves. mkdtemp overwrites the XXXXXX in place, which is why pattern is a
  // mutable string; if it fails, /tmp is used. The tile manager is started only after
  // RIPInitializeEx succeeds.
  static const bool started = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "rip-bench-images-XXXXXX").string();
    static const std::string swap = mkdtemp(pattern.data()) ? pattern : "/tmp";
    return RIPInitializeEx(&ColorInfo) &&
           RIPInitializeTileManager(10, 0, 65536, 16, 0, swap.c_str(), nullptr, nullptr);
  }();
  return started;
}

void CreateFilled(benchmark::State& state) {
  if (!Started()) return state.SkipWithError("no tile manager");
  CLR_COLORSPEC colour{};
  colour.model = kColorModelRgb;
  colour.format = kColorSpecFormat;
  // The other components stay 0 from the braces, so the pixel is 0, 200, 0 and not one byte
  // repeated.
  colour.components.bytes[1] = 200;
  for (auto _ : state) {
    _rimage* image =
        RIPCreateImageEx(kImageRgb24, kGiantWidth, kGiantHeight, 0, 0, kImageStorageTiled, &colour, 0);
    if (!image) return state.SkipWithError("no image");
    RIPDestroyImage(image);
  }
}

void CallocTouched(benchmark::State& state) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  for (auto _ : state) {
    auto* bytes = static_cast<uint8_t*>(calloc(kGiantBytes, 1));
    if (!bytes) return state.SkipWithError("no memory");
    // Large calloc blocks are usually mapped lazily, so without a write to each page little memory
    // would really be supplied. With 4096-byte pages this is 262140 writes.
    for (std::size_t i = 0; i < kGiantBytes; i += page) bytes[i] = 200;
    benchmark::DoNotOptimize(bytes);
    free(bytes);
  }
}

constexpr int32_t kReadWidth = 4000, kReadHeight = 3000;
constexpr int kReads = 1 << 16;

// The fixed seed gives both read benchmarks the same points in the same order. Braces evaluate
// left to right, so x is drawn before y.
std::vector<POINT> RandomPoints() {
  std::mt19937 generator(7);
  std::vector<POINT> points(kReads);
  for (POINT& p : points) p = {int32_t(generator() % kReadWidth), int32_t(generator() % kReadHeight)};
  return points;
}

void RandomPixelReads(benchmark::State& state) {
  if (!Started()) return state.SkipWithError("no tile manager");
  _rimage* image =
      RIPCreateImageEx(kImageRgb24, kReadWidth, kReadHeight, 0, 0, kImageStorageTiled, nullptr, 0);
  std::vector<uint8_t> rows(std::size_t(kReadWidth) * 3 * kReadHeight, 0x5A);
  RIPSetImageData(image, 0, 0, kReadWidth, kReadHeight, kReadWidth * 3, rows.data(), kRopCopy);
  _tag_RS* rs = RIPCreateRS();
  const std::vector<POINT> points = RandomPoints();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (const POINT& p : points) {
      // RIPGetPixel takes no coordinates: it reads at the rendering state's current position,
      // which must therefore be set before each call.
      rs->current_position = p;
      CLR_COLORSPEC pixel;
      RIPGetPixel(&pixel, rs, image);
      // The sum makes the result of the reads matter to the compiler. It cannot overflow: 65536 *
      // 255 is far below the 32-bit limit.
      sum += pixel.components.bytes[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
  RIPDestroyRS(rs);
  RIPDestroyImage(image);
}

void RandomBlockReads(benchmark::State& state) {
  std::vector<uint8_t> block(std::size_t(kReadWidth) * 3 * kReadHeight, 0x5A);
  const std::vector<POINT> points = RandomPoints();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (const POINT& p : points) {
      uint8_t pixel[3];
      // The block has no row padding: point (10, 2) starts at byte (2 * 4000 + 10) * 3 = 24030.
      // Three bytes are copied although one is summed, so a whole pixel is read, as in the tiled
      // case.
      std::memcpy(pixel, block.data() + (std::size_t(p.y) * kReadWidth + std::size_t(p.x)) * 3, 3);
      sum += pixel[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}

void Register() {
  // Nothing is started here; the bodies that need the tile manager call Started themselves when
  // they run.
  rip_bench::RegisterPair("create a filled 1 GiB RGB image and destroy it", 0.05, "calloc+touch+free",
                          CreateFilled, CallocTouched);
  rip_bench::RegisterPair("RIPGetPixel at random points of a tiled RGB image", 0, "plain block reads",
                          RandomPixelReads, RandomBlockReads);
}

const rip_bench::Registrar registrar(Register);

}  // namespace
