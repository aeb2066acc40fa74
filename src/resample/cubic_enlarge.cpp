#include "resample/cubic_enlarge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "core/cpu_features.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "core/task_split.h"
#include "platform/allocation.h"
#include "resample/filters.h"
#include "resample/read_converted.h"
#include "resample/resample_lane_table.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

CubicWeights BuildCubicWeightTables() {
  CubicWeights w{};
  float t = 0;
  for (int p = 0; p < 256; ++p, t += 0.00390625f) {
    const float u = t - 1;
    auto& r = w.real[std::size_t(p)];
    r[0] = -0.5f * t * u * u;
    r[1] = ((1.5f * t - 1) * t - 1) * u;
    r[2] = ((2 - 1.5f * t) * t + 0.5f) * t;
    r[3] = -0.5f * (1 - t) * t * t;
    auto& f = w.fixed[std::size_t(p)];
    int sum = 0;
    for (int k = 0; k < 4; ++k)
      sum += f[std::size_t(k)] = std::int16_t(FloorToInt(double(r[std::size_t(k)] * 64)));
    // Every phase sums to exactly 64: the remainder goes to the larger middle tap.
    f[r[1] < r[2] ? 2 : 1] = std::int16_t(f[r[1] < r[2] ? 2 : 1] + 64 - sum);
  }
  return w;
}

struct Line {
  std::uint8_t* out;
  std::int64_t out_stride, out_step;
  const std::uint8_t* in;
  std::int64_t in_stride, in_step;
  std::int32_t channels;
  std::int32_t count, lines;
  std::int64_t lowest, highest;   // source positions present, in_step apart from `in`
  std::int64_t start, remainder;  // the first output's source position, remainder in 1 / d
  std::int64_t s, d;
};

// Where an output sample's taps start and the phase of their weights: the same on every line.
struct CubicSample {
  std::int64_t first;  // the source position of the tap at -1
  std::size_t phase;
};

// Four taps a sample: where all four are present in 16-bit fixed point, else the float
// weights of the taps present, renormalised.
void CubicValue(const Line& l, const CubicWeights& w, const CubicSample& sample, const std::uint8_t* in,
                std::uint8_t* out) {
  const std::size_t p = sample.phase;
  const std::int64_t i = sample.first + 1;
  const std::int64_t first = std::max(i - 1, l.lowest), last = std::min(i + 2, l.highest);
  if (first == i - 1 && last == i + 2) {
    for (int c = 0; c < l.channels; ++c) {
      int sum = 0;
      for (int t = 0; t < 4; ++t)
        sum += w.fixed[p][std::size_t(t)] * in[(i - 1 + t - l.lowest) * l.in_step + c];
      out[c] = std::uint8_t(std::clamp(sum >> 6, 0, 255));
    }
    return;
  }
  float weight = 0;
  for (std::int64_t t = first; t <= last; ++t) weight += w.real[p][std::size_t(t - i + 1)];
  for (int c = 0; c < l.channels; ++c) {
    float sum = 0;
    for (std::int64_t t = first; t <= last; ++t)
      sum += w.real[p][std::size_t(t - i + 1)] * in[(t - l.lowest) * l.in_step + c];
    out[c] =
        weight <= 0.000001f ? 0 : std::uint8_t(std::clamp(TruncToInt(double(sum / weight + 0.5f)), 0, 255));
  }
}

