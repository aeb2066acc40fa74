#include <algorithm>

#include "effects/defringe_mask.h"

namespace rip {

void CleanIndex::Cleaned(std::int32_t x, std::int32_t y) {
  std::int32_t& column = lowest_in_column[std::size_t(x)];
  if (column < 0 || column > y) column = y;
  std::int32_t& row = leftmost_in_row[std::size_t(y)];
  if (row < 0 || row > x) row = x;
}

std::optional<CleanIndex> BuildCleanIndex(WorkMask& mask) {
  CleanIndex index;
  index.lowest_in_column.assign(std::size_t(mask.Width()), -1);
  index.leftmost_in_row.assign(std::size_t(mask.Height()), -1);
  bool failed = false;
  for (std::int32_t y = 0; y < mask.Height(); ++y) {
    for (std::int32_t x = 0; x < mask.Width(); ++x) {
      if (mask.Clean(x, y, failed)) index.Cleaned(x, y);
      if (failed) return std::nullopt;
    }
  }
  return index;
}

namespace {

// The search along one direction: lines are columns (and `along` is y) or rows (along is x).
struct LineSearch {
  WorkMask& mask;
  const std::vector<std::int32_t>& first_clean;  // per line
  bool rows;
  bool failed = false;

  std::int32_t Length() const { return rows ? mask.Width() : mask.Height(); }
  bool Clean(std::int32_t line, std::int32_t along) {
    return rows ? mask.Clean(along, line, failed) : mask.Clean(line, along, failed);
  }

  // The clean pixel of `line` nearest to `along`: the nearer of the first below and the first
  // above, the one below on a tie.
  std::int32_t BestAlong(std::int32_t line, std::int32_t along) {
    const std::int32_t first = first_clean[std::size_t(line)];
    if (along <= first) return first;
    std::int32_t below = along - 1;
    while (below > first && !Clean(line, below) && !failed) --below;
    for (std::int32_t above = along + 1; above < Length() && above - along < along - below && !failed;
         ++above) {
      if (Clean(line, above)) return above;
    }
    return below;
  }

  struct Candidate {
    std::int32_t line, along;
    std::int64_t distance;
  };

  // The better of the nearest lines at or before and at or after `line`; the earlier on a tie.
  std::optional<Candidate> Search(std::int32_t line, std::int32_t along) {
    const auto lines = std::int32_t(first_clean.size());
    std::int32_t lower = line, upper = line;
    while (lower >= 0 && first_clean[std::size_t(lower)] < 0) --lower;
    while (upper < lines && first_clean[std::size_t(upper)] < 0) ++upper;
    std::optional<Candidate> best;
    for (const std::int32_t c : {lower, upper}) {
      if (c < 0 || c >= lines || (best && best->line == c)) continue;
      const std::int32_t at = BestAlong(c, along);
      if (failed) return std::nullopt;
      const std::int64_t dl = c - line, da = at - along;
      const Candidate candidate{c, at, dl * dl + da * da};
      if (!best || best->distance > candidate.distance) best = candidate;
    }
    return best;
  }
};

}  // namespace

NearestClean FindNearestClean(WorkMask& mask, const CleanIndex& index, std::int32_t x, std::int32_t y) {
  LineSearch columns{mask, index.lowest_in_column, false};
  const auto by_column = columns.Search(x, y);
  if (columns.failed) return {NearestClean::Found::kFailed};
  if (!by_column) return {NearestClean::Found::kNone};
  if (by_column->distance == 0) return {NearestClean::Found::kPixel, by_column->line, by_column->along};
  LineSearch rows{mask, index.leftmost_in_row, true};
  const auto by_row = rows.Search(y, x);
  if (rows.failed) return {NearestClean::Found::kFailed};
  if (!by_row || by_row->distance > by_column->distance) {
    return {NearestClean::Found::kPixel, by_column->line, by_column->along};
  }
  return {NearestClean::Found::kPixel, by_row->along, by_row->line};
}

}  // namespace rip
