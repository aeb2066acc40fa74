// The bits a BLITMODE word may hold: the code, the coverage flags and the two channel fields.
// A word with any other bit set names nothing and is refused where it comes in.
#pragma once

#include <cstdint>

#include "rip/rop.h"

namespace rip {

inline constexpr std::uint32_t kBlitModeKnownBits =
    std::uint32_t{kBlitRopMask} | kBlitUseSourceCoverage | kBlitIgnoreDestinationCoverage |
    kBlitSourceAlphaToResampler | (std::uint32_t{kBlitChannelFieldMask} << kBlitDestinationChannelShift) |
    (std::uint32_t{kBlitChannelFieldMask} << kBlitSourceChannelShift);

inline bool BlitModeKnown(std::uint32_t mode) {
  return (mode & ~kBlitModeKnownBits) == 0 && (mode & kBlitRopMask) < kRopNone;
}

}  // namespace rip
