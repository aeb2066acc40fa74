/*
 * Walks a rectangle from its bottom row up and hands callbacks the segments where the bound
 * sources all have coverage, with their alpha and the opacity multiplied into one byte row. Setup
 * clips the rectangle to the sources and binds each in its own coordinates. Run then takes each
 * row through CoverRow, which asks NextRun of the sources until they agree on a segment, and
 * HandSegment, which merges the bytes. The sources carry their row, run and held tiles from call
 * to call. A successful Setup must come before each Run, which uses it up.
 */
#include "rop/scanline_coverage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "core/byte_scan.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "core/tables.h"
#include "platform/allocation.h"
#include "tiles/image_storage.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// A move that would leave the 32-bit range stops at its end, far outside any image.
RRECT Moved(const RRECT& r, std::int32_t dx, std::int32_t dy) {
  const auto at = [](std::int32_t v, std::int32_t d) {
    return SaturateCast<std::int32_t>(std::int64_t(v) + d);
  };
  return RRECT{at(r.left, dx), at(r.top, dy), at(r.right, dx), at(r.bottom, dy)};
}

// Edges are inclusive and y grows upward, so top is the larger row number and its test runs the
// other way from that of bottom.
bool Contains(const RRECT& outer, const RRECT& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
         inner.top <= outer.top;
}

}  // namespace

// Frees the two buffers only; Run gives back its tile locks before it returns.
ScanlineCoverage::~ScanlineCoverage() {
  Free(sources_);
  Free(row_);
}

// Makes the merge row at least n bytes long without keeping its contents. The first buffer has at
// least 256 bytes, a later one n + 64: asking for 100 and then 300 allocates 256 and then 364.
// Once growth is barred, a longer row fails instead of allocating during the walk.
bool ScanlineCoverage::GrowRow(std::int32_t n) {
  if (n <= row_capacity_) return true;
  if (!row_may_grow_) return false;
  const std::int32_t capacity = row_ ? n + 64 : std::max(n, 256);
  Free(row_);
  row_ = static_cast<std::uint8_t*>(Malloc(std::size_t(capacity)));
  row_capacity_ = row_ ? capacity : 0;
  return row_ != nullptr;
}

// Entries are reset even when the array is reused: a stale row_tile or held_count would make
// StartRow and Lock rely on tiles of an earlier walk.
bool ScanlineCoverage::ReserveSources(std::int32_t count) {
  if (source_capacity_ < count) {
    Free(sources_);
    source_capacity_ = 0;
    sources_ = static_cast<CoverageSource*>(Malloc(std::size_t(count) * sizeof(CoverageSource)));
    if (!sources_) return false;
    source_capacity_ = count;
  }
  for (std::int32_t i = 0; i < count; ++i) sources_[i] = CoverageSource{};
  return true;
}

// Moves the clipped rectangle into the mask's coordinates: columns 110 to 150 under a mask placed
// at 100 become 10 to 50. Clipping used the placement rectangle, which may be larger than the mask
// or its encoding, so both limits are checked here.
bool ScanlineCoverage::BindMaskSource(CoverageSource& source, const RMASK& mask, const RRECT& rect) {
  source.rect = Moved(clipped_, -rect.left, -rect.bottom);
  const RLEMASK& data = *mask.data;
  if (source.rect.bottom < 0 || source.rect.top >= std::min(mask.height, data.rows) || source.rect.left < 0 ||
      source.rect.right >= std::min(mask.width, data.width) || !data.row_data)
    return false;
  // Checked here for the whole walk, because NextEncodedRun reads the runs without a null test.
  for (std::int32_t y = source.rect.bottom; y <= source.rect.top; ++y) {
    if (data.row_data[y].count > 0 && !data.row_data[y].runs) return false;
  }
  source.is_mask = true;
  source.y = source.rect.bottom;
  source.row = data.row_data + source.y;
  source.origin = rect.left;
  source.first_x = source.rect.left;
  source.last_x = source.rect.right;
  return true;
}

