// The dither row kernels against models written here from the formulas: the threshold
// matrices, the cube and ramp levels, and a plain two-dimensional Floyd-Steinberg.
#include "color/dither_row_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/cpu_features.h"
#include "core/palette.h"
#include "core/random.h"
#include "platform/allocation.h"
#include "rip/library.h"
#include "support/handles.h"

namespace rip {
namespace {

// The 8 x 8 ordered matrix, written out.
constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                              {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                              {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                              {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

using Mode = test::Owned<DITHERRENDERMODE, DestroyDitherRenderMode>;
using Palette = PaletteHandle;

// Starts the library before each test and shuts it down after it. GoogleTest calls TearDown even
// when the assertion in SetUp fails, in which case the test body is skipped.
class DitherKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RIPInitialize(), 1u);
    // A fixed seed makes RandomBytes return the same data on each run, so a failing pixel can be
    // found again. The data depend on the order of the RandomBytes calls within a test, so adding
    // one changes what the later ones return.
    SeedRandom(77);
  }
  void TearDown() override { RIPShutdown(); }
};

// Draws one random number per byte and keeps its low 8 bits.
std::vector<std::uint8_t> RandomBytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(NextRandom());
  return v;
}

// Reads pixels most significant bit first: bit 10 of a row is in its byte 1, shifted down by 7 - 2
// = 5. The index is unchecked, so callers must keep `bit` below 8 * stride.
bool Bit(const std::vector<std::uint8_t>& row, int stride, int r, int bit) {
  return (row[static_cast<std::size_t>(r * stride + bit / 8)] >> (7 - bit % 8)) & 1;
}

TEST_F(DitherKernelTest, RenderModesHoldTheirTablesAndRefuseTheRest) {
  Palette display(RIPCreatePalette(kPaletteDisplay, 0));
  Palette own(RIPCreatePalette(kPaletteColor, 3));
  // The table pins which combinations are accepted. Mode numbers 0 and 7 and kind 3 are refused. A
  // missing palette is refused for mode 3 with kind 1 but accepted for mode 1 with kind 1, and
  // mode 4 refuses kind 1 even with the display palette, which mode 6 accepts.
  struct Case {
    int mode, kind;
    RPALETTE* palette;
    bool made;
  } cases[] = {{0, 0, nullptr, false},       {7, 0, nullptr, false},     {1, 3, nullptr, false},
               {4, 1, display.get(), false}, {5, 2, nullptr, false},     {6, 2, nullptr, false},
               {3, 1, nullptr, false},       {1, 1, nullptr, true},      {2, 2, nullptr, true},
               {3, 0, nullptr, true},        {3, 1, own.get(), true},    {4, 0, nullptr, true},
               {5, 0, nullptr, true},        {6, 1, display.get(), true}};
  for (const Case& c : cases) {
    // The owner destroys the mode at the end of each pass; a refused combination shows as a null
    // pointer.
    Mode m(CreateDitherRenderMode(c.mode, c.palette, c.kind, 100));
    EXPECT_EQ(m != nullptr, c.made) << c.mode << "/" << c.kind;
  }
  const ORDEREDDITHER& bayer = OrderedDescriptor(*Mode(CreateDitherRenderMode(6, nullptr, 0, 100)));
  EXPECT_EQ(bayer.side, 8);
  EXPECT_EQ(bayer.levels, 63);
  // The descriptor stores its matrix row by row in one array, so k / 8 is the row and k % 8 the
  // column.
  for (int k = 0; k < 64; ++k) EXPECT_EQ(bayer.matrix[k], kBayer[k / 8][k % 8]);
  const ORDEREDDITHER& c8 = OrderedDescriptor(*Mode(CreateDitherRenderMode(4, nullptr, 0, 100)));
  // One row of the 8-wide matrix, in which four values occur twice. Reading it at 4 * 8 checks the
  // row width as well as the values.
  const std::uint8_t row4[] = {8, 13, 15, 4, 8, 13, 15, 4};
  EXPECT_EQ(c8.levels, 16);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(c8.matrix[4 * 8 + c], row4[c]);
  const ORDEREDDITHER& c16 = OrderedDescriptor(*Mode(CreateDitherRenderMode(5, nullptr, 0, 100)));
  // Row 8 of a 16-wide matrix: eight values, then the same eight again.
  const std::uint8_t row8[] = {41, 51, 59, 60, 63, 58, 50, 40, 41, 51, 59, 60, 63, 58, 50, 40};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(c16.matrix[8 * 16 + c], row8[c]);

  // Ordered cube levels and 5-bit values by the formula, at intensities 0, 100 and 1000.
  for (const std::uint32_t intensity : {0u, 100u, 1000u}) {
    Mode cube(CreateDitherRenderMode(3, display.get(), 1, intensity));
    Mode direct(CreateDitherRenderMode(3, nullptr, 2, intensity));
    const long i = intensity;
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        for (int v = 0; v < 256; ++v) {
          const int q = v / 51;
          // The remainder v - 51 q, as a share of 51 and scaled by intensity / 100, must exceed
          // the threshold as a share of 63; multiplied out, this avoids fractions. For v = 100 at
          // intensity 100, q is 1 and the remainder 49: 49 * 6300 = 308700 lies between 5100 * 60
          // and 5100 * 61, so thresholds up to 60 give level 2 and the others level 1. Intensity 0
          // never steps up.
          const int level = q + ((v - 51 * q) * i * 63 > 5100L * kBayer[r][c] && q < 5 ? 1 : 0);
          ASSERT_EQ(OrderedCube(*cube)[r][c][v], level);
          const int q8 = v / 8;
          // The same comparison with steps of 8. The top step goes to 255, because 8 * 32 = 256
          // does not fit a byte: v = 255 at intensity 100 has remainder 7, so 44100 is compared
          // with 800 t, giving 255 up to threshold 55 and 248 from 56 on.
          const int value = (v - 8 * q8) * i * 63 <= 800L * kBayer[r][c] ? 8 * q8
                            : q8 < 31                                    ? 8 * (q8 + 1)
                                                                         : 255;
          ASSERT_EQ(OrderedDirect(*direct)[r][c][v], value);
        }
      }
    }
  }
  // Even for width 0 the buffer must exist and hold at least twelve zeroed entries. Zero is the
  // right start for diffusion, since no row lies above the first one.
  std::int16_t* errors = CreateDitherErrorBuffer(0);
  ASSERT_NE(errors, nullptr);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(errors[k], 0);
  Free(errors);
}

