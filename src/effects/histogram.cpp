// Histograms of a rectangle of an image: its own channels with a luminance, the same coarsened,
// hue-saturation-brightness, and Lab. A solid tile is counted at once by its area.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "core/rgb_spec.h"
#include "core/tables.h"
#include "core/task_split.h"
#include "effects/simd/histogram_lanes.h"
#include "platform/allocation.h"
#include "platform/simd/simd_kernels.h"
#include "rip/color_info.h"
#include "rip/convert.h"
#include "rip/effects.h"
#include "rip/pixels.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

constexpr int kBlock = kHistogramBlockSize;

std::uint32_t* Block(HISTOGRAM& histogram, int block) { return histogram.counts + block * kBlock; }

std::uint32_t PaletteLuminance(std::uint32_t b, std::uint32_t g, std::uint32_t r) {
  return (11 * b + 59 * g + 30 * r) / 100;
}

// The counting of one pixel layout: Count adds `weight` for the pixel at p.
struct CountRgb24 {
  static constexpr PixelFamily kFamily = PixelFamily::kRgb;
  static constexpr int kBytes = 3;
  static void Count(const std::uint8_t* p, std::uint32_t weight, HISTOGRAM& h) {
    h.counts[RgbLuminance(p[0], p[1], p[2])] += weight;
    h.counts[kBlock + p[2]] += weight;
    h.counts[2 * kBlock + p[1]] += weight;
    h.counts[3 * kBlock + p[0]] += weight;
  }
};
struct CountRgb48 {
  static constexpr PixelFamily kFamily = PixelFamily::kRgb48;
  static constexpr int kBytes = 6;
  static void Count(const std::uint8_t* p, std::uint32_t weight, HISTOGRAM& h) {
    const std::uint8_t high[3] = {p[1], p[3], p[5]};  // little-endian words: the high byte second
    CountRgb24::Count(high, weight, h);
  }
};
struct CountCmyk32 {
  static constexpr PixelFamily kFamily = PixelFamily::kCmyk;
  static constexpr int kBytes = 4;
  static void Count(const std::uint8_t* p, std::uint32_t weight, HISTOGRAM& h) {
    const std::uint32_t k = p[3];
    const std::uint32_t r = 255 - std::min<std::uint32_t>(255, p[0] + k);
    const std::uint32_t g = 255 - std::min<std::uint32_t>(255, p[1] + k);
    const std::uint32_t b = 255 - std::min<std::uint32_t>(255, p[2] + k);
    h.counts[GrayOf(int(r), int(g), int(b))] += weight;
    for (int c = 0; c < 4; ++c) h.counts[(c + 1) * kBlock + p[c]] += weight;
  }
};
struct CountLab24 {
  static constexpr PixelFamily kFamily = PixelFamily::kLab;
  static constexpr int kBytes = 3;
  static void Count(const std::uint8_t* p, std::uint32_t weight, HISTOGRAM& h) {
    for (int c = 0; c < 3; ++c) h.counts[c * kBlock + p[c]] += weight;
  }
};
struct CountGray8 {
  static constexpr PixelFamily kFamily = PixelFamily::kGray;
  static constexpr int kBytes = 1;
  static void Count(const std::uint8_t* p, std::uint32_t weight, HISTOGRAM& h) { h.counts[p[0]] += weight; }
};
struct CountGray16 {
  static constexpr PixelFamily kFamily = PixelFamily::kGray16;
  static constexpr int kBytes = 2;
  static void Count(const std::uint8_t* p, std::uint32_t weight, HISTOGRAM& h) { h.counts[p[1]] += weight; }
};

// The counting layout of family F's pixels among `Layouts`; `void` for a family none counts.
template <PixelFamily F, class... Layouts>
struct LayoutOf {
  using Type = void;
};
template <PixelFamily F, class First, class... Rest>
struct LayoutOf<F, First, Rest...> {
  using Type = std::conditional_t<First::kFamily == F, First, typename LayoutOf<F, Rest...>::Type>;
};
template <IMAGETYPE T>
using CountingOf = typename LayoutOf<PixelTraits<T>::kFacts.family, CountRgb24, CountRgb48, CountCmyk32,
                                     CountLab24, CountGray8, CountGray16>::Type;

