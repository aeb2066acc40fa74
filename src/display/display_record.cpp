// The display record: creation from a device's capabilities, the render mode, the palettes
// that stand for a paletted device's colours, and the small settings of the record.
#include "display/display_record.h"

#include <cstring>
#include <vector>

#include "color/dither_render_mode.h"
#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "display/display_correction.h"
#include "platform/allocation.h"
#include "platform/device.h"
#include "rip/color_info.h"

namespace rip::display {
namespace {

CLR_COLORSPEC RgbSpec(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  CLR_COLORSPEC spec{};
  spec.model = kColorModelRgb;
  spec.format = kColorSpecFormat;
  // Component bytes run blue, green, red, which is also the order of the arguments.
  spec.components.bytes[0] = blue;
  spec.components.bytes[1] = green;
  spec.components.bytes[2] = red;
  return spec;
}

void SetBackground(_RDISPLAY& record, const CLR_COLORSPEC& color, WAppColorInfo* info) {
  CLR_COLORSPEC rgb = color;
  if (color.model != kColorModelRgb) {
    if (!info) info = GetDefaultAppColorInfo();
    // Without a context, or when the conversion fails, the record keeps the background it had.
    if (!info || !WClrConvert::ConvertToModel(&rgb, kColorModelRgb, &color, info)) return;
  }
  std::memcpy(record.background, rgb.components.bytes, 3);
}

// Frees the palettes the record owns and leaves it without any, both flags set.
void ReleasePalettes(_RDISPLAY& record) {
  // Palettes lent by a caller have their flag at 0 and are only dropped, never freed here. The
  // flags must be read before they are reset below.
  if (record.device_palette && record.device_palette_owned) DeleteDevicePalette(record.device_palette);
  if (record.palette && record.palette_owned) RIPDestroyPalette(record.palette);
  record.device_palette = nullptr;
  record.palette = nullptr;
  record.palette_owned = 1;
  record.device_palette_owned = 1;
}

// Makes the default palettes of a paletted record that has none.
bool MakeDefaultPalettes(_RDISPLAY& record, WAppColorInfo* info) {
  // A device palette already in place ends the work. Otherwise an existing library palette is used
  // as it stands, and only a missing one is made and corrected through `info`.
  if (!record.device_palette) {
    if (!record.palette) {
      record.palette = DefaultPalette(record, info);
      if (!record.palette) return false;
      record.palette_owned = 1;
    }
    record.device_palette = DevicePaletteOf(*record.palette);
    // On failure the library palette stays in the record, so a later call has only the device
    // palette left to make.
    if (!record.device_palette) return false;
    record.device_palette_owned = 1;
  }
  return true;
}

std::int32_t SetRenderMode(_RDISPLAY& record, std::int32_t mode) {
  if (mode < 1 || mode > 6) return 0;
  // Asking for the mode already set succeeds without building it again.
  if (record.dither_render_mode && record.dither_render_mode->mode == mode) return 1;
  // Kind 0 is a 1-bit device, 1 a paletted one of 4 or 8 bits, and 2 any other depth.
  const std::int32_t kind = record.depth == 1 ? 0 : (Paletted(record) ? 1 : 2);
  // Mode 6 is replaced by 1 on devices of kind 2: a 24-bit record asked for 6 gets 1, while an
  // 8-bit one gets 6.
  if (kind == 2 && mode == 6) mode = 1;
  // The new mode is made before the old one goes, so that a refused mode keeps the old.
  DITHERRENDERMODE* made = CreateDitherRenderMode(mode, record.palette, kind, 100);
  if (!made) return 0;
  DestroyDitherRenderMode(record.dither_render_mode);
  record.dither_render_mode = made;
  return 1;
}

std::int32_t RealizeInto(_RDISPLAY& record, HDC device, WAppColorInfo* info) {
  if (!Paletted(record)) return 0;
  if (!device) device = ScreenDevice();
  if (!device) return 0;
  if (!MakeDefaultPalettes(record, info)) return 0;
  // The record's palette is selected only long enough to be realized; the previous one is then put
  // back and realized again, so the device ends with the selection it came with.
  DEVICEPALETTE* previous = SelectPalette(*device, record.device_palette, false);
  // Taken before the restore below, since the second realization belongs to the previous palette
  // and its result is dropped.
  const std::int32_t realized = RealizePalette(*device);
  SelectPalette(*device, previous, true);
  RealizePalette(*device);
  return realized;
}

}  // namespace

DEVICEPALETTE* DevicePaletteOf(const RPALETTE& palette) {
  if (palette.count < 1) return nullptr;
  std::vector<DEVICEPALETTE::Entry> entries(static_cast<std::size_t>(palette.count));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RPALETTEENTRY& e = palette.entries[i];
    // The device's entries put red first, the library's blue first, so the fields are named here
    // and not copied as a block.
    entries[i] = {e.red, e.green, e.blue, 4};
  }
  return CreateDevicePalette(entries.data(), palette.count);
}

