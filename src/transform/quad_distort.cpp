// The four-corner distortion's two passes: every source pixel (plain) or every cell between
// four neighbouring source pixels (smooth) splatted onto the destination pixels of its mapped
// quadrilateral.
#include "transform/quad_distort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "core/image_types.h"
#include "core/progress_scope.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "core/tables.h"
#include "rip/draw.h"
#include "rip/rows.h"
#include "rip/tasks.h"
#include "rip/tiles.h"
#include "rop/scanline_coverage.h"
#include "tiles/image_storage.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"
#include "transform/background_pixel.h"
#include "transform/quad_map.h"
#include "transform/quad_plain_cells.h"
#include "transform/quad_tasks.h"

namespace rip {

using namespace quad;  // NOLINT: the map's own names

namespace {

// The layout the passes work in, read from the type table: whole-byte channel samples, 8-bit
// indices, or the 1-bit form; nothing for the types the distortion does not take.
PixelFormat FormatOf(const _rimage& image) {
  if (image.type == kImageBlackWhite1) return {1, 0, 0};
  if (image.type == kImagePaletted) {
    return image.planes * image.bits_per_plane == 8 ? PixelFormat{1, 1, 1} : PixelFormat{};
  }
  if (!HasChannelSamples(image.type)) return {};
  const ImageTypeFacts& facts = *FindImageType(image.type);
  return {facts.channels, facts.SampleBytes(), facts.byte_planes};
}

std::uint32_t ChannelAt(const std::uint8_t* pixel, const PixelFormat& f, int c) {
  if (f.sample == 1) return pixel[c];
  std::uint16_t v;
  std::memcpy(&v, pixel + 2 * c, 2);
  return v;
}
void PutChannel(std::uint8_t* pixel, const PixelFormat& f, int c, std::uint32_t v) {
  if (f.sample == 1) {
    pixel[c] = std::uint8_t(v);
  } else {
    const auto w = std::uint16_t(v);
    std::memcpy(pixel + 2 * c, &w, 2);
  }
}

// Writes one destination pixel from `value` (source-type pixel bytes, or one bit in value[0])
// with coverage c, blending over the destination's alpha when `blend`.
class Writer {
 public:
  explicit Writer(QUADDISTORTCONTEXT& q)
      : q_(q),
        pixels_(*q.destination, kLockReadWrite),
        alpha_(q.destination->alpha ? *q.destination->alpha : *q.destination, kLockReadWrite) {}

  bool Put(std::int32_t x, std::int32_t y, const std::uint8_t* value, std::uint32_t c, bool blend) {
    std::uint8_t* d = pixels_.At(x, y);
    if (!d) return false;
    const PixelFormat& f = q_.format;
    if (!blend) {
      Store(d, x, y, value);
      return true;
    }
    std::uint8_t* a = alpha_.At(x - q_.destination->alpha_rect.left, y - q_.destination->alpha_rect.bottom);
    if (!a) return false;
    if (*a == 0 || c == 255 || f.sample == 0) {
      Store(d, x, y, value);
      if (*a == 0 || c == 255) {
        *a = std::uint8_t(c);
        return true;
      }
    }
    const std::uint32_t ws = 255 * c, wd = (255 - c) * *a, s = ws + wd;
    if (f.sample != 0) {
      for (int k = 0; k < f.channels; ++k) {
        const std::uint64_t mixed =
            (std::uint64_t(ChannelAt(value, f, k)) * ws + std::uint64_t(ChannelAt(d, f, k)) * wd) / s;
        PutChannel(d, f, k, std::uint32_t(mixed));
      }
    }
    *a = Div255Table()[s];
    return true;
  }

  bool Release() { return ReleaseBoth(pixels_, alpha_); }

 private:
  void Store(std::uint8_t* d, std::int32_t x, std::int32_t y, const std::uint8_t* value) {
    if (q_.format.sample == 0) {
      const TILE* tile = GetTileRecordAt(q_.destination, x, y);
      const auto mask = std::uint8_t(0x80 >> ((x - tile->rect.left) % 8));
      *d = std::uint8_t(value[0] ? *d | mask : *d & ~mask);
    } else {
      std::memcpy(d, value, std::size_t(q_.format.bytes));
    }
  }

