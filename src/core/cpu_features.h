// The process-wide processor-feature word, set at the first start-up, and the vector path it
// chooses for every pixel kernel.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/simd/simd_kernels.h"

namespace rip {

// Bits of the feature word; they are the processor's own CPUID leaf-1 EDX bits.
inline constexpr std::uint32_t kCpuMmx = 1u << 23;
inline constexpr std::uint32_t kCpuFxsr = 1u << 24;
inline constexpr std::uint32_t kCpuSse = 1u << 25;
inline constexpr std::uint32_t kCpuSse2 = 1u << 26;
// The word when detection found nothing; after detection the word is never 0.
inline constexpr std::uint32_t kCpuNoFeatures = 0x80000000u;
// The leaf-1 EDX bits kept for an Intel or AMD processor. (AMD's processors were once held
// to MMX alone; every x86-64 one has the SSE2 that the vector kernels need.)
inline constexpr std::uint32_t kCpuFeatureMask = 0x078081F9u;

// Everything detection reads from outside, so that a test can stand in for the processor
// and the settings file.
class CpuProbe {
 public:
  virtual ~CpuProbe() = default;
  virtual bool HasCpuid() const = 0;
  // CPUID leaf 0: the highest leaf and the 12 vendor characters (EBX, EDX, ECX).
  virtual std::uint32_t HighestLeaf() const = 0;
  virtual std::string Vendor() const = 0;
  virtual std::uint32_t Leaf1Edx() const = 0;
  // The operating system saves the SSE state (an SSE and an SSE2 instruction would run).
  virtual bool SseRuns() const = 0;
  virtual bool Sse2Runs() const = 0;
  // The settings file's text, or nothing when it does not exist.
  virtual std::optional<std::string> Settings() const = 0;
};

// The probe of this machine.
const CpuProbe& MachineCpuProbe();

// The feature word that detection makes from a probe.
std::uint32_t DetectCpuFeatures(const CpuProbe& probe);

// The word in force; kCpuNoFeatures before the first start-up.
std::uint32_t CpuFeatureFlags() noexcept;
void SetCpuFeatureFlags(std::uint32_t flags) noexcept;

// Setting the word also chooses the vector path that it allows (SSE2 where the word has it,
// AVX2 where the processor also has it) and puts that level's dispatch record in force.
// The level of the record in force; kPlain before the first start-up.
SimdLevel ActiveSimdLevel() noexcept;

}  // namespace rip
