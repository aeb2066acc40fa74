// Filtered resampling of a rectangle onto another, block by block: each block's source span
// is read once, filtered along the rows and then along the columns, and written out.
#include "rip/resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/color_info_registry.h"
#include "core/cpu_features.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/image_record.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "core/task_group.h"
#include "core/task_split.h"
#include "platform/allocation.h"
#include "resample/box_picks.h"
#include "resample/cubic_enlarge.h"
#include "resample/read_converted.h"
#include "resample/resample_lane_table.h"
#include "resample/resample_passes.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

bool Cut(RRECT& a, const RRECT& b) {
  a.left = std::max(a.left, b.left), a.bottom = std::max(a.bottom, b.bottom);
  a.right = std::min(a.right, b.right), a.top = std::min(a.top, b.top);
  return a.left <= a.right && a.bottom <= a.top;
}

RRECT Whole(const _rimage& image) { return RRECT{0, image.height - 1, image.width - 1, 0}; }

bool Same(const RRECT& a, const RRECT& b) {
  return a.left == b.left && a.right == b.right && a.bottom == b.bottom && a.top == b.top;
}

// Locks `rect` of `image` in `mode` in `walk` where one tile holds it whole, pointing `rows` and
// `stride` at its pixels (the walk stays empty otherwise); false when a lock failed.
bool HoldWhole(std::optional<TileWalk>& walk, _rimage& image, const RRECT& rect, std::uint32_t mode,
               std::uint8_t*& rows, std::int64_t& stride) {
  walk.emplace(image, rect, mode);
  const auto piece = walk->begin();
  if (piece != walk->end() && Same(piece->rect, rect)) {
    rows = piece->Row(rect.bottom);
    stride = piece->tile->bytes_per_row;
    return true;
  }
  const bool locked = walk->Succeeded();
  walk.reset();
  return locked;
}

// A block of bytes, kept and grown as blocks need more.
class Scratch {
 public:
  bool Reserve(std::int64_t bytes) {
    if (bytes <= size_) return true;
    data_.reset(static_cast<std::uint8_t*>(Malloc(std::size_t(bytes))));
    size_ = data_ ? bytes : 0;
    return data_ != nullptr;
  }
  std::uint8_t* get() const { return data_.get(); }

 private:
  MallocPtr<std::uint8_t> data_;
  std::int64_t size_ = 0;
};

std::atomic<bool> into_image_allowed{true};

// The blocks of the box filter's picks from the image.
constexpr std::int64_t kPickBlockWidth = 2048;
constexpr std::int32_t kPickBlockRows = 16;

// The source samples a block from destination positions first..last needs, before cutting.
void Span(const ResampleAxis& a, std::int32_t filter, float support, std::int64_t first, std::int64_t last,
          std::int64_t& lo, std::int64_t& hi) {
  // Positions and sizes reach 2^32 each, so their products take 128 bits.
  using Wide = __int128;
  const std::int64_t d = first - a.d0, e = last - a.d0;
  if (a.d == a.s) {
    lo = a.s0 + d, hi = a.s0 + e;
  } else if (filter == kFilterTriangle) {
    lo = std::int64_t(Wide{d} * a.s / a.d) + a.s0, hi = std::int64_t(Wide{e + 1} * a.s / a.d) + a.s0;
    if (a.d > a.s) lo -= 2, hi += 2;
    if (a.d < a.s && Wide{e + 1} * a.s % a.d == 0) --hi;
  } else {
    const float widened = a.scale > 1 ? a.scale : 1;
    // The floors saturate at the 32-bit range, and the origin is added in 64 bits beyond it.
    lo = std::int64_t{FloorToInt(static_cast<double>(static_cast<float>(d) * a.scale - widened * support))} +
         a.s0;
    hi = std::int64_t{FloorToInt(
             static_cast<double>(static_cast<float>(e + 1) * a.scale + widened * support))} +
         a.s0;
  }
}

