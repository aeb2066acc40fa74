// The plain byte loops as a table: the path of the single values and of the baseline processor.
#include "color/byte_rows.h"

#include "color/row_converters.h"

namespace rip {

constinit const ByteRowTable kPlainByteRows = {
    .rgb24_to_gray8 = plain::Rgb24ToGray8,
    .gray8_to_rgb24 = plain::Gray8ToRgb24,
    .widen_bytes = plain::WidenBytes,
    .high_bytes = plain::HighBytes,
    .rgb24_to_gray16 = plain::Rgb24ToGray16,
    .rgb48_to_gray8 = plain::Rgb48ToGray8,
    .rgb48_to_gray16 = plain::Rgb48ToGray16,
    .gray8_to_rgb48 = plain::Gray8ToRgb48,
    .gray16_to_rgb48 = plain::Gray16ToRgb48,
    .threshold_bytes = plain::ThresholdBytes,
    .streamed = &kPlainByteRows,
    .order_stores = nullptr,
};

}  // namespace rip
