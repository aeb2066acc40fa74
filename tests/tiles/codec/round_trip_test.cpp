// Every type, predictor and method: predict, encode, decode and undo the predictor, and the
// block comes back byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/allocation.h"
#include "support/library_start.h"
#include "tiles/codec.h"

namespace rip {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every type is run with every method, also where the automatic choice would never pair them.
constexpr std::int32_t kTypes[] = {kImageRgb24,    kImageCmyk32,  kImageGray8,           kImageBlackWhite1,
                                   kImagePaletted, kImageLab24,   kImageRgb48,           kImageCmyk64,
                                   kImageGray16,   kImageFloat32, kImagePalettedShared8, kImageValue32,
                                   kImageSoftMask8};
// The bare 9 has no name here. Whatever the codec makes of it, the block must still come back.
constexpr std::uint16_t kPredictors[] = {kPredictorNone, kPredictorHorizontal, kPredictorVertical,
                                         kPredictorCombined, 9};
// The solid method is left out because it can only be decoded; the encoder refuses it.
constexpr std::uint16_t kMethods[] = {kCompressionStored, kCompressionLzw, kCompressionPackedResiduals};

// The two swing patterns aim at the most negative residual, which has no positive counterpart of
// the same width.
enum class Pattern { kNoise, kGradient, kSolid, kByteSwing, kWordSwing };

struct Shape {
  std::int32_t row_bytes, rows;
};

// The same pattern, shape and seed give the same bytes, so a failing combination can be repeated.
// Size is always whole rows, which matters because the combined predictor clears any bytes after
// the last one.
Bytes MakeBlock(Pattern pattern, Shape shape, std::uint32_t seed) {
  const std::size_t size = static_cast<std::size_t>(shape.row_bytes) * shape.rows;
  Bytes block(size);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t x = i % shape.row_bytes, y = i / shape.row_bytes;
    switch (pattern) {
      case Pattern::kNoise:
        block[i] = static_cast<std::uint8_t>(random());
        break;
      case Pattern::kGradient:
        // A slope along and down the block, three interleaved channels 40 apart and a jitter of 0
        // to 2. Without the jitter the first row would begin 0, 43, 86, 9. Large sums wrap in the
        // cast.
        block[i] = static_cast<std::uint8_t>(x * 3 + y * 5 + (i % 3) * 40 + random() % 3);
        break;
      case Pattern::kSolid:
        block[i] = static_cast<std::uint8_t>(0xA7);
        break;
      case Pattern::kByteSwing:  // neighbours 128 apart: residuals of -128
        // The sum of x and y makes a checkerboard, so neighbours differ by 128 down the columns as
        // well as along the rows. 128 and -128 are the same byte, 0x80.
        block[i] = static_cast<std::uint8_t>(((x + y) & 1) ? 0x80 : 0x00);
        break;
      case Pattern::kWordSwing:  // 16-bit neighbours 0x8000 apart
        // Only odd bytes, the high halves of little-endian samples, are ever set. The first row
        // begins 00 00 00 80, which is 0 followed by 0x8000, and the next row has the two swapped.
        block[i] = static_cast<std::uint8_t>((x % 2 == 1 && ((x / 2 + y) & 1)) ? 0x80 : 0x00);
        break;
    }
  }
  return block;
}

// Ties the context to a scope so it is released however the test ends. It must not be copied,
// since both copies would destroy the same context.
struct Context {
  CompressionContext* context = CreateCompressionContext();
  ~Context() { DestroyCompressionContext(context); }
};

