// Fill-mode records: how an area is filled, with up to 256 colours and their positions.
#include "core/fill_mode.h"

#include <algorithm>
#include <cstring>

#include "core/door.h"
#include "core/fill_kinds.h"
#include "platform/allocation.h"

namespace rip {
namespace {

constexpr std::uint32_t kDefaultMidpoint = 50;

CLR_COLORSPEC BlackRgb() {
  CLR_COLORSPEC black{};
  black.model = kColorModelRgb;
  black.format = kColorSpecFormat;
  return black;
}

// Callers test this before their first write, and ChangeFillMode dereferences the FindFillKind
// result on the strength of it. A count of exactly RIP_FILL_MAX_COLORS passes, as does 0.
bool Acceptable(const FillModeSettings& settings) {
  return settings.count <= RIP_FILL_MAX_COLORS && FindFillKind(settings.kind) != nullptr;
}

std::int32_t ClampPercent(std::int32_t value) { return std::clamp(value, -100, 100); }

// The index of an existing colour, checked as unsigned so that a negative one is refused.
bool HasColor(const FILLMODE* fill_mode, std::int32_t index) {
  // The limit is the record's current count, not the capacity of its arrays: with two colours,
  // index 2 is refused, and -1 turns into 4294967295 and is refused too.
  return fill_mode && static_cast<std::uint32_t>(index) < fill_mode->color_count;
}

// The colours, positions and tolerances are pointers into `fill_mode`, not copies, so the record
// must stay alive and unchanged while the settings are in use.
FillModeSettings SettingsOf(const FILLMODE& fill_mode) {
  FillModeSettings settings;
  settings.kind = fill_mode.kind;
  settings.steps = fill_mode.steps;
  settings.count = fill_mode.color_count;
  settings.colors = fill_mode.colors;
  settings.positions = fill_mode.positions;
  settings.lower_tolerance = &fill_mode.lower_tolerance;
  settings.upper_tolerance = &fill_mode.upper_tolerance;
  settings.angle = fill_mode.angle;
  settings.center_x_offset = fill_mode.center_x_offset;
  settings.center_y_offset = fill_mode.center_y_offset;
  settings.kind_value = fill_mode.kind_value;
  settings.image = fill_mode.image;
  settings.callback = fill_mode.callback;
  settings.connectivity = fill_mode.connectivity;
  return settings;
}

}  // namespace

// Refused settings leave the record untouched. Fields that the new kind does not read keep their
// former values: a linear fill changed to solid still carries its old angle. The midpoint is not
// part of the settings and survives every change.
bool ChangeFillMode(FILLMODE& fill_mode, const FillModeSettings& settings) {
  if (!Acceptable(settings)) return false;
  const FillKindFacts& facts = *FindFillKind(settings.kind);
  fill_mode.kind = settings.kind;
  if (facts.angle) fill_mode.angle = settings.angle;
  if (facts.kind_value) fill_mode.kind_value = settings.kind_value;
  if (facts.centre) {
    // An offset of 150 is stored as 100, and -250 as -100.
    fill_mode.center_x_offset = ClampPercent(settings.center_x_offset);
    fill_mode.center_y_offset = ClampPercent(settings.center_y_offset);
  }
  if (facts.image) fill_mode.image = settings.image;
  // A null tolerance means "keep the present one", which in a freshly initialised record is black.
  if (settings.lower_tolerance) fill_mode.lower_tolerance = *settings.lower_tolerance;
  if (settings.upper_tolerance) fill_mode.upper_tolerance = *settings.upper_tolerance;
  // Lowering the count does not wipe the entries above it. Going from five colours to two leaves
  // entries 2 to 4 in the arrays, but HasColor no longer admits them.
  fill_mode.color_count = settings.count;
  fill_mode.connectivity = settings.connectivity;
  fill_mode.steps = settings.steps;
  fill_mode.callback = settings.callback;
  // memmove: a duplicate or a change may pass a record's own arrays.
  if (settings.colors) {
    std::memmove(fill_mode.colors, settings.colors, settings.count * sizeof(CLR_COLORSPEC));
  } else {
    std::memset(fill_mode.colors, 0, settings.count * sizeof(CLR_COLORSPEC));
  }
  for (std::uint32_t i = 0; i < settings.count; ++i) {
    // Without given positions each colour's position is its own index, so three colours get 0, 1
    // and 2.
    fill_mode.positions[i] = settings.positions ? settings.positions[i] : i;
  }
  return true;
}

// The settings must not point into `fill_mode` itself, because the record is zeroed before they
// are read. The check comes ahead of the zeroing so that a refusal does not destroy the old
// contents.
bool InitFillMode(FILLMODE& fill_mode, const FillModeSettings& settings) {
  if (!Acceptable(settings)) return false;
  std::memset(&fill_mode, 0, sizeof(fill_mode));
  fill_mode.lower_tolerance = fill_mode.upper_tolerance = BlackRgb();
  fill_mode.midpoint = kDefaultMidpoint;
  // Runs last, so that the given tolerances replace the black defaults and omitted ones leave them
  // standing.
  return ChangeFillMode(fill_mode, settings);
}

// Answers null both for refused settings and for exhausted memory. The image is stored as a bare
// pointer, so it has to outlive its use through the record.
FILLMODE* CreateFillMode(const FillModeSettings& settings) {
  if (!Acceptable(settings)) return nullptr;
  auto* fill_mode = static_cast<FILLMODE*>(Malloc(sizeof(FILLMODE)));
  // The result can be ignored: the same settings have just passed the same check.
  if (fill_mode) InitFillMode(*fill_mode, settings);
  return fill_mode;
}

}  // namespace rip

