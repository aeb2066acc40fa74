// Where evicted blocks go: up to two swap directories, each with one swap file per size
// class, so that a block that compresses to a third takes a third of the space.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tiles/swap/swap_file.h"

namespace rip {

struct CompressionContext;
// The codec context of the calling thread, made at its first use; null when out of memory.
CompressionContext* ThreadCompressionContext();

// The block sizes of a swap directory, largest first.
struct SwapSlotSizeTable {
  std::uint32_t block_bytes = 0;
  std::uint32_t sector_size = 0;
  bool round = false;
  std::uint32_t count = 0;
  std::array<std::uint32_t, 9> sizes{};
};
SwapSlotSizeTable SwapSlotSizes(std::uint32_t block_bytes, std::uint32_t sector_size, bool compressed);

// Bits of the tile manager's flags that the swap store reads.
enum SwapFlag : std::uint32_t {
  kSwapCompress = 1,
  kSwapIoOptions = 2,
};

class WSwapDirectory {
 public:
  // A directory whose files could not all be made is not Valid().
  WSwapDirectory(const std::string& path, std::uint32_t block_bytes, std::uint32_t flags);
  ~WSwapDirectory();
  WSwapDirectory(const WSwapDirectory&) = delete;
  WSwapDirectory& operator=(const WSwapDirectory&) = delete;

  bool Valid() const { return valid_; }
  const std::string& Path() const { return path_; }
  const SwapSlotSizeTable& Sizes() const { return sizes_; }
  // The file of the smallest size class that holds `bytes`, or null.
  WVMFile* FileFor(std::uint32_t bytes) const;
  // A new file may be made only while the disk keeps room for a few blocks.
  bool HasRoomForFile() const;
  double FreeBytes() const;

 private:
  std::string path_;
  SwapSlotSizeTable sizes_;
  std::vector<std::unique_ptr<WVMFile>> files_;
  bool valid_ = false;
};

// Answers of AddDirectory.
enum SwapDirectoryError : int {
  kSwapDirectoryAdded = 0,
  kSwapDirectoryNoMemory = 2,
  kSwapDirectoryUnusable = 3,
  kSwapDirectoryDuplicate = 7,
};

class WSwapDiskSet {
 public:
  static constexpr int kMaxDirectories = 2;

  WSwapDiskSet(std::uint32_t block_bytes, std::uint32_t flags);
  ~WSwapDiskSet();
  WSwapDiskSet(const WSwapDiskSet&) = delete;
  WSwapDiskSet& operator=(const WSwapDiskSet&) = delete;

  int AddDirectory(const char* path);
  bool Ready() const { return !directories_.empty(); }
  std::size_t DirectoryCount() const { return directories_.size(); }
  const WSwapDirectory& Directory(std::size_t i) const { return *directories_[i]; }
  std::uint32_t BlockBytes() const { return block_bytes_; }
  std::uint32_t MaxCompressedWrite() const;

  // Stores `size` bytes of `data` (which holds at least a whole disk block of the chosen size)
  // as `block`'s copy; on failure the block has no disk copy.
  bool WriteBlock(TILEBLOCK& block, const std::uint8_t* data, std::uint32_t size, std::uint16_t method,
                  std::uint16_t predictor);
  // Reads and decodes a copy into `dst` of `bytes` bytes.
  bool ReadBlock(DiskBlock& disk, std::uint8_t* dst, std::uint32_t row_bytes, std::int32_t type,
                 std::uint32_t bytes);
  // The stored form: after a 4-byte method and predictor unless it is stored raw. `buffer`
  // holds the disk block's size plus 4 bytes.
  bool ReadStoredBlock(DiskBlock& disk, std::uint8_t* buffer, std::uint32_t& size);
  void FreeDiskBlock(TILEBLOCK& block);
  double FreeBytes() const;
  std::uint32_t Compact() const { return 1; }  // swap files never shrink

 private:
  bool TakeDiskGate(DiskBlock& disk);
  void ReleaseDiskGate(DiskBlock& disk);
  bool ReadChecked(DiskBlock& disk, std::uint8_t* dst);

  std::vector<std::unique_ptr<WSwapDirectory>> directories_;
  std::size_t current_ = 0;
  WCriticalSection lock_;
  std::uint32_t block_bytes_;
  std::uint32_t flags_;
};

}  // namespace rip