// The 1-bit ordered members against the threshold formulas, for every descriptor, render type
// and source kind, with a bit offset and a phase; the rows run upwards, so row r meets the matrix
// at row y - r, as every other ordered member does (the phase runs below zero here).
// Rows wide enough for several runs of whole bytes, on the vector path and on the plain one.
TEST_F(DitherKernelTest, OneBitOrderedMatchesTheThresholds) {
  // The run covers bits 3 to 602 of the 640 in a row, so there are untouched bits on both sides to
  // check. With y = 11 and 19 rows, y - r falls from 11 to -7.
  const int width = 600, rows = 19, stride = 80, x = 5, y = 11, offset = 3;
  const auto rgb = RandomBytes(3 * width * rows);
  const auto gray = RandomBytes(width * rows);
  Palette pal(RIPCreatePalette(kPaletteColor, 200));  // indices past 199 read as entry 0
  for (int i = 0; i < 200; ++i) {
    // The green value wraps at 256, so entry 100 gets 300 - 256 = 44; the model below has to wrap
    // in the same way.
    RIPSetPaletteEntry(pal.get(), static_cast<uint16_t>(i), static_cast<uint8_t>(i),
                       static_cast<uint8_t>(3 * i), static_cast<uint8_t>(255 - i));
  }
  _tag_RS* rs = RIPCreateRS();
  const std::uint32_t machine = DetectCpuFeatures(MachineCpuProbe());
  for (const int mode_number : {3, 4, 5, 6}) {
    // The mode is always made with intensity 100. The intensity under test is the one set in `rs`,
    // and the expected thresholds are computed from that.
    Mode mode(CreateDitherRenderMode(mode_number, nullptr, 0, 100));
    const ORDEREDDITHER& d = OrderedDescriptor(*mode);
    for (const RENDERTYPE type : {kRenderTypeOrdered, kRenderTypeClusteredDot8}) {
      for (const int intensity : {0, 60, 100, 250}) {
        // Clearing the SSE2 flag for intensity 60 sends that pass down the plain path; the other
        // intensities use whatever the machine offers. Both paths are held to the same formula.
        SetCpuFeatureFlags(intensity == 60 ? machine & ~kCpuSse2 : machine);
        rs->render_type = type;
        rs->dither_intensity = static_cast<uint32_t>(intensity);
        for (int kind = 0; kind < 3; ++kind) {
          // 0xA5 mixes set and clear bits, so a stray write of either value outside the run can
          // show up.
          std::vector<std::uint8_t> out(stride * rows, 0xA5);
          const DitherRowKernel kernel = kind == 0   ? DitherGrayRowTo1BitOrdered
                                         : kind == 1 ? DitherRgbRowTo1BitOrdered
                                                     : DitherPalRowTo1BitOrdered;
          // The palette member reads the grey bytes as indices, so they include values of 200 and
          // above.
          const std::uint8_t* src = kind == 0 ? gray.data() : kind == 1 ? rgb.data() : gray.data();
          const int src_stride = kind == 1 ? 3 * width : width;
          // The arguments are positional: the eighth is the palette of the destination, the
          // twelfth the palette of the source, and the offset is counted in bits.
          ASSERT_EQ(kernel({rs, mode.get(), nullptr, width, rows, out.data(), stride, nullptr, offset, src,
                            src_stride, pal.get(), x, y}),
                    1);
          for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < width; ++i) {
              // The mask keeps the row valid when y - r is negative: -7 & 7 is 1, where % would
              // give a negative index. It needs a side that is a power of two. The column can use
              // % because x + i is never negative here.
              const int m = d.matrix[((y - r) & (d.side - 1)) * d.side + (x + i) % d.side];
              long value, t;
              // Ordered grey thresholds blend the matrix with a flat 127. At intensity 0 each cell
              // is 127, a plain cut; at 100 an 8 x 8 cell of 63 gives 254, so white still passes,
              // and a cell of 0 gives 0, so black stays black. Above 100 the flat part turns
              // negative. The divisions truncate in the order written, and regrouping them would
              // shift some thresholds. The other render type ignores the intensity.
              if (kind == 0) {
                value = gray[r * width + i];
                t = type == kRenderTypeOrdered
                        ? (m * intensity * 254 / d.levels + (100 - intensity) * 127) / 100
                        : (256 / d.levels) * m;
              } else {
                int red, green, blue;
                if (kind == 1) {
                  const std::uint8_t* p = &rgb[3 * (r * width + i)];
                  blue = p[0], green = p[1], red = p[2];
                } else {
                  const int index = gray[r * width + i] < 200 ? gray[r * width + i] : 0;
                  red = index, green = (3 * index) & 255, blue = 255 - index;
                }
                // The weights add up to 10, so the brightness runs from 0 to 2550 and the
                // thresholds are ten times the grey ones instead of the sum being divided. The
                // flat part is 1275: grey 127 gives 1270 and stays black, grey 128 gives 1280 and
                // turns white, the same cut as for grey sources.
                value = 3 * red + 6 * green + blue;
                t = type == kRenderTypeOrdered
                        ? (m * intensity * 2540 / d.levels + (100 - intensity) * 1275) / 100
                        : (2560 / d.levels) * m;
              }
              // The comparison is strict: a value equal to its threshold leaves the bit clear.
              ASSERT_EQ(Bit(out, stride, r, offset + i), value > t)
                  << mode_number << " " << kind << " " << r << "," << i;
            }
            // The bits before the offset and after the run keep their values.
            for (int bit = 0; bit < 8 * stride; bit += bit + 1 == offset ? width + 1 : 1)
              ASSERT_EQ(Bit(out, stride, r, bit), (0xA5 >> (7 - bit % 8)) & 1) << bit;
          }
        }
      }
    }
  }
  // The last intensity in the list has already put the machine's flags back; setting them here
  // keeps that true if the list changes.
  SetCpuFeatureFlags(machine);
  RIPDestroyRS(rs);
}

