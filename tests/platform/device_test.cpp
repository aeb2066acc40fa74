// Bitmaps onto memory devices: colours onto paletted surfaces take the entry of their own index
// when it is equal, else the first equal entry, else the nearest; indices beyond a bitmap's
// table show black; RGB rows widen onto deep surfaces.
#include "platform/device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/simd/simd_kernels.h"

namespace rip {
namespace {

// A packed bottom-up DIB: header, colour table, then the rows.
struct Dib {
  std::vector<std::uint8_t> bytes;
  const BitmapInfoHeader* Header() const { return reinterpret_cast<const BitmapInfoHeader*>(bytes.data()); }
  const std::uint8_t* Bits() const {
    return bytes.data() + sizeof(BitmapInfoHeader) + 4 * Header()->colors_used;
  }
};

Dib MakeDib(std::int32_t width, std::int32_t height, std::uint16_t bits, const std::vector<RgbQuad>& table,
            const std::vector<std::uint8_t>& rows) {
  BitmapInfoHeader header{};
  header.size = sizeof header;
  header.width = width, header.height = height, header.planes = 1, header.bit_count = bits;
  header.colors_used = static_cast<std::uint32_t>(table.size());
  Dib dib;
  dib.bytes.resize(sizeof header + 4 * table.size());
  std::memcpy(dib.bytes.data(), &header, sizeof header);
  if (!table.empty()) std::memcpy(dib.bytes.data() + sizeof header, table.data(), 4 * table.size());
  dib.bytes.insert(dib.bytes.end(), rows.begin(), rows.end());
  return dib;
}

TEST(MemoryDevice, PalettedSurfaceTakesTheOwnThenTheFirstEqualEntryElseTheNearest) {
  auto device = MakeMemoryDevice(4, 2, 8, 96);
  ASSERT_TRUE(device);
  // Entries 3 and 7 hold the same colour; entry 9 is the nearest to (100, 100, 102).
  device->table[3] = device->table[7] = {10, 20, 30};
  device->table[9] = {100, 100, 100};
  const Bgr entry0 = device->table[0];
  for (bool own_order : {false, true}) {
    SCOPED_TRACE(own_order);
    // A table made of the surface's own first eight entries keeps its indices, 7 too although
    // entry 3 holds its colour; index 9 lies beyond the table and shows black (entry 0).
    std::vector<RgbQuad> table;
    if (own_order) {
      for (int i = 0; i < 8; ++i)
        table.push_back({device->table[i].blue, device->table[i].green, device->table[i].red, 0});
    } else {
      table = {{10, 20, 30, 0}, {100, 100, 102, 0}, {entry0.blue, entry0.green, entry0.red, 0}};
    }
    // Rows bottom first.
    const std::vector<std::uint8_t> rows = own_order ? std::vector<std::uint8_t>{0, 1, 7, 3, 9, 2, 1, 0}
                                                     : std::vector<std::uint8_t>{0, 1, 2, 3, 4, 2, 1, 0};
    const Dib dib = MakeDib(4, 2, 8, table, rows);
    ASSERT_EQ(SetDIBitsToDevice(*device, 0, 0, 4, 2, 0, 0, 0, 2, dib.Bits(), dib.Header()), 2);
    const std::uint32_t want_top[2][4] = {{0, 0, 9, 3}, {0, 2, 1, 0}};
    const std::uint32_t want_bottom[2][4] = {{3, 9, 0, 0}, {0, 1, 7, 3}};
    for (std::int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(ReadDeviceValue(*device, x, 0), want_top[own_order][x]) << x;
      EXPECT_EQ(ReadDeviceValue(*device, x, 1), want_bottom[own_order][x]) << x;
    }
  }
  // An RGB row onto the paletted surface: the equal entry first, else the nearest.
  const std::vector<std::uint8_t> rgb{10, 20, 30, 100, 100, 102, 0, 0, 0, 0, 0, 0};
  const Dib dib = MakeDib(4, 1, 24, {}, rgb);
  ASSERT_EQ(SetDIBitsToDevice(*device, 0, 0, 2, 1, 0, 0, 0, 1, dib.Bits(), dib.Header()), 1);
  EXPECT_EQ(ReadDeviceValue(*device, 0, 0), 3u);
  EXPECT_EQ(ReadDeviceValue(*device, 1, 0), 9u);
}

TEST(MemoryDevice, RgbRowsWidenOntoDeepSurfacesCutAtTheirEdges) {
  // Five pixels of a seven-pixel DIB, from its column 1, land from device column -2: the first
  // two fall off the left edge.
  std::vector<std::uint8_t> rgb(24);
  for (std::size_t i = 0; i < 21; ++i) rgb[i] = static_cast<std::uint8_t>(11 * i + 1);
  const Dib dib = MakeDib(7, 1, 24, {}, rgb);
  for (std::int32_t depth : {16, 24, 32}) {
    auto device = MakeMemoryDevice(3, 1, depth, 96);
    std::memset(device->surface.data(), 0xAB, device->surface.size());
    ASSERT_EQ(SetDIBitsToDevice(*device, -2, 0, 5, 1, 1, 0, 0, 1, dib.Bits(), dib.Header()), 1);
    for (std::int32_t x = 0; x < 3; ++x) {
      const std::uint8_t* p = &rgb[3 * std::size_t(x + 3)];  // DIB column 1 + (x + 2)
      const std::uint32_t want = depth == 16
                                     ? ((p[2] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[0] >> 3)
                                     : p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
      EXPECT_EQ(ReadDeviceValue(*device, x, 0), want) << depth << " " << x;
    }
    if (depth == 32) {
      for (std::int32_t x = 0; x < 3; ++x) EXPECT_EQ(device->surface[4 * std::size_t(x) + 3], 0) << x;
    }
  }
}

TEST(MemoryDevice, LargeRgbCopiesStreamTheSamePixels) {
  // Large enough to stream past the caches; one pixel off the left edge and an odd width put
  // the rows on every alignment.
  constexpr std::int32_t kW = 1503, kH = 1501;
  std::vector<std::uint8_t> rgb(std::size_t((3 * kW + 3) & ~3) * kH);
  std::uint32_t noise = 5;
  for (std::uint8_t& b : rgb) b = static_cast<std::uint8_t>((noise = noise * 1664525u + 1013904223u) >> 24);
  const Dib dib = MakeDib(kW, kH, 24, {}, rgb);
  const std::size_t stride = (3 * kW + 3) & ~3;
  const SimdLevel before = ActiveSimd().level;
  for (SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2}) {
    UseSimdLevel(level);
    auto device = MakeMemoryDevice(kW - 1, kH, 32, 96);
    ASSERT_EQ(SetDIBitsToDevice(*device, -1, 0, kW, kH, 0, 0, 0, kH, dib.Bits(), dib.Header()), kH);
    int wrong = 0;
    for (std::int32_t v = 0; v < kH && wrong < 5; ++v)
      for (std::int32_t u = 0; u < kW - 1 && wrong < 5; ++u) {
        const std::uint8_t* p = &rgb[std::size_t(kH - 1 - v) * stride + 3 * std::size_t(u + 1)];
        const std::uint8_t* got = &device->surface[std::size_t(v) * device->stride + 4 * std::size_t(u)];
        if (got[0] != p[0] || got[1] != p[1] || got[2] != p[2] || got[3] != 0) {
          ADD_FAILURE() << int(level) << " at " << u << "," << v;
          ++wrong;
        }
      }
  }
  UseSimdLevel(before);
}

}  // namespace
}  // namespace rip
