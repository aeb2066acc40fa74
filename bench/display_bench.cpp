// The display of a 4096 x 4096 RGB picture onto memory devices: onto a 32-bit device against a
// plain copy of its bytes, and with ordered dither onto 8-bit and 1-bit devices against the same
// reduction run by the library's own ordered-dither row kernel over the whole picture.
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_pairs.h"
#include "color/dither_row_kernels.h"
#include "rip/rip.h"

namespace {

// Times the library's display call against a byte copy and two dither kernels, all fed from one
// shared picture. That scene is built on first use and its constructor also starts the library, so
// a body must fetch it before creating a device. Devices, displays and output buffers are set up
// ahead of the timed loops, which leaves just the call under test inside them.
constexpr int kSide = 4096;

std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> bgr(3 * std::size_t{kSide} * kSide);
  std::uint32_t noise = 99;
  for (std::size_t k = 0; k < bgr.size(); k += 3) {
    noise = noise * 1664525u + 1013904223u;
    const std::size_t x = (k / 3) % kSide, y = (k / 3) / kSide;
    // Dividing by 16 maps 0..4095 onto 0..255, so two channels are slow ramps; the third takes the
    // top byte of a generator with a fixed seed, so each run sees the same picture.
    bgr[k] = std::uint8_t(x / 16), bgr[k + 1] = std::uint8_t(y / 16), bgr[k + 2] = std::uint8_t(noise >> 24);
  }
  return bgr;
}

WAppColorInfo* ColorInfo() {
  static WAppColorInfo info;
  return &info;
}

struct Scene {
  // Initialised before the constructor body runs, which passes these bytes on as rows of 3 * 4096
  // = 12288 bytes without padding.
  std::vector<std::uint8_t> bgr = Picture();
  _rimage* image = nullptr;
  Scene() {
    RIPInitializeEx(&ColorInfo);
    image = RIPCreateImageEx(kImageRgb24, kSide, kSide, 72, 72, kImageStorageOneBlock, nullptr, 0);
    RIPSetImageData(image, 0, 0, kSide, kSide, 3 * kSide, bgr.data(), 0);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void RipDisplay(benchmark::State& state, int depth) {
  Scene& scene = TheScene();
  HDC device = RIPCreateMemoryDevice(kSide, kSide, depth, 96);
  _RDISPLAY* display = RIPInitializeDisplayEx(device);
  if (depth == 8) RIPRealizePalette(display, device, nullptr);
  if (depth == 1) RIPSetRenderMode(display, 3);
  // Corners are inclusive: 0 to 4095 covers 4096 pixels.
  const RRECT whole{0, 0, kSide - 1, kSide - 1};
  for (auto _ : state)
    benchmark::DoNotOptimize(RIPDisplayImageRect(display, device, scene.image, &whole, nullptr));
  // The display was opened on the device, so it is shut down before the device goes.
  RIPShutdownDisplay(display);
  RIPDeleteDevice(device);
}

void Copy(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<std::uint8_t> out(scene.bgr.size());
  for (auto _ : state) {
    std::memcpy(out.data(), scene.bgr.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}

void OrderedKernel(benchmark::State& state) {
  Scene& scene = TheScene();
  // A small device is enough, since the kernel writes to out and needs only the display's palette
  // and dither mode.
  HDC device = RIPCreateMemoryDevice(8, 8, 8, 96);
  _RDISPLAY* display = RIPInitializeDisplayEx(device);
  std::vector<std::uint8_t> out(std::size_t{kSide} * kSide);
  for (auto _ : state) {
    benchmark::DoNotOptimize(rip::DitherRgbRowTo8BitOrdered(
        {nullptr, display->dither_render_mode, nullptr, kSide, kSide, out.data(), kSide, display->palette, 0,
         scene.bgr.data(), 3 * kSide, nullptr, 0, 0}));
  }
  RIPShutdownDisplay(display);
  RIPDeleteDevice(device);
}

void OrderedBitKernel(benchmark::State& state) {
  Scene& scene = TheScene();
  HDC device = RIPCreateMemoryDevice(8, 8, 1, 96);
  _RDISPLAY* display = RIPInitializeDisplayEx(device);
  RIPSetRenderMode(display, 3);
  // Eight pixels share a byte, so a row takes 4096 / 8 = 512 bytes, used both to size out and as
  // its stride.
  constexpr int kBytes = kSide / 8;
  std::vector<std::uint8_t> out(std::size_t{kBytes} * kSide);
  for (auto _ : state) {
    benchmark::DoNotOptimize(rip::DitherRgbRowTo1BitOrdered({nullptr, display->dither_render_mode, nullptr,
                                                             kSide, kSide, out.data(), kBytes, nullptr, 0,
                                                             scene.bgr.data(), 3 * kSide, nullptr, 0, 0}));
  }
  RIPShutdownDisplay(display);
  RIPDeleteDevice(device);
}

void Register() {
  // The size of the RGB source, 50,331,648 bytes, is given for the narrower outputs too.
  const std::int64_t bytes = 3 * std::int64_t{kSide} * kSide;
  rip_bench::RegisterPair(
      "display 4096 RGB on a 32-bit device", 1.5, "memcpy", [](benchmark::State& s) { RipDisplay(s, 32); },
      Copy, bytes);
  rip_bench::RegisterPair(
      "display 4096 RGB on an 8-bit device, ordered", 1.0, "rip ordered kernel",
      [](benchmark::State& s) { RipDisplay(s, 8); }, OrderedKernel, bytes);
  rip_bench::RegisterPair(
      "display 4096 RGB on a 1-bit device, ordered", 1.0, "rip 1-bit ordered kernel",
      [](benchmark::State& s) { RipDisplay(s, 1); }, OrderedBitKernel, bytes);
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