// The cube member walks its columns eight at a time from the first of phase 0: rows that start
// at any phase, of widths with and without a whole group and with a tail, must all follow the
// formula.
TEST_F(DitherKernelTest, CubeMemberFollowsThePhaseAtEveryStartAndWidth) {
  Palette display(RIPCreatePalette(kPaletteDisplay, 0));
  Mode mode(CreateDitherRenderMode(3, display.get(), 1, 100));
  const int rows = 3;
  // Together with the starts below, these widths give rows that never reach phase 0, rows that end
  // on a group and rows with a tail. At x = 3, width 30 splits into 5 leading columns, three
  // groups of eight and one column over.
  for (const int width : {1, 7, 8, 13, 30}) {
    const auto rgb = RandomBytes(3 * width * rows);
    // The phase is x & 7, also for negative starts: -5 begins at column 3 and 1001 at column 1.
    for (const int x : {-5, 0, 3, 8, 1001}) {
      std::vector<std::uint8_t> cube(width * rows);
      // No `rs` is passed, so the intensity can only come from the one the mode was created with.
      ASSERT_EQ(DitherRgbRowTo8BitOrdered({nullptr, mode.get(), nullptr, width, rows, cube.data(), width,
                                           nullptr, 0, rgb.data(), 3 * width, nullptr, x, 2}),
                1);
      for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < width; ++i) {
          const int t = kBayer[(2 - r) & 7][(x + i) & 7];
          const auto level = [&](int v) { return v / 51 + ((v % 51) * 100 * 63 > 5100 * t && v / 51 < 5); };
          const std::uint8_t* p = &rgb[3 * (r * width + i)];
          // Pixels are stored blue, green, red, while the cube index counts red in steps of 36,
          // green in 6 and blue in 1, which gives 0 to 215.
          ASSERT_EQ(cube[r * width + i], 36 * level(p[2]) + 6 * level(p[1]) + level(p[0]))
              << width << " " << x << " " << r << " " << i;
        }
      }
    }
  }
}