  QUADDISTORTCONTEXT& q_;
  PixelCursor pixels_;
  PixelCursor alpha_;
};

// The plain pass: source pixels (x, y) ... (x + count - 1, y) splatted, each onto every
// destination pixel its cell holds, boundaries included.
bool RowNearest(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count,
                const std::uint8_t* coverage) {
  if (q.lower.degenerate || q.upper.degenerate) return true;
  BuildTarget(q);
  if (q.target_empty) return true;
  const _rimage& src = *q.source;
  if (x < 0 || y < 0 || x + count > src.width || y >= src.height) return false;
  if (!RowMayReachBand(q, q.lower, q.upper)) return true;
  if (!PaintRowsReached(q)) return false;
  if (q.columns_sound && !q.destination->alpha && q.format.sample != 0)
    return RowNearestSound(q, x, y, count);
  QUADLINE left, right;
  FPoint left_point, right_point;
  ColumnLine(q, x, left, left_point);
  ColumnCorners left_corners = CornersOf(q, left), right_corners;
  PixelCursor in(*q.source, kLockRead);
  Writer out(q);
  const bool blend = q.destination->alpha != nullptr;
  for (std::int32_t i = 0; i < count;
       ++i, left = right, left_point = right_point, left_corners = right_corners) {
    const std::int32_t sx = x + i;
    NextColumn(q, sx + 1, left, left_point, left_corners, right, right_point, right_corners);
    if (left.degenerate && right.degenerate) continue;
    RRECT box;
    if (!CellBox(q, left_corners, right_corners, box)) continue;
    const std::uint8_t* p = in.At(sx, y);
    if (!p) return false;
    std::uint8_t value[8];
    if (q.format.sample == 0) {
      const TILE* tile = GetTileRecordAt(q.source, sx, y);
      value[0] = (*p >> (7 - (sx - tile->rect.left) % 8)) & 1;
    } else {
      std::memcpy(value, p, std::size_t(q.format.bytes));
    }
    const std::uint32_t c = coverage ? coverage[i] : 255;
    for (std::int32_t py = box.bottom; py <= box.top; ++py) {
      const float fy = float(py), fx = float(box.left);
      float lo = q.lower.Value(fx, fy), up = q.upper.Value(fx, fy);
      float le = left.Value(fx, fy), ri = right.Value(fx, fy);
      for (std::int32_t px = box.left; px <= box.right;
           ++px, lo += q.lower.a, up += q.upper.a, le += left.a, ri += right.a) {
        const bool rows = !((lo > 0 && up > 0) || (lo < 0 && up < 0));
        const bool columns = !((le > 0 && ri > 0) || (le < 0 && ri < 0));
        if (rows && columns && !out.Put(px, py, value, c, blend)) return false;
      }
    }
  }
  const bool released = in.Release();
  return out.Release() && released;
}

void BuildQuadWeightTable(QUADDISTORTCONTEXT& q) {
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      const std::uint32_t a = 2 * i + 1, b = 2 * j + 1;
      q.weights[std::size_t(i * 16 + j)] = {(32 - a) * (32 - b), a * (32 - b), (32 - a) * b, a * b};
    }
  }
}

