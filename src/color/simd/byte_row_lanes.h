// The lanes of the byte loops between grey, RGB and their 16-bit forms, and of the byte
// threshold. Spreading and gathering the three bytes of a pixel takes byte shuffles that the
// compiler's vector types do not give, so the lanes are written out here beside the plain loops
// they are held to. This header is the colour floor's one corner that knows about vector
// registers; it is included only by the unit built for AVX2, and everything in it has internal
// linkage.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "color/row_converters.h"

namespace rip {
namespace {  // NOLINT: the unit that includes this keeps its own copy

// Two 16-byte loads side by side, `low` in the low half of the register.
inline __m256i LoadHalves(const std::uint8_t* low, const std::uint8_t* high) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high), reinterpret_cast<const __m128i*>(low));
}

// In each half, four pixels as (blue, green, red, nothing), from twelve bytes at `first`.
inline __m256i FourPixels(__m256i bytes, char first) {
  const char z = static_cast<char>(0x80), f = first;
  const __m128i pick =
      _mm_setr_epi8(f, static_cast<char>(f + 1), static_cast<char>(f + 2), z, static_cast<char>(f + 3),
                    static_cast<char>(f + 4), static_cast<char>(f + 5), z, static_cast<char>(f + 6),
                    static_cast<char>(f + 7), static_cast<char>(f + 8), z, static_cast<char>(f + 9),
                    static_cast<char>(f + 10), static_cast<char>(f + 11), z);
  return _mm256_shuffle_epi8(bytes, _mm256_broadcastsi128_si256(pick));
}

// In each half, 3R + 6G + B of eight pixels, from two groups of four made by FourPixels.
inline __m256i WeightedSums(__m256i four, __m256i next_four) {
  const __m256i weights = _mm256_set1_epi32(0x00030601);  // 1, 6, 3, 0 from the low byte up
  // B + 6G and 3R side by side (at most 1785: no saturation), then the pairs added.
  return _mm256_hadd_epi16(_mm256_maddubs_epi16(four, weights), _mm256_maddubs_epi16(next_four, weights));
}

// The plain loop's sum x 3277 >> 15 is sum x 6554 >> 16: the high half of one product.
inline __m256i GrayOfSums(__m256i sums) { return _mm256_mulhi_epu16(sums, _mm256_set1_epi16(6554)); }

// A store of a whole register, into the caches or, for streamed rows, past them; a streamed
// store needs an address aligned to its width.
template <bool kStreamed>
inline void Store(std::uint8_t* out, __m256i v) {
  if constexpr (kStreamed)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out), v);
  else
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
}
template <bool kStreamed>
inline void Store(std::uint8_t* out, __m128i v) {
  if constexpr (kStreamed)
    _mm_stream_si128(reinterpret_cast<__m128i*>(out), v);
  else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}

// The samples that the plain loop writes before the lanes' stores of a streamed row land on
// multiples of `align` bytes, when `out` moves `out_step` bytes a sample: none for a cached
// row, and count (the whole row plain) when no sample starts on such a byte.
template <bool kStreamed>
inline std::uint32_t HeadSamples(const std::uint8_t* out, std::uint32_t out_step, std::uint32_t align,
                                 std::uint32_t count) {
  if constexpr (!kStreamed) return 0;
  std::uint32_t head = 0;
  while (head < count && head < align && reinterpret_cast<std::uintptr_t>(out + head * out_step) % align != 0)
    ++head;
  return head == align ? count : head;
}

// Streamed stores are weakly ordered. A fence takes as long as the processor needs to write
// out its combining buffers, so the loops leave it to their caller, once after all its rows.
void OrderStreamedStores() noexcept { _mm_sfence(); }

template <bool kStreamed>
void Rgb24ToGray8Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  const std::uint32_t head = HeadSamples<kStreamed>(out, 1, 32, count);
  plain::Rgb24ToGray8(head, out, in);
  std::uint32_t i = head;
  in += 3 * std::size_t{head}, out += head;
  for (; i + 32 <= count; i += 32, in += 96, out += 32) {
    // Pixels 0-7 and 16-23 in one register, 8-15 and 24-31 in the other, so that the pack
    // (which works within each half) puts the 32 greys in order. The last group of each half
    // is loaded four bytes early: no load reaches past the 96 bytes of the 32 pixels.
    const __m256i first =
        WeightedSums(FourPixels(LoadHalves(in, in + 48), 0), FourPixels(LoadHalves(in + 12, in + 60), 0));
    const __m256i second = WeightedSums(FourPixels(LoadHalves(in + 24, in + 72), 0),
                                        FourPixels(LoadHalves(in + 32, in + 80), 4));
    Store<kStreamed>(out, _mm256_packus_epi16(GrayOfSums(first), GrayOfSums(second)));
  }
  plain::Rgb24ToGray8(count - i, out, in);
}

