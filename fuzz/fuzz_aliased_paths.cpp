// Paths of any node kinds and coordinates (curves, figures, skipped nodes, non-finite and huge
// values) drawn by the aliased context, the pattern fills by either rule and the Coons border
// context. Besides the sanitizers' checks, nothing may be painted outside the clip rectangle.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "raster/context/aliased_context.h"
#include "raster/context/coons_border.h"
#include "raster/context/pattern_fill.h"
#include "rip/rip.h"

namespace {

// Once the input is used up, Byte answers 0 without moving on, so a short input still gives a
// whole path; a kind byte of 0 makes the missing coordinates NaN.
struct Reader {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (!size) return 0;
    --size;
    return *data++;
  }
  // Mostly small coordinates in quarters of a pixel, now and then an extreme value.
  double Coordinate() {
    const uint8_t kind = Byte();
    const auto small = int16_t(Byte() | Byte() << 8);
    switch (kind % 16) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return std::numeric_limits<double>::infinity();
      case 2:
        return small * 1e300;
      case 3:
        return small * 1e7;
      default:
        // The remainder keeps its sign, so the result runs from -99.75 to 99.75: -450 leaves -50,
        // which gives -12.5. Paths can so cross all four edges of the 48 by 40 image.
        return (small % 400) / 4.0;
    }
  }
};

// The trap ends the process on the spot, with or without NDEBUG, so the fuzzer keeps the input.
void Check(bool truth) {
  if (!truth) __builtin_trap();
}

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = RIPInitialize() != 0;
  if (!started) return 0;
  Reader in{data, size};
  // One byte steers the run: its remainder by 6 picks the call, bit 3 is a flag for two of the
  // calls, and the high four bits go to the border. A 9 picks DrawPath with bit 3 set.
  const uint8_t flags = in.Byte();
  const int count = in.Byte() % 64;
  std::vector<DPOINT> points;
  std::vector<NODETYPE> types;
  for (int i = 0; i < count; ++i) {
    types.push_back(NODETYPE(in.Byte()));
    const double x = in.Coordinate();
    points.push_back({x, in.Coordinate()});
  }
  constexpr int kW = 48, kH = 40;
  CLR_COLORSPEC black{};
  black.model = kColorModelRgb;
  black.format = kColorSpecFormat;
  std::unique_ptr<_rimage, ImageDeleter> image(
      RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, kImageStorageOneBlock, &black, 0));
  if (!image) return 0;
  // Columns 4 to 41 and rows 6 to 33, both ends included, which leaves a margin on all four sides
  // where stray paint would show.
  const RRECT clip{4, 33, 41, 6};
  RIPSetClipRect(nullptr, image.get(), &clip);
  auto sink = rip::MakePixelSink(*image);
  if (!sink) return 0;
  sink->SetColor(0xFFFFFF);
  rip::CBmpRCNoAA aliased(nullptr, sink.get());
  DPOINT* p = points.empty() ? nullptr : points.data();
  const NODETYPE* t = types.empty() ? nullptr : types.data();
  switch (flags % 6) {
    case 0:
      aliased.PolyFill(p, t, count);
      break;
    case 1:
      aliased.Polygon(p, count);
      break;
    case 2:
      aliased.URLPolyFill(p, t, count);
      break;
    case 3:
      aliased.DrawPath(p, t, count, flags & 8);
      break;
    case 4:
      rip::PatternFillPath(*sink, p, t, count, flags & 8);
      break;
    case 5:
      // DrawBorderCurve is given no count, so the points must be known to exist before the call.
      if (count >= 4) {
        auto border = rip::CreateCoonsBorderRC(image.get());
        CLR_COLORSPEC from{}, to{};
        from.components.bytes[0] = to.components.bytes[2] = 255;
        // The last argument runs from -2 to 13: flags of 5 give -2, flags of 251 give 13.
        if (border) border->DrawBorderCurve(p, from, to, int(flags >> 4) - 2);
      }
      break;
  }
  std::vector<uint8_t> rows(std::size_t(kW) * kH * 3);
  if (RIPGetImageData(image.get(), 0, 0, kW, kH, rows.data()) != 1) return 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= clip.left && x <= clip.right && y >= clip.bottom && y <= clip.top;
      if (!inside) Check(rows[std::size_t((y * kW + x) * 3)] == 0);
    }
  }
  return 0;
}