bool ScanlineCoverage::BindAlphaSource(CoverageSource& source, _rimage& image, const RRECT& rect,
                                       TILE* tile) {
  source.rect = Moved(clipped_, -rect.left, -rect.bottom);
  // The alpha image must hold every pixel the rectangle reaches, and so must its encoding.
  if (source.rect.bottom < 0 || source.rect.left < 0 || source.rect.top >= image.height ||
      source.rect.right >= image.width)
    return false;
  source.origin = rect.left;
  source.first_x = source.rect.left;
  source.last_x = source.rect.right;
  source.y = source.rect.bottom;
  source.image = &image;
  source.run = &source.synthetic;
  // An encoding takes precedence over pixels: a non-null row sends NextRun to NextEncodedRun.
  // Without one, StartRow needs the tiles.
  if (const RLEMASK* encoding = image.rle_mask) {
    if (!encoding->row_data || source.rect.top >= encoding->rows || source.rect.right >= encoding->width)
      return false;
    for (std::int32_t y = source.rect.bottom; y <= source.rect.top; ++y) {
      if (encoding->row_data[y].count > 0 && !encoding->row_data[y].runs) return false;
    }
    source.row = encoding->row_data + source.y;
  } else if (!image.tiles) {
    return false;
  }
  // With a caller's tile, StartRow and Lock refuse to fetch any other, so this one must hold the
  // whole clipped rectangle. The merge row gets its full width now because Setup bars growth
  // afterwards.
  if (tile) {
    if (!Contains(tile->rect, source.rect)) return false;
    if (!GrowRow(clipped_.right - clipped_.left + 1)) return false;
    source.locked_tile = source.row_tile = tile;
    owns_tile_locks_ = false;
    source.tile_top = tile->rect.top;
    source.row_offset = std::uint32_t(source.y - tile->rect.bottom) * tile->bytes_per_row;
    if (const CLR_COLORSPEC* color = RIPGetTileColor(tile)) {
      source.solid = true;
      source.solid_value = color->components.bytes[0];
    }
  }
  return true;
}