// floor(257 s / 10) for the sums s = 3R + 6G + B (0 to 2550) of each word: 257 s / 10 is
// 25 s + 7 s / 10, and for 7 s below 43690 its floor is the high half of 7 s x 52429 shifted
// right by three. 25 s + floor(7 s / 10) is at most 65535, so no word overflows; a test holds
// the lanes to the formula over every colour.
inline __m256i Gray16OfSums(__m256i sums) {
  const __m256i tenths = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(sums, _mm256_set1_epi16(7)),
                                                              _mm256_set1_epi16(static_cast<short>(52429))),
                                           3);
  return _mm256_add_epi16(_mm256_mullo_epi16(sums, _mm256_set1_epi16(25)), tenths);
}

template <bool kStreamed>
void Rgb24ToGray16Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  const std::uint32_t head = HeadSamples<kStreamed>(out, 2, 32, count);
  plain::Rgb24ToGray16(head, out, in);
  std::uint32_t i = head;
  in += 3 * std::size_t{head}, out += 2 * std::size_t{head};
  for (; i + 32 <= count; i += 32, in += 96, out += 64) {
    // The sums as in Rgb24ToGray8Lanes: pixels 0-7 and 16-23 in one register, 8-15 and 24-31
    // in the other; their low halves, then their high halves, hold the words in order.
    const __m256i first = Gray16OfSums(
        WeightedSums(FourPixels(LoadHalves(in, in + 48), 0), FourPixels(LoadHalves(in + 12, in + 60), 0)));
    const __m256i second = Gray16OfSums(WeightedSums(FourPixels(LoadHalves(in + 24, in + 72), 0),
                                                     FourPixels(LoadHalves(in + 32, in + 80), 4)));
    Store<kStreamed>(out, _mm256_permute2x128_si256(first, second, 0x20));
    Store<kStreamed>(out + 32, _mm256_permute2x128_si256(first, second, 0x31));
  }
  plain::Rgb24ToGray16(count - i, out, in);
}

template <bool kStreamed>
void Gray8ToRgb24Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  // Grey byte 0 fills the first three output bytes, grey 1 the next three, and so on.
  const __m256i first = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7,
                                         7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i last = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  // Streamed, the 48 bytes of sixteen pixels go as three aligned stores of sixteen.
  const std::uint32_t head = HeadSamples<kStreamed>(out, 3, 16, count);
  plain::Gray8ToRgb24(head, out, in);
  std::uint32_t i = head;
  in += head, out += 3 * std::size_t{head};
  for (; i + 16 <= count; i += 16, in += 16, out += 48) {
    const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m256i low = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(grey), first);
    if constexpr (kStreamed) {
      Store<true>(out, _mm256_castsi256_si128(low));
      Store<true>(out + 16, _mm256_extracti128_si256(low, 1));
    } else {
      Store<false>(out, low);
    }
    Store<kStreamed>(out + 32, _mm_shuffle_epi8(grey, last));
  }
  plain::Gray8ToRgb24(count - i, out, in);
}

template <bool kStreamed>
void WidenBytesLanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  const std::uint32_t head = HeadSamples<kStreamed>(out, 2, 32, count);
  plain::WidenBytes(head, out, in);
  std::uint32_t i = head;
  in += head, out += 2 * std::size_t{head};
  for (; i + 32 <= count; i += 32, in += 32, out += 64) {
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)),
                                                   _MM_SHUFFLE(3, 1, 2, 0));
    Store<kStreamed>(out, _mm256_unpacklo_epi8(bytes, bytes));
    Store<kStreamed>(out + 32, _mm256_unpackhi_epi8(bytes, bytes));
  }
  plain::WidenBytes(count - i, out, in);
}

template <bool kStreamed>
void HighBytesLanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  const std::uint32_t head = HeadSamples<kStreamed>(out, 1, 32, count);
  plain::HighBytes(head, out, in);
  std::uint32_t i = head;
  in += 2 * std::size_t{head}, out += head;
  for (; i + 32 <= count; i += 32, in += 64, out += 32) {
    const __m256i low = _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), 8);
    const __m256i high = _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)), 8);
    // The pack works within each half of the register; the permute puts the quarters in order.
    Store<kStreamed>(out, _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  plain::HighBytes(count - i, out, in);
}

