// The one-byte layouts: the channel-mode kernels, which obey the steps and channel count of
// their arguments, the grey and soft-mask kernels, and the paletted 8-bit kernels.
#include <cstring>

#include "core/palette.h"
#include "core/palette_lookup.h"
#include "rop/kernel_tables.h"
#include "rop/pixel_loops.h"
#include "rop/simd/byte_ops.h"

namespace rip {
namespace {

// A count of 0 or 2, say, makes the stepped kernels below return before they touch the
// destination.
bool KnownChannelCount(int channels) { return channels == 1 || channels == 3 || channels == 4; }

// A per-byte code over pixels `step` bytes apart, each of `channel_count` channels. Packed
// single channels go through the byte runs of the active path.
template <int kCode>
struct Stepped {
  using Op = typename ByteOpOf<kCode>::type;

  static void Row(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
    const int channels = args.channel_count;
    if (!KnownChannelCount(channels)) return;
    // When both steps equal the channel count the row has no gaps, so it is one run of bytes: 10
    // pixels of 3 channels go as 30. The product is taken in size_t so that it does not wrap at 32
    // bits.
    if (args.source_step == channels && args.destination_step == channels) {
      args.byte_runs->run[kCode](dst, src, nullptr, std::size_t{count} * channels);
      return;
    }
    // Only the first channel_count bytes of each pixel are written: with a step of 4 and 3
    // channels, the fourth byte keeps its value.
    for (std::uint32_t i = 0; i < count; ++i, dst += args.destination_step, src += args.source_step)
      for (int k = 0; k < channels; ++k) dst[k] = static_cast<std::uint8_t>(PlainOf<Op>(dst[k], src[k]));
  }
  static void RowCover(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst,
                       const std::uint8_t* src, const std::uint8_t* coverage) {
    const int channels = args.channel_count;
    if (!KnownChannelCount(channels)) return;
    // Stricter than Row, because coverage has one byte per pixel while a run over packed bytes
    // steps through it once per byte. Three or four packed channels therefore take the loop, which
    // applies coverage[i] to every channel of pixel i.
    if (channels == 1 && args.source_step == 1 && args.destination_step == 1) {
      args.byte_runs->run[kCode](dst, src, coverage, count);
      return;
    }
    for (std::uint32_t i = 0; i < count; ++i, dst += args.destination_step, src += args.source_step)
      for (int k = 0; k < channels; ++k)
        dst[k] = static_cast<std::uint8_t>(CoverOf<Op>(dst[k], src[k], coverage[i]));
  }
  static constexpr RopRowKernelPair kRow{&Row, &RowCover};
};

// Dissolve in channel mode draws once per channel.
void SteppedDissolve(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src,
                     const std::uint8_t* coverage) {
  const int channels = args.channel_count;
  if (!KnownChannelCount(channels)) return;
  // The draw is 0 to 255 and the test is <=, so coverage 255 always takes the source, and coverage
  // 0 still takes it on a draw of 0. As the draw sits in the inner loop, one pixel can end up with
  // channels from both sides.
  for (std::uint32_t i = 0; i < count; ++i, dst += args.destination_step, src += args.source_step)
    for (int k = 0; k < channels; ++k)
      if (static_cast<int>(NextRandom() & 255) <= coverage[i]) dst[k] = src[k];
}

template <int kCode>
constexpr RopRowKernelPair ChannelRowSlot() {
  // The sign of op is tested first, so dissolve and inverted coverage reach their own branches
  // only while ChannelOperation gives them a non-negative value.
  constexpr int op = ChannelOperation(kCode);
  if constexpr (op < 0)
    return kRowNothing;  // the colour codes and the empty ones
  else if constexpr (kCode == kRopDissolve)
    return {&Stepped<kRopCopy>::Row, &SteppedDissolve};
  else if constexpr (kCode == kRopCopyInvertedCoverage)
    return CoverOnly(Stepped<op>::kRow);
  else
    return Stepped<op>::kRow;
}

void GraySolidCopy(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst) {
  // A span is one colour, and a grey pixel is one byte, held in component byte 0.
  if (count > 0) std::memset(dst, args.color.components.bytes[0], count);
}

template <int kCode>
constexpr RopRowKernelPair GrayRowSlot() {
  constexpr int op = ChannelOperation(kCode);
  if constexpr (op < 0) {
    return kRowNothing;
  } else {
    // Declared inside the else branch so that Packed is not instantiated with a negative
    // operation.
    constexpr RopRowKernelPair packed = Packed<op, 1>::kRow;
    if constexpr (kCode == kRopCopy || kCode == kRopChannel0)
      return {&CopyRow<1>, packed.coverage};
    else if constexpr (kCode == kRopDissolve)
      return {&CopyRow<1>, PerPixel<DissolvePixel<1>, 1>::kRow.coverage};
    else if constexpr (kCode == kRopCopyInvertedCoverage)
      return CoverOnly(packed);
    else
      return packed;
  }
}

template <int kCode>
constexpr RopSpanKernelPair GraySpanSlot() {
  constexpr int op = ChannelOperation(kCode);
  if constexpr (op < 0) {
    return kSpanNothing;
  } else {
    constexpr RopSpanKernelPair packed = Packed<op, 1>::kSpan;
    // On a single channel, channel 0 is the whole pixel, so it shares the copy kernels. Dissolve
    // has nothing to draw against without coverage, and its solid half is the plain fill.
    if constexpr (kCode == kRopCopy || kCode == kRopChannel0)
      return {&GraySolidCopy, packed.coverage};
    else if constexpr (kCode == kRopDissolve)
      return {&GraySolidCopy, PerPixel<DissolvePixel<1>, 1>::kSpan.coverage};
    else if constexpr (kCode == kRopCopyInvertedCoverage)
      return CoverOnly(packed);
    else
      return packed;
  }
}

// Paletted images copy indices and nothing else: any other code goes through a conversion.
constexpr RopRowKernelPair PalettedRowSlot(int code) {
  switch (code) {
    case kRopCopy:
    case kRopChannel0:
      // Rows have no coverage kernel even for copy; only the span table below can blend through
      // the palette.
      return {&CopyRow<1>, nullptr};
    case kRopChannel1:
    case kRopChannel2:
    case kRopChannel3:
    case kRopNothing22:
    case kRopNothing23:
      return kRowNothing;
    default:
      return kRowNull;
  }
}

// The palette's own way back from a colour to an index: the display palette's fixed mapping,
// else the palette's inverse lookup; none for other palettes.
enum class MapBack : std::uint8_t { kNone, kDisplay, kLookup };

MapBack MapBackOf(const RPALETTE* palette) {
  // Rejecting an empty palette here is what lets PalettedCoverageCopy fall back on entry 0.
  if (!palette || palette->count <= 0) return MapBack::kNone;
  // Tested before the lookup, so a display palette uses the fixed mapping even if it also carries
  // an inverse lookup.
  if (palette->type == kPaletteDisplay) return MapBack::kDisplay;
  if (palette->lookup_kind == kPaletteLookupInverse && palette->lookup) return MapBack::kLookup;
  return MapBack::kNone;
}

// Blends the colours of the two indices and stores the index of the blend. Indices beyond
// the palette take its first entry.
void PalettedCoverageCopy(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst,
                          const std::uint8_t* coverage) {
  const RPALETTE* palette = args.palette;
  const MapBack map_back = MapBackOf(palette);
  // Without a way back the span stays as it was, even under full coverage.
  if (map_back == MapBack::kNone) return;
  auto entry = [palette](int index) { return palette->entries[index < palette->count ? index : 0]; };
  const RPALETTEENTRY s = entry(args.color.components.bytes[0]);
  for (std::uint32_t i = 0; i < count; ++i) {
    const int c = coverage[i];
    // Skipping keeps the stored index exactly. A trip through the colour could change it, for
    // instance where two entries share a colour or the index lies beyond the palette. Full
    // coverage has no such shortcut, so the index stored there need not be the source's own.
    if (c == 0) continue;
    const RPALETTEENTRY d = entry(dst[i]);
    const int b = Blend(int{d.blue}, int{s.blue}, c), g = Blend(int{d.green}, int{s.green}, c),
              r = Blend(int{d.red}, int{s.red}, c);
    dst[i] = static_cast<std::uint8_t>(
        map_back == MapBack::kDisplay ? MapRGBToSystemPaletteIndex(r, g, b)
                                      : PalLookupNearestIndex(palette->lookup, r, g, b, palette->entries));
  }
}

constexpr RopSpanKernelPair PalettedSpanSlot(int code) {
  switch (code) {
    case kRopCopy:
    case kRopChannel0:
      return {&GraySolidCopy, &PalettedCoverageCopy};
    case kRopChannel1:
    case kRopChannel2:
    case kRopChannel3:
    case kRopNothing22:
    case kRopNothing23:
    // PalettedRowSlot has no case for this code, so there it falls to the null pair instead.
    case kRopNothing35:
      return kSpanNothing;
    default:
      return kSpanNull;
  }
}

}  // namespace

// The code arrives as a type whose value is a constant, which lets it serve as a template
// argument. constinit makes the compiler reject a table that would need building at run time, so
// no start-up order matters.
constinit const RopRowTable kChannelRowKernels =
    MakeKernelTable<RopRowKernelPair>([](auto code) { return ChannelRowSlot<decltype(code)::value>(); });
constinit const RopRowTable kGrayRowKernels =
    MakeKernelTable<RopRowKernelPair>([](auto code) { return GrayRowSlot<decltype(code)::value>(); });
constinit const RopSpanTable kGraySpanKernels =
    MakeKernelTable<RopSpanKernelPair>([](auto code) { return GraySpanSlot<decltype(code)::value>(); });
// The paletted slots are ordinary switches, so the code is passed as a plain argument.
constinit const RopRowTable kPalettedRowKernels =
    MakeKernelTable<RopRowKernelPair>([](auto code) { return PalettedRowSlot(code); });
constinit const RopSpanTable kPalettedSpanKernels =
    MakeKernelTable<RopSpanKernelPair>([](auto code) { return PalettedSpanSlot(code); });

}  // namespace rip
