// Shear passes: each line of an image read once, slid along itself by its share of the shear,
// filtered into one output run with its coverage, and written once.
#include "transform/shear.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/color_info_registry.h"
#include "core/image_types.h"
#include "core/row_progress.h"
#include "core/tables.h"
#include "mask/soft_mask.h"
#include "rip/color.h"
#include "rip/pixels.h"
#include "rip/tasks.h"
#include "rip/tiles.h"
#include "tiles/tile_walk.h"
#include "transform/line_pieces.h"

namespace rip {
namespace {

constexpr std::int64_t kLongestSide = 30000;
constexpr std::int32_t kCoverageSteps = 256;

// Channels of a pixel and the bytes of each, for the types a shear takes; channels 0 refuses.
struct ChannelLayout {
  std::int32_t channels = 0;
  std::int32_t bytes = 1;
  std::int32_t PixelBytes() const { return channels * bytes; }
};

// The colour types of 8- and 16-bit samples, but for soft masks.
constexpr ImageTypeSet kShearTypes = {kImageRgb24,           kImageLab24, kImageCmyk32, kImageGray8,
                                      kImagePalettedShared8, kImageRgb48, kImageCmyk64, kImageGray16};

ChannelLayout LayoutOf(IMAGETYPE type) {
  if (!kShearTypes.Has(type)) return {};
  const ImageTypeFacts& facts = *FindImageType(type);
  return {facts.channels, facts.SampleBytes()};
}

std::uint32_t Channel(const std::uint8_t* pixel, std::int32_t c, std::int32_t bytes) {
  if (bytes == 1) return pixel[c];
  return std::uint32_t(pixel[2 * c]) | std::uint32_t(pixel[2 * c + 1]) << 8;
}

void SetChannel(std::uint8_t* pixel, std::int32_t c, std::int32_t bytes, std::uint32_t v) {
  if (bytes == 1) {
    pixel[c] = std::uint8_t(v);
  } else {
    pixel[2 * c] = std::uint8_t(v);
    pixel[2 * c + 1] = std::uint8_t(v >> 8);
  }
}

// The pixel a solid tile stands for.
bool TileColorPixel(const CLR_COLORSPEC& spec, std::uint8_t* pixel) {
  if (spec.model == kColorModelPaletteIndex) {
    pixel[0] = spec.components.bytes[0];
    return true;
  }
  return RIPGetPixelFromColorSpec(pixel, &spec) != 0;
}

// The two-tap filter of one line, in place: `pixels` and `alpha` hold a transparent margin
// pixel, the L line pixels and another margin pixel; output pixel o (0 .. L) takes f/255 of
// buffer pixel o and the rest of buffer pixel o + 1.
void TwoTapLine(std::uint8_t* pixels, std::uint8_t* alpha, std::int32_t length, std::uint32_t f,
                const ChannelLayout& layout) {
  const std::uint8_t* div = Div255Table();
  const std::uint32_t g = 255 - f;
  const std::int32_t b = layout.PixelBytes();
  const std::uint32_t max = layout.bytes == 1 ? 255u : 65535u;
  for (std::int32_t o = 0; o <= length; ++o) {
    std::uint8_t* p = pixels + std::int64_t(o) * b;
    const std::uint8_t* q = p + b;
    const std::uint32_t a0 = alpha[o], a1 = alpha[o + 1];
    alpha[o] = div[a0 * f + a1 * g];
    if (alpha[o] == 0) continue;
    for (std::int32_t c = 0; c < layout.channels; ++c) {
      const std::uint64_t pv = Channel(p, c, layout.bytes), qv = Channel(q, c, layout.bytes);
      std::uint64_t out;
      if (a0 == a1) {
        const std::uint64_t v = pv * f + qv * g;
        out = layout.bytes == 1 ? div[v] : std::min<std::uint64_t>(65535, 65536 * v / (65535 * 255));
      } else {
        const std::uint64_t s = std::uint64_t(a0) * f + std::uint64_t(a1) * g;
        const std::uint64_t v = pv * a0 * f + qv * a1 * g;
        const std::uint64_t e = v > max * s / 2 ? v - 1 : v;
        out = (v + e / max) / s;
      }
      SetChannel(p, c, layout.bytes, std::uint32_t(out));
    }
  }
}

// The area weights of one line and the output run they give.
struct AreaRun {
  std::int64_t first = 0;
  std::int32_t count = 0;
};

AreaRun AreaWeightedLine(const std::uint8_t* pixels, const std::uint8_t* alpha, std::int32_t length,
                         double s0, double m0, double m1, const double* table, std::vector<double>& weights,
                         std::uint8_t* run, std::uint8_t* run_alpha, const ChannelLayout& layout) {
  const double lo = s0 + m0, hi = s0 + length + m1;
  AreaRun r;
  r.first = std::int64_t(std::floor(lo));
  const std::int64_t last = std::int64_t(std::ceil(hi)) - 1;
  r.count = std::int32_t(last - r.first + 1);
  const double u0 = (double(r.first) - s0) - m1, u1 = (double(r.first) - s0 + 1) - m0;
  const std::int64_t b0 = std::int64_t(std::floor(u0)), b1 = std::int64_t(std::ceil(u1)) - 1;
  const std::int32_t taps = std::int32_t(b1 - b0 + 1);
  const std::int32_t p = std::int32_t((u0 - std::floor(u0)) * kCoverageSteps);
  const std::int32_t q = std::int32_t((u1 - double(b1)) * kCoverageSteps);
  std::fill(weights.begin(), weights.end(), 0.0);
  weights[0] = table[256 - p];
  if (taps >= 2) weights[1] = table[512 - p];
  if (taps >= 3) weights[std::size_t(taps - 1)] = table[q];
  if (taps >= 4) weights[std::size_t(taps - 2)] = table[q + 256];
  for (std::int32_t i = 2; i <= taps - 3; ++i) weights[std::size_t(i)] = table[512];
  const std::int32_t b = layout.PixelBytes();
  double sums[4];
  for (std::int32_t o = 0; o < r.count; ++o) {
    double wsum = 0, a = 0;
    std::fill(sums, sums + 4, 0.0);
    for (std::int32_t t = 0; t < taps; ++t) {
      const double w = weights[std::size_t(t)];
      wsum += w;
      const std::int64_t s = b0 + o + t;
      if (s < 0 || s >= length) continue;
      const double wa = w * alpha[s];
      a += wa;
      for (std::int32_t c = 0; c < layout.channels; ++c)
        sums[c] += wa * Channel(pixels + s * b, c, layout.bytes);
    }
    run_alpha[o] = std::uint8_t(std::floor(a / wsum + 0.5));
    std::uint8_t* out = run + std::int64_t(o) * b;
    for (std::int32_t c = 0; c < layout.channels; ++c)
      SetChannel(out, c, layout.bytes, a > 0 ? std::uint32_t(sums[c] / a) : 0);
  }
  return r;
}

bool Intersect(RRECT& r, const RRECT& other) { return RIPIntersectRRect(&r, &r, &other) != 0; }

}  // namespace

void BuildShearCoverageTable(double k, std::int32_t n, double* table) {
  const double a = std::fabs(k);
  for (std::int32_t i = 0; i <= 2 * n; ++i) {
    const double t = 1.0 - double(i) / n;
    const double c0 = ClampDouble(t, 0, 1), c1 = ClampDouble(t + 1, 0, 1);
    const double c2 = ClampDouble(t + a, 0, 1), c3 = ClampDouble(t + a + 1, 0, 1);
    if (a == 0) {
      table[i] = c3 - c2;
      continue;
    }
    const double r0 = ClampDouble((c0 - t) / a, 0, 1), r1 = ClampDouble((c2 - t) / a, 0, 1);
    const double r2 = ClampDouble((c1 - t - 1) / a, 0, 1), r3 = ClampDouble((c3 - t - 1) / a, 0, 1);
    table[i] = (r0 + r1) * (c2 - c0) / 2 + (c3 - c2) - (r2 + r3) * (c3 - c1) / 2;
  }
}

std::int32_t TransferPixelRun(std::uint8_t* buffer, _rimage& image, std::int32_t x, std::int32_t y,
                              std::int32_t count, bool along_row, bool read) {
  if (count < 1) return kAffine2Ok;
  const std::int64_t b = std::int64_t(image.planes * image.bits_per_plane) / 8;
  const std::int64_t end = (along_row ? std::int64_t(x) : std::int64_t(y)) + count - 1;
  RRECT run = along_row ? RRECT{x, y, std::int32_t(std::min<std::int64_t>(end, image.width - 1)), y}
                        : RRECT{x, std::int32_t(std::min<std::int64_t>(end, image.height - 1)), x, y};
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  if (!Intersect(run, whole)) return kAffine2Ok;
  const std::uint32_t mode = !read                        ? kLockReadWrite
                             : image.type == kImageCmyk64 ? kLockRead
                                                          : kLockColorSpecRead;
  std::int32_t status = kAffine2Ok;
  TileWalk walk(image, run, mode);
  for (const TilePiece& piece : walk) {
    const std::int32_t start = along_row ? piece.rect.left - x : piece.rect.bottom - y;
    const std::int32_t n = along_row ? piece.Width() : piece.Height();
    std::uint8_t* at = buffer + start * b;
    const CLR_COLORSPEC* color = read ? RIPGetTileColor(piece.tile) : nullptr;
    if (color) {
      std::uint8_t pixel[8] = {};
      if (!TileColorPixel(*color, pixel)) status = kAffine2PassFailed;
      for (std::int32_t i = 0; i < n; ++i) std::memcpy(at + i * b, pixel, std::size_t(b));
    } else if (along_row) {
      std::uint8_t* pixels = piece.Row(piece.rect.bottom);
      if (read)
        std::memcpy(at, pixels, std::size_t(n * b));
      else
        std::memcpy(pixels, at, std::size_t(n * b));
    } else {
      for (std::int32_t i = 0; i < n; ++i) {
        std::uint8_t* pixel = piece.At(piece.rect.left, piece.rect.bottom + i);
        if (read)
          std::memcpy(at + i * b, pixel, std::size_t(b));
        else
          std::memcpy(pixel, at + i * b, std::size_t(b));
      }
    }
  }
  if (!walk.Succeeded()) return kAffine2LockFailed;
  return status;
}

namespace {

constexpr std::int64_t kColumnBand = 16;

// Calls body(std::integral_constant<std::int64_t, B>) for the pixel sizes of the working types,
// so that moving one pixel is a fixed-size copy; other sizes take body(bytes).
template <class Body>
void WithPixelBytes(std::int64_t bytes, Body&& body) {
  switch (bytes) {
    case 1:
      return body(std::integral_constant<std::int64_t, 1>{});
    case 2:
      return body(std::integral_constant<std::int64_t, 2>{});
    case 3:
      return body(std::integral_constant<std::int64_t, 3>{});
    case 4:
      return body(std::integral_constant<std::int64_t, 4>{});
    case 6:
      return body(std::integral_constant<std::int64_t, 6>{});
    case 8:
      return body(std::integral_constant<std::int64_t, 8>{});
    default:
      return body(bytes);
  }
}

// The working lines of one band: what was read, the sheared run and where it goes.
struct LineBuffers {
  std::vector<std::uint8_t> pixels, alpha, run, run_alpha;
  const std::uint8_t* out_pixels = nullptr;
  const std::uint8_t* out_alpha = nullptr;
  std::int64_t start = 0;
  std::int32_t count = 0;
};

// Reads n neighbouring lines of `length` pixels from (x, y) into each line's buffer `field`,
// from its pixel `first` on. Rows are read one at a time; a band of columns is read row by row
// across the band, a solid tile as its colour. Pixels outside the image keep their bytes.
std::int32_t TransferLines(std::vector<LineBuffers>& lines, std::int32_t n, std::int32_t first,
                           std::vector<std::uint8_t> LineBuffers::*field, _rimage& image, std::int32_t x,
                           std::int32_t y, std::int32_t length, bool horizontal) {
  const std::int64_t b = std::int64_t(image.planes * image.bits_per_plane) / 8;
  if (horizontal || n == 1) {
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t code =
          TransferPixelRun((lines[std::size_t(i)].*field).data() + first * b, image, horizontal ? x : x + i,
                           horizontal ? y + i : y, length, horizontal, true);
      if (code != kAffine2Ok) return code;
    }
    return kAffine2Ok;
  }
  RRECT band{x, std::int32_t(std::min<std::int64_t>(std::int64_t(y) + length - 1, image.height - 1)),
             std::int32_t(std::min<std::int64_t>(std::int64_t(x) + n - 1, image.width - 1)), y};
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  if (!Intersect(band, whole)) return kAffine2Ok;
  std::int32_t status = kAffine2Ok;
  TileWalk walk(image, band, image.type == kImageCmyk64 ? kLockRead : kLockColorSpecRead);
  for (const TilePiece& piece : walk) {
    const CLR_COLORSPEC* color = RIPGetTileColor(piece.tile);
    std::uint8_t pixel[8] = {};
    if (color && !TileColorPixel(*color, pixel)) status = kAffine2PassFailed;
    std::uint8_t* into[kColumnBand];
    for (std::int32_t column = piece.rect.left; column <= piece.rect.right; ++column) {
      into[column - piece.rect.left] = (lines[std::size_t(column - x)].*field).data() + first * b;
    }
    const std::int32_t columns = piece.Width();
    WithPixelBytes(b, [&](auto bytes) {
      const std::int64_t step = color ? 0 : std::int64_t(bytes);
      for (std::int32_t row = piece.rect.bottom; row <= piece.rect.top; ++row) {
        const std::uint8_t* from = color ? pixel : piece.Row(row);
        const std::int64_t at = (row - y) * bytes;
        for (std::int32_t c = 0; c < columns; ++c, from += step)
          std::memcpy(into[c] + at, from, std::size_t(bytes));
      }
    });
  }
  if (!walk.Succeeded()) return kAffine2LockFailed;
  return status;
}

// Writes each of n neighbouring lines' sheared runs (`field`, at the line's start, its count
// long) into line j0 + i of the image; a band of columns is written row by row across the band.
std::int32_t WriteLines(std::vector<LineBuffers>& lines, std::int32_t n,
                        const std::uint8_t* LineBuffers::*field, _rimage& image, std::int32_t j0,
                        bool horizontal) {
  if (horizontal || n == 1) {
    for (std::int32_t i = 0; i < n; ++i) {
      const LineBuffers& line = lines[std::size_t(i)];
      const std::int32_t start = std::int32_t(line.start);
      const std::int32_t code =
          TransferPixelRun(const_cast<std::uint8_t*>(line.*field), image, horizontal ? start : j0 + i,
                           horizontal ? j0 + i : start, line.count, horizontal, false);
      if (code != kAffine2Ok) return code;
    }
    return kAffine2Ok;
  }
  const std::int64_t b = std::int64_t(image.planes * image.bits_per_plane) / 8;
  std::int64_t low = std::numeric_limits<std::int64_t>::max(),
               high = std::numeric_limits<std::int64_t>::min();
  for (std::int32_t i = 0; i < n; ++i) {
    const LineBuffers& line = lines[std::size_t(i)];
    if (line.count < 1) continue;
    low = std::min(low, line.start);
    high = std::max(high, line.start + line.count - 1);
  }
  if (low > high) return kAffine2Ok;
  RRECT band{j0, std::int32_t(std::min<std::int64_t>(high, image.height - 1)),
             std::int32_t(std::min<std::int64_t>(std::int64_t(j0) + n - 1, image.width - 1)),
             std::int32_t(std::max<std::int64_t>(low, std::numeric_limits<std::int32_t>::min()))};
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  if (!Intersect(band, whole)) return kAffine2Ok;
  TileWalk walk(image, band, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    const std::uint8_t* from[kColumnBand];
    std::int64_t starts[kColumnBand], ends[kColumnBand];
    const std::int32_t columns = piece.Width();
    for (std::int32_t c = 0; c < columns; ++c) {
      const LineBuffers& line = lines[std::size_t(piece.rect.left + c - j0)];
      from[c] = line.*field, starts[c] = line.start, ends[c] = line.start + line.count;
    }
    // The rows that every column's run covers go without a test a pixel.
    std::int64_t all_from = std::numeric_limits<std::int64_t>::min(),
                 all_to = std::numeric_limits<std::int64_t>::max();
    for (std::int32_t c = 0; c < columns; ++c)
      all_from = std::max(all_from, starts[c]), all_to = std::min(all_to, ends[c]);
    WithPixelBytes(b, [&](auto bytes) {
      for (std::int32_t row = piece.rect.bottom; row <= piece.rect.top; ++row) {
        std::uint8_t* to = piece.Row(row);
        if (row >= all_from && row < all_to) {
          for (std::int32_t c = 0; c < columns; ++c, to += bytes)
            std::memcpy(to, from[c] + (row - starts[c]) * bytes, std::size_t(bytes));
          continue;
        }
        for (std::int32_t c = 0; c < columns; ++c, to += bytes) {
          if (row >= starts[c] && row < ends[c]) {
            std::memcpy(to, from[c] + (row - starts[c]) * bytes, std::size_t(bytes));
          }
        }
      }
    });
  }
  return walk.Succeeded() ? kAffine2Ok : kAffine2LockFailed;
}

}  // namespace

