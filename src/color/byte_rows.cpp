// The plain byte loops as a table, and the choice between the paths.
#include "color/byte_rows.h"

#include "color/row_converters.h"

namespace rip {
namespace {

constexpr ByteRowTable kPlainByteRows = {plain::Rgb24ToGray8, plain::Gray8ToRgb24, plain::WidenBytes,
                                         plain::HighBytes};

}  // namespace

const ByteRowTable& ByteRowsFor(SimdLevel level) noexcept {
  return level == SimdLevel::kAvx2 ? kAvx2ByteRows : kPlainByteRows;
}

const ByteRowTable& ActiveByteRows() noexcept { return ByteRowsFor(ActiveSimdLevel()); }

}  // namespace rip
