/*
 * Tells from CPUID and XCR0 whether AVX2 and fused multiply-add code can run. Both checks need the
 * processor's feature bits and the system's saving of the wide registers, whose contents would
 * otherwise be lost at a thread switch.
 */
#include "platform/processor.h"

#include <cpuid.h>

namespace rip {
namespace {

constexpr std::uint32_t kLeafFeatures = 1;
constexpr std::uint32_t kLeafExtendedFeatures = 7;
constexpr std::uint32_t kEcxOsXsave = 1u << 27;
constexpr std::uint32_t kEcxAvx = 1u << 28;
constexpr std::uint32_t kEcxFma = 1u << 12;
constexpr std::uint32_t kEbxAvx2 = 1u << 5;
constexpr std::uint64_t kXcrSseAndYmmState = 0x6;

// XGETBV is an invalid instruction until the system enables it, so callers test the OSXSAVE bit
// first.
std::uint64_t ReadXcr0() noexcept {
  std::uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (std::uint64_t(high) << 32) | low;
}

}  // namespace

CpuidRegisters ReadCpuid(std::uint32_t leaf) noexcept {
  CpuidRegisters r;
  __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

bool OsSupportsSse() noexcept { return true; }

bool ProcessorHasAvx2() noexcept {
  const std::uint32_t highest = ReadCpuid(0).eax;
  // Leaf 7 has meaning only if leaf 0 reports it.
  if (highest < kLeafExtendedFeatures) return false;
  const CpuidRegisters features = ReadCpuid(kLeafFeatures);
  if ((features.ecx & kEcxOsXsave) == 0 || (features.ecx & kEcxAvx) == 0) return false;
  // Both state bits must be set: 0x7 passes, 0x3 does not.
  if ((ReadXcr0() & kXcrSseAndYmmState) != kXcrSseAndYmmState) return false;
  return (ReadCpuid(kLeafExtendedFeatures).ebx & kEbxAvx2) != 0;
}

bool ProcessorHasFma() noexcept {
  const std::uint32_t ecx = ReadCpuid(kLeafFeatures).ecx;
  if ((ecx & kEcxOsXsave) == 0 || (ecx & kEcxAvx) == 0 || (ecx & kEcxFma) == 0) return false;
  return (ReadXcr0() & kXcrSseAndYmmState) == kXcrSseAndYmmState;
}

}  // namespace rip
