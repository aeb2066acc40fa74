// One shear pass as its tasks see it: the facts every line needs and the answer the tasks
// leave.
#pragma once

#include <cstdint>
#include <limits>
#include <mutex>

#include "rip/image.h"
#include "rip/transform.h"
#include "transform/shear_kernels.h"

namespace rip::shear {

// The least piece of a shear worth a task: a pixel costs a few nanoseconds.
inline constexpr std::int64_t kLeastShearPiecePixels = std::int64_t{1} << 16;

// One shear pass: what every line needs, and the answer of its tasks.
struct ShearCall {
  _rimage& source;
  _rimage* source_alpha;
  RRECT alpha_rect;
  RRECT region;
  double k;
  bool horizontal;
  std::int32_t mode;
  ChannelLayout layout;
  std::int64_t length;  // of a source line
  double s0;            // the lead that keeps every line at or above 0
  std::int64_t wide;    // the area weights' extra taps
  const double* table;  // the area weights' coverage, or null for the other samplings
  _rimage& made;
  _rimage& coverage;
  std::uint8_t fill[8];  // the new image's pixel before any line is written
  std::mutex mutex;
  std::int32_t answer = kAffine2Ok;
  std::int64_t failed_line = std::numeric_limits<std::int64_t>::max();
};

// A task's answer for its lines from `first` on. A stop anywhere is the pass's answer; else the
// failure of the lowest line, so that the answer does not hang on which task ran first. False
// when the answer is a failure.
bool KeepAnswer(ShearCall& c, std::int32_t answer, std::int64_t first);

}  // namespace rip::shear