RPALETTE* DefaultPalette(const _RDISPLAY& record, WAppColorInfo* info) {
  // Held by a handle so that the early return below frees it; ownership leaves only through
  // release() at the end.
  PaletteHandle palette(RIPCreatePalette(record.depth == 4 ? kPaletteStandard16 : kPaletteDisplay, 0));
  if (!palette) return nullptr;
  if (info) {
    const std::int32_t count = palette->count;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(count) * 3);
    // Entries are three packed bytes, so the table serves as one row of pixels: 256 entries make a
    // row and a stride of 768 bytes.
    std::memcpy(row.data(), palette->entries, row.size());
    const auto stride = static_cast<std::int32_t>(row.size());
    // A failed correction gives no palette at all, not an uncorrected one.
    if (!CorrectRgbRows(info, count, 1, row.data(), stride, row.data(), stride)) return nullptr;
    std::memcpy(palette->entries, row.data(), row.size());
    // A lookup made with the palette was built from the uncorrected colours, so it is built again,
    // of the same kind, after the entries have changed.
    if (palette->lookup) {
      const PALETTELOOKUPKIND kind = palette->lookup_kind;
      RIPCreatePalLookup(palette.get(), kind);
    }
  }
  return palette.release();
}

}  // namespace rip::display

using namespace rip;
using namespace rip::display;

