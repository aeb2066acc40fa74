/*
 * Resamples an area of a destination image block by block. RunBlockRows works out which source
 * samples a block needs, reads them in place or as converted copies, and then either picks one
 * sample per pixel or filters in two passes, first across the rows into a middle plane and then up
 * its columns. The outcome goes straight into the destination's tiles or through a block buffer,
 * where it may be composited before it is written. Read locks last until the passes have used the
 * pixels, and a gate, when given, is held around the writing. The scratch is overwritten by each
 * block, so two tasks must not share one.
 */
#include "resample/resample_blocks.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/saturate.h"
#include "resample/block_composite.h"
#include "resample/read_converted.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// Locks `rect` of `image` in `mode` in `walk` where one tile holds it whole, pointing `rows` and
// `stride` at its pixels (the walk stays empty otherwise); false when a lock failed.
bool HoldWhole(std::optional<TileWalk>& walk, _rimage& image, const RRECT& rect, std::uint32_t mode,
               std::uint8_t*& rows, std::int64_t& stride) {
  walk.emplace(image, rect, mode);
  const auto piece = walk->begin();
  if (piece != walk->end() && SameRect(piece->rect, rect)) {
    rows = piece->Row(rect.bottom);
    stride = piece->tile->bytes_per_row;
    return true;
  }
  // A rectangle split over several tiles is no failure: the answer is true with the walk emptied
  // and `rows` and `stride` untouched, so callers test the walk to see which case they have.
  // Succeeded() must be asked before reset() destroys the walk.
  const bool locked = walk->Succeeded();
  walk.reset();
  return locked;
}

// The source samples a block from destination positions first..last needs, before cutting.
void Span(const ResampleAxis& a, std::int32_t filter, float support, std::int64_t first, std::int64_t last,
          std::int64_t& lo, std::int64_t& hi) {
  // Positions and sizes reach 2^32 each, so their products take 128 bits.
  using Wide = __int128;
  const std::int64_t d = first - a.d0, e = last - a.d0;
  if (a.d == a.s) {
    lo = a.s0 + d, hi = a.s0 + e;
  } else if (filter == kFilterTriangle) {
    // Position p covers the source from p * s / d to (p + 1) * s / d, so the end is taken at e +
    // 1. Reducing 7 samples to 3, position 0 ends at 7 / 3, truncated to 2: samples 0..2 are
    // needed, the last one in part.
    lo = std::int64_t(Wide{d} * a.s / a.d) + a.s0, hi = std::int64_t(Wide{e + 1} * a.s / a.d) + a.s0;
    // Enlarging blends neighbouring samples, so two more are taken on each side. From 3 samples to
    // 6, positions 2..3 give 1..2 and then -1..4; the caller cuts off what lies outside the
    // source.
    if (a.d > a.s) lo -= 2, hi += 2;
    // An end that falls exactly between two samples needs nothing of the later one. Reducing 6 to
    // 2, position 0 ends at 3 with no remainder, so `hi` drops to 2.
    if (a.d < a.s && Wide{e + 1} * a.s % a.d == 0) --hi;
  } else {
    // A reduction stretches the filter by the scale, while an enlargement keeps its plain support.
    // With scale 2 and support 1, position 10 alone needs floor(20 - 2) = 18 to floor(22 + 2) =
    // 24.
    const float widened = a.scale > 1 ? a.scale : 1;
    // The floors saturate at the 32-bit range, and the origin is added in 64 bits beyond it.
    lo = std::int64_t{FloorToInt(static_cast<double>(static_cast<float>(d) * a.scale - widened * support))} +
         a.s0;
    hi = std::int64_t{FloorToInt(
             static_cast<double>(static_cast<float>(e + 1) * a.scale + widened * support))} +
         a.s0;
  }
}

