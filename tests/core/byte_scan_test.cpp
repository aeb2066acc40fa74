// The word-at-a-time byte scans against a plain loop: every length up to three words and a
// half, every place of the one or two differing bytes, at every alignment, for 0 and 255.
#include "core/byte_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace rip {
namespace {

TEST(ByteScanTest, FirstAndLastDifferingBytesMatchAPlainLoop) {
  for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{255}}) {
    std::vector<std::uint8_t> bytes(40);
    for (std::int64_t offset = 0; offset < 8; ++offset) {
      for (std::int64_t n = 0; n <= 28; ++n) {
        for (std::int64_t a = -1; a < n; ++a) {
          for (const std::int64_t b : {a, n - 1}) {
            std::fill(bytes.begin(), bytes.end(), value);
            // Bytes outside the run differ too, and must not be seen.
            if (offset > 0) bytes[std::size_t(offset - 1)] = std::uint8_t(value ^ 1);
            bytes[std::size_t(offset + n)] = std::uint8_t(value ^ 1);
            if (a >= 0) bytes[std::size_t(offset + a)] = std::uint8_t(value ^ 0x80);
            if (a >= 0 && b >= 0) bytes[std::size_t(offset + b)] = std::uint8_t(value ^ 0x01);
            std::int64_t first = n, last = -1;
            for (std::int64_t i = 0; i < n; ++i) {
              if (bytes[std::size_t(offset + i)] == value) continue;
              if (first == n) first = i;
              last = i;
            }
            const std::uint8_t* run = bytes.data() + offset;
            ASSERT_EQ(FirstByteNot(run, value, n), first) << offset << " " << n << " " << a << " " << b;
            ASSERT_EQ(LastByteNot(run, value, n), last) << offset << " " << n << " " << a << " " << b;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace rip
