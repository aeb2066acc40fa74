// The 1-bit kernels against a bit-by-bit model of their seven operations, at every bit
// offset and for runs of 1 to 40 pixels, in both families and both forms.
#include <vector>

#include "rop_fixture.h"

namespace rip {
namespace {

using testing_rop::KernelTest;
using testing_rop::RandomBytes;

// Pixel 0 is the highest bit of the first byte. Pixel 10, for example, is in byte 1 at shift 7 - 2
// = 5.
int GetBit(const std::vector<std::uint8_t>& row, int i) { return (row[i / 8] >> (7 - i % 8)) & 1; }
void PutBit(std::vector<std::uint8_t>& row, int i, int v) {
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (i % 8));
  row[i / 8] = static_cast<std::uint8_t>(v ? row[i / 8] | mask : row[i / 8] & ~mask);
}

// The operation of each code on one bit; -1 leaves the bit, -2 is not supported.
int Model(int code, int d, int s) {
  switch (code) {
    case 0:
    case 17:
    case 18:
    case 30:
    case 31:
    case 32:
      return s;
    case 1:
    case 8:
    case 9:
    case 12:
    case 34:
      return d & s;
    case 2:
    case 7:
    case 11:
    case 28:
    case 33:
      return d | s;
    case 3:
    case 24:
    case 36:
      return d ^ s;
    case 4:
    case 25:
    case 26:
      // Both d and s are 0 or 1, so the logical not is a one-bit complement here.
      return d & !s;
    case 5:
      return !d;
    case 6:
      return !s;
    case 10:
    case 13:
    case 27:
      return -2;
    // Codes not listed above have a kernel, but that kernel must leave the destination alone.
    default:
      return -1;
  }
}

class BitKernels : public KernelTest {};

TEST_F(BitKernels, EveryCodeAtEveryOffsetChangesOnlyItsRun) {
  // Both lookups give tables indexed by the code. An entry exists for each code, but its function
  // pointers can be null.
  const RopRowKernelPair* rows = FindRopRowKernels(kImageBlackWhite1, 1);
  const RopSpanKernelPair* spans = FindRopSpanKernels(kImageBlackWhite1, 1);
  std::mt19937 rng(9);
  for (int code = 0; code < kRopCodeCount; ++code)
    for (int dst_offset = 0; dst_offset < 8; ++dst_offset)
      for (std::uint32_t count = 1; count <= 40; ++count) {
        // For a fixed destination offset the 40 counts take the source offset through all eight
        // values, so every pair of offsets occurs. Offset 1 with count 2 gives (3 + 2) % 8 = 5.
        const int src_offset = (dst_offset * 3 + static_cast<int>(count)) % 8;
        // The furthest pixel is bit 7 + 39 = 46, inside the sixth byte. The last two bytes lie
        // beyond every run and show a write that goes too far.
        const std::vector<std::uint8_t> before = RandomBytes(rng, 8), src = RandomBytes(rng, 8);
        std::vector<std::uint8_t> cov = RandomBytes(rng, 40);
        // Zeroing the even places guarantees skipped pixels in every covered run; with a count of
        // 1 nothing may change at all.
        for (std::size_t i = 0; i < cov.size(); i += 2) cov[i] = 0;
        ROPROWARGS args{};
        args.destination_bit_offset = dst_offset;
        args.source_bit_offset = src_offset;
        ROPSPANARGS span_args{};
        span_args.bit_offset = dst_offset;
        // A span has one colour for the whole run, so this bit stands in for the source bit of
        // each pixel in the model.
        const int white = static_cast<int>(count % 2);
        span_args.color.components.value = white ? 0x01000000u : 0;
        // Forms 0 and 1 are the row kernels and 2 and 3 the span kernels; the odd ones take
        // coverage.
        for (int form = 0; form < 4; ++form) {
          const bool span = form >= 2, cover = form % 2 == 1;
          std::vector<std::uint8_t> got = before, want = before;
          bool has_kernel = true;
          if (!span) {
            if (cover && rows[code].coverage)
              rows[code].coverage(args, count, got.data(), src.data(), cov.data());
            else if (!cover && rows[code].plain)
              rows[code].plain(args, count, got.data(), src.data());
            else
              has_kernel = false;
          } else {
            if (cover && spans[code].coverage)
              spans[code].coverage(span_args, count, got.data(), cov.data());
            else if (!cover && spans[code].solid)
              spans[code].solid(span_args, count, got.data());
            else
              has_kernel = false;
          }
          // In the span family kRopBrightness is expected to do what the model gives for
          // kRopNothing22.
          const int model_code = span && code == kRopBrightness ? kRopNothing22 : code;
          // Support depends on the code alone, so zeros serve for the bits. A missing kernel
          // passes only where the model says -2.
          ASSERT_EQ(has_kernel, Model(model_code, 0, 0) != -2) << code;
          if (!has_kernel) continue;
          for (std::uint32_t i = 0; i < count; ++i) {
            // Any coverage other than 0 applies the operation in full, since one bit cannot hold a
            // partial mix.
            if (cover && cov[i] == 0) continue;
            const int s = span ? white : GetBit(src, src_offset + static_cast<int>(i));
            const int r = Model(model_code, GetBit(before, dst_offset + static_cast<int>(i)), s);
            if (r >= 0) PutBit(want, dst_offset + static_cast<int>(i), r);
          }
          // The whole buffers are compared, so bits before and after the run must also be
          // unchanged.
          ASSERT_EQ(got, want) << "code " << code << " form " << form << " offset " << dst_offset << " count "
                               << count;
        }
      }
}

TEST_F(BitKernels, ACountOfZeroChangesNothing) {
  const RopRowKernelPair* rows = FindRopRowKernels(kImageBlackWhite1, 1);
  const RopSpanKernelPair* spans = FindRopSpanKernels(kImageBlackWhite1, 1);
  for (int offset = 0; offset < 8; ++offset) {
    // 0x5A has both set and clear bits, so a stray set, clear or inversion would be visible.
    std::vector<std::uint8_t> d(4, 0x5A);
    const std::vector<std::uint8_t> s(4, 0xFF), c(4, 255);
    ROPROWARGS args{};
    args.destination_bit_offset = offset;
    ROPSPANARGS span_args{};
    span_args.bit_offset = offset;
    span_args.color.components.value = 1;
    for (int code = 0; code < kRopCodeCount; ++code) {
      // The null checks are needed because some codes, such as 10, have no kernel in either form.
      if (rows[code].plain) rows[code].plain(args, 0, d.data(), s.data());
      if (rows[code].coverage) rows[code].coverage(args, 0, d.data(), s.data(), c.data());
      if (spans[code].solid) spans[code].solid(span_args, 0, d.data());
      if (spans[code].coverage) spans[code].coverage(span_args, 0, d.data(), c.data());
    }
    EXPECT_EQ(d, std::vector<std::uint8_t>(4, 0x5A));
  }
}

}  // namespace
}  // namespace rip
