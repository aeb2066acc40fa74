// Palette records: making, copying, classifying and destroying them, their entries, and the
// nearest-colour queries that go through each palette's lookup.
#include "core/palette.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "core/door.h"
#include "core/palette_lookup.h"
#include "platform/allocation.h"

namespace rip {
namespace {

constexpr RPALETTEENTRY Gray(int level) {
  const auto v = static_cast<std::uint8_t>(level);
  return {v, v, v};
}

// Takes red first but fills the entry as blue, green, red, the order in which RPALETTEENTRY stores
// its bytes.
constexpr RPALETTEENTRY Rgb(int red, int green, int blue) {
  return {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(red)};
}

// Entries 0 to 215 are a colour cube in steps of 51, with blue changing fastest: red 5, green 2,
// blue 0 is entry 192, or (255, 102, 0). Entries 216 to 235 are greys from 0 to 255.
// MapRGBToSystemPaletteIndex computes indices from this layout, so the two must change together.
constexpr std::array<RPALETTEENTRY, kDisplayPaletteEntries> kDisplayEntries = [] {
  std::array<RPALETTEENTRY, kDisplayPaletteEntries> entries{};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        entries[static_cast<std::size_t>(r * 36 + g * 6 + b)] = Rgb(51 * r, 51 * g, 51 * b);
  for (int k = 0; k < 20; ++k) entries[static_cast<std::size_t>(216 + k)] = Gray(k * 255 / 19);
  return entries;
}();

// Bits 0, 1 and 2 of the index switch on red, green and blue, and bit 3 selects 255 instead of
// 128, so entry 9 is (255, 0, 0). Entry 8 has no colour bit and would repeat black; it becomes
// grey 192. Nearest16 builds its answers from these bits.
constexpr std::array<RPALETTEENTRY, kStandard16Entries> kStandard16 = [] {
  std::array<RPALETTEENTRY, kStandard16Entries> entries{};
  for (int i = 0; i < 16; ++i) {
    const int level = i < 8 ? 128 : 255;
    entries[static_cast<std::size_t>(i)] = Rgb(i & 1 ? level : 0, i & 2 ? level : 0, i & 4 ? level : 0);
  }
  entries[8] = Gray(192);
  return entries;
}();

bool IsGray(const RPALETTEENTRY& e) { return e.blue == e.green && e.green == e.red; }

bool SameEntry(const RPALETTEENTRY& a, const RPALETTEENTRY& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red;
}

template <std::size_t N>
bool EntriesEqual(const RPALETTE& palette, const std::array<RPALETTEENTRY, N>& standard) {
  // The count has to match first, or the loop could read past the entries of a shorter palette.
  if (palette.count != static_cast<int>(N)) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (!SameEntry(palette.entries[i], standard[i])) return false;
  return true;
}

// The header, the entries and the spare byte after them, in one block.
std::size_t PaletteBytes(int count) {
  return std::max(sizeof(RPALETTE), offsetof(RPALETTE, entries) + 3 * static_cast<std::size_t>(count) + 1);
}

// The block is zeroed, so entries that the caller does not fill are black. RIPDestroyPalette gives
// it back.
RPALETTE* AllocatePalette(PALETTETYPE type, int count) {
  auto* palette = static_cast<RPALETTE*>(Malloc(PaletteBytes(count)));
  if (!palette) return nullptr;
  std::memset(palette, 0, PaletteBytes(count));
  palette->type = type;
  palette->count = static_cast<std::int16_t>(count);
  palette->lookup_kind = kPaletteLookupNone;
  palette->lookup = nullptr;
  return palette;
}

// The lookup pointer is read by queries on any thread and attached on first use; the
// attaching happens under the lookup lock, so two first queries attach one lookup.
std::atomic_ref<PALETTELOOKUP*> LookupOf(RPALETTE& palette) {
  return std::atomic_ref<PALETTELOOKUP*>(palette.lookup);
}

PALETTELOOKUP* LookupForQuery(RPALETTE& palette) {
  if (PALETTELOOKUP* lookup = LookupOf(palette).load(std::memory_order_acquire)) return lookup;
  if (!PaletteLookupLockExists()) return nullptr;
  PALETTELOOKUP* made = CreatePalLookupObject(palette.count);
  if (!made) return nullptr;
  PALETTELOOKUP* expected = nullptr;
  // Two threads may both have built a lookup by now, but only one exchange finds null. The loser
  // destroys its own and uses the winner's, which the failed exchange has put in expected.
  if (!LookupOf(palette).compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
    DestroyPalLookupObject(made);  // another thread attached one first
    return expected;
  }
  palette.lookup_kind = kPaletteLookupInverse;
  return made;
}

// Both fields are reset, so a second call does nothing. No other thread may be querying the
// palette meanwhile, because the lookup it uses is destroyed here.
void DropLookup(RPALETTE& palette) {
  if (palette.lookup_kind == kPaletteLookupInverse) DestroyPalLookupObject(palette.lookup);
  palette.lookup_kind = kPaletteLookupNone;
  palette.lookup = nullptr;
}

std::uint16_t NearestIndex(RPALETTE& palette, int red, int green, int blue) {
  PALETTELOOKUP* lookup = LookupForQuery(palette);
  // Index 0 is also the answer when no lookup can be had, so a caller cannot tell that from a real
  // match on entry 0.
  return lookup ? PalLookupNearestIndex(lookup, red, green, blue, palette.entries) : 0;
}

int Distance3(int dr, int dg, int db) { return dr * dr + dg * dg + db * db; }

}  // namespace

const std::array<RPALETTEENTRY, kDisplayPaletteEntries>& DisplayPaletteEntries() noexcept {
  return kDisplayEntries;
}

const std::array<RPALETTEENTRY, kStandard16Entries>& Standard16Entries() noexcept { return kStandard16; }

// Only the count and the colours are compared; type and lookup may differ. Two null pointers count
// as equal.
bool PalettesEqual(const RPALETTE* a, const RPALETTE* b) noexcept {
  if (a == b) return true;
  if (!a || !b || a->count != b->count) return false;
  for (int i = 0; i < a->count; ++i)
    if (!SameEntry(a->entries[i], b->entries[i])) return false;
  return true;
}

int FindNearestGrayPaletteIndex(const RPALETTE& palette, int level) noexcept {
  int answer = 0;
  int best = kNoDistanceBound;
  for (int i = 0; i < palette.count; ++i) {
    const RPALETTEENTRY& e = palette.entries[i];
    const int d = Distance3(e.blue - level, e.green - level, e.red - level);
    // The strict comparison keeps the lowest index on a tie: for level 105, greys 100 and 110 are
    // both at distance 75 and the earlier one wins.
    if (d < best) {
      best = d;
      answer = i;
      if (d == 0) break;
    }
  }
  return answer;
}

// The pointer addresses the centre of the table, with room for 255 values on each side, so a
// signed difference can index it directly.
void BuildSquaresTable(std::uint32_t* middle) noexcept {
  for (int d = -255; d <= 255; ++d) middle[d] = static_cast<std::uint32_t>(d * d);
}

namespace {

struct Candidate16 {
  int index;
  int distance;
};

// Weighs the best of entries 0 to 7, the best of 8 to 15 and grey 192. Each channel can be rounded
// on its own because it has just two levels in each half. For (200, 30, 20) the distances are 6484
// for entry 1, 4325 for entry 9 and far more for the grey, so the answer is 9.
template <class Square>
int Nearest16(int red, int green, int blue, Square square) {
  const int channels[3] = {red, green, blue};
  Candidate16 dark{0, 0};
  Candidate16 bright{8, 0};
  int silver = 0;
  for (int c = 0; c < 3; ++c) {
    const int v = channels[c];
    const int dark_level = v < 64 ? 0 : 128;
    const int bright_level = v < 128 ? 0 : 255;
    if (dark_level) dark.index |= 1 << c;
    if (bright_level) bright.index |= 1 << c;
    dark.distance += square(v - dark_level);
    bright.distance += square(v - bright_level);
    silver += square(v - 192);
  }
  // A bright index still at 8 stands for black, though entry 8 is grey. It cannot win: with every
  // channel below 128 the dark distance is no larger, and a tie keeps dark.
  const Candidate16& pick = dark.distance > bright.distance ? bright : dark;
  return pick.distance <= silver ? pick.index : 8;
}

}  // namespace

int FindNearest16ColorIndex(int red, int green, int blue) noexcept {
  return Nearest16(red, green, blue, [](int d) { return d * d; });
}

// Gives the same answers as the plain version when squares is the centre pointer of a table filled
// by BuildSquaresTable. Channels outside 0 to 255 can exceed the table, so those squares are
// multiplied out.
int FindNearest16ColorIndexByTable(const std::uint32_t* squares, int red, int green, int blue) noexcept {
  return Nearest16(red, green, blue,
                   [squares](int d) { return d >= -255 && d <= 255 ? static_cast<int>(squares[d]) : d * d; });
}

int MapRGBToSystemPaletteIndex(int red, int green, int blue) noexcept {
  if (red == green && green == blue) {
    if (red < 1) return 0;
    if (red >= 255 || 5 * red + 33 >= 1275) return 215;  // the cube's white
    // Rounds to the nearest of the 20 greys: level 128 gives 673 / 67 = 10, entry 226, which is
    // grey 134. The largest level to get here, 248, gives 1273 / 67 = 19, the last entry.
    return 216 + (5 * red + 33) / 67;
  }
  // Adding 25 rounds to the nearest multiple of 51: 25 goes to level 0 and 26 to level 1. So (200,
  // 100, 30) becomes levels 4, 2, 1 and entry 157, or (204, 102, 51).
  const auto level = [](int c) { return std::min(c + 25, 255) / 51; };
  return level(red) * 36 + level(green) * 6 + level(blue);
}

}  // namespace rip

