// Reading a PALETTESOURCE: every block it delivers, a one-colour block as one run.
#pragma once

#include <cstdint>

#include "rip/palette.h"

namespace rip {

// Calls `run(blue, green, red, count)` for runs of equal pixels within rows (and once for a
// one-colour block), in the order the source delivers them. False when `run` answered false.
template <class RunFn>
bool WalkPaletteSource(PALETTESOURCE& source, RunFn&& run) {
  if (source.Begin == nullptr || source.Next == nullptr) return true;
  bool ok = true;
  if (source.Begin(&source) != 0) {
    while (ok) {
      const std::uint8_t* block = source.Next(&source);
      if (block == nullptr) break;
      if (source.solid != 0) {
        ok = run(source.solid_blue & 0xFF, source.solid_green & 0xFF, source.solid_red & 0xFF,
                 std::uint64_t{source.solid_count});
        continue;
      }
      for (int y = 0; y < source.block_height && ok; ++y) {
        const std::uint8_t* row = block + static_cast<std::int64_t>(y) * source.block_stride;
        int x = 0;
        while (x < source.block_width && ok) {
          const std::uint8_t* p = row + 3 * x;
          int end = x + 1;
          while (end < source.block_width && row[3 * end] == p[0] && row[3 * end + 1] == p[1] &&
                 row[3 * end + 2] == p[2]) {
            ++end;
          }
          ok = run(p[0], p[1], p[2], static_cast<std::uint64_t>(end - x));
          x = end;
        }
      }
    }
  }
  if (source.End != nullptr) source.End(&source);
  return ok;
}

}  // namespace rip
