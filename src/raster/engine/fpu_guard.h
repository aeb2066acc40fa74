// The floating-point setting of the rasterizer's geometry: doubles rounded to nearest. On
// x86-64 every double is computed in 53 bits already, so only the rounding direction needs
// holding; the guard puts the caller's direction back on every exit, exceptions included.
#pragma once

#include <cfenv>

namespace rip {

class FpuPrecisionGuard {
 public:
  FpuPrecisionGuard() noexcept : saved_(std::fegetround()) {
    if (saved_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  }
  ~FpuPrecisionGuard() {
    if (saved_ != FE_TONEAREST) std::fesetround(saved_);
  }
  FpuPrecisionGuard(const FpuPrecisionGuard&) = delete;
  FpuPrecisionGuard& operator=(const FpuPrecisionGuard&) = delete;

 private:
  int saved_;
};

}  // namespace rip
