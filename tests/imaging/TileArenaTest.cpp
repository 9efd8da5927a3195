#include "imaging/TileArena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kTile = 240 * 1024; // a full 24-bit tile
constexpr std::size_t kPerRegion = CTileArena::kRegionBytes / kTile;

TEST(TileArenaTest, BuffersFillARegionThenTheNextAndNeverOverlap)
{
  CTileArena arena;
  std::vector<BYTE*> buffers;
  for (std::size_t i = 0; i < kPerRegion; ++i)
    buffers.push_back(arena.Alloc(kTile));
  EXPECT_EQ(arena.GetRegionCount(), 1u);
  buffers.push_back(arena.Alloc(kTile));
  EXPECT_EQ(arena.GetRegionCount(), 2u);

  for (std::size_t i = 0; i < buffers.size(); ++i)
    std::memset(buffers[i], static_cast<int>(i), kTile);
  for (std::size_t i = 0; i < buffers.size(); ++i)
  {
    ASSERT_EQ(buffers[i][0], static_cast<BYTE>(i));
    ASSERT_EQ(buffers[i][kTile - 1], static_cast<BYTE>(i)) << "buffer " << i << " was overwritten by its neighbour";
  }
  for (BYTE* p : buffers)
    EXPECT_TRUE(arena.Free(p));
}

TEST(TileArenaTest, FreedBufferIsReusedAndEmptyRegionsAreKeptForTheNextRegions)
{
  CTileArena arena;
  BYTE* a = arena.Alloc(kTile);
  BYTE* b = arena.Alloc(kTile);
  ASSERT_TRUE(arena.Free(a));
  EXPECT_EQ(arena.Alloc(kTile), a);

  // A second size gets a region of its own.
  BYTE* other = arena.Alloc(100000);
  EXPECT_EQ(arena.GetRegionCount(), 2u);

  // Both regions stay mapped once empty.
  ASSERT_TRUE(arena.Free(a));
  ASSERT_TRUE(arena.Free(b));
  ASSERT_TRUE(arena.Free(other));
  EXPECT_EQ(arena.GetRegionCount(), 2u);

  // Kept regions serve the next sizes asked for: nothing new is mapped.
  BYTE* c = arena.Alloc(kTile);
  BYTE* d = arena.Alloc(50000);
  EXPECT_EQ(arena.GetRegionCount(), 2u);
  ASSERT_TRUE(arena.Free(c));
  ASSERT_TRUE(arena.Free(d));
}

TEST(TileArenaTest, BufferBiggerThanARegionGetsOneOfItsOwnKeptForTheNextOne)
{
  CTileArena arena;
  const std::size_t huge = CTileArena::kRegionBytes + 5;
  BYTE* p = arena.Alloc(huge);
  ASSERT_NE(p, nullptr);
  p[0] = 1;
  p[huge - 1] = 2;
  BYTE* q = arena.Alloc(huge);
  EXPECT_EQ(arena.GetRegionCount(), 2u);
  EXPECT_TRUE(arena.Free(p));
  EXPECT_TRUE(arena.Free(q));
  EXPECT_EQ(arena.GetRegionCount(), 2u);
  // A big buffer made again takes a kept region.
  BYTE* again = arena.Alloc(huge);
  EXPECT_EQ(arena.GetRegionCount(), 2u);
  again[huge - 1] = 3;
  EXPECT_TRUE(arena.Free(again));
}

TEST(TileArenaTest, EmptyRegionsBeyondTheKeptBoundGoBackToTheSystem)
{
  CTileArena arena;
  // Each of these needs a region of half the bound: two are kept, the
  // third is returned.
  const std::size_t half = CTileArena::kKeptBytes / 2;
  BYTE* buffers[3];
  for (BYTE*& b : buffers)
  {
    b = arena.Alloc(half);
    ASSERT_NE(b, nullptr);
  }
  EXPECT_EQ(arena.GetRegionCount(), 3u);
  for (BYTE* b : buffers)
    EXPECT_TRUE(arena.Free(b));
  EXPECT_EQ(arena.GetRegionCount(), 2u);
}

TEST(TileArenaTest, ForeignPointersAreNotTheArenas)
{
  CTileArena arena;
  BYTE* mine = arena.Alloc(kTile);
  std::vector<BYTE> heap(kTile);
  EXPECT_FALSE(arena.Free(heap.data()));
  EXPECT_TRUE(arena.Free(nullptr));
  EXPECT_TRUE(arena.Free(mine));
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define ARENA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_TEST_ASAN 1
#endif
#endif

namespace {

// Tile buffers come from the arena, so the address sanitizer must still see
// a read past a tile or after its release.
TEST(TileArenaDeathTest, AddressSanitizerSeesOverrunsAndReleasedBuffers)
{
#ifndef ARENA_TEST_ASAN
  GTEST_SKIP() << "needs the address sanitizer";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CTileArena arena;
  BYTE* p = arena.Alloc(1000 * 100 + 3);
  BYTE* keep = arena.Alloc(1000 * 100 + 3);
  EXPECT_DEATH({ [[maybe_unused]] volatile BYTE v = p[1000 * 100 + 3]; }, "use-after-poison|overflow");
  arena.Free(p);
  EXPECT_DEATH({ [[maybe_unused]] volatile BYTE v = p[0]; }, "use-after-poison");
  arena.Free(keep);
#endif
}

} // namespace
