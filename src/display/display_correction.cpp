/*
 * Rows of one image type are turned into device RGB, or 16-bit grey into 8-bit grey, through a
 * table that pairs a source type with its row routine and result type. CorrectBand looks the
 * band's type up there and runs the routine on the band itself or into the working image. The two
 * 16-bit colour routines first narrow their rows into a scratch buffer and then use the 8-bit RGB
 * or CMYK routine, so the choice of transform stays in one place. A colour table takes the RGB
 * path as a single row. Nothing is kept between calls: the transform comes from the WAppColorInfo
 * passed in.
 */
#include "display/display_correction.h"

#include <cstring>
#include <vector>

#include "color/row_converters.h"
#include "core/image_record.h"

namespace rip::display {
namespace {

// Rounds up to a multiple of 4: 9 bytes give (9 + 3) & ~3 = 12, while 12 stays 12.
std::int32_t Stride4(std::int64_t bytes) { return static_cast<std::int32_t>((bytes + 3) & ~std::int64_t{3}); }

}  // namespace

std::int32_t TransformKind(WAppColorInfo& info) {
  return info.IsDisplayTransformActive() ? info.GetDisplayTransformKind() : 0;
}

bool CorrectRgbRows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                    std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride) {
  if (!info) return false;
  switch (TransformKind(*info)) {
    case 0:
      // A context without an active transform also lands here, because TransformKind answers 0 for
      // it; its rows still pass through the context and are not simply copied.
      return info->TransformRowsToDisplay(0, dst, dst_stride, src, src_stride, width, height) != 0;
    case 1: {
      const std::int32_t a = info->GetRenderingFlag() ? 1 : 0;
      return info->TransformRowsToDisplayEx(a, 0, dst, dst_stride, src, src_stride, width, height, a) != 0;
    }
    default:
      // An unknown kind fails before anything is written, so `dst` keeps what it held.
      return false;
  }
}

bool CorrectLabRows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                    std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                    bool paletted) {
  if (!info) return false;
  // Decided before the transform kind is asked for, so a kind that the switch below refuses does
  // not fail a paletted device.
  if (paletted) return info->TransformLABRowsToRGB(1, dst, dst_stride, src, src_stride, width, height) != 0;
  switch (TransformKind(*info)) {
    case 0:
      return info->TransformRowsToDisplay(1, dst, dst_stride, src, src_stride, width, height) != 0;
    case 1: {
      const std::int32_t a = info->GetRenderingFlag() ? 1 : 0;
      return info->TransformRowsToDisplayEx(a, 1, dst, dst_stride, src, src_stride, width, height, a) != 0;
    }
    default:
      return false;
  }
}

bool CorrectCmykRows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                     std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                     bool paletted) {
  if (!info) return false;
  if (paletted)
    return info->TransformRowsFromCMYK(0, 1, dst, dst_stride, src, src_stride, width, height, 1) != 0;
  const std::int32_t kind = TransformKind(*info);
  // The kind is only a gate here: 0 and 1 share the call below, and any other kind fails.
  if (kind != 0 && kind != 1) return false;
  return info->TransformCMYKRowsToRGB(1, dst, dst_stride, src, src_stride, width, height, 1) != 0;
}

bool CorrectRgb48Rows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                      std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride) {
  if (!info) return false;
  // The scratch rows are 24-bit like the result, so they share its stride, which must hold 3 bytes
  // per pixel. Neither `height` nor `dst_stride` may be negative, as both are cast to an unsigned
  // size.
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(height) * static_cast<std::size_t>(dst_stride));
  for (std::int32_t r = 0; r < height; ++r) {
    ConvertRowRgb48ToRgb24(nullptr, static_cast<std::uint32_t>(width),
                           scratch.data() + std::size_t(r) * dst_stride,
                           src + static_cast<std::ptrdiff_t>(r) * src_stride);
  }
  return CorrectRgbRows(info, width, height, dst, dst_stride, scratch.data(), dst_stride);
}

