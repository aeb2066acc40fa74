// A host compresses blocks of its own through the shared library, keeping method and
// predictor itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rip/rip.h"

namespace {

// The library started for each test, as a host starts it.
class PublicCompression : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RIPInitialize(), 1u); }
  void TearDown() override { RIPShutdown(); }
};

TEST_F(PublicCompression, AHostBlockComesBack) {
  COMPRESSIONCONTEXT* context = RIPCompressionInit();
  ASSERT_NE(context, nullptr);
  const int32_t row_bytes = 4 * 50, size = row_bytes * 30;
  std::vector<uint8_t> pixels(size);
  for (int32_t i = 0; i < size; ++i) pixels[i] = static_cast<uint8_t>(i / row_bytes * 3 + i % row_bytes);
  for (COMPRESSIONMETHOD method : {kCompressionLzw, kCompressionPackedResiduals}) {
    std::vector<uint8_t> block = pixels, payload(size * 3 / 2 + size / 1024 + 16), out(size);
    const int32_t n =
        RIPCompress(context, payload.data(), block.data(), row_bytes, 32, size, kPredictorCombined, method);
    ASSERT_GT(n, 0);
    EXPECT_LT(n, size / 2);  // smooth CMYK packs well either way
    ASSERT_EQ(RIPDecompress(context, out.data(), payload.data(), row_bytes, 32, n, size, kPredictorCombined,
                            method),
              1);
    EXPECT_EQ(out, pixels);
  }
  RIPCompressionTerm(context);
}

}  // namespace
