/*
 * Feeds feature detection with a fake processor and checks which flags survive. A default
 * FakeProbe describes a processor with everything present, so each case switches off one thing and
 * expects only the flags depending on it to go. Settings text can clear flags as well, and the
 * fake counts how often it is read. The last test asks the real machine.
 */
#include "core/cpu_features.h"

#include <gtest/gtest.h>

namespace rip {
namespace {

// Sets all 32 bits, so results equal to kCpuFeatureMask also show that detection drops the bits it
// does not report.
constexpr std::uint32_t kAllEdx = 0xFFFFFFFFu;

class FakeProbe final : public CpuProbe {
 public:
  bool has_cpuid = true;
  std::uint32_t highest_leaf = 1;
  std::string vendor = "GenuineIntel";
  std::uint32_t edx = kAllEdx;
  bool sse_runs = true, sse2_runs = true;
  std::optional<std::string> settings;
  // Mutable because Settings() is const in the interface and still has to count its calls.
  mutable int settings_reads = 0;

  bool HasCpuid() const override { return has_cpuid; }
  std::uint32_t HighestLeaf() const override { return highest_leaf; }
  std::string Vendor() const override { return vendor; }
  std::uint32_t Leaf1Edx() const override { return edx; }
  bool SseRuns() const override { return sse_runs; }
  bool Sse2Runs() const override { return sse2_runs; }
  std::optional<std::string> Settings() const override {
    ++settings_reads;
    return settings;
  }
};

TEST(CpuFeatures, VendorsAndMissingDetection) {
  FakeProbe intel;
  EXPECT_EQ(DetectCpuFeatures(intel), kCpuFeatureMask);

  FakeProbe amd;
  amd.vendor = "AuthenticAMD";
  EXPECT_EQ(DetectCpuFeatures(amd), kCpuFeatureMask);

  FakeProbe other;
  other.vendor = "CentaurHauls";
  EXPECT_EQ(DetectCpuFeatures(other), kCpuNoFeatures);

  FakeProbe no_cpuid;
  no_cpuid.has_cpuid = false;
  EXPECT_EQ(DetectCpuFeatures(no_cpuid), kCpuNoFeatures);

  FakeProbe leaf_zero;
  // With 0 as the highest leaf, leaf 1 does not exist; its bits must be ignored although the fake
  // would still supply them.
  leaf_zero.highest_leaf = 0;
  EXPECT_EQ(DetectCpuFeatures(leaf_zero), kCpuNoFeatures);
}

TEST(CpuFeatures, WithoutFxsrOrOsSupportTheSseBitsGo) {
  FakeProbe no_fxsr;
  no_fxsr.edx = kAllEdx & ~kCpuFxsr;
  EXPECT_EQ(DetectCpuFeatures(no_fxsr) & (kCpuSse | kCpuSse2), 0u);

  FakeProbe no_sse;
  no_sse.sse_runs = false;
  // SSE2 goes together with SSE even though sse2_runs is still true; in the next case SSE2 goes
  // alone.
  EXPECT_EQ(DetectCpuFeatures(no_sse), kCpuFeatureMask & ~(kCpuSse | kCpuSse2));

  FakeProbe no_sse2;
  no_sse2.sse2_runs = false;
  EXPECT_EQ(DetectCpuFeatures(no_sse2), kCpuFeatureMask & ~kCpuSse2);
}

TEST(CpuFeatures, SettingsSwitches) {
  struct Case {
    const char* text;
    std::uint32_t cleared;
  };
  // Only the value 1 disables: 0 and 2 leave the flag set. Turning off Katmai also clears SSE2,
  // while Willamette clears SSE2 alone. Section and key names match in any case, spaces around
  // them are ignored, and other sections have no effect.
  const Case cases[] = {
      {"[General]\nDisableMMX=2\nDisableKatmai=1\n", kCpuSse | kCpuSse2},
      {"[General]\nDisableMMX=1\nDisableKatmai=1\nDisableWillamette=1\n", kCpuMmx | kCpuSse | kCpuSse2},
      {"[General]\nDisableWillamette=1\n", kCpuSse2},
      {"[general]\n disablekatmai = 1\n", kCpuSse | kCpuSse2},
      {"[Other]\nDisableMMX=1\n", 0},
      {"[General]\nDisableMMX=0\nDisableKatmai=2\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    FakeProbe probe;
    probe.settings = c.text;
    EXPECT_EQ(DetectCpuFeatures(probe), kCpuFeatureMask & ~c.cleared) << c.text;
  }
}

TEST(CpuFeatures, SettingsAreReadOnlyWithMmx) {
  // Without the MMX bit the settings must not be read at all, even though they are present; with
  // it they are read exactly once.
  FakeProbe no_mmx;
  no_mmx.edx = kAllEdx & ~kCpuMmx;
  no_mmx.settings = "[General]\nDisableMMX=1\n";
  DetectCpuFeatures(no_mmx);
  EXPECT_EQ(no_mmx.settings_reads, 0);

  FakeProbe mmx;
  DetectCpuFeatures(mmx);
  EXPECT_EQ(mmx.settings_reads, 1);
}

TEST(CpuFeatures, ThisMachineHasSse2) {
  // Every x86-64 processor has SSE2, and the test runs without a settings file.
  const std::uint32_t flags = DetectCpuFeatures(MachineCpuProbe());
  EXPECT_NE(flags, kCpuNoFeatures);
  EXPECT_NE(flags & kCpuSse2, 0u);
}

}  // namespace
}  // namespace rip
