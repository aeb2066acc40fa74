// Octree palette optimisation: the colours go into a tree of eight children a level (one bit
// of each channel a level), light leaves fold into their parents until a few more than the
// asked-for colours remain, and the closest of those merge down to the exact number.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "color/palette_optimize.h"
#include "color/palette_source_walk.h"
#include "core/default_color_info.h"
#include "core/palette.h"
#include "platform/allocation.h"

namespace rip {
namespace {

constexpr int kNodesPerBlock = 1024;
// Add tests this limit before it inserts, so the tree may run past it by the nodes of one path
// before it is reduced.
constexpr int kMaxNodes = 65535;
constexpr int kSpareColors = 16;
constexpr std::uint64_t kNoWeight = std::numeric_limits<std::uint64_t>::max();

struct Node {
  std::uint8_t index = 0;  // in the parent
  std::uint8_t level = 0;
  std::uint8_t mask = 0;  // bit k: child k exists
  bool leaf = false;
  // Pixels of the whole subtree, scaled by the shift of the level. Pruning goes by this value.
  std::uint64_t weight = 0;
  // Pixels held by the node itself. An interior node has none until a child folds into it.
  std::uint64_t count = 0;
  std::uint64_t sums[3] = {};  // red, green, blue
  Node* parent = nullptr;
  // Links the leaf list while the node is a live leaf, and a free list once it is released,
  // interior nodes included.
  Node* next_leaf = nullptr;
  Node* child[8] = {};

  // Moves pixel totals only. The weight stays out because Add has already credited it to every
  // node on the path below the root.
  void Absorb(const Node& other) {
    count += other.count;
    for (int c = 0; c < 3; ++c) sums[c] += other.sums[c];
  }
};

struct ColorRecord {
  std::uint64_t sums[3];
  std::uint64_t count;
};

class Octree {
 public:
  Octree(int depth, std::uint32_t pixels) : depth_(std::min(depth, 8)) {
    int bits = 0;
    while (bits < 32 && (pixels >> bits) != 0) ++bits;
    // Each level down halves the weight of the same pixel count until the shift reaches 0, so fine
    // detail folds first. For 1000 pixels bits is 10, which gives shift_[1] = 21 and shift_[8] =
    // 14.
    for (int k = 0; k <= 8; ++k) shift_[k] = std::max(0, 32 - bits - k);
  }
  ~Octree() {
    for (Node* block : blocks_) Free(block);
  }
  Octree(const Octree&) = delete;
  Octree& operator=(const Octree&) = delete;

  // Must succeed before Add is called. The root is its own parent and carries the largest weight,
  // which no pruning threshold reaches.
  bool Init() {
    root_ = NewNode(false, 0);
    if (root_ == nullptr) return false;
    root_->parent = root_;
    root_->weight = kNoWeight;
    return true;
  }

  bool Add(int red, int green, int blue, std::uint64_t count) {
    if (leaves_ + interiors_ > kMaxNodes) ReduceDepth();
    Node* node = root_;
    for (int k = 1; k <= depth_ && !node->leaf; ++k) {
      const int bit = 0x80 >> (k - 1);
      // Red gives bit 0, green bit 1 and blue bit 2 of the child index. For red 200, green 100,
      // blue 50 the first level takes child 1 (only red has 0x80) and the second child 3 (red and
      // green have 0x40).
      const int i = ((red & bit) ? 1 : 0) | ((green & bit) ? 2 : 0) | ((blue & bit) ? 4 : 0);
      Node* next = node->child[i];
      if (next == nullptr) {
        next = NewNode(k == depth_, k);
        if (next == nullptr) return false;
        next->index = static_cast<std::uint8_t>(i);
        next->parent = node;
        node->child[i] = next;
        node->mask = static_cast<std::uint8_t>(node->mask | (1 << i));
        if (next->leaf) {
          next->next_leaf = leaf_list_;
          leaf_list_ = next;
        }
      }
      next->weight += count << shift_[k];
      node = next;
    }
    node->count += count;
    node->sums[0] += static_cast<std::uint64_t>(red) * count;
    node->sums[1] += static_cast<std::uint64_t>(green) * count;
    node->sums[2] += static_cast<std::uint64_t>(blue) * count;
    return true;
  }