// One pass along an axis between two scratch planes.
void RunPass(const PassLines& lines, const ResampleAxis& a, std::int32_t filter, ResampleWeightFn weight,
             float support, PassWorkspace& workspace) {
  // Equal sizes are copied whatever the filter. Span and PassCoverage make the same test, and the
  // three must agree, or the pass would get a span or a zeroing meant for another method.
  if (a.d == a.s) {
    const std::int32_t bytes = ResampleLayoutBytes(lines.layout);
    for (std::int32_t line = 0; line < lines.lines; ++line) {
      for (std::int32_t i = 0; i < lines.count; ++i) {
        // `first_out` counts from d0 and `first_span` from s0, so s0 cancels and `j` is an index
        // into the span. The clamp repeats the nearest valid sample: with 2..9 valid, index 0
        // reads sample 2.
        const std::int64_t j = std::clamp<std::int64_t>(
            i + lines.first_out + a.s0 - (lines.first_span + a.s0), lines.valid_low, lines.valid_high);
        std::memcpy(lines.out + line * lines.out_line_stride + i * lines.out_step,
                    lines.in + line * lines.in_line_stride + j * lines.in_step, std::size_t(bytes));
        if (lines.out_alpha)
          lines.out_alpha[line * lines.out_alpha_line_stride + i * lines.out_alpha_step] =
              lines.in_alpha ? lines.in_alpha[line * lines.in_alpha_line_stride + j * lines.in_alpha_step]
                             : 255;
      }
    }
  } else if (filter == kFilterTriangle) {
    // Both triangle passes take the two sizes as whole numbers, not the float scale, in step with
    // the integer arithmetic Span uses for this filter.
    if (a.d < a.s)
      ResamplePassAreaReduce(lines, a.d, a.s, &workspace);
    else
      ResamplePassLinearEnlarge(lines, a.d, a.s, &workspace);
  } else {
    ResamplePassFiltered(lines, a.scale, weight, support, &workspace);
  }
}

// Which planes a pass writes at every output sample: a plane it may leave samples of is
// zeroed first.
struct Coverage {
  bool colour, alpha;
};

// Tells ahead of a pass whether it reaches every output. A plane answered false must be zeroed by
// the caller, because the scratch is not cleared between blocks and the gaps would show old bytes.
Coverage PassCoverage(const PassLines& lines, const ResampleAxis& a, std::int32_t filter, float support) {
  if (a.d == a.s) return {true, true};
  if (filter == kFilterTriangle) {
    // A sample whose alphas are all 0 keeps its colour; an area pass may find no valid sample.
    return {a.d > a.s && !lines.in_alpha, true};
  }
  const bool all = FilteredPassReachesAll(lines, a.scale, support);
  return {all, all};
}

// The column pass run into the destination's tiles, a tile's piece of block `b` at a time (each
// output depends on its column and position alone, whatever run of lines and samples holds it);
// with `zero_first`, each piece is zeroed first, as the block would be.
bool PassIntoImage(_rimage& dst, const RRECT& b, const PassLines& up, bool zero_first, const ResampleAxis& a,
                   std::int32_t filter, ResampleWeightFn weight, float support, PassWorkspace& workspace) {
  const std::int64_t bytes = ResampleLayoutBytes(up.layout);
  TileWalk walk(dst, b, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    // In the column pass a line is a column and a step along it is a row, so the piece's column
    // offset `dx` moves by line strides and its row offset `dy` by steps.
    const std::int32_t dx = piece.rect.left - b.left, dy = piece.rect.bottom - b.bottom;
    PassLines part = up;
    part.out = piece.Row(piece.rect.bottom);
    part.out_step = piece.tile->bytes_per_row;
    part.in = up.in + dx * up.in_line_stride;
    if (up.in_alpha) part.in_alpha = up.in_alpha + dx * up.in_alpha_line_stride;
    if (up.out_alpha) part.out_alpha = up.out_alpha + dx * up.out_alpha_line_stride + dy * up.out_alpha_step;
    part.lines = piece.Width();
    part.count = piece.Height();
    // Just the first output position moves; the piece still reads from the same middle rows, so
    // `first_span` and the valid range stay. In a block starting at position 64, a piece 16 rows
    // up starts at 80.
    part.first_out = up.first_out + dy;
    if (zero_first)
      for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
        std::memset(piece.Row(y), 0, std::size_t(piece.Width() * bytes));
    RunPass(part, a, filter, weight, support, workspace);
  }
  // Asked after the loop, since a later tile's lock can fail too; pieces filled before that stay
  // written.
  return walk.Succeeded();
}

}  // namespace

