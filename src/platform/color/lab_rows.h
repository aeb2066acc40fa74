// The Lab row loop of each processor path. The type lives outside the lanes so that the AVX2
// unit can hand its loop over as plain data; platform/simd/ makes the loops.
#pragma once

#include <cstdint>

namespace rip::color {

using LabRowFn = void (*)(std::uint8_t* lab, const std::uint8_t* bgr, std::int32_t count) noexcept;

// The loop of the baseline processor, or of AVX2 (asked for only where the processor has it).
LabRowFn LabRowOfPath(bool avx2) noexcept;

}  // namespace rip::color
