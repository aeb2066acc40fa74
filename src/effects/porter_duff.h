// The thirteen Porter-Duff operators on unpremultiplied colour with separate 8-bit alpha. Each
// operator gives the new alpha and the weights of the destination's and the source's colour;
// its colour rule says whether the colour is cleared, taken from one side or the weighted mean.
#pragma once

#include <algorithm>
#include <cstdint>

#include "rip/effects.h"

namespace rip {

enum class ColorRule : std::uint8_t { kZero, kSource, kDestination, kMix };

// Weights of the destination's and the source's colour; products of two alphas, except for
// plus, whose weights are the plain alphas.
struct Weights {
  std::uint32_t destination = 0;
  std::uint32_t source = 0;
};

// `t` is the division table: t[x] is x / 255 as the library divides.
namespace porter_duff {

struct Clear {
  static constexpr ColorRule kColor = ColorRule::kZero;
  static std::uint32_t Alpha(const std::uint8_t*, std::uint32_t, std::uint32_t, Weights&) { return 0; }
};
struct Source {
  static constexpr ColorRule kColor = ColorRule::kSource;
  static std::uint32_t Alpha(const std::uint8_t*, std::uint32_t, std::uint32_t as, Weights&) { return as; }
};
struct Destination {
  static constexpr ColorRule kColor = ColorRule::kDestination;
  static std::uint32_t Alpha(const std::uint8_t*, std::uint32_t ad, std::uint32_t, Weights&) { return ad; }
};
struct SourceOver {
  static constexpr ColorRule kColor = ColorRule::kMix;
  static std::uint32_t Alpha(const std::uint8_t* t, std::uint32_t ad, std::uint32_t as, Weights& w) {
    w = {(255 - as) * ad, 255 * as};
    return t[255 * as + (255 - as) * ad];
  }
};
struct DestinationOver {
  static constexpr ColorRule kColor = ColorRule::kMix;
  static std::uint32_t Alpha(const std::uint8_t* t, std::uint32_t ad, std::uint32_t as, Weights& w) {
    w = {255 * ad, (255 - ad) * as};
    return t[255 * ad + (255 - ad) * as];
  }
};
struct SourceIn {
  static constexpr ColorRule kColor = ColorRule::kSource;
  static std::uint32_t Alpha(const std::uint8_t* t, std::uint32_t ad, std::uint32_t as, Weights&) {
    return t[as * ad];
  }
};
struct DestinationIn {
  static constexpr ColorRule kColor = ColorRule::kDestination;
  static std::uint32_t Alpha(const std::uint8_t* t, std::uint32_t ad, std::uint32_t as, Weights&) {
    return t[as * ad];
  }
};
struct SourceOut {
  static constexpr ColorRule kColor = ColorRule::kSource;
  static std::uint32_t Alpha(const std::uint8_t* t, std::uint32_t ad, std::uint32_t as, Weights&) {
    return t[(255 - ad) * as];
  }
};
struct DestinationOut {
  static constexpr ColorRule kColor = ColorRule::kDestination;
  static std::uint32_t Alpha(const std::uint8_t* t, std::uint32_t ad, std::uint32_t as, Weights&) {
    return t[(255 - as) * ad];
  }
};
struct SourceAtop {
  static constexpr ColorRule kColor = ColorRule::kMix;
  static std::uint32_t Alpha(const std::uint8_t*, std::uint32_t ad, std::uint32_t as, Weights& w) {
    w = {(255 - as) * ad, as * ad};
    return ad;
  }
};
struct DestinationAtop {
  static constexpr ColorRule kColor = ColorRule::kMix;
  static std::uint32_t Alpha(const std::uint8_t*, std::uint32_t ad, std::uint32_t as, Weights& w) {
    w = {as * ad, (255 - ad) * as};
    return as;
  }
};
struct Xor {
  static constexpr ColorRule kColor = ColorRule::kMix;
  static std::uint32_t Alpha(const std::uint8_t* t, std::uint32_t ad, std::uint32_t as, Weights& w) {
    w = {(255 - as) * ad, (255 - ad) * as};
    return t[w.destination + w.source];
  }
};
struct Plus {
  static constexpr ColorRule kColor = ColorRule::kMix;
  static std::uint32_t Alpha(const std::uint8_t*, std::uint32_t ad, std::uint32_t as, Weights& w) {
    w = {ad, as};
    return std::min<std::uint32_t>(ad + as, 255);
  }
};

}  // namespace porter_duff

// The weighted mean of two samples whose largest value is kMax (255 or 65535): rounded by a
// term that grows with the level, exact for an exact mean, never above kMax. W is not 0.
template <std::uint32_t kMax>
constexpr std::uint32_t PorterDuffMix(std::uint32_t cd, std::uint32_t cs, const Weights& w) {
  const std::uint32_t s = cd * w.destination + cs * w.source;
  const std::uint32_t total = w.destination + w.source;
  const std::uint32_t lowered = s > kMax * total / 2 ? s - 1 : s;
  return (s + lowered / kMax) / total;
}

// Calls body(Op{}) for the operator of `op`; false for an unknown code.
template <class Body>
bool DispatchPorterDuff(std::int32_t op, Body&& body) {
  using namespace porter_duff;
  switch (op) {
    case kPorterDuffClear:
      body(Clear{});
      return true;
    case kPorterDuffSource:
      body(Source{});
      return true;
    case kPorterDuffDestination:
      body(Destination{});
      return true;
    case kPorterDuffSourceOver:
      body(SourceOver{});
      return true;
    case kPorterDuffDestinationOver:
      body(DestinationOver{});
      return true;
    case kPorterDuffSourceIn:
      body(SourceIn{});
      return true;
    case kPorterDuffDestinationIn:
      body(DestinationIn{});
      return true;
    case kPorterDuffSourceOut:
      body(SourceOut{});
      return true;
    case kPorterDuffDestinationOut:
      body(DestinationOut{});
      return true;
    case kPorterDuffSourceAtop:
      body(SourceAtop{});
      return true;
    case kPorterDuffDestinationAtop:
      body(DestinationAtop{});
      return true;
    case kPorterDuffXor:
      body(Xor{});
      return true;
    case kPorterDuffPlus:
      body(Plus{});
      return true;
    default:
      return false;
  }
}

}  // namespace rip
