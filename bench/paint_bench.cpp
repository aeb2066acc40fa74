// Painting one colour into a 4096 x 4096 image: through a soft mask on RGB and on grey, against
// a solid source through an a8 mask in pixman; and a copy over an image of one-colour tiles,
// which stay one colour, against memset of the image's bytes.
#include <pixman.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "core/image_types.h"
#include "core/tables.h"
#include "rip/rip.h"
#include "tiles/image_storage.h"

namespace {

constexpr std::int32_t kSide = 4096;

const std::string& BenchDirectory() {
  // mkdtemp replaces the XXXXXX in the string itself and returns null on failure, in which case
  // the path falls back to /tmp. The static keeps one directory for the whole run.
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "rip-paint-bench-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()) ? pattern : "/tmp");
  }();
  return path;
}

// Must succeed before a TiledImage is made, so the rip bodies call it first and skip themselves if
// it fails. The outcome is cached: one attempt per run.
bool StartTiles() {
  static const bool started = [] {
    rip::BuildDivide255Tables();
    // Some 20 percent of the memory: the images stay resident.
    return RIPInitializeTileManager(20, 0, 65536, 16, 0, BenchDirectory().c_str(), nullptr, nullptr) != 0;
  }();
  return started;
}

// Fills in an _rimage by hand and lets the constructor and destructor pair CreateImageTiles with
// FreeImageTiles, so the tiles go when the benchmark body returns.
struct TiledImage {
  _rimage image{};
  explicit TiledImage(IMAGETYPE type) {
    // The type must be one that FindImageType knows, as the result is dereferenced at once.
    const rip::ImageTypeFacts& facts = *rip::FindImageType(type);
    image.type = type;
    image.width = image.height = kSide;
    image.planes = 1;
    image.bits_per_plane = std::uint32_t(facts.bits);
    image.bytes_per_line = std::uint32_t(rip::BytesPerLine(facts.bits, kSide));
    // For 24-bit pixels a row is 4096 * 3 = 12288 bytes and the image 50331648, well within 32
    // bits. The sizes and the clip rectangle are set before CreateImageTiles receives the image.
    image.data_size = image.bytes_per_line * std::uint32_t(kSide);
    image.clip_rect = RRECT{0, kSide - 1, kSide - 1, 0};
    rip::CreateImageTiles(image, rip::kStorageTiled, nullptr, 0);
  }
  ~TiledImage() { rip::FreeImageTiles(image); }
};

