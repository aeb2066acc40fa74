// Rectangles of pixels to and from host buffers of the image's own format, and direct
// access to the block of a single-block image.
#include <algorithm>
#include <optional>

#include "core/door.h"
#include "core/image_types.h"
#include "core/work_buffer_pool.h"
#include "image/image_create.h"
#include "image/pixel_copy.h"
#include "rip/blit.h"
#include "rip/convert.h"
#include "rip/rop.h"
#include "tiles/image_storage.h"
#include "tiles/tile_manager.h"

namespace rip {
namespace {

bool SingleBlock(const _rimage& image) { return RIPIsSingleTileImage(&image) != 0; }

// The host buffer becomes the destination of a plain pixel copy by way of a temporary record that
// takes its type, depth and palette from the image. The handle destroys that record on return,
// while the buffer stays with the host because it is attached as not owned.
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
  // With the mask ignored, only the alpha image can still decide. An image with both attachments
  // and a mode that ignores both yields false, and SetData may then take the plain copy.
  if (mode & kBlitIgnoreDestinationMask) return alpha_counts;
  return RIPMaskPresent(&image) || alpha_counts;
}

// SetData writes these types by plain copy whatever the raster operation, mask or alpha image
// says, so for them the mode only has to pass the range check.
bool AlwaysCopied(const _rimage& image) {
  return image.type == kImageFloat32 || image.type == kImageValue32 ||
         (image.type == kImagePaletted && image.bits_per_plane < 8);
}

// Two routes lead to the image. Pixels are copied straight over when nothing has to be combined
// with what is already there, and otherwise the wrapped buffer goes through the blitter with the
// caller's full mode. The blitter's own result is returned unchanged, whereas the copy gives 1 or
// 0.
std::int32_t SetData(_rimage* image, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint32_t stride, const std::uint8_t* buffer, std::uint32_t mode) {
  // The raster operation is checked before the route is chosen, so a value of kRopNone or above is
  // refused even for the types that ignore it.
  if (!image || !buffer || width < 1 || height < 1 || (mode & kBlitRopMask) >= kRopNone) return 0;
  const bool copy =
      AlwaysCopied(*image) || ((mode & kBlitRopMask) == kRopCopy && !CoverageTakesPart(*image, mode));
  // The header only ever reads the buffer.
  ImageHandle header = WrapHostBuffer(*image, const_cast<std::uint8_t*>(buffer), stride, width, height);
  if (!header) return 0;
  if (copy) return CopySameFormatPixels(*image, x, y, *header, 0, 0, width, height) ? 1 : 0;
  return RIPStretchBlitInContext(nullptr, image, x, y, width, height, nullptr, header.get(), 0, 0, width,
                                 height, nullptr, mode);
}

// The part of a w x h rectangle at (x, y) that a channel read may take: inside the clip
// rectangle, or inside the image where the clip rectangle leaves nothing of it.
struct ChannelWindow {
  std::int32_t x, y, width, height;
  // Only what is cut off at the left and at the bottom counts here, since that moves the first
  // sample. Samples cut off at the right or the top just leave the ends of rows, or the last rows,
  // of the buffer out of the window.
  std::int64_t skipped_columns, skipped_rows;  // of the buffer, before the window's first sample
};

// Edges are inclusive and bottom is the smaller row number. For an unclipped image 100 wide, x =
// -5 and width = 20 give left 0 and right 14, so the window is 15 columns wide with 5 skipped.
// `out` is written only when the result is true.
bool ClipChannelWindow(const _rimage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, ChannelWindow& out) {
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  RRECT area;
  if (!RIPIntersectRRect(&area, &image.clip_rect, &whole)) area = whole;
  // The sums are made in 64 bits because x + width - 1 can pass INT32_MAX. Narrowing the results
  // below loses nothing, as by then they lie between the edges of `area`.
  const std::int64_t left = std::max<std::int64_t>(x, area.left);
  const std::int64_t bottom = std::max<std::int64_t>(y, area.bottom);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width - 1, area.right);
  const std::int64_t top = std::min<std::int64_t>(std::int64_t{y} + height - 1, area.top);
  if (left > right || bottom > top) return false;
  out = ChannelWindow{std::int32_t(left),
                      std::int32_t(bottom),
                      std::int32_t(right - left + 1),
                      std::int32_t(top - bottom + 1),
                      left - x,
                      bottom - y};
  return true;
}

