// The display's entry points and the host's calls on memory devices.
#include <cstring>

#include "core/door.h"
#include "core/handles.h"
#include "display/display_bands.h"
#include "platform/device.h"
#include "rip/display.h"
#include "rip/render_state.h"

using namespace rip;

extern "C" {

RIP_API int32_t RIPDisplay(_tag_RS* rs, _RDISPLAY* display, HDC device, _rimage* image, _rimage* alpha,
                           const RRECT* clip, const RRECT* destination, const RRECT* source) {
  return Door<int32_t>(0, [&]() -> int32_t {
    // Only these four are required; `rs`, `alpha`, `clip` and `source` go on to the banded display
    // even when null.
    if (!display || !device || !image || !destination) return 0;
    return display::Display(rs, *display, *device, image, alpha, clip, *destination, source,
                            display::kBandBudget);
  });
}

RIP_API int32_t RIPDisplayImageRectEx(_RDISPLAY* display, HDC device, _rimage* image,
                                      const RRECT* destination, const RRECT* source, _tag_RS* rs) {
  // The destination is passed as the clip too, so the whole rectangle counts as visible.
  return RIPDisplay(rs, display, device, image, nullptr, destination, destination, source);
}

RIP_API int32_t RIPDisplayImageRect(_RDISPLAY* display, HDC device, _rimage* image, const RRECT* destination,
                                    const RRECT* source) {
  return RIPDisplayImageRectEx(display, device, image, destination, source, nullptr);
}

RIP_API void RIPCalcDispContext(const _tag_RS* rs, DISPCONTEXT* context, const RRECT* device_rect) {
  Door([&] {
    if (!rs || !context || !device_rect) return;
    context->device = *device_rect;
    RIPDevRectToLargestLogRect(&context->logical, rs, device_rect);
    // A reversed result is collapsed onto its left and upper edges, so callers get ordered bounds:
    // left 10 and right 9 become 10 and 10.
    if (context->logical.right < context->logical.left) context->logical.right = context->logical.left;
    if (context->logical.top > context->logical.bottom) context->logical.top = context->logical.bottom;
  });
}

RIP_API int32_t RIPDispLogRectToDevRect(const DISPCONTEXT* context, RRECT* out, const RRECT* logical) {
  return Door<int32_t>(0, [&]() -> int32_t {
    if (!context || !out || !logical) return 0;
    // The mapping is set up in a render state made for this one call. If that cannot be made, the
    // answer is 0 and `out` is untouched.
    RenderStateHandle rs(RIPCreateRS());
    if (!rs) return 0;
    RIPSetContextMap(rs.get(), &context->device, &context->logical, 1);
    RIPLogRectToLargestDevRect(out, rs.get(), logical);
    return 1;
  });
}

RIP_API HDC RIPCreateMemoryDevice(int32_t width, int32_t height, int32_t depth, int32_t resolution) {
  // Ownership passes to the caller, who gives the device back through RIPDeleteDevice.
  return Door<HDC>(nullptr, [&] { return MakeMemoryDevice(width, height, depth, resolution).release(); });
}

RIP_API void RIPDeleteDevice(HDC device) {
  Door([&] {
    // The screen device is shared and stays alive, so passing it here has no effect.
    if (device && !device->screen) delete device;
  });
}

RIP_API HDC RIPGetScreenDevice(void) {
  return Door<HDC>(nullptr, [] { return ScreenDevice(); });
}

RIP_API uint8_t* RIPGetDeviceSurface(HDC device, int32_t* stride) {
  return Door<uint8_t*>(nullptr, [&]() -> uint8_t* {
    if (!device) return nullptr;
    if (stride) *stride = device->stride;
    // The pointer leads into the device's own storage: it must not be freed, and it ends with the
    // device.
    return device->surface.data();
  });
}

RIP_API int32_t RIPGetDeviceSize(HDC device, int32_t* width, int32_t* height, int32_t* depth) {
  return Door<int32_t>(0, [&]() -> int32_t {
    if (!device) return 0;
    if (width) *width = device->width;
    if (height) *height = device->height;
    if (depth) *depth = device->depth;
    return 1;
  });
}

RIP_API uint32_t RIPGetDevicePixelColor(HDC device, int32_t x, int32_t y) {
  return Door<uint32_t>(0, [&]() -> uint32_t {
    // Outside the surface the answer is 0, which is also the value of a black pixel.
    if (!device || x < 0 || y < 0 || x >= device->width || y >= device->height) return 0;
    const Bgr c = DeviceColorOf(*device, ReadDeviceValue(*device, x, y));
    // Blue lies in the lowest byte: blue 0x10, green 0x20 and red 0x30 give 0x302010.
    return c.blue | (uint32_t{c.green} << 8) | (uint32_t{c.red} << 16);
  });
}

RIP_API int32_t RIPGetDeviceColorTable(HDC device, uint8_t* bgr, int32_t count) {
  return Door<int32_t>(0, [&]() -> int32_t {
    if (!device || device->depth > 8) return 0;
    // `count` is in entries, so `bgr` needs 3 * count bytes. With a null `bgr` nothing is copied.
    for (int32_t i = 0; bgr && i < count && i < static_cast<int32_t>(device->table.size()); ++i) {
      bgr[3 * i] = device->table[static_cast<std::size_t>(i)].blue;
      bgr[3 * i + 1] = device->table[static_cast<std::size_t>(i)].green;
      bgr[3 * i + 2] = device->table[static_cast<std::size_t>(i)].red;
    }
    // The full table size, even when fewer entries were copied, so a first call with a null `bgr`
    // tells how much room is needed.
    return static_cast<int32_t>(device->table.size());
  });
}

}  // extern "C"
