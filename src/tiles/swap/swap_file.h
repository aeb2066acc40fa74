// One swap file: disk blocks of one fixed size, handed out lowest free offset first so that
// the file grows only when no freed block is left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/avl_tree.h"
#include "core/mem_pool.h"
#include "tiles/gate.h"
#include "tiles/tile_block.h"

namespace rip {

class WVMFile;

// Bits of DiskBlock::flags.
enum DiskBlockFlag : std::uint32_t {
  kDiskWritten = 2,
  kDiskValid = 4,  // the block holds its owner's current copy
};

struct DiskBlock {
  WBTreeNode node;  // first: the free tree links the record itself
  TILEGATE gate;    // serialises transfers and freeing; its lock is the file's allocation lock
  std::uint32_t flags;
  TILEBLOCK* owner;  // null while free
  WVMFile* file;
  std::uint64_t offset;
  std::uint32_t size;          // the file's block size
  std::uint32_t stored_bytes;  // of the last good write
  std::uint16_t predictor;
  std::uint16_t method;
  std::uint64_t check;  // of the stored bytes, so that a damaged copy is never taken for pixels
  DiskBlock* next;
  DiskBlock* previous;
};

// Free disk blocks by file offset.
class WFreeDiskBlockTree : public WBTreeNA {
 public:
  int Compare(const WBTreeNode& a, const WBTreeNode& b) const override;
};

class WSwapDirectory;

class WVMFile {
 public:
  WVMFile(std::uint32_t block_size, WSwapDirectory& directory);
  ~WVMFile();
  WVMFile(const WVMFile&) = delete;
  WVMFile& operator=(const WVMFile&) = delete;

  bool Valid() const { return fd_ >= 0; }
  std::uint32_t BlockSize() const { return block_size_; }
  WSwapDirectory& Directory() const { return directory_; }
  TILELOCKOBJECT& AllocationLock() { return allocation_lock_; }

  // A free block, the lowest freed offset first, else a new one at the end; null when no
  // record can be had.
  DiskBlock* AllocateBlock();
  // Takes a block back once no transfer runs on it.
  bool FreeBlock(DiskBlock* block);

  bool Read(void* buffer, std::uint64_t offset, std::size_t bytes);
  bool Write(const void* buffer, std::uint64_t offset, std::size_t bytes);

 private:
  int fd_ = -1;
  WSwapDirectory& directory_;
  std::uint32_t block_size_;
  TILELOCKOBJECT allocation_lock_;  // guards the list, the tree and the pool
  WFreeDiskBlockTree free_tree_;
  DiskBlock* head_ = nullptr;  // every block ever made, in file order
  DiskBlock* tail_ = nullptr;
  WMemPool records_;
};

// A fast check word over `size` bytes.
std::uint64_t CheckWord(const std::uint8_t* data, std::size_t size);

}  // namespace rip
