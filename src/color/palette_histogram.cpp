// Median cut and popularity over a histogram of 32768 cells, five bits a channel.
#include <algorithm>
#include <array>
#include <vector>

#include "color/palette_optimize.h"
#include "color/palette_source_walk.h"
#include "platform/allocation.h"

namespace rip {
namespace {

constexpr int kCells = 1 << 15;
using Histogram = std::uint64_t[kCells];

inline int CellOf(int red, int green, int blue) { return (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3); }
inline int RedLevel(int cell) { return cell >> 10; }
inline int GreenLevel(int cell) { return (cell >> 5) & 31; }
inline int BlueLevel(int cell) { return cell & 31; }

// The histogram of the source's pixels, and its occupied cells in rising order: the work after
// it follows the colours there are, not the volume of the cube. Null when memory ran out.
MallocPtr<Histogram> FillHistogram(PALETTESOURCE& source, std::vector<int>& occupied) {
  MallocPtr<Histogram> histogram(static_cast<Histogram*>(Calloc(kCells, sizeof(std::uint64_t))));
  if (histogram == nullptr) return histogram;
  std::uint64_t* cells = *histogram;
  bool failed = false;
  WalkPaletteSources(source, [&](int blue, int green, int red, std::uint64_t count) {
    const int cell = CellOf(red, green, blue);
    if (cells[cell] == 0 && count != 0) {
      try {
        occupied.push_back(cell);
      } catch (...) {
        failed = true;
        return false;
      }
    }
    cells[cell] += count;
    return true;
  });
  if (failed) histogram.reset();
  std::sort(occupied.begin(), occupied.end());
  return histogram;
}

int LevelOf(int cell, int channel) { return (cell >> (10 - 5 * channel)) & 31; }

// A box of the colour cube: the run [first, last) of the occupied cells that it holds.
struct Box {
  std::uint64_t count = 0;
  std::size_t first = 0, last = 0;
  bool splittable = true;
  RPALETTEENTRY color{};
};

// Splits the chosen box at the median of its longest channel; false when it is one cell.
bool SplitBox(const std::uint64_t* cells, std::vector<int>& occupied, std::vector<Box>& boxes,
              std::size_t chosen) {
  Box& box = boxes[chosen];
  const auto begin = occupied.begin() + std::ptrdiff_t(box.first),
             end = occupied.begin() + std::ptrdiff_t(box.last);
  std::uint64_t marginal[3][32] = {};
  for (auto it = begin; it != end; ++it) {
    marginal[0][RedLevel(*it)] += cells[*it];
    marginal[1][GreenLevel(*it)] += cells[*it];
    marginal[2][BlueLevel(*it)] += cells[*it];
  }
  int lo[3], length[3];
  for (int c = 0; c < 3; ++c) {
    int first = 0, last = 31;
    while (first < 31 && marginal[c][first] == 0) ++first;
    while (last > 0 && marginal[c][last] == 0) --last;
    lo[c] = first;
    length[c] = last - first;
  }
  if (length[0] == 0 && length[1] == 0 && length[2] == 0) {
    box.splittable = false;
    return false;
  }
  const int channel = length[0] > length[1] && length[0] > length[2] ? 0 : length[1] > length[2] ? 1 : 2;
  const std::uint64_t half = box.count >> 1;
  std::uint64_t sum = 0;
  int level = lo[channel];
  for (;; ++level) {
    sum += marginal[channel][level];
    if (sum >= half) break;
  }
  if (sum == box.count) {
    // Everything lies at or below this level: leave it to the new box alone.
    sum -= marginal[channel][level];
    --level;
  }
  const auto middle = std::partition(begin, end, [&](int cell) { return LevelOf(cell, channel) <= level; });
  Box added = box;
  box.last = added.first = std::size_t(middle - occupied.begin());
  added.count = box.count - sum;
  box.count = sum;
  boxes.push_back(added);
  return true;
}

void SplitMedianCutBoxes(const std::uint64_t* cells, std::vector<int>& occupied, std::vector<Box>& boxes,
                         std::size_t n) {
  while (boxes.size() < n) {
    std::size_t chosen = boxes.size();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].splittable && boxes[i].count > 0 &&
          (chosen == boxes.size() || boxes[i].count > boxes[chosen].count)) {
        chosen = i;
      }
    }
    if (chosen == boxes.size()) return;  // every box is one cell
    SplitBox(cells, occupied, boxes, chosen);
  }
}

