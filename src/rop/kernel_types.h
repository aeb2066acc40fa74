// The raster-operation kernels: the records they take, their function types, the tables
// they are found through, and the shared blends. A row kernel combines a source run with a
// destination run in place; a span kernel paints one colour onto a destination run. Both
// come in a plain form and a coverage form that weighs each pixel by one byte.
#pragma once

#include <cstdint>

#include "rip/color.h"
#include "rip/forward.h"
#include "rip/image.h"
#include "rip/palette.h"
#include "rip/rop.h"
#include "rop/byte_run_table.h"

namespace rip {

// Entries of every kernel table, one per code; codes at or above it have no kernel.
inline constexpr int kRopCodeCount = 37;

// What every row kernel is given; the caller fills it once a run.
struct ROPROWARGS {
  std::int32_t source_bit_offset;  // first source pixel's bit, 0 = most significant (1-bit)
  RPALETTE* source_palette;
  std::int32_t destination_bit_offset;
  RPALETTE* destination_palette;
  std::int32_t source_step;       // bytes from one source pixel to the next
  std::int32_t destination_step;  // bytes from one destination pixel to the next
  // Channels of the shared 8-bit kernels (1, 3 or 4); the 16-bit channel kernels read it as
  // the pixel size in bytes (2, 6 or 8).
  std::int32_t channel_count;
  WAppColorInfo* color_info;
  // The byte runs of the processor path, taken once when the record is made rather than asked
  // for again on every row.
  const ByteRunTable* byte_runs = &ActiveByteRuns();
};

// What every span kernel is given.
struct ROPSPANARGS {
  RPALETTE* palette;        // the image's, read by the paletted coverage copy
  std::int32_t bit_offset;  // first pixel's bit (1-bit), set per run
  CLR_COLORSPEC color;      // already in the image's model: its bytes are pixel bytes
  std::int32_t bytes_per_pixel;
  const ByteRunTable* byte_runs = &ActiveByteRuns();  // as in the row record
};

using RopRowKernel = void (*)(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst,
                              const std::uint8_t* src);
using RopRowCoverageKernel = void (*)(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst,
                                      const std::uint8_t* src, const std::uint8_t* coverage);
using RopSpanKernel = void (*)(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst);
using RopSpanCoverageKernel = void (*)(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst,
                                       const std::uint8_t* coverage);

// One table entry. A slot is a kernel, NoOpSlot (the code leaves this type unchanged) or null
// (the type has no kernel for it).
struct RopRowKernelPair {
  RopRowKernel plain;
  RopRowCoverageKernel coverage;
};
struct RopSpanKernelPair {
  RopSpanKernel solid;
  RopSpanCoverageKernel coverage;
};

// The 37-entry tables of an image type, or null when the type has none (paletted images
// only have them at 8 bits a pixel).
const RopRowKernelPair* FindRopRowKernels(IMAGETYPE type, std::uint32_t bits_per_pixel) noexcept;
const RopSpanKernelPair* FindRopSpanKernels(IMAGETYPE type, std::uint32_t bits_per_pixel) noexcept;
// The tables of channel mode: one 8-bit or one 16-bit channel of an interleaved image.
const RopRowKernelPair* ChannelRopRowKernels() noexcept;
const RopRowKernelPair* Channel16RopRowKernels() noexcept;

// What a lookup of one slot found.
enum class RopSlot : std::uint8_t { kKernel, kNothingToDo, kNotSupported };

// The slot of `code` in the type's table, in the plain (or solid) or the coverage form.
// kNotSupported for an unknown type, a code of 37 or more, or a null slot; the kernel is
// stored only with kKernel.
RopSlot LookupRopRowKernel(IMAGETYPE type, std::uint32_t bits_per_pixel, ROPCODE code,
                           RopRowKernel* plain) noexcept;
RopSlot LookupRopRowKernel(IMAGETYPE type, std::uint32_t bits_per_pixel, ROPCODE code,
                           RopRowCoverageKernel* coverage) noexcept;
RopSlot LookupRopSpanKernel(IMAGETYPE type, std::uint32_t bits_per_pixel, ROPCODE code,
                            RopSpanKernel* solid) noexcept;
RopSlot LookupRopSpanKernel(IMAGETYPE type, std::uint32_t bits_per_pixel, ROPCODE code,
                            RopSpanCoverageKernel* coverage) noexcept;

// t[b 255 + (a - b) w]: a weighed against b by w/255, through the division table.
std::uint8_t Lerp255(std::uint8_t a, std::uint8_t b, std::uint8_t w) noexcept;

// x / 255 without a division, for x up to 255 * 65535: less than one away, exact at every
// multiple of 255.
constexpr std::uint32_t FastDiv255(std::uint32_t x) {
  const std::uint32_t y = x > 0x7F7F80u ? x - 1 : x;
  const std::uint32_t e = x + ((y + (y >> 16) + 1) >> 16);
  const std::uint32_t u = (e + (e >> 8) + 257) >> 8;
  const std::uint32_t v = (u + e) >> 8;
  return (v + e + 1) >> 8;
}

// x / 65535 without a division, for x up to 65535 * 65535 (the product of two channel
// values): less than one away, exact at every multiple of 65535.
constexpr std::uint32_t FastDiv65535(std::uint32_t x) {
  const std::uint32_t y = x > 0x7FFF0000u ? x - 1 : x;
  const std::uint32_t e = x + ((y + (y >> 16) + 1) >> 16);
  return (e + (e >> 16) + 1) >> 16;
}

// Fill `count` pixels (0 or less: none) with one 3- or 4-byte pixel, byte0 at the lowest
// address.
void FillRow24(std::uint8_t* dst, std::int32_t count, std::uint8_t byte2, std::uint8_t byte1,
               std::uint8_t byte0) noexcept;
void FillRow32(std::uint8_t* dst, std::int32_t count, std::uint8_t byte0, std::uint8_t byte1,
               std::uint8_t byte2, std::uint8_t byte3) noexcept;

}  // namespace rip