// The type of a buffer that holds one channel of the image, with the check of `channel`.
std::optional<IMAGETYPE> ChannelBufferType(const _rimage& image, std::int32_t channel) {
  const std::optional<IMAGETYPE> type = ChannelSampleType(image.type);
  // The order of the tests matters: the type's facts are read only once a sample type is known to
  // exist. Channels count from 0, so an image of three channels takes 0 to 2 and refuses 3.
  if (!type || channel < 0 || channel >= FindImageType(image.type)->channels) return std::nullopt;
  return type;
}

// The request is first cut to the readable window, then the buffer pointer is moved so that the
// window's first sample lands where it would have without the cut. Buffer samples outside the
// window are not part of the wrapped record, so the host should not expect them to be filled.
std::int32_t GetDataChannel(_rimage* image, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::uint8_t* buffer, std::uint32_t stride,
                            std::int32_t channel) {
  if (!image || !buffer || width < 1 || height < 1) return 0;
  const std::optional<IMAGETYPE> type = ChannelBufferType(*image, channel);
  ChannelWindow window;
  if (!type || !ClipChannelWindow(*image, x, y, width, height, window)) return 0;
  const std::int64_t sample_bytes = FindImageType(*type)->bits / 8;
  // The buffer's first row belongs to image row y, the lowest one asked for. With 2 skipped rows,
  // 5 skipped columns, a stride of 64 and samples of 2 bytes, the start moves by 2 * 64 + 5 * 2 =
  // 138 bytes. The wrapped record keeps the host's stride, so later rows stay aligned too.
  std::uint8_t* start = buffer + window.skipped_rows * stride + window.skipped_columns * sample_bytes;
  ImageHandle header = WrapHostBuffer(*type, start, stride, window.width, window.height);
  // The window is cut already; the split reads through a copy of the record whose clip
  // rectangle is the whole image, so that an image clipped to nothing still gives its pixels.
  ImageHandle pixels(RIPDuplicateImageHeader(image));
  if (!header || !pixels) return 0;
  return RIPSplitImage(nullptr, header.get(), 0, 0, window.width, window.height, pixels.get(), window.x,
                       window.y, channel, 0) != 0
             ? 1
             : 0;
}

// The buffer is wrapped as a one-channel image and blitted onto a single channel of the
// destination, with the two channels named in the mode word. Unlike GetDataChannel, this passes
// the rectangle on uncut.
std::int32_t SetDataChannel(_rimage* image, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::uint32_t stride, const std::uint8_t* buffer,
                            std::int32_t channel, std::uint32_t mode) {
  if (!image || !buffer || width < 1 || height < 1) return 0;
  // A channel beyond the image would spill into the source field of the mode word.
  const std::optional<IMAGETYPE> type = ChannelBufferType(*image, channel);
  if (!type) return 0;
  // The header only ever reads the buffer.
  ImageHandle header = WrapHostBuffer(*type, const_cast<std::uint8_t*>(buffer), stride, width, height);
  if (!header) return 0;
  // The channel fields count from 1: channel 2 is written as 3 in the destination field, and the
  // source field gets 1 for the buffer's only channel.
  const std::uint32_t channels = std::uint32_t(channel + 1) << kBlitDestinationChannelShift |
                                 std::uint32_t{1} << kBlitSourceChannelShift;
  // Only the bits below the destination channel field survive from the caller's mode. Channel
  // numbers the caller left in it would otherwise be ORed into the ones set here.
  const std::uint32_t kept = mode & ((std::uint32_t{1} << kBlitDestinationChannelShift) - 1);
  return RIPStretchBlitInContext(nullptr, image, x, y, width, height, nullptr, header.get(), 0, 0, width,
                                 height, nullptr, kept | channels) != 0
             ? 1
             : 0;
}

}  // namespace
}  // namespace rip

using rip::Door;

extern "C" RIP_API int32_t RIPGetImageDataEx(_rimage* image, int32_t x, int32_t y, int32_t width,
                                             int32_t height, uint32_t stride, uint8_t* buffer) {
  return Door<int32_t>(0, [&] { return rip::GetData(image, x, y, width, height, stride, buffer); });
}

