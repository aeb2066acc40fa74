// Hole removal: the low areas that reach the image's edge are cleared, everything else
// (the enclosed low areas among it) becomes fully covered.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "core/door.h"
#include "core/row_progress.h"
#include "mask/simd/byte_lanes.h"
#include "mask/soft_lines.h"
#include "rip/mask.h"

namespace rip {
namespace {

// One bit a pixel, rows bottom first, each row in whole words of 64 (pixel x is bit x % 64 of
// word x / 64), so that runs of pixels are found and cleared a word at a time.
class BitPlane {
 public:
  BitPlane(std::int32_t width, std::int32_t height)
      : words_((std::int64_t(width) + 63) / 64), bits_(std::size_t(words_ * height)) {}
  std::uint64_t* Row(std::int32_t y) { return &bits_[std::size_t(words_ * y)]; }
  bool Get(std::int32_t x, std::int32_t y) { return (Row(y)[x >> 6] >> (x & 63)) & 1; }

 private:
  std::int64_t words_;
  std::vector<std::uint64_t> bits_;
};

// Bits from..to (within one word) set.
constexpr std::uint64_t Bits(int from, int to) {
  return (~std::uint64_t{0} >> (63 - to)) & (~std::uint64_t{0} << from);
}

// The first and last pixel of the run of set bits through pixel x of `row`, at most `width`.
std::int32_t RunStart(const std::uint64_t* row, std::int32_t x) {
  std::int32_t word = x >> 6;
  std::uint64_t gaps = ~row[word] & Bits(0, x & 63);
  while (gaps == 0 && word > 0) gaps = ~row[--word];
  return gaps == 0 ? 0 : word * 64 + (63 - std::countl_zero(gaps)) + 1;
}
std::int32_t RunEnd(const std::uint64_t* row, std::int32_t x, std::int32_t width) {
  const std::int32_t last_word = (width - 1) >> 6;
  std::int32_t word = x >> 6;
  std::uint64_t gaps = ~row[word] & Bits(x & 63, 63);
  while (gaps == 0 && word < last_word) gaps = ~row[++word];
  return gaps == 0 ? width - 1 : std::min(word * 64 + std::countr_zero(gaps) - 1, width - 1);
}

void ClearRun(std::uint64_t* row, std::int32_t left, std::int32_t right) {
  for (std::int32_t word = left >> 6; word <= right >> 6; ++word) {
    const int from = word == left >> 6 ? left & 63 : 0, to = word == right >> 6 ? right & 63 : 63;
    row[word] &= ~Bits(from, to);
  }
}

struct Seed {
  std::int32_t x, y;
};

// Pushes the first pixel of every run of set bits of `row` within left..right (a run reaching
// in from the left starting at `left`).
void PushRunStarts(const std::uint64_t* row, std::int32_t y, std::int32_t left, std::int32_t right,
                   std::vector<Seed>& stack) {
  for (std::int32_t word = left >> 6; word <= right >> 6; ++word) {
    const int from = word == left >> 6 ? left & 63 : 0, to = word == right >> 6 ? right & 63 : 63;
    const std::uint64_t bits = row[word];
    // A bit starts a run when the bit before it is clear, or when it is the first of the range.
    const std::uint64_t before = bits << 1 | (word > 0 && from == 0 ? row[word - 1] >> 63 : 0);
    std::uint64_t starts = bits & ~before & Bits(from, to);
    if (word == left >> 6) starts |= bits & (std::uint64_t{1} << from);
    for (; starts != 0; starts &= starts - 1) stack.push_back(Seed{word * 64 + std::countr_zero(starts), y});
  }
}

// Clears in `open` every pixel 4-connected to a seed through open pixels (low areas that
// touch only at a corner stay apart, as with the flood fill's default), a span at a time:
// each span found pushes the first pixel of every open run beside it in the rows below and
// above. All seeds share the one pass.
void FloodFromSeeds(BitPlane& open, std::int32_t width, std::int32_t height, std::vector<Seed>& stack) {
  while (!stack.empty()) {
    const Seed seed = stack.back();
    stack.pop_back();
    if (!open.Get(seed.x, seed.y)) continue;
    std::uint64_t* row = open.Row(seed.y);
    const std::int32_t left = RunStart(row, seed.x), right = RunEnd(row, seed.x, width);
    ClearRun(row, left, right);
    for (const std::int32_t y : {seed.y - 1, seed.y + 1}) {
      if (y >= 0 && y < height) PushRunStarts(open.Row(y), y, left, right, stack);
    }
  }
}

// Bit x of the words set where line[x] < threshold, 64 pixels a word; the bits past the line's
// end stay clear.
void LowBits(const std::uint8_t* line, std::int32_t width, std::uint8_t threshold, std::uint64_t* words) {
  std::int32_t x = 0;
  for (; x + 64 <= width; x += 64) {
    std::uint64_t word = 0;
    for (int k = 0; k < 4; ++k)
      word |= std::uint64_t{LaneBits(LoadBytes(line + x + 16 * k) < (Bytes16{} + threshold))} << (16 * k);
    words[x >> 6] = word;
  }
  if (x < width) {
    std::uint64_t word = 0;
    for (std::int32_t i = x; i < width; ++i) word |= std::uint64_t{line[i] < threshold} << (i - x);
    words[x >> 6] = word;
  }
}

bool RemoveHoles(_tag_RS* rs, _rimage& soft_mask, std::uint8_t threshold) {
  const std::int32_t w = soft_mask.width, h = soft_mask.height;
  BitPlane low(w, h), open(w, h);
  const std::size_t words = (std::size_t(w) + 63) / 64;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(w));
  RowProgress progress(rs, 2 * std::uint32_t(h));
  for (std::int32_t y = 0; y < h; ++y) {
    if (!ReadSoftLine(soft_mask, 0, y, w, false, line.data()) || !progress.Advance()) return false;
    LowBits(line.data(), w, threshold, low.Row(y));
    std::copy(low.Row(y), low.Row(y) + words, open.Row(y));
  }
  // Every low pixel of the edge seeds the flood.
  std::vector<Seed> stack;
  for (std::int32_t x = 0; x < w; ++x) {
    stack.push_back(Seed{x, 0});
    if (h > 1) stack.push_back(Seed{x, h - 1});
  }
  for (std::int32_t y = 1; y < h - 1; ++y) {
    stack.push_back(Seed{0, y});
    if (w > 1) stack.push_back(Seed{w - 1, y});
  }
  FloodFromSeeds(open, w, h, stack);
  for (std::int32_t y = 0; y < h; ++y) {
    // Cleared are the low pixels the flood reached.
    const std::uint64_t *lows = low.Row(y), *still = open.Row(y);
    for (std::int32_t x = 0; x < w; x += 64) {
      const std::uint64_t reached = lows[x >> 6] & ~still[x >> 6];
      for (std::int32_t i = 0; i < std::min(64, w - x); ++i)
        line[std::size_t(x + i)] = (reached >> i) & 1 ? 0 : 255;
    }
    if (!WriteSoftLine(soft_mask, 0, y, w, false, line.data()) || !progress.Advance()) return false;
  }
  return true;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPRemoveSoftMaskHoles(_tag_RS* rs, _rimage* soft_mask, uint8_t threshold) {
  return rip::Door<int32_t>(0, [&] {
    if (!rip::IsByteMask(soft_mask)) return 0;
    return rip::FilterAnswer(*soft_mask, rip::RemoveHoles(rs, *soft_mask, threshold));
  });
}
