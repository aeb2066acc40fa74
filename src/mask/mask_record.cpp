// The mask record's own exports: destroying, duplicating and inverting a mask.
#include "core/door.h"
#include "core/rle_runs.h"
#include "mask/rle_encode.h"
#include "platform/allocation.h"
#include "rip/mask.h"

// A null mask counts as destroyed. The runs go first, as their pointer lives in the record.
extern "C" RIP_API int32_t RIPDestroyMask(RMASK* mask) {
  return rip::Door<int32_t>(1, [&] {
    if (mask) {
      rip::FreeRLEMask(mask->data);
      rip::Free(mask);
    }
    return 1;
  });
}

extern "C" RIP_API RMASK* RIPDuplicateMask(const RMASK* mask) {
  return rip::Door<RMASK*>(nullptr, [&]() -> RMASK* {
    if (!mask) return nullptr;
    RMASK* copy = rip::AllocMask(mask->width, mask->height);
    if (!copy) return nullptr;
    // The runs are copied, so either mask can be changed or destroyed alone; a mask without data
    // yields a copy without data.
    if (mask->data && !(copy->data = rip::CopyRLEMask(*mask->data))) {
      rip::Free(copy);
      return nullptr;
    }
    return copy;
  });
}

extern "C" RIP_API int32_t RIPInvertMask(RMASK* mask) {
  return rip::Door<int32_t>(0, [&] {
    if (!mask || !mask->data || mask->data->kind != kRleMaskBits || mask->data->rows < 1 ||
        !mask->data->row_data)
      return 0;
    for (int32_t y = 0; y < mask->data->rows; ++y) {
      RLEROW& row = mask->data->row_data[y];
      for (int32_t i = 0; i < row.count; ++i) {
        // Whatever isn't off turns off, so the kind test above must keep partial runs out. Lengths
        // stay, so nothing is allocated.
        row.runs[i].value = row.runs[i].value == kRleRunOff ? kRleRunOn : kRleRunOff;
      }
    }
    return 1;
  });
}