// Hands a counter the rows of every piece, or the one pixel and the area of a solid tile.
class PixelSink {
 public:
  virtual ~PixelSink() = default;
  // `count` pixels from `bit` bits into the byte at `row`.
  virtual bool Row(const std::uint8_t* row, int bit, std::int32_t count) = 0;
  virtual bool Solid(const std::uint8_t* pixel, std::uint32_t weight) = 0;
};

// The histograms a row's pixels are counted into in turn: a pixel whose cell the pixel before
// it has just raised need not wait for that store. Integer sums do not depend on their order,
// so the ways added up are the histogram of one.
constexpr int kWays = 4;
using CountWays = std::array<HISTOGRAM, kWays>;

template <class Layout>
class LayoutSink final : public PixelSink {
 public:
  explicit LayoutSink(CountWays& ways) : ways_(ways) {}
  bool Row(const std::uint8_t* row, int, std::int32_t count) override {
    constexpr int kBytes = Layout::kBytes;
    std::int32_t x = 0;
    for (; x + kWays <= count; x += kWays, row += kWays * kBytes) {
      // The pixels held apart from the row: the counts' stores cannot reach a local copy, so the
      // bytes are not read again after each of them.
      std::uint8_t pixels[kWays * kBytes];
      std::memcpy(pixels, row, sizeof pixels);
      for (int way = 0; way < kWays; ++way) Layout::Count(pixels + way * kBytes, 1, ways_[std::size_t(way)]);
    }
    for (; x < count; ++x, row += kBytes) Layout::Count(row, 1, ways_[0]);
    return true;
  }
  bool Solid(const std::uint8_t* pixel, std::uint32_t weight) override {
    Layout::Count(pixel, weight, ways_[0]);
    return true;
  }

 private:
  CountWays& ways_;
};

// RGB rows on a processor with AVX2: each stretch is split into planes in lanes first, and a
// pixel's four counts are then read from the planes, the pixels counted into the ways in turn.
class RgbPlaneSink final : public PixelSink {
 public:
  RgbPlaneSink(CountWays& ways, SplitRgbFn split) : ways_(ways), split_(split) {}
  bool Row(const std::uint8_t* row, int, std::int32_t count) override {
    // Held in locals: the stores to the counts could otherwise reach the sink's own members.
    HISTOGRAM* const ways = ways_.data();
    RgbPlanes& planes = planes_;
    for (std::int32_t x0 = 0; x0 < count; x0 += kRgbStretch) {
      const std::int32_t n = std::min(kRgbStretch, count - x0);
      split_(row + 3 * std::size_t(x0), n, planes);
      std::int32_t i = 0;
      for (; i + kWays <= n; i += kWays) {
        for (int way = 0; way < kWays; ++way) Count(planes, i + way, ways[way]);
      }
      for (; i < n; ++i) Count(planes, i, ways[0]);
    }
    return true;
  }
  bool Solid(const std::uint8_t* pixel, std::uint32_t weight) override {
    CountRgb24::Count(pixel, weight, ways_[0]);
    return true;
  }

 private:
  static void Count(const RgbPlanes& planes, std::int32_t i, HISTOGRAM& h) {
    const auto at = std::size_t(i);
    ++h.counts[planes.luminance[at]];
    ++h.counts[kBlock + planes.red[at]];
    ++h.counts[2 * kBlock + planes.green[at]];
    ++h.counts[3 * kBlock + planes.blue[at]];
  }

  CountWays& ways_;
  SplitRgbFn split_;
  RgbPlanes planes_;
};

// Counts palette indices (or grey values) of 1, 4 or 8 bits into block 0, for a later
// expansion through the palette.
class IndexSink final : public PixelSink {
 public:
  IndexSink(std::uint32_t* counts, int bits) : counts_(counts), bits_(bits) {}
  bool Row(const std::uint8_t* row, int bit, std::int32_t count) override {
    if (bits_ == 8) {
      for (std::int32_t x = 0; x < count; ++x) ++counts_[row[x]];
      return true;
    }
    const int per_byte = 8 / bits_;
    const unsigned mask = (1u << bits_) - 1;
    for (std::int32_t x = 0; x < count; ++x) {
      const std::int32_t at = bit / bits_ + x;  // pixels from the first byte's top bits
      const int shift = 8 - bits_ * (at % per_byte + 1);
      ++counts_[(row[at / per_byte] >> shift) & mask];
    }
    return true;
  }
  bool Solid(const std::uint8_t* pixel, std::uint32_t weight) override {
    counts_[pixel[0]] += weight;
    return true;
  }

