/*
 * Picks the colour context for a conversion and runs the RGB, Lab and CMYK transforms on it, the
 * whole piece in one call. CMYK to RGB alone has a choice of method: a mode selects one of the
 * context's transforms or plain arithmetic on the bytes.
 */
#include "color/color_managed.h"

#include <algorithm>

#include "color/converter_frame.h"
#include "core/color_info_registry.h"
#include "core/default_color_info.h"

namespace rip {

// The reference is to a context owned elsewhere, so callers must not free it. The thread's default
// is looked up at each call, so a change of default takes effect from the next conversion.
WAppColorInfo& ConversionColorInfo(WAppColorInfo* chosen) noexcept {
  if (chosen != nullptr) return *chosen;
  if (WAppColorInfo* info = GetDefaultAppColorInfo()) return *info;
  return LibraryColorInfo();
}

WAppColorInfo& ConversionColorInfo(const _tag_RS* rs) noexcept {
  return ConversionColorInfo(rs != nullptr ? rs->color_info : nullptr);
}

namespace {

// The context answers with an integer, where anything but 0 counts as success.
template <class Transform>
bool ThroughContext(_tag_RS* rs, Transform transform) {
  WAppColorInfo& info = ConversionColorInfo(rs);
  return AsOneUnit(rs, [&] { return transform(info) != 0; });
}

}  // namespace

bool ConvertRgbToLab(const ConvertPiece& p) {
  return ThroughContext(p.rs, [&](WAppColorInfo& info) {
    return info.TransformRGBRowsToLAB(1, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.width,
                                      p.height);
  });
}

bool ConvertLabToRgb(const ConvertPiece& p) {
  return ThroughContext(p.rs, [&](WAppColorInfo& info) {
    return info.TransformLABRowsToRGB(1, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.width,
                                      p.height);
  });
}

bool ConvertRgbToCmyk(const ConvertPiece& p) {
  return ThroughContext(p.rs, [&](WAppColorInfo& info) {
    return info.TransformRowsToCMYK(1, 0, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.width,
                                    p.height, 1);
  });
}

// Differs from ConvertRgbToCmyk only in the second argument, 1 for a Lab source and 0 for RGB; the
// two calls must not be made alike.
bool ConvertLabToCmyk(const ConvertPiece& p) {
  return ThroughContext(p.rs, [&](WAppColorInfo& info) {
    return info.TransformRowsToCMYK(1, 1, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.width,
                                    p.height, 1);
  });
}

bool ConvertCmykToLab(const ConvertPiece& p) {
  return ThroughContext(p.rs, [&](WAppColorInfo& info) {
    return info.TransformRowsFromCMYK(1, 1, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.width,
                                      p.height, 1);
  });
}

bool ConvertCmykToRgb(const ConvertPiece& p) {
  // The mode is read here because the row function below knows no render state and is also
  // callable without one.
  const std::uint32_t mode = p.rs != nullptr ? p.rs->cmyk_to_rgb_mode : kCmykToRgbTransform;
  WAppColorInfo& info = ConversionColorInfo(p.rs);
  return AsOneUnit(p.rs, [&] {
    return ConvertCmykRowsToRgb(&info, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.width, p.height,
                                mode);
  });
}

bool ConvertCmykRowsToRgb(WAppColorInfo* info, std::uint8_t* dst, std::int32_t dst_stride,
                          const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                          std::int32_t height, std::uint32_t mode) {
  WAppColorInfo& context = ConversionColorInfo(info);
  switch (mode) {
    case kCmykToRgbTransform:
      return context.TransformRowsFromCMYK(0, 1, dst, dst_stride, src, src_stride, width, height, 1) != 0;
    case kCmykToRgbTransformTwice:
      // The second transform reads and writes the destination rows, so it may run only once the
      // first has filled them; a failure of the first skips it.
      return context.TransformRowsFromCMYK(0, 1, dst, dst_stride, src, src_stride, width, height, 1) != 0 &&
             context.TransformRowsToCMYK(0, 0, dst, dst_stride, dst, dst_stride, width, height, 0) != 0;
    case kCmykToRgbThirdTransform:
      return context.TransformCMYKRowsToRGB(1, dst, dst_stride, src, src_stride, width, height, 1) != 0;
    default:
      break;
  }
  // The formula uses no context and cannot fail.
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* s = src + std::ptrdiff_t{y} * src_stride;
    std::uint8_t* d = dst + std::ptrdiff_t{y} * dst_stride;
    for (std::int32_t x = 0; x < width; ++x, s += 4, d += 3) {
      const int k = s[3];
      // Ink bytes lie in the order C, M, Y, K and the output is blue first, hence s[2] into d[0].
      // The cap keeps the result from wrapping: ink 200 with black 100 sums to 300, is held at 255
      // and gives 0, where 255 - 300 would be stored as 211. Ink 100 with black 50 gives 105.
      d[0] = static_cast<std::uint8_t>(255 - std::min(255, s[2] + k));
      d[1] = static_cast<std::uint8_t>(255 - std::min(255, s[1] + k));
      d[2] = static_cast<std::uint8_t>(255 - std::min(255, s[0] + k));
    }
  }
  return true;
}

}  // namespace rip