namespace {

// The least piece of a shear worth a task: a pixel costs a few nanoseconds.
constexpr std::int64_t kLeastShearPiecePixels = std::int64_t{1} << 16;

// One shear pass: what every line needs, and the answer of its tasks.
struct ShearCall {
  _rimage& source;
  _rimage* source_alpha;
  RRECT alpha_rect;
  RRECT region;
  double k;
  bool horizontal;
  std::int32_t mode;
  ChannelLayout layout;
  std::int64_t length;  // of a source line
  double s0;            // the lead that keeps every line at or above 0
  std::int64_t wide;    // the area weights' extra taps
  const double* table;  // the area weights' coverage, or null for the other samplings
  _rimage& made;
  _rimage& coverage;
  std::uint8_t fill[8];  // the new image's pixel before any line is written
  std::mutex mutex;
  std::int32_t answer = kAffine2Ok;
  std::int64_t failed_line = std::numeric_limits<std::int64_t>::max();
};

// Drops from either end of a line's sheared run the pixels that would write what the new image
// already holds there: its fill, transparent. Each pixel of the new image belongs to one line
// and is written once, so the pixels stay as they are, and a long line that is transparent but
// for a short part writes only that part (and never unpacks the one-colour tiles around it).
void TrimUnchangedEnds(LineBuffers& line, const std::uint8_t* fill, std::int32_t b) {
  const auto unchanged = [&](std::int32_t i) {
    if (line.out_alpha[i] != 0) return false;
    const std::uint8_t* p = line.out_pixels + std::int64_t(i) * b;
    for (std::int32_t k = 0; k < b; ++k)
      if (p[k] != fill[k]) return false;
    return true;
  };
  std::int32_t lo = 0, hi = line.count;
  while (lo < hi && unchanged(lo)) ++lo;
  while (hi > lo && unchanged(hi - 1)) --hi;
  line.start += lo;
  line.out_pixels += std::int64_t(lo) * b;
  line.out_alpha += lo;
  line.count = hi - lo;
}

// Lines [first, last] of the pass, a band of columns or one row at a time. Each line is read,
// filtered and written on its own, so any cut of the lines gives the same pixels.
std::int32_t ShearLines(const ShearCall& c, std::int64_t first, std::int64_t last, const _tag_RS* rs) {
  const ChannelLayout& layout = c.layout;
  const std::int64_t length = c.length;
  const std::int32_t b = layout.PixelBytes();
  const bool area = c.table != nullptr;
  const std::int64_t band = c.horizontal ? 1 : kColumnBand;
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
  for (std::int64_t j0 = first; j0 <= last; j0 += band) {
    const std::int32_t n = std::int32_t(std::min(band, last + 1 - j0));
    const std::int32_t sx = std::int32_t(c.horizontal ? c.region.left : c.region.left + j0);
    const std::int32_t sy = std::int32_t(c.horizontal ? c.region.bottom + j0 : c.region.bottom);
    for (std::int32_t i = 0; i < n; ++i) {
      std::fill(buffers[std::size_t(i)].pixels.begin(), buffers[std::size_t(i)].pixels.end(),
                std::uint8_t{0});
      std::fill(buffers[std::size_t(i)].alpha.begin(), buffers[std::size_t(i)].alpha.end(), std::uint8_t{0});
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
    code = WriteLines(buffers, n, &LineBuffers::out_pixels, c.made, std::int32_t(j0), c.horizontal);
    if (code == kAffine2Ok)
      code = WriteLines(buffers, n, &LineBuffers::out_alpha, c.coverage, std::int32_t(j0), c.horizontal);
    if (code != kAffine2Ok) return code;
    for (std::int32_t i = 0; i < n; ++i) {
      if (!progress.Advance()) return kAffine2Aborted;
    }
  }
  return kAffine2Ok;
}

// A task's answer for its lines from `first` on. A stop anywhere is the pass's answer; else the
// failure of the lowest line, so that the answer does not hang on which task ran first.
bool KeepAnswer(ShearCall& c, std::int32_t answer, std::int64_t first) {
  if (answer == kAffine2Ok) return true;
  const std::lock_guard<std::mutex> hold(c.mutex);
  if (c.answer != kAffine2Aborted && (answer == kAffine2Aborted || first < c.failed_line))
    c.answer = answer, c.failed_line = first;
  return false;
}

// One task's lines.
bool ShearPiece(void* context, std::int64_t first, std::int64_t last, _tag_RS& rs) {
  auto& c = *static_cast<ShearCall*>(context);
  return KeepAnswer(c, ShearLines(c, first, last, &rs), first);
}

// A vertical shear by whole pixels moves each column by a whole number of rows and keeps its
// pixels and their coverage. The new image is then filled row by row, straight from the
// source's rows, a run of columns with one shift at a time, with no line buffers; its runs of
// rows go to tasks. The pixels are those that the column lines would write.
struct ColumnShifts {
  ShearCall& call;
  std::vector<std::int64_t> starts;   // the first row of each column's line in the new image
  std::vector<std::int32_t> run_end;  // the last column of the run of equal starts it belongs to
};

// The runs are a few pixels long at small angles: copied in words rather than by a call.
void CopyShort(std::uint8_t* to, const std::uint8_t* from, std::int64_t n) {
  for (; n >= 8; n -= 8, to += 8, from += 8) std::memcpy(to, from, 8);
  if (n >= 4) std::memcpy(to, from, 4), to += 4, from += 4, n -= 4;
  if (n >= 2) std::memcpy(to, from, 2), to += 2, from += 2, n -= 2;
  if (n >= 1) *to = *from;
}

void SetShort(std::uint8_t* to, std::uint8_t value, std::int64_t n) {
  const std::uint64_t word = 0x0101010101010101u * value;
  for (; n >= 8; n -= 8, to += 8) std::memcpy(to, &word, 8);
  for (; n > 0; --n) *to++ = value;
}

constexpr std::int32_t kShiftBandRows = 32;

// The source's alpha of columns [column, end] of the new image in source row `y` into `to`;
// what lies outside the alpha image stays 0. False when a tile could not be locked.
bool CopyAlphaRun(const ShearCall& c, std::optional<PixelCursor>& alpha, std::int32_t column,
                  std::int32_t end, std::int32_t y, std::uint8_t* to) {
  const _rimage& image = *c.source_alpha;
  const std::int32_t ay = y - c.alpha_rect.bottom, shift = c.region.left - c.alpha_rect.left;
  if (ay < 0 || ay >= image.height) return true;
  for (std::int32_t x = std::max(column, -shift); x <= end && x + shift < image.width;) {
    const std::uint8_t* from = alpha->At(x + shift, ay);
    if (!from) return false;
    const std::int32_t last = std::min(end, alpha->Held()->rect.right - shift);
    CopyShort(to + (x - column), from, last - x + 1);
    x = last + 1;
  }
  return true;
}

// Rows [bottom, top] of the new image (pixels) or of its coverage (where a line lies, 255 or
// the source's alpha).
std::int32_t WriteShiftedRows(const ColumnShifts& shifts, std::int32_t bottom, std::int32_t top,
                              bool coverage) {
  const ShearCall& c = shifts.call;
  _rimage& image = coverage ? c.coverage : c.made;
  const std::int64_t b = coverage ? 1 : c.layout.PixelBytes();
  const std::int64_t length = c.length;
  PixelCursor source(c.source, kLockRead);
  std::optional<PixelCursor> alpha;
  if (coverage && c.source_alpha) alpha.emplace(*c.source_alpha, kLockRead);
  TileWalk walk(image, RRECT{0, top, image.width - 1, bottom}, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t row = piece.rect.bottom; row <= piece.rect.top; ++row) {
      std::uint8_t* to = piece.Row(row);
      for (std::int32_t column = piece.rect.left; column <= piece.rect.right;) {
        const std::int64_t start = shifts.starts[std::size_t(column)];
        const std::int32_t end = std::min(piece.rect.right, shifts.run_end[std::size_t(column)]);
        const std::int64_t along = row - start;
        if (along >= 0 && along < length) {
          std::uint8_t* at = to + (column - piece.rect.left) * b;
          if (coverage && !c.source_alpha) {
            SetShort(at, 255, (end - column + 1) * b);
          } else if (coverage) {
            if (!CopyAlphaRun(c, alpha, column, end, std::int32_t(c.region.bottom + along), at))
              return kAffine2LockFailed;
          } else {
            const auto y = std::int32_t(c.region.bottom + along);
            for (std::int32_t x = column; x <= end;) {
              const std::uint8_t* from = source.At(c.region.left + x, y);
              if (!from) return kAffine2LockFailed;
              const std::int32_t last = std::min(end, source.Held()->rect.right - c.region.left);
              CopyShort(at + (x - column) * b, from, (last - x + 1) * b);
              x = last + 1;
            }
          }
        }
        column = end + 1;
      }
    }
  }
  bool released = source.Release();
  if (alpha) released = alpha->Release() && released;
  return walk.Succeeded() && released ? kAffine2Ok : kAffine2LockFailed;
}

// Rows [first, last] of the new image, a band at a time, with their progress.
std::int32_t ShiftedRows(const ColumnShifts& shifts, std::int64_t first, std::int64_t last,
                         const _tag_RS* rs) {
  RowProgress progress(rs, std::uint32_t(last - first + 1));
  for (std::int64_t band = first; band <= last; band += kShiftBandRows) {
    const auto bottom = std::int32_t(band),
               top = std::int32_t(std::min<std::int64_t>(last, band + kShiftBandRows - 1));
    std::int32_t code = WriteShiftedRows(shifts, bottom, top, false);
    if (code == kAffine2Ok) code = WriteShiftedRows(shifts, bottom, top, true);
    if (code != kAffine2Ok) return code;
    if (!progress.Advance(std::uint32_t(top - bottom + 1))) return kAffine2Aborted;
  }
  return kAffine2Ok;
}

// One task's rows.
bool ShiftPiece(void* context, std::int64_t first, std::int64_t last, _tag_RS& rs) {
  auto& shifts = *static_cast<ColumnShifts*>(context);
  return KeepAnswer(shifts.call, ShiftedRows(shifts, first, last, &rs), first);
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
    ColumnShifts shifts{call, {}, {}};
    try {
      shifts.starts.resize(std::size_t(lines));
      shifts.run_end.resize(std::size_t(lines));
    } catch (...) {
      return kAffine2NoMemory;
    }
    for (std::int64_t j = 0; j < lines; ++j)
      shifts.starts[std::size_t(j)] = std::int64_t(std::floor(double(j) * call.k + call.s0));
    for (std::int64_t j = lines - 1; j >= 0; --j) {
      const bool joins = j + 1 < lines && shifts.starts[std::size_t(j) + 1] == shifts.starts[std::size_t(j)];
      shifts.run_end[std::size_t(j)] = joins ? shifts.run_end[std::size_t(j) + 1] : std::int32_t(j);
    }
    status = RunLinePieces(call.made, 0, call.made.height, false, call.made.width, kLeastShearPiecePixels, rs,
                           ShiftPiece, &shifts);
    if (status == kTaskNoPool) code = ShiftedRows(shifts, 0, call.made.height - 1, rs);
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