 private:
  std::uint32_t* counts_;
  int bits_;
};

struct Hsb {
  std::uint32_t hue, saturation, brightness;
};
Hsb HsbOf(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  const CLR_COLORSPEC in = RgbSpec(b, g, r);
  CLR_COLORSPEC out{};
  WClrConvert::ConvertRGBToHSB(&out, &in);
  return {out.components.hsb.hue, out.components.hsb.saturation, out.components.hsb.brightness};
}

void CountHsb(HISTOGRAM& h, std::uint32_t luminance, const Hsb& hsb, std::uint32_t weight) {
  h.counts[luminance] += weight;
  h.counts[kBlock + hsb.hue] += weight;
  h.counts[3 * kBlock + hsb.saturation] += weight;
  h.counts[4 * kBlock + hsb.brightness] += weight;
}

// Three bytes B, G, R a pixel, or four CMYK bytes turned into RGB by the colour context.
class HsbSink final : public PixelSink {
 public:
  HsbSink(HISTOGRAM& h, WAppColorInfo* cmyk_info) : h_(h), info_(cmyk_info) {}
  bool Row(const std::uint8_t* row, int, std::int32_t count) override {
    if (info_ == nullptr) {
      Count(row, count, 1);
      return true;
    }
    rgb_.resize(std::size_t(count) * 3 + 4);
    if (!ToRgb(row, count)) return false;
    Count(rgb_.data(), count, 1);
    return true;
  }
  bool Solid(const std::uint8_t* pixel, std::uint32_t weight) override {
    if (info_ == nullptr) {
      Count(pixel, 1, weight);
      return true;
    }
    rgb_.resize(8);
    if (!ToRgb(pixel, 1)) return false;
    Count(rgb_.data(), 1, weight);
    return true;
  }

 private:
  bool ToRgb(const std::uint8_t* cmyk, std::int32_t count) {
    const std::int32_t stride = (3 * count + 3) & ~3;
    return info_->TransformRowsFromCMYK(0, 1, rgb_.data(), stride, cmyk, 4 * count, count, 1, 1) != 0;
  }
  void Count(const std::uint8_t* bgr, std::int32_t count, std::uint32_t weight) {
    for (std::int32_t x = 0; x < count; ++x, bgr += 3) {
      CountHsb(h_, RgbLuminance(bgr[0], bgr[1], bgr[2]), HsbOf(bgr[0], bgr[1], bgr[2]), weight);
    }
  }
  HISTOGRAM& h_;
  WAppColorInfo* info_;
  std::vector<std::uint8_t> rgb_;
};

// The area to count: the rectangle cut to the image, its clip rectangle and each coverage
// image's place; false when it is empty or a coverage image does not hold it.
bool CountedArea(const _rimage& image, const RRECT& rect, const _rimage* coverage1, const RRECT& place1,
                 const _rimage* coverage2, const RRECT& place2, RRECT& area) {
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  if (!IntersectRect(rect, whole, area) || !IntersectRect(area, image.clip_rect, area)) return false;
  for (const auto& [coverage, place] : {std::pair{coverage1, place1}, std::pair{coverage2, place2}}) {
    if (coverage == nullptr) continue;
    if (!IntersectRect(area, place, area)) return false;
    const RRECT held{place.left, place.bottom + coverage->height - 1, place.left + coverage->width - 1,
                     place.bottom};
    if (area.left < held.left || area.right > held.right || area.bottom < held.bottom ||
        area.top > held.top) {
      return false;
    }
  }
  return true;
}

// The pixel bytes of a solid tile's colour; a paletted image takes the index from the first
// component byte.
bool SolidPixel(const _rimage& image, const CLR_COLORSPEC& color, std::uint8_t* pixel) {
  std::memset(pixel, 0, 8);
  if (RIPGetPixelFromColorSpec(pixel, &color) != 0) return true;
  if (image.type != kImagePaletted) return false;
  pixel[0] = color.components.bytes[0];
  return true;
}