extern "C" {

RIP_API _RDISPLAY* RIPInitializeDisplayEx(HDC device) {
  return Door<_RDISPLAY*>(nullptr, [&]() -> _RDISPLAY* {
    // Zeroed memory matters: the null render mode, null device palette and cleared dither flag are
    // relied on by the calls below and are not set one by one.
    auto* record = static_cast<_RDISPLAY*>(Calloc(1, sizeof(_RDISPLAY)));
    if (!record) return nullptr;
    record->checkerboard_square = 8;
    record->channel_mask = kDisplayChannelsAll;
    record->palette_owned = 1;
    record->device_palette_owned = 1;
    const std::uint32_t face = SystemButtonFaceColor();
    // The system colour holds red in its lowest byte and blue in its third: 0xF0C8A0 splits into
    // blue 0xF0, green 0xC8 and red 0xA0. It is RGB already, so no colour context is needed.
    SetBackground(*record,
                  RgbSpec(static_cast<std::uint8_t>(face >> 16), static_cast<std::uint8_t>(face >> 8),
                          static_cast<std::uint8_t>(face)),
                  nullptr);
    record->checkerboard_first = RgbSpec(192, 192, 192);
    record->checkerboard_second = RgbSpec(255, 255, 255);
    // The device is only asked for its capabilities; the record keeps the numbers and no pointer
    // to it.
    RDEVICE* source = device ? device : ScreenDevice();
    if (!source) {
      Free(record);
      return nullptr;
    }
    record->horizontal_size = GetDeviceCaps(*source, DeviceCap::kWidth);
    record->vertical_size = GetDeviceCaps(*source, DeviceCap::kHeight);
    record->horizontal_resolution = GetDeviceCaps(*source, DeviceCap::kResolutionX);
    record->vertical_resolution = GetDeviceCaps(*source, DeviceCap::kResolutionY);
    record->bits_per_pixel = GetDeviceCaps(*source, DeviceCap::kBitsPerPixel);
    record->planes = GetDeviceCaps(*source, DeviceCap::kPlanes);
    record->depth = record->bits_per_pixel * record->planes;
    if (record->depth >= 15) {
      // Capped at 24 bits: a depth of 16 gives 65536 colours, 24 and 32 both give 16777216.
      // Without the cap, depth 32 would shift a 32-bit value by its full width, which is
      // undefined.
      record->color_count = 1u << (record->depth < 24 ? record->depth : 24);
    } else if (GetDeviceCaps(*source, DeviceCap::kRasterCaps) & kRasterCapsPalette) {
      // A palette device reports its own number of colours, which need not be two to the power of
      // its depth.
      record->color_count = static_cast<std::uint32_t>(GetDeviceCaps(*source, DeviceCap::kPaletteSize));
    } else {
      record->color_count = 1u << record->depth;
    }
    // Must come before SetRenderMode, which hands this palette to the new mode. The device palette
    // is left null here and is made on first need by MakeDefaultPalettes.
    record->palette = RIPCreatePalette(record->depth == 4 ? kPaletteStandard16 : kPaletteDisplay, 0);
    // Depths up to 8 start in mode 3, deeper ones in mode 1. Without a mode there is no record:
    // its palettes are released first, then the record itself.
    if (!SetRenderMode(*record, record->depth < 9 ? 3 : 1)) {
      ReleasePalettes(*record);
      Free(record);
      return nullptr;
    }
    return record;
  });
}

RIP_API _RDISPLAY* RIPInitializeDisplay(void) { return RIPInitializeDisplayEx(nullptr); }

RIP_API int32_t RIPShutdownDisplay(_RDISPLAY* record) {
  return Door<int32_t>(0, [&]() -> int32_t {
    if (!record) return 0;
    ReleasePalettes(*record);
    // Read before the mode and the record are freed, because the answer tells whether there was a
    // mode to destroy.
    const bool had_mode = record->dither_render_mode != nullptr;
    DestroyDitherRenderMode(record->dither_render_mode);
    Free(record);
    return had_mode ? 1 : 0;
  });
}

RIP_API int32_t RIPSetRenderMode(_RDISPLAY* record, int32_t mode) {
  return Door<int32_t>(0, [&] { return record ? SetRenderMode(*record, mode) : 0; });
}

RIP_API int32_t RIPGetDitherRenderMode(const DITHERRENDERMODE* mode) {
  return Door<int32_t>(0, [&] { return mode ? mode->mode : 0; });
}

RIP_API int32_t RIPGetRenderMode(const _RDISPLAY* record) {
  return Door<int32_t>(0, [&] { return record ? RIPGetDitherRenderMode(record->dither_render_mode) : 0; });
}

RIP_API void RIPSetCheckerboardColors(_RDISPLAY* record, const CLR_COLORSPEC* first,
                                      const CLR_COLORSPEC* second) {
  Door([&] {
    if (!record) return;
    // A null colour leaves the stored one alone, so either square can be changed by itself.
    if (first) record->checkerboard_first = *first;
    if (second) record->checkerboard_second = *second;
  });
}

RIP_API int32_t RIPSetWindowsDither(_RDISPLAY* record, int32_t flag) {
  return Door<int32_t>(0, [&]() -> int32_t {
    if (!record) return 0;
    // The old flag is saved before it is overwritten, so a caller can restore it later. Storing
    // the flag does not change the render mode; RIPSelectPaletteInDC turns it into one.
    const auto previous = static_cast<int32_t>(record->windows_dither);
    record->windows_dither = static_cast<uint32_t>(flag);
    return previous;
  });
}

RIP_API int32_t RIPGetWindowsDither(const _RDISPLAY* record) {
  return Door<int32_t>(0, [&] { return record ? static_cast<int32_t>(record->windows_dither) : 0; });
}

RIP_API int32_t RIPIsDisplayPaletted(const _RDISPLAY* record) {
  return Door<int32_t>(0, [&] { return record && Paletted(*record) ? 1 : 0; });
}

RIP_API HPALETTE RIPGetCurrentPalette(const _RDISPLAY* record) {
  // The palette still belongs to the record, or to whoever lent it, and is null until one has been
  // made or set.
  return Door<HPALETTE>(nullptr,
                        [&] { return record && Paletted(*record) ? record->device_palette : nullptr; });
}

RIP_API int32_t RIPRealizePalette(_RDISPLAY* record, HDC device, WAppColorInfo* info) {
  return Door<int32_t>(0, [&] { return record ? RealizeInto(*record, device, info) : 0; });
}

RIP_API HPALETTE RIPSelectPaletteInDC(_RDISPLAY* record, HDC device) {
  return Door<HPALETTE>(nullptr, [&]() -> HPALETTE {
    if (!record) return nullptr;
    HPALETTE previous = nullptr;
    if (Paletted(*record) && device) {
      // Called for its side effect of making the palettes. Its count is ignored, and the check
      // below looks for the palette itself.
      if (!record->device_palette) RealizeInto(*record, device, GetDefaultAppColorInfo());
      if (!record->device_palette) return nullptr;
      // Unlike in RealizeInto, the palette stays selected; the caller gets the previous one to
      // select back.
      previous = SelectPalette(*device, record->device_palette, false);
    }
    // Runs for unpaletted records as well. With the dither flag set, an 8-bit record gets mode 6,
    // while a 24-bit one ends with mode 1 through SetRenderMode's replacement.
    SetRenderMode(*record, record->windows_dither ? 6 : 3);
    return previous;
  });
}

RIP_API void RIPResetPalette(_RDISPLAY* record) {
  Door([&] {
    if (!record || !Paletted(*record)) return;
    ReleasePalettes(*record);
    // The result is not reported. If this fails, the missing palettes are tried again by the next
    // call that realizes them.
    MakeDefaultPalettes(*record, GetDefaultAppColorInfo());
  });
}

RIP_API int32_t RIPSetAlternatePalette(_RDISPLAY* record, RPALETTE* palette, int32_t palette_owned,
                                       HPALETTE device_palette, int32_t device_palette_owned) {
  return Door<int32_t>(0, [&]() -> int32_t {
    // Answers 1 although nothing is taken over, so ownership of both palettes stays with the
    // caller whatever the flags say.
    if (!record || !Paletted(*record)) return 1;
    // The old palettes go before the new ones are looked at, so neither argument may be a palette
    // that the record still owns.
    ReleasePalettes(*record);
    // Two nulls leave the record without palettes; defaults are then made at the next realization.
    if (!palette && !device_palette) return 1;
    if (!palette) {
      // Asking for no entries into a null buffer gives the palette's size, which must lie between
      // 1 and 256 to be taken.
      const std::int32_t count = GetPaletteEntries(device_palette, 0, 0, nullptr);
      PaletteHandle made(
          count > 0 && count <= 256 ? RIPCreatePalette(kPaletteColor, static_cast<int16_t>(count)) : nullptr);
      if (!made) {
        RIPResetPalette(record);
        return 0;
      }
      std::vector<DEVICEPALETTE::Entry> entries(static_cast<std::size_t>(count));
      GetPaletteEntries(device_palette, 0, count, entries.data());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        // Back to the library's order of blue, green, red; the fourth field of the device entry
        // has no place here.
        made->entries[i] = {entries[i].blue, entries[i].green, entries[i].red};
      }
      palette = made.release();
      // Made in this call, so the record must own it, whatever the caller passed in the flag.
      palette_owned = 1;
    } else if (!device_palette) {
      device_palette = DevicePaletteOf(*palette);
      if (!device_palette) {
        // A palette passed as owned was already handed over, so it is freed here on failure; a
        // lent one is left to its owner. The record then falls back to the defaults.
        if (palette_owned) RIPDestroyPalette(palette);
        RIPResetPalette(record);
        return 0;
      }
      device_palette_owned = 1;
    }
    // Reached only with both palettes present, so the record never holds half of a pair from this
    // call. Any non-zero flag is stored as 1.
    record->palette = palette;
    record->palette_owned = palette_owned ? 1 : 0;
    record->device_palette = device_palette;
    record->device_palette_owned = device_palette_owned ? 1 : 0;
    return 1;
  });
}

RIP_API void RIPTestDisplayImage(int32_t, int32_t, int32_t, int32_t) {}
RIP_API void RIPTestDisplayMask(int32_t, int32_t, int32_t, int32_t) {}

}  // extern "C"
