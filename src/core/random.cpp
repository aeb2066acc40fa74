#include "core/random.h"

namespace rip {
namespace {

// SplitMix64 seeds xorshift-style state well; its output alone passes for our use (dissolve
// and dither jitter), and it is one add and a few shifts a draw.
struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t Next() noexcept {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

constexpr std::uint64_t kDefaultSeed = 0x5DEECE66Dull;

thread_local SplitMix64 generator{kDefaultSeed};

}  // namespace

std::uint32_t NextRandom() noexcept { return static_cast<std::uint32_t>(generator.Next() >> 32); }

void SeedRandom(std::uint64_t seed) noexcept { generator.state = seed; }

}  // namespace rip
