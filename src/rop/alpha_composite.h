// Compositing a source row over a destination row that carries its own 8-bit alpha row.
// Per pixel: a source alpha (the mask byte, 255 without a mask), the destination's alpha, an
// optional coverage byte and an optional second source combine into the new colour and the
// new alpha. One core a pixel format; channels are weighed alike.
#pragma once

#include <cstdint>

#include "rip/image.h"

namespace rip {

// dst and dst_alpha are written; src is read every `stride` bytes (the pixel size:
// contiguous; 0: one pixel for the whole row). mask, second and coverage may be null.
// Answers 0 when dst, dst_alpha or src is null, else 1.
#define RIP_ALPHA_CORE(name)                                                                         \
  int name(std::uint8_t* dst, std::uint8_t* dst_alpha, const std::uint8_t* src, std::int32_t stride, \
           const std::uint8_t* mask, const std::uint8_t* second, const std::uint8_t* coverage,       \
           std::uint32_t n) noexcept
RIP_ALPHA_CORE(AlphaCompositeRow8);   // grey, soft mask
RIP_ALPHA_CORE(AlphaCompositeRow24);  // RGB, Lab
RIP_ALPHA_CORE(AlphaCompositeRow32);  // CMYK
RIP_ALPHA_CORE(AlphaCompositeRow16);  // grey 16
RIP_ALPHA_CORE(AlphaCompositeRow48);  // RGB 48
RIP_ALPHA_CORE(AlphaCompositeRow64);  // four 16-bit channels
#undef RIP_ALPHA_CORE

// The entry points of the transparency blit, the stride fixed to the pixel size: without a
// mask row, and with one.
using AlphaRowEntry = int (*)(std::uint8_t* dst, const std::uint8_t* second, std::uint8_t* dst_alpha,
                              const std::uint8_t* src, std::uint32_t n, const std::uint8_t* coverage);
using AlphaMaskedRowEntry = int (*)(std::uint8_t* dst, const std::uint8_t* second, const std::uint8_t* src,
                                    std::uint8_t* dst_alpha, const std::uint8_t* mask, std::uint32_t n,
                                    const std::uint8_t* coverage);

// Four entry points a layout: with the second source, and ignoring it.
struct AlphaCompositeEntries {
  AlphaRowEntry plain;
  AlphaMaskedRowEntry masked;
  AlphaRowEntry plain_no_second;
  AlphaMaskedRowEntry masked_no_second;
};

// The entries of an image type; null for a type without a core. Black and white images get
// only their alpha row: FillAlphaRow and CopyMaskToAlphaRow in every slot.
const AlphaCompositeEntries* FindAlphaCompositeEntries(IMAGETYPE type) noexcept;

// Sets n alpha bytes to 255 and leaves dst; answers 1.
int FillAlphaRow(std::uint8_t* dst, const std::uint8_t* ignored, std::uint8_t* dst_alpha,
                 const std::uint8_t* src, std::uint32_t n, const std::uint8_t* coverage) noexcept;
// Copies n mask bytes into the alpha row and leaves dst; answers n.
int CopyMaskToAlphaRow(std::uint8_t* dst, const std::uint8_t* ignored, const std::uint8_t* src,
                       std::uint8_t* dst_alpha, const std::uint8_t* mask, std::uint32_t n,
                       const std::uint8_t* coverage) noexcept;

}  // namespace rip
