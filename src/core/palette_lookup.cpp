#include "core/palette_lookup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "core/critical_section.h"
#include "platform/allocation.h"

namespace rip {
namespace {

constexpr int kCellBits = 5;                     // bits of each channel that choose the cell
constexpr int kCellSize = 1 << (8 - kCellBits);  // colours along a cell's edge
constexpr int kCellCount = 1 << (3 * kCellBits);
constexpr int kBoundDepth = 3;  // depth to which the error bound completes the octree
constexpr std::size_t kArenaBlockBytes = 16 * 1024;

// d * d for d = -255 ... 255, read through the middle entry.
constexpr std::array<std::int32_t, 511> kSquares = [] {
  std::array<std::int32_t, 511> table{};
  for (int d = -255; d <= 255; ++d) table[static_cast<std::size_t>(d + 255)] = d * d;
  return table;
}();
constexpr const std::int32_t* kSquare = kSquares.data() + 255;

// Made and deleted only by start-up and shutdown, and read by queries on any thread.
std::atomic<WCriticalSection*> lookup_lock{nullptr};

WCriticalSection* LookupLock() { return lookup_lock.load(std::memory_order_acquire); }

int Channel(const RPALETTEENTRY& entry, int channel) {
  return channel == 0 ? entry.red : channel == 1 ? entry.green : entry.blue;
}

// Memory for nodes and cell lists, handed out from a chain of blocks and freed all at once.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { FreeAll(); }

  // `bytes` (at most a block less its link), aligned for pointers; null when memory runs out.
  void* Allocate(std::size_t bytes) noexcept {
    bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (!head_ || used_ + bytes > kArenaBlockBytes) {
      if (!AddBlock()) return nullptr;
    }
    void* result = reinterpret_cast<std::byte*>(head_) + used_;
    used_ += bytes;
    return result;
  }

  bool AddBlock() noexcept {
    auto* block = static_cast<Block*>(Malloc(kArenaBlockBytes));
    if (!block) return false;
    block->next = head_;
    head_ = block;
    used_ = kLinkBytes;
    return true;
  }

  void FreeAll() noexcept {
    while (head_) {
      Block* next = head_->next;
      Free(head_);
      head_ = next;
    }
    used_ = 0;
  }

 private:
  struct Block {
    Block* next;
  };
  static constexpr std::size_t kAlign = alignof(void*);
  static constexpr std::size_t kLinkBytes = (sizeof(Block) + kAlign - 1) & ~(kAlign - 1);

  Block* head_ = nullptr;
  std::size_t used_ = 0;
};

// A box of the colour cube with the entries that can be nearest to a colour inside it. The
// candidate indices, in increasing palette order, follow the node in its arena block.
struct OctreeNode {
  OctreeNode* parent;
  OctreeNode* children[8];
  std::int32_t bound;  // no colour of the box is farther than this from its nearest entry
  std::uint16_t depth;
  std::uint16_t candidate_count;
  std::int16_t low[3];   // red, green, blue minimum, inclusive
  std::int16_t high[3];  // red, green, blue maximum, inclusive
  bool bound_computed;

  std::uint8_t* Candidates() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

constexpr int kRowCells = 1 << kCellBits;
constexpr int kRowCount = kCellCount / kRowCells;

struct CellRow {
  std::atomic<const std::uint8_t*> cells[kRowCells];
};

}  // namespace
}  // namespace rip

struct PALETTELOOKUP {
  int entry_count = 0;
  rip::OctreeNode* root = nullptr;  // null after a reset until needed again
  rip::Arena arena;
  // The cells in rows of kRowCells along blue, each row made in the arena when its first
  // cell is built, so that a new or reset lookup clears only the row pointers. Each cell's
  // list: a byte n - 1, then n palette indices. Rows and lists are published once built, and
  // read without the lock from then on.
  std::array<std::atomic<rip::CellRow*>, rip::kRowCount> rows{};
};

