#include "mask/bit_plane.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "rip/image.h"

namespace rip {

bool BitPlane::Allocate(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return false;
  const std::size_t stride = ((std::size_t(width) + 63) / 64) * 8;
  bits_.reset(static_cast<std::uint8_t*>(Calloc(stride, std::size_t(height))));
  if (!bits_) return false;
  width_ = width;
  height_ = height;
  stride_ = stride;
  return true;
}

bool BitPlane::WriteTo(_rimage& image) const {
  return RIPSetImageData(&image, 0, 0, width_, height_, std::uint32_t(stride_), bits_.get(), 0) != 0;
}

bool BitPlane::ReadFrom(_rimage& image) {
  return RIPGetImageDataEx(&image, 0, 0, width_, height_, std::uint32_t(stride_), bits_.get()) != 0;
}

void FloodRegion4(const BitPlane& allowed, BitPlane& filled, std::int32_t x, std::int32_t y) {
  FloodRegion(allowed, filled, x, y, false);
}

namespace {

// A row is read as 64-bit words whose highest bit is the leftmost pixel.
using Word = std::uint64_t;

Word Load(const std::uint8_t* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return __builtin_bswap64(w);
}

void Store(std::uint8_t* p, Word w) {
  w = __builtin_bswap64(w);
  std::memcpy(p, &w, sizeof w);
}

// The bits of pixels a to b (0 ... 63, a <= b) of a word.
Word Span(std::int32_t a, std::int32_t b) { return (~Word(0) >> a) & (~Word(0) << (63 - b)); }

// The flood of one region, run by run, with every test made on whole words: the pixels still
// open (allowed and not yet filled), the ends of a run, the runs of a neighbouring row.
class RunFlood {
 public:
  RunFlood(const BitPlane& allowed, BitPlane& filled, bool eight)
      : allowed_(allowed),
        filled_(filled),
        eight_(eight),
        width_(allowed.Width()),
        words_(std::int32_t((std::int64_t(allowed.Width()) + 63) / 64)),
        last_(allowed.Width() % 64 ? Span(0, allowed.Width() % 64 - 1) : ~Word(0)) {}

  void Run(std::int32_t x, std::int32_t y) {
    if (!IsOpen(x, y)) return;
    stack_.push_back({x, y});
    while (!stack_.empty()) {
      const Seed seed = stack_.back();
      stack_.pop_back();
      if (!IsOpen(seed.x, seed.y)) continue;
      const std::int32_t left = LeftEnd(seed.x, seed.y), right = RightEnd(seed.x, seed.y);
      Fill(seed.y, left, right);
      // Eight neighbours reach one pixel further along the rows above and below.
      const std::int32_t reach_left = eight_ ? std::max(left - 1, 0) : left;
      const std::int32_t reach_right = eight_ ? std::min(right + 1, width_ - 1) : right;
      if (seed.y > 0) PushRuns(seed.y - 1, reach_left, reach_right);
      if (seed.y + 1 < allowed_.Height()) PushRuns(seed.y + 1, reach_left, reach_right);
    }
  }

 private:
  struct Seed {
    std::int32_t x, y;
  };

  Word Open(std::int32_t y, std::int32_t word) const {
    const std::size_t at = std::size_t(word) * 8;
    const Word open = Load(allowed_.Row(y) + at) & ~Load(filled_.Row(y) + at);
    return word == words_ - 1 ? open & last_ : open;
  }

  bool IsOpen(std::int32_t x, std::int32_t y) const { return (Open(y, x >> 6) >> (63 - (x & 63))) & 1; }

  // The first pixel of the open run through (x, y).
  std::int32_t LeftEnd(std::int32_t x, std::int32_t y) const {
    std::int32_t word = x >> 6;
    const std::int32_t k = x & 63;
    Word closed = k ? ~Open(y, word) & ~(~Word(0) >> k) : 0;
    while (!closed) {
      if (word == 0) return 0;
      closed = ~Open(y, --word);
    }
    return word * 64 + 64 - __builtin_ctzll(closed);
  }

  // The last pixel of the open run through (x, y).
  std::int32_t RightEnd(std::int32_t x, std::int32_t y) const {
    std::int32_t word = x >> 6;
    const std::int32_t k = x & 63;
    Word closed = k < 63 ? ~Open(y, word) & (~Word(0) >> (k + 1)) : 0;
    while (!closed) {
      if (word == words_ - 1) return width_ - 1;
      closed = ~Open(y, ++word);
    }
    return word * 64 + __builtin_clzll(closed) - 1;
  }

