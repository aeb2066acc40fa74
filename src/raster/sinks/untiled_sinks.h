// The sinks of images whose pixels lie in one block: written in place, without tile locks.
#pragma once

#include "raster/sinks/pixel_sink.h"

namespace rip {

// 24-bit RGB. On an image with an alpha image every paint but FlushColorPixels is weighed by
// the alpha byte under the pixel; an alpha image held in tiles leaves those paints undone.
class CRIP24Bitmap : public CRIPBitmap {
 public:
  using CRIPBitmap::CRIPBitmap;
  void FlushCoveragePixels() override;
  void FlushSolidPixels() override;
  void FlushSolidRuns() override;
  void FlushCoverageRuns() override;
  void FlushVerticalRuns() override;
  void FlushPatternRuns() override;
  void FlushColorPixels() override;
  int RectFill(const RRECT& rect) override;
  int DottedLine(const POINT& a, const POINT& b) override;
  // One dotted run rightwards (horizontal) or upwards; over pixels of alpha 255 only when there
  // is an alpha image, the pattern keeping its phase across the others.
  virtual int DottedRun(int x, int y, int length, bool horizontal);

 private:
  struct Frame;
};

// 8-bit soft masks: coverage only ever raises a mask byte.
class CRIPSoftMaskBitmap : public CRIPBitmap {
 public:
  using CRIPBitmap::CRIPBitmap;
  void FlushCoveragePixels() override;
  void FlushSolidPixels() override;
  void FlushSolidRuns() override;
  void FlushCoverageRuns() override;
  void FlushVerticalRuns() override;
  void FlushPatternRuns() override { Clear(); }
  void FlushColorPixels() override { Clear(); }
  int RectFill(const RRECT& rect) override;
  int DottedLine(const POINT&, const POINT&) override { return 0; }
};

// CMYK: only pixels that carry their own colours are painted.
class CRIPCMYKBitmap : public CRIPBitmap {
 public:
  using CRIPBitmap::CRIPBitmap;
  void FlushCoveragePixels() override { Clear(); }
  void FlushSolidPixels() override { Clear(); }
  void FlushSolidRuns() override { Clear(); }
  void FlushCoverageRuns() override { Clear(); }
  void FlushVerticalRuns() override { Clear(); }
  void FlushPatternRuns() override { Clear(); }
  void FlushColorPixels() override;
  int RectFill(const RRECT&) override { return 0; }
  int DottedLine(const POINT&, const POINT&) override { return 0; }
};

}  // namespace rip