// ready_ stays false on each failing path, so Run then returns without calling back. No tile is
// locked here, and source_count_ is set only once the sources are all bound.
bool ScanlineCoverage::Setup(const _tag_RS* rs, const ROWCALLBACKS* callbacks, const RRECT* dst,
                             const RRECT* src, const CoverageSources& in, bool preallocate) {
  ready_ = false;
  if (!callbacks || !callbacks->DoRow || !dst) return false;
  if (src &&
      (src->right - src->left != dst->right - dst->left || src->top - src->bottom != dst->top - dst->bottom))
    return false;
  if (!src) src = dst;
  callbacks_ = *callbacks;
  opacity_ = rs ? rs->opacity & 255u : 255u;
  const bool scan_runs = rs ? rs->run_scan != 0 : true;
  row_may_grow_ = true;
  owns_tile_locks_ = true;
  fully_opaque_ = false;
  empty_ = false;
  source_count_ = 0;
  clipped_ = *dst;
  // The shift from source to destination coordinates: with dst at 100 and src at 10, a B source at
  // 12 lands at 102.
  const std::int32_t dx = dst->left - src->left, dy = dst->bottom - src->bottom;

  CoverageSources s = in;
  // Without sources the rectangle is not checked for emptiness here; Run does that. Below full
  // opacity, CoverRow then has no source to ask and hands each row out as one segment of constant
  // coverage.
  if (!s.mask_a && !s.mask_b && !s.alpha_a && !s.alpha_b) {
    fully_opaque_ = opacity_ == 255;
    if (preallocate) {
      if (!fully_opaque_ && !GrowRow(std::abs(clipped_.right - clipped_.left) + 1)) return false;
      row_may_grow_ = false;
    }
    ready_ = true;
    return true;
  }
  if ((s.mask_a && !s.mask_a_rect) || (s.mask_b && !s.mask_b_rect) || (s.alpha_a && !s.alpha_a_rect) ||
      (s.alpha_b && !s.alpha_b_rect))
    return false;
  RRECT mask_b_rect{}, alpha_b_rect{};
  std::int32_t count = 0;
  bool meets = true;
  auto clip = [&](const RRECT& r) { meets = meets && IntersectRect(clipped_, r, clipped_); };
  if (s.mask_a) {
    if (!s.mask_a->data) return false;
    clip(*s.mask_a_rect);
    ++count;
  }
  if (s.mask_b) {
    if (!s.mask_b->data) return false;
    mask_b_rect = Moved(*s.mask_b_rect, dx, dy);
    clip(mask_b_rect);
    ++count;
  }
  if (s.alpha_a) {
    clip(*s.alpha_a_rect);
    ++count;
  }
  if (s.alpha_b) {
    alpha_b_rect = Moved(*s.alpha_b_rect, dx, dy);
    clip(alpha_b_rect);
    ++count;
  }
  if (!meets || clipped_.left > clipped_.right || clipped_.bottom > clipped_.top) {
    empty_ = true;
    ready_ = true;
    return true;
  }
  if (s.mask_b) s.mask_b_rect = &mask_b_rect;
  if (s.alpha_b) s.alpha_b_rect = &alpha_b_rect;
  // A lone B source takes the A slot, so the tests of alpha_a below tell whether there is any
  // alpha source. The B rectangles must already be shifted, since the pointers are swapped as they
  // are.
  if (!s.mask_a) std::swap(s.mask_a, s.mask_b), std::swap(s.mask_a_rect, s.mask_b_rect);
  if (!s.alpha_a) {
    std::swap(s.alpha_a, s.alpha_b);
    std::swap(s.alpha_a_rect, s.alpha_b_rect);
    std::swap(s.alpha_a_tile, s.alpha_b_tile);
  }
  if (!ReserveSources(count)) return false;
  // owns_tile_locks_ is one flag for all sources, so a caller's tile cannot be mixed with tiles
  // locked here.
  if (s.alpha_a && s.alpha_b && (s.alpha_a_tile != nullptr) != (s.alpha_b_tile != nullptr)) return false;
  std::int32_t next = 0;
  if (s.mask_a && !BindMaskSource(sources_[next++], *s.mask_a, *s.mask_a_rect)) return false;
  if (s.mask_b && !BindMaskSource(sources_[next++], *s.mask_b, *s.mask_b_rect)) return false;
  for (auto [image, rect, tile] : {std::tuple{s.alpha_a, s.alpha_a_rect, s.alpha_a_tile},
                                   std::tuple{s.alpha_b, s.alpha_b_rect, s.alpha_b_tile}}) {
    if (!image) continue;
    CoverageSource& source = sources_[next++];
    if (!BindAlphaSource(source, *image, *rect, tile)) return false;
    source.scan_runs = scan_runs;
  }
  if (s.alpha_a_tile) row_may_grow_ = false;
  source_count_ = count;
  if (preallocate && row_may_grow_) {
    // Masks alone at full opacity give segments without coverage bytes, so they need no merge row.
    if (!(!s.alpha_a && opacity_ == 255) && !GrowRow(std::abs(clipped_.right - clipped_.left) + 1))
      return false;
    row_may_grow_ = false;
  }
  ready_ = true;
  return true;
}

bool ScanlineCoverage::ReleaseHeld(CoverageSource& source) {
  bool ok = true;
  // The unlock stands before ok so that one failure does not leave the remaining tiles locked.
  for (std::int32_t i = 0; i < source.held_count; ++i) ok = RIPUnlockTile(source.held[i].tile) && ok;
  source.held_count = 0;
  source.locked_tile = nullptr;
  return ok;
}

