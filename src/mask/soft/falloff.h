// The falloff of a feathered edge: a profile of weights by distance, and the table of what each
// soft-mask value gives at each distance.
#pragma once

#include <cstdint>
#include <vector>

namespace rip {

// Full strength of a profile weight.
inline constexpr std::int32_t kFalloffScale = 8192;

// Weights of distances 0 .. count - 1 of a falloff of `kind` (a FEATHERKIND; other values are
// linear) and radius r, in 1/8192, never above full strength. The first min(r, flat) weights
// are full; after them the curve starts again from its top and stops short, unstretched.
std::vector<std::int32_t> FeatherProfile(std::int32_t kind, std::int64_t r, std::int64_t flat,
                                         std::int64_t count);

// What a value v gives at distance k: spreading the value, v x p[k], or spreading the absence
// of a value, 255 - (255 - v) x p[k], both in whole steps of 1/8192 cut down.
class FalloffTable {
 public:
  FalloffTable(bool spread_value, std::int32_t kind, std::int64_t r, std::int64_t flat, std::int64_t count);
  std::uint8_t At(std::uint32_t v, std::int64_t k) const { return bytes_[std::size_t(v * count_ + k)]; }
  // The rows of the 256 values one after another, Count() bytes each.
  const std::uint8_t* Data() const { return bytes_.data(); }
  // Distances the table holds: 0 .. Count() - 1.
  std::int64_t Count() const { return count_; }

 private:
  std::int64_t count_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace rip
