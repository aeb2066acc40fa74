// The block decoders take any payload: every read stays in the payload, every write in the
// destination. Inputs with the top bit of their first byte set are pixels instead, which
// must come back unchanged through compression and decompression.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rip/library.h"
#include "rip/tiles.h"
#include "tiles/codec.h"

namespace {

constexpr std::int32_t kTypes[] = {kImageRgb24,    kImageCmyk32,  kImageGray8,   kImageBlackWhite1,
                                   kImagePaletted, kImageLab24,   kImageRgb48,   kImageCmyk64,
                                   kImageGray16,   kImageFloat32, kImageValue32, kImageSoftMask8};
constexpr std::int32_t kDepths[] = {1, 8, 16, 24, 32, 48, 64};

struct Header {
  std::uint8_t mode, method, predictor, type;
  std::uint16_t dst_size;
  std::uint8_t row_bytes;
};
constexpr std::size_t kHeaderBytes = 7;

void DecodeAnything(const Header& h, const std::uint8_t* payload, std::size_t payload_bytes) {
  static COMPRESSIONCONTEXT* context = RIPCompressionInit();
  const std::int32_t dst_size = h.dst_size % 20000 + 1;
  const std::int32_t row_bytes = h.row_bytes + 1;
  const std::uint16_t method = h.method % 7;
  // Exactly sized copies, so that the address sanitizer sees any step outside them.
  std::vector<std::uint8_t> src(payload, payload + payload_bytes);
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(dst_size));
  const std::int32_t type = kTypes[h.type % std::size(kTypes)];
  rip::DecodeBlock(reinterpret_cast<rip::CompressionContext*>(context), dst.data(), src.data(),
                   static_cast<std::int32_t>(src.size()), dst_size, type, row_bytes, method);
  RIPDecompress(context, dst.data(), src.data(), row_bytes, kDepths[h.type % std::size(kDepths)],
                static_cast<std::int32_t>(src.size()), dst_size,
                static_cast<COMPRESSIONPREDICTOR>(h.predictor % 5), static_cast<COMPRESSIONMETHOD>(method));
}

void RoundTrip(const Header& h, const std::uint8_t* pixels, std::size_t size) {
  static COMPRESSIONCONTEXT* context = RIPCompressionInit();
  if (size == 0) return;
  const std::int32_t row_bytes = h.row_bytes + 1;
  const auto bytes = static_cast<std::int32_t>(size);
  const std::int32_t depth = kDepths[h.type % std::size(kDepths)];
  const auto predictor = static_cast<COMPRESSIONPREDICTOR>(h.predictor % 5);
  const auto method = h.method % 2 ? kCompressionLzw : kCompressionPackedResiduals;
  std::vector<std::uint8_t> block(pixels, pixels + size), payload(rip::EncodedBytesBound(bytes)), out(size);
  // The combined predictor zeroes what follows the last whole row; leave no such bytes.
  const std::int32_t whole =
      predictor == kPredictorCombined && bytes >= row_bytes ? bytes / row_bytes * row_bytes : bytes;
  const std::int32_t n =
      RIPCompress(context, payload.data(), block.data(), row_bytes, depth, whole, predictor, method);
  // Only an odd block of 16-bit samples may be refused: everything else fits the bound.
  if (n < 0 && (depth < 16 || depth == 24 || depth == 32 || whole % 2 == 0 || method == kCompressionLzw)) {
    std::abort();
  }
  if (n < 0) return;
  if (RIPDecompress(context, out.data(), payload.data(), row_bytes, depth, n, whole, predictor, method) !=
          1 ||
      std::memcmp(out.data(), pixels, static_cast<std::size_t>(whole)) != 0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The exports refuse every call until the library has started.
  static const bool started = RIPInitialize() == 1;
  if (!started) return 0;
  if (size < kHeaderBytes) return 0;
  Header h{data[0], data[1], data[2], data[3], static_cast<std::uint16_t>(data[4] | data[5] << 8), data[6]};
  if (h.mode & 0x80) {
    RoundTrip(h, data + kHeaderBytes, size - kHeaderBytes);
  } else {
    DecodeAnything(h, data + kHeaderBytes, size - kHeaderBytes);
  }
  return 0;
}
