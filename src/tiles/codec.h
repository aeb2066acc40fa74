// The compressed form of a tile block: a predictor that turns pixels into differences in
// place, and a method that codes the result. One format serves the swap files, the exported
// compression functions and the compressed tile data handed to the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rip/color.h"
#include "rip/image.h"

namespace rip {

// Method codes, as the framed form and the swap files store them.
enum class CompressionMethod : std::uint16_t {
  kNone = 0,    // no usable method: store the block raw
  kStored = 1,  // the bytes unchanged
  kLzw = 2,
  kSolid = 4,  // the block's one colour as a CLR_COLORSPEC; decoding only
  kPackedResiduals = 5,
};

// Predictor codes.
enum class Predictor : std::uint16_t {
  kNone = 0,
  kHorizontal = 1,  // differences per channel along each row
  kVertical = 2,    // each row minus the row before it
  kCombined = 3,    // first row horizontal, every other row vertical; the automatic choice
};

// The buffers of one compressor; one thread uses a context at a time.
struct CompressionContext;

CompressionContext* CreateCompressionContext() noexcept;
void DestroyCompressionContext(CompressionContext* context) noexcept;

// The image type that a bit depth of the exported functions stands for; -1 for none.
std::int32_t ImageTypeFromBitsPerPixel(std::int32_t bits_per_pixel) noexcept;

// Applies `predictor` to `block` in place and answers the method to code it with, 0 when no
// method suits the type, or -1 when the vertical predictor has no scratch. May change
// *predictor (to kNone for types that take none).
std::int32_t PredictAndChooseMethod(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type,
                                    std::int32_t size, std::uint8_t* scratch,
                                    std::uint16_t* predictor) noexcept;

// Undoes a predictor in place.
void UnpredictBlock(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type, std::int32_t size,
                    std::uint16_t predictor) noexcept;

// Codes `size` bytes of `src` into `dst` (room for `dst_capacity` bytes) with `method`; the
// payload bytes, or -1 when the block is to be kept raw (the stored method, an unknown
// method, or a code that would not fit).
std::int32_t EncodeBlock(CompressionContext& context, std::uint8_t* dst, std::size_t dst_capacity,
                         const std::uint8_t* src, std::int32_t size, std::uint16_t method,
                         std::int32_t type) noexcept;

// Decodes a payload of `src_size` bytes into exactly `dst_size` bytes. Trusts nothing: every
// read is bounded by the source, every write by the destination, and anything but exactly
// `dst_size` bytes out answers -1. Otherwise answers 1 (0 for a solid fill).
std::int32_t DecodeBlock(CompressionContext& context, std::uint8_t* dst, const std::uint8_t* src,
                         std::int32_t src_size, std::int32_t dst_size, std::int32_t type,
                         std::int32_t row_bytes, std::uint16_t method) noexcept;

// Fills a block with one colour; -1 for a type whose solid fill cannot be made.
std::int32_t FillSolidBlock(std::int32_t type, std::uint8_t* dst, std::int32_t row_bytes, std::int32_t size,
                            const CLR_COLORSPEC& color) noexcept;

}  // namespace rip
