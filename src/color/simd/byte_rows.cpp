// The plain byte loops as a table: the path of the single values and of the baseline processor.
#include "color/byte_rows.h"

#include "color/row_converters.h"

namespace rip {

constinit const ByteRowTable kPlainByteRows = {plain::Rgb24ToGray8, plain::Gray8ToRgb24, plain::WidenBytes,
                                               plain::HighBytes,    &kPlainByteRows,     nullptr};

}  // namespace rip
