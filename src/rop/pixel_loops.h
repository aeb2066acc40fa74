// The loops that make row and span kernels, plain and coverage, out of one operator: the
// per-byte codes over packed pixels (through the byte runs of the active processor path),
// the per-byte codes over pixels at any step (channel mode), and whole-pixel operators.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/no_op.h"
#include "core/random.h"
#include "rop/byte_run_table.h"
#include "rop/kernel_types.h"

namespace rip {

// Pixels handled per step where a coverage row is spread over channels or a colour is
// repeated into a source row: small enough for the stack, long enough for the lanes.
inline constexpr std::uint32_t kChunkPixels = 64;
// Covered runs shorter than the spread's sixteen-pixel lanes go pixel by pixel on single values
// rather than through the spread coverage and the byte runs (see CoveredPixels).
inline constexpr std::uint32_t kShortRunPixels = 16;

// A run of `count` (at most kChunkPixels) copies of a pixel of kChannels bytes.
template <int kChannels>
inline void RepeatPixel(std::uint8_t* out, const std::uint8_t* pixel, std::uint32_t count) {
  const auto n = static_cast<std::int32_t>(count);
  if constexpr (kChannels == 1)
    std::memset(out, pixel[0], count);
  else if constexpr (kChannels == 3)
    FillRow24(out, n, pixel[2], pixel[1], pixel[0]);
  else if constexpr (kChannels == 4)
    FillRow32(out, n, pixel[0], pixel[1], pixel[2], pixel[3]);
  else
    for (std::uint32_t i = 0; i < count; ++i) std::memcpy(out + i * kChannels, pixel, kChannels);
}

// Packed pixels of kChannels bytes, every byte under the operation `kId` of the byte runs.
template <int kId, int kChannels>
struct Packed {
  static void Row(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
    args.byte_runs->run[kId](dst, src, nullptr, std::size_t{count} * kChannels);
  }
  static void RowCover(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst,
                       const std::uint8_t* src, const std::uint8_t* coverage) {
    const ByteRunTable& runs = *args.byte_runs;
    const ByteRunFn run = runs.run[kId];
    if constexpr (kChannels == 1) {
      run(dst, src, coverage, count);
    } else {
      if (count < kShortRunPixels) {
        (kChannels == 3 ? runs.pixels3 : runs.pixels4)[kId](dst, src, kChannels, coverage, count);
        return;
      }
      const SpreadFn spread_coverage = kChannels == 3 ? runs.spread3 : runs.spread4;
      std::uint8_t spread[kChunkPixels * kChannels];
      while (count > 0) {
        const std::uint32_t n = count < kChunkPixels ? count : kChunkPixels;
        spread_coverage(spread, coverage, n);
        run(dst, src, spread, std::size_t{n} * kChannels);
        dst += n * kChannels, src += n * kChannels, coverage += n, count -= n;
      }
    }
  }
  static void Span(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst) {
    SpanRun(args, count, dst, nullptr);
  }
  static void SpanCover(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst,
                        const std::uint8_t* coverage) {
    SpanRun(args, count, dst, coverage);
  }
  static constexpr RopRowKernelPair kRow{&Row, &RowCover};
  static constexpr RopSpanKernelPair kSpan{&Span, &SpanCover};

