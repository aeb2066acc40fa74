/*
 * Builds the processor-feature word and selects the vector path from it. Detection reads through a
 * probe and narrows the CPUID bits in steps: vendor, FXSR, settings switches, then what the
 * operating system supports. Each step only clears bits, so a later one cannot bring back what an
 * earlier one removed. Storing the word is separate from detecting it, and the store also switches
 * the kernels.
 */
#include "core/cpu_features.h"

#include "platform/processor.h"
#include "platform/settings.h"

namespace rip {
namespace {

constexpr const char* kVendorIntel = "GenuineIntel";
constexpr const char* kVendorAmd = "AuthenticAMD";
constexpr const char* kSettingsSection = "General";
constexpr std::uint32_t kLeafFeatures = 1;

std::atomic<std::uint32_t> cpu_feature_flags{kCpuNoFeatures};

class MachineProbe final : public CpuProbe {
 public:
  bool HasCpuid() const override { return true; }
  std::uint32_t HighestLeaf() const override { return ReadCpuid(0).eax; }
  std::string Vendor() const override {
    const CpuidRegisters r = ReadCpuid(0);
    // Each register holds four characters, lowest byte first: for "GenuineIntel", EBX gives
    // "Genu", EDX "ineI" and ECX "ntel".
    std::string vendor(12, '\0');
    for (int i = 0; i < 4; ++i) {
      vendor[i] = static_cast<char>(r.ebx >> (8 * i));
      vendor[4 + i] = static_cast<char>(r.edx >> (8 * i));
      vendor[8 + i] = static_cast<char>(r.ecx >> (8 * i));
    }
    return vendor;
  }
  std::uint32_t Leaf1Edx() const override { return ReadCpuid(kLeafFeatures).edx; }
  bool SseRuns() const override { return OsSupportsSse(); }
  bool Sse2Runs() const override { return OsSupportsSse(); }
  std::optional<std::string> Settings() const override { return ReadSettingsFile(SettingsPath()); }
};

// The first of the three switches whose value is exactly 1 turns off what it names.
std::uint32_t ApplySettings(std::uint32_t flags, const std::string& text) {
  struct Switch {
    const char* key;
    std::uint32_t clears;
  };
  static constexpr Switch kSwitches[] = {
      {"DisableMMX", kCpuMmx | kCpuSse | kCpuSse2},
      {"DisableKatmai", kCpuSse | kCpuSse2},
      {"DisableWillamette", kCpuSse2},
  };
  // Stopping at the first match loses nothing, since each row clears everything the rows after it
  // clear.
  for (const Switch& s : kSwitches) {
    if (FindIniInt(text, kSettingsSection, s.key).value_or(0) == 1) return flags & ~s.clears;
  }
  return flags;
}

}  // namespace

const CpuProbe& MachineCpuProbe() {
  static const MachineProbe probe;
  return probe;
}

std::uint32_t DetectCpuFeatures(const CpuProbe& probe) {
  std::uint32_t flags = 0;
  if (probe.HasCpuid() && probe.HighestLeaf() >= kLeafFeatures) {
    const std::string vendor = probe.Vendor();
    if (vendor == kVendorIntel || vendor == kVendorAmd) flags = probe.Leaf1Edx() & kCpuFeatureMask;
  }
  if ((flags & kCpuFxsr) == 0) flags &= ~(kCpuSse | kCpuSse2);
  if (flags & kCpuMmx) {
    if (const std::optional<std::string> text = probe.Settings()) flags = ApplySettings(flags, *text);
  }
  // SSE2 goes together with SSE, so the SSE2 probe below is then skipped.
  if ((flags & kCpuSse) && !probe.SseRuns()) flags &= ~(kCpuSse | kCpuSse2);
  if ((flags & kCpuSse2) && !probe.Sse2Runs()) flags &= ~kCpuSse2;
  // The marker bit lies outside kCpuFeatureMask, so it cannot be mistaken for a detected feature.
  return flags == 0 ? kCpuNoFeatures : flags;
}

std::uint32_t CpuFeatureFlags() noexcept { return cpu_feature_flags.load(std::memory_order_relaxed); }

void SetCpuFeatureFlags(std::uint32_t flags) noexcept {
  cpu_feature_flags.store(flags, std::memory_order_relaxed);
  const bool sse2 = flags != kCpuNoFeatures && (flags & kCpuSse2) != 0;
  // AVX2 is considered only while the word keeps SSE2, so DisableWillamette=1 leads to the plain
  // path even on an AVX2 processor.
  UseSimdLevel(!sse2 ? SimdLevel::kPlain : ProcessorHasAvx2() ? SimdLevel::kAvx2 : SimdLevel::kSse2);
}

SimdLevel ActiveSimdLevel() noexcept { return ActiveSimd().level; }

}  // namespace rip