// Runs one block through the whole road; empty when it came back intact, else what differed.
std::string RoundTrip(CompressionContext& context, const Bytes& pixels, Shape shape, std::int32_t type,
                      std::uint16_t predictor, std::uint16_t method) {
  const auto size = static_cast<std::int32_t>(pixels.size());
  Bytes block = pixels;
  // The codec may put another predictor here, such as none for 1-bit images. The undo has to use
  // this value and not the one requested.
  std::uint16_t used = predictor;
  // The method it recommends is ignored, because the caller says which one to test.
  PredictAndChooseMethod(block.data(), shape.row_bytes, type, size, nullptr, &used);
  // Sized by the codec's own upper bound, since noise can grow when it is coded.
  Bytes payload(EncodedBytesBound(size));
  std::int32_t payload_bytes =
      EncodeBlock(context, payload.data(), payload.size(), block.data(), size, method, type);
  // For stored data -1 is the normal answer and not a failure. The copy is checked directly, and
  // the decoder is then told the plain size.
  if (method == kCompressionStored) {
    if (payload_bytes != -1) return "stored data answered a size";
    if (std::memcmp(payload.data(), block.data(), block.size()) != 0) return "stored data not copied";
    payload_bytes = size;
  }
  // Of the shapes used, 13 by 5 gives 65 bytes and 7 by 1 gives 7, so both are odd. Every other
  // refusal is reported.
  if (payload_bytes < 0) {
    // Only the 16-bit packer of a block with a lone byte may refuse.
    return method == kCompressionPackedResiduals && size % 2 ? "" : "encoder refused";
  }
  // Filled with a marker, so bytes the decoder never wrote are unlikely to pass as pixels.
  Bytes out(pixels.size(), 0xCD);
  if (DecodeBlock(context, out.data(), payload.data(), payload_bytes, size, type, shape.row_bytes, method) <
      0) {
    return "decoder failed";
  }
  // Decoding yields residuals only. Undoing the predictor comes last, the reverse of the order in
  // which the block was coded.
  UnpredictBlock(out.data(), shape.row_bytes, type, size, used);
  return out == pixels ? "" : "bytes differ";
}

using CodecRoundTrip = rip::test::StartedTest;

// Four shapes, five patterns, 13 types, five predictors and three methods make 3900 runs. They all
// share one context, so anything a run leaves behind in it must not spoil the next.
TEST_F(CodecRoundTrip, EveryTypePredictorMethodAndPattern) {
  Context c;
  // Rows of 13 and 7 bytes hold no whole number of pixels for the wider types, and the single row
  // has no neighbour to predict from.
  const Shape shapes[] = {{96, 11}, {13, 5}, {4096, 5}, {7, 1}};
  for (Shape shape : shapes) {
    for (Pattern pattern :
         {Pattern::kNoise, Pattern::kGradient, Pattern::kSolid, Pattern::kByteSwing, Pattern::kWordSwing}) {
      const Bytes pixels = MakeBlock(pattern, shape, static_cast<std::uint32_t>(shape.row_bytes));
      for (std::int32_t type : kTypes) {
        for (std::uint16_t predictor : kPredictors) {
          for (std::uint16_t method : kMethods) {
            EXPECT_EQ(RoundTrip(*c.context, pixels, shape, type, predictor, method), "")
                << "type " << type << " predictor " << predictor << " method " << method << " pattern "
                << static_cast<int>(pattern) << " shape " << shape.row_bytes << "x" << shape.rows;
          }
        }
      }
    }
  }
}

// The exported calls take a depth in bits where the inner ones take an image type, and they
// predict and unpredict by themselves. One call each way must therefore restore the pixels.
TEST_F(CodecRoundTrip, ExportsRoundTripEveryDepth) {
  COMPRESSIONCONTEXT* context = RIPCompressionInit();
  ASSERT_NE(context, nullptr);
  // 384 bytes divide evenly into pixels at each depth tried: 128 at 24 bits, 64 at 48 bits, 48 at
  // 64 bits.
  const Shape shape{384, 20};
  for (std::int32_t bits : {1, 8, 16, 24, 32, 48, 64}) {
    for (Pattern pattern : {Pattern::kNoise, Pattern::kGradient, Pattern::kWordSwing}) {
      const Bytes pixels = MakeBlock(pattern, shape, 3);
      for (std::uint16_t predictor : kPredictors) {
        for (COMPRESSIONMETHOD method : {kCompressionLzw, kCompressionPackedResiduals}) {
          SCOPED_TRACE(::testing::Message()
                       << "bits " << bits << " predictor " << predictor << " method " << method);
          // A fresh copy each time, because compressing may leave residuals in the caller's block.
          Bytes block = pixels, payload(EncodedBytesBound(static_cast<std::int32_t>(block.size())));
          const std::int32_t n = RIPCompress(context, payload.data(), block.data(), shape.row_bytes, bits,
                                             static_cast<std::int32_t>(block.size()),
                                             static_cast<COMPRESSIONPREDICTOR>(predictor), method);
          // Stops the test here, as a refusal would otherwise be passed to the decoder as a
          // payload size.
          ASSERT_GT(n, 0);
          Bytes out(block.size());
          // The decoder reports success as 1. It is given the same predictor as the encoder, since
          // nothing in this call's payload is relied on to name it.
          ASSERT_EQ(RIPDecompress(context, out.data(), payload.data(), shape.row_bytes, bits, n,
                                  static_cast<std::int32_t>(out.size()),
                                  static_cast<COMPRESSIONPREDICTOR>(predictor), method),
                    1);
          EXPECT_EQ(out, pixels);
        }
      }
    }
  }
  RIPCompressionTerm(context);
}