// Every piece of the area through the sink; false when a colour has no pixel form or a tile
// cannot be locked.
bool WalkArea(_rimage& image, const RRECT& area, PixelSink& sink) {
  std::uint8_t pixel[8];
  TileWalk walk(image, area, kLockColorSpecRead);
  for (const TilePiece& piece : walk) {
    if (const CLR_COLORSPEC* color = RIPGetTileColor(piece.tile)) {
      if (!SolidPixel(image, *color, pixel) ||
          !sink.Solid(pixel, std::uint32_t(piece.Width()) * std::uint32_t(piece.Height()))) {
        return false;
      }
      continue;
    }
    const int bit = piece.BitOffset(piece.rect.left);
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      if (!sink.Row(piece.Row(y), bit, piece.Width())) return false;
    }
  }
  return walk.Succeeded();
}

std::uint64_t AreaPixels(const RRECT& r) {
  return std::uint64_t(r.right - r.left + 1) * std::uint64_t(r.top - r.bottom + 1);
}

// Block 0 holds index counts: spreads them over the palette's colours.
void ExpandPalette(HISTOGRAM& h, const RPALETTE* palette, bool hsb) {
  std::array<std::uint32_t, kBlock> indices;
  std::memcpy(indices.data(), h.counts, sizeof indices);
  std::memset(h.counts, 0, sizeof(std::uint32_t) * (hsb ? 5 : 4) * kBlock);
  const int entries = palette ? std::min<int>(palette->count, kBlock) : 0;
  for (int i = 0; i < entries; ++i) {
    const std::uint32_t c = indices[std::size_t(i)];
    if (c == 0) continue;
    const RPALETTEENTRY& e = palette->entries[i];
    if (hsb) {
      CountHsb(h, PaletteLuminance(e.blue, e.green, e.red), HsbOf(e.blue, e.green, e.red), c);
    } else {
      h.counts[PaletteLuminance(e.blue, e.green, e.red)] += c;
      Block(h, 1)[e.red] += c;
      Block(h, 2)[e.green] += c;
      Block(h, 3)[e.blue] += c;
      Block(h, 4)[i] += c;
    }
  }
}

// Block 0 holds grey counts: their HSB blocks.
void ExpandGrayHsb(HISTOGRAM& h) {
  std::array<std::uint32_t, kBlock> values;
  std::memcpy(values.data(), h.counts, sizeof values);
  std::memset(h.counts, 0, sizeof h.counts);
  for (int v = 0; v < kBlock; ++v) {
    if (values[std::size_t(v)] == 0) continue;
    const auto g = std::uint8_t(v);
    CountHsb(h, std::uint32_t(v), HsbOf(g, g, g), values[std::size_t(v)]);
  }
}

struct HistogramCall {
  _rimage* image;
  RRECT rect;
  _rimage* coverage1;
  RRECT place1;
  _rimage* coverage2;
  RRECT place2;
  HISTOGRAM* histogram;
  std::uint32_t* count;
};

// Zeroes, finds the area and walks it; the count is stored only after a whole walk.
bool CountInto(const HistogramCall& call, PixelSink& sink) {
  RRECT area;
  if (!CountedArea(*call.image, call.rect, call.coverage1, call.place1, call.coverage2, call.place2, area)) {
    return false;
  }
  if (!WalkArea(*call.image, area, sink)) return false;
  *call.count = std::uint32_t(AreaPixels(area));
  return true;
}

void AddWays(const CountWays& ways, HISTOGRAM& total) {
  for (std::size_t i = 0; i < std::size(total.counts); ++i) {
    std::uint32_t sum = total.counts[i];
    for (const HISTOGRAM& way : ways) sum += way.counts[i];
    total.counts[i] = sum;
  }
}