 private:
  static void SpanRun(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst,
                      const std::uint8_t* coverage) {
    if (count == 0) return;
    const ByteRunTable& runs = *args.byte_runs;
    if constexpr (kChannels > 1) {
      if (coverage && count < kShortRunPixels) {
        (kChannels == 3 ? runs.pixels3 : runs.pixels4)[kId](dst, args.color.components.bytes, 0, coverage,
                                                            count);
        return;
      }
    }
    const ByteRunFn run = runs.run[kId];
    const SpreadFn spread_coverage = kChannels == 3 ? runs.spread3 : runs.spread4;
    std::uint8_t colour[kChunkPixels * kChannels];
    std::uint8_t spread[kChunkPixels * kChannels];
    RepeatPixel<kChannels>(colour, args.color.components.bytes, count < kChunkPixels ? count : kChunkPixels);
    while (count > 0) {
      const std::uint32_t n = count < kChunkPixels ? count : kChunkPixels;
      const std::uint8_t* weights = coverage;
      if (coverage && kChannels > 1) {
        spread_coverage(spread, coverage, n);
        weights = spread;
      }
      run(dst, colour, weights, std::size_t{n} * kChannels);
      dst += n * kChannels, count -= n;
      if (coverage) coverage += n;
    }
  }
};

// A whole-pixel operator P of kChannels bytes: P::Plain(d, s) and P::Cover(d, s, c) on one
// pixel, s being the source pixel or the colour.
template <class P, int kChannels>
struct PerPixel {
  static void Row(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
    for (std::uint32_t i = 0; i < count; ++i) P::Plain(dst + i * kChannels, src + i * kChannels);
  }
  static void RowCover(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src,
                       const std::uint8_t* coverage) {
    for (std::uint32_t i = 0; i < count; ++i) P::Cover(dst + i * kChannels, src + i * kChannels, coverage[i]);
  }
  static void Span(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst) {
    const std::uint8_t* colour = args.color.components.bytes;
    for (std::uint32_t i = 0; i < count; ++i) P::Plain(dst + i * kChannels, colour);
  }
  static void SpanCover(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst,
                        const std::uint8_t* coverage) {
    const std::uint8_t* colour = args.color.components.bytes;
    for (std::uint32_t i = 0; i < count; ++i) P::Cover(dst + i * kChannels, colour, coverage[i]);
  }
  static constexpr RopRowKernelPair kRow{&Row, &RowCover};
  static constexpr RopSpanKernelPair kSpan{&Span, &SpanCover};
};

// Dissolve: one draw per pixel; the source (colour) pixel comes in when the draw's low byte
// is at most the coverage, so a coverage c takes it with probability (c + 1) / 256.
template <int kChannels>
struct DissolvePixel {
  static void Plain(std::uint8_t* d, const std::uint8_t* s) { std::memcpy(d, s, kChannels); }
  static void Cover(std::uint8_t* d, const std::uint8_t* s, int c) {
    if (static_cast<int>(NextRandom() & 255) <= c) std::memcpy(d, s, kChannels);
  }
};

// Writes byte k of each pixel alone.
template <int kChannel>
struct ChannelPixel {
  static void Plain(std::uint8_t* d, const std::uint8_t* s) { d[kChannel] = s[kChannel]; }
  static void Cover(std::uint8_t* d, const std::uint8_t* s, int c) {
    d[kChannel] = static_cast<std::uint8_t>(Lerp255(s[kChannel], d[kChannel], static_cast<std::uint8_t>(c)));
  }
};

// A plain copy of packed pixels.
template <int kChannels>
inline void CopyRow(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
  if (count > 0) std::memmove(dst, src, std::size_t{count} * kChannels);
}

// Slots of a table.
inline constexpr RopRowKernelPair kRowNull{nullptr, nullptr};
inline constexpr RopRowKernelPair kRowNothing{NoOpSlot<RopRowKernel>, NoOpSlot<RopRowCoverageKernel>};
inline constexpr RopSpanKernelPair kSpanNull{nullptr, nullptr};
inline constexpr RopSpanKernelPair kSpanNothing{NoOpSlot<RopSpanKernel>, NoOpSlot<RopSpanCoverageKernel>};
// Code 27: nothing without coverage.
constexpr RopRowKernelPair CoverOnly(RopRowKernelPair pair) {
  return {NoOpSlot<RopRowKernel>, pair.coverage};
}
constexpr RopSpanKernelPair CoverOnly(RopSpanKernelPair pair) {
  return {NoOpSlot<RopSpanKernel>, pair.coverage};
}

// A table of 37 slots from a constexpr function of the code.
template <class Slot, class Make>
constexpr auto MakeKernelTable(Make make) {
  return [&]<int... kCodes>(std::integer_sequence<int, kCodes...>) {
    return std::array<Slot, kRopCodeCount>{make(std::integral_constant<int, kCodes>{})...};
  }
  (std::make_integer_sequence<int, kRopCodeCount>{});
}

}  // namespace rip