using rip::Door;

extern "C" RIP_API RPALETTE* RIPCreatePalette(PALETTETYPE type, int16_t count) {
  return Door<RPALETTE*>(nullptr, [&]() -> RPALETTE* {
    RPALETTE* palette = nullptr;
    switch (type) {
      case kPaletteBlackWhite:
        if ((palette = rip::AllocatePalette(type, 2))) {
          palette->entries[0] = rip::Gray(0);
          palette->entries[1] = rip::Gray(255);
        }
        break;
      case kPaletteGrayRamp:
        if ((palette = rip::AllocatePalette(type, 256)))
          for (int i = 0; i < 256; ++i) palette->entries[i] = rip::Gray(i);
        break;
      case kPaletteDisplay:
        if ((palette = rip::AllocatePalette(type, rip::kDisplayPaletteEntries)))
          std::copy(rip::kDisplayEntries.begin(), rip::kDisplayEntries.end(), palette->entries);
        break;
      case kPaletteStandard16:
        if ((palette = rip::AllocatePalette(type, rip::kStandard16Entries)))
          std::copy(rip::kStandard16.begin(), rip::kStandard16.end(), palette->entries);
        break;
      case kPaletteGray:
      case kPaletteColor:
        // Only these two types use count; the others have a fixed size. The entries start black,
        // for the caller to fill.
        if (count >= 1) palette = rip::AllocatePalette(type, count);
        break;
    }
    return palette;
  });
}