  void Fill(std::int32_t y, std::int32_t left, std::int32_t right) {
    std::uint8_t* row = filled_.Row(y);
    for (std::int32_t word = left >> 6; word <= right >> 6; ++word) {
      const std::int32_t a = word == left >> 6 ? left & 63 : 0, b = word == right >> 6 ? right & 63 : 63;
      const std::size_t at = std::size_t(word) * 8;
      Store(row + at, Load(row + at) | Span(a, b));
    }
  }

  // Pushes the first pixel of every open stretch of row y within left ... right.
  void PushRuns(std::int32_t y, std::int32_t left, std::int32_t right) {
    Word before = 0;  // whether the pixel before the word is open
    for (std::int32_t word = left >> 6; word <= right >> 6; ++word) {
      const std::int32_t a = word == left >> 6 ? left & 63 : 0, b = word == right >> 6 ? right & 63 : 63;
      const Word open = Open(y, word) & Span(a, b);
      Word starts = open & ~((open >> 1) | (before << 63));
      before = open & 1;
      while (starts) {
        const std::int32_t k = __builtin_clzll(starts);
        stack_.push_back({word * 64 + k, y});
        starts &= ~(Word(1) << (63 - k));
      }
    }
  }

  const BitPlane& allowed_;
  BitPlane& filled_;
  bool eight_;
  std::int32_t width_, words_;
  Word last_;  // the pixels of the last word inside the row
  std::vector<Seed> stack_;
};

// The flood of one region over strips one word wide: each strip is swept along its rows, every
// row taking what its neighbours above and below and the strips beside hold, and closing
// those seeds over its own open runs, in passes up and down until nothing changes; a strip
// whose edge pixels a change reaches is queued with the rows it must look at again. Each step
// works on 64 pixels at once and the sweeps read the planes in order, so that regions of many
// short runs (narrow corridors, fine noise) cost a few word operations a row.
class StripFlood {
 public:
  StripFlood(BitPlane& allowed, BitPlane& filled, bool eight)
      : allowed_(allowed),
        filled_(filled),
        eight_(eight),
        height_(allowed.Height()),
        words_(std::int32_t((std::int64_t(allowed.Width()) + 63) / 64)),
        rows_(std::size_t(height_) + 2),
        open_(std::size_t(words_ + 2) * rows_, 0),
        region_(open_.size(), 0),
        strips_(std::size_t(words_)) {
    const Word last = allowed.Width() % 64 ? Span(0, allowed.Width() % 64 - 1) : ~Word(0);
    for (std::int32_t y = 0; y < height_; ++y) {
      const std::uint8_t *a = allowed.Row(y), *f = filled.Row(y);
      for (std::int32_t s = 0; s < words_; ++s)
        Cell(open_, s, y) = Load(a + 8 * std::size_t(s)) & ~Load(f + 8 * std::size_t(s));
      Cell(open_, words_ - 1, y) &= last;
    }
  }

  void Run(std::int32_t x, std::int32_t y) {
    const std::int32_t s = x >> 6;
    const Word seed = Word(1) << (63 - (x & 63));
    if (!(Open(s, y) & seed)) return;
    Region(s, y) = Close(seed, Open(s, y));
    Notify(s, y, Region(s, y));
    Dirty(s, y - 1);
    Dirty(s, y + 1);
    while (!queue_.empty()) {
      const std::int32_t strip = queue_.back();
      queue_.pop_back();
      Sweep(strip);
    }
    for (std::int32_t row = 0; row < height_; ++row) {
      std::uint8_t *a = allowed_.Row(row), *f = filled_.Row(row);
      for (std::int32_t w = 0; w < words_; ++w) {
        const Word r = Cell(region_, w, row);
        if (!r) continue;
        const std::size_t at = 8 * std::size_t(w);
        Store(f + at, Load(f + at) | r);
        Store(a + at, Load(a + at) & ~r);
      }
    }
  }

 private:
  struct Strip {
    std::int32_t lo = std::numeric_limits<std::int32_t>::max(), hi = -1;
    bool queued = false;
  };

  // The planes are kept strip by strip, so that a sweep reads them in order, with an empty
  // strip on either side and an empty row at either end.
  std::size_t Index(std::int32_t s, std::int32_t y) const {
    return std::size_t(s + 1) * rows_ + std::size_t(y + 1);
  }
  Word& Cell(std::vector<Word>& plane, std::int32_t s, std::int32_t y) { return plane[Index(s, y)]; }
  Word Open(std::int32_t s, std::int32_t y) const { return open_[Index(s, y)]; }
  Word& Region(std::int32_t s, std::int32_t y) { return region_[Index(s, y)]; }
  Word RegionAt(std::int32_t s, std::int32_t y) const { return region_[Index(s, y)]; }

