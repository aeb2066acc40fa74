// The dispatch records: the feature word puts the record of its level in force, and no record
// below AVX2 holds code built for AVX2 (a processor without it would fault on the first call).
#include <gtest/gtest.h>

#include <vector>

#include "color/byte_rows.h"
#include "core/cpu_features.h"
#include "platform/processor.h"
#include "platform/simd/simd_kernels.h"
#include "rop/byte_run_table.h"

namespace rip {
namespace {

class SimdRecords : public ::testing::Test {
 protected:
  void TearDown() override { SetCpuFeatureFlags(DetectCpuFeatures(MachineCpuProbe())); }
};

TEST_F(SimdRecords, TheFeatureWordPutsTheRecordOfItsLevelInForce) {
  const std::uint32_t machine = DetectCpuFeatures(MachineCpuProbe());
  const SimdLevel widest = ProcessorHasAvx2() ? SimdLevel::kAvx2 : SimdLevel::kSse2;
  const struct {
    std::uint32_t word;
    SimdLevel level;
  } cases[] = {
      {machine, widest},
      {machine & ~kCpuSse2, SimdLevel::kPlain},
      {kCpuNoFeatures, SimdLevel::kPlain},
      {machine, widest},  // back again after the plain word
  };
  for (const auto& c : cases) {
    SetCpuFeatureFlags(c.word);
    EXPECT_EQ(ActiveSimdLevel(), c.level) << c.word;
    EXPECT_EQ(&ActiveSimd(), &SimdKernelsFor(c.level)) << c.word;
  }
  EXPECT_EQ(&SimdKernelsFor(SimdLevel::kPlain), &kPlainSimdKernels);
}

// Each part of a record, in the record's order.
std::vector<const void*> Parts(const SimdKernels& r) {
  return {r.color_rows, r.byte_rows, r.ordered_bits, r.byte_runs, r.resample_lanes, r.nearest, r.reversal};
}

TEST_F(SimdRecords, NoRecordBelowAvx2HoldsCodeBuiltForAvx2) {
  const SimdKernels& avx2 = SimdKernelsFor(SimdLevel::kAvx2);
  EXPECT_EQ(avx2.level, SimdLevel::kAvx2);
  for (SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2}) {
    const SimdKernels& record = SimdKernelsFor(level);
    EXPECT_EQ(record.level, level);
    const std::vector<const void*> parts = Parts(record), wide = Parts(avx2);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_NE(parts[i], wide[i]) << "part " << i << " of level " << int(level);
    }
  }
  // The plain record holds the single-value references of the others.
  EXPECT_EQ(kPlainSimdKernels.byte_runs, &kPlainByteRuns);
  EXPECT_EQ(kPlainSimdKernels.byte_rows, &kPlainByteRows);
  EXPECT_EQ(kPlainSimdKernels.resample_lanes, nullptr);
}

}  // namespace
}  // namespace rip