namespace {

rip::FillModeSettings Settings(FILLKIND kind, uint32_t steps, uint32_t count, const CLR_COLORSPEC* colors,
                               const uint32_t* positions, const CLR_COLORSPEC* lower_tolerance,
                               const CLR_COLORSPEC* upper_tolerance, int32_t angle, int32_t center_x_offset,
                               int32_t center_y_offset, uint32_t kind_value, _rimage* image,
                               RIPFillImageFn callback, FILLCONNECTIVITY connectivity) {
  // Values meet fields by position, so this list must follow the field order of FillModeSettings;
  // swapping two of the same type, such as the centre offsets, would still compile.
  return {kind,  steps,           count,           colors,     positions, lower_tolerance, upper_tolerance,
          angle, center_x_offset, center_y_offset, kind_value, image,     callback,        connectivity};
}

}  // namespace

extern "C" RIP_API FILLMODE* RIPCreateFillMode(FILLKIND kind, uint32_t steps, uint32_t count,
                                               const CLR_COLORSPEC* colors, const uint32_t* positions,
                                               const CLR_COLORSPEC* lower_tolerance,
                                               const CLR_COLORSPEC* upper_tolerance, int32_t angle,
                                               int32_t center_x_offset, int32_t center_y_offset,
                                               uint32_t kind_value, _rimage* image, RIPFillImageFn callback,
                                               FILLCONNECTIVITY connectivity) {
  return rip::Door<FILLMODE*>(nullptr, [&] {
    return rip::CreateFillMode(Settings(kind, steps, count, colors, positions, lower_tolerance,
                                        upper_tolerance, angle, center_x_offset, center_y_offset, kind_value,
                                        image, callback, connectivity));
  });
}

extern "C" RIP_API int32_t RIPChangeFillMode(FILLMODE* fill_mode, FILLKIND kind, uint32_t steps,
                                             uint32_t count, const CLR_COLORSPEC* colors,
                                             const uint32_t* positions, const CLR_COLORSPEC* lower_tolerance,
                                             const CLR_COLORSPEC* upper_tolerance, int32_t angle,
                                             int32_t center_x_offset, int32_t center_y_offset,
                                             uint32_t kind_value, _rimage* image, RIPFillImageFn callback,
                                             FILLCONNECTIVITY connectivity) {
  // The answer 0 covers a null record, an unknown kind, too many colours and a stopped library
  // alike.
  return rip::Door<int32_t>(0, [&] {
    if (!fill_mode) return 0;
    return rip::ChangeFillMode(*fill_mode, Settings(kind, steps, count, colors, positions, lower_tolerance,
                                                    upper_tolerance, angle, center_x_offset, center_y_offset,
                                                    kind_value, image, callback, connectivity))
               ? 1
               : 0;
  });
}

