// Rectangles of pixels to and from host buffers of the image's own format, and direct
// access to the block of a single-block image.
#include "core/door.h"
#include "core/work_buffer_pool.h"
#include "image/image_create.h"
#include "image/pixel_copy.h"
#include "rip/rop.h"
#include "tiles/image_storage.h"
#include "tiles/tile_manager.h"

namespace rip {
namespace {

bool SingleBlock(const _rimage& image) { return RIPIsSingleTileImage(&image) != 0; }

std::int32_t GetData(_rimage* image, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint32_t stride, std::uint8_t* buffer) {
  if (!image || !buffer || width < 1 || height < 1) return 0;
  ImageHandle header = WrapHostBuffer(*image, buffer, stride, width, height);
  if (!header) return 0;
  return CopySameFormatPixels(*header, 0, 0, *image, x, y, width, height) ? 1 : 0;
}

// Whether the image's mask or alpha image would weigh a write of `mode`.
bool CoverageTakesPart(const _rimage& image, std::uint32_t mode) {
  const bool alpha_counts = image.alpha && !(mode & kBlitIgnoreDestinationAlpha);
  if (mode & kBlitIgnoreDestinationMask) return alpha_counts;
  return RIPMaskPresent(&image) || alpha_counts;
}

bool AlwaysCopied(const _rimage& image) {
  return image.type == kImageFloat32 || image.type == kImageValue32 ||
         (image.type == kImagePaletted && image.bits_per_plane < 8);
}

std::int32_t SetData(_rimage* image, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint32_t stride, const std::uint8_t* buffer, std::uint32_t mode) {
  if (!image || !buffer || width < 1 || height < 1) return 0;
  const bool copy =
      AlwaysCopied(*image) || ((mode & kBlitRopMask) == kRopCopy && !CoverageTakesPart(*image, mode));
  if (!copy) return 0;  // a blended or masked write goes through the stretch blit, not built here
  // The header only ever reads the buffer.
  ImageHandle header = WrapHostBuffer(*image, const_cast<std::uint8_t*>(buffer), stride, width, height);
  if (!header) return 0;
  return CopySameFormatPixels(*image, x, y, *header, 0, 0, width, height) ? 1 : 0;
}

}  // namespace
}  // namespace rip

using rip::Door;

extern "C" RIP_API int32_t RIPGetImageDataEx(_rimage* image, int32_t x, int32_t y, int32_t width,
                                             int32_t height, uint32_t stride, uint8_t* buffer) {
  return Door<int32_t>(0, [&] { return rip::GetData(image, x, y, width, height, stride, buffer); });
}

extern "C" RIP_API int32_t RIPGetImageData(_rimage* image, int32_t x, int32_t y, int32_t width,
                                           int32_t height, uint8_t* buffer) {
  if (!image || width < 1) return 0;
  const int64_t stride = rip::BytesPerLine(int64_t(image->planes) * image->bits_per_plane, width);
  if (stride > INT32_MAX) return 0;
  return RIPGetImageDataEx(image, x, y, width, height, uint32_t(stride), buffer);
}

extern "C" RIP_API int32_t RIPSetImageData(_rimage* image, int32_t x, int32_t y, int32_t width,
                                           int32_t height, uint32_t stride, const uint8_t* buffer,
                                           uint32_t mode) {
  return Door<int32_t>(0, [&] { return rip::SetData(image, x, y, width, height, stride, buffer, mode); });
}

extern "C" RIP_API uint8_t* RIPGetImageDataPtr(_rimage* image, int32_t x, int32_t y) {
  if (!image || !rip::SingleBlock(*image) || !image->tiles || !image->tiles[0]) return nullptr;
  const TILE& tile = image->tiles[0][0];
  if (!tile.data) return nullptr;
  const int64_t bits = int64_t(image->planes) * image->bits_per_plane;
  return tile.data + int64_t(y) * tile.bytes_per_row + bits * x / 8;
}

extern "C" RIP_API int32_t RIPSetDataPtr(_rimage* image, uint8_t* pointer) {
  if (!image || !rip::SingleBlock(*image) || !image->tiles || !image->tiles[0]) return 0;
  image->tiles[0][0].data = pointer;
  return 1;
}

extern "C" RIP_API uint8_t* RIPReplaceImageBuffer(_rimage* image, uint8_t* buffer, int32_t owned) {
  return Door<uint8_t*>(nullptr, [&]() -> uint8_t* {
    if (!image || (image->memory_type != kMemoryOwnedBlock && image->memory_type != kMemoryExternalBlock))
      return nullptr;
    uint8_t* previous = nullptr;
    if (image->memory_type == kMemoryExternalBlock && image->tiles && image->tiles[0])
      previous = image->tiles[0][0].data;
    if (!rip::FreeImageTiles(*image)) return nullptr;
    rip::AttachImageBuffer(*image, buffer, owned != 0);
    return previous;
  });
}

extern "C" RIP_API uint32_t RIPSetBytesPerLine(_rimage* image, uint32_t stride) {
  if (!image || (image->memory_type != kMemoryOwnedBlock && image->memory_type != kMemoryExternalBlock))
    return 0;
  const int64_t row_bytes = (int64_t(image->planes) * image->bits_per_plane * image->width + 7) / 8;
  if (stride < row_bytes) return 0;
  // An owned block is data_size bytes: rows may not be spread beyond it.
  if (image->memory_type == kMemoryOwnedBlock &&
      int64_t{stride} * (image->height - 1) + row_bytes > image->data_size)
    return 0;
  const uint32_t previous = image->bytes_per_line;
  image->bytes_per_line = stride;
  if (image->tiles && image->tiles[0]) image->tiles[0][0].bytes_per_row = stride;
  return previous;
}