// The soft mask's byte at (x, y): ramps with stretches of 0 and 255, as a feathered selection has.
std::uint8_t MaskByte(std::int32_t x, std::int32_t y) {
  // The pattern repeats every 600 steps of x + y, with v running from -150 to 449. At (300, 100) v
  // is 250 and is stored as it is; at (500, 200) the sum wraps to 100, v is -50 and the byte is 0;
  // from a remainder of 405 on the byte is 255.
  const std::int32_t v = (x + y) % 600 - 150;
  return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Writes the mask tile by tile, holding the lock while a tile's data is touched. Tile rectangles
// are in image coordinates with inclusive edges, so the ramps run on across tile borders. Data
// starts at the bottom left: in a tile with left 128 and bottom 256, pixel (130, 257) is at
// bytes_per_row + 2.
void FillSoftMask(_rimage& soft) {
  for (std::int32_t row = 0; row < soft.tile_rows; ++row) {
    for (std::int32_t column = 0; column < soft.tile_columns; ++column) {
      TILE& tile = soft.tiles[row][column];
      RIPLockTile(&tile);
      for (std::int32_t y = tile.rect.bottom; y <= tile.rect.top; ++y)
        for (std::int32_t x = tile.rect.left; x <= tile.rect.right; ++x)
          tile.data[std::size_t(y - tile.rect.bottom) * tile.bytes_per_row +
                    std::size_t(x - tile.rect.left)] = MaskByte(x, y);
      RIPUnlockTile(&tile);
    }
  }
}

// pixman paints on the calling thread; the second row holds rip to one as well.
void SoftMaskPair(const std::string& name, IMAGETYPE type, pixman_format_code_t format, std::int32_t bytes) {
  for (const bool one : {false, true}) {
    rip_bench::RegisterPair(
        name + (one ? " (one thread)" : ""), 1.0, "pixman",
        rip_bench::RipOn(
            [type](benchmark::State& state) {
              if (!StartTiles()) return state.SkipWithError("no tile manager");
              // Both images are new for this run and the mask is filled before the loop, so
              // neither step is timed.
              TiledImage image(type), soft(kImageSoftMask8);
              FillSoftMask(soft.image);
              const RRECT rect{0, kSide - 1, kSide - 1, 0};
              CLR_COLORSPEC color{type == kImageRgb24 ? kColorModelRgb : kColorModelGray,
                                  kColorSpecFormat,
                                  0,
                                  0,
                                  {{40, 150, 230, 0}}};
              for (auto _ : state) {
                // The soft mask comes with its own rectangle, here the full image. The cast makes
                // the raster operation unsigned before the flag is joined to it.
                if (!RIPScanlineROP(nullptr, &image.image, 0, 0, kSide, kSide, nullptr, nullptr, &soft.image,
                                    &rect, &color, std::uint32_t{kRopCopy} | kBlitUseSourceAlpha))
                  state.SkipWithError("paint failed");
              }
            },
            one),
        [format, bytes](benchmark::State& state) {
          // Rounds the row up to a multiple of 4, which pixman requires of a stride. At this width
          // 12288 and 4096 already are multiples; another kSide might not be.
          const int stride = (kSide * bytes + 3) & ~3;
          // Vectors of 32-bit words give pixman aligned storage, so the byte sizes are divided by
          // 4.
          std::vector<std::uint32_t> pixels(std::size_t(stride) * kSide / 4),
              mask(std::size_t(kSide) * kSide / 4);
          auto* mask_bytes = reinterpret_cast<std::uint8_t*>(mask.data());
          for (std::int32_t y = 0; y < kSide; ++y)
            for (std::int32_t x = 0; x < kSide; ++x)
              mask_bytes[std::size_t(y) * kSide + std::size_t(x)] = MaskByte(x, y);
          pixman_image_t* dst = pixman_image_create_bits(format, kSide, kSide, pixels.data(), stride);
          pixman_image_t* alpha = pixman_image_create_bits(PIXMAN_a8, kSide, kSide, mask.data(), kSide);
          const pixman_color_t color{0xE6E6, 0x9696, 0x2828, 0xFFFF};
          pixman_image_t* solid = pixman_image_create_solid_fill(&color);
          for (auto _ : state) {
            pixman_image_composite32(PIXMAN_OP_SRC, solid, alpha, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
            benchmark::ClobberMemory();
          }
          // pixman holds pointers into pixels and mask, so its images are released while those
          // vectors still exist.
          pixman_image_unref(solid);
          pixman_image_unref(alpha);
          pixman_image_unref(dst);
        });
  }
}

void Register() {
  SoftMaskPair("paint 4096^2 RGB through a soft mask", kImageRgb24, PIXMAN_r8g8b8, 3);
  // An a8 destination has one byte a pixel, like the grey image.
  SoftMaskPair("paint 4096^2 grey through a soft mask", kImageGray8, PIXMAN_a8, 1);
  const std::int64_t bytes = std::int64_t(kSide) * kSide * 3;
  for (const bool one : {false, true}) {
    rip_bench::RegisterPair(
        std::string("paint 4096^2 RGB of solid tiles") + (one ? " (one thread)" : ""), 0.05, "memset",
        rip_bench::RipOn(
            [](benchmark::State& state) {
              if (!StartTiles()) return state.SkipWithError("no tile manager");
              TiledImage image(kImageRgb24);
              CLR_COLORSPEC color{kColorModelRgb, kColorSpecFormat, 0, 0, {{40, 150, 230, 0}}};
              std::uint8_t turn = 0;
              for (auto _ : state) {
                // The first component changes with each pass, so a pass never paints the colour
                // already there; the counter wraps from 255 to 0.
                color.components.bytes[0] = turn++;
                if (!RIPScanlineROP(nullptr, &image.image, 0, 0, kSide, kSide, nullptr, nullptr, nullptr,
                                    nullptr, &color, kRopCopy))
                  state.SkipWithError("paint failed");
              }
            },
            one),
        [bytes](benchmark::State& state) {
          std::vector<std::uint8_t> pixels(std::size_t(bytes), 0);
          std::uint8_t turn = 0;
          for (auto _ : state) {
            // The byte changes each time here too, in step with the colour on rip's side.
            std::memset(pixels.data(), turn++, pixels.size());
            benchmark::ClobberMemory();
          }
        });
  }
}

// Registration starts nothing; the tile manager waits for the first body that calls StartTiles.
const rip_bench::Registrar registrar(&Register);

}  // namespace
