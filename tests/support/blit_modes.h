// Mode words of the blits as the tests write them.
#pragma once

#include <cstdint>

#include "rip/rop.h"

namespace rip::test {

// The channel bits of a mode word: source channel `source` onto destination channel
// `destination`, each counted from 0; -1 leaves its field empty.
constexpr std::uint32_t ChannelBits(int source, int destination) {
  return std::uint32_t(source + 1) << kBlitSourceChannelShift | std::uint32_t(destination + 1)
                                                                    << kBlitDestinationChannelShift;
}

}  // namespace rip::test
