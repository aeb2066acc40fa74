// One display call as the banded display and the roads from the tiles see it: the host's and
// the blit's render states, the record, the device, the image and the rectangles.
#pragma once

#include <cstdint>

#include "platform/device.h"
#include "rip/display.h"
#include "rip/render_state.h"
#include "rip/rop.h"

namespace rip::display {

struct Call {
  _tag_RS* rs;       // the host's, for the raster operation and the colour context
  _tag_RS* blit_rs;  // the blit's own: copy, opaque, the host's stretch mode
  WAppColorInfo* info;
  _RDISPLAY& record;
  RDEVICE& device;
  _rimage* image;
  _rimage* alpha;
  RRECT destination;
  RRECT source;
  std::int32_t alpha_x, alpha_y;  // where the alpha image's lower-left corner lies on `image`
  _tag_RS* map;                   // the source mapped onto the destination: image pixels as device space
};

// The device's bitmap operation for the host's raster operation.
inline std::uint32_t DeviceRop(const _tag_RS* rs) {
  switch (rs ? RIPGetROP(rs) : 0) {
    case kRopAnd:
      return kSrcAnd;
    case kRopOr:
      return kSrcPaint;
    case kRopXor:
      return kSrcInvert;
    case kRopAndNot:
      return kSrcErase;
    default:
      return kSrcCopy;
  }
}

}  // namespace rip::display
