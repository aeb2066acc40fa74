/*
 * Drives WMemPool through allocation, freeing and FreeAll, and judges it from outside by the
 * addresses it hands out and by how often it asks for memory. AllocMany collects elements in the
 * order the pool gave them, so an index into its result is an allocation order, and
 * ExpectCarvedInAddressOrder checks that a run of them lies back to back. The expected counts
 * leave no room for the growth of those vectors, so the counter covers the pool's requests and not
 * theirs. Counts are reset just before the step being measured.
 */
#include "core/mem_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/allocation.h"

namespace rip {
namespace {

using testing::AllocationCount;
using testing::ResetAllocationCount;

constexpr std::uint32_t kElementSize = 24;
constexpr std::uint32_t kBlockCount = 10;
constexpr std::int32_t kFirstCount = 4;

// Null answers are stored like any others, so callers that care must check the elements. The
// vector holds bare addresses: dropping it frees nothing in the pool.
std::vector<void*> AllocMany(WMemPool& pool, int count) {
  std::vector<void*> elements;
  for (int i = 0; i < count; ++i) elements.push_back(pool.Alloc());
  return elements;
}

// A further block starts after its link word, in elements spaced by the element size.
void ExpectCarvedInAddressOrder(const std::vector<void*>& elements, std::size_t from, std::size_t count) {
  // Each element is compared with the one before it, so the run must lie within one block; two
  // blocks need not be neighbours.
  for (std::size_t i = from + 1; i < from + count; ++i) {
    EXPECT_EQ(static_cast<std::byte*>(elements[i]), static_cast<std::byte*>(elements[i - 1]) + kElementSize)
        << "element " << i;
  }
}

class MemPoolTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves a test body early, perhaps while allocations are set to fail. TearDown
  // still runs then and switches that off.
  void TearDown() override { testing::StopFailingAllocations(); }
};

TEST_F(MemPoolTest, ElementsNeverOverlapAndFreedOnesComeBackFirst) {
  WMemPool pool(kElementSize, kBlockCount, kFirstCount, nullptr, false);
  // 57 is 4 from the first block, 50 from five full blocks of 10, and 3 from a sixth.
  constexpr int kCount = 57;  // the first block and several further ones, the last one partly
  std::vector<void*> elements = AllocMany(pool, kCount);
  for (int i = 0; i < kCount; ++i) {
    ASSERT_NE(elements[i], nullptr);
    // Each element is filled with its own index, which fits a byte as it stays below 57. The check
    // waits until all are filled, so a later write into an earlier element shows.
    std::memset(elements[i], i, kElementSize);
  }
  for (int i = 0; i < kCount; ++i) {
    const auto* bytes = static_cast<const unsigned char*>(elements[i]);
    EXPECT_TRUE(std::all_of(bytes, bytes + kElementSize, [&](unsigned char b) { return b == i; })) << i;
  }
  std::vector<std::byte*> sorted;
  for (void* element : elements) sorted.push_back(static_cast<std::byte*>(element));
  std::sort(sorted.begin(), sorted.end());
  // Blocks may lie anywhere in memory, so addresses are sorted first; neighbours must then be at
  // least 24 bytes apart.
  for (std::size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i] - sorted[i - 1], kElementSize);

  ResetAllocationCount();
  // The last element freed is the first reused: 10 then 3 go in, 3 then 10 come out.
  pool.Free(elements[10]);
  pool.Free(elements[3]);
  EXPECT_EQ(pool.Alloc(), elements[3]);
  EXPECT_EQ(pool.Alloc(), elements[10]);
  EXPECT_EQ(AllocationCount(), 0);
}

TEST_F(MemPoolTest, FreeAllKeepingBlocksCarvesThemAgainWithoutTheHeap) {
  WMemPool pool(kElementSize, kBlockCount, kFirstCount, nullptr, false);
  constexpr int kCount = kFirstCount + 3 * kBlockCount;  // the first block and blocks A, B, C
  const std::vector<void*> first_round = AllocMany(pool, kCount);
  ExpectCarvedInAddressOrder(first_round, 0, kFirstCount);

  pool.FreeAll(false);
  ResetAllocationCount();
  const std::vector<void*> second_round = AllocMany(pool, kCount);
  EXPECT_EQ(AllocationCount(), 0);
  // The first block again from its start, then the kept blocks newest first: C, B, A.
  auto block = [&](const std::vector<void*>& round, int b, int i) {
    // Block 2, element 0 is at 4 + 2 * 10 + 0 = 24 in allocation order.
    return round[kFirstCount + b * kBlockCount + i];
  };
  for (int i = 0; i < kFirstCount; ++i) EXPECT_EQ(second_round[i], first_round[i]);
  for (int i = 0; i < static_cast<int>(kBlockCount); ++i) {
    EXPECT_EQ(block(second_round, 0, i), block(first_round, 2, i));
    EXPECT_EQ(block(second_round, 1, i), block(first_round, 1, i));
    EXPECT_EQ(block(second_round, 2, i), block(first_round, 0, i));
  }
  // All 34 kept elements are in use again, so this one needs exactly one new block.
  ASSERT_NE(pool.Alloc(), nullptr);
  EXPECT_EQ(AllocationCount(), 1);
}

