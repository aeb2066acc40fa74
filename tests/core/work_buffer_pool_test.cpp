#include "core/work_buffer_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/critical_section.h"
#include "platform/allocation.h"

namespace rip {
namespace {

constexpr std::size_t kSmall = 256;
constexpr std::size_t kLarge = 1024;

// Blocks until `count` threads wait in TakeBuffer of `pool`.
void AwaitWaiters(const WWorkBufferPool& pool, int count) {
  while (pool.WaitingThreads() < count) std::this_thread::yield();
}

// Writes every byte of a buffer, so that the address sanitizer sees one that is too small.
void FillBuffer(void* buffer, std::size_t size) {
  ASSERT_NE(buffer, nullptr);
  std::memset(buffer, 0xA5, size);
}

TEST(WorkBufferPoolTest, TakeWaitsWhileEveryBufferIsOut) {
  WWorkBufferPool pool;
  ASSERT_TRUE(pool.Acquire(2, kSmall));
  void* first = pool.TakeBuffer();
  void* second = pool.TakeBuffer();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);

  void* third = nullptr;
  std::thread taker([&] { third = pool.TakeBuffer(); });
  AwaitWaiters(pool, 1);
  EXPECT_EQ(pool.FreeBufferCount(), 0);
  EXPECT_TRUE(pool.ReturnBuffer(second));
  taker.join();
  EXPECT_EQ(third, second);

