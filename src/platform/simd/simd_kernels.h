// The one dispatch record of the vector corners: for each processor level, the tables and loops
// that every floor's `simd/` folder makes for it. The level is chosen once, at start-up, from
// the feature word (core/cpu_features); a kernel reads the record in force through ActiveSimd(),
// one relaxed load.
//
// The record lies on the lowest floor so that every floor can read it, and names the tables of
// the floors above only as incomplete types: each floor reads its own part. The three records
// are put together at the top of the library (library_simd.cpp), the one place that sees every
// floor's tables.
#pragma once

#include <cstdint>

#include "platform/color/cmyk_rows.h"
#include "platform/color/lab_rows.h"

namespace rip {

// The widest vector path the kernels may take: SSE2 where the feature word allows it, AVX2
// where the processor also has it. kPlain is the single-value reference of the others.
enum class SimdLevel : std::uint8_t { kPlain, kSse2, kAvx2 };

struct ByteRowTable;         // color/byte_rows.h
struct OrderedBitChunks;     // color/simd/ordered_bit_chunks.h
struct ByteRunTable;         // rop/byte_run_table.h
struct ResampleLaneKernels;  // resample/resample_lane_table.h
struct NearestKernels;       // blit/nearest_gather.h
struct ReversalKernels;      // transform/reversal_kernels.h

// The rows of the colour layer from RGB rows.
struct ColorRowLoops {
  color::LabRowFn lab;
  color::CmykRowFn cmyk;
};
// The loops of the baseline processor, and of the AVX2 unit (read only where the processor
// has AVX2).
extern const ColorRowLoops kBaseColorRowLoops;
extern const ColorRowLoops kAvx2ColorRowLoops;

struct SimdKernels {
  SimdLevel level;
  const ColorRowLoops* color_rows;
  const ByteRowTable* byte_rows;  // grey, RGB and their 16-bit forms
  const OrderedBitChunks* ordered_bits;
  const ByteRunTable* byte_runs;              // the per-byte raster operations
  const ResampleLaneKernels* resample_lanes;  // null: the plain passes
  const NearestKernels* nearest;              // the nearest stretch's gather and row repeat
  const ReversalKernels* reversal;            // the flips' row swap
};

// The record of the plain path, in force until start-up chooses another.
extern const SimdKernels kPlainSimdKernels;

// The record of one level. The AVX2 one may be asked for only where the processor has AVX2.
const SimdKernels& SimdKernelsFor(SimdLevel level) noexcept;

// The record in force. Read without a lock: written only at start-up.
const SimdKernels& ActiveSimd() noexcept;
// Puts the record of `level` in force; called at start-up with the feature word.
void UseSimdLevel(SimdLevel level) noexcept;

}  // namespace rip
