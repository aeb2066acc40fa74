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
inline __m256i GreyOfSums(__m256i sums) { return _mm256_mulhi_epu16(sums, _mm256_set1_epi16(6554)); }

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
    Store<kStreamed>(out, _mm256_packus_epi16(GreyOfSums(first), GreyOfSums(second)));
  }
  plain::Rgb24ToGray8(count - i, out, in);
}

// floor(257 s / 10) for the sums s = 3R + 6G + B (0 to 2550) of each word: 257 s / 10 is
// 25 s + 7 s / 10, and for 7 s below 43690 its floor is the high half of 7 s x 52429 shifted
// right by three. 25 s + floor(7 s / 10) is at most 65535, so no word overflows; a test holds
// the lanes to the formula over every colour.
inline __m256i Grey16OfSums(__m256i sums) {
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
    const __m256i first = Grey16OfSums(
        WeightedSums(FourPixels(LoadHalves(in, in + 48), 0), FourPixels(LoadHalves(in + 12, in + 60), 0)));
    const __m256i second = Grey16OfSums(WeightedSums(FourPixels(LoadHalves(in + 24, in + 72), 0),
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
