// A pool of fixed-size elements carved from large blocks, for code that makes and drops many
// small records: no heap call per element, and the whole workload goes back in one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace rip {

// Elements come, in this order, from the free list (the most recently freed first), from the
// block being carved (in address order), from a block kept by FreeAll(false), and last from a
// new heap block. Elements never go back to the heap one by one.
//
// A further block is one heap allocation: a pointer-sized link word, then `block_count`
// elements. The first block has no link word; it is either the owner's static block, which the
// pool never frees, or a heap block of `first_count` elements.
//
// A free element holds the free-list link in its first sizeof(void*) bytes; links are read and
// written with memcpy, so an element size that is not a multiple of the pointer alignment is
// safe for the pool (though the owner's records then lose their alignment).
//
// Not locked: the owner serialises every call.
class WMemPool {
 public:
  // Thrown by Alloc and NewBlock on exhaustion when the pool was made with `throw_on_exhaustion`.
  // It is a std::bad_alloc, so an owner that does not catch it around its work still has the
  // exhaustion turned into a failure answer at the library's door.
  class WAllocationException : public std::bad_alloc {
   public:
    const char* what() const noexcept override { return "rip::WMemPool: out of memory"; }
  };

  // `element_size` bytes per element (raised to sizeof(void*) when smaller), `block_count`
  // elements in each further block (at least 1). `first_count` >= 1 gives the first block its own
  // number of elements, taken from `static_first_block` when that is not null (it must hold
  // first_count * ElementSize() bytes and outlive the pool); `first_count` < 1 means no separate
  // first block: `static_first_block` is ignored and the first block holds `block_count`
  // elements. Without a static block the first block is allocated at once; when that fails, the
  // first Alloc tries again.
  WMemPool(std::uint32_t element_size, std::uint32_t block_count, std::int32_t first_count,
           void* static_first_block, bool throw_on_exhaustion) noexcept;
  // Releases every heap block; the static first block stays the owner's.
  ~WMemPool();
  WMemPool(const WMemPool&) = delete;
  WMemPool& operator=(const WMemPool&) = delete;

  // An element of ElementSize() bytes, uninitialised. On exhaustion: null, or a thrown
  // WAllocationException when asked for; a failed allocation leaves the pool unchanged.
  void* Alloc() {
    if (free_head_ != nullptr) {
      void* element = free_head_;
      free_head_ = static_cast<std::byte*>(LoadLink(element));
      return element;
    }
    if (used_ < capacity_) return current_ + std::size_t{used_++} * element_size_;
    return NewBlock();
  }

  // Starts carving a kept or a new block and answers its first element. Alloc calls it once the
  // free list and the current block are used up.
  void* NewBlock();

  // Takes back an element of this pool; it is the next one that Alloc hands out. Null is ignored.
  void Free(void* element) noexcept {
    if (element == nullptr) return;
    StoreLink(element, free_head_);
    free_head_ = static_cast<std::byte*>(element);
  }

  // Forgets every element at once. With `release_blocks` every heap block goes back to the heap
  // (the heap first block too, so that the next Alloc allocates a new one); without, the blocks
  // are kept and carved again, the first block from its start, before the heap is asked again.
  void FreeAll(bool release_blocks) noexcept;

  std::size_t ElementSize() const { return element_size_; }

 private:
  static constexpr std::size_t kLinkBytes = sizeof(void*);

  static void* LoadLink(const void* where) {
    void* link;
    std::memcpy(&link, where, sizeof link);
    return link;
  }
  static void StoreLink(void* where, const void* link) { std::memcpy(where, &link, sizeof link); }

  void* Exhausted();
  static void ReleaseList(std::byte* block) noexcept;

  std::byte* free_head_ = nullptr;   // released elements
  std::byte* spare_head_ = nullptr;  // blocks kept by FreeAll(false)
  std::byte* chain_head_ = nullptr;  // further blocks in use, oldest first
  std::byte* chain_tail_ = nullptr;
  std::size_t element_size_;
  std::uint32_t first_count_;  // elements in the first block
  std::uint32_t block_count_;  // elements in each further block
  std::byte* first_block_ = nullptr;
  std::byte* current_ = nullptr;  // first element of the block being carved
  std::uint32_t used_ = 0;        // elements carved from the current block
  std::uint32_t capacity_ = 0;    // elements in the current block
  bool owns_first_ = false;       // the first block came from the heap
  const bool throw_on_exhaustion_;
};

}  // namespace rip
