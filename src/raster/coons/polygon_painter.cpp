#include "raster/coons/polygon_painter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/allocation.h"
#include "tiles/tile_walk.h"

namespace rip {

int PolygonTree::Compare(const WBTreeNode& a, const WBTreeNode& b) const {
  const auto& pa = static_cast<const CoonsPolygon&>(a);
  const auto& pb = static_cast<const CoonsPolygon&>(b);
  if (pa.v_sum < pb.v_sum) return -1;
  if (pa.v_sum > pb.v_sum) return 1;
  return pa.u_sum > pb.u_sum ? 1 : -1;
}

namespace {

// One integer walk of n steps from a to b: each step moves by the truncated quotient, and an
// error term spreads the remainder evenly, so the walk lands on b after exactly n steps.
struct Stepper {
  std::int64_t value;
  std::int64_t step;
  std::int64_t error;
  std::int64_t increment;
  std::int64_t span;  // 2n
  std::int64_t direction;

  void Start(std::int64_t a, std::int64_t b, std::int64_t n) {
    const std::int64_t d = b - a;
    value = a;
    step = d / n;
    increment = 2 * (std::llabs(d) % n);
    error = -n;
    span = 2 * n;
    direction = d >= 1 ? 1 : -1;
  }
  void Advance() {
    value += step;
    error += increment;
    if (error > 0) {
      error -= span;
      value += direction;
    }
  }
};

template <int kChannels>
struct Shade {
  std::uint8_t channels[kChannels];
};

template <int kChannels>
Shade<kChannels> ShadeOf(const PatchColor& color) {
  Shade<kChannels> out;
  for (int k = 0; k < kChannels; ++k) out.channels[k] = color.channels[k];
  return out;
}

template <int kChannels>
Shade<kChannels> Mean(const Shade<kChannels>& a, const Shade<kChannels>& b) {
  Shade<kChannels> out;
  for (int k = 0; k < kChannels; ++k) out.channels[k] = std::uint8_t((a.channels[k] + b.channels[k]) / 2);
  return out;
}

// Colours stepped from one shade to another over n steps.
template <int kChannels>
struct ShadeStepper {
  Stepper channels[kChannels];
  void Start(const Shade<kChannels>& a, const Shade<kChannels>& b, std::int64_t n) {
    for (int k = 0; k < kChannels; ++k) channels[k].Start(a.channels[k], b.channels[k], n);
  }
  void Advance() {
    for (Stepper& s : channels) s.Advance();
  }
  Shade<kChannels> Current() const {
    Shade<kChannels> out;
    for (int k = 0; k < kChannels; ++k) out.channels[k] = std::uint8_t(channels[k].value);
    return out;
  }
};

// One side of a triangle walked a row at a time from `from` towards `to`.
template <int kChannels>
struct EdgeWalk {
  Stepper x;
  ShadeStepper<kChannels> shade;
  std::int64_t rows;

  void Start(const CoonsVertex& from, const CoonsVertex& to) {
    rows = std::llabs(std::int64_t(to.y) - from.y);
    const std::int64_t n = std::max<std::int64_t>(rows, 1);
    x.Start(from.x, to.x, n);
    shade.Start(ShadeOf<kChannels>(from.color), ShadeOf<kChannels>(to.color), n);
  }
  void Advance() {
    x.Advance();
    shade.Advance();
    --rows;
  }
};

// Writes pixels inside the clip rectangle, keeping the last pixel's tile locked.
template <int kChannels>
class PixelTarget {
 public:
  PixelTarget(_rimage& image, const RRECT& clip) : cursor_(image, kLockReadWrite), clip_(clip) {}

  bool Put(std::int64_t x, std::int64_t y, const Shade<kChannels>& shade) {
    if (x < clip_.left || x > clip_.right || y < clip_.bottom || y > clip_.top) return true;
    std::uint8_t* p = cursor_.At(std::int32_t(x), std::int32_t(y));
    if (p == nullptr) return false;
    if constexpr (kChannels == 3) {
      // RGB pixels lie blue, green, red in memory.
      p[0] = shade.channels[2];
      p[1] = shade.channels[1];
      p[2] = shade.channels[0];
    } else {
      for (int k = 0; k < kChannels; ++k) p[k] = shade.channels[k];
    }
    return true;
  }
  bool RowVisible(std::int64_t y) const { return y >= clip_.bottom && y <= clip_.top; }

 private:
  PixelCursor cursor_;
  RRECT clip_;
};

template <int kChannels>
class TrianglePainter {
 public:
  TrianglePainter(_rimage& image, const RRECT& clip) : target_(image, clip) {}