using CodecExports = rip::test::StartedTest;

// Refusals answer -1 in both directions, the same value the encoder gives for a stored block it
// did copy.
TEST_F(CodecExports, RefusalsAndTheStoredMethod) {
  COMPRESSIONCONTEXT* context = RIPCompressionInit();
  ASSERT_NE(context, nullptr);
  Bytes block = MakeBlock(Pattern::kGradient, {48, 4}, 1), payload(EncodedBytesBound(192));
  const Bytes pixels = block;
  // A depth outside the table: nothing happens to the block.
  EXPECT_EQ(
      RIPCompress(context, payload.data(), block.data(), 48, 12, 192, kPredictorCombined, kCompressionLzw),
      -1);
  // The combined predictor was requested, so an unchanged block proves that the depth is checked
  // before any prediction.
  EXPECT_EQ(block, pixels);
  EXPECT_EQ(RIPCompress(nullptr, payload.data(), block.data(), 48, 24, 192, kPredictorNone, kCompressionLzw),
            -1);
  EXPECT_EQ(
      RIPDecompress(nullptr, block.data(), payload.data(), 48, 24, 10, 192, kPredictorNone, kCompressionLzw),
      -1);
  EXPECT_EQ(
      RIPDecompress(context, block.data(), payload.data(), 48, 12, 10, 192, kPredictorNone, kCompressionLzw),
      -1);
  // The stored method copies the block and answers -1: stored data has no coded size.
  EXPECT_EQ(
      RIPCompress(context, payload.data(), block.data(), 48, 24, 192, kPredictorNone, kCompressionStored),
      -1);
  // Comparing with the saved pixels is valid because the calls before this one either were refused
  // or used no predictor.
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), payload.begin()));
  // Method 0 and the decode-only solid method code nothing.
  for (COMPRESSIONMETHOD method : {kCompressionNone, kCompressionSolid, static_cast<COMPRESSIONMETHOD>(3)}) {
    EXPECT_EQ(RIPCompress(context, payload.data(), block.data(), 48, 24, 192, kPredictorNone, method), -1);
  }
  RIPCompressionTerm(context);
  // Ending a null context is allowed and does nothing the test can notice.
  RIPCompressionTerm(nullptr);
}

// A failed allocation must cost only the call that needed it. The same context is used throughout
// to show that it recovers once memory is back.
TEST_F(CodecExports, RunningOutOfMemory) {
  // The context itself, then its code table.
  for (std::int64_t allowed : {0, 1}) {
    // The number is how many allocations still succeed: with 0 the first one fails, with 1 the
    // second.
    testing::FailAllocationsAfter(allowed);
    EXPECT_EQ(RIPCompressionInit(), nullptr) << allowed;
    testing::StopFailingAllocations();
  }
  COMPRESSIONCONTEXT* context = RIPCompressionInit();
  ASSERT_NE(context, nullptr);
  const Bytes pixels = MakeBlock(Pattern::kGradient, {48, 4}, 1);
  Bytes block = pixels, payload(EncodedBytesBound(192)), out(192);
  // LZW's tables come on first use; without them LZW fails and packing still works.
  testing::FailAllocationsAfter(0);
  // Creating the context succeeded, so this failure comes from the tables LZW allocates later.
  EXPECT_EQ(RIPCompress(context, payload.data(), block.data(), 48, 24, 192, kPredictorNone, kCompressionLzw),
            -1);
  block = pixels;
  // Still with every allocation failing: packing and unpacking must both manage with what the
  // context already holds.
  const std::int32_t n = RIPCompress(context, payload.data(), block.data(), 48, 24, 192, kPredictorNone,
                                     kCompressionPackedResiduals);
  EXPECT_GT(n, 0);
  EXPECT_EQ(RIPDecompress(context, out.data(), payload.data(), 48, 24, n, 192, kPredictorNone,
                          kCompressionPackedResiduals),
            1);
  EXPECT_EQ(out, pixels);
  testing::StopFailingAllocations();
  block = pixels;
  // The earlier failure must not stick: with memory available the same context now builds its
  // tables and codes the block.
  const std::int32_t lzw_bytes =
      RIPCompress(context, payload.data(), block.data(), 48, 24, 192, kPredictorNone, kCompressionLzw);
  ASSERT_GT(lzw_bytes, 0);
  // The encoder has just worked, and decoding still fails without memory, so the decoder allocates
  // something of its own on first use.
  testing::FailAllocationsAfter(0);
  EXPECT_EQ(RIPDecompress(context, out.data(), payload.data(), 48, 24, lzw_bytes, 192, kPredictorNone,
                          kCompressionLzw),
            -1);
  testing::StopFailingAllocations();
  // The same payload decodes on a second try, so the failed attempt left the context usable.
  EXPECT_EQ(RIPDecompress(context, out.data(), payload.data(), 48, 24, lzw_bytes, 192, kPredictorNone,
                          kCompressionLzw),
            1);
  EXPECT_EQ(out, pixels);
  RIPCompressionTerm(context);
}

