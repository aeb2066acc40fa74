// What the processor tells about itself through CPUID, and the vector instruction sets that
// the operating system lets us use.
#pragma once

#include <cstdint>

namespace rip {

struct CpuidRegisters {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Reads CPUID for one leaf (sub-leaf 0). On x86-64 the instruction always exists.
CpuidRegisters ReadCpuid(std::uint32_t leaf) noexcept;

// The operating system saves the SSE registers for us. Always true on x86-64.
bool OsSupportsSse() noexcept;
// The processor has AVX2 and the operating system saves the YMM registers.
bool ProcessorHasAvx2() noexcept;
// The processor has the fused multiply-add of AVX registers, and the operating system saves them.
bool ProcessorHasFma() noexcept;

}  // namespace rip
