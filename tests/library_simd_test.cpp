// The dispatch records: the feature word puts the record of its level in force, and no record
// below AVX2 holds code built for AVX2 (a processor without it would fault on the first call).
#include <gtest/gtest.h>

#include "blit/nearest_gather.h"
#include "color/byte_rows.h"
#include "color/simd/ordered_bit_chunks.h"
#include "core/cpu_features.h"
#include "platform/processor.h"
#include "platform/simd/simd_kernels.h"
#include "resample/resample_lane_table.h"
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

TEST_F(SimdRecords, EachRecordHoldsTheTablesOfItsOwnLevel) {
  const SimdKernels& plain = SimdKernelsFor(SimdLevel::kPlain);
  EXPECT_EQ(plain.level, SimdLevel::kPlain);
  EXPECT_EQ(plain.color_rows, &kBaseColorRowLoops);
  EXPECT_EQ(plain.byte_rows, &kPlainByteRows);
  EXPECT_EQ(plain.ordered_bits, &kPlainOrderedBitChunks);
  EXPECT_EQ(plain.byte_runs, &kPlainByteRuns);
  EXPECT_EQ(plain.resample_lanes, nullptr);
  EXPECT_EQ(plain.nearest, &kPlainNearestKernels);

  const SimdKernels& sse2 = SimdKernelsFor(SimdLevel::kSse2);
  EXPECT_EQ(sse2.level, SimdLevel::kSse2);
  EXPECT_EQ(sse2.color_rows, &kBaseColorRowLoops);
  EXPECT_EQ(sse2.byte_rows, &kPlainByteRows);
  EXPECT_EQ(sse2.ordered_bits, &kPlainOrderedBitChunks);
  EXPECT_EQ(sse2.byte_runs, &kSse2ByteRuns);
  EXPECT_EQ(sse2.resample_lanes, &kResampleLanesSse2);
  EXPECT_EQ(sse2.nearest, &kPlainNearestKernels);

  const SimdKernels& avx2 = SimdKernelsFor(SimdLevel::kAvx2);
  EXPECT_EQ(avx2.level, SimdLevel::kAvx2);
  EXPECT_EQ(avx2.color_rows, &kAvx2ColorRowLoops);
  EXPECT_EQ(avx2.byte_rows, &kAvx2ByteRows);
  EXPECT_EQ(avx2.ordered_bits, &kAvx2OrderedBitChunks);
  EXPECT_EQ(avx2.byte_runs, &kAvx2ByteRuns);
  EXPECT_EQ(avx2.resample_lanes, &kResampleLanesAvx2);
  EXPECT_EQ(avx2.nearest, &kAvx2NearestKernels);
}

}  // namespace
}  // namespace rip