TEST_F(DitherKernelTest, CubeAndRampMembersMatchTheirLevels) {
  Palette display(RIPCreatePalette(kPaletteDisplay, 0));
  const int width = 21, rows = 10, x = 3, y = 6;
  const auto rgb = RandomBytes(3 * width * rows);
  const auto gray = RandomBytes(width * rows);
  for (const std::uint32_t intensity : {0u, 100u, 250u}) {
    // The cube call below gets its intensity through the mode alone; the ramp call is given the
    // same value in both the mode and `rs`.
    Mode mode(CreateDitherRenderMode(3, display.get(), 1, intensity));
    _tag_RS* rs = RIPCreateRS();
    rs->dither_intensity = intensity;
    std::vector<std::uint8_t> cube(width * rows), ramp(width * rows);
    ASSERT_EQ(DitherRgbRowTo8BitOrdered({nullptr, mode.get(), nullptr, width, rows, cube.data(), width,
                                         nullptr, 0, rgb.data(), 3 * width, nullptr, x, y}),
              1);
    ASSERT_EQ(DitherGrayRowTo8BitOrdered({rs, mode.get(), nullptr, width, rows, ramp.data(), width, nullptr,
                                          0, gray.data(), width, nullptr, x, y}),
              1);
    const long in = intensity;
    for (int r = 0; r < rows; ++r) {
      for (int i = 0; i < width; ++i) {
        const int t = kBayer[(y - r) & 7][(x + i) & 7];
        const auto level = [&](int v) {
          return v / 51 + ((v % 51) * in * 63 > 5100L * t && v / 51 < 5 ? 1 : 0);
        };
        const std::uint8_t* p = &rgb[3 * (r * width + i)];
        ASSERT_EQ(cube[r * width + i], 36 * level(p[2]) + 6 * level(p[1]) + level(p[0]));
        // Between ramp levels k and k + 1 (grey 255 k / 19) by the remainder.
        const int g = gray[r * width + i];
        // The ramp has 20 greys, at indices 216 to 235. Grey 100 gives 1900, so k = 7 with
        // remainder 115; at intensity 100, 115 * 6300 = 724500 exceeds 25500 t up to t = 28. Those
        // cells get index 224, the others 223. White has k = 19, which must not step past the last
        // entry.
        const int k = g * 19 / 255;
        const int up = k < 19 && (g * 19 - 255 * k) * in * 63 > 25500L * t ? 1 : 0;
        ASSERT_EQ(ramp[r * width + i], 216 + k + up);
      }
    }
    RIPDestroyRS(rs);
  }
  // Black stays black and white stays white at every phase; a mid grey keeps its mean.
  Mode mode(CreateDitherRenderMode(3, display.get(), 1, 100));
  for (const int g : {0, 255, 100}) {
    // An 8 x 8 block meets each cell of the matrix exactly once, so its mean is the full average
    // over the thresholds.
    std::vector<std::uint8_t> src(64, static_cast<std::uint8_t>(g)), out(64);
    DitherGrayRowTo8BitOrdered(
        {nullptr, mode.get(), nullptr, 8, 8, out.data(), 8, nullptr, 0, src.data(), 8, nullptr, 0, 0});
    double mean = 0;
    // The red channel can stand for the grey, as the three channels of a ramp entry are equal.
    for (const std::uint8_t index : out) mean += DisplayPaletteEntries()[index].red;
    mean /= 64;
    EXPECT_NEAR(mean, g, 2.0) << g;
  }
}