// The smooth pass: cells (x, y) ... (x + count - 1, y), each between source pixels (x, y),
// (x + 1, y), (x, y + 1), (x + 1, y + 1), which sit at its corners; a pixel on a shared
// boundary belongs to one cell only.
bool RowBilinear(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count) {
  if (q.lower.degenerate || q.upper.degenerate) return true;
  _rimage& src = *q.source;
  RRECT region;
  if (!IntersectRect(q.rect, src.clip_rect, region)) return true;
  const bool alpha_mode = src.alpha && q.destination->alpha;
  if (alpha_mode && !IntersectRect(region, src.alpha_rect, region)) return true;
  const std::int32_t first = std::max(x, region.left - 1), last = std::min(x + count - 1, region.right);
  if (y < -1 || y >= src.height || first > last) return true;
  BuildTarget(q);
  if (q.target_empty) return true;
  if (!RowMayReachBand(q, q.lower, q.upper)) return true;
  if (!PaintRowsReached(q)) return false;
  PixelCursor in(src, kLockRead);
  std::optional<PixelCursor> in_alpha;
  if (alpha_mode) in_alpha.emplace(*src.alpha, kLockRead);
  Writer out(q);
  const PixelFormat& f = q.format;
  QUADLINE left, right;
  FPoint left_point, right_point;
  ColumnCorners left_corners, right_corners;
  bool have_left = false;
  // Sound column lines take the row's boxes worked out in lanes; a cell skipped for its alpha
  // makes its right neighbour's left line afresh, which gives the same line.
  const bool sound = q.columns_sound;
  if (sound) RowBoxes(q, first, last - first + 1);
  const std::size_t base = std::size_t(first - (q.rect.left - 1));
  for (std::int32_t cx = first; cx <= last; ++cx) {
    const std::int32_t xs[4] = {cx, cx + 1, cx, cx + 1}, ys[4] = {y, y, y + 1, y + 1};
    const std::uint8_t* n[4];
    std::uint32_t alpha[4] = {};
    bool any_alpha = false;
    for (int k = 0; k < 4; ++k) {
      const bool inside =
          xs[k] >= region.left && xs[k] <= region.right && ys[k] >= region.bottom && ys[k] <= region.top;
      n[k] = inside ? in.At(xs[k], ys[k]) : q.background;
      if (!n[k]) return false;
      if (alpha_mode && inside) {
        const std::int32_t ax = xs[k] - src.alpha_rect.left, ay = ys[k] - src.alpha_rect.bottom;
        if (ax >= 0 && ay >= 0 && ax < src.alpha->width && ay < src.alpha->height) {
          const std::uint8_t* a = in_alpha->At(ax, ay);
          if (!a) return false;
          alpha[k] = *a;
        }
      }
      any_alpha = any_alpha || alpha[k] != 0;
    }
    if (alpha_mode && !any_alpha) {
      have_left = false;
      continue;
    }
    RRECT box;
    bool drawn;
    if (sound) {
      const auto i = std::size_t(cx - first);
      left = q.columns[base + i], right = q.columns[base + i + 1];
      box = RRECT{q.box_left[i], q.box_top[i], q.box_right[i], q.box_bottom[i]};
      drawn = q.box_draw[i] != 0;
    } else {
      if (!have_left) {
        ColumnLine(q, cx, left, left_point);
        left_corners = CornersOf(q, left);
      }
      NextColumn(q, cx + 1, left, left_point, left_corners, right, right_point, right_corners);
      have_left = true;
      drawn = !(left.degenerate && right.degenerate) && CellBox(q, left_corners, right_corners, box);
    }
    if (drawn) {
      for (std::int32_t py = box.bottom; py <= box.top; ++py) {
        const float fy = float(py), fx = float(box.left);
        float lo = q.lower.Value(fx, fy), up = q.upper.Value(fx, fy);
        float le = left.Value(fx, fy), ri = right.Value(fx, fy);
        for (std::int32_t px = box.left; px <= box.right;
             ++px, lo += q.lower.a, up += q.upper.a, le += left.a, ri += right.a) {
          const bool rows = (up >= 0 && lo < 0) || (up <= 0 && lo > 0);
          const bool columns = (le >= 0 && ri < 0) || (le <= 0 && ri > 0);
          if (!rows || !columns) continue;
          const int i = std::clamp(Trunc(16 * le / (le - ri)), 0, 15);
          const int j = std::clamp(Trunc(16 * lo / (lo - up)), 0, 15);
          const std::array<std::uint32_t, 4>& w = q.weights[std::size_t(i * 16 + j)];
          std::uint8_t value[8];
          std::uint32_t c = 255;
          if (alpha_mode) {
            std::uint32_t total = 0, cover = 0;
            for (int k = 0; k < 4; ++k) {
              cover += w[std::size_t(k)] * alpha[k];
              if (alpha[k]) total += w[std::size_t(k)];
            }
            for (int ch = 0; ch < f.channels; ++ch) {
              std::uint64_t sum = 0;
              for (int k = 0; k < 4; ++k)
                if (alpha[k]) sum += std::uint64_t(w[std::size_t(k)]) * ChannelAt(n[k], f, ch);
              PutChannel(value, f, ch, std::uint32_t(sum / total));
            }
            c = cover / 1024;
          } else {
            for (int ch = 0; ch < f.channels; ++ch) {
              std::uint64_t sum = 0;
              for (int k = 0; k < 4; ++k) sum += std::uint64_t(w[std::size_t(k)]) * ChannelAt(n[k], f, ch);
              PutChannel(value, f, ch, std::uint32_t(sum / 1024));
            }
          }
          if (!out.Put(px, py, value, c, alpha_mode)) return false;
        }
      }
    }
    left = right;
    left_point = right_point;
    left_corners = right_corners;
  }
  bool ok = in.Release();
  if (in_alpha) ok = in_alpha->Release() && ok;
  return out.Release() && ok;
}

std::int32_t BeginCallback(void* ctx, const RRECT* rect) {
  return BeginRows(*static_cast<QUADDISTORTCONTEXT*>(ctx), *rect) ? 1 : 0;
}
void NextRowCallback(void* ctx) { NextRow(*static_cast<QUADDISTORTCONTEXT*>(ctx)); }
std::int32_t RowCallback(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                         const std::uint8_t* coverage) {
  return RowNearest(*static_cast<QUADDISTORTCONTEXT*>(ctx), x, y, count, coverage) ? 1 : 0;
}
void EndCallback(void*) {}

// The smooth pass over cell rows `first` to `last` (from one below the source rectangle to its
// top row).
bool SmoothPass(QUADDISTORTCONTEXT& q, std::int32_t first, std::int32_t last) {
  const RRECT& r = q.rect;
  if (!BeginRows(q, RRECT{r.left - 1, last, r.right, first})) return false;
  BuildQuadWeightTable(q);
  RowProgress progress(q.rs, std::uint32_t(std::int64_t(last) - first + 1));
  for (std::int32_t y = first; y <= last; ++y) {
    if (!RowBilinear(q, r.left - 1, y, r.right - r.left + 2)) return false;
    if (!progress.Advance()) return false;
    if (y != last) NextRow(q);
  }
  return true;
}