  bool Fill(const CoonsVertex (&v)[3]) {
    int top = 0;
    for (int i = 1; i < 3; ++i) {
      if (v[i].y < v[top].y || (v[i].y == v[top].y && v[i].x < v[top].x)) top = i;
    }
    const CoonsVertex& t = v[top];
    const CoonsVertex& a = v[(top + 2) % 3];
    const CoonsVertex& b = v[(top + 1) % 3];
    EdgeWalk<kChannels> left, right;
    left.Start(t, a);
    right.Start(t, b);
    bool left_turned = false, right_turned = false;
    std::int64_t y = t.y;
    if (!target_.Put(t.x, y, ShadeOf<kChannels>(t.color))) return false;
    for (;;) {
      // A side that has reached its end vertex goes on along the third side.
      if (left.rows == 0 && !left_turned && right.rows != 0) {
        left.Start(a, b);
        left_turned = true;
        if (!Span(y, left, right)) return false;
      } else if (right.rows == 0 && !right_turned && left.rows != 0) {
        right.Start(b, a);
        right_turned = true;
        if (!Span(y, left, right)) return false;
      }
      if (left.rows == 0 || right.rows == 0) return true;
      const std::int64_t left_x = left.x.value, right_x = right.x.value;
      const Shade<kChannels> left_shade = left.shade.Current(), right_shade = right.shade.Current();
      left.Advance();
      right.Advance();
      ++y;
      if (!Gap(y - 1, left_x, left_shade, left) || !Gap(y - 1, right_x, right_shade, right)) return false;
      if (!Span(y, left, right)) return false;
    }
  }

 private:
  bool Span(std::int64_t y, const EdgeWalk<kChannels>& left, const EdgeWalk<kChannels>& right) {
    if (!target_.RowVisible(y)) return true;
    return Run(y, left.x.value, left.shade.Current(), right.x.value, right.shade.Current(), true);
  }

  // A side that jumps more than a pixel between rows leaves a hole; the part of the jump on
  // the old row's side of its middle is painted on the old row.
  bool Gap(std::int64_t y, std::int64_t old_x, const Shade<kChannels>& old_shade,
           const EdgeWalk<kChannels>& edge) {
    const std::int64_t new_x = edge.x.value;
    if (std::llabs(new_x - old_x) <= 1 || !target_.RowVisible(y)) return true;
    return Run(y, old_x, old_shade, new_x, edge.shade.Current(), false);
  }

  // Pixels from x0 towards x1 with colours stepped from s0 to s1: the whole run for a span,
  // up to the pixel before the middle for a gap. Runs of three have the truncated mean in the
  // middle and are painted whole either way.
  bool Run(std::int64_t y, std::int64_t x0, const Shade<kChannels>& s0, std::int64_t x1,
           const Shade<kChannels>& s1, bool whole) {
    const std::int64_t distance = std::llabs(x1 - x0);
    const std::int64_t direction = x1 >= x0 ? 1 : -1;
    if (distance == 0) return target_.Put(x1, y, s1);
    if (distance == 1) return target_.Put(x0, y, s0) && target_.Put(x1, y, s1);
    if (distance == 2) {
      return target_.Put(x0, y, s0) && target_.Put(x0 + direction, y, Mean(s0, s1)) && target_.Put(x1, y, s1);
    }
    const std::int64_t stop = whole ? x1 + direction : (x0 + x1) / 2;
    ShadeStepper<kChannels> shade;
    shade.Start(s0, s1, distance);
    for (std::int64_t x = x0; x != stop; x += direction) {
      if (!target_.Put(x, y, shade.Current())) return false;
      shade.Advance();
    }
    return true;
  }

  PixelTarget<kChannels> target_;
};

template <int kChannels>
class ShadingEnumerator final : public PolygonEnumerator {
 public:
  ShadingEnumerator(_rimage& image, const RRECT& clip) : PolygonEnumerator(image), painter_(image, clip) {}
  bool Enumerate(const CoonsPolygon& polygon) override {
    status_ = painter_.Fill(polygon.vertices);
    return status_;
  }

 private:
  TrianglePainter<kChannels> painter_;
};

class EnumeratorVisitor final : public WBTreeVisitor {
 public:
  explicit EnumeratorVisitor(PolygonEnumerator& enumerator) : enumerator_(enumerator) {}
  bool Visit(WBTreeNode& node) override {
    return enumerator_.Enumerate(static_cast<const CoonsPolygon&>(node));
  }

 private:
  PolygonEnumerator& enumerator_;
};

}  // namespace

std::unique_ptr<PolygonEnumerator> MakePolygonEnumerator(_rimage& image, const RRECT& clip) {
  RRECT whole{0, image.height - 1, image.width - 1, 0};
  RRECT cut{};
  if (!RIPIntersectRRect(&cut, &whole, &clip)) cut = {0, -1, -1, 0};
  if (image.type == kImageRgb24) return MakeUnique<ShadingEnumerator<3>>(image, cut);
  if (image.type == kImageCmyk32) return MakeUnique<ShadingEnumerator<4>>(image, cut);
  return nullptr;
}

bool RunPolygonEnumerator(const PolygonTree& tree, PolygonEnumerator* enumerator) {
  if (enumerator == nullptr) return false;
  EnumeratorVisitor visitor(*enumerator);
  tree.Traverse(visitor, false, false);
  return enumerator->Status();
}

}  // namespace rip