// A solid payload decodes straight to pixels. Undoing the combined predictor on top would add
// neighbours together, turning 10, 20, 30, 10, 20, 30 into 10, 20, 30, 20, 40, 60.
TEST_F(CodecExports, SolidPayloadIgnoresThePredictor) {
  COMPRESSIONCONTEXT* context = RIPCompressionInit();
  ASSERT_NE(context, nullptr);
  CLR_COLORSPEC spec{};
  spec.model = kColorModelRgb;
  spec.format = kColorSpecFormat;
  spec.components.bytes[0] = 10, spec.components.bytes[1] = 20, spec.components.bytes[2] = 30;
  Bytes expected;
  // 32 pixels of three bytes are 96 bytes, four rows of the 24 bytes passed below.
  for (int i = 0; i < 32; ++i) expected.insert(expected.end(), {10, 20, 30});
  Bytes out(expected.size());
  EXPECT_EQ(
      RIPDecompress(context, out.data(), reinterpret_cast<const std::uint8_t*>(&spec), 24, 24, sizeof spec,
                    static_cast<std::int32_t>(out.size()), kPredictorCombined, kCompressionSolid),
      1);
  EXPECT_EQ(out, expected);
  RIPCompressionTerm(context);
}

TEST_F(CodecExports, ContextsOnSeveralThreadsAgreeWithOne) {
  // Each thread has its own context; the coders share nothing else that changes.
  const Shape shape{384, 40};
  // Returns 40 payloads in a fixed order, 20 rounds for each method, so two runs with one seed can
  // be compared entry by entry. The context is created and ended inside, on the thread that uses
  // it.
  auto compress_all = [&](std::uint32_t seed) {
    COMPRESSIONCONTEXT* context = RIPCompressionInit();
    std::vector<Bytes> payloads;
    for (COMPRESSIONMETHOD method : {kCompressionLzw, kCompressionPackedResiduals}) {
      for (int round = 0; round < 20; ++round) {
        Bytes block = MakeBlock(Pattern::kGradient, shape, seed + round),
              payload(EncodedBytesBound(384 * 40));
        const Bytes pixels = block;
        const std::int32_t n =
            RIPCompress(context, payload.data(), block.data(), 384, 24, 384 * 40, kPredictorCombined, method);
        // Cut to the coded length, so unused room at the end does not enter the comparison. A
        // refused block leaves an empty payload.
        payload.resize(n > 0 ? n : 0);
        Bytes out(pixels.size());
        if (RIPDecompress(context, out.data(), payload.data(), 384, 24, n, 384 * 40, kPredictorCombined,
                          method) != 1 ||
            out != pixels) {
          // An empty payload marks a failed round. It is still appended, which keeps the later
          // entries at their places.
          payload.clear();
        }
        payloads.push_back(payload);
      }
    }
    RIPCompressionTerm(context);
    return payloads;
  };
  constexpr int kThreads = 4;
  // Sized before the threads start. Each one assigns only its own element, so no lock is needed
  // and the vector never moves.
  std::vector<std::vector<Bytes>> threaded(kThreads);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it. Seeds lie 100 apart and a
  // thread uses 20 of them, so no two threads code the same block.
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { threaded[t] = compress_all(100 * t); });
  // The results may be read only after all threads have finished.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<Bytes> alone = compress_all(100 * t);
    // Needed beside the comparison below, since two runs that failed alike would compare equal.
    for (const Bytes& payload : alone) EXPECT_FALSE(payload.empty());
    EXPECT_EQ(threaded[t], alone) << t;
  }
}

}  // namespace
}  // namespace rip
