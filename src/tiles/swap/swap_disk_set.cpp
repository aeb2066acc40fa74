/*
 * Keeps blocks in swap files and reads them back checked and decoded. WriteBlock picks the file of
 * the smallest size class that fits, takes a disk block there and writes it under that block's
 * gate. ReadBlock and ReadStoredBlock take the same gate and accept the bytes only if the copy is
 * marked valid and its check word matches. A directory's files and its size table run in the same
 * order, so one index serves both. The set's lock covers the choice of directory, while each
 * file's allocation lock covers the gates of its disk blocks.
 */
#include "tiles/swap/swap_disk_set.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/work_buffer_pool.h"
#include "platform/allocation.h"
#include "platform/files.h"
#include "tiles/codec.h"

namespace rip {
namespace {

constexpr std::uint32_t kSectorSize = 4096;
constexpr std::uint64_t kMinimumFreeForFile = 2'097'152;
constexpr int kWriteAttempts = 3;
constexpr std::uint32_t kStoredHeaderBytes = 4;

// A work buffer from the pool, or one of its own when the pool has none to give.
class DecodeBuffer {
 public:
  explicit DecodeBuffer(std::size_t bytes) {
    // A pool buffer smaller than the request is never taken. If the heap fails as well, get()
    // answers null, so callers must test it.
    if (WorkBufferPool().BufferSize() >= bytes)
      pooled_ = static_cast<std::uint8_t*>(WorkBufferPool().TakeBuffer());
    if (!pooled_) own_.reset(static_cast<std::uint8_t*>(Malloc(bytes)));
  }
  ~DecodeBuffer() {
    if (pooled_) WorkBufferPool().ReturnBuffer(pooled_);
  }
  DecodeBuffer(const DecodeBuffer&) = delete;
  DecodeBuffer& operator=(const DecodeBuffer&) = delete;
  std::uint8_t* get() const { return pooled_ ? pooled_ : own_.get(); }