extern "C" RIP_API int32_t RIPDestroyPalette(RPALETTE* palette) {
  return Door<int32_t>(1, [&] {
    if (palette) {
      rip::DropLookup(*palette);
      rip::Free(palette);
    }
    return 1;
  });
}

extern "C" RIP_API RPALETTE* RIPDuplicatePalette(const RPALETTE* palette) {
  return Door<RPALETTE*>(nullptr, [&]() -> RPALETTE* {
    if (!palette || palette->count < 1) return nullptr;
    RPALETTE* copy = rip::AllocatePalette(palette->type, palette->count);
    // The lookup is not copied: each palette destroys its own, so a shared one would be destroyed
    // twice. The copy gets one on its first query.
    if (copy) std::copy_n(palette->entries, palette->count, copy->entries);
    return copy;
  });
}

extern "C" RIP_API PALETTETYPE RIPGetPaletteType(const RPALETTE* palette) {
  return palette ? palette->type : PALETTETYPE{};
}

extern "C" RIP_API int32_t RIPDeterminePaletteType(RPALETTE* palette) {
  return Door<int32_t>(0, [&] {
    if (!palette) return 0;
    const RPALETTEENTRY* e = palette->entries;
    const int count = palette->count;
    PALETTETYPE type = kPaletteColor;
    if (count == 2) {
      // The order matters: black then white is the black-and-white type, while white then black is
      // plain grey.
      if (rip::IsGray(e[0]) && rip::IsGray(e[1]))
        type = e[0].red == 0 && e[1].red == 255 ? kPaletteBlackWhite : kPaletteGray;
    } else if (std::all_of(e, e + std::max(count, 0), rip::IsGray)) {
      // A ramp needs each entry's level to equal its index, not a count of 256, so greys 0 to 15
      // in order also qualify. Reading red is enough, as the entries are known to be grey.
      bool ramp = true;
      for (int i = 0; i < count && ramp; ++i) ramp = e[i].red == i;
      type = ramp ? kPaletteGrayRamp : kPaletteGray;
    } else if (rip::EntriesEqual(*palette, rip::kDisplayEntries)) {
      type = kPaletteDisplay;
    } else if (rip::EntriesEqual(*palette, rip::kStandard16)) {
      type = kPaletteStandard16;
    }
    palette->type = type;
    return 1;
  });
}

