// Splitting one channel of an image into a grey image, and combining a grey image into one
// channel, through the stretch blit's channel mode.
#include "convert/channel_blits.h"

#include <optional>

#include "core/door.h"
#include "core/image_types.h"
#include "rip/blit.h"
#include "rip/convert.h"
#include "rip/rop.h"

namespace rip {
namespace {

// A channel mode word: the fields hold channel + 1, and the destination's coverage is left out
// so that a split or combine copies every pixel of the rectangle.
std::uint32_t ChannelMode(bool invert, std::int32_t dst_channel, std::int32_t src_channel) {
  const std::uint32_t code = invert ? kRopInvertSource : kRopCopy;
  return code | kBlitIgnoreDestinationCoverage |
         std::uint32_t(dst_channel + 1) << kBlitDestinationChannelShift |
         std::uint32_t(src_channel + 1) << kBlitSourceChannelShift;
}

// The pair (single, multi) and the channel are ones that split and combine accept.
bool PairAccepted(const _rimage& single, const _rimage& multi, std::int32_t channel) {
  const std::optional<IMAGETYPE> partner = ChannelSampleType(multi.type);
  return partner && single.type == *partner && channel >= 0 && channel < FindImageType(multi.type)->channels;
}

}  // namespace

bool SplitChannelBlit(_tag_RS* rs, _rimage& grey, std::int32_t dx, std::int32_t dy, std::int32_t width,
                      std::int32_t height, _rimage& src, std::int32_t sx, std::int32_t sy,
                      std::int32_t channel, bool invert) {
  const std::uint32_t mode = ChannelMode(invert && src.type == kImageCmyk32, 0, channel);
  return RIPStretchBlitInContext(rs, &grey, dx, dy, width, height, nullptr, &src, sx, sy, width, height,
                                 nullptr, mode) != 0;
}

bool CombineChannelBlit(_tag_RS* rs, _rimage& dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                        std::int32_t height, _rimage& grey, std::int32_t sx, std::int32_t sy,
                        std::int32_t channel, bool invert) {
  const std::uint32_t mode = ChannelMode(invert && dst.type == kImageCmyk32, channel, 0);
  return RIPStretchBlitInContext(rs, &dst, dx, dy, width, height, nullptr, &grey, sx, sy, width, height,
                                 nullptr, mode) != 0;
}

}  // namespace rip

extern "C" RIP_API int32_t RIPSplitImage(_tag_RS* rs, _rimage* dst, int32_t dx, int32_t dy, int32_t width,
                                         int32_t height, _rimage* src, int32_t sx, int32_t sy,
                                         int32_t channel, int32_t invert) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!dst || !src || !rip::PairAccepted(*dst, *src, channel)) return 0;
    return rip::SplitChannelBlit(rs, *dst, dx, dy, width, height, *src, sx, sy, channel, invert != 0) ? 1 : 0;
  });
}

extern "C" RIP_API int32_t RIPCombineImage(_tag_RS* rs, _rimage* dst, int32_t dx, int32_t dy, int32_t width,
                                           int32_t height, _rimage* src, int32_t sx, int32_t sy,
                                           int32_t channel, int32_t invert) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!dst || !src || !rip::PairAccepted(*src, *dst, channel)) return 0;
    return rip::CombineChannelBlit(rs, *dst, dx, dy, width, height, *src, sx, sy, channel, invert != 0) ? 1
                                                                                                        : 0;
  });
}
