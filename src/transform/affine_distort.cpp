// Affine distortion of a rectangle of one image into another of its type. Exact turns of a
// whole image move pixels; pure scalings go through the stretch blit; everything else is the
// row driver below: a span a destination row, worked out once from the mapped source's four
// edges, filled by the row kernel of the type.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/door.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "core/task_split.h"
#include "rip/blit.h"
#include "rip/palette.h"
#include "rip/tasks.h"
#include "rip/transform.h"
#include "tiles/tile_region.h"
#include "transform/affine_frame.h"
#include "transform/affine_geometry.h"
#include "transform/affine_kernels.h"
#include "transform/axis_aligned.h"
#include "transform/background_pixel.h"
#include "transform/turns.h"

namespace rip {
namespace {

// The columns of each destination row that the mapped source can reach. Rows count from the
// clip rectangle's bottom; an empty entry has minimum > maximum.
struct AFFINESPANTABLE {
  RRECT clip;
  std::int32_t first_row;  // the lowest row an edge touched
  std::int32_t last_row;
  std::vector<std::int32_t> minimum, maximum;

  explicit AFFINESPANTABLE(const RRECT& r)
      : clip(r),
        first_row(r.top + 1),
        last_row(r.bottom - 1),
        minimum(std::size_t(std::int64_t(r.top) - r.bottom + 1), r.right + 1),
        maximum(minimum.size(), r.left - 1) {}

