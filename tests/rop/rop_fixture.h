// What the kernel tests share: the tables built, the machine's feature word in force (or
// the word without SSE2, which sends every kernel to its single-value path), random rows,
// and the division table written out from its definition.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/cpu_features.h"
#include "core/random.h"
#include "core/tables.h"
#include "rop/kernel_types.h"

namespace rip::testing_rop {

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BuildDivide255Tables());
    SetCpuFeatureFlags(MachineFlags());
  }
  void TearDown() override { SetCpuFeatureFlags(MachineFlags()); }
  static std::uint32_t MachineFlags() { return DetectCpuFeatures(MachineCpuProbe()); }
  static void UsePlainPath() { SetCpuFeatureFlags(MachineFlags() & ~kCpuSse2); }
  static void UseVectorPath() { SetCpuFeatureFlags(MachineFlags()); }
};

inline std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

// The division table by its four steps, apart from the library's.
inline int ModelDiv255(int x) {
  std::uint32_t y = x > 32512 ? x - 1 : x;
  y &= 0xFFFF;
  const std::uint32_t a = (((y >> 8) + y + 1) >> 8) & 0xFF;
  const std::uint32_t u = (x + a) & 0xFFFF;
  return static_cast<int>(((u >> 8) + u + 1) >> 8);
}

inline ROPROWARGS RowArgs(int channels) {
  ROPROWARGS args{};
  args.source_step = args.destination_step = args.channel_count = channels;
  return args;
}

inline ROPSPANARGS SpanArgs(const std::uint8_t* colour, int bytes) {
  ROPSPANARGS args{};
  for (int k = 0; k < bytes && k < 4; ++k) args.color.components.bytes[k] = colour[k];
  args.bytes_per_pixel = bytes;
  return args;
}

}  // namespace rip::testing_rop