std::uint8_t MeanLevel(std::uint64_t sum, std::uint64_t count) {
  const double v = static_cast<double>(sum) * 255.0 / (static_cast<double>(count) * 31) + 0.5;
  return static_cast<std::uint8_t>(std::min(v, 255.0));
}

void AverageMedianCutBoxes(const std::uint64_t* cells, const std::vector<int>& occupied,
                           std::vector<Box>& boxes) {
  for (Box& box : boxes) {
    std::uint64_t sums[3] = {}, count = 0;
    for (std::size_t i = box.first; i < box.last; ++i) {
      const int cell = occupied[i];
      const std::uint64_t n = cells[cell];
      count += n;
      sums[0] += n * std::uint64_t(RedLevel(cell)), sums[1] += n * std::uint64_t(GreenLevel(cell)),
          sums[2] += n * std::uint64_t(BlueLevel(cell));
    }
    if (count == 0) continue;
    box.color =
        RPALETTEENTRY{MeanLevel(sums[2], count), MeanLevel(sums[1], count), MeanLevel(sums[0], count)};
  }
}

// Fills the histogram and hands `choose(cells, occupied, n)` the counts, the occupied cells in
// order and the number of entries to make (at most `count`); the answer is the number of entries
// written, 0 where there is nothing to choose from or the histogram cannot be had.
template <class Choose>
std::int32_t ChooseFromHistogram(PALETTESOURCE& source, const RPALETTEENTRY* entries, std::int32_t count,
                                 Choose choose) noexcept {
  if (entries == nullptr || count < 1) return 0;
  try {
    std::vector<int> occupied;
    const MallocPtr<Histogram> histogram = FillHistogram(source, occupied);
    if (histogram == nullptr) return 0;
    const std::size_t n = std::min<std::size_t>(occupied.size(), static_cast<std::size_t>(count));
    if (n == 0) return 0;
    return choose(static_cast<const std::uint64_t*>(*histogram), occupied, n);
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::int32_t OptimizePaletteMedianCut(PALETTESOURCE& source, RPALETTEENTRY* entries,
                                      std::int32_t count) noexcept {
  return ChooseFromHistogram(source, entries, count,
                             [&](const std::uint64_t* cells, std::vector<int>& occupied, std::size_t n) {
                               std::vector<Box> boxes;
                               boxes.reserve(n);
                               boxes.push_back(Box{0, 0, occupied.size()});
                               for (const int cell : occupied) boxes[0].count += cells[cell];
                               SplitMedianCutBoxes(cells, occupied, boxes, n);
                               AverageMedianCutBoxes(cells, occupied, boxes);
                               const auto key = [](const Box& b) {
                                 return 30 * b.color.red + 59 * b.color.green + 11 * b.color.blue;
                               };
                               std::stable_sort(boxes.begin(), boxes.end(),
                                                [&](const Box& a, const Box& b) { return key(a) > key(b); });
                               for (std::size_t i = 0; i < boxes.size(); ++i) entries[i] = boxes[i].color;
                               return static_cast<std::int32_t>(boxes.size());
                             });
}

std::int32_t OptimizePalettePopularity(PALETTESOURCE& source, RPALETTEENTRY* entries,
                                       std::int32_t count) noexcept {
  return ChooseFromHistogram(
      source, entries, count, [&](const std::uint64_t* cells, std::vector<int>& occupied, std::size_t n) {
        std::vector<std::uint64_t> sorted;
        sorted.reserve(occupied.size());
        for (const int cell : occupied) sorted.push_back(cells[cell]);
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n - 1), sorted.end(),
                         std::greater<>());
        const std::uint64_t threshold = sorted[n - 1];
        // The cells above the threshold all get an entry; ties at it go to the lower cells.
        std::size_t above = 0;
        for (const int cell : occupied) above += cells[cell] > threshold ? 1 : 0;
        std::size_t ties = n - above, written = 0;
        for (std::size_t i = 0; i < occupied.size() && written < n; ++i) {
          const int cell = occupied[i];
          if (cells[cell] < threshold) continue;
          if (cells[cell] == threshold) {
            if (ties == 0) continue;
            --ties;
          }
          entries[written++] = RPALETTEENTRY{static_cast<std::uint8_t>(BlueLevel(cell) * 255 / 31),
                                             static_cast<std::uint8_t>(GreenLevel(cell) * 255 / 31),
                                             static_cast<std::uint8_t>(RedLevel(cell) * 255 / 31)};
        }
        return static_cast<std::int32_t>(written);
      });
}

}  // namespace rip