  void Touch(std::int64_t row) {
    first_row = std::int32_t(std::max<std::int64_t>(clip.bottom, std::min<std::int64_t>(first_row, row)));
    last_row = std::int32_t(std::min<std::int64_t>(clip.top, std::max<std::int64_t>(last_row, row)));
  }
  void Merge(std::int32_t row, std::int64_t column) {
    const std::size_t i = std::size_t(row - clip.bottom);
    minimum[i] = std::int32_t(std::max<std::int64_t>(clip.left, std::min<std::int64_t>(minimum[i], column)));
    maximum[i] = std::int32_t(std::min<std::int64_t>(clip.right, std::max<std::int64_t>(maximum[i], column)));
  }
};

// floor and ceil held to a range where the arithmetic that follows cannot overflow.
std::int64_t Floor64(double v) { return std::int64_t(std::clamp(std::floor(v), -4e18, 4e18)); }
std::int64_t Ceil64(double v) { return std::int64_t(std::clamp(std::ceil(v), -4e18, 4e18)); }

void AddEdgeToSpanTable(AFFINESPANTABLE& table, const DPOINT& p, const DPOINT& q) {
  const DPOINT& a = q.y < p.y ? q : p;
  const DPOINT& b = q.y < p.y ? p : q;
  const std::int64_t ya = Floor64(a.y), yb = Ceil64(b.y) - 1;
  table.Touch(ya);
  if (yb <= ya) {
    if (ya >= table.first_row && ya <= table.last_row) {
      const std::int64_t left = Floor64(std::min(a.x, b.x)), right = Ceil64(std::max(a.x, b.x)) - 1;
      table.Merge(std::int32_t(ya), left);
      if (right > left) table.Merge(std::int32_t(ya), right);
    }
    return;
  }
  table.Touch(yb);
  const std::int64_t r0 = std::max<std::int64_t>(ya, table.first_row);
  const std::int64_t r1 = std::min<std::int64_t>(yb, table.last_row);
  if (r0 > r1) return;
  if (a.x < table.clip.left + 1.0 && b.x < table.clip.left + 1.0) {
    for (std::int64_t r = r0; r <= r1; ++r) table.Merge(std::int32_t(r), table.clip.left);
    return;
  }
  if (a.x >= table.clip.right && b.x >= table.clip.right) {
    for (std::int64_t r = r0; r <= r1; ++r) table.Merge(std::int32_t(r), table.clip.right);
    return;
  }
  const double s = (b.x - a.x) / (b.y - a.y);
  double xb = a.y >= double(r0) ? a.x : a.x + (double(r0) - a.y) * s;
  double xt = b.y <= double(r0 + 1) ? b.x : a.x + (double(r0 + 1) - a.y) * s;
  for (std::int64_t r = r0; r <= r1; ++r) {
    if (r > r0) {
      xb = xt;
      xt += s;
    }
    if (r == r1 && r1 > r0) {
      xt = b.y <= double(r + 1) ? b.x : b.x + (double(r + 1) - b.y) * s;
      if (s >= 0 ? xt < xb : xt > xb) xb = xt;
    }
    const double lo = s >= 0 ? xb : xt, hi = s >= 0 ? xt : xb;
    const std::int64_t left = Floor64(lo), right = Ceil64(hi) - 1;
    table.Merge(std::int32_t(r), left);
    if (right > left) table.Merge(std::int32_t(r), right);
  }
}

// A fixed-point value, rounded to the nearest unit with halves upward (a floor, so that a
// negative step stays exact).
std::int64_t Fixed(double v) { return std::int64_t(std::floor(v * kAffineUnit + 0.5)); }

// Rows of destination tiles are independent: each task fills its own run of rows, which no
// other touches. The least piece is smaller than for byte work, a pixel costing some tens of
// nanoseconds.
constexpr std::int64_t kLeastAffinePiecePixels = std::int64_t{1} << 14;

// One call of the row driver: the span table, the kernel, and the fixed-point sample position
// of the destination pixel (origin_x, origin_y) with its steps along a row and up the rows.
struct AffineRows {
  const AFFINESPANTABLE& table;
  AffineRowKernel kernel;
  _rimage& source;
  _rimage& destination;
  const std::uint8_t* background;
  std::int64_t x0, y0;
  std::int64_t dx, dy;
  std::int64_t rx, ry;
  std::int64_t origin_x, origin_y;
};

// The destination is filled in blocks of a band of rows by a strip of columns, so that the
// source pixels a block reads stay in the processor's nearest cache from one row to the next;
// a row taken whole would step across a fresh source row every column or two. A strip is
// narrow because each source row that a row of the strip crosses lies on a page of its own: at
// 64 columns a turned row crosses some 32 to 45 of them, which the processor's first table of
// page addresses still holds (a strip of 256 columns ran the 30 degree nearest turn of a large
// image some 40 % slower on one thread). The band is tall, so that the strip's pages serve many
// rows.
// A strip of 1-bit pixels is four times as wide, its source rows holding an eighth of a byte a
// column, so that each kernel call's set-up serves more columns; much wider, a row reaches
// more source tiles than the kernels hold and locks them anew (at 1024 columns the turn of an A4
// page at 300 dots per inch ran slower on every core with a tile store).
constexpr std::int32_t kBandRows = 128;
constexpr std::int32_t kStripColumns = 64;
constexpr std::int32_t kBitStripColumns = 256;

// Rows `bottom` to `top` of the table. A pixel's sample is the origin's moved on by whole row
// and column steps (in unsigned arithmetic, as the steps would add up). Each column's sample
// depends only on its own position, so the cut into blocks leaves the bytes as they are. The
// kernels keep their tiles locked across a band.
bool FillAffineRows(const AffineRows& c, const RRECT& block, const _tag_RS* rs) {
  RowProgress progress(rs, std::uint32_t(block.top - block.bottom + 1));
  AffineCursors cursors(c.source, c.destination);
  const std::int32_t strip_columns = c.destination.bits_per_plane == 1 ? kBitStripColumns : kStripColumns;
  for (std::int32_t band = block.bottom; band <= block.top; band += kBandRows) {
    const std::int32_t band_top = std::min(block.top, band + (kBandRows - 1));
    for (std::int64_t strip = block.left; strip <= block.right; strip += strip_columns) {
      const auto strip_right = std::int32_t(std::min<std::int64_t>(block.right, strip + strip_columns - 1));
      for (std::int32_t y = band; y <= band_top; ++y) {
        const std::size_t i = std::size_t(y - c.table.clip.bottom);
        if (c.table.minimum[i] > c.table.maximum[i]) continue;
        AFFINEROWARGS args{};
        args.destination = &c.destination;
        args.row = y;
        args.source = &c.source;
        args.first = std::max({c.table.minimum[i] - 1, c.table.clip.left, std::int32_t(strip)});
        args.last = std::min({c.table.maximum[i] + 1, c.table.clip.right, strip_right});
        if (args.first > args.last) continue;
        const auto rows_in = std::uint64_t(std::int64_t(y) - c.origin_y);
        const auto columns_in = std::uint64_t(std::int64_t(args.first) - c.origin_x);
        args.x = std::int64_t(std::uint64_t(c.x0) + rows_in * std::uint64_t(c.rx) +
                              columns_in * std::uint64_t(c.dx));
        args.y = std::int64_t(std::uint64_t(c.y0) + rows_in * std::uint64_t(c.ry) +
                              columns_in * std::uint64_t(c.dy));
        args.dx = c.dx;
        args.dy = c.dy;
        args.background = c.background;
        args.cursors = &cursors;
        if (!c.kernel(args)) return false;
      }
    }
    if (!cursors.Release() || !progress.Advance(std::uint32_t(band_top - band + 1))) return false;
  }
  return true;
}

bool FillAffinePiece(void* context, const RRECT& piece, _tag_RS& rs) {
  return FillAffineRows(*static_cast<const AffineRows*>(context), piece, &rs);
}

// `frame`, when given, is where the sample positions start from: the matrix into its own
// coordinates and the whole pixels that move them onto the destination; without it they start
// from column 0 of the first row written.
bool AffineDistortRows(_tag_RS* rs, _rimage& source, _rimage& destination, const RRECT& destination_rect,
                       const RRECT& source_rect, const MATRIX& m, bool bilinear,
                       const AffineFrame* frame = nullptr) {
  if (!rs) return false;
  std::uint8_t background[8];
  if (!BackgroundPixel(rs->color_info, rs->background_color, destination, background)) return false;
  if (source.palette && (source.palette->lookup_kind != kPaletteLookupInverse || !source.palette->lookup))
    RIPCreatePalLookup(source.palette, kPaletteLookupInverse);
  const double det = m.m[0] * m.m[4] - m.m[1] * m.m[3];
  const double inv = 1.0 / det;
  const AffineRowKernel kernel = SelectAffineRowKernel(source, kAffineUnit, bilinear);
  if (!kernel) return false;

  // The rows the walk may write: the rectangle inside the clip rectangle.
  RRECT walked;
  if (!IntersectRect(destination_rect, destination.clip_rect, walked)) return true;
  AFFINESPANTABLE table(walked);
  const double o = bilinear ? 0.5 : 0.0;
  const RRECT moved{0, source_rect.top - source_rect.bottom, source_rect.right - source_rect.left, 0};
  DPOINT corners[4];
  MapRectCorners(corners, moved, m, o);
  for (int k = 0; k < 4; ++k) AddEdgeToSpanTable(table, corners[k], corners[(k + 1) % 4]);
  if (table.first_row > table.last_row) return true;

  const double a = m.m[0] * inv, b = m.m[1] * inv, c = m.m[3] * inv, d = m.m[4] * inv;
  const MATRIX& at = frame ? frame->matrix : m;
  const double row_y = frame ? 0.5 : table.first_row + 0.5;
  double sx0 = d * (0.5 - at.m[2]) - b * (row_y - at.m[5]);
  double sy0 = a * (row_y - at.m[5]) - c * (0.5 - at.m[2]);
  if (bilinear) {
    sx0 -= 0.5;
    sy0 -= 0.5;
  }
  std::int64_t x0 = Fixed(source_rect.left + sx0), y0 = Fixed(source_rect.bottom + sy0);
  const std::int64_t dx = Fixed(d), dy = Fixed(-c), rx = Fixed(-b), ry = Fixed(a);

  AffineRows rows{table,
                  kernel,
                  source,
                  destination,
                  background,
                  x0,
                  y0,
                  dx,
                  dy,
                  rx,
                  ry,
                  frame ? frame->shift_x : 0,
                  frame ? frame->shift_y : table.first_row};
  const RRECT area{table.clip.left, table.last_row, table.clip.right, table.first_row};
  const std::int32_t status =
      RunRowPieces(destination, area, kLeastAffinePiecePixels, rs, FillAffinePiece, &rows);
  if (status == kTaskNoPool) return FillAffineRows(rows, area, rs);
  return status == kTaskOk;
}

bool Equal(const MATRIX& m, double m0, double m1, double m2, double m3, double m4, double m5) {
  return m.m[0] == m0 && m.m[1] == m1 && m.m[2] == m2 && m.m[3] == m3 && m.m[4] == m4 && m.m[5] == m5;
}

// A matrix the driver can invert and whose steps fit its fixed point: finite, a determinant
// clear of 0, no entry beyond 2^30.
bool UsableMatrix(const MATRIX& m) {
  for (double v : m.m) {
    if (!std::isfinite(v) || std::fabs(v) > 1073741824.0) return false;
  }
  const double det = m.m[0] * m.m[4] - m.m[1] * m.m[3];
  return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(1.0 / det) &&
         std::fabs(m.m[4] / det) < 1073741824.0 && std::fabs(m.m[0] / det) < 1073741824.0 &&
         std::fabs(m.m[1] / det) < 1073741824.0 && std::fabs(m.m[3] / det) < 1073741824.0;
}

// Copies a turned image over the whole destination when the sizes agree.
bool PlaceTurned(ImageHandle turned, _rimage& destination) {
  if (!turned || turned->width != destination.width || turned->height != destination.height) return false;
  return RIPStretchBlitInContext(nullptr, &destination, 0, 0, destination.width, destination.height, nullptr,
                                 turned.get(), 0, 0, turned->width, turned->height, nullptr, 0) != 0;
}

// A whole turn: straight into the destination when none of its pixels is kept or blended (no
// alpha on either side, no palette, a clip rectangle that holds the whole image), else through a
// new image. `quarters` counts quarter turns counter-clockwise.
bool Turned(_tag_RS* rs, _rimage& source, _rimage& destination, int quarters) {
  const RRECT& clip = destination.clip_rect;
  const bool straight = !source.alpha && !destination.alpha && !source.palette && !destination.palette &&
                        &source != &destination && clip.left <= 0 && clip.bottom <= 0 &&
                        clip.right >= destination.width - 1 && clip.top >= destination.height - 1;
  if (straight) return TurnInto(rs, source, destination, quarters);
  return PlaceTurned(quarters == 2 ? RotateImage180(rs, source) : RotateImage90(rs, source, quarters == 3),
                     destination);
}

std::int32_t AffineDistortEx(_tag_RS* rs, _rimage* source, _rimage* destination,
                             const RRECT* destination_rect, const RRECT* source_rect, const MATRIX& m) {
  // Paletted images of every depth share one type: the row kernels need the same depth too.
  if (!source || !destination || source->type != destination->type ||
      source->bits_per_plane != destination->bits_per_plane)
    return 0;
  if (!UsableMatrix(m)) return 0;
  const bool bilinear = rs && rs->stretch_mode == kStretchBilinear && source->type != kImageBlackWhite1;
  RRECT dst;
  if (destination_rect) {
    dst = *destination_rect;
  } else {
    const RRECT whole{0, destination->height - 1, destination->width - 1, 0};
    if (!IntersectRect(whole, destination->clip_rect, dst)) return 0;
  }
  if (dst.left < 0 || dst.bottom < 0 || dst.right < dst.left || dst.top < dst.bottom ||
      dst.right >= destination->width || dst.top >= destination->height)
    return 0;
  const RRECT src = source_rect ? *source_rect : RRECT{0, source->height - 1, source->width - 1, 0};
  // A source rectangle wider or taller than the 32-bit range reaches beyond any image.
  if (src.right < src.left || src.top < src.bottom || std::int64_t(src.right) - src.left > INT32_MAX ||
      std::int64_t(src.top) - src.bottom > INT32_MAX)
    return 0;
  const bool whole = !destination_rect && !source_rect;
  const double w = source->width, h = source->height;

  if (m.m[1] == 0 && m.m[3] == 0) {
    if (whole && Equal(m, -1, 0, w - 1, 0, -1, h - 1)) return Turned(rs, *source, *destination, 2) ? 1 : 0;
    return AffineDistortAxisAligned(rs, *source, *destination, dst, src, m) ? 1 : 0;
  }
  if (whole && Equal(m, 0, 1, 0, -1, 0, w - 1)) return Turned(rs, *source, *destination, 3) ? 1 : 0;
  if (whole && Equal(m, 0, -1, h - 1, 1, 0, 0)) return Turned(rs, *source, *destination, 1) ? 1 : 0;
  return AffineDistortRows(rs, *source, *destination, dst, src, m, bilinear) ? 1 : 0;
}

}  // namespace

bool AffineDistortInFrame(_tag_RS* rs, _rimage& source, _rimage& destination, const RRECT& destination_rect,
                          const AffineFrame& frame) {
  MATRIX m = frame.matrix;
  m.m[2] += double(frame.shift_x);
  m.m[5] += double(frame.shift_y);
  if (m.m[1] == 0 && m.m[3] == 0)
    return AffineDistortEx(rs, &source, &destination, &destination_rect, nullptr, m);
  if (source.type != destination.type || source.bits_per_plane != destination.bits_per_plane ||
      !UsableMatrix(m))
    return false;
  const RRECT& dst = destination_rect;
  if (dst.left < 0 || dst.bottom < 0 || dst.right < dst.left || dst.top < dst.bottom ||
      dst.right >= destination.width || dst.top >= destination.height)
    return false;
  const bool bilinear = rs && rs->stretch_mode == kStretchBilinear && source.type != kImageBlackWhite1;
  const RRECT src{0, source.height - 1, source.width - 1, 0};
  return AffineDistortRows(rs, source, destination, dst, src, m, bilinear, &frame);
}

}  // namespace rip

extern "C" RIP_API int32_t RIPAffineDistortEx(_tag_RS* rs, _rimage* source, _rimage* destination,
                                              const RRECT* destination_rect, const RRECT* source_rect,
                                              MATRIX matrix) {
  return rip::Door<int32_t>(0, [&] {
    return rip::AffineDistortEx(rs, source, destination, destination_rect, source_rect, matrix);
  });
}

extern "C" RIP_API int32_t RIPAffineDistort(_tag_RS* rs, _rimage* source, _rimage* destination,
                                            const RRECT* destination_rect, MATRIX matrix) {
  return rip::Door<int32_t>(
      0, [&] { return rip::AffineDistortEx(rs, source, destination, destination_rect, nullptr, matrix); });
}