extern "C" RIP_API FILLMODE* RIPDuplicateFillMode(const FILLMODE* fill_mode) {
  return rip::Door<FILLMODE*>(nullptr, [&]() -> FILLMODE* {
    if (!fill_mode) return nullptr;
    // The whole-record copy below also carries the midpoint, which creation would reset to 50, and
    // values left over from an earlier kind. Both records then point to the same image.
    FILLMODE* copy = rip::CreateFillMode(rip::SettingsOf(*fill_mode));
    if (!copy) return nullptr;
    // Creation sets only what the record's kind reads; the rest is copied as it stands.
    *copy = *fill_mode;
    return copy;
  });
}

extern "C" RIP_API int32_t RIPDestroyFillMode(FILLMODE* fill_mode) {
  // The failure answer is 1 as well, so the result does not tell whether a record was freed. Only
  // the record goes; its image is left alone.
  return rip::Door<int32_t>(1, [&] {
    rip::Free(fill_mode);
    return 1;
  });
}

// Works on the record alone and does not pass through the door, so it answers whether or not the
// library runs; the accessors below do the same.
extern "C" RIP_API void RIPSetFillColor(CLR_COLORSPEC* old_out, FILLMODE* fill_mode,
                                        const CLR_COLORSPEC* color, int32_t index) {
  if (color && rip::HasColor(fill_mode, index)) {
    CLR_COLORSPEC& entry = fill_mode->colors[index];
    // The old colour is written out before the new one is read, so `old_out` and `color` must be
    // separate objects.
    if (old_out) *old_out = entry;
    entry = *color;
    return;
  }
  if (!old_out) return;
  // A model of kColorModelNone tells the caller that no colour was replaced.
  old_out->model = kColorModelNone;
  old_out->format = kColorSpecFormat;
  old_out->reserved = 0;
  old_out->rgb48_blue = 0;
}

extern "C" RIP_API void RIPGetFillColor(CLR_COLORSPEC* out, const FILLMODE* fill_mode, int32_t index) {
  // On refusal `out` keeps what it held, unlike the old colour of RIPSetFillColor, so a caller who
  // needs to notice must preset it.
  if (out && rip::HasColor(fill_mode, index)) *out = fill_mode->colors[index];
}

extern "C" RIP_API int32_t RIPGetFillColorPos(const FILLMODE* fill_mode, int32_t index) {
  // Positions are stored unsigned but answered signed; they must stay below 2147483648 for -1 to
  // mean only a refused index.
  return rip::HasColor(fill_mode, index) ? static_cast<int32_t>(fill_mode->positions[index]) : -1;
}

extern "C" RIP_API int32_t RIPSetFillColorPos(FILLMODE* fill_mode, uint32_t position, int32_t index) {
  if (!rip::HasColor(fill_mode, index)) return -1;
  const uint32_t previous = fill_mode->positions[index];
  // The position is stored as given, with no comparison against its neighbours; keeping them in
  // order is up to the caller.
  fill_mode->positions[index] = position;
  return static_cast<int32_t>(previous);
}

extern "C" RIP_API int32_t RIPSetFillMidpoint(FILLMODE* fill_mode, int32_t percent) {
  // A null record answers the same value that a new record starts with, kDefaultMidpoint.
  if (!fill_mode) return 50;
  const uint32_t previous = fill_mode->midpoint;
  // Clamping comes before the unsigned cast, so -5 becomes 0 instead of a huge number, and 130
  // becomes 100.
  fill_mode->midpoint = static_cast<uint32_t>(std::clamp(percent, 0, 100));
  return static_cast<int32_t>(previous);
}
