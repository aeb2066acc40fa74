// The tile store: an image far larger than its memory budget written and read back through
// tile locks, against the same bytes moved with pwrite and pread; and one lock-and-unlock of
// a resident tile.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "core/image_types.h"
#include "platform/virtual_memory.h"
#include "rip/rip.h"
#include "tiles/image_storage.h"

namespace {

// Registers two benchmark pairs. The first writes every tile of a large image and then reads it
// back, beside the same pattern sent through an ordinary file. The second times locking one tile
// beside locking a mutex. Both tile benchmarks start their own tile manager, create an image, work
// on its tiles through lock and unlock, free the image and only then shut the manager down. The
// swap directory and the fill pattern are shared between the two sides.
constexpr std::uint64_t kImageBytes = std::uint64_t{2} << 30;
constexpr std::uint64_t kBudgetBytes = std::uint64_t{256} << 20;

// A directory for the swap files and the peer's file, removed at exit.
const std::string& BenchDirectory() {
  // The lambda runs once, on the first call, so later callers get the same directory. mkdtemp
  // writes the final name into pattern itself; if it fails, /tmp is used.
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "rip-bench-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()) ? pattern : "/tmp");
  }();
  return path;
}

// The largest whole percent of the memory beyond 10,000,000 bytes that stays within the
// budget (the manager's budget counts in percent).
std::uint32_t BudgetPercent() {
  // With 8 GiB of memory, 256 MiB is 3.13 percent of the base, which truncates to 3, about 245
  // MiB. Above roughly 25 GiB the quotient drops below 1 and the result is held at 1, so the
  // budget then exceeds kBudgetBytes.
  const double base = double(rip::PhysicalMemoryBytes()) - 10'000'000.0;
  const double percent = double(kBudgetBytes) * 100.0 / base;
  return percent < 1.0 ? 1 : std::uint32_t(percent);
}

// The multiplier is odd, so different values of seed + i give different words. The min keeps the
// last copy inside the buffer when bytes is not a multiple of 8.
void FillChunk(std::uint8_t* data, std::size_t bytes, std::uint64_t seed) {
  for (std::size_t i = 0; i < bytes; i += 8) {
    const std::uint64_t word = (seed + i) * 0x9E3779B97F4A7C15ull;
    std::memcpy(data + i, &word, std::min<std::size_t>(8, bytes - i));
  }
}

struct BigImage {
  _rimage image{};
  BigImage() {
    const rip::ImageTypeFacts& facts = *rip::FindImageType(kImageRgb24);
    const std::int32_t columns = 64;
    const std::uint64_t tile_bytes = std::uint64_t{facts.tile_row_bytes} * std::uint32_t(facts.tile_height);
    // Division rounds down to whole tile rows: with tiles of 432 x 151 = 65232 bytes, 2 GiB /
    // 65232 / 64 gives 514 rows.
    const std::int32_t rows = std::int32_t(kImageBytes / tile_bytes / std::uint64_t(columns));
    image.type = kImageRgb24;
    image.width = facts.tile_width * columns;
    image.height = facts.tile_height * rows;
    image.planes = 1;
    image.bits_per_plane = 24;
    image.bytes_per_line = std::uint32_t(rip::BytesPerLine(24, image.width));
    image.data_size = image.bytes_per_line * std::uint32_t(image.height);
    // Edges are inclusive and y counts upward, so top is height - 1 and bottom is 0.
    image.clip_rect = RRECT{0, image.height - 1, image.width - 1, 0};
    rip::CreateImageTiles(image, rip::kStorageTiled, nullptr, 0);
  }
  ~BigImage() { rip::FreeImageTiles(image); }
  std::uint64_t Bytes() const {
    return std::uint64_t(image.tile_columns) * std::uint64_t(image.tile_rows) * 432u * 151u;
  }
};