// `samples` and `taps` have room for l.count; `lanes` may be null.
void CubicEnlargeRows(const Line& l, const CubicWeights& w, CubicSample* samples, CubicTap* taps,
                      const ResampleLaneKernels* lanes) {
  std::int64_t i = l.start, n = l.remainder;
  for (std::int32_t k = 0; k < l.count; ++k) {
    samples[k] = CubicSample{i - 1, std::size_t(n * 256 / l.d)};
    i += l.s / l.d, n += l.s % l.d;
    if (n >= l.d) n -= l.d, ++i;
  }
  // Lines that are neighbouring pixels are worked across for each sample in turn, so that the
  // reads run along the rows; where they lie packed and all four taps are present, as one run
  // of bytes through the lanes.
  if (l.in_stride < l.in_step) {
    const bool packed = lanes && l.in_stride == l.channels && l.out_stride == l.channels;
    for (std::int32_t k = 0; k < l.count; ++k) {
      const std::int64_t first = samples[k].first;
      if (packed && first >= l.lowest && first + 3 <= l.highest) {
        const std::uint8_t* const rows[4] = {
            l.in + (first - l.lowest) * l.in_step, l.in + (first + 1 - l.lowest) * l.in_step,
            l.in + (first + 2 - l.lowest) * l.in_step, l.in + (first + 3 - l.lowest) * l.in_step};
        lanes->cubic_rows(l.out + k * l.out_step, rows, w.fixed[samples[k].phase].data(),
                          std::int64_t(l.lines) * l.channels);
        continue;
      }
      for (std::int32_t line = 0; line < l.lines; ++line)
        CubicValue(l, w, samples[k], l.in + line * l.in_stride, l.out + line * l.out_stride + k * l.out_step);
    }
    return;
  }
  // Along lines of packed pixels, the outputs whose four taps are present and whose sixteen bytes
  // lie within the line go through the lanes: they form one run, the same on every line.
  std::int32_t k0 = 0, k1 = 0;
  if (lanes && lanes->cubic_line && l.in_step == l.channels && l.out_step == l.channels) {
    const std::int64_t line_bytes = (l.highest - l.lowest + 1) * l.channels;
    const auto fast = [&](std::int32_t k) {
      const std::int64_t first = samples[k].first;
      return first >= l.lowest && first + 3 <= l.highest &&
             (first - l.lowest) * l.channels + 16 <= line_bytes;
    };
    while (k0 < l.count && !fast(k0)) ++k0;
    k1 = k0;
    while (k1 < l.count && fast(k1)) {
      const auto& f = w.fixed[samples[k1].phase];
      std::uint32_t packed = 0;
      for (int t = 0; t < 4; ++t) packed |= std::uint32_t(std::uint8_t(f[std::size_t(t)])) << (8 * t);
      taps[k1] = CubicTap{(samples[k1].first - l.lowest) * l.channels, std::int32_t(packed)};
      ++k1;
    }
  }
  for (std::int32_t line = 0; line < l.lines; ++line) {
    const std::uint8_t* in = l.in + line * l.in_stride;
    std::uint8_t* out = l.out + line * l.out_stride;
    for (std::int32_t k = 0; k < k0; ++k) CubicValue(l, w, samples[k], in, out + k * l.out_step);
    if (k1 > k0) lanes->cubic_line(out + k0 * l.out_step, in, taps + k0, k1 - k0, l.channels);
    for (std::int32_t k = std::max(k0, k1); k < l.count; ++k)
      CubicValue(l, w, samples[k], in, out + k * l.out_step);
  }
}

struct AxisMap {
  std::int64_t d, s, d0, s0;
};

// The source span of destination positions from..to, cut to what may be read.
void SpanOf(const AxisMap& a, std::int64_t from, std::int64_t to, std::int64_t low, std::int64_t high,
            std::int64_t& lo, std::int64_t& hi) {
  if (a.d == a.s) {
    lo = from - a.d0 + a.s0, hi = to - a.d0 + a.s0;
  } else {
    lo = (from - a.d0) * a.s / a.d + a.s0 - 1, hi = (to - a.d0) * a.s / a.d + a.s0 + 2;
  }
  lo = std::max(lo, low), hi = std::min(hi, high);
}

}  // namespace

const CubicWeights& CubicWeightTables() noexcept {
  static const CubicWeights tables = BuildCubicWeightTables();
  return tables;
}