 private:
  std::uint8_t* pooled_ = nullptr;
  MallocPtr<std::uint8_t> own_;
};

struct ContextDeleter {
  void operator()(CompressionContext* context) const noexcept { DestroyCompressionContext(context); }
};

}  // namespace

CompressionContext* ThreadCompressionContext() {
  // The initialiser runs once per thread, so a thread whose context could not be made keeps
  // getting null.
  thread_local std::unique_ptr<CompressionContext, ContextDeleter> context(CreateCompressionContext());
  return context.get();
}

SwapSlotSizeTable SwapSlotSizes(std::uint32_t block_bytes, std::uint32_t sector_size, bool compressed) {
  SwapSlotSizeTable table;
  table.block_bytes = block_bytes;
  table.sector_size = sector_size;
  table.round = sector_size > 1 && block_bytes % sector_size == 0;
  table.sizes[table.count++] = block_bytes;
  if (!compressed) return table;
  const std::uint64_t b = block_bytes;
  // A block of 65536 bytes with 4096-byte sectors gives 65536, 49152, 36864, 32768, 20480, 16384,
  // 8192 and 4096: 10 * b / 13 is 50412, rounded down to 49152, and b / 25 is 2621, which rounds
  // to 0 and is dropped. The products are 64-bit because 10 * b can exceed 32 bits.
  for (std::uint64_t candidate : {10 * b / 13, 10 * b / 17, b / 2, b / 3, b / 4, b / 8, b / 16, b / 25}) {
    if (table.round) candidate -= candidate % sector_size;
    // Keeps the sizes strictly falling, which FileFor's search relies on; rounding can make two
    // candidates equal.
    if (candidate > 0 && candidate < table.sizes[table.count - 1]) {
      table.sizes[table.count++] = std::uint32_t(candidate);
    }
  }
  return table;
}

WSwapDirectory::WSwapDirectory(const std::string& path, std::uint32_t block_bytes, std::uint32_t flags)
    : path_(path) {
  if (path_.empty()) return;
  DeleteStaleSwapFiles(path_);
  // Both flags are needed; with either one missing, the directory has a single file of whole
  // blocks.
  const bool compressed = (flags & kSwapCompress) && (flags & kSwapIoOptions);
  sizes_ = SwapSlotSizes(block_bytes, kSectorSize, compressed);
  for (std::uint32_t i = 0; i < sizes_.count; ++i) {
    std::unique_ptr<WVMFile> file = TryMakeUnique<WVMFile>(sizes_.sizes[i], *this);
    if (!file || !file->Valid()) {
      while (!files_.empty()) files_.pop_back();  // newest first
      return;
    }
    files_.push_back(std::move(file));
  }
  valid_ = true;
}

WSwapDirectory::~WSwapDirectory() {
  while (!files_.empty()) files_.pop_back();
}

WVMFile* WSwapDirectory::FileFor(std::uint32_t bytes) const {
  // Sizes fall with the index, so the search runs from the back. With the classes 32768 and 20480
  // next to each other, 30000 bytes go to 32768. More than a whole block finds no file.
  for (std::size_t i = files_.size(); i-- > 0;) {
    if (sizes_.sizes[i] >= bytes) return files_[i].get();
  }
  return nullptr;
}

bool WSwapDirectory::HasRoomForFile() const {
  const std::optional<std::uint64_t> free = FreeDiskBytes(path_);
  // When the free space can't be learned, the answer is no room.
  return free && *free >= std::max<std::uint64_t>(sizes_.block_bytes, kMinimumFreeForFile);
}

double WSwapDirectory::FreeBytes() const {
  const std::optional<std::uint64_t> free = FreeDiskBytes(path_);
  return free ? double(*free) : 0.0;
}

WSwapDiskSet::WSwapDiskSet(std::uint32_t block_bytes, std::uint32_t flags)
    : block_bytes_(block_bytes), flags_(flags) {}

WSwapDiskSet::~WSwapDiskSet() { directories_.clear(); }

int WSwapDiskSet::AddDirectory(const char* path) {
  if (!path || !*path) return kSwapDirectoryUnusable;
  // A path that does not fit is refused whole rather than cut.
  if (!JoinPath(path, std::string(kSwapFilePrefix) + "XXXXXX")) return kSwapDirectoryUnusable;
  for (const auto& directory : directories_) {
    if (directory->Path() == path) return kSwapDirectoryDuplicate;
  }
  if (directories_.size() >= kMaxDirectories) return kSwapDirectoryUnusable;
  std::unique_ptr<WSwapDirectory> directory = TryMakeUnique<WSwapDirectory>(path, block_bytes_, flags_);
  if (!directory) return kSwapDirectoryNoMemory;
  if (!directory->Valid()) return kSwapDirectoryUnusable;
  directories_.push_back(std::move(directory));
  return kSwapDirectoryAdded;
}

// The second size class is the largest that saves space: above it, data takes a whole block
// anyway. The smallest such limit over the directories is used, as the block may land in any of
// them. Without compression it is the block size.
std::uint32_t WSwapDiskSet::MaxCompressedWrite() const {
  std::uint32_t largest = block_bytes_;
  for (const auto& directory : directories_) {
    const SwapSlotSizeTable& sizes = directory->Sizes();
    largest = std::min(largest, sizes.count > 1 ? sizes.sizes[1] : sizes.block_bytes);
  }
  return largest;
}

bool WSwapDiskSet::TakeDiskGate(DiskBlock& disk) {
  CriticalSectionLock guard(disk.file->AllocationLock());
  return PassAndTakeGate(disk.gate);
}

void WSwapDiskSet::ReleaseDiskGate(DiskBlock& disk) {
  CriticalSectionLock guard(disk.file->AllocationLock());
  ReleaseGate(disk.gate);
}

bool WSwapDiskSet::WriteBlock(TILEBLOCK& block, const std::uint8_t* data, std::uint32_t size,
                              std::uint16_t method, std::uint16_t predictor) {
  if (directories_.empty()) return false;
  // Fixed room, since a write runs while evicting, when memory may have run out.
  std::array<bool, kMaxDirectories> excluded{};
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    DiskBlock* disk = block.disk;
    // An old copy's place is reused only if the new size falls in the same class; otherwise it is
    // given back and a new one is chosen.
    if (disk && disk->file->Directory().FileFor(size) != disk->file) {
      FreeDiskBlock(block);
      disk = nullptr;
    }
    if (!disk) {
      CriticalSectionLock guard(lock_);
      for (std::size_t step = 0; step < directories_.size() && !disk; ++step) {
        // The search starts at the directory that last gave a block and moves on only when that
        // one is excluded or has nothing to give.
        const std::size_t index = (current_ + step) % directories_.size();
        if (excluded[index]) continue;
        WVMFile* file = directories_[index]->FileFor(size);
        if (!file) continue;
        disk = file->AllocateBlock();
        if (disk) current_ = index;
      }
      if (!disk) {
        block.disk = nullptr;
        return false;
      }
    }
    block.disk = disk;
    if (!TakeDiskGate(*disk)) {
      FreeDiskBlock(block);
      return false;
    }
    disk->stored_bytes = size;
    disk->method = method;
    disk->predictor = predictor;
    disk->owner = &block;
    disk->check = CheckWord(data, size);
    // Cleared before the transfer, so that a write that fails halfway is not read back as a valid
    // copy.
    disk->flags &= ~kDiskValid;
    if (disk->file->Write(data, disk->offset, disk->size)) {
      disk->flags |= kDiskValid | kDiskWritten;
      ReleaseDiskGate(*disk);
      return true;
    }
    // A directory that failed is left out for the rest of this call. If both fail, the third
    // attempt finds none and answers false.
    for (std::size_t i = 0; i < directories_.size(); ++i) {
      if (directories_[i].get() == &disk->file->Directory()) excluded[i] = true;
    }
    // FreeBlock takes this gate itself, so it is released first.
    ReleaseDiskGate(*disk);
    FreeDiskBlock(block);
  }
  block.disk = nullptr;
  return false;
}