TEST_F(DitherKernelTest, SixteenColourIndicesAndNearestMembers) {
  struct Case {
    // `t` is the matrix value at which the colour is tested. Red 192 is the case that flips, from
    // index 9 at threshold 31 to index 1 at 32; 255 and 128 are tried at the extremes and must
    // hold their index.
    int r, g, b, t, index;
  } cases[] = {
      {255, 0, 0, 0, 9}, {255, 0, 0, 63, 9}, {128, 0, 0, 63, 1}, {192, 0, 0, 31, 9}, {192, 0, 0, 32, 1}};
  for (const Case& c : cases) {
    // The row of the matrix follows the horizontal phase.
    int px = 0, py = 0;
    // Each value from 0 to 63 occurs once in the matrix, so the search finds exactly one cell.
    for (int a = 0; a < 64; ++a) {
      if (kBayer[a / 8][a % 8] == c.t) px = a / 8, py = a % 8;
    }
    EXPECT_EQ(DitherTo16ColorIndex(c.r, c.g, c.b, px, py, 100), c.index) << c.r << " t " << c.t;
  }
  // The result carries the index in both nibbles, 9 as 0x99, so it fits either half of a packed
  // byte. The inputs sit at the edges: 171 already gives the bright red, while 170 and 85 stay
  // with the lower choice.
  EXPECT_EQ(MapTo16ColorIndex(171, 0, 0), 0x99);
  EXPECT_EQ(MapTo16ColorIndex(170, 170, 170), 0x77);
  EXPECT_EQ(MapTo16ColorIndex(85, 85, 85), 0);

  // 4-bit packing: an odd run from the low nibble keeps the first high nibble and the last low one.
  const std::uint8_t gray[3] = {255, 0, 255};
  std::uint8_t out[3] = {0xAB, 0xCD, 0xEF};
  ASSERT_EQ(DitherGrayRowTo4BitNearest(
                {nullptr, nullptr, nullptr, 3, 1, out, 3, nullptr, 4, gray, 3, nullptr, 0, 0}),
            1);
  // The offset of 4 bits puts the first pixel, white, in the low nibble beside the old 0xA. Black
  // and white then fill the second byte as 0x0F, and the run ends there, so the third byte is
  // untouched.
  EXPECT_EQ(out[0], 0xAF);
  EXPECT_EQ(out[1], 0x0F);
  EXPECT_EQ(out[2], 0xEF);

  Palette display(RIPCreatePalette(kPaletteDisplay, 0));
  Mode mode(CreateDitherRenderMode(1, display.get(), 1, 100));
  // The first pixel has one channel off by one so that it is not a grey and goes to the cube: 128
  // maps to level 2 and 129 to level 3, index 87. The second has equal channels and must take the
  // nearest grey entry instead.
  const std::uint8_t rgb[6] = {129, 128, 128, 77, 77, 77};  // blue, green, red
  std::uint8_t index[2] = {};
  DitherRgbRowTo8BitNearest(
      {nullptr, mode.get(), nullptr, 2, 1, index, 2, nullptr, 0, rgb, 6, nullptr, 0, 0});
  EXPECT_EQ(index[0], 36 * 2 + 6 * 2 + 3);
  EXPECT_EQ(index[1], FindNearestGrayPaletteIndex(*display, 77));
}