// The byte shuffle of a 16-byte chunk of a spread: output byte k of chunk `chunk` repeats input
// byte (16 chunk + k) / kBytes x kWidth + (16 chunk + k) % kWidth, so that each sample of kWidth
// bytes fills kBytes / kWidth samples of the output.
template <int kBytes, int kWidth>
inline __m128i SpreadPick(int chunk) {
  alignas(16) std::uint8_t pick[16];
  for (int k = 0; k < 16; ++k) {
    const int o = 16 * chunk + k;
    pick[k] = static_cast<std::uint8_t>(o / kBytes * kWidth + o % kWidth);
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(pick));
}

// The picks of two chunks of a spread side by side, for the sixteen input bytes in both halves.
template <int kBytes, int kWidth>
inline __m256i SpreadPicks(int first_chunk) {
  return _mm256_setr_m128i(SpreadPick<kBytes, kWidth>(first_chunk),
                           SpreadPick<kBytes, kWidth>(first_chunk + 1));
}

// A register stored whole, or streamed as two aligned halves: streamed rows here land on 16
// bytes.
template <bool kStreamed>
inline void StoreInHalves(std::uint8_t* out, __m256i v) {
  if constexpr (kStreamed) {
    Store<true>(out, _mm256_castsi256_si128(v));
    Store<true>(out + 16, _mm256_extracti128_si256(v, 1));
  } else {
    Store<false>(out, v);
  }
}

template <bool kStreamed>
void Gray16ToRgb48Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  const __m256i first = SpreadPicks<6, 2>(0);
  const __m128i last = SpreadPick<6, 2>(2);
  const std::uint32_t head = HeadSamples<kStreamed>(out, 6, 16, count);
  plain::Gray16ToRgb48(head, out, in);
  std::uint32_t i = head;
  in += 2 * std::size_t{head}, out += 6 * std::size_t{head};
  for (; i + 8 <= count; i += 8, in += 16, out += 48) {
    const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    StoreInHalves<kStreamed>(out, _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(grey), first));
    Store<kStreamed>(out + 32, _mm_shuffle_epi8(grey, last));
  }
  plain::Gray16ToRgb48(count - i, out, in);
}

template <bool kStreamed>
void Gray8ToRgb48Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  const __m256i picks[3] = {SpreadPicks<6, 1>(0), SpreadPicks<6, 1>(2), SpreadPicks<6, 1>(4)};
  const std::uint32_t head = HeadSamples<kStreamed>(out, 6, 16, count);
  plain::Gray8ToRgb48(head, out, in);
  std::uint32_t i = head;
  in += head, out += 6 * std::size_t{head};
  for (; i + 16 <= count; i += 16, in += 16, out += 96) {
    const __m256i grey = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    for (int k = 0; k < 3; ++k) StoreInHalves<kStreamed>(out + 32 * k, _mm256_shuffle_epi8(grey, picks[k]));
  }
  plain::Gray8ToRgb48(count - i, out, in);
}

// The picks that gather the words of one channel (0 blue, 1 green, 2 red) of eight pixels of
// RGB 48 out of the three 16-byte chunks that hold them: chunk `chunk`'s share, the other bytes 0.
inline __m256i ChannelPick(int channel, int chunk) {
  alignas(16) std::uint8_t pick[16];
  for (int j = 0; j < 8; ++j) {
    const int word = 3 * j + channel;
    const bool here = word / 8 == chunk;
    pick[2 * j] = here ? static_cast<std::uint8_t>(word % 8 * 2) : 0x80;
    pick[2 * j + 1] = here ? static_cast<std::uint8_t>(word % 8 * 2 + 1) : 0x80;
  }
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pick)));
}

// The words of sixteen pixels of RGB 48 by channel: pixels 0-7 in the low half of each
// register, 8-15 in the high half.
struct ChannelWords {
  __m256i blue, green, red;
};

class ChannelGather {
 public:
  ChannelGather() {
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) picks_[c][k] = ChannelPick(c, k);
  }
  ChannelWords operator()(const std::uint8_t* in) const {
    const __m256i chunks[3] = {LoadHalves(in, in + 48), LoadHalves(in + 16, in + 64),
                               LoadHalves(in + 32, in + 80)};
    __m256i words[3];
    for (int c = 0; c < 3; ++c) {
      words[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(chunks[0], picks_[c][0]),
                                                 _mm256_shuffle_epi8(chunks[1], picks_[c][1])),
                                 _mm256_shuffle_epi8(chunks[2], picks_[c][2]));
    }
    return {words[0], words[1], words[2]};
  }

 private:
  __m256i picks_[3][3];
};

