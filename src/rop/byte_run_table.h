// The byte runs of the per-byte codes, one table per processor path, made in rop/simd/. The
// types live outside the vector corner so that the AVX2 unit can hand its table over as plain
// data; the dispatch records hold the tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cpu_features.h"

namespace rip {

// d[i] = op(d[i], s[i]) for n bytes, weighed by cov[i] when cov is not null.
using ByteRunFn = void (*)(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* cov, std::size_t n);

// The operations on light values (255 - x) of CMYK, after the 37 codes.
inline constexpr int kLightAdd = 37;
inline constexpr int kLightAddMinus255 = 38;
inline constexpr int kLightDivide = 39;
inline constexpr int kLightMultiplyInverted = 40;
inline constexpr int kLightMultiply = 41;
inline constexpr int kByteRunCount = 42;

// Each of `pixels` coverage bytes repeated over the 3 (or 4) bytes of its pixel.
using SpreadFn = void (*)(std::uint8_t* out, const std::uint8_t* coverage, std::size_t pixels);

// A short run of packed pixels under one coverage byte each, without spreading the coverage or
// repeating the colour into buffers first: d[k] = op(d[k], s[k]) weighed by cov[i] over the
// bytes of pixel i, s moving on `source_step` bytes a pixel (0: one colour for the whole run).
// s may alias d, pixel for pixel.
using PixelRunFn = void (*)(std::uint8_t* d, const std::uint8_t* s, std::size_t source_step,
                            const std::uint8_t* cov, std::size_t pixels);

// Indexed by the code (or one of the ids above); null where it is not a per-byte operation.
struct ByteRunTable {
  ByteRunFn run[kByteRunCount];
  PixelRunFn pixels3[kByteRunCount];  // on 3-byte pixels
  PixelRunFn pixels4[kByteRunCount];  // on 4-byte pixels
  SpreadFn spread3;
  SpreadFn spread4;
};

// The tables of the single values, the baseline lanes and the AVX2 unit (read only where the
// processor has AVX2).
extern const ByteRunTable kPlainByteRuns;
extern const ByteRunTable kSse2ByteRuns;
extern const ByteRunTable kAvx2ByteRuns;

// The table of the dispatch record in force: a kernel fetches it once a call.
inline const ByteRunTable& ActiveByteRuns() noexcept { return *ActiveSimd().byte_runs; }
// The table of one path; kPlain is the single-value reference of the others. The AVX2
// table may be asked for only where the processor has AVX2.
inline const ByteRunTable& ByteRunsFor(SimdLevel level) noexcept { return *SimdKernelsFor(level).byte_runs; }

}  // namespace rip
