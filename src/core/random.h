// The library's random draws: one small generator per thread, so that two threads never
// share its state and a test can repeat a sequence by seeding it.
#pragma once

#include <cstdint>

namespace rip {

// The next 32 random bits of the calling thread's generator.
std::uint32_t NextRandom() noexcept;

// Restarts the calling thread's generator from `seed`.
void SeedRandom(std::uint64_t seed) noexcept;

}  // namespace rip
