// The four-corner distortion's two passes: every source pixel (plain) or every cell between
// four neighbouring source pixels (smooth) splatted onto the destination pixels of its mapped
// quadrilateral.
#include "transform/quad_distort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/progress_scope.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "core/tables.h"
#include "rip/rows.h"
#include "rip/tasks.h"
#include "rip/tiles.h"
#include "rop/scanline_coverage.h"
#include "tiles/image_storage.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"
#include "transform/background_pixel.h"
#include "transform/quad_cells.h"
#include "transform/quad_map.h"
#include "transform/quad_tasks.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {

using namespace quad;  // NOLINT: the map's own names

namespace {

PixelFormat FormatOf(const _rimage& image) {
  switch (image.type) {
    case kImageRgb24:
    case kImageLab24:
      return {3, 1, 3};
    case kImageCmyk32:
      return {4, 1, 4};
    case kImageGray8:
    case kImageSoftMask8:
      return {1, 1, 1};
    case kImagePaletted:
      return image.planes * image.bits_per_plane == 8 ? PixelFormat{1, 1, 1} : PixelFormat{};
    case kImageBlackWhite1:
      return {1, 0, 0};
    case kImageRgb48:
      return {3, 2, 6};
    case kImageCmyk64:
      return {4, 2, 8};
    case kImageGray16:
      return {1, 2, 2};
    default:
      return {};
  }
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

// A box row of `bytes` a pixel written where the cell holds it, without a test that branches:
// a pixel outside keeps its bytes. `v` holds the four line values at the row's first pixel and
// `step` their steps a pixel to the right.
template <int kBytes>
void SplatSpan(std::uint8_t* d, std::int32_t pixels, const std::uint8_t* pixel, CornerFloats v,
               CornerFloats step) {
  std::uint8_t value[kBytes];
  std::memcpy(value, pixel, kBytes);
  for (std::int32_t i = 0; i < pixels; ++i, d += kBytes, v += step) {
    const auto keep = std::uint8_t(WithinCellLanes(v) ? 0 : 0xFF);
    for (int k = 0; k < kBytes; ++k) d[k] = std::uint8_t((d[k] & keep) | (value[k] & ~keep));
  }
}

// One cell of the plain pass's common case with a box too large for the lanes: each box row's
// four line values stepped in one register, written from one address where the row lies in one
// tile.
template <int kBytes>
bool SplatLargeCell(QUADDISTORTCONTEXT& q, PixelCursor& out, const RRECT& box, const std::uint8_t* value,
                    const QUADLINE& left, const QUADLINE& right) {
  const CornerFloats a = {q.lower.a, q.upper.a, left.a, right.a};
  const CornerFloats b = {q.lower.b, q.upper.b, left.b, right.b};
  const CornerFloats c = {q.lower.c, q.upper.c, left.c, right.c};
  for (std::int32_t py = box.bottom; py <= box.top; ++py) {
    CornerFloats v = CellValueLanes(a, b, c, float(box.left), float(py));
    std::uint8_t* d = out.At(box.left, py);
    if (!d) return false;
    if (box.right <= out.Held()->rect.right) {
      SplatSpan<kBytes>(d, box.right - box.left + 1, value, v, a);
      continue;
    }
    for (std::int32_t px = box.left; px <= box.right; ++px, v += a) {
      if (!WithinCellLanes(v)) continue;
      d = out.At(px, py);
      if (!d) return false;
      std::memcpy(d, value, kBytes);
    }
  }
  return true;
}

// Writes the pixels of a cell's mask (transform/quad_cells.h), from one address when the box
// lies in one tile.
template <int kBytes>
bool SplatMask(PixelCursor& out, std::int32_t left, std::int32_t bottom, std::uint32_t mask,
               const std::uint8_t* value) {
  std::uint8_t* d = out.At(left, bottom);
  if (!d) return false;
  const TILE& held = *out.Held();
  const bool one_tile =
      left + kCellBoxSide - 1 <= held.rect.right && bottom + kCellBoxSide - 1 <= held.rect.top;
  for (; mask != 0; mask &= mask - 1) {
    const int bit = std::countr_zero(mask), dx = bit & 3, dy = bit >> 2;
    std::uint8_t* pixel =
        one_tile ? d + std::ptrdiff_t(dy) * held.bytes_per_row + dx * kBytes : out.At(left + dx, bottom + dy);
    if (!pixel) return false;
    std::memcpy(pixel, value, kBytes);
  }
  return true;
}

// A pixel of `kBytes` held in integer registers, as one or two words, so that storing it again
// never reads back a partly written copy.
template <int kBytes>
struct HeldPixel {
  static constexpr int kHigh = kBytes == 3 ? 1 : kBytes == 6 ? 2 : 0;
  using Low = std::conditional_t<
      kBytes - kHigh == 1, std::uint8_t,
      std::conditional_t<kBytes - kHigh == 2, std::uint16_t,
                         std::conditional_t<kBytes - kHigh == 4, std::uint32_t, std::uint64_t>>>;
  using High = std::conditional_t<kHigh == 2, std::uint16_t, std::uint8_t>;
  Low low;
  High high;

  explicit HeldPixel(const std::uint8_t* from) {
    std::memcpy(&low, from, sizeof low);
    if constexpr (kHigh != 0) std::memcpy(&high, from + sizeof low, kHigh);
  }
  void Store(std::uint8_t* to) const {
    std::memcpy(to, &low, sizeof low);
    if constexpr (kHigh != 0) std::memcpy(to + sizeof low, &high, kHigh);
  }
};

// The destination tile that a row's cells are written into from one address: its rectangle less
// the last kCellBoxSide - 1 columns and rows, so that a box starting inside lies wholly in the
// tile, and the offset of each mask bit's pixel from the box's first one.
template <int kBytes>
struct HeldBoxes {
  const TILE* tile = nullptr;
  std::int32_t left = 1, right = 0, bottom = 1, top = 0;
  // The tile's facts kept here, where the pixel stores cannot alias them.
  std::uint8_t* data = nullptr;
  std::int32_t x0 = 0, y0 = 0;
  std::ptrdiff_t stride = 0;
  std::ptrdiff_t offset[16]{};

  bool Holds(std::int32_t x, std::int32_t y) const {
    return x >= left && x <= right && y >= bottom && y <= top;
  }
  std::uint8_t* At(std::int32_t x, std::int32_t y) const {
    return data + std::ptrdiff_t(y - y0) * stride + std::ptrdiff_t(x - x0) * kBytes;
  }
  void Take(const TILE& held) {
    tile = &held;
    left = held.rect.left, right = held.rect.right - (kCellBoxSide - 1);
    bottom = held.rect.bottom, top = held.rect.top - (kCellBoxSide - 1);
    data = held.data, x0 = held.rect.left, y0 = held.rect.bottom, stride = held.bytes_per_row;
    for (int bit = 0; bit < 16; ++bit)
      offset[bit] = std::ptrdiff_t(bit >> 2) * stride + std::ptrdiff_t(bit & 3) * kBytes;
  }
};

// The plain pass's common case: whole bytes, no alpha image to blend over and no column line
// to repair. Each row's corners and boxes are worked out once, in lanes, and then which pixels
// of each box lie in its cell, several cells at once; the cells are then written one by one in
// their order, so that a later cell still wins a pixel that two share. A cell of one or two
// pixels (nearly every one where cells are about a pixel) is written without a branch: a pixel
// it lacks goes to a scratch pixel.
template <int kBytes>
bool RowNearestSound(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count) {
  RowBoxes(q, x, count);
  const std::size_t base = std::size_t(x - (q.rect.left - 1));
  const CellRow row{{q.lower.a, q.lower.b, q.lower.c},
                    {q.upper.a, q.upper.b, q.upper.c},
                    q.column_a.data() + base,
                    q.column_b.data() + base,
                    q.column_c.data() + base,
                    q.box_left.data(),
                    q.box_bottom.data(),
                    q.box_right.data(),
                    q.box_top.data(),
                    q.box_draw.data()};
  ActiveQuadRowKernels().masks(row, std::size_t(count), q.box_mask.data());
  PixelCursor in(*q.source, kLockRead);
  PixelCursor out(*q.destination, kLockReadWrite);
  HeldBoxes<kBytes> held;
  // The source row is read from one address while it stays in one tile.
  const std::uint8_t* source = nullptr;
  std::int32_t source_end = -1;  // the last cell read from `source`
  std::uint8_t scratch[kBytes];
  // Held in locals: the pixel stores could otherwise alias the context's arrays.
  const std::int32_t* const masks = q.box_mask.data();
  const std::int32_t* const lefts = q.box_left.data();
  const std::int32_t* const bottoms = q.box_bottom.data();
  for (std::int32_t i = 0; i < count; ++i) {
    const auto cell = std::size_t(i);
    auto mask = std::uint32_t(masks[cell]);
    if (i > source_end) {
      const std::uint8_t* p = in.At(x + i, y);
      if (!p) return false;
      source = p - std::ptrdiff_t(i) * kBytes;
      source_end = in.Held()->rect.right - x;
    }
    const std::uint8_t* const value = source + std::ptrdiff_t(i) * kBytes;
    const std::int32_t left = lefts[cell], bottom = bottoms[cell];
    if (mask != std::uint32_t(kCellBoxLarge) && held.Holds(left, bottom)) {
      std::uint8_t* d = held.At(left, bottom);
      const std::uint32_t rest = mask & (mask - 1);
      std::uint8_t* first = mask ? d + held.offset[std::countr_zero(mask | 0x8000u) & 15] : scratch;
      std::uint8_t* second = rest ? d + held.offset[std::countr_zero(rest | 0x8000u) & 15] : scratch;
      const HeldPixel<kBytes> pixel(value);
      pixel.Store(first);
      pixel.Store(second);
      mask = rest & (rest - 1);
      if (mask == 0) continue;
    } else if (mask == 0) {
      continue;
    }
    const bool written =
        mask == std::uint32_t(kCellBoxLarge)
            ? SplatLargeCell<kBytes>(
                  q, out, RRECT{q.box_left[cell], q.box_top[cell], q.box_right[cell], q.box_bottom[cell]},
                  value, q.columns[base + cell], q.columns[base + cell + 1])
            : SplatMask<kBytes>(out, left, bottom, mask, value);
    if (!written) return false;
    if (out.Held() && out.Held() != held.tile) held.Take(*out.Held());
  }
  return ReleaseBoth(in, out);
}

bool RowNearestSound(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count) {
  switch (q.format.bytes) {
    case 1:
      return RowNearestSound<1>(q, x, y, count);
    case 2:
      return RowNearestSound<2>(q, x, y, count);
    case 3:
      return RowNearestSound<3>(q, x, y, count);
    case 4:
      return RowNearestSound<4>(q, x, y, count);
    case 6:
      return RowNearestSound<6>(q, x, y, count);
    default:
      return RowNearestSound<8>(q, x, y, count);
  }
}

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
                      _rimage& source, bool smooth) {
  QUADDISTORTCONTEXT q;
  if (!rs || !BackgroundPixel(rs->color_info, rs->background_color, source, q.background)) return true;
  q.format = FormatOf(source);
  if (q.format.channels == 0 || FormatOf(destination).channels == 0) return false;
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
  if (area == 0) return true;
  if (destination.alpha && !RIPMemsetData(destination.alpha, 0)) return false;
  q.rs = rs;
  q.source = &source;
  q.destination = &destination;
  SetSourceRect(q, rect);
  BuildColumnLines(q);
  const bool smooth_pass = smooth && source.type != kImageBlackWhite1;
  // Every task maps the whole source, in the same order, and writes only its own rows of the
  // destination: a pixel sees the writes of one task, and the last of them wins as there.
  BuildTarget(q);
  const std::int32_t first = smooth_pass ? rect.bottom - 1 : rect.bottom;
  const QuadPass pass = smooth_pass ? SmoothPass : PlainPass;
  const std::int32_t status = RunQuadTasks(q, first, rect.top, pass);
  if (status == kTaskNoPool) return pass(q, first, rect.top);
  return status == kTaskOk;
}

}  // namespace rip