  EXPECT_FALSE(pool.ReturnBuffer(nullptr));
  int stranger = 0;
  EXPECT_FALSE(pool.ReturnBuffer(&stranger));
  EXPECT_TRUE(pool.ReturnBuffer(first));
  EXPECT_TRUE(pool.ReturnBuffer(third));
  EXPECT_FALSE(pool.ReturnBuffer(third));  // already back
  EXPECT_EQ(pool.FreeBufferCount(), 2);
  pool.Release();
}

TEST(WorkBufferPoolTest, TheLastReleaseWakesWaitersEmptyHandedAndFreesOnceAllAreBack) {
  WWorkBufferPool pool;
  EXPECT_EQ(pool.TakeBuffer(), nullptr);  // no reference: nothing to wait for
  ASSERT_TRUE(pool.Acquire(1, kSmall));
  void* held = pool.TakeBuffer();
  ASSERT_NE(held, nullptr);

  void* late = &held;
  std::thread taker([&] { late = pool.TakeBuffer(); });
  AwaitWaiters(pool, 1);
  pool.Release();
  taker.join();
  EXPECT_EQ(late, nullptr);
  EXPECT_EQ(pool.BufferCount(), 1);  // the buffer out is still the taker's
  EXPECT_TRUE(pool.ReturnBuffer(held));
  EXPECT_EQ(pool.BufferCount(), 0);
  EXPECT_EQ(pool.BufferSize(), 0u);
}

TEST(WorkBufferPoolTest, BuffersLiveWhileAnyUserHoldsAReference) {
  WWorkBufferPool pool;
  ASSERT_TRUE(pool.Acquire(2, 0x18000));
  ASSERT_TRUE(pool.Acquire(2, 0x18000));
  void* before = pool.TakeBuffer();
  ASSERT_TRUE(pool.ReturnBuffer(before));

  pool.Release();
  EXPECT_EQ(pool.BufferCount(), 2);
  EXPECT_EQ(pool.TakeBuffer(), before);  // the same buffers, not new ones
  ASSERT_TRUE(pool.ReturnBuffer(before));

  pool.Release();
  EXPECT_EQ(pool.BufferCount(), 0);
  EXPECT_EQ(pool.TakeBuffer(), nullptr);
  pool.Release();  // one too many does nothing
  EXPECT_EQ(pool.TakeBuffer(), nullptr);
}

TEST(WorkBufferPoolTest, GrowsToTheLargestRequestWhileABufferIsOut) {
  WWorkBufferPool pool;
  ASSERT_TRUE(pool.Acquire(2, kSmall));
  void* small = pool.TakeBuffer();
  FillBuffer(small, kSmall);

  ASSERT_TRUE(pool.Acquire(3, kLarge));
  EXPECT_EQ(pool.BufferCount(), 3);
  EXPECT_EQ(pool.BufferSize(), kLarge);
  EXPECT_EQ(pool.FreeBufferCount(), 2);  // the free one replaced, one added
  FillBuffer(small, kSmall);             // the taker keeps its buffer

  ASSERT_TRUE(pool.Acquire(1, kSmall));  // a smaller request shrinks nothing
  EXPECT_EQ(pool.BufferCount(), 3);
  EXPECT_EQ(pool.BufferSize(), kLarge);

  // The small buffer is replaced when it comes back, so every buffer taken is large.
  ASSERT_TRUE(pool.ReturnBuffer(small));
  void* taken[3];
  for (void*& buffer : taken) {
    buffer = pool.TakeBuffer();
    FillBuffer(buffer, kLarge);
  }
  EXPECT_EQ(pool.FreeBufferCount(), 0);
  for (void* buffer : taken) EXPECT_TRUE(pool.ReturnBuffer(buffer));
  for (int i = 0; i < 3; ++i) pool.Release();
  EXPECT_EQ(pool.BufferCount(), 0);
}

// Fails the Nth allocation of an Acquire for every N until it succeeds, and checks that each
// failure left the pool exactly as it was, without a reference.
TEST(WorkBufferPoolTest, AFailedAcquireLeavesThePoolAsItWas) {
  struct Case {
    const char* name;
    bool start_with_a_buffer_out;
    int count;
    std::size_t size;
  };
  const Case cases[] = {
      {"first acquire", false, 3, kSmall},
      {"larger buffers", true, 2, kLarge},
      {"more buffers", true, 4, kSmall},
      {"both", true, 4, kLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WWorkBufferPool pool;
    void* out = nullptr;
    void* free = nullptr;
    int references = 0;
    if (c.start_with_a_buffer_out) {
      ASSERT_TRUE(pool.Acquire(2, kSmall));
      references = 1;
      out = pool.TakeBuffer();
      free = pool.TakeBuffer();
      ASSERT_TRUE(pool.ReturnBuffer(free));
    }
    const int count = pool.BufferCount();
    const std::size_t size = pool.BufferSize();

    bool acquired = false;
    for (int allowed = 0; !acquired; ++allowed) {
      ASSERT_LT(allowed, 16);
      testing::FailAllocationsAfter(allowed);
      acquired = pool.Acquire(c.count, c.size);
      testing::StopFailingAllocations();
      if (acquired) break;
      EXPECT_EQ(pool.BufferCount(), count);
      EXPECT_EQ(pool.BufferSize(), size);
      EXPECT_EQ(pool.FreeBufferCount(), c.start_with_a_buffer_out ? 1 : 0);
      if (c.start_with_a_buffer_out) {
        void* again = pool.TakeBuffer();
        EXPECT_EQ(again, free);
        ASSERT_TRUE(pool.ReturnBuffer(again));
      } else {
        EXPECT_EQ(pool.TakeBuffer(), nullptr);
      }
    }
    ++references;
    EXPECT_EQ(pool.BufferCount(), c.count);
    EXPECT_EQ(pool.BufferSize(), c.size);

    if (out != nullptr) {
      ASSERT_TRUE(pool.ReturnBuffer(out));
    }
    for (int i = 0; i < references; ++i) {
      EXPECT_GT(pool.BufferCount(), 0);
      pool.Release();
    }
    EXPECT_EQ(pool.BufferCount(), 0);  // no failed attempt kept a reference
  }
}

TEST(WorkBufferPoolTest, ProcessHeapEdges) {
  EXPECT_EQ(ProcessHeapAlloc(0), nullptr);
  EXPECT_TRUE(ProcessHeapFree(nullptr));
  EXPECT_EQ(&WorkBufferPool(), &WorkBufferPool());
}

// A derived lock sees every Enter and Leave of a guard, and the lock is re-entrant.
TEST(CriticalSectionTest, GuardsNestAndReachTheDerivedLock) {
  class CountedSection : public WCriticalSection {
   public:
    void Enter() override {
      WCriticalSection::Enter();
      ++depth;
    }
    void Leave() override {
      --depth;
      WCriticalSection::Leave();
    }
    int depth = 0;
  };
  CountedSection section;
  {
    CriticalSectionLock outer(section);
    CriticalSectionLock inner(section);
    EXPECT_EQ(section.depth, 2);
  }
  EXPECT_EQ(section.depth, 0);
}

}  // namespace
}  // namespace rip
