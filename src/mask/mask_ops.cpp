// Making, clearing, testing and measuring masks.
#include "core/door.h"
#include "core/rle_runs.h"
#include "mask/rle_encode.h"
#include "platform/allocation.h"
#include "rip/mask.h"

namespace rip {
namespace {

RMASK* CreateMask(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  RMASK* mask = AllocMask(width, height);
  if (!mask) return nullptr;
  if (!ResetMaskData(*mask)) {
    Free(mask);
    return nullptr;
  }
  return mask;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API RMASK* RIPCreateMask(int32_t width, int32_t height) {
  return rip::Door<RMASK*>(nullptr, [&] { return rip::CreateMask(width, height); });
}

extern "C" RIP_API int32_t RIPClearMask(RMASK* mask) {
  return rip::Door<int32_t>(0, [&] { return mask && rip::ResetMaskData(*mask) ? 1 : 0; });
}

extern "C" RIP_API int32_t RIPIsMaskPixelON(const RMASK* mask, int32_t x, int32_t y) {
  return rip::Door<int32_t>(0, [&] {
    if (!mask || !mask->data || x < 0 || y < 0 || x >= mask->data->width || y >= mask->data->rows) return 0;
    return rip::IsRLEMaskPixelOn(mask->data, x, y) ? 1 : 0;
  });
}

extern "C" RIP_API int32_t RIPGetMaskBBox(RRECT* out, const RMASK* mask) {
  return rip::Door<int32_t>(0, [&] { return rip::GetMaskRecordBBox(out, mask) ? 1 : 0; });
}