extern "C" RIP_API int16_t RIPGetPaletteSize(const RPALETTE* palette) {
  return palette ? palette->count : -1;
}

extern "C" RIP_API int32_t RIPSetPaletteEntry(RPALETTE* palette, uint16_t index, uint8_t red, uint8_t green,
                                              uint8_t blue) {
  if (!palette || index >= palette->count) return 0;
  // Only the colour changes; the type field keeps its value until RIPDeterminePaletteType is
  // called.
  palette->entries[index] = {blue, green, red};
  return 1;
}

extern "C" RIP_API int32_t RIPGetPaletteEntry(const RPALETTE* palette, uint8_t* red, uint8_t* green,
                                              uint8_t* blue, uint16_t index) {
  if (!palette || !red || !green || !blue || index >= palette->count) return 0;
  const RPALETTEENTRY& e = palette->entries[index];
  *red = e.red;
  *green = e.green;
  *blue = e.blue;
  return 1;
}

extern "C" RIP_API uint16_t RIPGetNearestPalIndex(RPALETTE* palette, uint8_t red, uint8_t green,
                                                  uint8_t blue) {
  return Door<uint16_t>(
      0, [&]() -> uint16_t { return palette ? rip::NearestIndex(*palette, red, green, blue) : 0; });
}

extern "C" RIP_API int32_t RIPGetNearestPalColor(RPALETTE* palette, const uint8_t color[3], uint8_t out[3]) {
  return Door<int32_t>(0, [&] {
    if (!palette || !color || !out) return 0;
    // Both arrays hold blue, green, red. The index is found before out is written, so the two may
    // be the same array.
    const uint16_t index = rip::NearestIndex(*palette, color[2], color[1], color[0]);
    return RIPGetPaletteEntry(palette, &out[2], &out[1], &out[0], index);
  });
}

extern "C" RIP_API int32_t RIPCreatePalLookup(RPALETTE* palette, PALETTELOOKUPKIND kind) {
  return Door<int32_t>(0, [&] {
    if (!palette || kind != kPaletteLookupInverse) return 0;
    // The new lookup is made before the old one is dropped, so a failure leaves the palette as it
    // was.
    PALETTELOOKUP* made = rip::CreatePalLookupObject(palette->count);
    if (!made) return 0;
    rip::DropLookup(*palette);
    palette->lookup = made;
    palette->lookup_kind = kPaletteLookupInverse;
    return 1;
  });
}

extern "C" RIP_API int32_t RIPDestroyPalLookup(RPALETTE* palette) {
  return Door<int32_t>(0, [&] {
    if (!palette) return 0;
    // The palette stays usable for queries, since the next one tries to attach a fresh lookup.
    rip::DropLookup(*palette);
    return 1;
  });
}

extern "C" RIP_API int32_t RIPResetPalLookup(RPALETTE* palette) {
  return Door<int32_t>(0, [&] {
    if (!palette || palette->lookup_kind != kPaletteLookupInverse) return 0;
    return rip::ResetPalLookupObject(palette->lookup) ? 1 : 0;
  });
}
