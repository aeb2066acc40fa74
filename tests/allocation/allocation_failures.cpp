// Every allocation of a few calls fails in turn, once and from that allocation on, with the tile
// store's smallest budget so that tiles go to swap while memory runs out. Each call must then
// answer its failure value or the very pixels it makes with memory to spare, and everything it
// made must go away (a tile gate left taken hangs the clean-up; the sanitizer build finds leaks).
//
// This program replaces the global operator new so that the library's containers fail with
// the allocations of its own blocks: both count through the allocation seam.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "platform/allocation.h"
#include "rip/rip.h"
#include "support/started_library.h"
#include "tiles/tile_walk.h"

namespace {

void* Allocate(std::size_t size, std::size_t alignment) noexcept {
  if (!rip::AllocationAllowed()) return nullptr;
  size = size == 0 ? 1 : size;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* block = nullptr;
  return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  if (void* block = Allocate(size, alignment)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, std::size_t(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, std::size_t(a));
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }

namespace rip::test {
namespace {

// A call under test: `call` runs with allocations failing and answers whether the export
// succeeded; `pixels` reads what it made, `evicted` tells whether tiles went to swap, and
// `clear` frees what it made, all three with memory to spare.
struct Scenario {
  std::function<bool()> call;
  std::function<std::vector<std::uint8_t>()> pixels;
  std::function<bool()> evicted;
  std::function<void()> clear;
};

// Calls that make this many allocations or more are too large for this test.
constexpr std::int64_t kMostAllocations = 20000;

std::vector<std::uint8_t> PixelsOf(_rimage& image) {
  const std::int64_t bytes = std::int64_t(image.planes) * image.bits_per_plane / 8;
  const std::int64_t row = bytes * image.width;
  std::vector<std::uint8_t> out(std::size_t(row * image.height));
  TileWalk walk(image, RRECT{0, image.height - 1, image.width - 1, 0}, kLockRead);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
      std::memcpy(&out[std::size_t(y * row + piece.rect.left * bytes)], piece.Row(y),
                  std::size_t(piece.Width() * bytes));
  }
  EXPECT_TRUE(walk.Succeeded());
  return out;
}

// Pixels that no tile keeps as one colour, and that compress badly.
void FillNoise(_rimage& image) {
  const std::int64_t bytes = std::int64_t(image.planes) * image.bits_per_plane / 8;
  TileWalk walk(image, RRECT{0, image.height - 1, image.width - 1, 0}, kLockWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      std::uint8_t* row = piece.Row(y);
      for (std::int64_t i = 0; i < piece.Width() * bytes; ++i)
        row[i] = PatternByte(std::uint64_t(y), std::uint32_t(piece.rect.left * bytes + i));
    }
  }
  ASSERT_TRUE(walk.Succeeded());
}

bool AnyTileOnDisk(const _rimage& image) {
  for (std::int32_t r = 0; r < image.tile_rows; ++r)
    for (std::int32_t c = 0; c < image.tile_columns; ++c)
      if (image.tiles[r][c].block && image.tiles[r][c].block->disk) return true;
  return false;
}

class AllocationFailureTest : public StartedLibraryTest<0> {
 protected:
  void SetUp() override {
    StartedLibraryTest<0>::SetUp();
    rs_ = RIPCreateRS();
    ASSERT_NE(rs_, nullptr);
  }
  void TearDown() override {
    RIPDestroyImage(source_);
    RIPDestroyRS(rs_);
    StartedLibraryTest<0>::TearDown();
  }

  // A source of noise, larger than the budget's share, so that calls on it evict to swap.
  void MakeSource(IMAGETYPE type, std::int32_t width, std::int32_t height) {
    source_ = RIPCreateImageEx(type, width, height, 0, 0, kImageStorageTiled, nullptr, 0);
    ASSERT_NE(source_, nullptr);
    FillNoise(*source_);
  }

  // Every N, once and from N on, until the call no longer reaches its Nth allocation.
  void EveryAllocationFails(const Scenario& scenario) {
    ASSERT_TRUE(scenario.call());
    const std::vector<std::uint8_t> expected = scenario.pixels();
    EXPECT_TRUE(scenario.evicted()) << "the call never met the swap";
    scenario.clear();
    for (const bool once : {true, false}) {
      bool reached_end = false;
      for (std::int64_t n = 0; n < kMostAllocations && !reached_end; ++n) {
        testing::ResetAllocationCount();
        once ? testing::FailOneAllocationAfter(n) : testing::FailAllocationsAfter(n);
        const bool made = scenario.call();
        testing::StopFailingAllocations();
        reached_end = testing::AllocationCount() <= n;
        if (made) {
          EXPECT_EQ(scenario.pixels(), expected) << (once ? "once" : "from") << " n = " << n;
        }
        // A gate or lock left taken makes this wait for ever.
        scenario.clear();
        ASSERT_FALSE(HasFailure()) << (once ? "once" : "from") << " n = " << n;
        EXPECT_TRUE(made || !reached_end) << "a call that met no failure failed, n = " << n;
      }
      EXPECT_TRUE(reached_end);
    }
  }

  void Clear() {
    RIPDestroyImage(made_);
    made_ = nullptr;
  }

  _tag_RS* rs_ = nullptr;
  _rimage* source_ = nullptr;
  _rimage* made_ = nullptr;  // what a call made
};

TEST_F(AllocationFailureTest, FloydSteinbergIntoPalettedIndices) {
  MakeSource(kImageRgb24, 480, 400);
  RIPSetRenderType(rs_, kRenderTypeFloydSteinberg);
  // A new palette for every call, so that its lookup builds its cells under the failures.
  EveryAllocationFails(
      {[&] {
         made_ = RIPCreateImageEx(kImageCreatePaletted8, 480, 400, 0, 0, kImageStorageTiled, nullptr, 0);
         return made_ && RIPConvertImageToImage(rs_, made_, 0, 0, source_, 0, 0, 480, 400) == 1;
       },
       [&] { return PixelsOf(*made_); }, [&] { return AnyTileOnDisk(*source_) || AnyTileOnDisk(*made_); },
       [&] { Clear(); }});
}

TEST_F(AllocationFailureTest, ResampleToAThird) {
  MakeSource(kImageRgb24, 640, 480);
  const RRECT from{0, 479, 639, 0}, to{0, 177, 236, 0};
  const RRECT clip = to;
  EveryAllocationFails(
      {[&] {
         made_ = RIPCreateImageEx(kImageRgb24, 237, 178, 0, 0, kImageStorageTiled, nullptr, 0);
         return made_ && RIPResample(rs_, made_, &clip, &to, nullptr, nullptr, source_, &from, nullptr,
                                     nullptr, kResampleTriangle, 0) == 0;
       },
       [&] { return PixelsOf(*made_); }, [&] { return AnyTileOnDisk(*source_); }, [&] { Clear(); }});
}

TEST_F(AllocationFailureTest, RotationByThirtyDegrees) {
  MakeSource(kImageRgb24, 400, 300);
  EveryAllocationFails({[&] { return (made_ = RIPRotateImageWithClr(rs_, source_, 30'000'000, 0, nullptr)); },
                        [&] { return PixelsOf(*made_); },
                        [&] { return AnyTileOnDisk(*source_) || AnyTileOnDisk(*made_); }, [&] { Clear(); }});
}

TEST_F(AllocationFailureTest, RadialFountainOverAFreshImage) {
  MakeSource(kImageRgb24, 400, 300);
  QDV_FOUNTAINFILL fill{};
  fill.kind = kFountainRadial;
  fill.color_count = 2;
  fill.colors[0].color = Rgb(250, 20, 0);
  fill.colors[1].color = Rgb(0, 40, 230);
  fill.colors[1].position = 100;
  const RRECT area{0, 399, 599, 0};
  WAppColorInfo colors;
  EveryAllocationFails(
      {[&] {
         made_ = RIPCreateImageEx(kImageRgb24, 600, 400, 0, 0, kImageStorageTiled, nullptr, 0);
         return made_ && RIPFastFountainFill(rs_, &fill, made_, &area, &area, 0, &colors) == 1;
       },
       [&] { return PixelsOf(*made_); }, [&] { return AnyTileOnDisk(*source_) || AnyTileOnDisk(*made_); },
       [&] { Clear(); }});
}

}  // namespace
}  // namespace rip::test
