#include "convert/through_buffer.h"

#include "color/channel_converters.h"
#include "color/color_managed.h"
#include "color/converter_frame.h"
#include "convert/bw_sources.h"
#include "convert/float_converters.h"
#include "convert/two_stage.h"

namespace rip {
namespace {

// Runs `first(buffer, stride)` into an intermediate of `bytes` a pixel, then `second(buffer,
// stride)` from it; with `units`, one progress unit after each stage.
template <class First, class Second>
bool ThroughBuffer(_tag_RS* rs, std::int32_t width, std::int32_t height, std::int32_t bytes, bool units,
                   First first, Second second) {
  const std::int32_t stride = IntermediateStride(width, bytes);
  const MallocPtr<std::uint8_t> buffer = AllocateIntermediate(stride, height);
  if (!buffer) return false;
  RowProgress progress(units ? rs : nullptr, 2);
  return first(buffer.get(), stride) && progress.Advance() && second(buffer.get(), stride) &&
         progress.Advance();
}

template <class Second>
bool PlainThenOn(_tag_RS* rs, PlainConverter first, std::int32_t bytes, bool units, const std::uint8_t* src,
                 std::int32_t src_stride, std::int32_t width, std::int32_t height, Second second) {
  return ThroughBuffer(
      rs, width, height, bytes, units,
      [&](std::uint8_t* buffer, std::int32_t stride) {
        return first(rs, buffer, stride, src, src_stride, width, height);
      },
      second);
}

}  // namespace

#define RIP_TO_BITS_VIA(name, first, bytes, second)                                                          \
  bool name(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, std::int32_t dst_x, std::int32_t dst_y, \
            const std::uint8_t* src, std::int32_t src_stride, std::int32_t width, std::int32_t height) {     \
    return PlainThenOn(rs, first, bytes, true, src, src_stride, width, height,                               \
                       [&](const std::uint8_t* buffer, std::int32_t stride) {                                \
                         return second(rs, dst, dst_stride, dst_x, dst_y, buffer, stride, width, height);    \
                       });                                                                                   \
  }
RIP_TO_BITS_VIA(ConvertGray16ToBW, ConvertGray16ToGray8, 1, ConvertGrayToBW)
RIP_TO_BITS_VIA(ConvertLabToBW, ConvertLabToRgb, 3, ConvertRgbToBW)
RIP_TO_BITS_VIA(ConvertCmykToBW, ConvertCmykToRgb, 3, ConvertRgbToBW)
RIP_TO_BITS_VIA(ConvertRgb48ToBW, ConvertRgb48ToRgb24, 3, ConvertRgbToBW)
RIP_TO_BITS_VIA(ConvertCmyk64ToBW, ConvertCmyk64ToRgb, 3, ConvertRgbToBW)
#undef RIP_TO_BITS_VIA

#define RIP_TO_PALETTED_VIA(name, first, units)                                                              \
  bool name(_tag_RS* rs, _rimage* dst_image, std::uint8_t* dst, std::int32_t dst_stride, std::int32_t dst_x, \
            std::int32_t dst_y, std::int32_t dst_bit_offset, const std::uint8_t* src,                        \
            std::int32_t src_stride, std::int32_t width, std::int32_t height) {                              \
    return PlainThenOn(rs, first, 3, units, src, src_stride, width, height,                                  \
                       [&](const std::uint8_t* buffer, std::int32_t stride) {                                \
                         return ConvertRgbToPaletted(rs, dst_image, dst, dst_stride, dst_x, dst_y,           \
                                                     dst_bit_offset, buffer, stride, width, height);         \
                       });                                                                                   \
  }
RIP_TO_PALETTED_VIA(ConvertLabToPaletted, ConvertLabToRgb, true)
RIP_TO_PALETTED_VIA(ConvertCmykToPaletted, ConvertCmykToRgb, true)
RIP_TO_PALETTED_VIA(ConvertCmyk64ToPaletted, ConvertCmyk64ToRgb, true)
RIP_TO_PALETTED_VIA(ConvertRgb48ToPaletted, ConvertRgb48ToRgb24, false)
#undef RIP_TO_PALETTED_VIA

bool ConvertBWToPaletted(_tag_RS* rs, _rimage* dst_image, std::uint8_t* dst, std::int32_t dst_stride,
                         std::int32_t dst_x, std::int32_t dst_y, std::int32_t dst_bit_offset,
                         const std::uint8_t* src, std::int32_t src_stride, std::int32_t src_bit_offset,
                         std::int32_t width, std::int32_t height) {
  return ThroughBuffer(
      rs, width, height, 3, true,
      [&](std::uint8_t* buffer, std::int32_t stride) {
        return ConvertBWToRgb(rs, buffer, stride, src, src_stride, src_bit_offset, width, height);
      },
      [&](const std::uint8_t* buffer, std::int32_t stride) {
        return ConvertRgbToPaletted(rs, dst_image, dst, dst_stride, dst_x, dst_y, dst_bit_offset, buffer,
                                    stride, width, height);
      });
}

bool ConvertCmykToFloat(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                        std::int32_t src_stride, std::int32_t width, std::int32_t height, float lower,
                        float upper) {
  return PlainThenOn(rs, ConvertCmykToRgb, 3, true, src, src_stride, width, height,
                     [&](const std::uint8_t* buffer, std::int32_t stride) {
                       return ConvertRgbToFloat(rs, dst, dst_stride, buffer, stride, width, height, lower,
                                                upper);
                     });
}

}  // namespace rip
