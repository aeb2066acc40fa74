// The settings of a render state: their defaults and their accessors.
#include "core/render_state.h"

#include "core/fill_mode.h"
#include "core/mapping.h"
#include "core/rgb_spec.h"
#include "rip/fill.h"
#include "rip/rop.h"

namespace rip {
namespace {

constexpr std::uint8_t kOpaque = 255;
constexpr std::uint32_t kFullDither = 100;

// A fill mode that fills nothing, with one colour ready for a solid fill. A reused render
// state's colour is red, a new one's green; hosts have seen both, so both stay.
FillModeSettings DefaultFill(const CLR_COLORSPEC& first, const CLR_COLORSPEC& black) {
  // The returned settings keep a pointer to this value, so it has to outlive the call; a plain
  // local would leave that pointer dangling.
  static const std::uint32_t kFirstPosition = 0;
  FillModeSettings settings;
  settings.kind = kFillKindNone;
  settings.steps = 1;
  settings.count = 1;
  // The colours are borrowed, not copied here. SetRenderStateDefaults passes a temporary for
  // `first`, which lives until the end of the full expression, so the settings must be used up
  // within that expression.
  settings.colors = &first;
  settings.positions = &kFirstPosition;
  settings.lower_tolerance = &black;
  settings.upper_tolerance = &black;
  return settings;
}

bool KnownRenderType(RENDERTYPE type) {
  return type >= kRenderTypeThreshold && type <= kRenderTypeSubdivision;
}
bool KnownStretchMode(STRETCHMODE mode) { return mode >= kStretchNearest && mode <= kStretchCubic; }

// Without `color` this only reads the current value; without `old_out` it only writes. The old
// value is saved before the new one replaces it.
void SetColor(CLR_COLORSPEC* old_out, CLR_COLORSPEC* current, const CLR_COLORSPEC* color) {
  if (!current) {
    // With no render state the given colour itself comes back as the old one.
    if (old_out && color) *old_out = *color;
    return;
  }
  if (old_out) *old_out = *current;
  if (color) *current = *color;
}

}  // namespace

std::uint32_t GetDitherIntensity(const _tag_RS* rs) { return rs ? rs->dither_intensity : kFullDither; }

void SetRenderStateDefaults(_tag_RS& rs, bool reused) {
  RIPSetMapMode(&rs, 1, 1, 1, 1);
  rs.logical_origin = {0, 0};
  rs.device_origin = {0, 0};
  rs.current_position = {0, 0};
  // RgbSpec takes blue, green, red: this is a blue of strength 200, and the outline colour below
  // is yellow.
  rs.background_color = RgbSpec(200, 0, 0);
  rs.outline_color = RgbSpec(0, 255, 255);
  rs.rop = kRopCopy;
  rs.opacity = kOpaque;
  rs.antialias_mode = kAntialiasNone;
  // The brush pointers are dropped without a release: PutInPool has already released those of a
  // pooled record, and a new record comes zeroed from Calloc.
  rs.effect_brush = nullptr;
  rs.soft_brush = nullptr;

  const CLR_COLORSPEC black = RgbSpec(0, 0, 0);
  // A pooled record can lack a fill mode, for example after RIPSetFillMode stored null; it then
  // gets a new one, as a fresh record does.
  if (reused && rs.fill_mode) {
    InitFillMode(*rs.fill_mode, DefaultFill(RgbSpec(0, 0, 255), black));
  } else {
    rs.fill_mode = CreateFillMode(DefaultFill(RgbSpec(0, 255, 0), black));
  }

  rs.stretch_mode = kStretchNearest;
  rs.run_scan = 1;
  rs.cmyk_to_rgb_mode = kCmykToRgbTransform;
  rs.render_type = kRenderTypeOrdered;
  rs.progress = nullptr;
  rs.progress_data = nullptr;
  rs.dither_intensity = kFullDither;
  rs.color_info = nullptr;
}

}  // namespace rip

extern "C" RIP_API void RIPSetAppColorInfo(_tag_RS* rs, WAppColorInfo* color_info) {
  if (rs) rs->color_info = color_info;
}

extern "C" RIP_API WAppColorInfo* RIPGetAppColorInfo(const _tag_RS* rs) {
  return rs ? rs->color_info : nullptr;
}

extern "C" RIP_API SOFTBRUSH* RIPSetSoftBrush(_tag_RS* rs, SOFTBRUSH* brush) {
  if (!rs) return nullptr;
  SOFTBRUSH* previous = rs->soft_brush;
  rs->soft_brush = brush;
  return previous;
}

extern "C" RIP_API SOFTBRUSH* RIPGetSoftBrush(const _tag_RS* rs) { return rs ? rs->soft_brush : nullptr; }