bool WSwapDiskSet::ReadChecked(DiskBlock& disk, std::uint8_t* dst) {
  // The whole disk block is read, but the check covers only stored_bytes; the padding after them
  // doesn't matter.
  return disk.file->Read(dst, disk.offset, disk.size) && CheckWord(dst, disk.stored_bytes) == disk.check;
}

bool WSwapDiskSet::ReadBlock(DiskBlock& disk, std::uint8_t* dst, std::uint32_t row_bytes, std::int32_t type,
                             std::uint32_t bytes) {
  if (!TakeDiskGate(disk)) return false;
  bool done = false;
  if (disk.flags & kDiskValid) {
    if (disk.method == std::uint16_t(CompressionMethod::kStored)) {
      // A raw copy is read straight into `dst`, so `dst` must have room for the whole disk block,
      // not just the stored bytes.
      done = disk.size <= bytes && ReadChecked(disk, dst);
    } else {
      DecodeBuffer buffer(disk.size);
      CompressionContext* context = ThreadCompressionContext();
      if (buffer.get() && context && ReadChecked(disk, buffer.get())) {
        done = DecodeBlock(context, dst, buffer.get(), std::int32_t(disk.stored_bytes), std::int32_t(bytes),
                           type, std::int32_t(row_bytes), disk.method) != -1;
        // The predictor works on decoded rows, so it is undone after decoding and only when that
        // succeeded.
        if (done) UnpredictBlock(dst, std::int32_t(row_bytes), type, std::int32_t(bytes), disk.predictor);
      }
    }
  }
  ReleaseDiskGate(disk);
  return done;
}

bool WSwapDiskSet::ReadStoredBlock(DiskBlock& disk, std::uint8_t* buffer, std::uint32_t& size) {
  size = 0;
  if (!TakeDiskGate(disk)) return false;
  bool done = false;
  if (disk.flags & kDiskValid) {
    const bool raw = disk.method == std::uint16_t(CompressionMethod::kStored);
    std::uint8_t* at = buffer;
    if (!raw) {
      std::memcpy(buffer, &disk.method, 2);
      std::memcpy(buffer + 2, &disk.predictor, 2);
      at += kStoredHeaderBytes;
    }
    done = ReadChecked(disk, at);
    // A compressed copy of 5000 bytes reports 5004 with its header, while a raw one reports its
    // stored bytes. On failure `size` stays 0.
    if (done) size = disk.stored_bytes + (raw ? 0 : kStoredHeaderBytes);
  }
  ReleaseDiskGate(disk);
  return done;
}

void WSwapDiskSet::FreeDiskBlock(TILEBLOCK& block) {
  if (!block.disk) return;
  block.disk->file->FreeBlock(block.disk);
  block.disk = nullptr;
}

double WSwapDiskSet::FreeBytes() const {
  double total = 0.0;
  for (const auto& directory : directories_) total += directory->FreeBytes();
  return total;
}

}  // namespace rip
