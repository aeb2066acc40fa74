// The hit test of a Coons patch mesh: the subdivision run against a small rectangle around the
// point, patch by patch from the last drawn, keeping the best triangle instead of painting.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/door.h"
#include "raster/coons/coons_stream.h"
#include "raster/coons/coons_subdivision.h"
#include "rip/coons.h"

namespace rip {
namespace {

std::int32_t ClampToInt32(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
}

// The patch whose own points begin at `own`; a patch that shares an edge finds the shared
// points in the patch before's last ones, just before its own.
CoonsPatch PatchAt(const POINT* own, std::uint8_t flag) {
  CoonsPatch patch{};
  const auto at = [](const POINT& p) { return DPOINT{double(p.x), double(p.y)}; };
  if (flag == kCoonsPatchOwnEdges) {
    for (int i = 0; i < kOwnPatchPoints; ++i) patch.points[i] = at(own[i]);
  } else {
    for (int i = 0; i < 4; ++i) patch.points[i] = at(own[-3 - i]);
    for (int i = 0; i < kSharedPatchPoints; ++i) patch.points[4 + i] = at(own[i]);
  }
  patch.points[12] = patch.points[0];
  patch.params[0] = {0.0, 1.0};
  patch.params[1] = {0.0, 0.0};
  patch.params[2] = {1.0, 0.0};
  patch.params[3] = {1.0, 1.0};
  return patch;
}

bool HitTest(double& u, double& v, std::int32_t& index, const POINT& point, const SIZE& size,
             const POINT* points, const std::uint8_t* flags) {
  if (points == nullptr || flags == nullptr) return false;
  const RRECT target{
      ClampToInt32(std::int64_t(point.x) - size.cx / 2), ClampToInt32(std::int64_t(point.y) + size.cy / 2),
      ClampToInt32(std::int64_t(point.x) + size.cx / 2), ClampToInt32(std::int64_t(point.y) - size.cy / 2)};
  if (RIPIsRRectEmpty(&target)) return false;
  CoonsStreamShape shape;
  if (!ScanCoonsStream(flags, shape) || shape.patches == 0) return false;
  for (std::int64_t i = 0; i < shape.points; ++i) {
    if (!IsCoonsCoordinate(points[i].x) || !IsCoonsCoordinate(points[i].y)) return false;
  }
  WCoonsSubdivider context;
  std::int64_t end = shape.points;
  for (std::int64_t i = shape.patches - 1; i >= 0; --i) {
    const std::uint8_t flag = flags[i];
    const std::int64_t start = end - (flag == kCoonsPatchOwnEdges ? kOwnPatchPoints : kSharedPatchPoints);
    if (!SubdivideCoonsPatch(context, PatchAt(points + start, flag), target, CoonsMode::kHitTest, nullptr)) {
      return false;
    }
    const PatchParam hit = GetHitParameters(context);
    if (hit.u >= 0.0) {
      u = hit.u;
      v = hit.v;
      index = std::int32_t(i);
      return true;
    }
    end = start;
  }
  return true;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPCoonsPatchHitTest(double* u, double* v, int32_t* patch, const POINT* point,
                                                const SIZE* size, const POINT* points, const uint8_t* flags) {
  if (!rip::LibraryRunning()) return 0;
  if (u != nullptr) *u = -1.0;
  if (v != nullptr) *v = -1.0;
  if (patch != nullptr) *patch = -1;
  if (u == nullptr || v == nullptr || patch == nullptr || point == nullptr || size == nullptr) return 0;
  return rip::Door(0, [&]() -> int32_t {
    double hit_u = -1.0, hit_v = -1.0;
    std::int32_t index = -1;
    if (!rip::HitTest(hit_u, hit_v, index, *point, *size, points, flags)) return 0;
    *u = hit_u;
    *v = hit_v;
    *patch = index;
    return 1;
  });
}