void WriteAndReadTiles(benchmark::State& state) {
  if (!RIPInitializeTileManager(BudgetPercent(), 0, 65536, 16, 0, BenchDirectory().c_str(), nullptr,
                                nullptr)) {
    state.SkipWithError("no tile manager");
    return;
  }
  {
    // The inner block makes the destructor free the tiles before the manager shuts down.
    BigImage big;
    std::uint64_t seed = 0;
    for (auto _ : state) {
      for (std::int32_t r = 0; r < big.image.tile_rows; ++r) {
        for (std::int32_t c = 0; c < big.image.tile_columns; ++c) {
          TILE& tile = big.image.tiles[r][c];
          RIPTileLock(&tile, kLockWrite);
          FillChunk(tile.data, 432u * 151u, ++seed);
          RIPUnlockTile(&tile);
        }
      }
      // Reading starts only after the last write, and in the same order, so it begins with the
      // tiles written longest ago.
      for (std::int32_t r = 0; r < big.image.tile_rows; ++r) {
        for (std::int32_t c = 0; c < big.image.tile_columns; ++c) {
          TILE& tile = big.image.tiles[r][c];
          RIPLockTileForRead(&tile);
          benchmark::DoNotOptimize(tile.data[0]);
          RIPUnlockTile(&tile);
        }
      }
    }
    const double base = double(rip::PhysicalMemoryBytes()) - 10'000'000.0;
    // Reports the budget after rounding to a whole percent, which can differ from 256 MiB.
    state.counters["budget MiB"] = BudgetPercent() * 0.01 * base / double(1 << 20);
  }
  RIPShutdownTileManager();
}

void WriteAndReadFile(benchmark::State& state) {
  const std::string path = BenchDirectory() + "/peer.bin";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  // The open descriptor keeps the unnamed file alive until close, so no file is left behind.
  unlink(path.c_str());
  std::vector<std::uint8_t> chunk(432u * 151u);
  // The division drops a partial last chunk: 32920 chunks, leaving out 46208 bytes.
  const std::uint64_t chunks = kImageBytes / chunk.size();
  std::uint64_t seed = 0;
  for (auto _ : state) {
    for (std::uint64_t i = 0; i < chunks; ++i) {
      FillChunk(chunk.data(), chunk.size(), ++seed);
      if (pwrite(fd, chunk.data(), chunk.size(), off_t(i * chunk.size())) < 0) state.SkipWithError("pwrite");
    }
    for (std::uint64_t i = 0; i < chunks; ++i) {
      if (pread(fd, chunk.data(), chunk.size(), off_t(i * chunk.size())) < 0) state.SkipWithError("pread");
      benchmark::DoNotOptimize(chunk[0]);
    }
  }
  close(fd);
}

void LockUnlock(benchmark::State& state) {
  if (!RIPInitializeTileManager(BudgetPercent(), 0, 65536, 16, 0, BenchDirectory().c_str(), nullptr,
                                nullptr)) {
    state.SkipWithError("no tile manager");
    return;
  }
  {
    _rimage image{};
    image.type = kImageGray8;
    image.width = image.height = 256;
    image.planes = 1;
    image.bits_per_plane = 8;
    image.bytes_per_line = 256;
    image.data_size = 65536;
    image.clip_rect = RRECT{0, 255, 255, 0};
    rip::CreateImageTiles(image, rip::kStorageTiled, nullptr, 0);
    TILE& tile = image.tiles[0][0];
    // One lock and unlock before the loop keeps the cost of first use out of the timing.
    RIPLockTile(&tile);
    RIPUnlockTile(&tile);
    for (auto _ : state) {
      RIPLockTile(&tile);
      benchmark::DoNotOptimize(tile.data);
      RIPUnlockTile(&tile);
    }
    rip::FreeImageTiles(image);
  }
  RIPShutdownTileManager();
}

// The mutex is local to the call, so the lock is never contended.
void MutexPair(benchmark::State& state) {
  std::mutex mutex;
  for (auto _ : state) {
    mutex.lock();
    benchmark::ClobberMemory();
    mutex.unlock();
  }
}

void Register() {
  // The byte count is doubled because each iteration both writes and reads the image.
  rip_bench::RegisterPair("tiles write+read 2 GiB RGB, 256 MiB budget", 2.0, "pwrite+pread",
                          WriteAndReadTiles, WriteAndReadFile, std::int64_t(2 * kImageBytes));
  rip_bench::RegisterPair("tile lock+unlock, resident", 0, "mutex lock+unlock", LockUnlock, MutexPair);
}

const rip_bench::Registrar registrar(Register);

}  // namespace
