/*
 * Buffers records for one image and picks the concrete sink that paints them. Appends share one
 * buffer and count_, flushing first when there is no room; the derived classes' flushes read the
 * records and clear the count. Nothing marks which kind of record is buffered, so a writer must
 * flush before it appends another kind.
 */
#include "raster/sinks/pixel_sink.h"

#include <algorithm>
#include <cstring>

#include "raster/sinks/tiled_sinks.h"
#include "rip/tiles.h"

namespace rip {

CRIPBitmap::CRIPBitmap(_rimage& image)
    : image_(image), url_origin_{0, image.height}, dotted_ref_{0, image.height} {
  SetColor(0);
}

std::uint32_t CRIPBitmap::SetColor(std::uint32_t color) {
  const std::uint32_t old = color_;
  color_ = color;
  // Four pixels in B, G, R byte order: 0x00112233 gives 11 22 33 four times. Tiled flushes read
  // this pattern when they paint, so records still buffered take the new colour.
  for (int i = 0; i < 4; ++i) {
    pattern_[3 * i] = std::uint8_t(color >> 16);
    pattern_[3 * i + 1] = std::uint8_t(color >> 8);
    pattern_[3 * i + 2] = std::uint8_t(color);
  }
  return old;
}

bool CRIPBitmap::ClipRect(RRECT& out) const {
  out = image_.clip_rect;
  if (image_.alpha) {
    const RRECT clip = out;
    return RIPIntersectRRect(&out, &clip, &image_.alpha_rect) != 0;
  }
  return RIPIsRRectEmpty(&out) == 0;
}

void CRIPBitmap::ReserveCoveragePixels(int n) {
  if (count_ + n > kSinkRecordCapacity) FlushCoveragePixels();
}

void CRIPBitmap::AppendCoverage(int x, int y, int coverage) {
  // The mask wraps rather than clamps: 256 would be stored as 0.
  Append(&CRIPBitmap::FlushCoveragePixels, x, y, std::uint32_t(coverage) & 255);
}

void CRIPBitmap::AppendCoveragePair(int x1, int y1, int c1, int x2, int y2, int c2) {
  // Both records need a slot, so a count of 41 already flushes.
  if (count_ >= kSinkRecordCapacity - 1) FlushCoveragePixels();
  Records()[count_++] = {x1, y1, std::uint32_t(c1) & 255};
  Records()[count_++] = {x2, y2, std::uint32_t(c2) & 255};
}

void CRIPBitmap::Append(void (CRIPBitmap::*flush)(), int x, int y, std::uint32_t value) {
  if (count_ >= kSinkRecordCapacity) (this->*flush)();
  Records()[count_++] = {x, y, value};
}

int CRIPBitmap::PopRecords(SINKRECORD* out, int n) {
  const int k = std::min(count_, n);
  if (k < 1) return k;
  // With 5 records and n = 2 the count drops to 3, and records 3 and 4 are copied out.
  count_ -= k;
  if (out) std::memcpy(out, Records() + count_, std::size_t(k) * sizeof(SINKRECORD));
  return k;
}

std::unique_ptr<CRIPBitmap> CRIPBitmap::Twin() const {
  if (!twins_) return nullptr;
  // The twin starts with an empty buffer, no failure noted and the default dotted reference.
  std::unique_ptr<CRIPBitmap> twin = MakePixelSink(image_);
  if (twin) twin->SetColor(color_);
  return twin;
}

namespace {

std::unique_ptr<CRIPBitmap> MakeSinkOfKind(_rimage& image) {
  if (!image.tiles || !image.tiles[0]) return nullptr;
  if (RIPIsSingleTileImage(&image)) {
    if (!image.tiles[0][0].data) return nullptr;
    if (image.type == kImageRgb24) return std::make_unique<CRIP24Bitmap>(image);
    if (image.type == kImageSoftMask8) return std::make_unique<CRIPSoftMaskBitmap>(image);
    if (image.type == kImageCmyk32) return std::make_unique<CRIPCMYKBitmap>(image);
    return nullptr;
  }
  if (image.type == kImageRgb24) return std::make_unique<CRIPTiled24Bitmap>(image);
  if (image.type == kImageSoftMask8) return std::make_unique<CRIPTiledSoftMaskBitmap>(image);
  if (image.type == kImageCmyk32) return std::make_unique<CRIPTiledCMYKBitmap>(image);
  return nullptr;
}

}  // namespace

std::unique_ptr<CRIPBitmap> MakePixelSink(_rimage& image) {
  std::unique_ptr<CRIPBitmap> sink = MakeSinkOfKind(image);
  if (sink) sink->twins_ = true;
  return sink;
}

}  // namespace rip