// Makes a tile current, locking it only if it is not already held. When the eight slots are full
// they are all released, so pointers into this source's earlier tiles do not outlive the call.
bool ScanlineCoverage::Lock(CoverageSource& source, TILE* tile) {
  if (!owns_tile_locks_) return false;
  const HeldTile* held = std::find_if(source.held, source.held + source.held_count,
                                      [tile](const HeldTile& h) { return h.tile == tile; });
  if (held == source.held + source.held_count) {
    if (source.held_count == kHeldSourceTiles && !ReleaseHeld(source)) return false;
    if (!RIPLockTileForColorSpecRead(tile)) return false;
    const CLR_COLORSPEC* color = RIPGetTileColor(tile);
    source.held[source.held_count] =
        HeldTile{tile, color != nullptr, color ? color->components.bytes[0] : std::uint8_t{0}};
    held = &source.held[source.held_count++];
  }
  source.locked_tile = tile;
  source.solid = held->solid;
  source.solid_value = held->solid_value;
  return true;
}

// x must not go back within a row, since run_index only moves forward. With runs of 10 off and 5
// on, x = 3 skips the first and gives covered_start 10; x = 12 gives covered_start 12 while
// run_start stays 10.
ScanlineCoverage::Found ScanlineCoverage::NextEncodedRun(CoverageSource& source, std::int32_t x) {
  const RLEROW& row = *source.row;
  while (source.run_index < row.count) {
    const RLERUN& run = row.runs[source.run_index];
    if (source.run_start + run.length > x && run.value != kRleRunOff) {
      if (run.value == kRleRunPartial && !source.is_mask && run.source != source.locked_tile &&
          (!run.source || !Lock(source, run.source)))
        return Found::kFailed;
      source.run = &run;
      source.covered_start = std::max(x, source.run_start);
      return Found::kRun;
    }
    source.run_start += run.length;
    ++source.run_index;
  }
  return Found::kNone;
}

// Builds the next run at or after x in synthetic. It ends at the tile's edge at the latest, so one
// pointer serves the whole run.
ScanlineCoverage::Found ScanlineCoverage::NextPixelRun(CoverageSource& source, std::int32_t x) {
  while (x <= source.last_x) {
    TILE* tile = source.locked_tile && x >= source.locked_tile->rect.left &&
                         source.y <= source.locked_tile->rect.top &&
                         source.y >= source.locked_tile->rect.bottom
                     ? source.locked_tile
                     : source.row_tile;
    // The tiles of one tile row lie side by side in the image's tile array.
    while (x > tile->rect.right) ++tile;
    if (tile != source.locked_tile && !Lock(source, tile)) return Found::kFailed;
    const std::int32_t end = std::min(source.last_x, tile->rect.right);
    RLERUN& run = source.synthetic;
    std::int32_t length = end - x + 1;
    if (source.solid) {
      if (source.solid_value == 0) {
        x = end + 1;
        continue;
      }
      run.value = source.solid_value == 255 ? kRleRunOn : kRleRunPartial;
    } else if (!source.scan_runs) {
      run.value = kRleRunPartial;
    } else {
      const std::uint8_t* p = tile->data + source.row_offset + (x - tile->rect.left);
      const std::int32_t i = std::int32_t(FirstByteNot(p, 0, length));
      if (i == length) {
        x = end + 1;
        continue;
      }
      x += i;
      p += i;
      length -= i;
      const std::int32_t full = std::int32_t(FirstByteNot(p, 255, length));
      // A stretch of 255s counts as on if it has at least 8 bytes, reaches the end or stops at a
      // 0. Five of them before a 128 join a partial run; before a 0 they are an on run of 5.
      if (full > 0 && !(full < 8 && full < length && p[full] != 0)) {
        run.value = kRleRunOn;
        length = full;
      } else {
        // A partial run ends before a 0, or after the ninth of nine 255s in a row.
        std::int32_t n = 0, ones = 0;
        // A 128 and then twenty 255s give a partial run of 10 bytes; a call from there reports the
        // other eleven as on.
        while (n < length && p[n] != 0) {
          ones = p[n] == 255 ? ones + 1 : 0;
          ++n;
          if (ones == 9) break;
        }
        run.value = kRleRunPartial;
        length = n;
      }
    }
    run.length = std::int16_t(length);
    source.run = &run;
    source.run_start = x;
    source.covered_start = x;
    return Found::kRun;
  }
  return Found::kNone;
}

