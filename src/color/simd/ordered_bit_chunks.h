// The whole bytes of the 1-bit ordered rows: a run of pixels compared with thresholds laid out
// from the run's phase, eight pixels a byte, the first in the top bit. The header is compiled
// twice, for the baseline processor and with AVX2; each copy keeps internal linkage and hands
// out only a table of its functions, which a call fetches once from the dispatch record.
#pragma once

#include <cstdint>

namespace rip {

// `count` pixels (a multiple of 8, at most kOrderedBitChunk) from `src` into count / 8 bytes of
// `out`: bit set where the pixel's value is above `bar` of its place. The value is 3R + 6G + B
// of bytes blue, green, red; the grey byte; or `sums` of a palette index.
inline constexpr int kOrderedBitChunk = 256;
using OrderedBitChunk = void (*)(const std::uint8_t* src, int count, const std::int16_t* sums,
                                 const std::int16_t* bar, std::uint8_t* out);
struct OrderedBitChunks {
  OrderedBitChunk rgb, gray, pal;
};

// The tables of the baseline processor and of the AVX2 unit, which the dispatch records hold.
extern const OrderedBitChunks kPlainOrderedBitChunks;
extern const OrderedBitChunks kAvx2OrderedBitChunks;

namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

enum class BitSource { kRgb, kGray, kPal };

template <BitSource kSource>
std::int32_t ChunkValue(const std::uint8_t* src, int k, const std::int16_t* sums) {
  if constexpr (kSource == BitSource::kRgb) return 3 * src[3 * k + 2] + 6 * src[3 * k + 1] + src[3 * k];
  if constexpr (kSource == BitSource::kGray) return src[k];
  return sums[src[k]];
}

// With wide lanes the values of the run come first and the comparisons after, two loops that
// the compiler turns into vector code; on the baseline processor, whose lanes cannot gather
// the channels of packed pixels, each byte is made in one pass.
template <BitSource kSource, bool kWide>
void OrderedBitRun(const std::uint8_t* src, int count, const std::int16_t* sums, const std::int16_t* bar,
                   std::uint8_t* out) {
  if constexpr (kWide) {
    std::int16_t values[kOrderedBitChunk];
    for (int k = 0; k < count; ++k) values[k] = static_cast<std::int16_t>(ChunkValue<kSource>(src, k, sums));
    for (int b = 0; b < count / 8; ++b) {
      unsigned bits = 0;
      for (int k = 0; k < 8; ++k) bits |= (values[8 * b + k] > bar[8 * b + k] ? 0x80u : 0u) >> k;
      out[b] = static_cast<std::uint8_t>(bits);
    }
  } else {
    for (int b = 0; b < count / 8; ++b) {
      unsigned bits = 0;
      for (int k = 0; k < 8; ++k)
        bits = bits << 1 | (ChunkValue<kSource>(src, 8 * b + k, sums) > bar[8 * b + k] ? 1u : 0u);
      out[b] = static_cast<std::uint8_t>(bits);
    }
  }
}

}  // namespace

template <bool kWide>
constexpr OrderedBitChunks MakeOrderedBitChunks() {
  return {OrderedBitRun<BitSource::kRgb, kWide>, OrderedBitRun<BitSource::kGray, kWide>,
          OrderedBitRun<BitSource::kPal, kWide>};
}

}  // namespace rip