// 3R + 6G + B as 3 (R + 2G) + B, exact in its lanes: at most 2550 from bytes in 16-bit lanes,
// 655350 from words in 32-bit lanes.
inline __m256i WeightedSum16(__m256i blue, __m256i green, __m256i red) {
  const __m256i t = _mm256_add_epi16(red, _mm256_add_epi16(green, green));
  return _mm256_add_epi16(_mm256_add_epi16(t, _mm256_add_epi16(t, t)), blue);
}
inline __m256i WeightedSum32(__m256i blue, __m256i green, __m256i red) {
  const __m256i t = _mm256_add_epi32(red, _mm256_add_epi32(green, green));
  return _mm256_add_epi32(_mm256_add_epi32(t, _mm256_add_epi32(t, t)), blue);
}

// floor(s / 10) of sums s up to 655350 in 32-bit lanes, through single precision. Let
// s = 10q + r. The float 0.1f exceeds 1/10 by d < 1.5e-9, and s is exact as a float, so the exact
// product is q + r/10 + s d, with s d < 0.001: at least q, which is a float, so its rounding is too;
// and at most q + 0.901, more than half a step of floats (2^-8 at most, q being below 2^16) below
// q + 1. Truncation gives q; a test holds the lanes to the formula over every sum.
inline __m256i TenthsOf(__m256i sums) {
  return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sums), _mm256_set1_ps(0.1f)));
}

template <bool kStreamed>
void Rgb48ToGray16Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  const ChannelGather gather;
  const __m256i zero = _mm256_setzero_si256();
  const std::uint32_t head = HeadSamples<kStreamed>(out, 2, 32, count);
  plain::Rgb48ToGray16(head, out, in);
  std::uint32_t i = head;
  in += 6 * std::size_t{head}, out += 2 * std::size_t{head};
  for (; i + 16 <= count; i += 16, in += 96, out += 32) {
    const ChannelWords w = gather(in);
    // The unpacks widen the words within each half: pixels 0-3 and 8-11, then 4-7 and 12-15; the
    // pack puts them back in order.
    const __m256i low =
        TenthsOf(WeightedSum32(_mm256_unpacklo_epi16(w.blue, zero), _mm256_unpacklo_epi16(w.green, zero),
                               _mm256_unpacklo_epi16(w.red, zero)));
    const __m256i high =
        TenthsOf(WeightedSum32(_mm256_unpackhi_epi16(w.blue, zero), _mm256_unpackhi_epi16(w.green, zero),
                               _mm256_unpackhi_epi16(w.red, zero)));
    Store<kStreamed>(out, _mm256_packus_epi32(low, high));
  }
  plain::Rgb48ToGray16(count - i, out, in);
}

template <bool kStreamed>
void Rgb48ToGray8Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  const ChannelGather gather;
  const std::uint32_t head = HeadSamples<kStreamed>(out, 1, 32, count);
  plain::Rgb48ToGray8(head, out, in);
  std::uint32_t i = head;
  in += 6 * std::size_t{head}, out += head;
  const auto greys = [&gather](const std::uint8_t* from) {
    const ChannelWords w = gather(from);
    return GrayOfSums(WeightedSum16(_mm256_srli_epi16(w.blue, 8), _mm256_srli_epi16(w.green, 8),
                                    _mm256_srli_epi16(w.red, 8)));
  };
  for (; i + 32 <= count; i += 32, in += 192, out += 32) {
    // Pixels 0-7 and 8-15 in the halves of the first, 16-23 and 24-31 of the second; the pack
    // works within each half, and the permute puts the quarters in order.
    const __m256i grey = _mm256_packus_epi16(greys(in), greys(in + 96));
    Store<kStreamed>(out, _mm256_permute4x64_epi64(grey, _MM_SHUFFLE(3, 1, 2, 0)));
  }
  plain::Rgb48ToGray8(count - i, out, in);
}

// A byte x is at least t exactly where max(x, t) is x. Mapping twice gives what mapping once
// does (255 is at least any t, and a 0 came from a byte below t, so t is above 0), so a row of
// 32 bytes or more ends with one register over its last 32, some of them already written.
void ThresholdBytesLanes(std::uint32_t count, std::uint8_t* row, std::uint8_t threshold) noexcept {
  if (count < 32) return plain::ThresholdBytes(count, row, threshold);
  const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold));
  const auto map = [t](std::uint8_t* at) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_cmpeq_epi8(_mm256_max_epu8(x, t), x));
  };
  std::uint32_t i = 0;
  for (; i + 128 <= count; i += 128) {
    map(row + i);
    map(row + i + 32);
    map(row + i + 64);
    map(row + i + 96);
  }
  for (; i + 32 <= count; i += 32) map(row + i);
  if (i < count) map(row + count - 32);
}

}  // namespace
}  // namespace rip