ScanlineCoverage::Found ScanlineCoverage::NextRun(CoverageSource& source, std::int32_t x) {
  return source.row ? NextEncodedRun(source, x) : NextPixelRun(source, x);
}

// Must precede the row's first NextRun. A source read from pixels keeps its held tiles until y
// passes tile_top; an encoded one keeps them until the slots fill or the walk ends.
bool ScanlineCoverage::StartRow(CoverageSource& source) {
  source.covered_start = source.run_start = source.run_index = 0;
  if (source.row) {
    source.run = source.row->runs;
    return true;
  }
  if (!source.row_tile || source.y > source.tile_top) {
    // The tiles of the row below are done with.
    if (!owns_tile_locks_ || !ReleaseHeld(source)) return false;
    TILE* tile = GetTileRecordAt(source.image, source.first_x, source.y);
    if (!tile) return false;
    source.row_tile = tile;
    source.tile_top = tile->rect.top;
  }
  source.row_offset = std::uint32_t(source.y - source.row_tile->rect.bottom) * source.row_tile->bytes_per_row;
  return true;
}

// Expects each source's current run to cover x up to end, as CoverRow arranges. On runs and masks
// count as 255 and drop out of the product.
bool ScanlineCoverage::HandSegment(std::int32_t x, std::int32_t end, std::int32_t y) {
  const std::uint8_t* pointers[2] = {};
  std::uint32_t constants[2] = {};
  int pointer_count = 0, constant_count = 0;
  for (std::int32_t i = 0; i < source_count_; ++i) {
    CoverageSource& s = sources_[i];
    if (s.run->value != kRleRunPartial || s.is_mask) continue;
    if (s.solid) {
      if (constant_count < 2) constants[constant_count++] = s.solid_value;
    } else if (pointer_count < 2) {
      const std::int32_t at = x - s.origin - s.run_start;
      pointers[pointer_count++] =
          s.row ? s.run->source->data + s.run->offset + at
                : s.locked_tile->data + s.row_offset + (x - s.origin - s.locked_tile->rect.left);
    }
  }
  const std::uint8_t* t = Div255Table();
  std::uint32_t c = opacity_;
  if (constant_count == 1) c = t[c * constants[0]];
  // Two constants of 128 under opacity 128 multiply to 2097152, which gives 32.
  if (constant_count == 2) c = Div65025(constants[0] * constants[1] * c);
  const std::int32_t n = end - x;
  const std::uint8_t* row = nullptr;
  // A single unscaled source is handed straight from its locked tile, without a copy.
  if (pointer_count == 1 && c == 255) {
    row = pointers[0];
  } else if (pointer_count > 0 || c != 255) {
    if (!GrowRow(n)) return false;
    const std::uint8_t *p1 = pointers[0], *p2 = pointers[1];
    if (pointer_count == 0) {
      std::memset(row_, int(c), std::size_t(n));
    } else if (pointer_count == 1) {
      for (std::int32_t i = 0; i < n; ++i) row_[i] = t[p1[i] * c];
    } else if (c == 255) {
      for (std::int32_t i = 0; i < n; ++i) row_[i] = t[p1[i] * p2[i]];
    } else {
      for (std::int32_t i = 0; i < n; ++i) row_[i] = std::uint8_t(Div65025(std::uint32_t(p1[i]) * p2[i] * c));
    }
    row = row_;
  }
  if (row && std::all_of(row, row + n, [](std::uint8_t b) { return b == 255; })) row = nullptr;
  return callbacks_.DoRow(callbacks_.ctx, x, y, n, row) != 0;
}

