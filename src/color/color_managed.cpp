#include "color/color_managed.h"

#include <algorithm>

#include "color/converter_frame.h"
#include "core/color_info_registry.h"

namespace rip {

WAppColorInfo& ConversionColorInfo(const _tag_RS* rs) noexcept {
  if (rs != nullptr && rs->color_info != nullptr) return *rs->color_info;
  if (WAppColorInfo* info = GetDefaultAppColorInfo()) return *info;
  // The library's own context holds no state: every thread may share it.
  static WAppColorInfo own;
  return own;
}

namespace {

template <class Transform>
bool ThroughContext(_tag_RS* rs, Transform transform) {
  WAppColorInfo& info = ConversionColorInfo(rs);
  return AsOneUnit(rs, [&] { return transform(info) != 0; });
}

}  // namespace

bool ConvertRgbToLab(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                     std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ThroughContext(rs, [&](WAppColorInfo& info) {
    return info.TransformRGBRowsToLAB(1, dst, dst_stride, src, src_stride, width, height);
  });
}

bool ConvertLabToRgb(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                     std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ThroughContext(rs, [&](WAppColorInfo& info) {
    return info.TransformLABRowsToRGB(1, dst, dst_stride, src, src_stride, width, height);
  });
}

bool ConvertRgbToCmyk(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ThroughContext(rs, [&](WAppColorInfo& info) {
    return info.TransformRowsToCMYK(1, 0, dst, dst_stride, src, src_stride, width, height, 1);
  });
}

bool ConvertLabToCmyk(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ThroughContext(rs, [&](WAppColorInfo& info) {
    return info.TransformRowsToCMYK(1, 1, dst, dst_stride, src, src_stride, width, height, 1);
  });
}

bool ConvertCmykToLab(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ThroughContext(rs, [&](WAppColorInfo& info) {
    return info.TransformRowsFromCMYK(1, 1, dst, dst_stride, src, src_stride, width, height, 1);
  });
}

bool ConvertCmykToRgb(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  const std::uint32_t mode = rs != nullptr ? rs->cmyk_to_rgb_mode : kCmykToRgbTransform;
  WAppColorInfo& info = ConversionColorInfo(rs);
  return AsOneUnit(
      rs, [&] { return ConvertCmykRowsToRgb(&info, dst, dst_stride, src, src_stride, width, height, mode); });
}

bool ConvertCmykRowsToRgb(WAppColorInfo* info, std::uint8_t* dst, std::int32_t dst_stride,
                          const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                          std::int32_t height, std::uint32_t mode) {
  WAppColorInfo& context = info != nullptr ? *info : ConversionColorInfo(nullptr);
  switch (mode) {
    case kCmykToRgbTransform:
      return context.TransformRowsFromCMYK(0, 1, dst, dst_stride, src, src_stride, width, height, 1) != 0;
    case kCmykToRgbTransformTwice:
      return context.TransformRowsFromCMYK(0, 1, dst, dst_stride, src, src_stride, width, height, 1) != 0 &&
             context.TransformRowsToCMYK(0, 0, dst, dst_stride, dst, dst_stride, width, height, 0) != 0;
    case kCmykToRgbThirdTransform:
      return context.TransformCMYKRowsToRGB(1, dst, dst_stride, src, src_stride, width, height, 1) != 0;
    default:
      break;
  }
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* s = src + std::ptrdiff_t{y} * src_stride;
    std::uint8_t* d = dst + std::ptrdiff_t{y} * dst_stride;
    for (std::int32_t x = 0; x < width; ++x, s += 4, d += 3) {
      const int k = s[3];
      d[0] = static_cast<std::uint8_t>(255 - std::min(255, s[2] + k));
      d[1] = static_cast<std::uint8_t>(255 - std::min(255, s[1] + k));
      d[2] = static_cast<std::uint8_t>(255 - std::min(255, s[0] + k));
    }
  }
  return true;
}

}  // namespace rip
