// A pixel sink: where the rasterizer contexts put the pixels of one image. Writers append pixel
// or run records to a small buffer and the sink paints them in one burst, a flush, through the
// operation of the records' kind. A sink is bound to one image for its life and owns nothing.
//
// Coordinates are device pixels, y upward, row 0 the bottom row. Writers keep records inside
// ClipRect(); the untiled sinks clip them again, so a stray record is dropped, never written
// past the image.
#pragma once

#include <cstdint>
#include <memory>

#include "rip/image.h"

namespace rip {

// A pixel record: x, y and a value whose meaning the flush gives (a coverage, a run length, or
// the pixel's own bytes in memory order starting at the value's first byte).
struct SINKRECORD {
  std::int32_t x, y;
  std::uint32_t value;
};

// A horizontal run of one coverage (255 or more is full coverage).
struct COVERAGERUN {
  std::int32_t x, y, coverage, length;
};

inline constexpr int kSinkRecordCapacity = 42;
inline constexpr int kCoverageRunCapacity = 32;
inline constexpr int kSinkBufferBytes = 512;
static_assert(kSinkRecordCapacity * sizeof(SINKRECORD) <= kSinkBufferBytes);
static_assert(kCoverageRunCapacity * sizeof(COVERAGERUN) <= kSinkBufferBytes);

// Whether (x, y) belongs to the lattice of diamonds laid from `origin` in cells of 8 x 8.
constexpr bool InUrlPattern(std::int64_t x, std::int64_t y, std::int64_t ox, std::int64_t oy) {
  const auto u = int(((x - ox) % 8 + 8) % 8), v = int(((y - oy) % 8 + 8) % 8);
  const int r = v <= 3 ? v : 7 - v;
  return u == r || u == 7 - r;
}

// Whether pixel i of a dotted run of phase p is painted: two on, two off.
constexpr bool DottedOn(std::int64_t phase, std::int64_t i) { return ((phase + i) % 4 + 4) % 4 < 2; }

// d moved towards c by the weight w (at most 255): a blend never passes c.
constexpr std::uint8_t Blend(std::uint8_t d, std::uint8_t c, int w) {
  return std::uint8_t(d + (((int(c) - int(d)) * w) >> 8));
}

class CRIPBitmap {
 public:
  explicit CRIPBitmap(_rimage& image);
  virtual ~CRIPBitmap() = default;
  CRIPBitmap(const CRIPBitmap&) = delete;
  CRIPBitmap& operator=(const CRIPBitmap&) = delete;

  // Each flush paints the buffered records in order and empties the buffer, whatever happened.
  virtual void FlushCoveragePixels() = 0;
  virtual void FlushSolidPixels() = 0;
  virtual void FlushSolidRuns() = 0;
  virtual void FlushCoverageRuns() = 0;
  virtual void FlushVerticalRuns() = 0;
  virtual void FlushPatternRuns() = 0;
  virtual void FlushColorPixels() = 0;
  // The rectangle in the colour; 0 when the sink cannot fill it.
  virtual int RectFill(const RRECT& rect) = 0;
  // A clipped horizontal line (a.y == b.y) or else a vertical one at a.x, dotted two on, two
  // off from the reference point; 0 when the sink cannot draw it.
  virtual int DottedLine(const POINT& a, const POINT& b) = 0;

  // The colour is 0x00BBGGRR; answers the previous one.
  std::uint32_t SetColor(std::uint32_t color);
  std::uint32_t Color() const { return color_; }
  // The image's clip rectangle, cut to the alpha rectangle when there is an alpha image; false
  // when nothing is left.
  bool ClipRect(RRECT& out) const;

  // Flushes coverage pixels unless n more records fit.
  void ReserveCoveragePixels(int n);
  void AppendCoverage(int x, int y, int coverage);
  void AppendCoveragePair(int x1, int y1, int c1, int x2, int y2, int c2);
  // Appends a record for the flush `flush`, flushing through it first when the buffer is full.
  void Append(void (CRIPBitmap::*flush)(), int x, int y, std::uint32_t value);
  void AppendCoverageRun(int x, int y, int coverage, int length) {
    if (count_ >= kCoverageRunCapacity) FlushCoverageRuns();
    Runs()[count_++] = {x, y, coverage, length};
  }
  // Removes up to n of the newest records, copied oldest first to `out` unless it is null;
  // answers how many were removed.
  int PopRecords(SINKRECORD* out, int n);
  int Count() const { return count_; }

  // Whether a tile could not be locked since the last ResetFailure: the paint that a failed
  // lock left undone stays known, so that the drawing that caused it answers 0.
  bool Failed() const { return failed_; }
  void ResetFailure() { failed_ = false; }
  void NoteFailure() { failed_ = true; }

  // Another sink of the same kind over the same image in the same colour, for a task that paints
  // rows apart from this one's; null for a sink that MakePixelSink did not make, or without memory.
  std::unique_ptr<CRIPBitmap> Twin() const;

  void SetDottedReference(POINT p) { dotted_ref_ = p; }
  POINT DottedReference() const { return dotted_ref_; }
  POINT UrlOrigin() const { return url_origin_; }
  _rimage& Image() const { return image_; }

 protected:
  SINKRECORD* Records() { return reinterpret_cast<SINKRECORD*>(buffer_); }
  COVERAGERUN* Runs() { return reinterpret_cast<COVERAGERUN*>(buffer_); }
  void Clear() { count_ = 0; }
  const std::uint8_t* Pattern() const { return pattern_; }

  _rimage& image_;
  std::uint32_t color_ = 0;
  std::uint8_t pattern_[12]{};
  POINT url_origin_;
  POINT dotted_ref_;
  alignas(8) unsigned char buffer_[kSinkBufferBytes]{};
  int count_ = 0;
  bool failed_ = false;
  bool twins_ = false;  // made by MakePixelSink

  friend std::unique_ptr<CRIPBitmap> MakePixelSink(_rimage& image);
};

// The sink for a 24-bit RGB, soft-mask or CMYK image, in one block or in tiles; null for any
// other image.
std::unique_ptr<CRIPBitmap> MakePixelSink(_rimage& image);

}  // namespace rip