// Narrows x and end source by source. Runs 10 to 20 and 15 to 30 (ends exclusive) give segment 15
// to 20; with 25 to 30 as the second, x passes end and the sources are asked again from 25.
bool ScanlineCoverage::CoverRow(std::int32_t y) {
  bool ok = true;
  for (std::int32_t i = 0; i < source_count_ && ok; ++i) ok = StartRow(sources_[i]);
  const std::int32_t x_end = clipped_.right + 1;
  std::int32_t x = clipped_.left;
  while (ok && x < x_end) {
    std::int32_t end = x_end;
    bool finished = false, agreed = false;
    while (!agreed && !finished) {
      agreed = true;
      end = x_end;
      for (std::int32_t i = 0; i < source_count_; ++i) {
        CoverageSource& s = sources_[i];
        const Found found = NextRun(s, x - s.origin);
        if (found != Found::kRun) {
          // One source with nothing left ends the row for all of them; that is no failure.
          ok = found == Found::kNone;
          finished = true;
          break;
        }
        x = std::max(x, s.covered_start + s.origin);
        end = std::min(end, s.run_start + s.run->length + s.origin);
        if (x >= end) {
          if (end >= x_end) finished = true;
          agreed = false;
          break;
        }
      }
    }
    if (finished) break;
    ok = HandSegment(x, end, y);
    x = end;
  }
  // Called for rows without segments too, so that the callback's row pointers keep step with y.
  if (callbacks_.NextRow) callbacks_.NextRow(callbacks_.ctx);
  return ok;
}

bool ScanlineCoverage::ReleaseLocks() {
  bool ok = true;
  for (std::int32_t i = 0; i < source_count_; ++i) {
    if (owns_tile_locks_) {
      ok = ReleaseHeld(sources_[i]) && ok;
    } else {
      sources_[i].locked_tile = nullptr;
    }
  }
  return ok;
}

bool ScanlineCoverage::Run(const _tag_RS* rs) {
  if (!ready_) return false;
  ready_ = false;
  // An empty rectangle succeeds without Begin or End.
  if (empty_ || clipped_.left > clipped_.right || clipped_.bottom > clipped_.top) return true;
  bool ok = !callbacks_.Begin || callbacks_.Begin(callbacks_.ctx, &clipped_) != 0;
  const std::int32_t width = clipped_.right - clipped_.left + 1;
  const std::uint32_t rows = std::uint32_t(clipped_.top - clipped_.bottom + 1);
  // Without NextRow, one DoRow call stands for the whole rectangle. Its x and y are 0, so the
  // position has to come from the rectangle given to Begin.
  if (ok && fully_opaque_ && !callbacks_.NextRow) {
    RowProgress progress(rs, 1);
    callbacks_.DoRow(callbacks_.ctx, 0, 0, width, nullptr);
    ok = progress.Advance();
  } else if (ok) {
    RowProgress progress(rs, rows);
    for (std::int32_t y = clipped_.bottom; ok && y <= clipped_.top; ++y) {
      if (fully_opaque_) {
        ok = callbacks_.DoRow(callbacks_.ctx, clipped_.left, y, width, nullptr) != 0;
        if (ok && callbacks_.NextRow) callbacks_.NextRow(callbacks_.ctx);
      } else {
        ok = CoverRow(y);
        // y and the encoded row must advance together, as StartRow takes both as they stand.
        for (std::int32_t i = 0; i < source_count_; ++i) {
          ++sources_[i].y;
          if (sources_[i].row) ++sources_[i].row;
        }
      }
      ok = ok && progress.Advance();
    }
  }
  if (callbacks_.End) callbacks_.End(callbacks_.ctx);
  // Locks go after End, so tile bytes handed out as coverage stay locked through the callbacks.
  if (!ReleaseLocks()) ok = false;
  return ok;
}

}  // namespace rip
