// The byte loops compiled for AVX2. Only plain data leaves this unit: its table points at
// functions of internal linkage, chosen at run time when the processor has AVX2.
#include "color/byte_rows.h"
#include "color/simd/byte_row_lanes.h"

namespace rip {
namespace {

template <bool kStreamed>
constexpr ByteRowTable Avx2ByteRows(const ByteRowTable* streamed, void (*order_stores)() noexcept) {
  return {
      .rgb24_to_gray8 = Rgb24ToGray8Lanes<kStreamed>,
      .gray8_to_rgb24 = Gray8ToRgb24Lanes<kStreamed>,
      .widen_bytes = WidenBytesLanes<kStreamed>,
      .high_bytes = HighBytesLanes<kStreamed>,
      .rgb24_to_gray16 = Rgb24ToGray16Lanes<kStreamed>,
      .rgb48_to_gray8 = Rgb48ToGray8Lanes<kStreamed>,
      .rgb48_to_gray16 = Rgb48ToGray16Lanes<kStreamed>,
      .gray8_to_rgb48 = Gray8ToRgb48Lanes<kStreamed>,
      .gray16_to_rgb48 = Gray16ToRgb48Lanes<kStreamed>,
      .threshold_bytes = ThresholdBytesLanes,
      .streamed = streamed,
      .order_stores = order_stores,
  };
}

constinit const ByteRowTable kAvx2StreamedByteRows =
    Avx2ByteRows<true>(&kAvx2StreamedByteRows, OrderStreamedStores);

}  // namespace

constinit const ByteRowTable kAvx2ByteRows = Avx2ByteRows<false>(&kAvx2StreamedByteRows, nullptr);

}  // namespace rip