// Blocks are cut to the area but not to `y_end`, so the last one may reach past it. A caller that
// splits rows between tasks must split on block boundaries, or two tasks would make the same rows.
std::int32_t RunBlockRows(const Plan& p, std::int32_t y_begin, std::int32_t y_end, RowProgress& progress,
                          WriteGate* gate, BlockScratch& scratch) {
  const Request& q = p.q;
  _rimage& dst = *q.dst;
  _rimage& src = *q.src;
  const ResampleAxis& ax = p.ax;
  const ResampleAxis& ay = p.ay;
  const std::int32_t bw = p.bw, bh = p.bh, layout = p.layout;
  const std::int64_t bpp = p.bpp;
  const bool compositing = p.compositing, box_direct = p.box_direct, pick_from_image = p.pick_from_image;
  const RRECT& area = p.area;
  Scratch &block = scratch.block, &block_alpha = scratch.block_alpha, &result = scratch.result,
          &result_alpha = scratch.result_alpha, &span = scratch.span, &span_alpha = scratch.span_alpha,
          &middle = scratch.middle, &middle_alpha = scratch.middle_alpha;
  if (!block.Reserve(std::int64_t(bw) * bh * bpp) || (q.dst_alpha && !block_alpha.Reserve(bw * bh)) ||
      (compositing && (!result.Reserve(std::int64_t(bw) * bh * bpp) || !result_alpha.Reserve(bw * bh))))
    return kResampleNoMemory;

  // Counting in 64 bits keeps the steps by `bh` and `bw` from overflowing when the area ends near
  // the 32-bit limit.
  for (std::int64_t y = y_begin; y < y_end; y += bh) {
    for (std::int64_t x = area.left; x <= area.right; x += bw) {
      const RRECT b{std::int32_t(x), std::int32_t(std::min<std::int64_t>(y + bh - 1, area.top)),
                    std::int32_t(std::min<std::int64_t>(x + bw - 1, area.right)), std::int32_t(y)};
      const std::int32_t w = b.right - b.left + 1, h = b.top - b.bottom + 1;
      std::int64_t l, r, lo, hi;
      Span(ax, q.filter, p.support, b.left, b.right, l, r);
      Span(ay, q.filter, p.support, b.bottom, b.top, lo, hi);
      // Clamped before the casts, so that a span far outside the image cannot wrap round into it.
      RRECT s{std::int32_t(std::max<std::int64_t>(l, INT32_MIN)),
              std::int32_t(std::min<std::int64_t>(hi, INT32_MAX)),
              std::int32_t(std::min<std::int64_t>(r, INT32_MAX)),
              std::int32_t(std::max<std::int64_t>(lo, INT32_MIN))};
      if (!CutTo(s, WholeOf(src)) || !CutTo(s, q.src_rect)) return kResampleEmptyWindow;
      const std::int32_t sw = s.right - s.left + 1, sh = s.top - s.bottom + 1;
      // The middle plane is as wide as the block and as high as the span, since the first pass
      // changes widths alone. Reserve drops the old bytes when it grows, so pointers into these
      // planes must be taken after this point.
      if (!pick_from_image &&
          (!span.Reserve(std::int64_t(sw) * sh * bpp) || !middle.Reserve(std::int64_t(w) * sh * bpp) ||
           (q.src_alpha &&
            (!span_alpha.Reserve(std::int64_t(sw) * sh) || !middle_alpha.Reserve(std::int64_t(w) * sh)))))
        return kResampleNoMemory;
      // The passes read the span, and its alphas, where they lie when one tile holds them whole,
      // locked until the passes are done; else from converted copies.
      std::optional<TileWalk> in_place, alpha_in_place;
      const std::uint8_t* span_rows = span.get();
      std::int64_t span_stride = std::int64_t(sw) * bpp;
      std::uint8_t* held_rows = nullptr;
      // HoldWhole changes the stride only when it holds the tile; otherwise the packed stride set
      // above still fits the converted copy.
      if (p.read_in_place && !HoldWhole(in_place, src, s, kLockRead, held_rows, span_stride))
        return kReadLockFailed;
      if (in_place) span_rows = held_rows;
      if (!pick_from_image && !in_place)
        if (const std::int32_t read = ReadRectConverted(src, s, p.working, span.get(), sw * bpp);
            read != kReadOk)
          return read;
      // `s` is what gets read, `valid` the part of it the filters may use. A block with no valid
      // sample is not an error; it comes out as zeros.
      RRECT valid = s;
      const bool any_valid = CutTo(valid, p.readable);
      const std::uint8_t* span_alpha_rows = span_alpha.get();
      std::int64_t span_alpha_stride = sw;
      if (q.src_alpha) {
        RRECT in_alpha{s.left - q.src_alpha_rect.left, s.top - q.src_alpha_rect.bottom,
                       s.right - q.src_alpha_rect.left, s.bottom - q.src_alpha_rect.bottom};
        const RRECT wanted = in_alpha;
        const bool inside = CutTo(in_alpha, WholeOf(*q.src_alpha)),
                   whole = inside && SameRect(in_alpha, wanted);
        if (whole && p.alpha_in_place &&
            !HoldWhole(alpha_in_place, *q.src_alpha, in_alpha, kLockRead, held_rows, span_alpha_stride))
          return kReadLockFailed;
        if (alpha_in_place) span_alpha_rows = held_rows;
        if (!alpha_in_place) {
          // Alphas beyond the alpha image are 0.
          std::uint8_t* sa = span_alpha.get();
          if (!whole) std::memset(sa, 0, std::size_t(sw) * std::size_t(sh));
          // Finds where the cut piece starts in the span's plane. With the span starting at column
          // 10 and the alpha rectangle at 12, the wanted left edge is -2, cut to 0, and 0 + 12 -
          // 10 puts it at column 2.
          const std::int64_t offset =
              std::int64_t(in_alpha.bottom + q.src_alpha_rect.bottom - s.bottom) * sw +
              (in_alpha.left + q.src_alpha_rect.left - s.left);
          if (inside)
            if (const std::int32_t read =
                    ReadRectConverted(*q.src_alpha, in_alpha, kImageSoftMask8, sa + offset, sw);
                read != kReadOk)
              return read;
        }
      }
      // The planes the block is made in are zeroed only where what makes them may leave samples.
      std::uint8_t* out = (compositing ? result : block).get();
      std::uint8_t* out_alpha = q.dst_alpha ? (compositing ? result_alpha : block_alpha).get() : nullptr;
      const std::int64_t block_pixels = std::int64_t(w) * h;
      const auto zero = [](std::uint8_t* plane, std::int64_t bytes) {
        if (plane) std::memset(plane, 0, std::size_t(bytes));
      };
      // Without a source alpha the destination's alpha is made opaque below, whatever the passes do.
      std::uint8_t* const pass_alpha = q.src_alpha ? out_alpha : nullptr;
      const RRECT in_dst_alpha{b.left - q.dst_alpha_rect.left, b.top - q.dst_alpha_rect.bottom,
                               b.right - q.dst_alpha_rect.left, b.bottom - q.dst_alpha_rect.bottom};
      bool written = false, alpha_written = false;  // already in the destination's tiles
      if (box_direct) {
        // The box filter picks one sample an axis: the block is picked from the span at once.
        if (any_valid) {
          BoxPicks(ax, std::int64_t{b.left} - ax.d0, std::int64_t{s.left} - ax.s0, w, valid.left - s.left,
                   valid.right - s.left, scratch.picks_x);
          BoxPicks(ay, std::int64_t{b.bottom} - ay.d0, std::int64_t{s.bottom} - ay.s0, h,
                   valid.bottom - s.bottom, valid.top - s.bottom, scratch.picks_y);
          const auto has_gap = [](const std::vector<std::int32_t>& at) {
            return std::find(at.begin(), at.end(), -1) != at.end();
          };
          // Where every pixel of the block has its pick, the picks go straight into the tiles.
          if (p.pick_into_image && !has_gap(scratch.picks_x.at) && !has_gap(scratch.picks_y.at)) {
            const auto held =
                gate ? gate->Hold(b.bottom, b.top, 0, -1) : std::vector<std::unique_lock<std::mutex>>{};
            if (!PickIntoImage(dst, b, src, s, scratch.picks_x.at, scratch.picks_y.at, bpp))
              return kReadLockFailed;
            if (!progress.Advance()) return 1;
            // The block ends here and passes over the compositing and alpha writes below, so a
            // plan may set `pick_into_image` only where neither is needed.
            continue;
          }
          zero(out, block_pixels * bpp);
          if (!pick_from_image)
            PickBlock(out, span.get(), std::int64_t(sw) * bpp, scratch.picks_x.at, scratch.picks_y.at, bpp);
          else if (!PickBlockFromImage(out, src, s, scratch.picks_x.at, scratch.picks_y.at, bpp))
            return kReadLockFailed;
        } else {
          zero(out, block_pixels * bpp);
        }
      } else if (any_valid) {
        std::uint8_t* mid = middle.get();
        std::uint8_t* mid_alpha = q.src_alpha ? middle_alpha.get() : nullptr;
        PassLines across{mid,
                         w * bpp,
                         bpp,
                         span_rows,
                         span_stride,
                         bpp,
                         mid_alpha,
                         w,
                         1,
                         q.src_alpha ? span_alpha_rows : nullptr,
                         span_alpha_stride,
                         1,
                         w,
                         sh,
                         std::int64_t{b.left} - ax.d0,
                         std::int64_t{s.left} - ax.s0,
                         valid.left - s.left,
                         valid.right - s.left,
                         layout};
        // The same description turned on its side: a line is now a column, so the line stride is
        // one pixel and the step one row, with `h` outputs on each of `w` lines.
        PassLines up{out,
                     bpp,
                     w * bpp,
                     mid,
                     bpp,
                     w * bpp,
                     pass_alpha,
                     1,
                     w,
                     mid_alpha,
                     1,
                     w,
                     h,
                     w,
                     std::int64_t{b.bottom} - ay.d0,
                     std::int64_t{s.bottom} - ay.s0,
                     valid.bottom - s.bottom,
                     valid.top - s.bottom,
                     layout};
        const Coverage across_covers = PassCoverage(across, ax, q.filter, p.support);
        const Coverage up_covers = PassCoverage(up, ay, q.filter, p.support);
        // The column pass reads this plane next, so a sample the first pass skips must read as 0
        // and not as a byte of an earlier block.
        if (!across_covers.colour) zero(mid, std::int64_t(w) * sh * bpp);
        if (!across_covers.alpha) zero(mid_alpha, std::int64_t(w) * sh);
        RunPass(across, ax, q.filter, p.weight, p.support, scratch.workspace);
        if (p.pass_into_image) {
          // The column pass writes straight into the destination's tiles, and its alphas into the
          // alpha image's tile where one holds the block's.
          const auto held = gate ? gate->Hold(b.bottom, b.top, q.dst_alpha ? in_dst_alpha.bottom : 0,
                                              q.dst_alpha ? in_dst_alpha.top : -1)
                                 : std::vector<std::unique_lock<std::mutex>>{};
          // Declared after `held` and so destroyed before it: the alpha tile is let go while the
          // gate still guards its row.
          std::optional<TileWalk> alpha_into;
          PassLines into = up;
          std::uint8_t* alpha_rows = nullptr;
          std::int64_t alpha_stride = 0;
          if (p.alpha_into_image &&
              !HoldWhole(alpha_into, *q.dst_alpha, in_dst_alpha, kLockReadWrite, alpha_rows, alpha_stride))
            return kReadLockFailed;
          if (alpha_into) {
            // Without a source alpha the tile is filled with 255 and the pass gets no alpha plane.
            // With one, it is zeroed only if the pass may skip samples.
            const bool fill = !q.src_alpha || !up_covers.alpha;
            for (std::int32_t row = 0; fill && row < h; ++row)
              std::memset(alpha_rows + row * alpha_stride, q.src_alpha ? 0 : 255, std::size_t(w));
            into.out_alpha = q.src_alpha ? alpha_rows : nullptr;
            into.out_alpha_step = alpha_stride;
          } else if (!up_covers.alpha) {
            zero(pass_alpha, block_pixels);
          }
          if (!PassIntoImage(dst, b, into, !up_covers.colour, ay, q.filter, p.weight, p.support,
                             scratch.workspace))
            return kReadLockFailed;
          if (alpha_into && !alpha_into->Succeeded()) return kReadLockFailed;
          written = true, alpha_written = alpha_into.has_value();
        } else {
          if (!up_covers.colour) zero(out, block_pixels * bpp);
          if (!up_covers.alpha) zero(pass_alpha, block_pixels);
          RunPass(up, ay, q.filter, p.weight, p.support, scratch.workspace);
        }
      } else {
        zero(out, block_pixels * bpp);
        zero(pass_alpha, block_pixels);
      }
      // Asked once the passes are done with the pixels and before the buffer is written, so a
      // failed lock keeps a buffered block out of the destination.
      if (in_place && !in_place->Succeeded()) return kReadLockFailed;
      if (alpha_in_place && !alpha_in_place->Succeeded()) return kReadLockFailed;
      in_place.reset(), alpha_in_place.reset();
      const PackedRows block_rows{compositing ? block.get() : out, std::int64_t(w) * bpp, p.working,
                                  std::int32_t(bpp * 8), p.working == dst.type ? dst.palette : nullptr};
      const bool alpha_left = q.dst_alpha && !alpha_written;
      // The locks taken in the branch above are gone by now, as they must be: one thread may not
      // lock a std::mutex twice. Whatever was written there asks for an empty range, 0 to -1, and
      // alphas still in the buffer take their own rows.
      const auto held =
          gate ? gate->Hold(written ? 0 : b.bottom, written ? -1 : b.top,
                            alpha_left ? in_dst_alpha.bottom : 0, alpha_left ? in_dst_alpha.top : -1)
               : std::vector<std::unique_lock<std::mutex>>{};
      // The gate stays held from these reads to the writes, so no other task using it changes the
      // tiles in between. The alpha image is used unchecked, so a plan must composite only when
      // there is one.
      if (compositing) {
        if (const std::int32_t read = ReadRectConverted(dst, b, block_rows); read != kReadOk) return read;
        if (const std::int32_t read =
                ReadRectConverted(*q.dst_alpha, in_dst_alpha, kImageSoftMask8, block_alpha.get(), w);
            read != kReadOk)
          return read;
        CompositeBlock(block.get(), block_alpha.get(), out, out_alpha, block_pixels, layout);
      }
      if (!written)
        if (const std::int32_t wrote = WriteRectConverted(dst, b, block_rows); wrote != kReadOk) return wrote;
      if (alpha_left) {
        std::uint8_t* alpha_rows = compositing ? block_alpha.get() : out_alpha;
        if (!q.src_alpha) std::memset(alpha_rows, 255, std::size_t(w) * std::size_t(h));
        if (const std::int32_t wrote = WriteRectConverted(
                *q.dst_alpha, in_dst_alpha, PackedRows{alpha_rows, w, kImageSoftMask8, 8, nullptr});
            wrote != kReadOk)
          return wrote;
      }
      // A false answer ends the task with 1; the blocks written so far stay.
      if (!progress.Advance()) return 1;
    }
  }
  return kResampleOk;
}

}  // namespace rip
