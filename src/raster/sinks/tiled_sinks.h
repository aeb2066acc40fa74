// The sinks of images held in tiles: each record or piece of a run is painted inside its tile,
// locked while it is written; runs are cut where they cross tile edges. Consecutive records in
// one tile share its lock, and no lock outlives the operation that took it. A lock that fails
// leaves its paint undone and marks the sink as failed (see CRIPBitmap::Failed).
#pragma once

#include "raster/sinks/untiled_sinks.h"

namespace rip {

// 24-bit RGB in tiles, with the alpha image (itself tiled or not) read through its own tiles;
// an alpha tile of one value is never expanded. It paints the bytes that the one-block sink
// paints, so that a drawing does not depend on how its image is stored.
class CRIPTiled24Bitmap : public CRIP24Bitmap {
 public:
  using CRIP24Bitmap::CRIP24Bitmap;
  void FlushCoveragePixels() override;
  void FlushSolidPixels() override;
  void FlushSolidRuns() override;
  void FlushCoverageRuns() override;
  void FlushVerticalRuns() override;
  void FlushPatternRuns() override;
  void FlushColorPixels() override;
  int RectFill(const RRECT& rect) override;
  int DottedRun(int x, int y, int length, bool horizontal) override;
};

// Soft masks in tiles: coverage only ever raises a mask byte.
class CRIPTiledSoftMaskBitmap : public CRIPSoftMaskBitmap {
 public:
  using CRIPSoftMaskBitmap::CRIPSoftMaskBitmap;
  void FlushCoveragePixels() override;
  void FlushSolidPixels() override;
  void FlushSolidRuns() override;
  void FlushCoverageRuns() override;
  void FlushVerticalRuns() override;
  int RectFill(const RRECT& rect) override;
};

// CMYK in tiles: only pixels that carry their own colours are painted.
class CRIPTiledCMYKBitmap : public CRIPCMYKBitmap {
 public:
  using CRIPCMYKBitmap::CRIPCMYKBitmap;
  void FlushColorPixels() override;
};

}  // namespace rip
