// The masked row iterator: walks a rectangle bottom row first and hands its caller every
// segment that no coverage source marks empty, with one coverage byte a pixel (or none when
// the segment is fully covered). Up to two masks and two alpha images or soft masks, and the
// render state's opacity, are merged into that one row.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/mask.h"
#include "rip/render_state.h"
#include "rip/rows.h"
#include "rip/tiles.h"

namespace rip {

// The tiles of one source that a walk keeps locked at once: a row of the destination's tile
// may cross several of the source's, and locking them afresh on every row would take the tile
// manager's lock a few times a row.
inline constexpr std::int32_t kHeldSourceTiles = 8;

// A tile a source holds locked, with what its lock found.
struct HeldTile {
  TILE* tile;
  bool solid;
  std::uint8_t solid_value;
};

// What one source contributes: the run it is in, and where its bytes come from.
struct CoverageSource {
  RLERUN synthetic;            // the current run of an alpha source read from its pixels
  const RLERUN* run;           // into the encoding, or &synthetic
  const RLEROW* row;           // the encoding's current row; null when read from pixels
  std::int32_t covered_start;  // source-relative x: max(asked x, run start)
  std::int32_t run_start;
  std::int32_t run_index;
  std::int32_t origin;           // device x of the source's left edge
  std::int32_t first_x, last_x;  // the clipped rectangle, source-relative
  std::int32_t y;                // source-relative current row
  std::int32_t tile_top;
  _rimage* image;     // alpha sources only
  TILE* locked_tile;  // the tile read now: one of `held`, or the caller's
  TILE* row_tile;
  HeldTile held[kHeldSourceTiles];
  std::int32_t held_count;
  std::uint32_t row_offset;  // bytes of the current row within the row tile
  RRECT rect;                // the clipped rectangle, source-relative
  bool solid;
  std::uint8_t solid_value;
  bool scan_runs;
  bool is_mask;  // on and off only: a mask's runs are never read for bytes
};

// The coverage sources of one Setup. Rectangles of the A sources are in destination
// coordinates, those of the B sources in source coordinates. A source is absent when its
// first pointer is null. A tile given with an alpha source is one the caller has locked
// and that holds every pixel the iterator will read.
struct CoverageSources {
  RMASK* mask_a = nullptr;
  const RRECT* mask_a_rect = nullptr;
  _rimage* alpha_a = nullptr;
  const RRECT* alpha_a_rect = nullptr;
  TILE* alpha_a_tile = nullptr;
  RMASK* mask_b = nullptr;
  const RRECT* mask_b_rect = nullptr;
  _rimage* alpha_b = nullptr;
  const RRECT* alpha_b_rect = nullptr;
  TILE* alpha_b_tile = nullptr;
};

class ScanlineCoverage {
 public:
  ScanlineCoverage() = default;
  ~ScanlineCoverage();
  ScanlineCoverage(const ScanlineCoverage&) = delete;
  ScanlineCoverage& operator=(const ScanlineCoverage&) = delete;

  // Binds the callbacks and sources to `dst` (and `src`, of the same size, or null for dst).
  // False on missing callbacks or rectangle, a source of another size, a mask without
  // encoding, a source that does not cover the clipped rectangle, an alpha tile that does not
  // hold it, one alpha source with a tile and one without, or exhausted memory. An empty
  // clipped rectangle is success.
  bool Setup(const _tag_RS* rs, const ROWCALLBACKS* callbacks, const RRECT* dst, const RRECT* src,
             const CoverageSources& sources, bool preallocate = false);
  // Walks the rows. False when a callback or the progress callback stops it, a tile cannot be
  // found, locked or unlocked, or a coverage row cannot be had. End is called, and every lock
  // taken is released, on every path that reached Begin. Each Run needs its own Setup.
  bool Run(const _tag_RS* rs);

  const RRECT& Clipped() const { return clipped_; }

 private:
  bool ReserveSources(std::int32_t count);
  bool BindMaskSource(CoverageSource& source, const RMASK& mask, const RRECT& rect);
  bool BindAlphaSource(CoverageSource& source, _rimage& image, const RRECT& rect, TILE* tile);
  bool GrowRow(std::int32_t n);
  bool Lock(CoverageSource& source, TILE* tile);
  bool ReleaseHeld(CoverageSource& source);
  enum class Found { kRun, kNone, kFailed };
  Found NextRun(CoverageSource& source, std::int32_t x);
  Found NextEncodedRun(CoverageSource& source, std::int32_t x);
  Found NextPixelRun(CoverageSource& source, std::int32_t x);
  bool StartRow(CoverageSource& source);
  bool CoverRow(std::int32_t y);
  bool HandSegment(std::int32_t x, std::int32_t end, std::int32_t y);
  bool ReleaseLocks();

  bool ready_ = false;
  std::int32_t source_count_ = 0;
  CoverageSource* sources_ = nullptr;
  std::uint8_t* row_ = nullptr;
  std::int32_t row_capacity_ = 0;
  bool row_may_grow_ = true;
  std::int32_t source_capacity_ = 0;
  bool owns_tile_locks_ = true;
  std::uint32_t opacity_ = 255;
  bool fully_opaque_ = false;
  bool empty_ = false;
  ROWCALLBACKS callbacks_{};
  RRECT clipped_{};
};

// A product of three bytes divided by 255 * 255 in one step: exact at 255 * 255 * k, and never
// more than one above the quotient.
constexpr std::uint32_t Div65025(std::uint32_t x) {
  const std::uint32_t y = x > 0x7E817Fu ? x - 1 : x;
  return (x + y / 255) / 65025;
}

}  // namespace rip
