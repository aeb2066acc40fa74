// Every kernel of every table gives the same bytes on its vector path as on its single-value
// path: random rows of 0 to 70 pixels at every alignment (modulo 16), with and without coverage, with
// separate rows and in place. The bytes around the run must stay as they were.
#include <cstring>
#include <optional>
#include <string>

#include "rop/byte_run_table.h"
#include "rop_fixture.h"

namespace rip {
namespace {

using testing_rop::KernelTest;
using testing_rop::RandomBytes;

constexpr int kMaxPixels = 70;
constexpr int kAlignments = 16;
// Spare bytes in front of the run and behind it. Whole buffers are compared, so a stray write by
// one path alone shows up.
constexpr int kGuard = 8;

struct Layout {
  const char* name;
  IMAGETYPE type;
  int bits;  // per pixel
  ROPROWARGS args;
};

// Source and destination advance alike, in bytes per pixel. Steps(3, 1) takes one channel from
// each three-byte pixel.
ROPROWARGS Steps(int step, int channels) {
  ROPROWARGS args{};
  args.source_step = args.destination_step = step;
  args.channel_count = channels;
  return args;
}

// A 1-bit row gets a spare byte because a span may start inside a byte: 15 pixels from bit 7 reach
// over 22 bits, so they need (15 + 7) / 8 + 1 = 3 bytes, not 2.
std::size_t RowBytes(int bits, int pixels) {
  return bits == 1 ? (pixels + 7) / 8 + 1 : std::size_t(pixels) * bits / 8;
}

// dst and src have room for guards and alignment. cov holds one byte per pixel and is read from
// its start.
struct Rows {
  std::vector<std::uint8_t> dst, src, cov;
};

// Runs `kernel` under one feature word on copies of the same random rows.
template <class Call>
std::vector<std::uint8_t> RunOnCopies(const Rows& rows, bool in_place, int alignment, Call call) {
  // Each run works on its own copies, since the kernel overwrites dst and the same rows must serve
  // the other path too.
  std::vector<std::uint8_t> dst = rows.dst, src = rows.src;
  std::uint8_t* d = dst.data() + kGuard + alignment;
  const std::uint8_t* s = in_place ? d : src.data() + kGuard + alignment;
  // Reseeding before each call starts both paths from the same random state, so a kernel that
  // draws random numbers can still be compared.
  SeedRandom(7);
  call(d, s, rows.cov.data());
  return dst;
}

class VectorPaths : public KernelTest {
 protected:
  template <class Call>
  void Compare(const std::string& what, std::size_t bytes, int pixels, Call call) {
    // The seed depends only on the length and the byte count, so a failing case gets the same rows
    // whatever ran before it. Ten 24-bit pixels give 1310 + 30 = 1340.
    std::mt19937 rng(pixels * 131 + static_cast<int>(bytes));
    // Each length meets two alignments, so that every alignment meets many lengths.
    for (int alignment : {pixels % kAlignments, (pixels * 7 + 3) % kAlignments}) {
      // The run starts at most 8 + 15 = 23 bytes in, which leaves at least 9 bytes behind it. The
      // braces fix the order of the draws: dst, src, cov.
      Rows rows{RandomBytes(rng, bytes + 2 * kGuard + kAlignments),
                RandomBytes(rng, bytes + 2 * kGuard + kAlignments), RandomBytes(rng, kMaxPixels)};
      // Pixels 0, 10, 20 get 0 and pixels 5, 15, 25 get 255; the others stay random. Random bytes
      // alone would seldom hit these two values in a short row.
      for (int i = 0; i < pixels; i += 5) rows.cov[i] = i % 10 == 0 ? 0 : 255;  // the two ends of coverage
      for (bool in_place : {false, true}) {
        UsePlainPath();
        const std::vector<std::uint8_t> plain = RunOnCopies(rows, in_place, alignment, call);
        UseVectorPath();
        const std::vector<std::uint8_t> vector = RunOnCopies(rows, in_place, alignment, call);
        // A failed ASSERT_EQ returns from Compare only, so the calling test goes on with the next
        // length or code.
        ASSERT_EQ(plain, vector) << what << " pixels " << pixels << " alignment " << alignment << " in place "
                                 << in_place;
      }
    }
  }
};

TEST_F(VectorPaths, RowKernelsOfEveryTableMatchTheSingleValuePath) {
  const Layout layouts[] = {
      {"1-bit", kImageBlackWhite1, 1, Steps(0, 0)},  {"channel 1", kImageValue32, 8, Steps(1, 1)},
      {"channel 3", kImageValue32, 24, Steps(3, 3)}, {"channel 4 of 3", kImageValue32, 24, Steps(3, 1)},
      {"cmyk", kImageCmyk32, 32, Steps(4, 4)},       {"cmyk64", kImageCmyk64, 64, Steps(8, 8)},
      {"grey", kImageGray8, 8, Steps(1, 1)},         {"lab", kImageLab24, 24, Steps(3, 3)},
      {"paletted", kImagePaletted, 8, Steps(1, 1)},  {"rgb", kImageRgb24, 24, Steps(3, 3)},
      {"channel16", kImageFloat32, 48, Steps(6, 6)}, {"grey16", kImageGray16, 16, Steps(2, 2)},
      {"rgb48", kImageRgb48, 48, Steps(6, 6)},
  };
  for (const Layout& layout : layouts) {
    // kImageValue32 and kImageFloat32 serve here only to pick the two channel tables. The size of
    // a row comes from the layout's bits, not from the type.
    const RopRowKernelPair* table = layout.type == kImageValue32 ? ChannelRopRowKernels()
                                    : layout.type == kImageFloat32
                                        ? Channel16RopRowKernels()
                                        : FindRopRowKernels(layout.type, layout.bits);
    ASSERT_NE(table, nullptr) << layout.name;
    for (int code = 0; code < kRopCodeCount; ++code) {
      const RopRowKernelPair pair = table[code];
      const ROPROWARGS args = layout.args;
      for (int pixels = 0; pixels <= kMaxPixels; ++pixels) {
        const std::size_t bytes = RowBytes(layout.bits, pixels);
        const std::string what = std::string(layout.name) + " code " + std::to_string(code);
        // A code may lack either kernel; a null entry is passed over.
        if (pair.plain)
          Compare(what, bytes, pixels, [&](std::uint8_t* d, const std::uint8_t* s, const std::uint8_t*) {
            pair.plain(args, pixels, d, s);
          });
        if (pair.coverage)
          Compare(what + " coverage", bytes, pixels,
                  [&](std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* c) {
                    pair.coverage(args, pixels, d, s, c);
                  });
      }
    }
  }
}

TEST_F(VectorPaths, SpanKernelsOfEveryTableMatchTheSingleValuePath) {
  const Layout layouts[] = {
      {"1-bit", kImageBlackWhite1, 1, {}}, {"cmyk", kImageCmyk32, 32, {}},
      {"cmyk64", kImageCmyk64, 64, {}},    {"grey", kImageGray8, 8, {}},
      {"lab", kImageLab24, 24, {}},        {"paletted", kImagePaletted, 8, {}},
      {"rgb", kImageRgb24, 24, {}},        {"grey16", kImageGray16, 16, {}},
      {"rgb48", kImageRgb48, 48, {}},
  };
  std::mt19937 rng(3);
  for (const Layout& layout : layouts) {
    const RopSpanKernelPair* table = FindRopSpanKernels(layout.type, layout.bits);
    for (int code = 0; code < kRopCodeCount; ++code) {
      const RopSpanKernelPair pair = table[code];
      ROPSPANARGS args{};
      // One colour serves all lengths of a code. It comes from a generator shared by all layouts,
      // so adding a layout in front changes the colours of those after it.
      args.color.components.value = static_cast<std::uint32_t>(rng());
      args.color.rgb48_blue = static_cast<std::uint16_t>(rng());
      args.bytes_per_pixel = layout.bits / 8;
      for (int pixels = 0; pixels <= kMaxPixels; ++pixels) {
        const std::string what = std::string(layout.name) + " span code " + std::to_string(code);
        const std::size_t bytes = RowBytes(layout.bits, pixels);
        // The start bit changes with the length: 13 pixels start at bit 5. RowBytes leaves room
        // for the overhang.
        args.bit_offset = pixels % 8;
        if (pair.solid)
          Compare(what, bytes, pixels, [&](std::uint8_t* d, const std::uint8_t*, const std::uint8_t*) {
            pair.solid(args, pixels, d);
          });
        if (pair.coverage)
          Compare(what + " coverage", bytes, pixels,
                  [&](std::uint8_t* d, const std::uint8_t*, const std::uint8_t* c) {
                    pair.coverage(args, pixels, d, c);
                  });
      }
    }
  }
}

// The baseline lanes cannot be chosen through the feature word on a processor with AVX2, so
// the byte runs of each path are also held to the single-value runs directly.
TEST_F(VectorPaths, ByteRunsOfEachProcessorPathMatchTheSingleValueRuns) {
  std::vector<SimdLevel> levels{SimdLevel::kSse2};
  // AVX2 runs are tried only where the processor has the instructions, as calling them elsewhere
  // would end the test with an illegal instruction.
  if (__builtin_cpu_supports("avx2")) levels.push_back(SimdLevel::kAvx2);
  const ByteRunTable& plain = ByteRunsFor(SimdLevel::kPlain);
  std::mt19937 rng(11);
  for (SimdLevel level : levels) {
    const ByteRunTable& lanes = ByteRunsFor(level);
    for (int id = 0; id < kByteRunCount; ++id) {
      // The single-value table decides which ids exist. For each of those, the vector table must
      // have a run too.
      if (!plain.run[id]) continue;
      ASSERT_NE(lanes.run[id], nullptr);
      // Short runs end in overlapping pieces, long ones in a last piece over the loop's: every
      // length to three rows of pixels at two offsets each, and a few long runs, alone and in
      // place.
      std::vector<std::size_t> lengths{1000, 1001, 4103};
      for (std::size_t n = 0; n <= 3 * kMaxPixels; ++n) lengths.push_back(n);
      for (std::size_t n : lengths) {
        // Offsets stay below 32, so at least 33 bytes follow the run. A length of 100 uses offsets
        // 4 and 31. Coverage here is one byte for each byte of the run, not for each pixel.
        const std::vector<std::uint8_t> d = RandomBytes(rng, n + 64), s = RandomBytes(rng, n + 64),
                                        c = RandomBytes(rng, n + 64);
        for (std::size_t offset : {n % 32, (n * 7 + 3) % 32}) {
          for (bool cover : {false, true}) {
            for (bool in_place : {false, true}) {
              // Fresh copies are needed in each pass because a run in place destroys its own
              // source. For the same reason sa points into a and sb into b.
              std::vector<std::uint8_t> a = d, b = d;
              const std::uint8_t* sa = in_place ? a.data() + offset : s.data() + offset;
              const std::uint8_t* sb = in_place ? b.data() + offset : s.data() + offset;
              plain.run[id](a.data() + offset, sa, cover ? c.data() + offset : nullptr, n);
              lanes.run[id](b.data() + offset, sb, cover ? c.data() + offset : nullptr, n);
              ASSERT_EQ(a, b) << "id " << id << " n " << n << " offset " << offset << " coverage " << cover
                              << " in place " << in_place;
            }
          }
        }
      }
    }
  }
}

TEST_F(VectorPaths, CoverageSpreadOfEachProcessorPathMatchesTheSingleValueSpread) {
  std::vector<SimdLevel> levels{SimdLevel::kSse2};
  if (__builtin_cpu_supports("avx2")) levels.push_back(SimdLevel::kAvx2);
  const ByteRunTable& plain = ByteRunsFor(SimdLevel::kPlain);
  std::mt19937 rng(12);
  for (SimdLevel level : levels)
    for (std::size_t pixels = 0; pixels <= kMaxPixels; ++pixels) {
      // The start moves by pixels % 16, at most 15, so the 16 extra bytes keep the reads inside
      // the buffer.
      const std::vector<std::uint8_t> coverage = RandomBytes(rng, pixels + 16);
      for (int channels : {3, 4}) {
        // The longest run is 4 * 70 = 280 bytes, so at least 8 bytes keep the filler value.
        std::vector<std::uint8_t> a(4 * kMaxPixels + 8, 0xEE), b = a;
        (channels == 3 ? plain.spread3 : plain.spread4)(a.data(), coverage.data() + pixels % 16, pixels);
        const ByteRunTable& lanes = ByteRunsFor(level);
        (channels == 3 ? lanes.spread3 : lanes.spread4)(b.data(), coverage.data() + pixels % 16, pixels);
        ASSERT_EQ(a, b) << channels << " channels, " << pixels << " pixels";
        // The paths agreeing is not enough, as both could be wrong alike. Each coverage byte must
        // appear once per channel: 7, 9 spread over three channels gives 7, 7, 7, 9, 9, 9.
        for (std::size_t i = 0; i < pixels * channels; ++i)
          ASSERT_EQ(a[i], coverage[pixels % 16 + i / channels]);
        // The first byte behind the run must keep its filler. Storing four bytes for the last
        // three-byte pixel would spill into it.
        EXPECT_EQ(a[pixels * channels], 0xEE);
      }
    }
}

// The short covered runs go pixel by pixel with the colour or the source pixels as they stand;
// they must give the bytes of the single-value run over the spread coverage and the repeated
// colour, on every path, for every operation, both widths, one colour and a source row (also
// in place), at every length to a chunk and two offsets each.
TEST_F(VectorPaths, PixelRunsOfEachProcessorPathMatchTheRunOverSpreadCoverage) {
  // The plain level is tested as well, because its pixel runs are separate functions from the byte
  // run they are held to.
  std::vector<SimdLevel> levels{SimdLevel::kPlain, SimdLevel::kSse2};
  if (__builtin_cpu_supports("avx2")) levels.push_back(SimdLevel::kAvx2);
  const ByteRunTable& plain = ByteRunsFor(SimdLevel::kPlain);
  std::mt19937 rng(13);
  for (SimdLevel level : levels) {
    const ByteRunTable& table = ByteRunsFor(level);
    for (int id = 0; id < kByteRunCount; ++id) {
      // An operation without a byte run must have no pixel runs either, and there is nothing to
      // compare it with.
      if (!plain.run[id]) {
        EXPECT_EQ(table.pixels3[id], nullptr);
        EXPECT_EQ(table.pixels4[id], nullptr);
        continue;
      }
      for (int channels : {3, 4}) {
        const PixelRunFn pixel_run = channels == 3 ? table.pixels3[id] : table.pixels4[id];
        ASSERT_NE(pixel_run, nullptr);
        for (std::size_t pixels = 0; pixels <= 64; ++pixels) {
          const std::size_t n = pixels * channels;
          const std::vector<std::uint8_t> d = RandomBytes(rng, n + 2 * kGuard), s = RandomBytes(rng, n + 8),
                                          c = RandomBytes(rng, pixels + 8);
          // The extra byte keeps the vector from being empty at zero pixels, where data() could be
          // null and a null coverage pointer means no coverage.
          std::vector<std::uint8_t> spread(n + 1);
          // The offset moves the source and the coverage; the destination stays at kGuard. Ten
          // pixels use offsets 2 and 5.
          for (std::size_t offset : {pixels % 8, (pixels * 5 + 3) % 8}) {
            const std::uint8_t* cov = c.data() + offset;
            (channels == 3 ? plain.spread3 : plain.spread4)(spread.data(), cov, pixels);
            for (int source : {0, 1, 2}) {  // one colour, a source row, the row in place
              std::vector<std::uint8_t> want = d, got = d;
              std::vector<std::uint8_t> colour(n + 1);
              // For one colour the first pixel is repeated: with three channels, byte 4 is
              // s[offset + 1]. Otherwise the source row is copied as it stands.
              for (std::size_t i = 0; i < n; ++i) colour[i] = s[offset + (source == 0 ? i % channels : i)];
              std::uint8_t* dw = want.data() + kGuard;
              std::uint8_t* dg = got.data() + kGuard;
              plain.run[id](dw, source == 2 ? dw : colour.data(), spread.data(), n);
              // A step of 0 keeps the pixel run on the same colour. It takes coverage per pixel,
              // where the byte run above needs it spread to every channel.
              pixel_run(dg, source == 2 ? dg : s.data() + offset, source == 0 ? 0 : channels, cov, pixels);
              ASSERT_EQ(want, got) << "level " << static_cast<int>(level) << " id " << id << " channels "
                                   << channels << " pixels " << pixels << " source " << source;
            }
          }
        }
      }
    }
  }
}

// The settings file's switches of the old vector paths turn ours off too.
class MachineWithSettings final : public CpuProbe {
 public:
  // Only the settings text is replaced; all other answers come from the real machine, so a change
  // of path is due to the text.
  explicit MachineWithSettings(std::string text) : text_(std::move(text)) {}
  bool HasCpuid() const override { return MachineCpuProbe().HasCpuid(); }
  std::uint32_t HighestLeaf() const override { return MachineCpuProbe().HighestLeaf(); }
  std::string Vendor() const override { return MachineCpuProbe().Vendor(); }
  std::uint32_t Leaf1Edx() const override { return MachineCpuProbe().Leaf1Edx(); }
  bool SseRuns() const override { return MachineCpuProbe().SseRuns(); }
  bool Sse2Runs() const override { return MachineCpuProbe().Sse2Runs(); }
  std::optional<std::string> Settings() const override { return text_; }

 private:
  std::string text_;
};

TEST_F(VectorPaths, SettingsSwitchesSendEveryKernelToTheSingleValuePath) {
  // Each switch is set alone, so any one of them must be enough to turn the vector paths off.
  for (const char* key : {"DisableMMX", "DisableKatmai", "DisableWillamette"}) {
    SetCpuFeatureFlags(DetectCpuFeatures(MachineWithSettings(std::string("[General]\n") + key + "=1\n")));
    EXPECT_EQ(ActiveSimdLevel(), SimdLevel::kPlain) << key;
    // Addresses are compared, so the active table must be the very object that ByteRunsFor
    // returns, not one with equal contents.
    EXPECT_EQ(&ActiveByteRuns(), &ByteRunsFor(SimdLevel::kPlain)) << key;
  }
  // A switch set to 0 must leave the vector path on, so the presence of the key alone does not
  // count. This also shows that the plain table is not simply chosen for every settings text.
  SetCpuFeatureFlags(DetectCpuFeatures(MachineWithSettings("[General]\nDisableWillamette=0\n")));
  EXPECT_NE(&ActiveByteRuns(), &ByteRunsFor(SimdLevel::kPlain));
}

}  // namespace
}  // namespace rip
