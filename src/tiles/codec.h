// The compressed form of a tile block: a predictor that turns pixels into differences in
// place, and a method that codes the result. One format serves the swap files, the exported
// compression functions and the compressed tile data handed to the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/image_types.h"
#include "rip/color.h"
#include "rip/image.h"
#include "rip/tiles.h"

namespace rip {

// Method codes, as the framed form and the swap files store them.
enum class CompressionMethod : std::uint16_t {
  kNone = kCompressionNone,      // no usable method: store the block raw
  kStored = kCompressionStored,  // the bytes unchanged
  kLzw = kCompressionLzw,
  kSolid = kCompressionSolid,  // the block's one colour as a CLR_COLORSPEC; decoding only
  kPackedResiduals = kCompressionPackedResiduals,
};

// Predictor codes.
enum class Predictor : std::uint16_t {
  kNone = kPredictorNone,
  kHorizontal = kPredictorHorizontal,  // differences per channel along each row
  kVertical = kPredictorVertical,      // each row minus the row before it
  kCombined = kPredictorCombined,      // first row horizontal, every other row vertical; the automatic choice
};

// The buffers of one compressor; one thread uses a context at a time.
struct CompressionContext;

CompressionContext* CreateCompressionContext() noexcept;
void DestroyCompressionContext(CompressionContext* context) noexcept;

// True for the types of 16-bit samples (12, 13, 14): their predictors and packed residuals
// work on 16-bit little-endian units, every other type's on bytes.
inline bool HasWordSamples(std::int32_t type) noexcept {
  const ImageTypeFacts* facts = FindImageType(type);
  return facts != nullptr && facts->sample == SampleKind::kWord;
}

// The image type that a bit depth of the exported functions stands for; -1 for none.
std::int32_t ImageTypeFromBitsPerPixel(std::int32_t bits_per_pixel) noexcept;

// The room an encoder may need for a block of `size` bytes, whatever the method: LZW and
// packed residuals both stay under one and a half times the block, plus a few bytes.
constexpr std::size_t EncodedBytesBound(std::int32_t size) noexcept {
  const std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 0;
  return bytes + bytes / 2 + bytes / 1024 + 16;
}

// True for the types whose one-colour blocks a solid fill gives back byte for byte, so that
// such a block may be kept as its colour alone: 1, 3, 5, 11, 12, 14 and 99.
bool SolidFillRestoresType(std::int32_t type) noexcept;

// Applies `predictor` to `block` in place and answers the method to code it with, or 0 when
// no method suits the type. May change *predictor (to kNone for types that take none). The
// automatic choice (kCombined) answers kSolid only for SolidFillRestoresType types, and
// zeroes the bytes after the last whole row. `scratch` may be null: every predictor works
// in place without one.
std::int32_t PredictAndChooseMethod(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type,
                                    std::int32_t size, std::uint8_t* scratch,
                                    std::uint16_t* predictor) noexcept;

// As PredictAndChooseMethod, but leaves `pixels` as they are and writes the predicted block
// to `out` (`size` bytes, not overlapping `pixels`): for a block that others may be reading.
std::int32_t PredictCopyAndChooseMethod(std::uint8_t* out, const std::uint8_t* pixels, std::int32_t row_bytes,
                                        std::int32_t type, std::int32_t size,
                                        std::uint16_t* predictor) noexcept;

// Undoes a predictor in place.
void UnpredictBlock(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type, std::int32_t size,
                    std::uint16_t predictor) noexcept;

// Codes `size` bytes of `src` into `dst` (room for `dst_capacity` bytes) with `method`; the
// payload bytes, or -1 when the block is to be kept raw (the stored method, method 0, an
// unknown method, or a code that would not fit). The stored method still copies the block
// when it fits. Only the stored method takes a `dst` that overlaps `src`. A null context
// serves every method but LZW.
std::int32_t EncodeBlock(CompressionContext* context, std::uint8_t* dst, std::size_t dst_capacity,
                         const std::uint8_t* src, std::int32_t size, std::uint16_t method,
                         std::int32_t type) noexcept;
std::int32_t EncodeBlock(CompressionContext& context, std::uint8_t* dst, std::size_t dst_capacity,
                         const std::uint8_t* src, std::int32_t size, std::uint16_t method,
                         std::int32_t type) noexcept;

// Decodes a payload of `src_size` bytes into exactly `dst_size` bytes. Trusts nothing: every
// read is bounded by the source, every write by the destination, and anything but exactly
// `dst_size` bytes out answers -1. Otherwise answers 1 (0 for a solid fill). A null context
// serves every method but LZW.
std::int32_t DecodeBlock(CompressionContext* context, std::uint8_t* dst, const std::uint8_t* src,
                         std::int32_t src_size, std::int32_t dst_size, std::int32_t type,
                         std::int32_t row_bytes, std::uint16_t method) noexcept;
std::int32_t DecodeBlock(CompressionContext& context, std::uint8_t* dst, const std::uint8_t* src,
                         std::int32_t src_size, std::int32_t dst_size, std::int32_t type,
                         std::int32_t row_bytes, std::uint16_t method) noexcept;

// Fills a block with one colour; -1 for a type whose solid fill cannot be made. Every byte
// is written: rows repeat the pixel across their padding, and the bytes after the last
// whole row of the row-wise types are 0. `index_bits` is the depth of a paletted (type 10)
// block: a 1- or 4-bit index is repeated across each byte.
std::int32_t FillSolidBlock(std::int32_t type, std::uint8_t* dst, std::int32_t row_bytes, std::int32_t size,
                            const CLR_COLORSPEC& color, std::int32_t index_bits = 8) noexcept;

}  // namespace rip
