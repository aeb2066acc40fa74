/*
 * Builds the tables that dither kernels read for each pixel, and hands out typed views of them.
 * Creation first decides what a mode, output kind and palette call for, then allocates header and
 * table as one block and fills it, or points the header at a fixed matrix descriptor instead. The
 * views only cast the data pointer, so a caller must ask for the view that matches how the mode
 * was created. The matrices themselves are computed at compile time and shared by all modes. The
 * intensity is baked into the ordered tables, so a different intensity needs a new mode.
 */
#include "color/dither_render_mode.h"

#include <array>
#include <cstring>

#include "core/palette.h"
#include "core/tables.h"
#include "platform/allocation.h"

namespace rip {
namespace {

// Doubles the matrix in place until it is 8 x 8. The first row grows from 0 to 0 2, then 0 8 2 10,
// then 0 32 8 40 2 34 10 42.
constexpr std::array<std::array<std::uint8_t, 8>, 8> MakeBayer8() {
  std::array<std::array<std::uint8_t, 8>, 8> m{};
  // M(2n) = [[4 M(n), 4 M(n) + 2], [4 M(n) + 3, 4 M(n) + 1]], from M(1) = [0].
  int n = 1;
  m[0][0] = 0;
  while (n < 8) {
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        // The old value must be read before the four writes, as the first of them overwrites it.
        // The other three land outside the n x n part still being read.
        const int v = 4 * m[r][c];
        m[r][c] = static_cast<std::uint8_t>(v);
        m[r][c + n] = static_cast<std::uint8_t>(v + 2);
        m[r + n][c] = static_cast<std::uint8_t>(v + 3);
        m[r + n][c + n] = static_cast<std::uint8_t>(v + 1);
      }
    }
    n *= 2;
  }
  return m;
}

constexpr auto kBayer8 = MakeBayer8();
// Also pins the orientation: a transposed matrix would have 48 at [0][1].
static_assert(kBayer8[0][1] == 32 && kBayer8[0][7] == 42 && kBayer8[7][0] == 63);

// A clustered-dot matrix: the cell repeated across, and the lower half shifted left by half a
// cell so that the dots of neighbouring cells interleave.
template <int kSide>
constexpr std::array<std::uint8_t, kSide * kSide> MakeClustered(
    const std::uint8_t (&cell)[kSide / 2][kSide / 2]) {
  constexpr int kCell = kSide / 2;
  std::array<std::uint8_t, kSide * kSide> m{};
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      // Row 4, column 0 of the 8 x 8 matrix reads the cell at row 0, column 2, which is 8; the
      // assertion below checks this very value.
      const int shift = r < kCell ? 0 : kCell / 2;
      m[r * kSide + c] = cell[r % kCell][(c + shift) % kCell];
    }
  }
  return m;
}

// Holds each value 0 to 15 once, with the low ones in the middle. A pixel turns white when its
// value passes the threshold, so the white dot grows outwards from there.
constexpr std::uint8_t kCell4[4][4] = {{15, 4, 8, 13}, {10, 1, 2, 7}, {6, 3, 0, 11}, {12, 9, 5, 14}};
constexpr std::uint8_t kCell8[8][8] = {{63, 58, 50, 40, 41, 51, 59, 60}, {57, 33, 27, 18, 19, 28, 34, 52},
                                       {49, 26, 13, 11, 12, 15, 29, 44}, {39, 17, 4, 3, 2, 9, 20, 42},
                                       {38, 16, 5, 0, 1, 10, 21, 43},    {48, 25, 8, 6, 7, 14, 30, 45},
                                       {56, 32, 24, 23, 22, 31, 35, 53}, {62, 55, 47, 37, 36, 46, 54, 61}};
constexpr auto kClustered8 = MakeClustered<8>(kCell4);
constexpr auto kClustered16 = MakeClustered<16>(kCell8);
static_assert(kClustered8[4 * 8] == 8 && kClustered16[8 * 16] == 41 && kClustered16[8 * 16 + 4] == 63);

// Sizes in bytes, which must match the array types that the views cast to.
constexpr int kCubeTablesSize = 4 * 256;
constexpr int kOrderedSize = 8 * 8 * 256;
constexpr int kAlternativeSize = 256;

// kNothing is a valid result, a mode that needs no table, and not a refusal. kDescriptor takes no
// room in the block because the matrices are static.
enum class Contents { kNothing, kCubeIndex, kOrderedCube, kOrderedDirect, kAlternative, kDescriptor };

