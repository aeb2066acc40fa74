// Colour correction of what goes to a device: RGB, Lab and CMYK rows into the device's RGB
// through the host's colour context, and the colour tables of the bitmaps sent to it.
#pragma once

#include <cstdint>

#include "rip/color_info.h"
#include "rip/image.h"

namespace rip::display {

// 0 without an active display transform, else the context's transform kind.
std::int32_t TransformKind(WAppColorInfo& info);

// Row blocks, rows stored bottom first; the same address and stride on both sides is in place.
// Each answers false without a context, for a transform kind other than 0 or 1 where it asks
// for the kind, or when the context fails.
bool CorrectRgbRows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                    std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride);
bool CorrectLabRows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                    std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride, bool paletted);
bool CorrectCmykRows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                     std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                     bool paletted);
bool CorrectRgb48Rows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                      std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride);
bool CorrectCmyk64Rows(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
                       std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride);

// How the display corrects one source type: its rows into rows of `into` (RGB, or 8-bit grey for
// 16-bit grey), `paletted` saying whether the device takes indices. RGB is corrected in place.
struct TypeCorrection {
  IMAGETYPE type;
  IMAGETYPE into;
  bool (*rows)(WAppColorInfo* info, std::int32_t width, std::int32_t height, std::uint8_t* dst,
               std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride, bool paletted);
  bool in_images;  // whether display-format images are corrected from it too
};

// The correction of a type, or null for a type the display shows as it is.
const TypeCorrection* FindCorrection(std::int32_t type);

// Corrects a band of `band`'s type (RGB in place; CMYK, Lab, 48-bit RGB and four 16-bit
// channels into the RGB `working`; 16-bit grey into the 8-bit grey `working`). Other types are
// left as they are and answer true.
bool CorrectBand(WAppColorInfo* info, _rimage* working, _rimage* band, std::int32_t width,
                 std::int32_t height, bool paletted);

// Corrects `count` entries of blue, green, red and a fourth byte (kept); nothing is written back
// when the correction fails.
bool CorrectColorTable(WAppColorInfo* info, std::int32_t count, std::uint8_t* quads);

}  // namespace rip::display
