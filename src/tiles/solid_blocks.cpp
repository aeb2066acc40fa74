// Blocks, their references, and the cache of shared one-colour blocks.
#include <cstring>

#include "platform/allocation.h"
#include "tiles/codec.h"
#include "tiles/tile_manager.h"

namespace rip {
namespace {

// Says what backs a fixed block's pixels: the cache's slot of 0x00 bytes, its slot of 0xFF bytes,
// or no slot. kNone suits a colour whose bytes differ: white Lab is 255, 0, 0, which neither slot
// can show.
enum class FixedMemory { kZeros, kOnes, kNone };

struct FixedBlock {
  COLORMODEL model;
  std::uint8_t level;  // every component at this level
  FixedMemory memory;
};

struct FixedClass {
  IMAGETYPE type;
  // When false, the type still has a solid class and can use the recent entries, but no fixed
  // blocks are made and it has no default colour.
  bool made;
  FixedBlock blocks[2];
};

// The two fixed blocks of each type that shares solid blocks; the first is white for the
// colour types, and empty for a soft mask.
constexpr FixedClass kFixedBlocks[] = {
    {kImageRgb24,
     true,
     {{kColorModelRgb, 255, FixedMemory::kOnes}, {kColorModelRgb, 0, FixedMemory::kZeros}}},
    {kImageCmyk32,
     true,
     {{kColorModelCmyk, 0, FixedMemory::kZeros}, {kColorModelCmyk, 255, FixedMemory::kOnes}}},
    {kImageGray8,
     true,
     {{kColorModelGray, 255, FixedMemory::kOnes}, {kColorModelGray, 0, FixedMemory::kZeros}}},
    {kImageBlackWhite1,
     true,
     {{kColorModelBlackWhite, 1, FixedMemory::kOnes}, {kColorModelBlackWhite, 0, FixedMemory::kZeros}}},
    {kImageLab24,
     true,
     {{kColorModelLab, 255, FixedMemory::kNone}, {kColorModelLab, 0, FixedMemory::kZeros}}},
    {kImageRgb48,
     true,
     {{kColorModelRgb48, 255, FixedMemory::kOnes}, {kColorModelRgb48, 0, FixedMemory::kZeros}}},
    {kImageCmyk64, false, {}},
    {kImageGray16,
     true,
     {{kColorModelGray16, 255, FixedMemory::kOnes}, {kColorModelGray16, 0, FixedMemory::kZeros}}},
    {kImageSoftMask8,
     true,
     {{kColorModelGray, 0, FixedMemory::kZeros}, {kColorModelGray, 255, FixedMemory::kOnes}}},
};

// Spreads the one level over the components of the model. Level 255 gives three bytes of 255 for
// RGB, four for CMYK and words of 65535 for the 16-bit models, while black-and-white stores 1.
CLR_COLORSPEC FixedColor(const FixedBlock& fixed) {
  CLR_COLORSPEC color{};
  color.model = fixed.model;
  color.format = kColorSpecFormat;
  const std::uint8_t level = fixed.level;
  const std::uint16_t word = level ? 65535 : 0;
  switch (fixed.model) {
    case kColorModelLab:
      color.components.bytes[0] = level;  // white Lab is L at full, a and b at 0
      break;
    case kColorModelBlackWhite:
      color.components.value = level ? 1 : 0;
      break;
    case kColorModelRgb48:
      color.rgb48_blue = word;
      color.components.words[0] = color.components.words[1] = word;
      break;
    case kColorModelGray16:
      color.components.words[0] = word;
      break;
    case kColorModelGray:
      color.components.bytes[0] = level;
      break;
    default:
      std::memset(color.components.bytes, level, fixed.model == kColorModelCmyk ? 4 : 3);
      break;
  }
  return color;
}

}  // namespace

// The answer is the type's ImageTypeIndex, not its row in kFixedBlocks. SetUpCache files the fixed
// blocks under the same index, so the two must stay in step.
int SolidClassOf(std::int32_t type) {
  for (const FixedClass& fixed : kFixedBlocks) {
    if (fixed.type == type) return ImageTypeIndex(type);
  }
  return -1;
}

// Paletted images are answered first because they have no row in the table; they start at palette
// index 0. On false, `color` is left untouched.
bool DefaultColorSpecForType(std::int32_t type, CLR_COLORSPEC& color) {
  if (type == kImagePaletted) {
    color = CLR_COLORSPEC{};
    color.model = kColorModelPaletteIndex;
    color.format = kColorSpecFormat;
    return true;
  }
  for (const FixedClass& fixed : kFixedBlocks) {
    if (fixed.type != type) continue;
    if (!fixed.made) return false;
    color = FixedColor(fixed.blocks[0]);
    return true;
  }
  return false;
}

std::uint32_t TypeTileBytes(const TILEBLOCK& block) {
  return block.bytes_per_row * std::uint32_t(TileGeometryOf(block.image_type).height);
}

// The zeroed record has no slot, no flags and share_count 0, which stands for exactly one holder.
// Its gate is made but not taken.
TILEBLOCK* NewBlock(WTileManager& manager, std::uint32_t bytes_per_row, IMAGETYPE type,
                    std::int32_t bits_per_pixel) {
  auto* block = static_cast<TILEBLOCK*>(Calloc(1, sizeof(TILEBLOCK)));
  if (!block) return nullptr;
  block->gate = MakeGate(&manager);
  block->bytes_per_row = bytes_per_row;
  block->image_type = type;
  block->bits_per_pixel = bits_per_pixel;
  return block;
}

TILEBLOCK* NewSolidBlock(WTileManager& manager, const TILEBLOCK& like, const CLR_COLORSPEC& color) {
  TILEBLOCK* block = NewBlock(manager, like.bytes_per_row, like.image_type, like.bits_per_pixel);
  if (!block) return nullptr;
  block->flags = kBlockSolid;
  block->color = color;
  return block;
}

// Frees the record alone. Its LRU links, disk copy and memory must be gone first, as
// ReleaseBlockReference arranges.
void DestroyBlock(WTileManager&, TILEBLOCK* block) { Free(block); }

// share_count counts the holders beyond the first, so 1 already means two. A permanent block is
// shared at any count, because other blocks use its slot too.
bool IsSharedBlock(const TILEBLOCK& block) {
  return block.share_count >= 1 || (block.flags & kBlockPermanent);
}

bool FillBlockWithColor(WTileManager& manager, TILEBLOCK& block, const CLR_COLORSPEC& color) {
  if (!block.slot || !CanBeSolid(block.image_type, block.bits_per_pixel)) return false;
  // The address and size are read before LeftLock gives up the manager's lock for the length of
  // the fill.
  std::uint8_t* memory = block.slot->memory;
  const std::uint32_t bytes = TypeTileBytes(block);
  LeftLock unlocked(manager);
  return FillSolidBlock(block.image_type, memory, std::int32_t(block.bytes_per_row), std::int32_t(bytes),
                        color, block.bits_per_pixel) != -1;
}

// The caller must hold the block's gate, and every path releases it. With share_count 2 there are
// three holders: two calls bring it to 0, and the third destroys the block unless it is permanent.
void ReleaseBlockReference(WTileManager& manager, TILEBLOCK& block) {
  if (block.share_count >= 1) {
    --block.share_count;
    ReleaseGate(block.gate);
    return;
  }
  if (block.flags & kBlockPermanent) {
    ReleaseGate(block.gate);
    return;
  }
  if ((block.flags & kBlockNotLoaded) && manager.load_callback) {
    LeftLock unlocked(manager);
    // Declared after LeftLock, so the callback lock is dropped before the manager's lock is taken
    // back; the thread never waits for the manager while holding it.
    CriticalSectionLock callback(manager.callback_lock);
    manager.load_callback(nullptr, block.load_rect.left, block.load_rect.bottom, nullptr, kTileRelease,
                          block.load_value);
  }
  RemoveFromLru(manager, block);
  FreeDiskCopy(manager, block);
  FreeBlockMemory(manager, block);
  // The gate lies inside the record, so it must be released before the record is freed.
  ReleaseGate(block.gate);
  DestroyBlock(manager, &block);
}

// Puts `block` into the class's next recent entry, where the cache holds one share of it.
// False when the entry's old block is busy, and the block then stays out of the cache.
static bool CacheSolidBlock(WTileManager& manager, int solid_class, TILEBLOCK& block,
                            const TILEBLOCK* except) {
  SharedBlockCache& cache = manager.cache;
  // The two entries are written in turn: if entry 0 was written last, entry 1 is replaced now, and
  // the newer block survives another round.
  const int entry = 1 - cache.last_written[solid_class];
  if (TILEBLOCK* old = cache.recent[solid_class][entry]) {
    if (old == except) {
      --old->share_count;  // its holder releases it later
    } else {
      // A busy block is not waited for; the cache is left as it was.
      if (old->gate.busy > 0) return false;
      TakeGate(old->gate);
      ReleaseBlockReference(manager, *old);
    }
  }
  cache.recent[solid_class][entry] = &block;
  cache.last_written[solid_class] = entry;
  // This is the cache's own share. Without it the last outside holder would destroy a block the
  // cache still points to.
  ++block.share_count;
  return true;
}

// The block comes back with its gate taken and one reference for the caller, whether it was found
// or newly made.
TILEBLOCK* GetSharedSolidBlock(WTileManager& manager, const TILEBLOCK& like, const CLR_COLORSPEC& color,
                               const TILEBLOCK* except) {
  const int solid_class = SolidClassOf(like.image_type);
  bool cacheable = solid_class >= 0;
  if (cacheable) {
    SharedBlockCache& cache = manager.cache;
    const int last = cache.last_written[solid_class];
    TILEBLOCK* candidates[4] = {cache.fixed[solid_class][0], cache.fixed[solid_class][1],
                                cache.recent[solid_class][last], cache.recent[solid_class][1 - last]};
    for (TILEBLOCK* found : candidates) {
      if (!found || !IsSameColorSpec(found->color, color)) continue;
      // The colour is cached, but its block can't be handed out now. The caller gets a private
      // block, which stays out of the cache so that the colour doesn't fill a second entry.
      if (found == except || found->gate.busy > 0) {
        cacheable = false;  // no answer from the cache this time
        break;
      }
      TakeGate(found->gate);
      ++found->share_count;
      return found;
    }
  }
  TILEBLOCK* block = NewSolidBlock(manager, like, color);
  if (!block) return nullptr;
  TakeGate(block->gate);
  // A refusal does no harm: the new block then has the caller as its sole holder, at share_count 0
  // instead of 1.
  if (cacheable) CacheSolidBlock(manager, solid_class, *block, except);
  return block;
}

bool CacheLoadedSolidBlock(WTileManager& manager, TILEBLOCK& block) {
  const int solid_class = SolidClassOf(block.image_type);
  return solid_class >= 0 && CacheSolidBlock(manager, solid_class, block, nullptr);
}

// Takes neither a gate nor a share on the block it returns; a caller that wants to keep the block
// has to add them.
TILEBLOCK* FindCachedSolidBlock(WTileManager& manager, const TILEBLOCK& like) {
  const int solid_class = SolidClassOf(like.image_type);
  if (solid_class < 0) return nullptr;
  SharedBlockCache& cache = manager.cache;
  for (TILEBLOCK* found : {cache.fixed[solid_class][0], cache.fixed[solid_class][1],
                           cache.recent[solid_class][0], cache.recent[solid_class][1]}) {
    if (found && found != &like && IsSameColorSpec(found->color, like.color)) return found;
  }
  return nullptr;
}

// A false answer leaves what was already made in the cache. TearDownCache can release such a
// partial set, since it skips null entries.
bool WTileManager::SetUpCache() {
  cache.zero_slot = memory->TakeSlot();
  cache.ones_slot = memory->TakeSlot();
  if (!cache.zero_slot || !cache.ones_slot) return false;
  cache.zero_slot->flags = cache.ones_slot->flags = kSlotInUse;
  std::memset(cache.zero_slot->memory, 0, block_bytes);
  std::memset(cache.ones_slot->memory, 0xFF, block_bytes);
  for (const FixedClass& fixed : kFixedBlocks) {
    if (!fixed.made) continue;
    const int c = ImageTypeIndex(fixed.type);
    const TileGeometry geometry = TileGeometryOf(fixed.type);
    for (int i = 0; i < 2; ++i) {
      TILEBLOCK* block = NewBlock(*this, geometry.bytes_per_row, fixed.type, FindImageType(fixed.type)->bits);
      if (!block) return false;
      block->flags = kBlockSolid;
      block->color = FixedColor(fixed.blocks[i]);
      // White Lab has no slot to borrow, so it stays an ordinary solid block, with the cache as
      // its first holder.
      if (fixed.blocks[i].memory != FixedMemory::kNone) {
        block->flags |= kBlockPermanent;
        block->slot = fixed.blocks[i].memory == FixedMemory::kZeros ? cache.zero_slot : cache.ones_slot;
      }
      cache.fixed[c][i] = block;
    }
  }
  return true;
}

void WTileManager::TearDownCache() {
  for (int c = 0; c < kSolidClasses; ++c) {
    for (TILEBLOCK*& block : cache.fixed[c]) {
      if (!block) continue;
      // The flag must go, or the release would return early and keep the record. The slot is
      // detached because several blocks borrow it; it is freed once, below.
      if (block->flags & kBlockPermanent) {
        block->flags &= ~kBlockPermanent;
        block->slot = nullptr;
      }
      TakeGate(block->gate);
      ReleaseBlockReference(*this, *block);
      block = nullptr;
    }
    for (TILEBLOCK*& block : cache.recent[c]) {
      if (!block) continue;
      TakeGate(block->gate);
      ReleaseBlockReference(*this, *block);
      block = nullptr;
    }
  }
  if (memory) {
    if (cache.zero_slot) memory->FreeSlot(*cache.zero_slot);
    if (cache.ones_slot) memory->FreeSlot(*cache.ones_slot);
  }
  cache.zero_slot = cache.ones_slot = nullptr;
}

}  // namespace rip
