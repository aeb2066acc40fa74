// The bit-row functions against a bit-by-bit model, at every bit offset; the bits outside
// the run must keep their values.
#include "core/bit_row.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace rip {
namespace {

// Bit 0 is the top bit of byte 0. For i = 10 this reads byte 1 and shifts by 7 - 2 = 5, which
// picks the bit 0x20.
int GetBit(const std::vector<std::uint8_t>& row, int i) { return (row[i / 8] >> (7 - i % 8)) & 1; }
void PutBit(std::vector<std::uint8_t>& row, int i, int v) {
  // Uses the same numbering as GetBit: for i = 10 the mask is 0x80 >> 2 = 0x20.
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (i % 8));
  row[i / 8] = static_cast<std::uint8_t>(v ? row[i / 8] | mask : row[i / 8] & ~mask);
}

std::vector<std::uint8_t> Random(std::mt19937& rng, int n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

TEST(BitRow, CopyMovesExactlyTheRunBetweenAnyOffsets) {
  std::mt19937 rng(1);
  for (int src_offset = 0; src_offset < 8; ++src_offset)
    for (int dst_offset = 0; dst_offset < 16; ++dst_offset)
      for (std::uint32_t count = 0; count <= 40; ++count) {
        // Eight bytes hold 64 bits and the longest run ends at bit 15 + 40 = 55, so at least nine
        // random bits always follow the run and reveal a write past its end.
        const std::vector<std::uint8_t> src = Random(rng, 8), before = Random(rng, 8);
        std::vector<std::uint8_t> got = before, want = before;
        CopyBitRow(got.data(), dst_offset, src.data(), src_offset, count);
        // Only bits of the run change in the model; a count of 0 must leave the row as it was.
        for (std::uint32_t i = 0; i < count; ++i) PutBit(want, dst_offset + i, GetBit(src, src_offset + i));
        ASSERT_EQ(got, want) << src_offset << " " << dst_offset << " " << count;
      }
}

TEST(BitRow, SetRunAndSetFromBytesTouchOnlyTheirBits) {
  std::mt19937 rng(2);
  for (int offset = 0; offset < 16; ++offset)
    for (std::uint32_t count = 0; count <= 40; ++count)
      for (bool value : {false, true}) {
        const std::vector<std::uint8_t> before = Random(rng, 8), bytes = Random(rng, 40);
        std::vector<std::uint8_t> run = before, from_bytes = before, want_run = before, want_bytes = before;
        std::vector<std::uint8_t> sparse = bytes;
        // Every third byte becomes 0, starting with the first, so each row of bytes mixes
        // positions to set with positions to skip.
        for (std::size_t i = 0; i < sparse.size(); i += 3) sparse[i] = 0;
        SetBitRun(run.data(), offset, count, value);
        SetBitsFromBytes(from_bytes.data(), offset, sparse.data(), count, value);
        for (std::uint32_t i = 0; i < count; ++i) {
          PutBit(want_run, offset + i, value);
          // A zero byte leaves the target bit alone rather than clearing it. With value false, the
          // nonzero bytes are the ones that clear.
          if (sparse[i]) PutBit(want_bytes, offset + i, value);
        }
        ASSERT_EQ(run, want_run) << offset << " " << count;
        ASSERT_EQ(from_bytes, want_bytes) << offset << " " << count;
      }
}

}  // namespace
}  // namespace rip
