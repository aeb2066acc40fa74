// Reduction to palettes and to 1 bit on a 2048 x 2048 RGB picture: Floyd-Steinberg into the
// 236 display colours, octree optimisation to 256 colours (with the mean squared error of each
// palette as a counter), and ordered dither to 1 bit against a plain 8 x 8 matrix loop.
#include <libimagequant.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_pairs.h"
#include "color/converter_args.h"
#include "color/palette_optimize.h"
#include "convert/dithered_conversions.h"
#include "core/palette.h"
#include "rip/rip.h"

namespace {

// Runs three reductions on one generated picture, each against a peer. ThePicture keeps the same
// pixels in two layouts, blue-green-red for the rip calls and the plain loop, and
// red-green-blue-alpha for libimagequant. The two palette benchmarks collect their colours as red,
// green, blue triples and pass them to MeanError after the timed loop, so quality is reported
// without adding to the time.
constexpr int kSide = 2048;

// A smooth picture with texture: gradients, a few rings and some noise, stored blue, green, red.
struct Picture {
  std::vector<std::uint8_t> bgr, rgba;
  Picture() : bgr(3 * std::size_t{kSide} * kSide), rgba(4 * std::size_t{kSide} * kSide) {
    std::uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const double ring = 0.5 + 0.5 * std::sin(std::hypot(x - 900.0, y - 1100.0) / 37.0);
        // The top four bits give 0 to 15, so n is -8 to 7; the low bits of such a generator repeat
        // after short periods. The same n goes to all three channels, which makes the noise grey.
        const int n = static_cast<int>(noise >> 28) - 8;
        // With x = 1024, ring = 1 and n = -8, red is int(127.5) - 8 = 119. The clamp is needed
        // because the noise can push a value below 0 or above 255.
        const int r = std::clamp(static_cast<int>(255.0 * x / kSide * ring) + n, 0, 255);
        const int g = std::clamp(static_cast<int>(255.0 * y / kSide) + n, 0, 255);
        const int b = std::clamp(static_cast<int>(200.0 * (1 - ring) + 40.0 * x / kSide) + n, 0, 255);
        const std::size_t k = std::size_t{static_cast<std::size_t>(y)} * kSide + static_cast<std::size_t>(x);
        bgr[3 * k] = std::uint8_t(b), bgr[3 * k + 1] = std::uint8_t(g), bgr[3 * k + 2] = std::uint8_t(r);
        rgba[4 * k] = std::uint8_t(r), rgba[4 * k + 1] = std::uint8_t(g), rgba[4 * k + 2] = std::uint8_t(b);
        rgba[4 * k + 3] = 255;
      }
    }
  }
};

const Picture& ThePicture() {
  static const Picture picture;
  return picture;
}

// Mean squared error (over the three channels summed) of the picture against its nearest entries.
double MeanError(const std::vector<std::array<int, 3>>& palette) {
  const auto& p = ThePicture().bgr;
  double total = 0;
  // A row is 17 * 120 + 8 pixels, so the samples move to other columns from row to row instead of
  // forming vertical lines.
  for (std::size_t k = 0; k < p.size(); k += 3 * 17) {  // every 17th pixel is plenty
    // Larger than any real distance, which is at most 3 * 255 * 255 = 195075. An empty palette
    // therefore yields 2^30 as the mean.
    int best = 1 << 30;
    for (const auto& e : palette) {
      // Pixels are stored blue first and palette entries red first, hence the reversed indices.
      const int dr = p[k + 2] - e[0], dg = p[k + 1] - e[1], db = p[k] - e[2];
      best = std::min(best, dr * dr + dg * dg + db * db);
    }
    total += best;
  }
  // The + 1 counts the sample at offset 0: 12582912 / 51 is 246723 with a remainder, and the loop
  // visits 246724 pixels.
  return total / static_cast<double>(p.size() / (3 * 17) + 1);
}

void RipFloyd(benchmark::State& state) {
  _rimage* src =
      RIPCreateImageEx2(kImageRgb24, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr);
  RPALETTE* display = RIPCreatePalette(kPaletteDisplay, 0);
  // The destination is created on the display palette, which is released only after the image.
  _rimage* dst = RIPCreatePalettedImageEx2(display, kSide, kSide, 8, 1, 0, 0, kImageStorageOneBlock, nullptr,
                                           0, nullptr);
  RIPSetImageData(src, 0, 0, kSide, kSide, 3 * kSide, ThePicture().bgr.data(), kRopCopy);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        rip::DitherConvertRgbToPalettedFloyd(nullptr, dst, 0, 0, kSide, kSide, src, 0, 0));
  }
  RIPDestroyImage(dst);
  RIPDestroyImage(src);
  RIPDestroyPalette(display);
}

void LiqFloyd(benchmark::State& state) {
  liq_attr* attr = liq_attr_create();
  // The limit equals the number of fixed colours added below, leaving the quantiser no room for
  // colours of its own.
  liq_set_max_colors(attr, rip::kDisplayPaletteEntries);
  // The image refers to the caller's pixels, which the static picture keeps alive. A gamma of 0
  // selects the library's default.
  liq_image* image = liq_image_create_rgba(attr, ThePicture().rgba.data(), kSide, kSide, 0);
  for (const RPALETTEENTRY& e : rip::DisplayPaletteEntries()) {
    liq_image_add_fixed_color(image, liq_color{e.red, e.green, e.blue, 255});
  }
  liq_result* result = nullptr;
  // Choosing the palette happens once, before the loop; the timed part is the remapping with full
  // dithering.
  if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
    state.SkipWithError("quantise failed");
    return;
  }
  liq_set_dithering_level(result, 1.0f);
  std::vector<std::uint8_t> out(std::size_t{kSide} * kSide);
  for (auto _ : state)
    benchmark::DoNotOptimize(liq_write_remapped_image(result, image, out.data(), out.size()));
  liq_result_destroy(result);
  liq_image_destroy(image);
  liq_attr_destroy(attr);
}

