/*
 * Builds lookup tables once and shares them through atomic pointers: division by 255, squares and
 * square roots on the 0 to 255 scale, and two falloff profiles for pen widths 1 and 2. The
 * accessors answer null until the matching build has succeeded. The square and root arrays are
 * static and have no pointer of their own; the division table's pointer stands for all three, so
 * it must be stored last.
 */
#include "core/tables.h"

#include <atomic>
#include <cmath>

#include "platform/allocation.h"

namespace rip {
namespace {

std::atomic<std::uint8_t*> div255_table{nullptr};
std::uint8_t square255_table[256];
std::uint8_t sqrt255_table[256];
std::atomic<std::uint8_t*> falloff_profiles[2] = {nullptr, nullptr};

constexpr int kPenUnit = 128;  // half a pixel in 1/256 pixel

int ProfileEntries(int pen_width) { return (pen_width + 4) * kPenUnit; }

// Fills a profile; false when a value leaves 0..1.
bool FillFalloffProfile(std::uint8_t* out, int pen_width) {
  const int size = ProfileEntries(pen_width);
  // `h` is the index of the pen's edge, where the value is 0.5. Width 2 gives 256, the full reach
  // of FalloffValue, so one edge is enough; width 1 gives 128, and the far edge still matters.
  const int h = pen_width * kPenUnit;
  if (h >= 256) {
    for (int i = 0; i < size; ++i) {
      const int d = i - h;
      double v = FalloffValue(std::abs(d));
      if (d < 0) v = 1.0 - v;
      if (v < 0.0 || v > 1.0) return false;
      out[i] = static_cast<std::uint8_t>(v * 255.0);
    }
    return true;
  }
  int first = 0;
  for (int i = 0; i < size; ++i) {
    double v = FalloffValue(std::abs(i - h));
    if (i < h) {
      v = (1.0 - v) - FalloffValue(i + h);
    } else if (h < i && i < 256 - h) {
      v = v - FalloffValue(i + h);
    }
    if (v < 0.0 || v > 1.0) return false;
    // The pen's far edge is folded in as a constant lift, so that the profile starts at 255.
    if (i == 0) {
      // For width 1, v here is about 0.947, so `first` is 241 and each later entry is raised by
      // 14.
      first = static_cast<int>(v * 255.0);
      out[0] = static_cast<std::uint8_t>(first);
    } else {
      out[i] = static_cast<std::uint8_t>(static_cast<int>(v * 255.0) + (255 - first));
    }
  }
  out[0] = 255;
  return true;
}

}  // namespace

const std::uint8_t* Div255Table() noexcept { return div255_table.load(std::memory_order_acquire); }

const std::uint8_t* Square255Table() noexcept { return Div255Table() ? square255_table : nullptr; }

const std::uint8_t* Sqrt255Table() noexcept { return Div255Table() ? sqrt255_table : nullptr; }

const std::uint8_t* FalloffProfile(int pen_width) noexcept {
  if (pen_width != 1 && pen_width != 2) return nullptr;
  return falloff_profiles[pen_width - 1].load(std::memory_order_acquire);
}

double FalloffValue(int n) {
  // Below 256 the root's argument stays positive and that of asin, which is n / 256, stays under
  // 1.
  if (n < 0 || n >= 256) return 0.0;
  const double x = n;
  const double c = 0.5 - x * std::sqrt(65536.0 - x * x) * 4.85702340915265e-06 -
                   std::asin(x * 0.00390625) * 0.31830988614222805;
  const double value = c * std::exp(-(x * x) * 0.000244140625 * 0.5);
  return value < 0.0 ? 0.0 : value;
}

bool BuildDivide255Tables() noexcept {
  if (Div255Table()) return true;
  auto* table = static_cast<std::uint8_t*>(Malloc(kDiv255TableBytes));
  if (!table) return false;
  for (int x = 0; x < kDiv255Entries; ++x) table[x] = Div255Entry(static_cast<std::uint32_t>(x));
  for (int v = 0; v < 256; ++v) {
    square255_table[v] = table[v * v];
    // The product is truncated, not rounded: v = 64 gives 127.7 and stores 127.
    sqrt255_table[v] = static_cast<std::uint8_t>(std::sqrt(v * (1.0 / 255.0)) * 255.0);
  }
  div255_table.store(table, std::memory_order_release);
  return true;
}

bool BuildFalloffTables() noexcept {
  if (FalloffProfile(1) && FalloffProfile(2)) return true;
  MallocPtr<std::uint8_t> profiles[2];
  for (int width = 1; width <= 2; ++width) {
    profiles[width - 1].reset(static_cast<std::uint8_t*>(Malloc(ProfileEntries(width))));
    if (!profiles[width - 1] || !FillFalloffProfile(profiles[width - 1].get(), width)) return false;
  }
  // Neither profile is published until both are filled; on an earlier return the MallocPtr owners
  // still hold the memory and free it.
  for (int i = 0; i < 2; ++i) falloff_profiles[i].store(profiles[i].release(), std::memory_order_release);
  return true;
}

// Swapping in null makes the accessors answer null again and lets a later build start afresh.
// Pointers fetched earlier dangle after this, so no reader may still be using them.
void FreeSharedTables() noexcept {
  Free(div255_table.exchange(nullptr));
  for (auto& profile : falloff_profiles) Free(profile.exchange(nullptr));
}

}  // namespace rip
