// The one set of conversions from double to integer. Every one saturates: a value beyond the
// 32-bit range gives the nearest end of it, and NaN gives 0, so that no conversion in the
// library is undefined. Within the range they round as their names say.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace rip {

namespace detail {
constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;

// x already holds an integral value (or NaN, or beyond the range).
inline std::int32_t SaturateIntegral(double x) noexcept {
  if (std::isnan(x)) return 0;
  if (x <= kInt32Min) return std::numeric_limits<std::int32_t>::min();
  if (x >= kInt32Max) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(x);
}
}  // namespace detail

// Nearest integer, ties to even.
inline std::int32_t RoundToInt(double x) noexcept { return detail::SaturateIntegral(std::nearbyint(x)); }
// Nearest integer, ties away from zero.
inline std::int32_t RoundHalfAwayToInt(double x) noexcept { return detail::SaturateIntegral(std::round(x)); }
// Toward zero.
inline std::int32_t TruncToInt(double x) noexcept { return detail::SaturateIntegral(std::trunc(x)); }
inline std::int32_t FloorToInt(double x) noexcept { return detail::SaturateIntegral(std::floor(x)); }
inline std::int32_t CeilToInt(double x) noexcept { return detail::SaturateIntegral(std::ceil(x)); }
// Floor of a value known to be non-negative; a negative value gives 0.
inline std::int32_t FloorNonNegativeToInt(double x) noexcept {
  return x > 0.0 ? detail::SaturateIntegral(std::floor(x)) : 0;
}
inline double FloorToDouble(double x) noexcept { return std::floor(x); }
inline double CeilToDouble(double x) noexcept { return std::ceil(x); }

// Clamps a wide integer into the range of a narrower one.
template <class To, class From>
constexpr To SaturateCast(From value) noexcept {
  using Limits = std::numeric_limits<To>;
  if constexpr (std::numeric_limits<From>::is_signed && !Limits::is_signed) {
    if (value < 0) return 0;
  }
  if constexpr (std::numeric_limits<From>::is_signed && Limits::is_signed) {
    if (value < static_cast<From>(Limits::min()) && sizeof(From) > sizeof(To)) return Limits::min();
  }
  if (static_cast<std::make_unsigned_t<From>>(value) > static_cast<std::uintmax_t>(Limits::max()) &&
      !(std::numeric_limits<From>::is_signed && value < 0)) {
    return Limits::max();
  }
  return static_cast<To>(value);
}

}  // namespace rip
