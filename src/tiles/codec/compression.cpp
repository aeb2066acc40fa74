// The exported compression functions: a host compresses and decompresses blocks of its own
// in the format of the tile store's swap files, keeping method and predictor itself.
#include "core/door.h"
#include "tiles/codec.h"

namespace {

// The host's handle is the address of the internal context itself, so a cast converts it and
// nothing is looked up or checked.
rip::CompressionContext* Inside(COMPRESSIONCONTEXT* context) {
  return reinterpret_cast<rip::CompressionContext*>(context);
}

}  // namespace

// The LZW tables a context gains on first use stay in it and are overwritten by later calls, so
// reusing one context saves allocations.
extern "C" RIP_API COMPRESSIONCONTEXT* RIPCompressionInit(void) {
  return rip::Door<COMPRESSIONCONTEXT*>(
      nullptr, [&] { return reinterpret_cast<COMPRESSIONCONTEXT*>(rip::CreateCompressionContext()); });
}

extern "C" RIP_API void RIPCompressionTerm(COMPRESSIONCONTEXT* context) {
  rip::Door([&] { rip::DestroyCompressionContext(Inside(context)); });
}

extern "C" RIP_API int32_t RIPCompress(COMPRESSIONCONTEXT* context, uint8_t* dst, uint8_t* src,
                                       int32_t row_bytes, int32_t bits_per_pixel, int32_t size,
                                       COMPRESSIONPREDICTOR predictor, COMPRESSIONMETHOD method) {
  return rip::Door<int32_t>(-1, [&]() -> int32_t {
    const int32_t type = rip::ImageTypeFromBitsPerPixel(bits_per_pixel);
    // Checked before predicting, which writes to `src`: a call rejected here leaves the host's
    // pixels unchanged.
    if (context == nullptr || dst == nullptr || src == nullptr || type < 0 || row_bytes < 1 || size < 1)
      return -1;
    // Differences replace the pixels in `src` itself: with the horizontal predictor, one-channel
    // bytes 10, 12, 15 become 10, 2, 3. The method suggested by this call is dropped, and the
    // host's `method` is used.
    uint16_t chosen = predictor;
    (void)rip::PredictAndChooseMethod(src, row_bytes, type, size, nullptr, &chosen);
    // No capacity comes from the host, so `dst` must have room for EncodedBytesBound(size) bytes.
    return rip::EncodeBlock(Inside(context), dst, rip::EncodedBytesBound(size), src, size, method, type);
  });
}

extern "C" RIP_API int32_t RIPDecompress(COMPRESSIONCONTEXT* context, uint8_t* dst, const uint8_t* src,
                                         int32_t row_bytes, int32_t bits_per_pixel, int32_t src_size,
                                         int32_t dst_size, COMPRESSIONPREDICTOR predictor,
                                         COMPRESSIONMETHOD method) {
  return rip::Door<int32_t>(-1, [&]() -> int32_t {
    const int32_t type = rip::ImageTypeFromBitsPerPixel(bits_per_pixel);
    if (context == nullptr || dst == nullptr || src == nullptr || type < 0 || row_bytes < 1 || dst_size < 1) {
      return -1;
    }
    // Decoding must come first, since the predictor is undone in place over all `dst_size` bytes:
    // 10, 2, 3 sums back to 10, 12, 15.
    if (rip::DecodeBlock(Inside(context), dst, src, src_size, dst_size, type, row_bytes, method) < 0)
      return -1;
    // A solid fill makes pixels, not differences: there is no predictor to undo.
    if (method != kCompressionSolid) rip::UnpredictBlock(dst, row_bytes, type, dst_size, predictor);
    // Success is a plain 1, not a byte count.
    return 1;
  });
}