// What a mode holds for an output kind; false where the pair is refused.
bool ContentsFor(std::int32_t mode, std::int32_t kind, const RPALETTE* palette, Contents& contents) {
  if (kind < 0 || kind > 2) return false;
  const bool display_palette = palette != nullptr && palette->type == kPaletteDisplay;
  switch (mode) {
    case 1:
    case 2:
      // Any other palette, or none, is still accepted here but gets no table, so CubeTables must
      // not be used on such a mode.
      contents = kind == 1 && display_palette ? Contents::kCubeIndex : Contents::kNothing;
      return true;
    case 3:
      if (kind == 0) contents = Contents::kDescriptor;
      if (kind == 2) contents = Contents::kOrderedDirect;
      if (kind == 1) {
        // A paletted ordered mode needs a palette with a non-zero type. This also ensures that the
        // fill functions taking a palette are never reached with null.
        if (palette == nullptr || palette->type == 0) return false;
        contents = display_palette ? Contents::kOrderedCube : Contents::kAlternative;
      }
      return true;
    case 4:
    case 5:
      contents = Contents::kDescriptor;
      return kind == 0;
    case 6:
      contents = Contents::kDescriptor;
      return kind != 2;
    default:
      return false;
  }
}

std::size_t SizeOf(Contents contents) {
  switch (contents) {
    case Contents::kCubeIndex:
      return kCubeTablesSize;
    case Contents::kOrderedCube:
    case Contents::kOrderedDirect:
      return kOrderedSize;
    case Contents::kAlternative:
      return kAlternativeSize;
    default:
      return 0;
  }
}

// Dividing by 43 yields levels 0 to 5, with 215 to 255 at the top. The weights 36 and 6 are
// already multiplied in, so a kernel only adds three bytes.
void FillCubeIndex(std::uint8_t (*t)[256], const RPALETTE& palette) {
  for (int v = 0; v < 256; ++v) {
    t[0][v] = static_cast<std::uint8_t>(36 * (v / 43));
    t[1][v] = static_cast<std::uint8_t>(6 * (v / 43));
    t[2][v] = static_cast<std::uint8_t>(v / 43);
    t[3][v] = static_cast<std::uint8_t>(FindNearestGrayPaletteIndex(palette, v));
  }
}

void FillOrderedCube(OrderedTables& t, std::int32_t intensity) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const std::int32_t bar = 5100 * kBayer8[r][c];
      for (int v = 0; v < 256; ++v) {
        const int q = v / 51;
        // Compares the remainder / 51 with the matrix value / 63. For v = 70, q is 1 and the
        // remainder 19; at intensity 100, 119700 > 5100 * m holds for m up to 23, so 24 of 64
        // positions take level 2.
        const bool up = (v - 51 * q) * intensity * 63 > bar && q < 5;
        t[r][c][v] = static_cast<std::uint8_t>(q + (up ? 1 : 0));
      }
    }
  }
}

void FillOrderedDirect(OrderedTables& t, std::int32_t intensity) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const std::int32_t bar = 800 * kBayer8[r][c];
      for (int v = 0; v < 256; ++v) {
        const int q = v / 8;
        int out = 8 * q;
        // Steps between multiples of 8 in the same way: 100 becomes 104 at 32 of 64 positions at
        // intensity 100 and 96 elsewhere. Above 248 the next step would be 256, which does not fit
        // a byte, hence 255.
        if ((v - 8 * q) * intensity * 63 > bar) out = q < 31 ? 8 * (q + 1) : 255;
        t[r][c][v] = static_cast<std::uint8_t>(out);
      }
    }
  }
}

void FillAlternative(std::uint8_t* t, const RPALETTE& palette) {
  const int count = palette.count < 0 ? 0 : palette.count > 256 ? 256 : palette.count;
  for (int i = 0; i < 256; ++i) t[i] = 0;  // entries past the count read as entry 0
  for (int i = 0; i < count; ++i) {
    const RPALETTEENTRY& a = palette.entries[i];
    // Just above the largest possible squared distance, 3 * 255 * 255 = 195075, so the first
    // different colour is accepted.
    std::int32_t best = 0x30000;
    int best_index = i;  // with no other colour in the palette, the entry keeps itself
    for (int j = 0; j < count; ++j) {
      const RPALETTEENTRY& b = palette.entries[j];
      const int db = a.blue - b.blue, dg = a.green - b.green, dr = a.red - b.red;
      const std::int32_t d = db * db + dg * dg + dr * dr;
      // A distance of 0 is the entry itself or a duplicate of its colour, and swapping to it would
      // change nothing. On a tie the lower index wins.
      if (d >= 1 && d < best) {
        best = d;
        best_index = j;
      }
    }
    t[i] = static_cast<std::uint8_t>(best_index);
  }
}

}  // namespace

const BayerMatrix& Bayer8() noexcept {
  // The interface promises a reference to a built-in array, so the values are copied out of the
  // std::array.
  static const std::uint8_t m[8][8] = {
#define RIP_ROW(r)                                             \
  {kBayer8[r][0], kBayer8[r][1], kBayer8[r][2], kBayer8[r][3], \
   kBayer8[r][4], kBayer8[r][5], kBayer8[r][6], kBayer8[r][7]}
      RIP_ROW(0), RIP_ROW(1), RIP_ROW(2), RIP_ROW(3), RIP_ROW(4),
      RIP_ROW(5), RIP_ROW(6), RIP_ROW(7)
#undef RIP_ROW
  };
  return m;
}