namespace {

// What every piece of one call shares, and the answer the pieces leave.
struct CubicCall {
  _rimage& dst;
  _rimage& src;
  AxisMap ax, ay;
  RRECT readable;
  const CubicWeights& w;
  const ResampleLaneKernels* lanes;
  std::int32_t channels, bpp;
  std::mutex mutex;
  std::int32_t answer;         // kResampleOk until a piece fails
  std::int32_t failed_bottom;  // the bottom row of the piece that gave `answer`
};

// Enlarges `area` of the destination, tile by tile, answering RIPResample's codes.
std::int32_t EnlargeArea(const CubicCall& c, const RRECT& area, const _tag_RS* rs) {
  const AxisMap &ax = c.ax, &ay = c.ay;
  const std::int32_t channels = c.channels, bpp = c.bpp;
  MallocPtr<std::uint8_t> span, middle;
  std::int64_t span_bytes = 0, middle_bytes = 0, sample_count = 0;
  MallocPtr<CubicSample> samples;
  MallocPtr<CubicTap> taps;
  RRECT whole = area;
  TileWalk walk(c.dst, whole, kLockReadWrite);
  std::uint32_t pieces = 0;
  for ([[maybe_unused]] const TilePiece& piece : TileWalk(c.dst, whole, kLockNone)) ++pieces;
  RowProgress progress(rs, pieces);
  for (const TilePiece& piece : walk) {
    const RRECT& g = piece.rect;
    const std::int32_t pw = g.right - g.left + 1, ph = g.top - g.bottom + 1;
    std::int64_t l, r, b, t;
    SpanOf(ax, g.left, g.right, c.readable.left, c.readable.right, l, r);
    SpanOf(ay, g.bottom, g.top, c.readable.bottom, c.readable.top, b, t);
    if (l > r || b > t) return kResampleEmptyWindow;
    const std::int64_t sw = r - l + 1, sh = t - b + 1;
    if (sw * sh * bpp > span_bytes) {
      span.reset(static_cast<std::uint8_t*>(Malloc(std::size_t(sw * sh * bpp))));
      span_bytes = span ? sw * sh * bpp : 0;
    }
    if (std::int64_t(pw) * sh * bpp > middle_bytes) {
      middle.reset(static_cast<std::uint8_t*>(Malloc(std::size_t(std::int64_t(pw) * sh * bpp))));
      middle_bytes = middle ? std::int64_t(pw) * sh * bpp : 0;
    }
    if (std::max(pw, ph) > sample_count) {
      samples.reset(static_cast<CubicSample*>(Malloc(std::size_t(std::max(pw, ph)) * sizeof(CubicSample))));
      taps.reset(static_cast<CubicTap*>(Malloc(std::size_t(std::max(pw, ph)) * sizeof(CubicTap))));
      sample_count = samples && taps ? std::max(pw, ph) : 0;
    }
    if (!span || !middle || !samples || !taps) return kResampleNoMemory;
    const RRECT s{std::int32_t(l), std::int32_t(t), std::int32_t(r), std::int32_t(b)};
    if (const std::int32_t read = ReadRectConverted(c.src, s, c.src.type, span.get(), sw * bpp);
        read != kReadOk)
      return read;
    const std::int64_t x0 = g.left - ax.d0, y0 = g.bottom - ay.d0;
    // Along the rows, into the intermediate rows.
    if (ax.d == ax.s) {
      for (std::int64_t row = 0; row < sh; ++row)
        std::memcpy(middle.get() + row * pw * bpp, span.get() + row * sw * bpp + (x0 + ax.s0 - l) * bpp,
                    std::size_t(pw) * std::size_t(bpp));
    } else {
      CubicEnlargeRows(
          Line{middle.get(), std::int64_t(pw) * bpp, bpp, span.get(), sw * bpp, bpp, channels, pw,
               std::int32_t(sh), l, r, x0 * ax.s / ax.d + ax.s0, x0 * ax.s % ax.d, ax.s, ax.d},
          c.w, samples.get(), taps.get(), c.lanes);
    }
    // Along the columns, into the tile.
    std::uint8_t* out = piece.Row(g.bottom);
    const std::int64_t stride = piece.tile->bytes_per_row;
    if (ay.d == ay.s) {
      for (std::int32_t row = 0; row < ph; ++row)
        std::memcpy(out + row * stride, middle.get() + (y0 + ay.s0 - b + row) * pw * bpp,
                    std::size_t(pw) * std::size_t(bpp));
    } else {
      CubicEnlargeRows(Line{out, bpp, stride, middle.get(), bpp, std::int64_t(pw) * bpp, channels, ph, pw, b,
                            t, y0 * ay.s / ay.d + ay.s0, y0 * ay.s % ay.d, ay.s, ay.d},
                       c.w, samples.get(), taps.get(), c.lanes);
    }
    if (!progress.Advance()) return 1;
  }
  return walk.Succeeded() ? kResampleOk : kReadLockFailed;
}

// One task's rows of tiles. A stop anywhere is the call's answer; else the failure lowest in
// the image, so that the answer does not hang on which task ran first.
bool EnlargePiece(void* context, const RRECT& piece, _tag_RS& rs) {
  auto& c = *static_cast<CubicCall*>(context);
  const std::int32_t answer = EnlargeArea(c, piece, &rs);
  if (answer == kResampleOk) return true;
  const std::lock_guard<std::mutex> hold(c.mutex);
  if (c.answer != 1 && (answer == 1 || piece.bottom < c.failed_bottom))
    c.answer = answer, c.failed_bottom = piece.bottom;
  return false;
}

}  // namespace

std::int32_t ResampleCubicEnlarge8(_tag_RS* rs, _rimage& dst, const RRECT& area, const RRECT& dst_rect,
                                   _rimage& src, const RRECT& src_rect, bool split) noexcept {
  const std::int32_t layout = ResampleLayoutFromImageType(src.type);
  RRECT readable{std::max(0, src_rect.left), std::min(src.height - 1, src_rect.top),
                 std::min(src.width - 1, src_rect.right), std::max(0, src_rect.bottom)};
  if (readable.left > readable.right || readable.bottom > readable.top) return kResampleEmptyWindow;
  CubicCall call{dst,
                 src,
                 {std::int64_t(dst_rect.right) - dst_rect.left + 1,
                  std::int64_t(src_rect.right) - src_rect.left + 1, dst_rect.left, src_rect.left},
                 {std::int64_t(dst_rect.top) - dst_rect.bottom + 1,
                  std::int64_t(src_rect.top) - src_rect.bottom + 1, dst_rect.bottom, src_rect.bottom},
                 readable,
                 CubicWeightTables(),
                 ResampleLanesFor(ActiveSimdLevel()),
                 ResampleLayoutChannels(layout),
                 ResampleLayoutBytes(layout),
                 {},
                 kResampleOk,
                 std::numeric_limits<std::int32_t>::max()};
  // Rows of destination tiles are independent: a large area runs them as tasks, each writing
  // tiles no other touches.
  const std::int32_t status =
      split ? RunRowPieces(dst, area, kLeastCubicPiecePixels, rs, EnlargePiece, &call) : kTaskNoPool;
  if (status == kTaskNoPool) return EnlargeArea(call, area, rs);
  if (call.answer != kResampleOk) return call.answer;
  // The host's stop can reach the group before any piece hears it; a piece that never ran for
  // another reason fails the call.
  if (status == kTaskStopped) return 1;
  return status == kTaskOk ? kResampleOk : kResampleNoMemory;
}

}  // namespace rip