// The replaced fill mode is handed back undestroyed. The stored one is destroyed with the render
// state or, if that is pooled, stays with it and is re-initialised by the next creation, so the
// caller must not go on using it after RIPDestroyRS.
extern "C" RIP_API FILLMODE* RIPSetFillMode(_tag_RS* rs, FILLMODE* fill_mode) {
  if (!rs) return nullptr;
  FILLMODE* previous = rs->fill_mode;
  rs->fill_mode = fill_mode;
  return previous;
}

extern "C" RIP_API FILLMODE* RIPGetFillMode(const _tag_RS* rs) { return rs ? rs->fill_mode : nullptr; }

extern "C" RIP_API void RIPSetBackgroundClr(CLR_COLORSPEC* old_out, _tag_RS* rs, const CLR_COLORSPEC* color) {
  rip::SetColor(old_out, rs ? &rs->background_color : nullptr, color);
}

extern "C" RIP_API void RIPSetOutlineClr(CLR_COLORSPEC* old_out, _tag_RS* rs, const CLR_COLORSPEC* color) {
  rip::SetColor(old_out, rs ? &rs->outline_color : nullptr, color);
}

extern "C" RIP_API void RIPGetBackgroundClr(CLR_COLORSPEC* out, const _tag_RS* rs) {
  if (out && rs) *out = rs->background_color;
}

extern "C" RIP_API void RIPGetOutlineClr(CLR_COLORSPEC* out, const _tag_RS* rs) {
  if (out && rs) *out = rs->outline_color;
}

extern "C" RIP_API uint8_t RIPSetOpacity(_tag_RS* rs, uint8_t opacity) {
  if (!rs) return rip::kOpaque;
  const auto previous = static_cast<uint8_t>(rs->opacity);
  rs->opacity = opacity;
  return previous;
}

extern "C" RIP_API uint8_t RIPGetOpacity(const _tag_RS* rs) {
  return rs ? static_cast<uint8_t>(rs->opacity) : rip::kOpaque;
}

// Transparency is held as its complement in the opacity field: 55 stores opacity 200, and if the
// state was opaque before, the answer is 255 - 255 = 0.
extern "C" RIP_API uint8_t RIPSetTransparency(_tag_RS* rs, uint8_t transparency) {
  if (!rs) return 0;
  return static_cast<uint8_t>(rip::kOpaque -
                              RIPSetOpacity(rs, static_cast<uint8_t>(rip::kOpaque - transparency)));
}

extern "C" RIP_API uint8_t RIPGetTransparency(const _tag_RS* rs) {
  return rs ? static_cast<uint8_t>(rip::kOpaque - RIPGetOpacity(rs)) : 0;
}

extern "C" RIP_API uint32_t RIPSetROP(_tag_RS* rs, uint32_t code) {
  // The high 16 bits are dropped before the range check, so they cannot cause a refusal. kRopNone
  // itself passes and is stored, so an answer of kRopNone means either a refusal or that previous
  // value.
  const uint32_t kept = code & 0xFFFF;
  if (!rs || kept > kRopNone) return uint32_t{kRopNone};
  const uint32_t previous = rs->rop;
  rs->rop = kept;
  return previous;
}

extern "C" RIP_API uint32_t RIPGetROP(const _tag_RS* rs) { return rs ? rs->rop : uint32_t{kRopNone}; }

extern "C" RIP_API STRETCHMODE RIPSetStretchMode(_tag_RS* rs, STRETCHMODE mode) {
  if (!rs || !rip::KnownStretchMode(mode)) return STRETCHMODE{};
  const STRETCHMODE previous = rs->stretch_mode;
  rs->stretch_mode = mode;
  return previous;
}

extern "C" RIP_API STRETCHMODE RIPGetStretchMode(const _tag_RS* rs) {
  return rs ? rs->stretch_mode : STRETCHMODE{};
}

extern "C" RIP_API int32_t RIPSetRenderType(_tag_RS* rs, RENDERTYPE type) {
  // A refusal changes nothing and answers -1, where RIPSetStretchMode answers the zero value of
  // its enum.
  if (!rs || !rip::KnownRenderType(type)) return -1;
  const RENDERTYPE previous = rs->render_type;
  rs->render_type = type;
  return static_cast<int32_t>(previous);
}

extern "C" RIP_API uint32_t RIPSetDitherIntensity(_tag_RS* rs, uint32_t percent) {
  if (!rs) return rip::kFullDither;
  const uint32_t previous = rs->dither_intensity;
  rs->dither_intensity = percent;
  return previous;
}

extern "C" RIP_API int32_t RIPSetCurrentPosition(_tag_RS* rs, const POINT* logical_point) {
  if (!rs || !logical_point) return 0;
  // The point is kept in device units, converted by the mapping in force now. After a change of
  // mapping, RIPGetCurrentPosition may answer other logical coordinates for it.
  rs->current_position = rip::LogToDev(*rs, *logical_point);
  return 1;
}

extern "C" RIP_API void RIPGetCurrentPosition(POINT* logical_out, const _tag_RS* rs) {
  if (logical_out && rs) *logical_out = rip::DevToLog(*rs, rs->current_position);
}