TEST_F(MemPoolTest, WithoutASeparateFirstBlockTheFirstBlockHoldsABlockCount) {
  ResetAllocationCount();
  // With a first count of 0 the first block takes the block count of 10, and it is allocated
  // during construction.
  WMemPool pool(kElementSize, kBlockCount, 0, nullptr, false);
  EXPECT_EQ(AllocationCount(), 1);
  const std::vector<void*> elements = AllocMany(pool, kBlockCount);
  EXPECT_EQ(AllocationCount(), 1);
  ExpectCarvedInAddressOrder(elements, 0, kBlockCount);
  ASSERT_NE(pool.Alloc(), nullptr);
  EXPECT_EQ(AllocationCount(), 2);
}

TEST_F(MemPoolTest, FreeAllReleasingKeepsAStaticFirstBlock) {
  // Declared before the pool, so it is destroyed after it and stays valid for the pool's whole
  // life.
  alignas(void*) std::byte first_block[kFirstCount * kElementSize];
  WMemPool pool(kElementSize, kBlockCount, kFirstCount, first_block, true);
  ResetAllocationCount();
  const std::vector<void*> elements = AllocMany(pool, kFirstCount);
  EXPECT_EQ(AllocationCount(), 0);
  EXPECT_EQ(elements[0], first_block);
  ExpectCarvedInAddressOrder(elements, 0, kFirstCount);
  AllocMany(pool, 2 * kBlockCount);
  EXPECT_EQ(AllocationCount(), 2);

  pool.FreeAll(true);
  ResetAllocationCount();
  EXPECT_EQ(AllocMany(pool, kFirstCount), elements);
  EXPECT_EQ(AllocationCount(), 0);
  ASSERT_NE(pool.Alloc(), nullptr);  // the kept blocks went back to the heap
  EXPECT_EQ(AllocationCount(), 1);
}

TEST_F(MemPoolTest, FreeAllReleasingGivesBackAHeapFirstBlock) {
  WMemPool pool(kElementSize, kBlockCount, kFirstCount, nullptr, false);
  AllocMany(pool, kFirstCount + kBlockCount);
  pool.FreeAll(true);
  ResetAllocationCount();
  std::vector<void*> elements = AllocMany(pool, kFirstCount);
  EXPECT_EQ(AllocationCount(), 1);  // a new first block, carved from its start
  ExpectCarvedInAddressOrder(elements, 0, kFirstCount);
  ASSERT_NE(pool.Alloc(), nullptr);
  EXPECT_EQ(AllocationCount(), 2);
}

TEST_F(MemPoolTest, ExhaustionAnswersNullOrThrowsAndLeavesThePoolUsable) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "throwing" : "answering null");
    // Set before the pool is built, so the constructor gets no first block. It must not throw even
    // when the pool is a throwing one, since nothing here catches that.
    testing::FailAllocationsAfter(0);
    WMemPool pool(kElementSize, kBlockCount, kFirstCount, nullptr, throws);
    // The second attempt shows that a failed Alloc leaves the pool in a state where it fails the
    // same way again.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (throws) {
        EXPECT_THROW(pool.Alloc(), WMemPool::WAllocationException);
      } else {
        EXPECT_EQ(pool.Alloc(), nullptr);
      }
    }
    testing::StopFailingAllocations();
    std::vector<void*> elements = AllocMany(pool, kFirstCount);  // the first block comes late
    ExpectCarvedInAddressOrder(elements, 0, kFirstCount);

    // The four elements of the first block are taken, so the next Alloc needs a further block and
    // is refused.
    testing::FailAllocationsAfter(0);
    if (throws) {
      EXPECT_THROW(pool.Alloc(), WMemPool::WAllocationException);
    } else {
      EXPECT_EQ(pool.Alloc(), nullptr);
    }
    pool.Free(elements[1]);  // the free list still serves while the heap refuses
    EXPECT_EQ(pool.Alloc(), elements[1]);
    testing::StopFailingAllocations();
    EXPECT_NE(pool.Alloc(), nullptr);
  }
}

}  // namespace
}  // namespace rip
