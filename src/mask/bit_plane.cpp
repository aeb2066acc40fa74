#include "mask/bit_plane.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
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
// open, the ends of a run, the runs of a neighbouring row. The open pixels are those of
// `allowed` not yet in `filled`; with `kConsumes` they are `allowed` itself, whose pixels the
// flood clears as it fills them, so that each step reads one plane.
template <bool kConsumes>
class RunFlood {
 public:
  using Plane = std::conditional_t<kConsumes, BitPlane, const BitPlane>;
  RunFlood(Plane& allowed, BitPlane& filled, bool eight)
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
    Word open = Load(allowed_.Row(y) + at);
    if constexpr (!kConsumes) open &= ~Load(filled_.Row(y) + at);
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
      if constexpr (kConsumes) Store(allowed_.Row(y) + at, Load(allowed_.Row(y) + at) & ~Span(a, b));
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

  Plane& allowed_;
  BitPlane& filled_;
  bool eight_;
  std::int32_t width_, words_;
  Word last_;  // the pixels of the last word inside the row
  std::vector<Seed> stack_;
};

}  // namespace

void FloodRegion(const BitPlane& allowed, BitPlane& filled, std::int32_t x, std::int32_t y, bool eight) {
  RunFlood<false>(allowed, filled, eight).Run(x, y);
}

void FloodRegionOnce(BitPlane& allowed, BitPlane& filled, std::int32_t x, std::int32_t y, bool eight) {
  RunFlood<true>(allowed, filled, eight).Run(x, y);
}

}  // namespace rip
