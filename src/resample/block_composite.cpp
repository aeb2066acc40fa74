#include "resample/block_composite.h"

#include <cstring>

#include "resample/filters.h"

namespace rip {

// Lays `pixels` resampled pixels r, with their alphas ra, over the block b with its alphas ba,
// in place, in the working layout.
void CompositeBlock(std::uint8_t* b, std::uint8_t* ba, const std::uint8_t* r, const std::uint8_t* ra,
                    std::int64_t pixels, std::int32_t layout) {
  const std::int32_t bytes = ResampleLayoutBytes(layout), channels = ResampleLayoutChannels(layout);
  for (std::int64_t i = 0; i < pixels; ++i) {
    const int a = ra[i];
    if (a == 0) continue;
    if (a == 255) {
      std::memcpy(b + i * bytes, r + i * bytes, std::size_t(bytes));
      ba[i] = 255;
      continue;
    }
    const std::int64_t ws = std::int64_t(a) * 255, wd = std::int64_t(255 - a) * ba[i], t = ws + wd;
    for (int c = 0; c < channels; ++c) {
      const double v = (double(ReadResampleChannel(r + i * bytes, c, layout)) * double(ws) +
                        double(ReadResampleChannel(b + i * bytes, c, layout)) * double(wd)) /
                       double(t);
      StoreResampleChannel(b + i * bytes, c, static_cast<float>(v), layout, true, false);
    }
    ba[i] = std::uint8_t((t + (t >> 8) + 1) >> 8);
  }
}

}  // namespace rip
