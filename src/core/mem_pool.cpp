/*
 * Supplies the pool with blocks once the inline Alloc has nothing left to hand out, and takes them
 * back. NewBlock reuses a spare block, retries a missing first block or asks the heap, then
 * appends a further block to the chain and makes it current. FreeAll either releases the chain and
 * the spares or turns the chain into spares, and then points carving at the first block again.
 */
#include "core/mem_pool.h"

#include <algorithm>

#include "platform/allocation.h"

namespace rip {

WMemPool::WMemPool(std::uint32_t element_size, std::uint32_t block_count, std::int32_t first_count,
                   void* static_first_block, bool throw_on_exhaustion) noexcept
    : element_size_(std::max<std::size_t>(element_size, sizeof(void*))),
      first_count_(0),
      block_count_(std::max<std::uint32_t>(block_count, 1)),
      throw_on_exhaustion_(throw_on_exhaustion) {
  const bool separate_first = first_count >= 1;
  first_count_ = separate_first ? static_cast<std::uint32_t>(first_count) : block_count_;
  if (separate_first && static_first_block != nullptr) {
    first_block_ = static_cast<std::byte*>(static_first_block);
  } else {
    first_block_ = static_cast<std::byte*>(Malloc(std::size_t{first_count_} * element_size_));
    owns_first_ = first_block_ != nullptr;
  }
  current_ = first_block_;
  capacity_ = first_count_;
  // Without a first block the current block looks used up, so the first Alloc asks again.
  used_ = first_block_ != nullptr ? 0 : capacity_;
}

WMemPool::~WMemPool() { FreeAll(true); }

void* WMemPool::NewBlock() {
  std::byte* block = spare_head_;
  if (block != nullptr) {
    spare_head_ = static_cast<std::byte*>(LoadLink(block));
  } else if (first_block_ == nullptr) {
    std::byte* first = static_cast<std::byte*>(Malloc(std::size_t{first_count_} * element_size_));
    if (first == nullptr) return Exhausted();
    first_block_ = first;
    owns_first_ = true;
    current_ = first;
    capacity_ = first_count_;
    // The first element is handed out by this very call, so carving goes on from the second.
    used_ = 1;
    return first;
  } else {
    block = static_cast<std::byte*>(Malloc(kLinkBytes + std::size_t{block_count_} * element_size_));
    if (block == nullptr) return Exhausted();
  }
  // A spare block still links to the next spare. Without this reset the chain would run on into
  // the spare list, and ReleaseList would free those blocks twice.
  StoreLink(block, nullptr);
  if (chain_tail_ != nullptr) {
    StoreLink(chain_tail_, block);
  } else {
    chain_head_ = block;
  }
  chain_tail_ = block;
  current_ = block + kLinkBytes;
  capacity_ = block_count_;
  used_ = 1;
  return current_;
}

void* WMemPool::Exhausted() {
  if (throw_on_exhaustion_) throw WAllocationException();
  return nullptr;
}

void WMemPool::ReleaseList(std::byte* block) noexcept {
  while (block != nullptr) {
    // The link lies inside the block, so it has to be read before the block is freed.
    std::byte* next = static_cast<std::byte*>(LoadLink(block));
    rip::Free(block);
    block = next;
  }
}

void WMemPool::FreeAll(bool release_blocks) noexcept {
  // The free list threads through elements inside the blocks, so it must be dropped before they
  // are released or carved again.
  free_head_ = nullptr;
  if (release_blocks) {
    ReleaseList(chain_head_);
    ReleaseList(spare_head_);
    spare_head_ = nullptr;
    if (owns_first_) {
      rip::Free(first_block_);
      first_block_ = nullptr;
      owns_first_ = false;
    }
  } else {
    // Each block moves to the head of the spare list, so the newest block is carved again first.
    while (chain_head_ != nullptr) {
      std::byte* next = static_cast<std::byte*>(LoadLink(chain_head_));
      StoreLink(chain_head_, spare_head_);
      spare_head_ = chain_head_;
      chain_head_ = next;
    }
  }
  chain_head_ = nullptr;
  chain_tail_ = nullptr;
  current_ = first_block_;
  capacity_ = first_count_;
  used_ = first_block_ != nullptr ? 0 : capacity_;
}

}  // namespace rip