// The caller gives no stride, so the buffer must hold `height` rows of the length BytesPerLine
// gives for `width` pixels of this image.
extern "C" RIP_API int32_t RIPGetImageData(_rimage* image, int32_t x, int32_t y, int32_t width,
                                           int32_t height, uint8_t* buffer) {
  // Only what the stride needs is checked here, before the image is read; GetData tests the height
  // and the buffer.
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

extern "C" RIP_API int32_t RIPGetImageDataChannel(_rimage* image, int32_t x, int32_t y, int32_t width,
                                                  int32_t height, uint8_t* buffer, uint32_t stride,
                                                  int32_t channel) {
  return Door<int32_t>(
      0, [&] { return rip::GetDataChannel(image, x, y, width, height, buffer, stride, channel); });
}

extern "C" RIP_API int32_t RIPSetImageDataChannel(_rimage* image, int32_t x, int32_t y, int32_t width,
                                                  int32_t height, uint32_t stride, const uint8_t* buffer,
                                                  int32_t channel, uint32_t mode) {
  return Door<int32_t>(
      0, [&] { return rip::SetDataChannel(image, x, y, width, height, stride, buffer, channel, mode); });
}

// Gives the address of the byte in which pixel (x, y) starts, or null when the image has no single
// block with data. The coordinates are not compared with the image size, so the caller keeps them
// in range.
extern "C" RIP_API uint8_t* RIPGetImageDataPtr(_rimage* image, int32_t x, int32_t y) {
  if (!image || !rip::SingleBlock(*image) || !image->tiles || !image->tiles[0]) return nullptr;
  const TILE& tile = image->tiles[0][0];
  if (!tile.data) return nullptr;
  const int64_t bits = int64_t(image->planes) * image->bits_per_plane;
  // Pixels below 8 bits share bytes: at 1 bit, x = 13 gives byte 1, and at 4 bits, x = 5 gives
  // byte 2. Finding the pixel within that byte is left to the caller. The tile's own row length is
  // used, which RIPSetBytesPerLine keeps equal to the image's.
  return tile.data + int64_t(y) * tile.bytes_per_row + bits * x / 8;
}

// Only the pointer changes. Row length, data size and memory type stay, so the new block must have
// the same layout. The old pointer is neither freed nor returned; a caller who still needs it
// fetches it first with RIPGetImageDataPtr.
extern "C" RIP_API int32_t RIPSetDataPtr(_rimage* image, uint8_t* pointer) {
  if (!image || !rip::SingleBlock(*image) || !image->tiles || !image->tiles[0]) return 0;
  image->tiles[0][0].data = pointer;
  return 1;
}

// Returns the former buffer only if it was external, for the host to deal with. For an owned block
// the result is null even on success, so null alone does not mean that the call failed.
extern "C" RIP_API uint8_t* RIPReplaceImageBuffer(_rimage* image, uint8_t* buffer, int32_t owned) {
  return Door<uint8_t*>(nullptr, [&]() -> uint8_t* {
    if (!image || (image->memory_type != kMemoryOwnedBlock && image->memory_type != kMemoryExternalBlock))
      return nullptr;
    uint8_t* previous = nullptr;
    // The pointer has to be read before FreeImageTiles, which takes away the tiles it is stored
    // in.
    if (image->memory_type == kMemoryExternalBlock && image->tiles && image->tiles[0])
      previous = image->tiles[0][0].data;
    if (!rip::FreeImageTiles(*image)) return nullptr;
    rip::AttachImageBuffer(*image, buffer, owned != 0);
    return previous;
  });
}

// Returns the former row length, or 0 when the change is refused. Pixels are not moved: the same
// bytes are simply read with the new spacing.
extern "C" RIP_API uint32_t RIPSetBytesPerLine(_rimage* image, uint32_t stride) {
  if (!image || (image->memory_type != kMemoryOwnedBlock && image->memory_type != kMemoryExternalBlock))
    return 0;
  // This is the packed length, without padding: 13 pixels of 1 bit need 2 bytes, and 5 pixels of
  // 24 bits need 15.
  const int64_t row_bytes = (int64_t(image->planes) * image->bits_per_plane * image->width + 7) / 8;
  if (stride < row_bytes) return 0;
  // An owned block is data_size bytes: rows may not be spread beyond it.
  if (image->memory_type == kMemoryOwnedBlock &&
      int64_t{stride} * (image->height - 1) + row_bytes > image->data_size)
    return 0;
  const uint32_t previous = image->bytes_per_line;
  image->bytes_per_line = stride;
  // The row length is held twice, in the image and in its tile, and both must agree because
  // RIPGetImageDataPtr steps by the tile's value.
  if (image->tiles && image->tiles[0]) image->tiles[0][0].bytes_per_row = stride;
  return previous;
}
