/*
 * Hands out the fixed-size disk blocks of one swap file and moves bytes to and from them.
 * AllocateBlock reuses a freed block from the offset-ordered tree before it adds a record at the
 * tail, and FreeBlock returns blocks to that tree. Both hold the allocation lock; Read and Write
 * take no lock themselves.
 */
#include "tiles/swap/swap_file.h"

#include <cstring>

#include "platform/files.h"
#include "tiles/swap/swap_disk_set.h"

namespace rip {
namespace {
constexpr std::uint32_t kRecordsPerPoolBlock = 60;
}

int WFreeDiskBlockTree::Compare(const WBTreeNode& a, const WBTreeNode& b) const {
  if (&a == &b) return 0;
  // The cast holds because `node` is DiskBlock's first member. Offsets are unique, so only a node
  // compared with itself is equal.
  const auto& block_a = reinterpret_cast<const DiskBlock&>(a);
  const auto& block_b = reinterpret_cast<const DiskBlock&>(b);
  return block_b.offset < block_a.offset ? 1 : -1;
}

WVMFile::WVMFile(std::uint32_t block_size, WSwapDirectory& directory)
    : directory_(directory),
      block_size_(block_size),
      records_(sizeof(DiskBlock), kRecordsPerPoolBlock, 0, nullptr, false) {
  if (directory.HasRoomForFile()) fd_ = CreateSwapFile(directory.Path());
}

WVMFile::~WVMFile() {
  CloseSwapFile(fd_);
  // The tree's nodes lie in the pool's records, so it is emptied before the pool frees them.
  free_tree_.Clear();
  records_.FreeAll(true);
}

DiskBlock* WVMFile::AllocateBlock() {
  CriticalSectionLock guard(allocation_lock_);
  if (WBTreeNode* node = free_tree_.RemoveMin()) return reinterpret_cast<DiskBlock*>(node);
  void* memory = records_.Alloc();
  if (!memory) return nullptr;
  auto* block = new (memory) DiskBlock{};
  block->gate = MakeGate(&allocation_lock_);
  block->file = this;
  block->size = block_size_;
  // Blocks lie end to end: with 4096-byte blocks the third starts at 8192. A reused block keeps
  // its offset, gate and file.
  block->offset = tail_ ? tail_->offset + block_size_ : 0;
  block->previous = tail_;
  (tail_ ? tail_->next : head_) = block;
  tail_ = block;
  return block;
}

bool WVMFile::FreeBlock(DiskBlock* block) {
  CriticalSectionLock guard(allocation_lock_);
  if (!PassAndTakeGate(block->gate)) return false;
  block->flags &= ~(kDiskValid | kDiskWritten);
  block->owner = nullptr;
  free_tree_.Insert(&block->node);
  ReleaseGate(block->gate);
  return true;
}

bool WVMFile::Read(void* buffer, std::uint64_t offset, std::size_t bytes) {
  return fd_ >= 0 && ReadAt(fd_, buffer, bytes, offset);
}

bool WVMFile::Write(const void* buffer, std::uint64_t offset, std::size_t bytes) {
  return fd_ >= 0 && WriteAt(fd_, buffer, bytes, offset);
}

std::uint64_t CheckWord(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t lanes[4] = {1, 2, 3, 4};  // four chains, so that the multiplies overlap
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      std::uint64_t word;
      std::memcpy(&word, data + i + 8 * lane, 8);
      // Multiplying by an odd number is one-to-one, so a changed word always changes its lane.
      lanes[lane] = (lanes[lane] + word) * kMultiplier;
    }
  }
  // Starting from the size makes the length count too. For 70 bytes, the lanes take 64 and the
  // last 6 are mixed in singly.
  std::uint64_t check = size;
  for (std::uint64_t lane : lanes) check = (check ^ lane) * kMultiplier;
  for (; i < size; ++i) check = (check ^ data[i]) * kMultiplier;
  return check ^ (check >> 31);
}

}  // namespace rip
