// Compressing and decompressing one tile of a photograph-like RGB image, against zlib at its
// fastest level. The workload names carry the compressed sizes of both.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

// Builds one synthetic tile of 65 280 bytes, encodes it once with rip and once with zlib, and
// times both directions of both. Register makes the tile and rip's compression context, and
// RegisterMethod adds a compress and a decompress pair for each rip method. The single encoding
// done up front supplies the sizes in the names and the input of the decompress rows. Tile,
// context and encodings are kept until the program ends, because the benchmark bodies use them
// after Register has returned.
constexpr int32_t kWidth = 128;
constexpr int32_t kRows = 170;
constexpr int32_t kRowBytes = kWidth * 3;
constexpr int32_t kTileBytes = kRowBytes * kRows;

// Smooth shading with a few edges and a little sensor noise, in blue, green and red.
std::vector<uint8_t> PhotographLikeTile() {
  std::vector<uint8_t> tile(kTileBytes);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < kRows; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const double shade = 110 + 60 * std::sin(x * 0.045 + y * 0.02) + 30 * std::cos(y * 0.07 - x * 0.01);
      const double edge = (x + y / 2) % 53 < 20 ? 35 : 0;
      for (int c = 0; c < 3; ++c) {
        noise = noise * 1664525u + 1013904223u;
        // The top three bits give 0 to 7, so the jitter is -4 to 3. The fixed seed keeps the tile,
        // and with it the compressed sizes, the same from run to run.
        const int jitter = static_cast<int>(noise >> 29) - 4;
        const double value = shade * (0.8 + 0.15 * c) + edge + jitter;
        // The shade stays within 20 to 200, so red can reach 200 * 1.1 + 35 + 3 = 258. The clamp
        // matters because converting a double outside the byte's range is undefined.
        tile[y * kRowBytes + x * 3 + c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    }
  }
  return tile;
}

struct Encoded {
  std::vector<uint8_t> rip, zlib;
};

// Encodes the tile with both libraries and trims each result to its real length. rip works on a
// copy, so zlib still sees the original pixels.
Encoded EncodeOnce(const std::vector<uint8_t>& tile, COMPRESSIONCONTEXT* context, COMPRESSIONMETHOD method) {
  Encoded e;
  std::vector<uint8_t> block = tile;
  e.rip.resize(tile.size() * 2);
  const int32_t n =
      RIPCompress(context, e.rip.data(), block.data(), kRowBytes, 24, kTileBytes, kPredictorCombined, method);
  // A result of zero or less leaves an empty block, which shows up as "0 B" in the workload's
  // name.
  e.rip.resize(n > 0 ? n : 0);
  // compressBound is zlib's worst case, so compress2 has enough room. The variable goes in as the
  // capacity and comes back as the length written, which the second resize uses.
  uLongf zlib_bytes = compressBound(kTileBytes);
  e.zlib.resize(zlib_bytes);
  compress2(e.zlib.data(), &zlib_bytes, tile.data(), kTileBytes, 1);
  e.zlib.resize(zlib_bytes);
  return e;
}

// The method of the swap files (packed residuals), and LZW, which only a host asks for.
void RegisterMethod(const std::vector<uint8_t>& tile, COMPRESSIONCONTEXT* context, COMPRESSIONMETHOD method,
                    const std::string& name) {
  const Encoded* encoded = new Encoded(EncodeOnce(tile, context, method));  // lives as long as the run
  // The sizes become part of the name, so a change in how well either side compresses also renames
  // the workload.
  const std::string sizes = " (" + std::to_string(kTileBytes) + " B to rip " +
                            std::to_string(encoded->rip.size()) + " B, zlib " +
                            std::to_string(encoded->zlib.size()) + " B)";

  rip_bench::RegisterPair(
      "compress RGB tile, " + name + sizes, 1.0, "zlib level 1",
      [&tile, context, method](benchmark::State& state) {
        std::vector<uint8_t> block(kTileBytes), out(kTileBytes * 2);
        for (auto _ : state) {
          std::memcpy(block.data(), tile.data(), kTileBytes);  // the predictor works in place
          benchmark::DoNotOptimize(RIPCompress(context, out.data(), block.data(), kRowBytes, 24, kTileBytes,
                                               kPredictorCombined, method));
          benchmark::ClobberMemory();
        }
      },
      [&tile](benchmark::State& state) {
        std::vector<uint8_t> block(kTileBytes), out(compressBound(kTileBytes));
        for (auto _ : state) {
          std::memcpy(block.data(), tile.data(), kTileBytes);  // the same copy as rip's side
          // compress2 overwrites this with the compressed length, so the full capacity is set
          // again in each iteration.
          uLongf bytes = out.size();
          benchmark::DoNotOptimize(compress2(out.data(), &bytes, block.data(), kTileBytes, 1));
          benchmark::ClobberMemory();
        }
      },
      kTileBytes);

  rip_bench::RegisterPair(
      "decompress RGB tile, " + name + sizes, 1.0, "zlib",
      [encoded, context, method](benchmark::State& state) {
        std::vector<uint8_t> out(kTileBytes);
        for (auto _ : state) {
          // The encoded block is passed as const data, so no fresh copy is needed per iteration as
          // it is when compressing. Row bytes, depth, predictor and method must match those used
          // in EncodeOnce.
          benchmark::DoNotOptimize(RIPDecompress(context, out.data(), encoded->rip.data(), kRowBytes, 24,
                                                 static_cast<int32_t>(encoded->rip.size()), kTileBytes,
                                                 kPredictorCombined, method));
          benchmark::ClobberMemory();
        }
      },
      [encoded](benchmark::State& state) {
        std::vector<uint8_t> out(kTileBytes);
        for (auto _ : state) {
          // Set anew each time, since uncompress replaces the room available with the length it
          // produced.
          uLongf bytes = kTileBytes;
          benchmark::DoNotOptimize(
              uncompress(out.data(), &bytes, encoded->zlib.data(), encoded->zlib.size()));
          benchmark::ClobberMemory();
        }
      },
      kTileBytes);
}

void Register() {
  static const std::vector<uint8_t> tile = PhotographLikeTile();
  // One context serves both methods and both directions; the bodies keep the pointer.
  static COMPRESSIONCONTEXT* const context = RIPCompressionInit();
  RegisterMethod(tile, context, kCompressionPackedResiduals, "packed residuals");
  RegisterMethod(tile, context, kCompressionLzw, "LZW");
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