namespace rip {
namespace {

OctreeNode* NewNode(PALETTELOOKUP& lookup, OctreeNode* parent, int candidate_room) {
  auto* node = static_cast<OctreeNode*>(lookup.arena.Allocate(sizeof(OctreeNode) + candidate_room));
  if (!node) return nullptr;
  std::memset(node, 0, sizeof(OctreeNode));
  node->parent = parent;
  node->bound = kNoDistanceBound;
  return node;
}

bool MakeRoot(PALETTELOOKUP& lookup) {
  if (lookup.root) return true;
  OctreeNode* root = NewNode(lookup, nullptr, lookup.entry_count);
  if (!root) return false;
  for (int c = 0; c < 3; ++c) {
    root->low[c] = 0;
    root->high[c] = 255;
  }
  root->candidate_count = static_cast<std::uint16_t>(lookup.entry_count);
  for (int i = 0; i < lookup.entry_count; ++i) root->Candidates()[i] = static_cast<std::uint8_t>(i);
  root->bound_computed = true;
  lookup.root = root;
  return true;
}

// Octant bit 4 takes the upper red half, bit 2 the upper green half, bit 1 the upper blue half.
constexpr int kOctantBit[3] = {4, 2, 1};

OctreeNode* MakeChild(PALETTELOOKUP& lookup, OctreeNode& parent, int octant) {
  OctreeNode* child = NewNode(lookup, &parent, parent.candidate_count);
  if (!child) return nullptr;
  child->depth = static_cast<std::uint16_t>(parent.depth + 1);
  for (int c = 0; c < 3; ++c) {
    const int mid = (parent.low[c] + parent.high[c] + 1) / 2;
    const bool upper = (octant & kOctantBit[c]) != 0;
    child->low[c] = static_cast<std::int16_t>(upper ? mid : parent.low[c]);
    child->high[c] = static_cast<std::int16_t>(upper ? parent.high[c] : mid - 1);
  }
  parent.children[octant] = child;
  return child;
}

// The smallest, over the parent's candidates, of the distance to the box's farthest corner.
void ComputeBound(OctreeNode& node, const RPALETTEENTRY* entries) {
  OctreeNode& parent = *node.parent;
  std::int32_t bound = kNoDistanceBound;
  for (int i = 0; i < parent.candidate_count; ++i) {
    const RPALETTEENTRY& entry = entries[parent.Candidates()[i]];
    std::int32_t sum = 0;
    for (int c = 0; c < 3; ++c) {
      const int v = Channel(entry, c);
      const int far = v < node.low[c]    ? node.high[c] - v
                      : v > node.high[c] ? v - node.low[c]
                                         : std::max(v - node.low[c], node.high[c] - v);
      sum += kSquare[far];
    }
    bound = std::min(bound, sum);
  }
  node.bound = bound;
  node.bound_computed = true;
}

// Keeps the parent's candidates that can come as near as the bound to some colour of the box.
// A candidate exactly at the bound stays: it may tie with the nearest entry, and a tie must go
// to the lower index.
void ComputeCandidates(OctreeNode& node, const RPALETTEENTRY* entries) {
  OctreeNode& parent = *node.parent;
  int count = 0;
  for (int i = 0; i < parent.candidate_count; ++i) {
    const std::uint8_t index = parent.Candidates()[i];
    const RPALETTEENTRY& entry = entries[index];
    std::int32_t sum = 0;
    for (int c = 0; c < 3; ++c) {
      const int v = Channel(entry, c);
      const int near = v < node.low[c] ? node.low[c] - v : v > node.high[c] ? v - node.high[c] : 0;
      sum += kSquare[near];
    }
    if (sum <= node.bound) node.Candidates()[count++] = index;
  }
  node.candidate_count = static_cast<std::uint16_t>(count);
}

// The child for `octant`, made, bounded and given its candidates as needed; null when memory
// runs out.
OctreeNode* Child(PALETTELOOKUP& lookup, OctreeNode& node, int octant, const RPALETTEENTRY* entries,
                  bool with_candidates) {
  OctreeNode* child = node.children[octant];
  if (!child && !(child = MakeChild(lookup, node, octant))) return nullptr;
  if (!child->bound_computed) ComputeBound(*child, entries);
  if (with_candidates && child->candidate_count == 0) ComputeCandidates(*child, entries);
  return child;
}

// The node of the cell whose lowest corner is (red, green, blue).
OctreeNode* DescendToCell(PALETTELOOKUP& lookup, const int (&color)[3], const RPALETTEENTRY* entries) {
  OctreeNode* node = lookup.root;
  while (node && node->high[0] - node->low[0] >= kCellSize) {
    int octant = 0;
    for (int c = 0; c < 3; ++c) {
      const int mid = (node->low[c] + node->high[c] + 1) / 2;
      if (color[c] >= mid) octant |= kOctantBit[c];
    }
    node = Child(lookup, *node, octant, entries, true);
  }
  return node;
}

// The built list of a cell, or null.
const std::uint8_t* CellList(const PALETTELOOKUP& lookup, int cell, std::memory_order order) {
  const CellRow* row = lookup.rows[static_cast<std::size_t>(cell / kRowCells)].load(order);
  return row ? row->cells[cell % kRowCells].load(order) : nullptr;
}

// Builds and publishes the list of a cell, under the lock; null when memory runs out.
const std::uint8_t* BuildCell(PALETTELOOKUP& lookup, int cell, const int (&color)[3],
                              const RPALETTEENTRY* entries) {
  std::atomic<CellRow*>& row_slot = lookup.rows[static_cast<std::size_t>(cell / kRowCells)];
  CellRow* row = row_slot.load(std::memory_order_relaxed);
  if (!row) {
    void* memory = lookup.arena.Allocate(sizeof(CellRow));
    if (!memory) return nullptr;
    row = new (memory) CellRow{};
    row_slot.store(row, std::memory_order_release);
  }
  if (!MakeRoot(lookup)) return nullptr;
  OctreeNode* node = DescendToCell(lookup, color, entries);
  if (!node || node->candidate_count == 0) return nullptr;
  auto* list = static_cast<std::uint8_t*>(lookup.arena.Allocate(1u + node->candidate_count));
  if (!list) return nullptr;
  list[0] = static_cast<std::uint8_t>(node->candidate_count - 1);
  std::memcpy(list + 1, node->Candidates(), node->candidate_count);
  row->cells[cell % kRowCells].store(list, std::memory_order_release);
  return list;
}

// Makes the octree whole to kBoundDepth and answers the node's bound: the largest of its
// children's, each of which bounds the distances inside its own box.
std::int32_t CompleteBound(PALETTELOOKUP& lookup, OctreeNode& node, const RPALETTEENTRY* entries) {
  std::int32_t bound = 0;
  for (int octant = 0; octant < 8; ++octant) {
    const bool inner = node.depth + 1 < kBoundDepth;
    OctreeNode* child = Child(lookup, node, octant, entries, inner);
    if (!child) return -1;
    if (inner && (child->bound = CompleteBound(lookup, *child, entries)) < 0) return -1;
    bound = std::max(bound, child->bound);
  }
  return bound;
}

// The nearest entry by a search of the whole palette: the same answer as a cell's, for when
// the cell cannot be built (memory ran out, or the library is not started). A lookup then
// costs more but never answers a wrong entry.
std::uint16_t NearestBySearch(const PALETTELOOKUP& lookup, int red, int green, int blue,
                              const RPALETTEENTRY* entries) {
  std::int32_t best = kNoDistanceBound;
  std::uint16_t answer = 0;
  for (int i = 0; i < lookup.entry_count; ++i) {
    const RPALETTEENTRY& entry = entries[i];
    const std::int32_t d =
        kSquare[entry.red - red] + kSquare[entry.green - green] + kSquare[entry.blue - blue];
    if (d < best) {  // an equal distance keeps the lower index
      best = d;
      answer = static_cast<std::uint16_t>(i);
    }
  }
  return answer;
}

}  // namespace

bool CreatePaletteLookupLock() noexcept {
  if (LookupLock()) return true;
  std::unique_ptr<WCriticalSection> lock = TryMakeUnique<WCriticalSection>();
  if (!lock) return false;
  lookup_lock.store(lock.release(), std::memory_order_release);
  return true;
}

void DeletePaletteLookupLock() noexcept { delete lookup_lock.exchange(nullptr, std::memory_order_acq_rel); }

bool PaletteLookupLockExists() noexcept { return LookupLock() != nullptr; }

PALETTELOOKUP* CreatePalLookupObject(int entry_count) noexcept {
  if (entry_count < 1 || entry_count > kMaxLookupEntries) return nullptr;
  std::unique_ptr<PALETTELOOKUP> lookup = TryMakeUnique<PALETTELOOKUP>();
  if (!lookup) return nullptr;
  lookup->entry_count = entry_count;
  if (!MakeRoot(*lookup)) return nullptr;
  return lookup.release();
}

void DestroyPalLookupObject(PALETTELOOKUP* lookup) noexcept { delete lookup; }

bool ResetPalLookupObject(PALETTELOOKUP* lookup) noexcept {
  WCriticalSection* lock = LookupLock();
  if (!lookup || !lock) return false;
  CriticalSectionLock hold(*lock);
  for (auto& row : lookup->rows) row.store(nullptr, std::memory_order_relaxed);
  lookup->root = nullptr;
  lookup->arena.FreeAll();
  return lookup->arena.AddBlock();
}

std::uint16_t PalLookupNearestIndex(PALETTELOOKUP* lookup, int red, int green, int blue,
                                    const RPALETTEENTRY* entries) noexcept {
  if (!lookup || !entries) return 0;
  red &= 0xFF;
  green &= 0xFF;
  blue &= 0xFF;
  const int cell = (red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3);
  const std::uint8_t* list = CellList(*lookup, cell, std::memory_order_acquire);
  if (!list) {
    WCriticalSection* lock = LookupLock();
    if (!lock) return NearestBySearch(*lookup, red, green, blue, entries);
    CriticalSectionLock hold(*lock);
    list = CellList(*lookup, cell, std::memory_order_relaxed);
    if (!list && !(list = BuildCell(*lookup, cell, {red & 0xF8, green & 0xF8, blue & 0xF8}, entries)))
      return NearestBySearch(*lookup, red, green, blue, entries);
  }
  const int count = list[0] + 1;
  if (count == 1) return list[1];
  std::int32_t best = kNoDistanceBound;
  std::uint16_t answer = 0;
  for (int i = 1; i <= count; ++i) {
    const RPALETTEENTRY& entry = entries[list[i]];
    std::int32_t d = kSquare[entry.red - red];
    if (d >= best) continue;
    d += kSquare[entry.green - green];
    if (d >= best) continue;
    d += kSquare[entry.blue - blue];
    if (d < best) {  // an equal distance keeps the earlier, lower index
      best = d;
      answer = list[i];
    }
  }
  return answer;
}

std::int32_t GetPalLookupErrorBound(PALETTELOOKUP* lookup, const RPALETTEENTRY* entries) noexcept {
  WCriticalSection* lock = LookupLock();
  if (!lookup || !entries || !lock) return kNoDistanceBound;
  CriticalSectionLock hold(*lock);
  if (!MakeRoot(*lookup)) return kNoDistanceBound;
  const std::int32_t bound = CompleteBound(*lookup, *lookup->root, entries);
  if (bound < 0) return kNoDistanceBound;
  lookup->root->bound = bound;
  return bound;
}

}  // namespace rip