  // Folds the colours down to count + 16 by weight.
  void Prune(int count) {
    colors_ = leaves_;
    std::uint64_t minimum = 1;
    while (colors_ > count + kSpareColors) {
      // With count 16 the goal is 32 colours, so 40 leaves set a target of 8. Each further pass
      // uses the lightest weight that survived the one before as its threshold.
      target_ = colors_ - (count + kSpareColors);
      const std::uint64_t threshold = minimum;
      minimum = kNoWeight - 1;
      const std::int64_t before = colors_;
      PruneLeaves(threshold, minimum);
      if (colors_ == before && minimum == threshold) break;  // nothing more can fold
    }
  }

  // The colours, children before their parent and children in index order.
  void Collect(std::vector<ColorRecord>& out) const { Collect(root_, out); }

 private:
  Node* NewNode(bool leaf, int level) {
    Node*& free_list = leaf ? free_leaves_ : free_interiors_;
    Node* node = free_list;
    if (node != nullptr) {
      // The link has to be read before the node is reset below, or the rest of the free list would
      // be lost.
      free_list = node->next_leaf;
    } else {
      if (used_in_block_ == kNodesPerBlock || blocks_.empty()) {
        auto* block = static_cast<Node*>(Malloc(sizeof(Node) * kNodesPerBlock));
        if (block == nullptr) return nullptr;
        blocks_.push_back(block);
        used_in_block_ = 0;
      }
      node = blocks_.back() + used_in_block_++;
    }
    *node = Node{};
    node->leaf = leaf;
    node->level = static_cast<std::uint8_t>(level);
    ++(leaf ? leaves_ : interiors_);
    return node;
  }

  // The caller must have taken the node out of the leaf list first, since next_leaf is reused
  // here. The leaf flag must still be right, as it picks the list and the counter.
  void Release(Node* node) {
    Node*& free_list = node->leaf ? free_leaves_ : free_interiors_;
    --(node->leaf ? leaves_ : interiors_);
    node->next_leaf = free_list;
    free_list = node;
  }

  // Every leaf moves one level up: siblings fold into their parent, the last takes its place.
  void ReduceDepth() {
    Node** link = &leaf_list_;
    while (*link != nullptr) {
      Node* leaf = *link;
      Node* parent = leaf->parent;
      parent->mask = static_cast<std::uint8_t>(parent->mask & ~(1 << leaf->index));
      parent->child[leaf->index] = nullptr;
      if (parent->mask != 0) {
        parent->Absorb(*leaf);
        *link = leaf->next_leaf;
        Release(leaf);
        continue;
      }
      // The leaf now holds the pixels of all its siblings. It keeps its place in the leaf list and
      // takes over the parent's slot, where the grandparent's mask bit is already set.
      leaf->Absorb(*parent);
      leaf->level = parent->level;
      leaf->index = parent->index;
      leaf->weight = parent->weight;
      Node* grand = parent->parent;
      leaf->parent = grand;
      grand->child[leaf->index] = leaf;
      Release(parent);
      link = &leaf->next_leaf;
    }
    --depth_;
  }

  void PruneLeaves(std::uint64_t threshold, std::uint64_t& minimum) {
    Node** link = &leaf_list_;
    while (*link != nullptr) {
      Node* leaf = *link;
      if (leaf->weight > threshold || leaf == root_) {
        minimum = std::min(minimum, leaf->weight);
        link = &leaf->next_leaf;
        continue;
      }
      // Stopping early leaves minimum incomplete, which does no harm: colors_ fell in step with
      // target_, so the loop in Prune ends here too.
      if (target_ == 0) return;
      Node* parent = leaf->parent;
      parent->mask = static_cast<std::uint8_t>(parent->mask & ~(1 << leaf->index));
      parent->child[leaf->index] = nullptr;
      // Folding into an empty parent only moves a colour up. Three leaves under an empty parent
      // stay three colours after the first fold, then become two and finally one.
      if (parent->count != 0) {
        --target_;
        --colors_;
      }
      parent->Absorb(*leaf);
      *link = leaf->next_leaf;
      Release(leaf);
      if (parent->mask == 0) {
        // The parent is a colour of its own now, in the removed leaf's place.
        --interiors_;
        ++leaves_;
        parent->leaf = true;
        parent->next_leaf = *link;
        *link = parent;
        minimum = std::min(minimum, parent->weight);
        link = &parent->next_leaf;
      }
    }
  }