// The plain pass over source rows `first` to `last` of the source rectangle.
bool PlainPass(QUADDISTORTCONTEXT& q, std::int32_t first, std::int32_t last) {
  _rimage& src = *q.source;
  const ROWCALLBACKS callbacks{&q, BeginCallback, NextRowCallback, RowCallback, EndCallback};
  CoverageSources sources;
  if (src.alpha) {
    sources.alpha_a = src.alpha;
    sources.alpha_a_rect = &src.alpha_rect;
  }
  TileWalk walk(src, RRECT{q.rect.left, last, q.rect.right, first}, kLockRead);
  ScopedProgress progress(q.rs, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
  for (const TilePiece& piece : walk) {
    ScanlineCoverage coverage;
    if (!coverage.Setup(q.rs, &callbacks, &piece.rect, nullptr, sources) || !coverage.Run(q.rs)) return false;
    progress.Advance();
  }
  return walk.Succeeded();
}

}  // namespace

bool QuadDistortImage(_tag_RS* rs, const std::int32_t (&points)[8], _rimage& destination, const RRECT& rect,
                      _rimage& source, bool smooth, const CLR_COLORSPEC* fill) {
  // Where the call draws nothing, the background still covers the destination.
  auto paint_all = [&] {
    return !fill ||
           RIPSolidRectangle(nullptr, &destination, 0, 0, destination.width, destination.height, fill) != 0;
  };
  QUADDISTORTCONTEXT q;
  if (!rs || !BackgroundPixel(rs->color_info, rs->background_color, source, q.background)) return paint_all();
  q.format = FormatOf(source);
  if (q.format.channels == 0 || FormatOf(destination).channels == 0) {
    paint_all();
    return false;
  }
  // The corner pixels become the edges of the quadrilateral: the corners that receive the
  // source's right side move one pixel along the quadrilateral's own direction across, those
  // that receive its top one pixel along its direction up. A destination pixel is tested at its
  // integer coordinates and the later cell wins a shared boundary, so for a mirrored or flipped
  // quadrilateral the move is toward lower coordinates; either way every source column and
  // row keeps its pixel.
  std::int64_t x[4], y[4];
  for (int k = 0; k < 4; ++k) x[k] = points[2 * k], y[k] = points[2 * k + 1];
  const std::int64_t across = x[1] + x[2] >= x[0] + x[3] ? 1 : -1;
  const std::int64_t up = y[0] + y[1] >= y[2] + y[3] ? 1 : -1;
  const bool right_side[4] = {false, true, true, false};
  const bool top_side[4] = {true, true, false, false};
  for (int k = 0; k < 4; ++k) {
    q.corner[k] = FPoint{float(x[k] + (right_side[k] ? across : 0)), float(y[k] + (top_side[k] ? up : 0))};
  }
  double area = 0;
  for (int k = 0; k < 4; ++k) {
    const FPoint& p = q.corner[k];
    const FPoint& prev = q.corner[(k + 3) % 4];
    area += double(p.x) * prev.y - double(p.y) * prev.x;
  }
  if (area == 0) return paint_all();
  if (destination.alpha && !RIPMemsetData(destination.alpha, 0)) return false;
  q.rs = rs;
  q.source = &source;
  q.destination = &destination;
  q.fill = fill;
  SetSourceRect(q, rect);
  BuildColumnLines(q);
  const bool smooth_pass = smooth && source.type != kImageBlackWhite1;
  // Every task maps the whole source, in the same order, and writes only its own rows of the
  // destination: a pixel sees the writes of one task, and the last of them wins as there.
  BuildTarget(q);
  const std::int32_t first = smooth_pass ? rect.bottom - 1 : rect.bottom;
  const QuadPass pass = smooth_pass ? SmoothPass : PlainPass;
  const std::int32_t status = RunQuadTasks(q, first, rect.top, pass);
  if (status == kTaskNoPool) {
    SizeRowScratch(q);
    const bool passed = pass(q, first, rect.top);
    return PaintRestOfBand(q) && passed;
  }
  // The tasks' bands are the target's rows; the rows beyond them wait for the background still.
  if (fill) {
    const bool below =
        RIPSolidRectangle(nullptr, &destination, 0, 0, destination.width, q.target.bottom, fill);
    const bool above = RIPSolidRectangle(nullptr, &destination, 0, q.target.top + 1, destination.width,
                                         destination.height - 1 - q.target.top, fill);
    if (!below || !above) return false;
  }
  return status == kTaskOk;
}

}  // namespace rip
