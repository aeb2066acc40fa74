// Soft-brush dabs: 10 000 stamps of a 32-pixel round tip on a 4096 x 4096 RGB image, against the
// same stamps composited by pixman (the tip as an a8 mask, a solid colour OVER the image). The
// tip falls off from 255 in the middle to 0 at its rim, as a soft brush does.
#include <pixman.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

// Times the same 10 000 dabs drawn by rip's soft brush and composited by pixman. Shared() starts
// rip and builds the tip and the dab centres once, on first use; RipDabs and PixmanDabs both read
// them, so tip, places and order are identical. Each side sets up its image and colour before its
// loop and never clears the image between iterations, so later dabs fall on paint already there.
constexpr std::int32_t kSide = 4096;
constexpr std::int32_t kTip = 32;
constexpr int kDabs = 10000;

struct Input {
  std::vector<std::uint8_t> tip;     // kTip x kTip, bottom row first
  std::vector<std::int32_t> xs, ys;  // the dabs' centres
  _rimage* tip_image = nullptr;
};

const Input& Shared() {
  static const Input input = [] {
    Input in;
    // mkdtemp replaces the X's in the pattern with the name of the folder it creates; if that
    // fails, /tmp serves instead. Being static, the string stays valid for the whole run after its
    // pointer goes to the tile manager.
    static const std::string swap = [] {
      std::string pattern = (std::filesystem::temp_directory_path() / "rip-brush-bench-XXXXXX").string();
      return std::string(mkdtemp(pattern.data()) ? pattern : "/tmp");
    }();
    RIPInitialize();
    // Started before the first tiled image is created below, and so before those in RipDabs, which
    // calls Shared() first.
    RIPInitializeTileManager(20, 0, 65536, 16, 0, swap.c_str(), nullptr, nullptr);
    in.tip.resize(std::size_t(kTip) * kTip);
    for (std::int32_t y = 0; y < kTip; ++y) {
      for (std::int32_t x = 0; x < kTip; ++x) {
        // Distance of the pixel's centre from the tip's centre, as a share of the 16-pixel radius.
        // Pixel (15, 15) gives about 0.044 and a value of 255, pixel (0, 15) about 0.97 and 15,
        // and the corner (0, 0) about 1.37 and thus 0.
        const double r = std::hypot(x + 0.5 - kTip / 2.0, y + 0.5 - kTip / 2.0) / (kTip / 2.0);
        in.tip[std::size_t(y) * kTip + std::size_t(x)] =
            std::uint8_t(r >= 1 ? 0 : std::lround(255 * (1 - r * r)));
      }
    }
    in.tip_image = RIPCreateImageEx(kImageSoftMask8, kTip, kTip, 0, 0, kImageStorageTiled, nullptr, 0);
    if (in.tip_image) RIPSetImageData(in.tip_image, 0, 0, kTip, kTip, kTip, in.tip.data(), kRopCopy);
    std::uint32_t seed = 12345;
    for (int i = 0; i < kDabs; ++i) {
      // A fixed seed gives the same dabs in every run, and the unsigned product wraps by
      // definition. The low 8 bits, the least random ones of such a generator, are shifted out.
      // Centres fall in 16 to 4079, which keeps the whole tip on the image; the first x is 342300
      // % 4064 + 16 = 940.
      seed = seed * 1664525u + 1013904223u;
      in.xs.push_back(std::int32_t((seed >> 8) % (kSide - kTip)) + kTip / 2);
      seed = seed * 1664525u + 1013904223u;
      in.ys.push_back(std::int32_t((seed >> 8) % (kSide - kTip)) + kTip / 2);
    }
    return in;
  }();
  return input;
}

void RipDabs(benchmark::State& state) {
  const Input& in = Shared();
  _rimage* image = RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, kImageStorageTiled, nullptr, 0);
  _tag_RS* rs = RIPCreateRS();
  CLR_COLORSPEC colour{};
  colour.model = kColorModelRgb;
  colour.format = kColorSpecFormat;
  // Blue, green, red: the same colour that pixman gets below as red 200, green 90, blue 40.
  colour.components.bytes[0] = 40, colour.components.bytes[1] = 90, colour.components.bytes[2] = 200;
  SOFTBRUSH* brush =
      RIPCreateSoftBrush(kTip, kBrushShapeGiven, 100, 0, 0, 100, kBrushFalloffLinear, &colour, in.tip_image);
  if (!image || !rs || !brush) return state.SkipWithError("no image or brush");
  RIPSetSoftBrush(rs, brush);
  for (auto _ : state) {
    for (int i = 0; i < kDabs; ++i)
      if (RIPDrawSoftBrushAt(rs, image, in.xs[std::size_t(i)], in.ys[std::size_t(i)]) != 1)
        return state.SkipWithError("dab failed");
  }
  RIPDestroyRS(rs);
  RIPDestroyImage(image);
}

void PixmanDabs(benchmark::State& state) {
  const Input& in = Shared();
  // pixman wants a stride in whole 32-bit words; 4096 * 3 = 12288 is one already, so the rounding
  // adds nothing.
  const int stride = (kSide * 3 + 3) / 4 * 4;
  std::vector<std::uint32_t> bits(std::size_t(stride) / 4 * kSide, 0);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r8g8b8, kSide, kSide, bits.data(), stride);
  std::vector<std::uint32_t> mask_bits(std::size_t(kTip) * kTip / 4);
  std::memcpy(mask_bits.data(), in.tip.data(), in.tip.size());  // rows of 32 bytes: no padding
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kTip, kTip, mask_bits.data(), kTip);
  // pixman's channels have 16 bits, and 257 maps 255 exactly to 65535; 200 becomes 51400.
  const pixman_color_t colour{200 * 257, 90 * 257, 40 * 257, 0xffff};
  pixman_image_t* src = pixman_image_create_solid_fill(&colour);
  for (auto _ : state) {
    for (int i = 0; i < kDabs; ++i) {
      // Takes the upper left corner, so half a tip is subtracted: centre 940 starts at 924.
      // pixman's rows run downwards, but the tip is symmetric, so its row order makes no
      // difference.
      pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, in.xs[std::size_t(i)] - kTip / 2,
                               in.ys[std::size_t(i)] - kTip / 2, kTip, kTip);
    }
    benchmark::ClobberMemory();
  }
  // These free only pixman's image objects. The pixels belong to the two vectors, which must
  // outlive the images and do so until the function returns.
  pixman_image_unref(src);
  pixman_image_unref(mask);
  pixman_image_unref(dst);
}

void Register() {
  rip_bench::RegisterPair("10000 soft-brush dabs, 32 px, 4096^2 RGB", 1.0, "pixman", RipDabs, PixmanDabs);
}

const rip_bench::Registrar registrar(Register);

}  // namespace
