// Converters composed of two converters through an intermediate buffer of the whole piece: the
// fixed stage pairs (grey, 16-bit and 64-bit sources into Lab and CMYK and back through RGB).
#pragma once

#include <cstdint>

#include "color/converter_args.h"

namespace rip {

// Runs `first` from the source into a buffer of `intermediate_bytes` a pixel and `second` from
// it into the destination, each stage's progress filling half of the caller's range. The
// render state's progress is the caller's again on every way out.
bool ConvertTwoStage(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                     std::int32_t src_stride, std::int32_t width, std::int32_t height, PlainConverter first,
                     PlainConverter second, std::int32_t intermediate_bytes);

#define RIP_PLAIN_CONVERTER(name)                                                             \
  bool name(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src, \
            std::int32_t src_stride, std::int32_t width, std::int32_t height)
RIP_PLAIN_CONVERTER(ConvertGrayToLab);
RIP_PLAIN_CONVERTER(ConvertGrayToCmyk);
RIP_PLAIN_CONVERTER(ConvertGrayToCmyk64);
RIP_PLAIN_CONVERTER(ConvertGray16ToLab);
RIP_PLAIN_CONVERTER(ConvertGray16ToCmyk);
RIP_PLAIN_CONVERTER(ConvertGray16ToCmyk64);
RIP_PLAIN_CONVERTER(ConvertRgbToCmyk64);
RIP_PLAIN_CONVERTER(ConvertLabToGray16);
RIP_PLAIN_CONVERTER(ConvertLabToRgb48);
RIP_PLAIN_CONVERTER(ConvertLabToCmyk64);
RIP_PLAIN_CONVERTER(ConvertCmykToGray);
RIP_PLAIN_CONVERTER(ConvertCmykToGray16);
RIP_PLAIN_CONVERTER(ConvertCmykToRgb48);
RIP_PLAIN_CONVERTER(ConvertRgb48ToLab);
RIP_PLAIN_CONVERTER(ConvertRgb48ToCmyk);
RIP_PLAIN_CONVERTER(ConvertRgb48ToCmyk64);
RIP_PLAIN_CONVERTER(ConvertCmyk64ToGray);
RIP_PLAIN_CONVERTER(ConvertCmyk64ToGray16);
RIP_PLAIN_CONVERTER(ConvertCmyk64ToRgb);
RIP_PLAIN_CONVERTER(ConvertCmyk64ToLab);
RIP_PLAIN_CONVERTER(ConvertCmyk64ToRgb48);
#undef RIP_PLAIN_CONVERTER

}  // namespace rip