struct Request {
  _tag_RS* rs;
  _rimage* dst;
  RRECT dst_clip, dst_rect;
  _rimage* dst_alpha;
  RRECT dst_alpha_rect;
  _rimage* src;
  RRECT src_rect;
  _rimage* src_alpha;
  RRECT src_alpha_rect;
  std::int32_t filter;
  bool composite;
};

// One pass along an axis between two scratch planes.
void RunPass(const PassLines& lines, const ResampleAxis& a, std::int32_t filter, ResampleWeightFn weight,
             float support, PassWorkspace& workspace) {
  if (a.d == a.s) {
    const std::int32_t bytes = ResampleLayoutBytes(lines.layout);
    for (std::int32_t line = 0; line < lines.lines; ++line) {
      for (std::int32_t i = 0; i < lines.count; ++i) {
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
    const std::int32_t dx = piece.rect.left - b.left, dy = piece.rect.bottom - b.bottom;
    PassLines part = up;
    part.out = piece.Row(piece.rect.bottom);
    part.out_step = piece.tile->bytes_per_row;
    part.in = up.in + dx * up.in_line_stride;
    if (up.in_alpha) part.in_alpha = up.in_alpha + dx * up.in_alpha_line_stride;
    if (up.out_alpha) part.out_alpha = up.out_alpha + dx * up.out_alpha_line_stride + dy * up.out_alpha_step;
    part.lines = piece.Width();
    part.count = piece.Height();
    part.first_out = up.first_out + dy;
    if (zero_first)
      for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
        std::memset(piece.Row(y), 0, std::size_t(piece.Width() * bytes));
    RunPass(part, a, filter, weight, support, workspace);
  }
  return walk.Succeeded();
}

// Lays r over b by their alphas.
void Composite(std::uint8_t* b, std::uint8_t* ba, const std::uint8_t* r, const std::uint8_t* ra,
               std::int64_t pixels, std::int32_t layout) {
  const std::int32_t bytes = ResampleLayoutBytes(layout), channels = ResampleLayoutChannels(layout);
  for (std::int64_t i = 0; i < pixels; ++i) {
    const int a = ra[i];
    if (a == 0) continue;
    if (a == 255) {
      std::memcpy(b + i * bytes, r + i * bytes, std::size_t(bytes));
      ba[i] = 255;
      continue;
    }
    const std::int64_t ws = std::int64_t(a) * 255, wd = std::int64_t(255 - a) * ba[i], t = ws + wd;
    for (int c = 0; c < channels; ++c) {
      const double v = (double(ReadResampleChannel(r + i * bytes, c, layout)) * double(ws) +
                        double(ReadResampleChannel(b + i * bytes, c, layout)) * double(wd)) /
                       double(t);
      StoreResampleChannel(b + i * bytes, c, static_cast<float>(v), layout, true, false);
    }
    ba[i] = std::uint8_t((t + (t >> 8) + 1) >> 8);
  }
}

// What a call works out once: the working type, the filter, the mappings and the blocks.
struct Plan {
  Request q;
  IMAGETYPE working;
  std::int32_t layout;
  bool compositing;
  float support;
  ResampleWeightFn weight;
  RRECT area;
  ResampleAxis ax, ay;
  std::int32_t bw, bh;
  std::int64_t bpp;
  bool box_direct;
  bool pick_from_image;
  bool pick_into_image;
  bool read_in_place;
  bool alpha_in_place;
  bool pass_into_image;
  bool alpha_into_image;
  RRECT readable;
};

// The blocks of one task: what it reads and writes, grown as blocks need more.
struct BlockScratch {
  Scratch block, block_alpha, result, result_alpha, span, span_alpha, middle, middle_alpha;
  PassWorkspace workspace;
  AxisPicks picks_x, picks_y;
};

// Keeps two tasks from writing one tile at once: a lock for each row of tiles of the
// destination and of its alpha image. A block takes the rows it writes, the destination's
// first and each image's in rising order, so that no two tasks wait on each other. Images in
// one block share no bytes between rows and need none.
class WriteGate {
 public:
  WriteGate(const _rimage& dst, const _rimage* alpha)
      : dst_(Rows(dst)), alpha_(alpha ? Rows(*alpha) : Locks{}) {}

  // Whether any image it writes has rows of tiles to keep to.
  bool Gates() const { return !dst_.rows.empty() || !alpha_.rows.empty(); }

  // Holds, until the answer goes, the rows of tiles of the destination's rows bottom..top and
  // of the alpha image's rows alpha_bottom..alpha_top.
  std::vector<std::unique_lock<std::mutex>> Hold(std::int32_t bottom, std::int32_t top,
                                                 std::int32_t alpha_bottom, std::int32_t alpha_top) {
    std::vector<std::unique_lock<std::mutex>> held;
    Take(dst_, bottom, top, held);
    Take(alpha_, alpha_bottom, alpha_top, held);
    return held;
  }

 private:
  struct Locks {
    std::int64_t step = 0;
    std::vector<std::mutex> rows;
  };
  static Locks Rows(const _rimage& image) {
    Locks locks;
    locks.step = CutStep(image, false);
    if (locks.step > 1)
      locks.rows = std::vector<std::mutex>(std::size_t((image.height - 1) / locks.step + 1));
    return locks;
  }
  static void Take(Locks& locks, std::int64_t bottom, std::int64_t top,
                   std::vector<std::unique_lock<std::mutex>>& held) {
    if (locks.rows.empty() || bottom > top) return;
    const std::int64_t last = std::int64_t(locks.rows.size()) - 1;
    for (std::int64_t r = std::clamp<std::int64_t>(bottom / locks.step, 0, last);
         r <= std::clamp<std::int64_t>(top / locks.step, 0, last); ++r)
      held.emplace_back(locks.rows[std::size_t(r)]);
  }
  Locks dst_, alpha_;
};

// Resamples the blocks whose bottom row lies in [y_begin, y_end), answering RIPResample's codes.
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

  for (std::int64_t y = y_begin; y < y_end; y += bh) {
    for (std::int64_t x = area.left; x <= area.right; x += bw) {
      const RRECT b{std::int32_t(x), std::int32_t(std::min<std::int64_t>(y + bh - 1, area.top)),
                    std::int32_t(std::min<std::int64_t>(x + bw - 1, area.right)), std::int32_t(y)};
      const std::int32_t w = b.right - b.left + 1, h = b.top - b.bottom + 1;
      std::int64_t l, r, lo, hi;
      Span(ax, q.filter, p.support, b.left, b.right, l, r);
      Span(ay, q.filter, p.support, b.bottom, b.top, lo, hi);
      RRECT s{std::int32_t(std::max<std::int64_t>(l, INT32_MIN)),
              std::int32_t(std::min<std::int64_t>(hi, INT32_MAX)),
              std::int32_t(std::min<std::int64_t>(r, INT32_MAX)),
              std::int32_t(std::max<std::int64_t>(lo, INT32_MIN))};
      if (!Cut(s, Whole(src)) || !Cut(s, q.src_rect)) return kResampleEmptyWindow;
      const std::int32_t sw = s.right - s.left + 1, sh = s.top - s.bottom + 1;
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
      if (p.read_in_place && !HoldWhole(in_place, src, s, kLockRead, held_rows, span_stride))
        return kReadLockFailed;
      if (in_place) span_rows = held_rows;
      if (!pick_from_image && !in_place)
        if (const std::int32_t read = ReadRectConverted(src, s, p.working, span.get(), sw * bpp);
            read != kReadOk)
          return read;
      RRECT valid = s;
      const bool any_valid = Cut(valid, p.readable);
      const std::uint8_t* span_alpha_rows = span_alpha.get();
      std::int64_t span_alpha_stride = sw;
      if (q.src_alpha) {
        RRECT in_alpha{s.left - q.src_alpha_rect.left, s.top - q.src_alpha_rect.bottom,
                       s.right - q.src_alpha_rect.left, s.bottom - q.src_alpha_rect.bottom};
        const RRECT wanted = in_alpha;
        const bool inside = Cut(in_alpha, Whole(*q.src_alpha)), whole = inside && Same(in_alpha, wanted);
        if (whole && p.alpha_in_place &&
            !HoldWhole(alpha_in_place, *q.src_alpha, in_alpha, kLockRead, held_rows, span_alpha_stride))
          return kReadLockFailed;
        if (alpha_in_place) span_alpha_rows = held_rows;
        if (!alpha_in_place) {
          // Alphas beyond the alpha image are 0.
          std::uint8_t* sa = span_alpha.get();
          if (!whole) std::memset(sa, 0, std::size_t(sw) * std::size_t(sh));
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
        if (!across_covers.colour) zero(mid, std::int64_t(w) * sh * bpp);
        if (!across_covers.alpha) zero(mid_alpha, std::int64_t(w) * sh);
        RunPass(across, ax, q.filter, p.weight, p.support, scratch.workspace);
        if (p.pass_into_image) {
          // The column pass writes straight into the destination's tiles, and its alphas into the
          // alpha image's tile where one holds the block's.
          const auto held = gate ? gate->Hold(b.bottom, b.top, q.dst_alpha ? in_dst_alpha.bottom : 0,
                                              q.dst_alpha ? in_dst_alpha.top : -1)
                                 : std::vector<std::unique_lock<std::mutex>>{};
          std::optional<TileWalk> alpha_into;
          PassLines into = up;
          std::uint8_t* alpha_rows = nullptr;
          std::int64_t alpha_stride = 0;
          if (p.alpha_into_image &&
              !HoldWhole(alpha_into, *q.dst_alpha, in_dst_alpha, kLockReadWrite, alpha_rows, alpha_stride))
            return kReadLockFailed;
          if (alpha_into) {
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
      if (in_place && !in_place->Succeeded()) return kReadLockFailed;
      if (alpha_in_place && !alpha_in_place->Succeeded()) return kReadLockFailed;
      in_place.reset(), alpha_in_place.reset();
      const PackedRows block_rows{compositing ? block.get() : out, std::int64_t(w) * bpp, p.working,
                                  std::int32_t(bpp * 8), p.working == dst.type ? dst.palette : nullptr};
      const bool alpha_left = q.dst_alpha && !alpha_written;
      const auto held =
          gate ? gate->Hold(written ? 0 : b.bottom, written ? -1 : b.top,
                            alpha_left ? in_dst_alpha.bottom : 0, alpha_left ? in_dst_alpha.top : -1)
               : std::vector<std::unique_lock<std::mutex>>{};
      if (compositing) {
        if (const std::int32_t read = ReadRectConverted(dst, b, block_rows); read != kReadOk) return read;
        if (const std::int32_t read =
                ReadRectConverted(*q.dst_alpha, in_dst_alpha, kImageSoftMask8, block_alpha.get(), w);
            read != kReadOk)
          return read;
        Composite(block.get(), block_alpha.get(), out, out_alpha, block_pixels, layout);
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
      if (!progress.Advance()) return 1;
    }
  }
  return kResampleOk;
}

// Resampling is cut into tasks by rows of blocks only when it is large enough, and never when
// it writes what it reads (the order of the blocks then shapes the result).
constexpr std::int64_t kLeastPiecePixels = 65536;

// The answer of a piece whose task never ran.
constexpr std::int32_t kNotRun = -1;

// The scratch of one call's pieces: a piece takes one that no running piece holds and gives it
// back, so that the buffers and the plans of one piece's blocks serve the next piece's.
class ScratchShelf {
 public:
  std::unique_ptr<BlockScratch> Take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<BlockScratch> taken = std::move(free_.back());
        free_.pop_back();
        return taken;
      }
    }
    return std::make_unique<BlockScratch>();
  }
  void Give(std::unique_ptr<BlockScratch> scratch) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(scratch));
  }
  void Reserve(std::size_t count) { free_.reserve(count); }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<BlockScratch>> free_;
};

struct BlockRowsPiece {
  const Plan* plan;
  std::int32_t y_begin, y_end;
  std::uint32_t blocks;
  WriteGate* gate;
  ScratchShelf* shelf;
  std::int32_t answer;
};

std::int32_t BlockRowsTask(const MTTASKFNDATA* d) {
  auto& piece = *static_cast<BlockRowsPiece*>(d->user_data);
  piece.answer = Door<std::int32_t>(kResampleNoMemory, [&]() -> std::int32_t {
    RenderStateHandle reporter(RIPCreateRS());  // the group's share of the host's progress
    if (!reporter) return kResampleNoMemory;
    reporter->progress = d->progress;
    reporter->progress_data = d->progress_data;
    RowProgress progress(reporter.get(), piece.blocks);
    std::unique_ptr<BlockScratch> scratch = piece.shelf->Take();
    const std::int32_t answer =
        RunBlockRows(*piece.plan, piece.y_begin, piece.y_end, progress, piece.gate, *scratch);
    piece.shelf->Give(std::move(scratch));
    return answer;
  });
  if (piece.answer == kResampleOk) return kTaskOk;
  MTAbortTasks(d);
  return kTaskFailed;
}

bool Aliased(const Request& q) {
  const _rimage* written[] = {q.dst, q.dst_alpha};
  const _rimage* read[] = {q.src, q.src_alpha};
  for (const _rimage* w : written)
    for (const _rimage* r : read)
      if (w && w == r) return true;
  return false;
}

// Runs the rows of blocks as pieces, one task each, when the area and the pool allow more than
// one; answers false (nothing done) otherwise. A piece's answer is its first failure.
bool RunPieces(const Plan& p, std::int64_t columns, std::int64_t block_rows, std::int32_t& answer) {
  if (Aliased(p.q) || block_rows < 2) return false;
  const std::int64_t pixels =
      (std::int64_t(p.area.right) - p.area.left + 1) * (std::int64_t(p.area.top) - p.area.bottom + 1);
  // Several pieces a thread, taken in turn, so that a thread that starts late leaves its rows to
  // the others; but where neighbouring pieces share rows of tiles, whose locks they would wait on
  // while both run, one a thread, so that neighbours meet only at their ends.
  WriteGate gate(*p.q.dst, p.q.dst_alpha);
  const int wanted = int(std::min<std::int64_t>(gate.Gates() ? SplitPieceCount(pixels, kLeastPiecePixels)
                                                             : BalancedPieceCount(pixels, kLeastPiecePixels),
                                                block_rows));
  if (wanted < 2) return false;
  ScratchShelf shelf;
  shelf.Reserve(std::size_t(wanted));  // so that giving back never allocates
  BlockRowsPiece pieces[kMostPieces];
  MTTASKDESC tasks[kMostPieces];
  std::int64_t first = 0;
  for (int i = 0; i < wanted; ++i) {
    const std::int64_t last = block_rows * (i + 1) / wanted;
    const auto y = [&](std::int64_t row) {
      return std::int32_t(
          std::min<std::int64_t>(std::int64_t(p.area.bottom) + row * p.bh, std::int64_t(p.area.top) + 1));
    };
    pieces[i] = {
        &p,    y(first), y(last), std::uint32_t(std::min<std::int64_t>((last - first) * columns, UINT32_MAX)),
        &gate, &shelf,   kNotRun};
    tasks[i] = {BlockRowsTask, &pieces[i], pieces[i].blocks};
    first = last;
  }
  WAppColorInfo* info = p.q.rs && p.q.rs->color_info ? p.q.rs->color_info : GetDefaultAppColorInfo();
  const std::int32_t status = RunPieceTasks(wanted, tasks, p.q.rs ? p.q.rs->progress : nullptr,
                                            p.q.rs ? p.q.rs->progress_data : nullptr, info);
  if (status == kTaskNoPool) return false;
  // A stop anywhere is the call's stop; else the first failure in the order of the rows; a
  // piece that never ran (the group failed, or stopped it for another's failure) fails the call.
  answer = kResampleOk;
  bool all_ran = true;
  for (int i = 0; i < wanted; ++i) {
    const std::int32_t a = pieces[i].answer;
    if (a == 1) {
      answer = 1;
      return true;
    }
    if (a == kNotRun) all_ran = false;
    if (answer == kResampleOk && a != kNotRun) answer = a;
  }
  // The host's stop can reach the group before any piece hears it: nothing failed, so it is a stop.
  if (answer == kResampleOk && status == kTaskStopped) {
    answer = 1;
    return true;
  }
  if (answer == kResampleOk && (!all_ran || status != kTaskOk)) answer = kResampleNoMemory;
  return true;
}

std::int32_t Resample(const Request& q) {
  _rimage& dst = *q.dst;
  _rimage& src = *q.src;
  IMAGETYPE working = dst.type;
  if (dst.type == kImageBlackWhite1 && src.type == kImageBlackWhite1)
    working = kImageGray8;
  else if (dst.type == kImagePaletted && src.type == kImagePaletted &&
           (q.filter != kFilterBox || q.composite))
    working = kImageRgb24;
  else if (!ImageTypesCompatible(&dst, &src))
    return kResampleBadArgument;
  const std::int32_t layout = ResampleLayoutFromImageType(working);
  if (layout == kLayoutUnsupported || PackedBitsOf(working) % 8 != 0) return kResampleBadArgument;
  const bool compositing = q.dst_alpha && q.src_alpha && q.composite;
  float support = 0;
  ResampleWeightFn weight = nullptr;
  if (ResampleFilterFromCode(q.filter, &support, &weight) != kResampleOk) return kResampleBadArgument;

  RRECT area = Whole(dst);
  if (!Cut(area, q.dst_clip) || (q.dst_alpha && !Cut(area, q.dst_alpha_rect)) || !Cut(area, q.dst_rect))
    return 0;

  const auto size = [](std::int32_t a, std::int32_t b) { return std::int64_t(b) - a + 1; };
  ResampleAxis ax{size(q.dst_rect.left, q.dst_rect.right), size(q.src_rect.left, q.src_rect.right),
                  q.dst_rect.left, q.src_rect.left, 0};
  ResampleAxis ay{size(q.dst_rect.bottom, q.dst_rect.top), size(q.src_rect.bottom, q.src_rect.top),
                  q.dst_rect.bottom, q.src_rect.bottom, 0};
  if (ax.d < 1 || ax.s < 1 || ay.d < 1 || ay.s < 1) return kResampleBadArgument;
  ax.scale = static_cast<float>(ax.s) / static_cast<float>(ax.d);
  ay.scale = static_cast<float>(ay.s) / static_cast<float>(ay.d);
  // Cubic enlargements of 8-bit channels without alpha take their own road.
  if (q.filter == kFilterCubic && dst.type == src.type && working == dst.type &&
      ResampleLayoutIs8Bit(layout) && ax.d >= ax.s && ay.d >= ay.s && !q.dst_alpha && !q.src_alpha)
    return ResampleCubicEnlarge8(q.rs, dst, area, q.dst_rect, src, q.src_rect, !Aliased(q));
  const float wx = ax.scale > 1 ? ax.scale : 1, wy = ay.scale > 1 ? ay.scale : 1;
  std::int32_t bw = std::max(1, TruncToInt(100.0 / std::sqrt(double(wx))));
  std::int32_t bh = std::max(1, TruncToInt(100.0 / std::sqrt(double(wy))));
  const std::int64_t bpp = ResampleLayoutBytes(layout);

  // On the vector road the box filter's copies skip the two passes; the plain road keeps them.
  const bool box_direct = q.filter == kFilterBox && !q.src_alpha && layout < kLayoutFloat &&
                          ActiveSimdLevel() != SimdLevel::kPlain;
  // Pixels stored as the working type need no conversion: the picks are taken from the tiles.
  const bool pick_from_image = box_direct && src.type == working && PackedBitsOf(src.type) == bpp * 8 &&
                               std::int64_t(src.planes) * src.bits_per_plane == bpp * 8;
  // Each pick depends on its position alone, so the blocks can be any shape: long rows let the
  // reads run along the source's rows.
  if (pick_from_image) {
    bw = std::int32_t(std::min<std::int64_t>(size(area.left, area.right), kPickBlockWidth));
    bh = kPickBlockRows;
  }
  RRECT readable = Whole(src);
  if (!Cut(readable, q.src_rect) || (q.src_alpha && !Cut(readable, q.src_alpha_rect))) return 2;
  // The filtered passes read pixels stored as the working type where they lie.
  const bool read_in_place = !box_direct && src.type == working && PackedBitsOf(src.type) == bpp * 8 &&
                             std::int64_t(src.planes) * src.bits_per_plane == bpp * 8;
  // And where the destination is too, with nothing laid under them, into its tiles.
  const bool pick_into_image = pick_from_image && !q.dst_alpha && dst.type == working &&
                               std::int64_t(dst.planes) * dst.bits_per_plane == bpp * 8 && !Aliased(q);
  const bool alpha_in_place = q.src_alpha && q.src_alpha->type == kImageSoftMask8 &&
                              std::int64_t(q.src_alpha->planes) * q.src_alpha->bits_per_plane == 8;
  // With nothing laid under the blocks, the column pass writes into the destination's tiles.
  const bool pass_into_image = !box_direct && !compositing && dst.type == working &&
                               std::int64_t(dst.planes) * dst.bits_per_plane == bpp * 8 && !Aliased(q) &&
                               into_image_allowed.load(std::memory_order_relaxed);
  const bool alpha_into_image = pass_into_image && q.dst_alpha && q.dst_alpha->type == kImageSoftMask8 &&
                                std::int64_t(q.dst_alpha->planes) * q.dst_alpha->bits_per_plane == 8;
  const Plan plan{q,
                  working,
                  layout,
                  compositing,
                  support,
                  weight,
                  area,
                  ax,
                  ay,
                  bw,
                  bh,
                  bpp,
                  box_direct,
                  pick_from_image,
                  pick_into_image,
                  read_in_place,
                  alpha_in_place,
                  pass_into_image,
                  alpha_into_image,
                  readable};

  const std::int64_t columns = (size(area.left, area.right) - 1) / bw + 1;
  const std::int64_t rows = (size(area.bottom, area.top) - 1) / bh + 1;
  std::int32_t answer = kResampleOk;
  if (RunPieces(plan, columns, rows, answer)) return answer;
  RowProgress progress(q.rs, std::uint32_t(std::min<std::int64_t>(columns * rows, UINT32_MAX)));
  BlockScratch scratch;
  return RunBlockRows(plan, area.bottom,
                      std::int32_t(std::min<std::int64_t>(std::int64_t(area.top) + 1, INT32_MAX)), progress,
                      nullptr, scratch);
}

}  // namespace

namespace testing {
void SetResampleIntoImage(bool allowed) noexcept { into_image_allowed.store(allowed); }
}  // namespace testing

}  // namespace rip

extern "C" RIP_API int32_t RIPResample(_tag_RS* rs, _rimage* dst, const RRECT* dst_clip,
                                       const RRECT* dst_rect, _rimage* dst_alpha, const RRECT* dst_alpha_rect,
                                       _rimage* src, const RRECT* src_rect, _rimage* src_alpha,
                                       const RRECT* src_alpha_rect, int32_t filter, int32_t composite) {
  return rip::Door<int32_t>(rip::kResampleNoMemory, [&]() -> int32_t {
    if (!dst || !dst_clip || !dst_rect || !src || !src_rect || (dst_alpha && !dst_alpha_rect) ||
        (src_alpha && !src_alpha_rect))
      return rip::kResampleBadArgument;
    const rip::Request q{rs,        dst,
                         *dst_clip, *dst_rect,
                         dst_alpha, dst_alpha ? *dst_alpha_rect : RRECT{},
                         src,       *src_rect,
                         src_alpha, src_alpha ? *src_alpha_rect : RRECT{},
                         filter,    composite != 0};
    return rip::Resample(q);
  });
}
