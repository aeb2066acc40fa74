// The decoders trust nothing: a payload that is cut short, names codes it never defined or
// gives the wrong number of bytes fails, and no byte beyond the destination is touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tiles/codec.h"

namespace rip {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Codes of chosen widths, least significant bit first.
Bytes Codes(const std::vector<std::pair<std::uint32_t, int>>& codes) {
  // Bit b of a code lands in bit position % 8 of byte position / 8, so 9-bit codes straddle bytes
  // and unused bits of the last byte stay zero. 256 then 'a' (0x61) starts 0x00, 0xC3: bit 8 of
  // 256 opens the second byte and the low seven bits of 'a' fill the rest.
  Bytes out;
  std::size_t position = 0;
  for (auto [code, width] : codes) {
    for (int b = 0; b < width; ++b, ++position) {
      if (position / 8 >= out.size()) out.push_back(0);
      if ((code >> b) & 1) out[position / 8] |= static_cast<std::uint8_t>(1u << (position % 8));
    }
  }
  return out;
}

// Decode makes a new one for each call, so a stream that failed leaves nothing behind for the next
// case.
struct Context {
  CompressionContext* context = CreateCompressionContext();
  ~Context() { DestroyCompressionContext(context); }
};

constexpr std::uint8_t kGuard = 0xEE;
constexpr std::size_t kGuardBytes = 64;

// Decodes into a destination of `dst_size` bytes followed by guard bytes; the answer, and
// whether the guard survived.
std::int32_t Decode(const Bytes& payload, std::int32_t dst_size, std::uint16_t method, std::int32_t type,
                    bool& guard_intact) {
  Context c;
  Bytes dst(dst_size + kGuardBytes, kGuard);
  // dst_size goes in twice, as the byte count to produce and as the row length: the block is a
  // single row.
  const std::int32_t answer =
      DecodeBlock(c.context, dst.data(), payload.data(), static_cast<std::int32_t>(payload.size()), dst_size,
                  type, dst_size, method);
  guard_intact = true;
  // One changed guard byte makes the answer false for good, since each step keeps the earlier
  // result.
  for (std::size_t i = dst_size; i < dst.size(); ++i) guard_intact = guard_intact && dst[i] == kGuard;
  return answer;
}

TEST(CodecDecoderBounds, CorruptLzwStreams) {
  struct Case {
    const char* name;
    Bytes stream;
    std::int32_t dst_size;
    bool good;
  };
  // After a clear, the first code defines nothing and each later one defines the next string from
  // 258 up. So 'a', 'b', 258 gives "a", "b", "ab", four bytes. 258 straight after 'a' names the
  // string being defined, "aa", which makes three bytes, while 260 there has no meaning. In the
  // last case {1, 2} is the low two bits of 257.
  const Case cases[] = {
      {"well formed", Codes({{256, 9}, {'a', 9}, {'b', 9}, {258, 9}, {257, 9}}), 4, true},
      {"no clear first", Codes({{'a', 9}, {'b', 9}, {257, 9}}), 2, false},
      {"no end code", Codes({{256, 9}, {'a', 9}, {'b', 9}}), 2, false},
      {"end after a clear", Codes({{256, 9}, {257, 9}}), 1, false},
      {"code above the next free one", Codes({{256, 9}, {'a', 9}, {260, 9}, {257, 9}}), 3, false},
      {"the next free code itself", Codes({{256, 9}, {'a', 9}, {258, 9}, {257, 9}}), 3, true},
      {"a string code right after a clear", Codes({{256, 9}, {258, 9}, {257, 9}}), 2, false},
      {"more bytes than the destination", Codes({{256, 9}, {'a', 9}, {258, 9}, {257, 9}}), 2, false},
      {"fewer bytes than the destination", Codes({{256, 9}, {'a', 9}, {257, 9}}), 2, false},
      {"cut inside the end code", Codes({{256, 9}, {'a', 9}, {1, 2}}), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool guard_intact = false;
    EXPECT_EQ(Decode(c.stream, c.dst_size, kCompressionLzw, kImageGray8, guard_intact), c.good ? 1 : -1);
    EXPECT_TRUE(guard_intact);
  }
}

TEST(CodecDecoderBounds, LzwWidthStopsAtTwelveBits) {
  // A stream that never clears: once every code up to 4094 is defined, codes stay 12 bits
  // wide and no new one is made.
  std::vector<std::pair<std::uint32_t, int>> codes{{256, 9}, {'x', 9}};
  int width = 9;
  std::int32_t bytes = 1;
  // `next` is the code the reader defines on taking this 'x'. Defining 510 makes next + 1 equal
  // 511, so the following code is 10 bits wide; 1022 and 2046 widen it to 11 and 12. From 4095 on,
  // the remaining codes define nothing but still yield a byte each.
  for (std::uint32_t next = 258; next < 4200; ++next) {
    codes.push_back({'x', width});
    ++bytes;
    if (next < 4095 && next + 1 == (1u << width) - 1 && width < 12) ++width;
  }
  codes.push_back({257, 12});
  bool guard_intact = false;
  EXPECT_EQ(Decode(Codes(codes), bytes, kCompressionLzw, kImageGray8, guard_intact), 1);
  // 4095 is never defined, so naming it fails.
  codes.back() = {4095, 12};
  codes.push_back({257, 12});
  // Taken as the next free code, 4095 would stand for "xx", hence two bytes more: the size would
  // fit, and only the undefined code can cause the failure.
  EXPECT_EQ(Decode(Codes(codes), bytes + 2, kCompressionLzw, kImageGray8, guard_intact), -1);
  EXPECT_TRUE(guard_intact);
}

TEST(CodecDecoderBounds, PackedResidualsSolidAndStored) {
  struct Case {
    const char* name;
    Bytes payload;
    std::int32_t dst_size;
    std::uint16_t method;
    std::int32_t type;
    // Kept as the raw number because success has two forms here: 1, and 0 for a solid block.
    std::int32_t answer;
  };
  // An 8-bit header holds the count less one in its low five bits and the width code above. 0x1F
  // is 32 zeros, one too many for 31 bytes; 0xE3 announces four values of eight bits, but one byte
  // follows. The 16-bit header splits four and four: 0xFF promises 16 values of 16 bits, 32 bytes,
  // and two follow.
  const Case cases[] = {
      {"packed, exact", {0x1F, 0x00}, 32, kCompressionPackedResiduals, kImageGray8, 1},
      {"packed, group past the count", {0x1F, 0x00}, 31, kCompressionPackedResiduals, kImageGray8, -1},
      {"packed, values cut short", {0xE3, 0x01}, 4, kCompressionPackedResiduals, kImageGray8, -1},
      {"packed, empty", {}, 4, kCompressionPackedResiduals, kImageGray8, -1},
      {"packed 16-bit, odd destination", {0x0F}, 33, kCompressionPackedResiduals, kImageGray16, -1},
      {"packed 16-bit, cut short", {0xFF, 0xFF, 0xFF}, 32, kCompressionPackedResiduals, kImageGray16, -1},
      {"solid, short colour", Bytes(11, 0), 16, kCompressionSolid, kImageGray8, -1},
      {"solid, 16-bit CMYK", Bytes(12, 0), 16, kCompressionSolid, kImageCmyk64, -1},
      {"solid, float", Bytes(12, 0), 16, kCompressionSolid, kImageFloat32, -1},
      {"solid, grey", Bytes(12, 0), 16, kCompressionSolid, kImageGray8, 0},
      {"stored, short", Bytes(15, 1), 16, kCompressionStored, kImageGray8, -1},
      {"stored, exact", Bytes(16, 1), 16, kCompressionStored, kImageGray8, 1},
      {"method 3", Bytes(16, 1), 16, 3, kImageGray8, -1},
      {"method 0", Bytes(16, 1), 16, kCompressionNone, kImageGray8, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool guard_intact = false;
    EXPECT_EQ(Decode(c.payload, c.dst_size, c.method, c.type, guard_intact), c.answer);
    EXPECT_TRUE(guard_intact);
  }
}

TEST(CodecDecoderBounds, EveryTruncationOfAGoodPayloadFails) {
  Context c;
  Bytes pixels(3000);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * i) >> 5);
  for (std::uint16_t method : {kCompressionLzw, kCompressionPackedResiduals}) {
    Bytes payload(EncodedBytesBound(3000));
    const std::int32_t n =
        EncodeBlock(c.context, payload.data(), payload.size(), pixels.data(), 3000, method, kImageGray8);
    // Also stops on a refusal (-1), and keeps n - 2 above zero for the cuts below.
    ASSERT_GT(n, 2);
    Bytes out(3000);
    // The 8-bit packer's last byte carries no bits, so that one may go.
    const std::int32_t keep = method == kCompressionPackedResiduals ? n - 2 : n - 1;
    for (std::int32_t cut = 0; cut <= keep; ++cut) {
      // The copy ends at the cut, so a decoder that reads too far does not find the rest of the
      // good payload there and succeed by it.
      Bytes shorter(payload.begin(), payload.begin() + cut);
      ASSERT_EQ(DecodeBlock(c.context, out.data(), shorter.data(), cut, 3000, kImageGray8, 3000, method), -1)
          << "method " << method << " cut at " << cut;
    }
    // The encoder's bound is real: one byte of room too few, and it refuses.
    EXPECT_EQ(EncodeBlock(c.context, payload.data(), n - 1, pixels.data(), 3000, method, kImageGray8), -1);
  }
}

}  // namespace
}  // namespace rip
