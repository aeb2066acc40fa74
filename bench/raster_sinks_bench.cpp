// A 4096 x 4096 tiled RGB image filled whole through the aliased rasterizer context (its
// outline, then one solid run a row into the tiled sink) against pixman_fill of an x8r8g8b8
// image of the same size.
#include <pixman.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "raster/context/aliased_context.h"
#include "rip/rip.h"

namespace {

// Compares two solid fills of the same size. ContextFill starts the library and its tile manager
// itself, then chains a tiled image, a pixel sink on it and an aliased context on the sink; only
// the polygon fill is timed. PixmanFill writes the same colour into a plain vector.
constexpr std::int32_t kSide = 4096;

const std::string& SwapDirectory() {
  static const std::string path = [] {
    // mkdtemp replaces the X characters in place, so pattern holds the created path afterwards;
    // /tmp is used if it fails.
    std::string pattern = (std::filesystem::temp_directory_path() / "rip-sinks-bench-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()) ? pattern : "/tmp");
  }();
  return path;
}

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};

void ContextFill(benchmark::State& state) {
  // Runs once per process, and the tile manager is tried only after RIPInitialize succeeds.
  static const bool started =
      RIPInitialize() != 0 &&
      RIPInitializeTileManager(20, 0, 65536, 16, 0, SwapDirectory().c_str(), nullptr, nullptr);
  std::unique_ptr<_rimage, ImageDeleter> image(
      started ? RIPCreateImageEx(kImageRgb24, kSide, kSide, 72, 72, kImageStorageTiled, nullptr, 0)
              : nullptr);
  // Declared after image and before rc, so destruction runs context, sink, image and no raw
  // pointer outlives its target.
  auto sink = image ? rip::MakePixelSink(*image) : nullptr;
  if (!sink) {
    state.SkipWithError("no tiled image");
    return;
  }
  sink->SetColor(0x2896E6);
  rip::CBmpRCNoAA rc(nullptr, sink.get());
  for (auto _ : state) {
    DPOINT square[4] = {{0, 0}, {kSide - 1, 0}, {kSide - 1, kSide - 1}, {0, kSide - 1}};
    if (rc.Polygon(square, 4) != 1) state.SkipWithError("fill failed");
    benchmark::ClobberMemory();
  }
}

void PixmanFill(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(std::size_t(kSide) * kSide);
  for (auto _ : state) {
    // The stride counts 32-bit words, not bytes. Red is the high colour byte here and the low one
    // in SetColor: both give 230, 150, 40.
    pixman_fill(pixels.data(), kSide, 32, 0, 0, kSide, kSide, 0x00E69628);
    benchmark::ClobberMemory();
  }
}

void Register() {
  rip_bench::RegisterPair("context_fill_tiled_4096_rgb", 1.0, "pixman_fill", ContextFill, PixmanFill);
}

const rip_bench::Registrar registrar(Register);

}  // namespace