// Counts `rows` of the image in one layout and adds the counts to `total` (under `adding`,
// where tasks share it); false when a tile cannot be had or memory runs out.
template <class Layout>
bool CountRows(_rimage& image, const RRECT& rows, HISTOGRAM& total, std::mutex* adding) {
  auto ways = TryMakeUnique<CountWays>();
  if (!ways) return false;
  std::memset(ways->data(), 0, sizeof(CountWays));
  LayoutSink<Layout> pixels(*ways);
  PixelSink* sink = &pixels;
  std::optional<RgbPlaneSink> planes;
  if constexpr (std::is_same_v<Layout, CountRgb24>) {
    if (ActiveSimd().level == SimdLevel::kAvx2) sink = &planes.emplace(*ways, kAvx2HistogramLanes.split_rgb);
  }
  if (!WalkArea(image, rows, *sink)) return false;
  std::unique_lock<std::mutex> lock;
  if (adding) lock = std::unique_lock<std::mutex>(*adding);
  AddWays(*ways, total);
  return true;
}

// A count of one layout cut into runs of tile rows: each piece counts into its own histogram
// and adds it to the total when done. Sums of integers do not depend on their order.
template <class Layout>
struct SplitCount {
  _rimage* image;
  HISTOGRAM* total;
  std::mutex adding;

  static bool Piece(void* context, const RRECT& rows, _tag_RS&) {
    SplitCount& split = *static_cast<SplitCount*>(context);
    return CountRows<Layout>(*split.image, rows, *split.total, &split.adding);
  }
};

// Counts the area's pixels of one layout, on several threads where the area is large.
template <class Layout>
bool CountLayout(const HistogramCall& call) {
  RRECT area;
  if (!CountedArea(*call.image, call.rect, call.coverage1, call.place1, call.coverage2, call.place2, area)) {
    return false;
  }
  SplitCount<Layout> split{call.image, call.histogram, {}};
  const std::int32_t status =
      RunRowPieces(*call.image, area, kLeastBytePiecePixels, nullptr, SplitCount<Layout>::Piece, &split);
  if (status == kTaskNoPool) {
    if (!CountRows<Layout>(*call.image, area, *call.histogram, nullptr)) return false;
  } else if (status != kTaskOk) {
    return false;
  }
  *call.count = std::uint32_t(AreaPixels(area));
  return true;
}

int32_t Histogram(const HistogramCall& call) {
  if (call.image == nullptr || call.histogram == nullptr || call.count == nullptr) return 0;
  HISTOGRAM& h = *call.histogram;
  std::memset(&h, 0, sizeof h);
  *call.count = 0;
  const auto with = [&](auto layout) -> int32_t { return CountLayout<decltype(layout)>(call) ? 1 : 0; };
  return DispatchImageType(call.image->type, int32_t{0}, [&](auto type) -> int32_t {
    if constexpr (type == kImagePaletted) {
      IndexSink sink(h.counts, std::int32_t(call.image->bits_per_plane));
      if (!CountInto(call, sink)) return 0;
      ExpandPalette(h, call.image->palette, false);
      return 1;
    } else if constexpr (std::is_void_v<CountingOf<type>>) {
      return 0;
    } else {
      return with(CountingOf<type>{});
    }
  });
}

int32_t HistogramHsb(const HistogramCall& call, WAppColorInfo* info) {
  if (call.image == nullptr || call.histogram == nullptr || call.count == nullptr) return 0;
  const IMAGETYPE type = call.image->type;
  // Pixels that are not whole bytes of colour: 16-bit channels, 1-bit, float and value images.
  if (type == kImageRgb48 || type == kImageCmyk64 || type == kImageGray16 || type == kImageBlackWhite1 ||
      type == kImageFloat32 || type == kImageValue32) {
    return 0;
  }
  HISTOGRAM& h = *call.histogram;
  std::memset(&h, 0, sizeof h);
  *call.count = 0;
  const std::int32_t bytes = PixelBits(*call.image) / 8;
  if (type == kImagePaletted || bytes == 1) {
    IndexSink sink(h.counts, type == kImagePaletted ? std::int32_t(call.image->bits_per_plane) : 8);
    if (!CountInto(call, sink)) return 0;
    if (type == kImagePaletted) {
      ExpandPalette(h, call.image->palette, true);
    } else {
      ExpandGrayHsb(h);
    }
    return 1;
  }
  if (bytes == 4 && info == nullptr) info = GetDefaultAppColorInfo();
  if (bytes == 4 && info == nullptr) return 0;
  HsbSink sink(h, bytes == 4 ? info : nullptr);
  return CountInto(call, sink) ? 1 : 0;
}