// Pixels of the picture in bands of 64 rows.
struct PictureSource {
  int row = 0;
  PALETTESOURCE source{};
  PictureSource() {
    source.pixel_count = kSide * kSide;
    // Lets the callbacks, which are plain functions without captures, find this object. A copied
    // or moved PictureSource would still point to the old one, so it has to stay where it was
    // built.
    source.user_data = this;
    source.Begin = [](PALETTESOURCE* s) -> int32_t {
      // Rewinding here lets a consumer read the picture more than once.
      static_cast<PictureSource*>(s->user_data)->row = 0;
      return 1;
    };
    source.Next = [](PALETTESOURCE* s) -> const uint8_t* {
      auto* self = static_cast<PictureSource*>(s->user_data);
      // Null marks the end, after 2048 / 64 = 32 bands. kSide must stay a multiple of 64, or the
      // last band would reach past the pixels.
      if (self->row >= kSide) return nullptr;
      s->solid = 0, s->block_width = kSide, s->block_height = 64, s->block_stride = 3 * kSide;
      const uint8_t* first =
          ThePicture().bgr.data() + std::size_t{3} * kSide * static_cast<std::size_t>(self->row);
      self->row += 64;
      return first;
    };
    source.End = [](PALETTESOURCE*) -> int32_t { return 1; };
  }
};

void RipOctree(benchmark::State& state) {
  std::vector<RPALETTEENTRY> entries(256);
  std::int32_t n = 0;
  for (auto _ : state) {
    // A fresh source each round starts at row 0.
    PictureSource source;
    n = rip::OptimizePaletteOctreeDefault(source.source, entries.data(), 256);
    benchmark::DoNotOptimize(n);
  }
  std::vector<std::array<int, 3>> palette;
  // n is the count returned by the last round, so only the entries that round produced are scored.
  for (std::int32_t i = 0; i < n; ++i) palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
  state.counters["mse"] = MeanError(palette);
}

void LiqQuantise(benchmark::State& state) {
  liq_attr* attr = liq_attr_create();
  liq_set_max_colors(attr, 256);
  liq_image* image = liq_image_create_rgba(attr, ThePicture().rgba.data(), kSide, kSide, 0);
  std::vector<std::array<int, 3>> palette;
  for (auto _ : state) {
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
      state.SkipWithError("quantise failed");
      break;
    }
    // The palette belongs to the result, so its colours are copied before liq_result_destroy.
    const liq_palette* p = liq_get_palette(result);
    palette.clear();
    for (unsigned i = 0; i < p->count; ++i)
      palette.push_back({p->entries[i].r, p->entries[i].g, p->entries[i].b});
    liq_result_destroy(result);
  }
  state.counters["mse"] = MeanError(palette);
  liq_image_destroy(image);
  liq_attr_destroy(attr);
}

// Bytes in a row of the 1-bit output: 2048 / 8 = 256.
constexpr int kBits = kSide / 8;

void RipOrdered(benchmark::State& state) {
  _tag_RS* rs = RIPCreateRS();  // ordered dither at 100 percent
  std::vector<std::uint8_t> out(std::size_t{kBits} * kSide);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        rip::ConvertRgbToBW(rip::ConvertPiece{rs, kSide, kSide, rip::BufferSide(out.data(), kBits),
                                              rip::BufferSide(ThePicture().bgr.data(), 3 * kSide)}));
  }
  RIPDestroyRS(rs);
}

// Compares a weighted grey of each pixel with a threshold from the matrix, repeated every 8 pixels
// both ways, and packs eight results into a byte with the leftmost pixel in the highest bit.
void PlainBayer(benchmark::State& state) {
  static const int kMatrix[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  std::vector<std::uint8_t> out(std::size_t{kBits} * kSide);
  const std::uint8_t* p = ThePicture().bgr.data();
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y) {
      const std::uint8_t* row = p + std::size_t{3} * kSide * static_cast<std::size_t>(y);
      std::uint8_t* bits = out.data() + std::size_t{kBits} * static_cast<std::size_t>(y);
      for (int x = 0; x < kSide; x += 8) {
        int byte = 0;
        for (int k = 0; k < 8; ++k) {
          const std::uint8_t* q = row + 3 * (x + k);
          // Red, green and blue weigh 3, 6 and 1, so value runs from 0 to 2550.
          const int value = 3 * q[2] + 6 * q[1] + q[0];
          // Thresholds run from 0 to 2540, so black sets no bit and white sets every one. A grey
          // of 128 gives 1280: entry 31 has threshold 1249 and sets its bit, entry 32 has 1290 and
          // does not, so half the cells are set. k can index the matrix directly because x is a
          // multiple of 8.
          byte = byte << 1 | (value > kMatrix[y & 7][k] * 2540 / 63 ? 1 : 0);
        }
        bits[x / 8] = static_cast<std::uint8_t>(byte);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void Register() {
  static bool started = RIPInitialize() == 1;
  (void)started;
  rip_bench::RegisterPair("Floyd-Steinberg to 236 colours 2048x2048 RGB", 1.0, "libimagequant remap",
                          RipFloyd, LiqFloyd);
  rip_bench::RegisterPair("octree to 256 colours 2048x2048 RGB", 1.0, "libimagequant quantise", RipOctree,
                          LiqQuantise);
  rip_bench::RegisterPair("ordered dither to 1 bit 2048x2048 RGB", 1.0, "plain 8x8 loop", RipOrdered,
                          PlainBayer);
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
