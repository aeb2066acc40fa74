// Display onto memory devices of every depth, checkerboards and display-format blits: small
// images of every type, alpha images, render modes, raster operations and mode words, and
// rectangles across, inverted and outside. Every answer keeps to its header's values.
#include <cstddef>
#include <cstdint>

#include "input_reader.h"
#include "rip/device.h"
#include "rip/display.h"
#include "rip/image.h"
#include "rip/library.h"
#include "rip/render_state.h"

namespace {

// The input's bytes build a memory device, an image, sometimes an alpha image, a display and a
// render state, and then pick up to three operations to run on them. These objects are made once
// and shared, so an operation meets whatever the ones before it left behind. The operations run
// only when device, image, display and render state all exist, while the alpha image may be
// missing. Once the library has started, the teardown at the end is reached whichever of them
// could be made.
bool ZeroOrOne(std::int32_t answer) { return answer == 0 || answer == 1; }

// A rectangle on a device or target of w x h: mostly within a few times its size, else with
// extreme or inverted corners.
RRECT DeviceRect(fuzz::Reader& in, std::int32_t w, std::int32_t h) {
  // First bytes below 200, about 78 in 100, take the near corners. Taking off half the size shifts
  // the window so that it also reaches below zero: with w = 40, a draw of 0 becomes -20.
  if (in.Byte() < 200)
    return RRECT{in.Near(2 * w) - w / 2, in.Near(2 * h) - h / 2, in.Near(2 * w) - w / 2,
                 in.Near(2 * h) - h / 2};
  return RRECT{in.Int(w), in.Int(h), in.Int(w), in.Int(h)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::Start()) return 0;
  fuzz::Reader in(data, size);
  static constexpr std::int32_t kDepths[] = {1, 4, 8, 16, 24, 32, 0, 2, 64};
  const std::int32_t device_w = 1 + in.Byte() % 40, device_h = 1 + in.Byte() % 40;
  // A null device is allowed for: the display then stays null as well, and the guard before the
  // operations skips them.
  HDC device =
      RIPCreateMemoryDevice(device_w, device_h, in.Pick(kDepths), in.Byte() < 200 ? 96 : in.Int(1000));
  const CLR_COLORSPEC fill = in.Color();
  _rimage* image = RIPCreateImageEx(in.Pick(fuzz::kImageTypes), 1 + in.Byte() % 40, 1 + in.Byte() % 40, 0, 0,
                                    kImageStorageOneBlock, in.Bit() ? &fill : nullptr, 0);
  _rimage* alpha = nullptr;
  // The image is tested first because its width and height size the alpha image. When it is null,
  // the bit is not read either.
  if (image && in.Bit()) {
    alpha = RIPCreateImageEx(in.Byte() < 220 ? kImageSoftMask8 : kImageGray8, image->width, image->height, 0,
                             0, kImageStorageOneBlock, nullptr, 0);
  }
  _RDISPLAY* display = device ? RIPInitializeDisplayEx(device) : nullptr;
  _tag_RS* rs = RIPCreateRS();
  if (device && image && display && rs) {
    // The first byte picks the branch and a second draw gives the value: 0 to 19, or any 32-bit
    // word for the 56 first bytes from 200 up.
    RIPSetROP(rs, in.Byte() < 200 ? in.Byte() % 20 : in.Raw<std::uint32_t>());
    static constexpr STRETCHMODE kStretchModes[] = {STRETCHMODE(0),         kStretchNearest, kStretchBilinear,
                                                    kStretchTriangle,       kStretchCubic,   STRETCHMODE(5),
                                                    STRETCHMODE(0xFFFFFFFF)};
    RIPSetStretchMode(rs, in.Pick(kStretchModes));
    RIPSetRenderMode(display, in.Byte() % 8);
    const CLR_COLORSPEC first = in.Color(), second = in.Color();
    RIPSetCheckerboardColors(display, in.Bit() ? &first : nullptr, in.Bit() ? &second : nullptr);
    const std::int32_t w = image->width, h = image->height;
    // The input left is tested only between operations, so one that has begun runs to its end even
    // if the bytes give out inside it.
    for (int op = 0; op < 3 && in.Left() > 0; ++op) {
      switch (in.Byte() % 5) {
        case 0: {
          const RRECT clip = DeviceRect(in, device_w, device_h),
                      destination = DeviceRect(in, device_w, device_h);
          const RRECT source = in.Rect(w, h);
          // Only a negative answer fails here, whereas the checkerboard calls must answer exactly
          // 0 or 1.
          fuzz::Check(RIPDisplay(in.Bit() ? rs : nullptr, display, device, image, alpha,
                                 in.Bit() ? &clip : nullptr, &destination,
                                 in.Bit() ? &source : nullptr) >= 0);
          break;
        }
        case 1: {
          const RRECT destination = DeviceRect(in, device_w, device_h), source = in.Rect(w, h);
          fuzz::Check(RIPDisplayImageRectEx(display, device, image, &destination, &source, rs) >= 0);
          break;
        }
        case 2:
          fuzz::Check(ZeroOrOne(RIPCheckerBoard(image, in.Int(w), in.Int(h), in.Int(w), in.Int(h), in.Int(64),
                                                in.Int(64), &first, &second, nullptr)));
          break;
        case 3: {
          const RRECT coverage_rect = in.Rect(w, h);
          fuzz::Check(ZeroOrOne(RIPCheckerBoardEx(image, alpha, in.Bit() ? &coverage_rect : nullptr,
                                                  in.Int(w), in.Int(h), in.Int(w), in.Int(h), in.Int(64),
                                                  in.Int(64), &first, &second, nullptr)));
          break;
        }
        case 4: {
          _rimage* target =
              RIPCreateImageEx(in.Byte() < 200 ? kImageRgb24 : in.Pick(fuzz::kImageTypes), 1 + in.Byte() % 40,
                               1 + in.Byte() % 40, 0, 0, kImageStorageOneBlock, nullptr, 0);
          // This leaves the switch and not the loop, so a target that could not be made costs one
          // operation and the next still runs.
          if (!target) break;
          // The destination is measured against the target just made and the source against the
          // shared image, as the two sizes are unrelated.
          const RRECT dst_rect = DeviceRect(in, target->width, target->height), src_rect = in.Rect(w, h);
          RIPDisplayToImage(rs, in.Bit() ? display : nullptr, target, in.Int(target->width),
                            in.Int(target->height), in.Int(target->width), in.Int(target->height), &dst_rect,
                            image, &src_rect, in.Flags(0xFFFFFFFF));
          RIPDestroyImage(target);
          break;
        }
      }
    }
  }
  RIPDestroyRS(rs);
  // The display was initialised on the device, so it is shut down while the device still exists.
  RIPShutdownDisplay(display);
  RIPDestroyImage(alpha);
  RIPDestroyImage(image);
  RIPDeleteDevice(device);
  return 0;
}
