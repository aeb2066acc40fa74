/*
 * Times the library's memory copy and fill against memcpy and memset on one large and one very
 * small block. Register loops over the two sizes and registers a copy pair and a fill pair for
 * each; the bodies capture the size by value, since they run after the loop has ended. Each body
 * builds its own buffers before its timed loop, so allocation and first touch stay out of the
 * result.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

// 256 << 20 is 268435456, which still fits a signed 32-bit count.
constexpr int32_t kLargeBytes = 256 << 20;
constexpr int32_t kSmallBytes = 100;

struct Buffers {
  std::vector<unsigned char> source, destination;
  // Both vectors are written in full here, so their pages are already in memory when timing
  // begins.
  explicit Buffers(int32_t bytes) : source(bytes, 0x5A), destination(bytes, 0) {}
};

void Register() {
  static bool started = RIPInitialize() == 1;
  (void)started;
  for (int32_t bytes : {kLargeBytes, kSmallBytes}) {
    const std::string size = bytes == kLargeBytes ? "256 MiB" : "100 B";
    // The large block has a goal of 1.05; the small one passes 0.
    const double goal = bytes == kLargeBytes ? 1.05 : 0;
    rip_bench::RegisterPair(
        "copy " + size, goal, "memcpy",
        [bytes](benchmark::State& state) {
          Buffers b(bytes);
          for (auto _ : state) {
            RIPMemcpy(b.destination.data(), b.source.data(), bytes);
            benchmark::DoNotOptimize(b.destination.data());
            benchmark::ClobberMemory();
          }
        },
        [bytes](benchmark::State& state) {
          Buffers b(bytes);
          for (auto _ : state) {
            std::memcpy(b.destination.data(), b.source.data(), bytes);
            benchmark::DoNotOptimize(b.destination.data());
            benchmark::ClobberMemory();
          }
        },
        bytes);
    rip_bench::RegisterPair(
        "fill " + size, goal, "memset",
        [bytes](benchmark::State& state) {
          Buffers b(bytes);
          for (auto _ : state) {
            RIPMemset(b.destination.data(), 0x33, bytes);
            benchmark::DoNotOptimize(b.destination.data());
            benchmark::ClobberMemory();
          }
        },
        [bytes](benchmark::State& state) {
          Buffers b(bytes);
          for (auto _ : state) {
            std::memset(b.destination.data(), 0x33, bytes);
            benchmark::DoNotOptimize(b.destination.data());
            benchmark::ClobberMemory();
          }
        },
        bytes);
  }
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
