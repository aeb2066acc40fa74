// Paths, polygons, polylines and rectangles drawn through a rasterizer context from any bytes
// a host may pass: the mapping, the flags, the node kinds (curves included) and the points.
// Besides the sanitizers' checks, every answer must be 0 or 1, and an outline or a fill with a
// skip node must leave the image's bytes outside the clip rectangle alone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/context/rasterizer_access.h"
#include "rip/color.h"
#include "rip/image.h"
#include "rip/library.h"
#include "rip/path.h"
#include "rip/rasterizer.h"
#include "rip/tiles.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  template <class T>
  T Next() {
    T value{};
    const size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

void Check(bool truth) {
  if (!truth) __builtin_trap();
}

// Small enough that a figure across the whole clip costs little: each row of it is swept once a
// call, and every comparison there is traced.
constexpr int32_t kW = 32, kH = 24;
// Every input holds 64 points, and a figure takes up to 32 of them: each edge of a figure is
// swept across every row of the clip it crosses, and a longer figure reaches no further.
constexpr int kPoints = 64, kMaxPoints = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = RIPInitialize() == 1;
  if (!started) return 0;
  Reader in{data, size};
  CLR_COLORSPEC zero{};
  zero.model = kColorModelGray;
  zero.format = kColorSpecFormat;
  _rimage* image = RIPCreateImageEx(in.Next<uint8_t>() & 1 ? kImageRgb24 : kImageSoftMask8, kW, kH, 0, 0,
                                    kImageStorageOneBlock, &zero, 0);
  if (!image) return 0;
  const RRECT clip{4, kH - 5, kW - 5, 4};
  RIPSetClipRect(nullptr, image, &clip);
  CRasterizerContext* rc = CreateRC(image);
  if (rc) {
    const uint8_t flags = in.Next<uint8_t>();
    rip::RasterizerContextAccess::SetFlags(*rc, true, flags & 1, flags & 2);
    // The origins and both extents take any 16-bit value, so the mapping may magnify up to
    // 32 767 times: a curve's walk is bounded by the part of it that shows.
    rc->SetMappingMode({in.Next<int16_t>(), in.Next<int16_t>()}, {in.Next<int16_t>(), in.Next<int16_t>()},
                       {in.Next<int16_t>(), in.Next<int16_t>()}, {in.Next<int16_t>(), in.Next<int16_t>()});
    rc->SetColor(in.Next<uint32_t>());
    const int count = int(in.Next<uint8_t>()) % (kMaxPoints + 1) - 1;  // -1 .. kMaxPoints
    std::vector<POINT> points(kPoints);
    std::vector<NODETYPE> types(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      // Mostly small coordinates around the image, now and then anything at all.
      points[size_t(i)] = in.Next<uint8_t>() >= 200
                              ? POINT{in.Next<int32_t>(), in.Next<int32_t>()}
                              : POINT{in.Next<int8_t>() + kW / 2, in.Next<int8_t>() + kH / 2};
      types[size_t(i)] = NODETYPE(in.Next<uint8_t>());
    }
    const int close = in.Next<uint8_t>() & 1;
    const POINT* p = count < 0 ? nullptr : points.data();
    const int n = count < 0 ? 3 : count;
    const RRECT rect{in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>()};
    // Each call is left out where its bit is set, so that an input pays only for the calls it
    // tries; an input that ends before this byte makes all five.
    const uint8_t skip = in.Next<uint8_t>();
    const auto call = [&](int bit, auto draw) {
      if (skip >> bit & 1) return;
      const int32_t answer = draw();
      Check(answer == 0 || answer == 1);
    };
    call(0, [&] { return rc->PolyFill(p, types.data(), n); });
    call(1, [&] { return rc->PolyDraw(p, types.data(), n, close); });
    call(2, [&] { return rc->Polygon(p, n); });
    call(3, [&] { return rc->PolyLine(p, n); });
    call(4, [&] { return rc->RectFill(rect); });
    // Nothing reaches the pixels outside the clip rectangle.
    const uint8_t* bits = image->tiles ? image->tiles[0][0].data : nullptr;
    if (bits) {
      const uint32_t row = image->tiles[0][0].bytes_per_row;
      const int32_t bpp = image->type == kImageRgb24 ? 3 : 1;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
          if (x < clip.left || x > clip.right || y < clip.bottom || y > clip.top)
            for (int32_t b = 0; b < bpp; ++b) Check(bits[size_t(y) * size_t(row) + size_t(x * bpp + b)] == 0);
    }
  }
  DeleteRC(rc);
  RIPDestroyImage(image);
  return 0;
}
