// Shear passes: each line of an image read once, slid along itself by its share of the shear,
// filtered into one output run with its coverage, and written once. Here the driver: the new
// image, the cut of the lines into tasks and each task's lines.
#include "transform/shear.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "core/byte_scan.h"
#include "core/color_info_registry.h"
#include "core/row_progress.h"
#include "mask/soft_mask.h"
#include "rip/color.h"
#include "rip/tasks.h"
#include "transform/line_pieces.h"
#include "transform/shear_call.h"
#include "transform/shear_kernels.h"
#include "transform/shear_lines.h"
#include "transform/shear_shifts.h"

namespace rip {
namespace shear {

bool KeepAnswer(ShearCall& c, std::int32_t answer, std::int64_t first) {
  if (answer == kAffine2Ok) return true;
  const std::lock_guard<std::mutex> hold(c.mutex);
  if (c.answer != kAffine2Aborted && (answer == kAffine2Aborted || first < c.failed_line))
    c.answer = answer, c.failed_line = first;
  return false;
}

}  // namespace shear

namespace {

using namespace shear;

constexpr std::int64_t kLongestSide = 30000;

// Drops from either end of a line's sheared run the pixels that would write what the new image
// already holds there: its fill, transparent. Each pixel of the new image belongs to one line
// and is written once, so the pixels stay as they are, and a long line that is transparent but
// for a short part writes only that part (and never unpacks the one-colour tiles around it).
void TrimUnchangedEnds(LineBuffers& line, const std::uint8_t* fill, std::int32_t b) {
  const std::uint8_t* pixels = line.out_pixels;
  const auto changed = [&](std::int64_t i) { return std::memcmp(pixels + i * b, fill, std::size_t(b)) != 0; };
  // The first and last pixel that is not transparent, then the pixels before and after them
  // that are not the fill.
  std::int64_t lo = FirstByteNot(line.out_alpha, 0, line.count),
               hi = LastByteNot(line.out_alpha, 0, line.count) + 1;
  if (b == 1) {
    lo = FirstByteNot(pixels, fill[0], lo);
    hi = std::max(hi, hi + 1 + LastByteNot(pixels + hi, fill[0], line.count - hi));
  } else {
    std::int64_t i = 0;
    while (i < lo && !changed(i)) ++i;
    lo = i;
    for (std::int64_t k = line.count; k > hi; --k) {
      if (changed(k - 1)) {
        hi = k;
        break;
      }
    }
  }
  hi = std::max(hi, lo);
  line.start += lo;
  line.out_pixels += lo * b;
  line.out_alpha += lo;
  line.count = std::int32_t(hi - lo);
}

// The lines of a band. Each tile under a band is locked once for all its lines, and a lock in a
// tile store takes the store's one lock, which the tasks contend for: bands are as wide as the
// new image's tiles (or an even share of them) while their buffers stay within a few megabytes.
// A band as wide as the tiles also covers each tile it writes whole, which then needs no fill
// before its lines. Columns go in multiples of sixteen, as their turns in lanes take them, and
// never across an edge between tiles.
std::int64_t LinesInBand(const ShearCall& c) {
  constexpr std::int64_t kBandBytes = std::int64_t{4} << 20;
  // What ShearLines allocates a line: the line with its margins, and the area weights' run.
  const std::int64_t pixel_bytes = c.layout.PixelBytes() + 1;
  const std::int64_t line_bytes =
      (c.length + 2) * pixel_bytes + (c.table ? (c.length + c.wide + 3) * pixel_bytes : 0);
  const std::int64_t fits = std::clamp<std::int64_t>(kBandBytes / line_bytes, kColumnBand, kMostRowBand);
  const bool tiled = c.made.memory_type == kMemoryTiled;
  if (!c.horizontal) {
    const std::int64_t tile = tiled ? c.made.tile_width : kMostRowBand;
    if (tile % kColumnBand != 0) return kColumnBand;
    std::int64_t band = std::min(tile, fits) / kColumnBand * kColumnBand;
    while (tile % band != 0) band -= kColumnBand;
    return band;
  }
  const std::int64_t tile = tiled ? c.made.tile_height : kMostRowBand;
  if (tile > kMostRowBand) return fits;
  return std::max<std::int64_t>(1, tile / ((tile + fits - 1) / fits));
}

// Lines [first, last] of the pass, a band of neighbouring lines at a time. Each line is read,
// filtered and written on its own, so any cut of the lines gives the same pixels.
std::int32_t ShearLines(const ShearCall& c, std::int64_t first, std::int64_t last, const _tag_RS* rs) {
  const ChannelLayout& layout = c.layout;
  const std::int64_t length = c.length;
  const std::int32_t b = layout.PixelBytes();
  const bool area = c.table != nullptr;
  const std::int64_t band = LinesInBand(c);
  std::vector<double> weights;
  std::vector<LineBuffers> buffers;
  try {
    if (area) weights.resize(std::size_t(c.wide + 2));
    buffers.resize(std::size_t(std::min(band, last - first + 1)));
    for (LineBuffers& line : buffers) {
      if (area) {
        line.run.resize(std::size_t((length + c.wide + 3) * b));
        line.run_alpha.resize(std::size_t(length + c.wide + 3));
      }
      line.pixels.resize(std::size_t((length + 2) * b));
      line.alpha.resize(std::size_t(length + 2));
    }
  } catch (...) {
    return kAffine2NoMemory;
  }

  RowProgress progress(rs, std::uint32_t(last - first + 1));
  const std::int32_t pixel_start = area ? 0 : 1;
  const bool alpha_reaches = c.source_alpha && c.region.right - c.alpha_rect.left < c.source_alpha->width &&
                             c.region.top - c.alpha_rect.bottom < c.source_alpha->height;
  for (std::int64_t j0 = first; j0 <= last; j0 += band) {
    const std::int32_t n = std::int32_t(std::min(band, last + 1 - j0));
    const std::int32_t sx = std::int32_t(c.horizontal ? c.region.left : c.region.left + j0);
    const std::int32_t sy = std::int32_t(c.horizontal ? c.region.bottom + j0 : c.region.bottom);
    // The lines lie inside the source, so its read fills each line whole: only the margins
    // around it start at 0. So too for an alpha image that reaches over the lines; one smaller
    // than its rectangle leaves 0 where it does not reach.
    for (std::int32_t i = 0; i < n; ++i) {
      std::vector<std::uint8_t>& pixels = buffers[std::size_t(i)].pixels;
      std::fill(pixels.begin(), pixels.begin() + pixel_start * b, std::uint8_t{0});
      std::fill(pixels.begin() + (pixel_start + length) * b, pixels.end(), std::uint8_t{0});
      std::vector<std::uint8_t>& alpha = buffers[std::size_t(i)].alpha;
      if (c.source_alpha && !alpha_reaches) {
        std::fill(alpha.begin(), alpha.end(), std::uint8_t{0});
      } else {
        std::fill(alpha.begin(), alpha.begin() + pixel_start, std::uint8_t{0});
        std::fill(alpha.begin() + pixel_start + length, alpha.end(), std::uint8_t{0});
      }
    }
    std::int32_t code = TransferLines(buffers, n, pixel_start, &LineBuffers::pixels, c.source, sx, sy,
                                      std::int32_t(length), c.horizontal);
    if (code != kAffine2Ok) return code;
    if (c.source_alpha) {
      code =
          TransferLines(buffers, n, pixel_start, &LineBuffers::alpha, *c.source_alpha, sx - c.alpha_rect.left,
                        sy - c.alpha_rect.bottom, std::int32_t(length), c.horizontal);
      if (code != kAffine2Ok) return code;
    } else {
      for (std::int32_t i = 0; i < n; ++i) {
        std::vector<std::uint8_t>& alpha = buffers[std::size_t(i)].alpha;
        std::fill(alpha.begin() + pixel_start, alpha.begin() + pixel_start + length, std::uint8_t{255});
      }
    }

    for (std::int32_t i = 0; i < n; ++i) {
      LineBuffers& line = buffers[std::size_t(i)];
      const std::int64_t j = j0 + i;
      line.out_pixels = line.pixels.data() + pixel_start * b;
      line.out_alpha = line.alpha.data() + pixel_start;
      line.count = std::int32_t(length);
      if (area) {
        const double m0 = std::min(double(j) * c.k, double(j + 1) * c.k),
                     m1 = std::max(double(j) * c.k, double(j + 1) * c.k);
        const AreaRun r =
            AreaWeightedLine(line.pixels.data(), line.alpha.data(), std::int32_t(length), c.s0, m0, m1,
                             c.table, weights, line.run.data(), line.run_alpha.data(), layout);
        line.start = r.first, line.count = r.count, line.out_pixels = line.run.data(),
        line.out_alpha = line.run_alpha.data();
      } else {
        const double off = double(j) * c.k + c.s0;
        line.start = std::int64_t(std::floor(off));
        const std::uint32_t f = std::uint32_t((off - std::floor(off)) * 255);
        if (c.mode != kShearWholePixels && f != 0) {
          TwoTapLine(line.pixels.data(), line.alpha.data(), std::int32_t(length), f, layout);
          line.out_pixels = line.pixels.data(), line.out_alpha = line.alpha.data(),
          line.count = std::int32_t(length + 1);
        }
      }
    }
    for (std::int32_t i = 0; i < n; ++i) TrimUnchangedEnds(buffers[std::size_t(i)], c.fill, b);
    static constexpr std::uint8_t kClear[1] = {0};
    code = WriteLines(buffers, n, &LineBuffers::out_pixels, c.fill, c.made, std::int32_t(j0), c.horizontal);
    if (code == kAffine2Ok)
      code =
          WriteLines(buffers, n, &LineBuffers::out_alpha, kClear, c.coverage, std::int32_t(j0), c.horizontal);
    if (code != kAffine2Ok) return code;
    for (std::int32_t i = 0; i < n; ++i) {
      if (!progress.Advance()) return kAffine2Aborted;
    }
  }
  return kAffine2Ok;
}

// One task's lines.
bool ShearPiece(void* context, std::int64_t first, std::int64_t last, _tag_RS& rs) {
  auto& c = *static_cast<ShearCall*>(context);
  return KeepAnswer(c, ShearLines(c, first, last, &rs), first);
}

// The pass's lines, or for a whole-pixel vertical shear the new image's rows, in tasks where the
// pool lends them.
std::int32_t RunShear(ShearCall& call, std::int64_t lines, std::int64_t along, const _tag_RS* rs) {
  // With a source alpha, the lines leave out their transparent ends so that the one-colour
  // tiles of a tiled image stay so; a single block has none to keep.
  const bool shift = !call.horizontal && call.mode == kShearWholePixels &&
                     (!call.source_alpha || call.made.memory_type != kMemoryTiled);
  std::int32_t status = kTaskNoPool;
  std::int32_t code = kAffine2Ok;
  if (shift) {
    code = ShiftColumns(call, lines, rs, status);
  } else {
    status = RunLinePieces(call.made, 0, lines, !call.horizontal, along, kLeastShearPiecePixels, rs,
                           ShearPiece, &call);
    if (status == kTaskNoPool) code = ShearLines(call, 0, lines - 1, rs);
  }
  if (status == kTaskNoPool) return code;
  if (call.answer != kAffine2Ok) return call.answer;
  // The host's stop can reach the group before any piece hears it.
  if (status != kTaskOk) return status == kTaskStopped ? kAffine2Aborted : kAffine2NoMemory;
  return kAffine2Ok;
}

}  // namespace

std::int32_t ShearImage(_tag_RS* rs, _rimage* source, double k, bool horizontal, ImageHandle& out,
                        std::int32_t mode, CarriedPoint* point) {
  out.reset();
  if (source == nullptr || !std::isfinite(k)) return kAffine2BadArgument;
  const ChannelLayout layout = LayoutOf(source->type);
  if (layout.channels == 0) return kAffine2BadArgument;
  RRECT region{0, source->height - 1, source->width - 1, 0};
  _rimage* source_alpha = RIPGetAlpha(source);
  RRECT alpha_rect{};
  if (source_alpha) RIPGetAlphaRect(&alpha_rect, source);
  RRECT clip{};
  RIPGetClipRect(&clip, source);
  if ((source_alpha && !Intersect(region, alpha_rect)) || !Intersect(region, clip))
    return kAffine2BadArgument;
  const std::int64_t w = std::int64_t(region.right) - region.left + 1,
                     h = std::int64_t(region.top) - region.bottom + 1;
  const std::int64_t lines = horizontal ? h : w, length = horizontal ? w : h;
  const double spread = std::ceil(double(lines) * std::fabs(k));
  // The lines must fit whole: a side beyond the longest would cut them off.
  if (!(double(length) + spread <= double(kLongestSide))) return kAffine2BadArgument;
  const std::int64_t along = length + std::int64_t(spread);
  const bool area = mode == kShearAreaWeighted;
  std::vector<double> table;
  try {
    if (area) table.resize(2 * kCoverageSteps + 1);
  } catch (...) {
    return kAffine2NoMemory;
  }
  if (area) BuildShearCoverageTable(k, kCoverageSteps, table.data());

  const std::int32_t out_w = std::int32_t(horizontal ? along : w),
                     out_h = std::int32_t(horizontal ? h : along);
  CLR_COLORSPEC fill{};
  fill.model = kColorModelRgb;
  fill.format = kColorSpecFormat;
  fill.components.bytes[2] = 255;
  ImageHandle made(RIPCreateCompatibleImageEx(source, out_w, out_h, kImageStorageTiled, &fill, 0,
                                              GetDefaultAppColorInfo()));
  if (!made) return kAffine2NoMemory;
  const CLR_COLORSPEC clear = GraySpec(0);
  _rimage* coverage = RIPCreateImageEx(kImageSoftMask8, out_w, out_h, 0, 0, kImageStorageTiled, &clear, 0);
  if (coverage == nullptr) return kAffine2NoMemory;
  RIPSetAlpha(nullptr, nullptr, made.get(), coverage, nullptr);

  // Lines go to tasks in runs on the new image's tile grid, so that no two write one tile.
  ShearCall call{*source,
                 source_alpha,
                 alpha_rect,
                 region,
                 k,
                 horizontal,
                 mode,
                 layout,
                 length,
                 k < 0 ? spread : 0,
                 std::int64_t(std::ceil(std::fabs(k))),
                 area ? table.data() : nullptr,
                 *made,
                 *coverage,
                 {},
                 {},
                 kAffine2Ok,
                 std::numeric_limits<std::int64_t>::max()};
  if (const std::int32_t code = TransferPixelRun(call.fill, *made, 0, 0, 1, true, true); code != kAffine2Ok)
    return code;
  if (const std::int32_t code = RunShear(call, lines, along, rs); code != kAffine2Ok) return code;
  if (point) {
    const double x = point->x - region.left, y = point->y - region.bottom, s0 = call.s0;
    if (horizontal)
      point->x = x + k * y + s0, point->y = y;
    else
      point->y = y + k * x + s0, point->x = x;
  }
  out = std::move(made);
  return kAffine2Ok;
}

}  // namespace rip
