// One block through one method: the step between the predictors and the bytes that the swap
// files and the host keep.
#include <cstring>
#include <new>

#include "tiles/codec.h"
#include "tiles/codec/compression_context.h"
#include "tiles/codec/lzw.h"
#include "tiles/codec/packed_residuals.h"

namespace rip {
namespace {

// The types whose solid payload names their pixels; a 16-bit CMYK or float block of one
// colour keeps its pixels and is never coded as solid.
bool DecodesSolid(std::int32_t type) {
  // Wider than the test for keeping a block as its colour: black-and-white and paletted payloads
  // are accepted here whatever SolidFillRestoresType answers.
  return SolidFillRestoresType(type) || type == kImageBlackWhite1 || type == kImagePaletted;
}

}  // namespace

CompressionContext* CreateCompressionContext() noexcept {
  // The smart pointer frees the half-built context if the hash table cannot be allocated;
  // release() then hands ownership to the caller, who ends it with DestroyCompressionContext.
  std::unique_ptr<CompressionContext> context = TryMakeUnique<CompressionContext>();
  if (!context) return nullptr;
  context->lzw_codes.reset(static_cast<std::uint16_t*>(Malloc(kLzwHashSlots * sizeof(std::uint16_t))));
  if (!context->lzw_codes) return nullptr;
  return context.release();
}

// Null is allowed, since delete ignores it.
void DestroyCompressionContext(CompressionContext* context) noexcept { delete context; }

// Depth alone cannot tell types apart, so each depth stands for one fixed type: 8 is grey and
// never paletted, 32 is CMYK. A depth such as 4 gives -1.
std::int32_t ImageTypeFromBitsPerPixel(std::int32_t bits_per_pixel) noexcept {
  switch (bits_per_pixel) {
    case 1:
      return kImageBlackWhite1;
    case 8:
      return kImageGray8;
    case 16:
      return kImageGray16;
    case 24:
      return kImageRgb24;
    case 32:
      return kImageCmyk32;
    case 48:
      return kImageRgb48;
    case 64:
      return kImageCmyk64;
    default:
      return -1;
  }
}

std::int32_t EncodeBlock(CompressionContext* context, std::uint8_t* dst, std::size_t dst_capacity,
                         const std::uint8_t* src, std::int32_t size, std::uint16_t method,
                         std::int32_t type) noexcept {
  // An empty block is refused here, while DecodeBlock lets a size of 0 through to the method.
  if (dst == nullptr || src == nullptr || size < 1) return -1;
  std::int64_t written = -1;
  switch (method) {
    case kCompressionStored:
      // Stored data has no coded size: the caller keeps it as raw bytes.
      if (dst != src && static_cast<std::size_t>(size) <= dst_capacity) {
        std::memmove(dst, src, static_cast<std::size_t>(size));
      }
      return -1;
    case kCompressionLzw:
      // Only LZW works in the context's tables, so null is refused here and not at the top.
      if (context == nullptr) return -1;
      written = LzwEncode(*context, dst, dst_capacity, src, size);
      break;
    case kCompressionPackedResiduals:
      if (HasWordSamples(type)) {
        if (size % 2 != 0) return -1;  // a lone byte has no 16-bit sample to go in
        // The packer counts samples, not bytes: a block of 10 bytes goes in as 5.
        written = PackResiduals16(dst, dst_capacity, src, size / 2);
      } else {
        written = PackResiduals8(dst, dst_capacity, src, size);
      }
      break;
    // The solid method also ends here, as there is no encoder for it; -1 tells the caller to keep
    // the block raw.
    default:
      return -1;
  }
  // The coders answer in 64 bits. A negative answer, or one too large for the 32-bit result,
  // becomes -1 and is not truncated into a plausible size.
  return written >= 0 && written <= INT32_MAX ? static_cast<std::int32_t>(written) : -1;
}

std::int32_t EncodeBlock(CompressionContext& context, std::uint8_t* dst, std::size_t dst_capacity,
                         const std::uint8_t* src, std::int32_t size, std::uint16_t method,
                         std::int32_t type) noexcept {
  return EncodeBlock(&context, dst, dst_capacity, src, size, method, type);
}

std::int32_t DecodeBlock(CompressionContext* context, std::uint8_t* dst, const std::uint8_t* src,
                         std::int32_t src_size, std::int32_t dst_size, std::int32_t type,
                         std::int32_t row_bytes, std::uint16_t method) noexcept {
  if (dst == nullptr || src == nullptr || src_size < 0 || dst_size < 0) return -1;
  const auto source_bytes = static_cast<std::size_t>(src_size);
  switch (method) {
    case kCompressionStored:
      // A longer source is accepted and its surplus ignored: 100 bytes for a block of 80 copies
      // the first 80.
      if (src_size < dst_size) return -1;
      if (dst != src) std::memmove(dst, src, static_cast<std::size_t>(dst_size));
      return 1;
    case kCompressionLzw:
      if (context == nullptr) return -1;
      return LzwDecode(*context, dst, dst_size, src, source_bytes) ? 1 : -1;
    case kCompressionSolid: {
      // The size is checked before the copy below, which would otherwise read past a short
      // payload. Copying into a local also spares the payload any alignment needs.
      if (src_size < static_cast<std::int32_t>(sizeof(CLR_COLORSPEC)) || !DecodesSolid(type)) return -1;
      CLR_COLORSPEC color;
      std::memcpy(&color, src, sizeof color);
      // FillSolidBlock reports success as 0, which is passed on as this method's own success
      // value; callers must therefore test for a negative answer, not for zero.
      return FillSolidBlock(type, dst, row_bytes, dst_size, color) == 0 ? 0 : -1;
    }
    case kCompressionPackedResiduals:
      if (HasWordSamples(type)) {
        // An odd size cannot be filled with whole 16-bit samples, and halving it would leave the
        // last byte unwritten.
        if (dst_size % 2 != 0) return -1;
        return UnpackResiduals16(dst, dst_size / 2, src, source_bytes) ? 1 : -1;
      }
      return UnpackResiduals8(dst, dst_size, src, source_bytes) ? 1 : -1;
    default:
      return -1;
  }
}

std::int32_t DecodeBlock(CompressionContext& context, std::uint8_t* dst, const std::uint8_t* src,
                         std::int32_t src_size, std::int32_t dst_size, std::int32_t type,
                         std::int32_t row_bytes, std::uint16_t method) noexcept {
  return DecodeBlock(&context, dst, src, src_size, dst_size, type, row_bytes, method);
}

}  // namespace rip