bool CorrectCmyk64Rows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                       std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride) {
  if (!info) return false;
  // Four 16-bit channels take 8 bytes a pixel and four 8-bit ones take 4, so half the stride fits:
  // 5 pixels in 40 bytes narrow to 20.
  const std::int32_t stride = src_stride / 2;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(height) * static_cast<std::size_t>(stride));
  for (std::int32_t r = 0; r < height; ++r) {
    ConvertRow4x16ToCmyk32(nullptr, static_cast<std::uint32_t>(width),
                           scratch.data() + std::size_t(r) * stride,
                           src + static_cast<std::ptrdiff_t>(r) * src_stride);
  }
  return CorrectCmykRows(info, width, height, dst, dst_stride, scratch.data(), stride, false);
}

namespace {

// The corrections whose routine takes no `paletted`, and the narrowing of 16-bit grey.
bool RgbRows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
             std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride, bool) {
  return CorrectRgbRows(info, width, height, dst, dst_stride, src, src_stride);
}
bool Rgb48Rows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
               std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride, bool) {
  return CorrectRgb48Rows(info, width, height, dst, dst_stride, src, src_stride);
}
bool Cmyk64Rows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride, bool) {
  return CorrectCmyk64Rows(info, width, height, dst, dst_stride, src, src_stride);
}
bool Gray16Rows(WAppColorInfo*, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride, bool) {
  // Needs no colour context, so grey succeeds even where `info` is null.
  for (std::int32_t r = 0; r < height; ++r) {
    ConvertRowGray16ToGray8(nullptr, static_cast<std::uint32_t>(width), dst + std::size_t(r) * dst_stride,
                            src + static_cast<std::ptrdiff_t>(r) * src_stride);
  }
  return true;
}

// Equal `type` and `into` mark a correction done in place; CorrectBand tests for exactly that. A
// row whose two types differ needs a working image of type `into`.
constexpr TypeCorrection kCorrections[] = {
    {kImageRgb24, kImageRgb24, RgbRows, true},        {kImageCmyk32, kImageRgb24, CorrectCmykRows, true},
    {kImageLab24, kImageRgb24, CorrectLabRows, true}, {kImageRgb48, kImageRgb24, Rgb48Rows, true},
    {kImageCmyk64, kImageRgb24, Cmyk64Rows, false},   {kImageGray16, kImageGray8, Gray16Rows, false},
};

}  // namespace

const TypeCorrection* FindCorrection(std::int32_t type) {
  for (const TypeCorrection& correction : kCorrections) {
    // Points into the constant table, so the caller neither frees it nor loses it later.
    if (correction.type == type) return &correction;
  }
  return nullptr;
}

bool CorrectBand(WAppColorInfo* info, _rimage* working, _rimage* band, std::int32_t width,
                 std::int32_t height, bool paletted) {
  std::uint8_t* src = RIPGetImageDataPtr(band, 0, 0);
  const auto src_stride = static_cast<std::int32_t>(RIPGetBytesPerLine(band));
  const TypeCorrection* correction = FindCorrection(RIPGetImageType(band));
  // Success, and decided before `working` is looked at, so that image may be null for types shown
  // as they are.
  if (correction == nullptr) return true;
  // Source and destination are the same rows here; `working` is not touched.
  if (correction->into == correction->type) {
    return correction->rows(info, width, height, src, src_stride, src, src_stride, paletted);
  }
  if (!working || !src) return false;
  std::uint8_t* dst = RIPGetImageDataPtr(working, 0, 0);
  const auto dst_stride = static_cast<std::int32_t>(RIPGetBytesPerLine(working));
  return correction->rows(info, width, height, dst, dst_stride, src, src_stride, paletted);
}

bool CorrectColorTable(WAppColorInfo* info, std::int32_t count, std::uint8_t* quads) {
  if (!info || count < 1) return false;
  // The table becomes one row of 3 bytes an entry: 5 entries need 15 bytes and get 16.
  const std::int32_t stride = Stride4(3 * std::int64_t{count});
  std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
  for (std::int32_t i = 0; i < count; ++i)
    std::memcpy(&row[3 * std::size_t(i)], quads + 4 * std::size_t(i), 3);
  // The correction runs on the copy, so a failure returns before any entry of `quads` has changed.
  if (!CorrectRgbRows(info, count, 1, row.data(), stride, row.data(), stride)) return false;
  for (std::int32_t i = 0; i < count; ++i)
    std::memcpy(quads + 4 * std::size_t(i), &row[3 * std::size_t(i)], 3);
  return true;
}

}  // namespace rip::display