const ORDEREDDITHER& ClusteredDot8Dither() noexcept {
  static const ORDEREDDITHER d{8, 16, kClustered8.data()};
  return d;
}
const ORDEREDDITHER& ClusteredDot16Dither() noexcept {
  static const ORDEREDDITHER d{16, 64, kClustered16.data()};
  return d;
}
// The level count is 63, equal to the largest matrix value, so m / levels reaches 1. The clustered
// matrices stop one short of theirs, at 15 of 16 and 63 of 64.
const ORDEREDDITHER& Bayer8Dither() noexcept {
  static const ORDEREDDITHER d{8, 63, &Bayer8()[0][0]};
  return d;
}

DITHERRENDERMODE* CreateDitherRenderMode(std::int32_t mode, const RPALETTE* palette, std::int32_t kind,
                                         std::uint32_t intensity) noexcept {
  Contents contents = Contents::kNothing;
  if (!ContentsFor(mode, kind, palette, contents)) return nullptr;
  const std::size_t size = SizeOf(contents);
  // One block for header and table means a single Free releases both.
  auto* block = static_cast<std::uint8_t*>(Malloc(sizeof(DITHERRENDERMODE) + size));
  if (block == nullptr) return nullptr;
  auto* object = reinterpret_cast<DITHERRENDERMODE*>(block);
  std::uint8_t* area = block + sizeof(DITHERRENDERMODE);
  object->mode = mode;
  object->data = area;
  // Limited before any table is filled, since the fills multiply it in 32 bits.
  const std::int32_t level = ClampIntensity(intensity);
  switch (contents) {
    case Contents::kCubeIndex:
      FillCubeIndex(reinterpret_cast<std::uint8_t(*)[256]>(area), *palette);
      break;
    case Contents::kOrderedCube:
      FillOrderedCube(*reinterpret_cast<OrderedTables*>(area), level);
      break;
    case Contents::kOrderedDirect:
      FillOrderedDirect(*reinterpret_cast<OrderedTables*>(area), level);
      break;
    case Contents::kAlternative:
      FillAlternative(area, *palette);
      break;
    case Contents::kDescriptor:
      // Modes 3 and 6 share the last branch. The intensity has no effect here; it enters when the
      // thresholds are computed.
      object->data = mode == 4   ? &ClusteredDot8Dither()
                     : mode == 5 ? &ClusteredDot16Dither()
                                 : &Bayer8Dither();
      break;
    case Contents::kNothing:
      break;
  }
  return object;
}

bool DestroyDitherRenderMode(DITHERRENDERMODE* mode) noexcept {
  if (mode == nullptr) return false;
  // Static descriptors lie outside the block and are left untouched.
  Free(mode);
  return true;
}

const CubeIndexTables& CubeTables(const DITHERRENDERMODE& mode) noexcept {
  return *static_cast<const CubeIndexTables*>(mode.data);
}
const OrderedTables& OrderedCube(const DITHERRENDERMODE& mode) noexcept {
  return *static_cast<const OrderedTables*>(mode.data);
}
// Same type as the cube view but other contents: finished channel values up to 255, not levels 0
// to 5.
const OrderedTables& OrderedDirect(const DITHERRENDERMODE& mode) noexcept {
  return *static_cast<const OrderedTables*>(mode.data);
}
const AlternativeTable& AlternativeEntries(const DITHERRENDERMODE& mode) noexcept {
  return *static_cast<const AlternativeTable*>(mode.data);
}
const ORDEREDDITHER& OrderedDescriptor(const DITHERRENDERMODE& mode) noexcept {
  return *static_cast<const ORDEREDDITHER*>(mode.data);
}

int DisplayPaletteEntryLuminance(int index) noexcept {
  if (index >= 216) return (index - 216) * 255 / 19;
  // Undoes 36 * red + 6 * green + blue with levels 51 apart. Index 100 has levels 2, 4 and 4,
  // hence (102, 204, 204).
  const int red = index / 36 * 51, green = index % 36 / 6 * 51, blue = index % 6 * 51;
  return GrayOf(red, green, blue);
}

std::int16_t* CreateDitherErrorBuffer(std::int32_t width) noexcept {
  if (width < 0) return nullptr;
  // Widened before multiplying, so a large width cannot overflow 32-bit arithmetic. A width of 0
  // still gets 12 values.
  const std::size_t count = 3 * static_cast<std::size_t>(width) + 12;
  return static_cast<std::int16_t*>(Calloc(count, sizeof(std::int16_t)));
}

}  // namespace rip
