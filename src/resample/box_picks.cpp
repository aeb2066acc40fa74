// The box filter's picks and the blocks made of them.
#include "resample/box_picks.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/saturate.h"
#include "rip/image.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

template <int kBytes>
void PickRows(std::uint8_t* out, const std::uint8_t* span, std::int64_t span_stride,
              const std::vector<std::int32_t>& xs, const std::vector<std::int32_t>& ys) {
  const std::int64_t out_stride = std::int64_t(xs.size()) * kBytes;
  for (std::size_t r = 0; r < ys.size(); ++r) {
    if (ys[r] < 0) continue;
    const std::uint8_t* from = span + ys[r] * span_stride;
    std::uint8_t* to = out + std::int64_t(r) * out_stride;
    for (std::size_t x = 0; x < xs.size(); ++x)
      if (xs[x] >= 0) std::memcpy(to + std::int64_t(x) * kBytes, from + std::int64_t(xs[x]) * kBytes, kBytes);
  }
}

// Calls body(std::integral_constant<int, N>{}) for a pixel of N = `bytes` bytes (1, 2, 3, 4, 6
// or 8; any other size is taken as 8), so that one call site makes every pixel size's loop.
template <class Body>
auto WithPixelBytes(std::int64_t bytes, Body&& body) {
  switch (bytes) {
    case 1:
      return body(std::integral_constant<int, 1>{});
    case 2:
      return body(std::integral_constant<int, 2>{});
    case 3:
      return body(std::integral_constant<int, 3>{});
    case 4:
      return body(std::integral_constant<int, 4>{});
    case 6:
      return body(std::integral_constant<int, 6>{});
    default:
      return body(std::integral_constant<int, 8>{});
  }
}

// A run of picks along one axis.
struct PickRun {
  const std::int32_t* at;
  std::size_t size() const { return count; }
  std::int32_t operator[](std::size_t i) const { return at[i]; }
  std::size_t count;
};

// The same, picked straight from the image's tiles (pixels of the working type as they are
// stored) into rows `out_stride` bytes apart, which saves copying the whole span for the few
// samples the box takes. The picks are positions within `span`, all of them valid where
// `every_valid`; the tiles read are only those the picks reach.
template <int kBytes>
bool PickFromImage(std::uint8_t* out, std::int64_t out_stride, _rimage& image, const RRECT& span, PickRun xs,
                   PickRun ys, bool every_valid) {
  RRECT reached = span;
  if (every_valid && xs.size() && ys.size()) {
    reached.left = span.left + xs[0], reached.right = span.left + xs[xs.size() - 1];
    reached.bottom = span.bottom + ys[0], reached.top = span.bottom + ys[ys.size() - 1];
  }
  TileWalk walk(image, reached, kLockRead);
  for (const TilePiece& piece : walk) {
    const std::int32_t left = piece.rect.left - span.left, right = piece.rect.right - span.left;
    const std::int32_t bottom = piece.rect.bottom - span.bottom, top = piece.rect.top - span.bottom;
    // The picks rise along each axis, so those inside the piece form one run.
    std::size_t x0 = 0, x1 = xs.size();
    while (x0 < x1 && xs[x0] < left) ++x0;
    while (x1 > x0 && (xs[x1 - 1] > right || xs[x1 - 1] < left)) --x1;
    if (x0 == x1) continue;
    for (std::size_t r = 0; r < ys.size(); ++r) {
      if (ys[r] < bottom || ys[r] > top) continue;
      const std::uint8_t* from = piece.Row(span.bottom + ys[r]);
      std::uint8_t* to = out + std::int64_t(r) * out_stride;
      std::size_t x = x0;
      if constexpr (kBytes == 3) {
        // Four bytes at a time where the fourth stays within the piece's row and is overwritten
        // by the next pick.
        for (; x + 1 < x1 && xs[x] < right; ++x)
          std::memcpy(to + std::int64_t(x) * 3, from + std::int64_t(xs[x] - left) * 3, 4);
      }
      for (; x < x1; ++x)
        std::memcpy(to + std::int64_t(x) * kBytes, from + std::int64_t(xs[x] - left) * kBytes, kBytes);
    }
  }
  return walk.Succeeded();
}

}  // namespace

void BoxPicks(const ResampleAxis& a, std::int64_t first_out, std::int64_t first_span, std::int32_t count,
              std::int32_t valid_low, std::int32_t valid_high, AxisPicks& picks) {
  if (picks.count == count && picks.first_out == first_out && picks.first_span == first_span &&
      picks.valid_low == valid_low && picks.valid_high == valid_high)
    return;
  picks.count = -1;  // not to be taken again unless it is finished
  picks.at.resize(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    std::int64_t at;
    if (a.d == a.s) {
      at = std::clamp<std::int64_t>(i + first_out - first_span, valid_low, valid_high);
    } else {
      const float c = static_cast<float>(i + first_out) * a.scale - static_cast<float>(first_span);
      std::int32_t lo = CeilToInt(static_cast<double>(c)), hi = FloorToInt(static_cast<double>(c));
      if (lo > hi) lo = hi;
      lo = std::max(lo, valid_low), hi = std::min(hi, valid_high);
      at = lo <= hi ? lo : -1;
    }
    picks.at[std::size_t(i)] = std::int32_t(at);
  }
  picks.first_out = first_out, picks.first_span = first_span, picks.valid_low = valid_low;
  picks.valid_high = valid_high, picks.count = count;
}

void PickBlock(std::uint8_t* out, const std::uint8_t* span, std::int64_t span_stride,
               const std::vector<std::int32_t>& xs, const std::vector<std::int32_t>& ys, std::int64_t bytes) {
  WithPixelBytes(bytes, [&](auto n) { PickRows<n.value>(out, span, span_stride, xs, ys); });
}

bool PickBlockFromImage(std::uint8_t* out, _rimage& image, const RRECT& span,
                        const std::vector<std::int32_t>& xs, const std::vector<std::int32_t>& ys,
                        std::int64_t bytes) {
  return WithPixelBytes(bytes, [&](auto n) {
    return PickFromImage<n.value>(out, std::int64_t(xs.size()) * n.value, image, span,
                                  PickRun{xs.data(), xs.size()}, PickRun{ys.data(), ys.size()}, false);
  });
}

bool PickIntoImage(_rimage& dst, const RRECT& b, _rimage& src, const RRECT& span,
                   const std::vector<std::int32_t>& xs, const std::vector<std::int32_t>& ys,
                   std::int64_t bytes) {
  TileWalk walk(dst, b, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    const auto x0 = std::size_t(piece.rect.left - b.left), y0 = std::size_t(piece.rect.bottom - b.bottom);
    const PickRun px{xs.data() + x0, std::size_t(piece.Width())};
    const PickRun py{ys.data() + y0, std::size_t(piece.rect.top - piece.rect.bottom + 1)};
    if (!WithPixelBytes(bytes, [&](auto n) {
          return PickFromImage<n.value>(piece.Row(piece.rect.bottom), piece.tile->bytes_per_row, src, span,
                                        px, py, true);
        }))
      return false;
  }
  return walk.Succeeded();
}

}  // namespace rip