  // The runs of `open` that hold a pixel of `seeds`.
  static Word Close(Word seeds, Word open) {
    // Towards the right by doubling steps: after the step of k, a pixel holds every seed fewer
    // than 2k open pixels to its left.
    Word x = seeds & open, g = open;
    for (int k = 1; k < 64; k *= 2) {
      x |= (x >> k) & g;
      g &= g >> k;
    }
    // Towards the left the carry of an addition runs through each run of ones from its lowest
    // seed and stops past the run's end.
    return x | (open & ~(open + x));
  }

  // What a row at `at` gives the strip's row above or below it.
  Word Across(const Word* at) const {
    const Word r = *at;
    if (!eight_) return r;
    return r | (r >> 1) | (r << 1) | ((at[-std::ptrdiff_t(rows_)] & 1) << 63) | (at[rows_] >> 63);
  }

  // Row y of strip s from what its neighbours hold; true when it grew.
  bool Update(std::int32_t s, std::int32_t y) {
    const std::size_t i = Index(s, y);
    const Word open = open_[i];
    Word& r = region_[i];
    if (!open || r == open) return false;
    const Word* at = &region_[i];
    const Word seeds =
        Across(at - 1) | Across(at + 1) | ((at[-std::ptrdiff_t(rows_)] & 1) << 63) | (at[rows_] >> 63);
    if (!(seeds & open & ~r)) return false;
    const Word x = Close(seeds | r, open);
    if (x == r) return false;
    const Word grown = x & ~r;
    r = x;
    Notify(s, y, grown);
    return true;
  }

  // Queues the rows of the strips beside s that the new pixels `grown` of row y may reach.
  void Notify(std::int32_t s, std::int32_t y, Word grown) {
    const std::int32_t reach = eight_ ? 1 : 0;
    if (s > 0 && (grown >> 63)) {
      for (std::int32_t row = y - reach; row <= y + reach; ++row)
        if (row >= 0 && row < height_ && (Open(s - 1, row) & ~RegionAt(s - 1, row) & 1)) Dirty(s - 1, row);
    }
    if (s + 1 < words_ && (grown & 1)) {
      for (std::int32_t row = y - reach; row <= y + reach; ++row)
        if (row >= 0 && row < height_ && ((Open(s + 1, row) & ~RegionAt(s + 1, row)) >> 63))
          Dirty(s + 1, row);
    }
  }

  void Dirty(std::int32_t s, std::int32_t y) {
    if (y < 0 || y >= height_) return;
    Strip& strip = strips_[std::size_t(s)];
    strip.lo = std::min(strip.lo, y);
    strip.hi = std::max(strip.hi, y);
    if (!strip.queued) {
      strip.queued = true;
      queue_.push_back(s);
    }
  }

  // Passes up and down the strip from its queued rows until no row grows. A row that grows
  // sends the pass on to the next; the rows behind it are looked at again by the next pass.
  void Sweep(std::int32_t s) {
    Strip& strip = strips_[std::size_t(s)];
    std::int32_t lo = strip.lo, hi = strip.hi;
    strip = Strip{};
    for (bool up = true; lo <= hi; up = !up) {
      std::int32_t first = std::numeric_limits<std::int32_t>::max(), last = -1;
      bool carry = false;
      if (up) {
        for (std::int32_t y = lo; y < height_ && (y <= hi || carry); ++y) {
          carry = Update(s, y);
          if (carry) first = std::min(first, y), last = std::max(last, y);
        }
      } else {
        for (std::int32_t y = hi; y >= 0 && (y >= lo || carry); --y) {
          carry = Update(s, y);
          if (carry) first = std::min(first, y), last = std::max(last, y);
        }
      }
      if (last < 0) break;
      // The rows passed before a row grew look at it again on the way back.
      lo = up ? std::max(first - 1, 0) : first + 1;
      hi = up ? last - 1 : std::min(last + 1, height_ - 1);
    }
  }

  BitPlane& allowed_;
  BitPlane& filled_;
  bool eight_;
  std::int32_t height_, words_;
  std::size_t rows_;
  std::vector<Word> open_, region_;
  std::vector<Strip> strips_;
  std::vector<std::int32_t> queue_;
};

}  // namespace

void FloodRegion(const BitPlane& allowed, BitPlane& filled, std::int32_t x, std::int32_t y, bool eight) {
  RunFlood(allowed, filled, eight).Run(x, y);
}

void FloodRegionOnce(BitPlane& allowed, BitPlane& filled, std::int32_t x, std::int32_t y, bool eight) {
  StripFlood(allowed, filled, eight).Run(x, y);
}

}  // namespace rip