TEST_F(DitherKernelTest, OrderedLookupKeepsExactEntriesAndUsesTheAlternative) {
  Palette pal(RIPCreatePalette(kPaletteColor, 4));
  const int colours[4][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
  for (int i = 0; i < 4; ++i) {
    RIPSetPaletteEntry(pal.get(), static_cast<uint16_t>(i), static_cast<uint8_t>(colours[i][0]),
                       static_cast<uint8_t>(colours[i][1]), static_cast<uint8_t>(colours[i][2]));
  }
  Mode mode(CreateDitherRenderMode(3, pal.get(), 1, 100));
  EXPECT_EQ(AlternativeEntries(*mode)[2], 0);  // red is nearest to black among the others
  // Creating the mode must not build the lookup; the first dither call does, as checked further
  // down.
  ASSERT_EQ(pal->lookup, nullptr);
  // Exact entries come back at every phase; a colour halfway from black dithers between the two.
  std::vector<std::uint8_t> src;
  for (int k = 0; k < 64; ++k) {
    const int c = k % 4;
    src.insert(src.end(), {static_cast<std::uint8_t>(colours[c][2]), static_cast<std::uint8_t>(colours[c][1]),
                           static_cast<std::uint8_t>(colours[c][0])});
  }
  std::vector<std::uint8_t> out(64);
  ASSERT_EQ(DitherRgbRowTo8BitOrderedLookup({nullptr, mode.get(), nullptr, 8, 8, out.data(), 8, pal.get(), 0,
                                             src.data(), 24, nullptr, 0, 0}),
            1);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(out[k], k % 4);
  EXPECT_NE(pal->lookup, nullptr);  // attached for the call and kept
  // Grey 90 is nearest to black: its squared distance is 24300, against 43425 to red or blue. Some
  // cells must still move to another entry, but not all of them.
  const std::vector<std::uint8_t> dark(64, 90);
  ASSERT_EQ(DitherGrayRowTo8BitOrderedLookup({nullptr, mode.get(), nullptr, 8, 8, out.data(), 8, pal.get(), 0,
                                              dark.data(), 8, nullptr, 0, 0}),
            1);
  int moved = 0;
  for (const std::uint8_t v : out) moved += v != 0 ? 1 : 0;
  EXPECT_GT(moved, 0);
  EXPECT_LT(moved, 64);
}

// A plain Floyd-Steinberg over a whole two-dimensional error field: errors kept per pixel, each
// pixel taking 7/16 from its left neighbour and 3/16, 5/16, 1/16 from the row above.
std::vector<int> ModelBitDiffusion(const std::vector<int>& value, int width, int rows, int intensity) {
  // `scaled` keeps each pixel's error after the intensity is applied, so the next row can use it
  // as it is.
  std::vector<int> scaled(static_cast<std::size_t>(width * rows)), bits(scaled.size());
  // Neighbours outside the image, including the whole row above the first, contribute no error.
  const auto at = [&](int r, int i) { return r < 0 || i < 0 || i >= width ? 0 : scaled[r * width + i]; };
  for (int r = 0; r < rows; ++r) {
    // No error passes from the end of one row to the start of the next.
    int left = 0;
    for (int i = 0; i < width; ++i) {
      // The error is scaled and truncated before it is weighted, and the whole sum is divided by
      // 16 once. Both truncate towards zero, and the kernel must match bit for bit, so this order
      // is part of the expected result.
      const int v = (16 * value[r * width + i] + at(r - 1, i - 1) + 7 * (left * intensity / 100) +
                     5 * at(r - 1, i) + 3 * at(r - 1, i + 1)) /
                    16;
      const bool white = v >= 128;
      // The error is what the output failed to show: the value less 255 for a white pixel, less 0
      // for a black one.
      left = white ? v - 255 : v;
      scaled[r * width + i] = left * intensity / 100;
      bits[r * width + i] = white;
    }
  }
  return bits;
}

TEST_F(DitherKernelTest, OneBitErrorMembersEqualAPlainFloydSteinberg) {
  const int width = 29, rows = 13, stride = 6;
  const auto rgb = RandomBytes(3 * width * rows);
  for (const int intensity : {0, 50, 100}) {
    std::vector<int> lum(width * rows);
    for (int k = 0; k < width * rows; ++k)
      lum[k] = (3 * rgb[3 * k + 2] + 6 * rgb[3 * k + 1] + rgb[3 * k]) / 10;
    const auto expected = ModelBitDiffusion(lum, width, rows, intensity);
    _tag_RS* rs = RIPCreateRS();
    rs->dither_intensity = static_cast<uint32_t>(intensity);
    // A new zeroed buffer for each intensity; errors left over from the previous call would enter
    // the first row.
    std::int16_t* errors = CreateDitherErrorBuffer(width);
    std::vector<std::uint8_t> out(stride * rows);
    // All rows go through one call, so the buffer has to carry the errors from row to row. The run
    // of 29 pixels starts at bit 2.
    ASSERT_EQ(DitherRgbRowTo1BitError({rs, nullptr, errors, width, rows, out.data(), stride, nullptr, 2,
                                       rgb.data(), 3 * width, nullptr, 0, 0}),
              1);
    for (int r = 0; r < rows; ++r) {
      for (int i = 0; i < width; ++i)
        ASSERT_EQ(Bit(out, stride, r, 2 + i), expected[r * width + i] != 0) << r << "," << i;
    }
    Free(errors);
    RIPDestroyRS(rs);
  }
  // Grey 128: 1, then v = (2048 - 889) / 16 = 72 gives 0, alternating.
  const std::uint8_t mid[4] = {128, 128, 128, 128};
  std::uint8_t bits = 0;
  std::int16_t* errors = CreateDitherErrorBuffer(4);
  DitherGrayRowTo1BitError({nullptr, nullptr, errors, 4, 1, &bits, 1, nullptr, 0, mid, 4, nullptr, 0, 0});
  // Four pixels fill only the high nibble. After 72 the third value is (2048 + 504) / 16 = 159,
  // white, and the fourth (2048 - 672) / 16 = 86, black.
  EXPECT_EQ(bits >> 4, 0b1010);
  Free(errors);
}

// Each channel of a three-channel member diffuses on its own, so it equals the one-channel
// member on that channel alone; with overlapping channel rows the last column would leak.
TEST_F(DitherKernelTest, ChannelsOfTheErrorRowDoNotMeet) {
  for (const int width : {1, 2, 17}) {
    const int rows = 6;
    const auto rgb = RandomBytes(3 * width * rows);
    std::int16_t* errors = CreateDitherErrorBuffer(width);
    std::vector<std::uint8_t> out(3 * width * rows);
    Mode mode(CreateDitherRenderMode(2, nullptr, 2, 100));
    ASSERT_EQ(DitherRgbRowTo16BitError({nullptr, mode.get(), errors, width, rows, out.data(), 3 * width,
                                        nullptr, 0, rgb.data(), 3 * width, nullptr, 0, 0}),
              1);
    Free(errors);
    for (int c = 0; c < 3; ++c) {
      std::vector<std::uint8_t> channel(width * rows), single(width * rows);
      for (int k = 0; k < width * rows; ++k) channel[k] = rgb[3 * k + c];
      // Each channel gets its own zeroed buffer, so the reference run cannot see the errors of
      // another channel.
      std::int16_t* one = CreateDitherErrorBuffer(width);
      DitherGrayRowTo16BitError({nullptr, mode.get(), one, width, rows, single.data(), width, nullptr, 0,
                                 channel.data(), width, nullptr, 0, 0});
      Free(one);
      for (int k = 0; k < width * rows; ++k) {
        ASSERT_EQ(out[3 * k + c], single[k]) << width << " " << c << " " << k;
        // Outputs are multiples of 8, except that the top level is written as 255, whose remainder
        // is 7.
        ASSERT_EQ(single[k] % 8, single[k] == 255 ? 7 : 0);
      }
    }
  }
}

TEST_F(DitherKernelTest, LargeIntensitiesSaturateInsteadOfWrapping) {
  const int width = 64, rows = 32;
  std::vector<std::uint8_t> src(width * rows);
  // Full white between blacks makes large errors of both signs. As 64 is one more than a multiple
  // of 3, the pattern moves by one column from row to row.
  for (int k = 0; k < width * rows; ++k) src[k] = k % 3 == 0 ? 255 : 0;
  _tag_RS* rs = RIPCreateRS();
  Palette display(RIPCreatePalette(kPaletteDisplay, 0));
  Mode mode(CreateDitherRenderMode(2, display.get(), 1, 100));
  // The last value would be -1 if it were read as a signed number.
  for (const std::uint32_t intensity : {100u, 1000u, 0xFFFFFFFFu}) {
    rs->dither_intensity = intensity;
    std::int16_t* errors = CreateDitherErrorBuffer(width);
    std::vector<std::uint8_t> out(width * rows);
    ASSERT_EQ(DitherGrayRowTo8BitError({rs, mode.get(), errors, width, rows, out.data(), width, display.get(),
                                        0, src.data(), width, nullptr, 0, 0}),
              1);
    // Only the range is checked: 216 cube entries and 20 greys make 235 the highest valid index.
    for (const std::uint8_t index : out) ASSERT_LT(index, 236);
    Free(errors);
  }
  RIPDestroyRS(rs);
}

TEST_F(DitherKernelTest, LookupDiffusionKeepsTheMeanAndExactColours) {
  Palette gray(RIPCreatePalette(kPaletteGray, 2));
  RIPSetPaletteEntry(gray.get(), 0, 0, 0, 0);
  RIPSetPaletteEntry(gray.get(), 1, 255, 255, 255);
  const int width = 32, rows = 32;
  for (const int g : {0, 64, 200, 255}) {
    std::vector<std::uint8_t> src(width * rows, static_cast<std::uint8_t>(g)), out(width * rows);
    std::int16_t* errors = CreateDitherErrorBuffer(width);
    ASSERT_EQ(DitherGrayRowTo8BitLookup({nullptr, nullptr, errors, width, rows, out.data(), width, gray.get(),
                                         0, src.data(), width, nullptr, 0, 0}),
              1);
    Free(errors);
    double white = 0;
    // Entry 1 is white and entry 0 black, so adding up the indices counts the white pixels.
    for (const std::uint8_t v : out) white += v;
    // The share of white times 255 should give the source grey back. A tolerance of 4 allows about
    // 16 of the 1024 pixels.
    EXPECT_NEAR(white / (width * rows) * 255, g, 4.0) << g;
  }
}

TEST_F(DitherKernelTest, ProgressStopsAtTheReportAndLeavesEarlierRows) {
  struct Seen {
    int calls = 0;
  } seen;
  _tag_RS* rs = RIPCreateRS();
  // The callback has no captures, so that it converts to a plain function pointer; its counter
  // comes in through `progress_data`. Returning 1 lets the work go on and 0 stops it, here at the
  // first report with any rows done.
  rs->progress = [](uint32_t done, uint32_t, void* data) -> int32_t {
    auto* s = static_cast<Seen*>(data);
    ++s->calls;
    return done == 0 ? 1 : 0;
  };
  rs->progress_data = &seen;
  const int rows = 40;
  std::vector<std::uint8_t> src(rows * 4, 255), out(rows, 0);
  Mode mode(CreateDitherRenderMode(6, nullptr, 0, 100));
  EXPECT_EQ(DitherGrayRowTo1BitOrdered(
                {rs, mode.get(), nullptr, 4, rows, out.data(), 1, nullptr, 0, src.data(), 4, nullptr, 0, 0}),
            0);
  // 20 reports of 2 rows: the first report falls at the start of row 1.
  EXPECT_EQ(out[0], 0xF0);
  // Row 1 keeps its initial zero although its source is white: the kernel stops before writing it
  // and returns 0.
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(seen.calls, 2);
  // With no rows the call succeeds, even with the stopping callback still installed.
  EXPECT_EQ(DitherGrayRowTo1BitOrdered(
                {rs, mode.get(), nullptr, 4, 0, out.data(), 1, nullptr, 0, src.data(), 4, nullptr, 0, 0}),
            1);
  RIPDestroyRS(rs);
}

}  // namespace
}  // namespace rip