  static void Collect(const Node* node, std::vector<ColorRecord>& out) {
    if (!node->leaf) {
      for (int i = 0; i < 8; ++i) {
        if ((node->mask & (1 << i)) != 0) Collect(node->child[i], out);
      }
    }
    // Interior nodes can hold pixels after pruning, when some children folded and others stayed.
    // Skipping empty nodes also keeps the later divisions by count away from zero.
    if (node->count != 0)
      out.push_back(ColorRecord{{node->sums[0], node->sums[1], node->sums[2]}, node->count});
  }

  int depth_;
  int shift_[9] = {};
  Node* root_ = nullptr;
  Node* leaf_list_ = nullptr;
  Node* free_leaves_ = nullptr;
  Node* free_interiors_ = nullptr;
  std::vector<Node*> blocks_;
  int used_in_block_ = 0;
  std::int64_t leaves_ = 0;
  std::int64_t interiors_ = 0;
  // Nodes that hold pixels, kept up to date only during Prune. It can exceed leaves_, because a
  // partly folded interior node counts as well.
  std::int64_t colors_ = 0;
  std::int64_t target_ = 0;
};

// Merges the closest pair (by squared distance of the means times both counts) `merges` times.
// `list` is in list order: the reverse of the tree's order.
void MergeClosestColors(std::vector<ColorRecord>& list, std::size_t merges) {
  for (; merges > 0 && list.size() > 1; --merges) {
    const auto mean = [](const ColorRecord& r, int c) {
      return static_cast<double>(r.sums[c]) / static_cast<double>(r.count);
    };
    const auto cost = [&](const ColorRecord& p, const ColorRecord& q) {
      double d = 0;
      for (int c = 0; c < 3; ++c) {
        const double delta = mean(p, c) - mean(q, c);
        d += delta * delta;
      }
      // The counts make rare colours merge first. Means 10 apart with counts 2 and 3 cost 600,
      // while means 1 apart with counts of 1000 each cost 1000000.
      return d * (static_cast<double>(p.count) * static_cast<double>(q.count));
    };
    std::size_t best_p = 0, best_q = 1;
    double best = cost(list[0], list[1]);
    for (std::size_t p = 0; p < list.size(); ++p) {
      for (std::size_t q = p + 1; q < list.size(); ++q) {
        const double c = cost(list[p], list[q]);
        // The strict comparison keeps the first of equally cheap pairs in list order.
        if (c < best) best = c, best_p = p, best_q = q;
      }
    }
    for (int c = 0; c < 3; ++c) list[best_p].sums[c] += list[best_q].sums[c];
    list[best_p].count += list[best_q].count;
    // The merged colour stays at best_p. As best_q is always the larger index, the erase does not
    // shift it.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(best_q));
  }
}

struct Lab {
  double l, a, b;
};

Lab LabOf(int red, int green, int blue) {
  double x, y, z;
  Lab lab{};
  ConvertRgbToXyz(red / 255.0, green / 255.0, blue / 255.0, x, y, z);
  ConvertXyzToLab(x, y, z, lab.l, lab.a, lab.b);
  return lab;
}

}  // namespace

void ConvertRgbToXyz(double r, double g, double b, double& x, double& y, double& z) noexcept {
  x = 0.412453 * r + 0.357580 * g + 0.180423 * b;
  y = 0.212671 * r + 0.715160 * g + 0.072169 * b;
  z = 0.019334 * r + 0.119193 * g + 0.950227 * b;
}

void ConvertXyzToLab(double x, double y, double z, double& l, double& a, double& b) noexcept {
  // The two branches meet near 0.08 at the threshold, and f(1) is 1, so white gets an l of 100.
  // The factor 1.16 is already inside f, which is why the multipliers for a and b are smaller than
  // in the usual form.
  const auto f = [](double t) { return t > 0.008856 ? 1.16 * std::pow(t, 0.333333) - 0.16 : 9.033 * t; };
  const double fx = f(x * 1.0526315591341904), fy = f(y * 1.0000000298023233), fz = f(z * 0.9193711501055996);
  l = 100 * fy;
  a = 431 * (fx - fy);
  b = 172.4 * (fy - fz);
}

std::int32_t OptimizePaletteOctree(PALETTESOURCE& source, RPALETTEENTRY* entries, std::int32_t count,
                                   const OctreeWeighting& weighting) noexcept {
  if (entries == nullptr || count < 1) return 0;
  try {
    const bool weighed = weighting.boost != 1;
    Lab centre{};
    if (weighed) {
      CLR_COLORSPEC rgb{};
      if (!ColorSpecToRGBSpec(rgb, nullptr, weighting.centre, nullptr)) return 0;
      centre = LabOf(rgb.components.bytes[2], rgb.components.bytes[1], rgb.components.bytes[0]);
      // Checked only when weighing, because with a boost of 1 the divisors are never used.
      for (const std::int32_t d : weighting.divisors) {
        if (d == 0) return 0;
      }
    }
    Octree tree(8, source.pixel_count);
    if (!tree.Init()) return 0;
    const bool added = WalkPaletteSources(source, [&](int blue, int green, int red, std::uint64_t n) {
      // A colour without pixels (a one-colour block of none) is no colour of the image: as a
      // leaf it would count against the colours asked for and could never be pruned.
      if (n == 0) return true;
      if (weighed) {
        const Lab lab = LabOf(red, green, blue);
        const double s = (lab.l - centre.l) * (lab.l - centre.l) / weighting.divisors[0] +
                         (lab.a - centre.a) * (lab.a - centre.a) / weighting.divisors[1] +
                         (lab.b - centre.b) * (lab.b - centre.b) / weighting.divisors[2];
        // s is 0 at the centre and 1 on the ellipsoid. With boost 5, an L difference of 5 and a
        // divisor of 100, s is 0.25 and the pixel counts 4 times.
        const double v = std::clamp(weighting.boost + s * (1 - weighting.boost), 1.0, 1000.0);
        // Rounds to the nearest whole count. As v is at least 1, a pixel never drops to a count of
        // zero.
        n = static_cast<std::uint64_t>(std::trunc(static_cast<double>(n) * v + 0.5));
      }
      return tree.Add(red, green, blue, n);
    });
    if (!added) return 0;
    tree.Prune(count);
    std::vector<ColorRecord> list;
    tree.Collect(list);
    std::reverse(list.begin(), list.end());
    if (list.size() > static_cast<std::size_t>(count))
      MergeClosestColors(list, list.size() - static_cast<std::size_t>(count));
    // Back in the tree's order.
    std::reverse(list.begin(), list.end());
    // The merging has brought the list down to count at most, so the writes stay inside the
    // caller's array.
    for (std::size_t i = 0; i < list.size(); ++i) {
      const ColorRecord& r = list[i];
      const auto channel = [&](int c) {
        // Half the count is added to round to nearest: a sum of 7 over 2 pixels gives 4. The
        // result cannot pass 255.
        return static_cast<std::uint8_t>((r.sums[c] + r.count / 2) / r.count);
      };
      entries[i] = RPALETTEENTRY{channel(2), channel(1), channel(0)};
    }
    return static_cast<std::int32_t>(list.size());
  } catch (...) {
    // An exception from a growing vector must not leave this noexcept function, so it becomes the
    // same 0 as other failures.
    return 0;
  }
}

std::int32_t OptimizePaletteOctreeDefault(PALETTESOURCE& source, RPALETTEENTRY* entries,
                                          std::int32_t count) noexcept {
  return OptimizePaletteOctree(source, entries, count, OctreeWeighting{});
}

}  // namespace rip