int32_t HistogramLab(const HistogramCall& call) {
  if (call.image == nullptr || call.histogram == nullptr || call.count == nullptr) return 0;
  if (call.image->type == kImageLab24) return Histogram(call);
  // Only the part that is counted is converted; the copy keeps the image's clip rectangle, so
  // that what lies outside it is not counted as converted zeros.
  std::memset(call.histogram, 0, sizeof *call.histogram);
  *call.count = 0;
  RRECT area;
  if (!CountedArea(*call.image, call.rect, call.coverage1, call.place1, call.coverage2, call.place2, area)) {
    return 0;
  }
  const RenderStateHandle rs(RIPCreateRS());
  const ImageHandle lab(RIPCreateImageEx2(kImageLab24, call.image->width, call.image->height, 0, 0,
                                          kImageStorageTiled, nullptr, 0, nullptr));
  if (!rs || !lab) return 0;
  if (RIPConvertImageToImage(rs.get(), lab.get(), area.left, area.bottom, call.image, area.left, area.bottom,
                             area.right - area.left + 1, area.top - area.bottom + 1) == 0) {
    return 0;
  }
  lab->clip_rect = area;
  HistogramCall on_lab = call;
  on_lab.image = lab.get();
  return Histogram(on_lab);
}

// Sums runs of `step` fine counters into the first `levels` counters of blocks 0 to 3.
void Coarsen(HISTOGRAM& h, std::int32_t levels) {
  const std::int32_t step = kBlock / levels;
  if (step == 1) return;
  for (int block = 0; block < 4; ++block) {
    std::uint32_t* counts = Block(h, block);
    for (std::int32_t i = 0; i < levels; ++i) {
      std::uint32_t sum = 0;
      for (std::int32_t j = i * step; j < (i + 1) * step; ++j) sum += counts[j];
      counts[i] = sum;
    }
  }
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPHistogram(_rimage* image, RRECT rect, _rimage* coverage1, RRECT coverage1_rect,
                                        _rimage* coverage2, RRECT coverage2_rect, HISTOGRAM* histogram,
                                        uint32_t* count) {
  return rip::Door<int32_t>(0, [&] {
    return rip::Histogram(
        {image, rect, coverage1, coverage1_rect, coverage2, coverage2_rect, histogram, count});
  });
}

extern "C" RIP_API int32_t RIPHistogramEx(_rimage* image, RRECT rect, _rimage* coverage1,
                                          RRECT coverage1_rect, _rimage* coverage2, RRECT coverage2_rect,
                                          HISTOGRAM* histogram, uint32_t* count, int32_t levels) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    const int32_t answer =
        rip::Histogram({image, rect, coverage1, coverage1_rect, coverage2, coverage2_rect, histogram, count});
    if (answer != 0 && image->type == kImageRgb24 && levels >= 1 && levels <= 255) {
      rip::Coarsen(*histogram, levels);
    }
    return answer;
  });
}

extern "C" RIP_API int32_t RIPHistogramHSB(_rimage* image, RRECT rect, _rimage* coverage1,
                                           RRECT coverage1_rect, _rimage* coverage2, RRECT coverage2_rect,
                                           HISTOGRAM* histogram, uint32_t* count, WAppColorInfo* color_info) {
  return rip::Door<int32_t>(0, [&] {
    return rip::HistogramHsb(
        {image, rect, coverage1, coverage1_rect, coverage2, coverage2_rect, histogram, count}, color_info);
  });
}

extern "C" RIP_API int32_t RIPHistogramLAB(_rimage* image, RRECT rect, _rimage* coverage1,
                                           RRECT coverage1_rect, _rimage* coverage2, RRECT coverage2_rect,
                                           HISTOGRAM* histogram, uint32_t* count) {
  return rip::Door<int32_t>(0, [&] {
    return rip::HistogramLab(
        {image, rect, coverage1, coverage1_rect, coverage2, coverage2_rect, histogram, count});
  });
}
