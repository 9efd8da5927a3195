#include "tests/imaging/TileMemoryFixture.h"

#include "platform/core/StringIds.h"

#include <random>
#include <unistd.h>

namespace {

constexpr std::int64_t MB = std::int64_t(1) << 20;
constexpr std::int64_t GB = std::int64_t(1) << 30;

int CountTilesInMemory(CTiledImage& img)
{
  int n = 0;
  for (int i = 0; i < img.GetTileCount(); ++i)
    n += (img.GetTile(i)->nFlags & TILE_IN_MEMORY) != 0;
  return n;
}

// Fills a tile with bytes that differ per tile and position.
void FillTile(CTiledImage& img, int index, BYTE seed)
{
  IMAGETILE* t = img.GetTile(index);
  BYTE* data = img.GetTileData(t);
  for (int i = 0; i < t->nBytes; ++i)
    data[i] = static_cast<BYTE>(seed + i * 7);
  img.MarkTileWritten(t);
}

void ExpectTile(CTiledImage& img, int index, BYTE seed)
{
  IMAGETILE* t = img.GetTile(index);
  const BYTE* data = img.GetTileData(t);
  for (int i = 0; i < t->nBytes; ++i)
    ASSERT_EQ(data[i], static_cast<BYTE>(seed + i * 7)) << "tile " << index << " byte " << i;
}

// (n, v) pairs covering `count` bytes of value v.
void AppendRun(std::vector<BYTE>& out, int count, BYTE v)
{
  while (count > 0)
  {
    int n = std::min(count, 256);
    out.push_back(static_cast<BYTE>(n - 1));
    out.push_back(v);
    count -= n;
  }
}

// Binds the image to an in-memory tiled file holding `bytes` as tile 0's copy.
CMemoryTiledFile* BindTileZero(CTiledImage& img, std::vector<BYTE> bytes, bool packed)
{
  auto file = std::make_unique<CMemoryTiledFile>(std::move(bytes));
  CMemoryTiledFile* raw = file.get();
  IMAGETILE* t = img.GetTile(0);
  t->nFileOffset = 0;
  t->nFileLen = static_cast<int>(raw->m_bytes.size());
  t->nFlags = TILE_IN_FILE | (packed ? TILE_FILE_PACKED : 0);
  img.m_pImageFile = std::move(file);
  return raw;
}

} // namespace

TEST(TileMemoryReserve, ClampsToTwentyMegabytesAndHalfOfMemory)
{
  struct Case
  {
    int freeMem;
    std::int64_t totalPhys;
    std::int64_t reserve;
  } cases[] = {
    {25, 24 * GB, 25 * MB},
    {5, 24 * GB, 20 * MB},
    {-3, 24 * GB, 20 * MB},
    {25, 32 * MB, 16 * MB},
    // Computed in 64 bits: 4096 MB is a real reserve, not a wrapped 0.
    {4096, 24 * GB, 4096 * MB},
    {4096, 4 * GB, 2 * GB},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CTileMemory::ComputeReserve(c.freeMem, c.totalPhys), c.reserve) << c.freeMem << " MB of " << c.totalPhys;
}

TEST_F(TileMemoryTest, SwapBlocksAreTakenFirstFit)
{
  const int twoBlocks = 200000;
  IMAGETILE a, b, c, d, e;
  a.nSwapBlock = g_tileMemory.AllocSwapBlocks(twoBlocks);
  b.nSwapBlock = g_tileMemory.AllocSwapBlocks(twoBlocks);
  c.nSwapBlock = g_tileMemory.AllocSwapBlocks(twoBlocks);
  EXPECT_EQ(a.nSwapBlock, 0);
  EXPECT_EQ(b.nSwapBlock, 2);
  EXPECT_EQ(c.nSwapBlock, 4);
  g_tileMemory.FreeSwapBlocks(&a);
  EXPECT_EQ(a.nSwapBlock, -1);
  d.nSwapBlock = g_tileMemory.AllocSwapBlocks(twoBlocks);
  EXPECT_EQ(d.nSwapBlock, 0);
  e.nSwapBlock = g_tileMemory.AllocSwapBlocks(3 * 131072);
  EXPECT_EQ(e.nSwapBlock, 6);
  EXPECT_EQ(g_tileMemory.m_nSwapBlocksUsed, 9);

  // Holes freed behind the table's front are found again, the lowest first,
  // and a hole too short is passed over.
  IMAGETILE f, g, h;
  g_tileMemory.FreeSwapBlocks(&b);
  f.nSwapBlock = g_tileMemory.AllocSwapBlocks(100000);
  EXPECT_EQ(f.nSwapBlock, 2);
  g_tileMemory.FreeSwapBlocks(&d);
  g.nSwapBlock = g_tileMemory.AllocSwapBlocks(3 * 131072);
  EXPECT_EQ(g.nSwapBlock, 9);
  h.nSwapBlock = g_tileMemory.AllocSwapBlocks(100000);
  EXPECT_EQ(h.nSwapBlock, 0);
  IMAGETILE i;
  i.nSwapBlock = g_tileMemory.AllocSwapBlocks(100000);
  EXPECT_EQ(i.nSwapBlock, 1);
  IMAGETILE j;
  j.nSwapBlock = g_tileMemory.AllocSwapBlocks(100000);
  EXPECT_EQ(j.nSwapBlock, 3);
}

TEST_F(TileMemoryTest, PackedEightBitTileUnpacksOnFetch)
{
  CTiledImage img;
  img.AllocateTiles(1024, 1024, 8, 4, 0, 0);
  std::vector<BYTE> packed;
  AppendRun(packed, 1024, 7);              // the first row: four pairs (255, 7)
  AppendRun(packed, 1024 * 255, 0x42);     // the other rows
  BindTileZero(img, packed, true);

  // Brought in for saving, a packed copy stays packed and counts its packed size.
  IMAGETILE* t = img.GetTile(0);
  ASSERT_NE(img.PeekTileData(t), nullptr);
  EXPECT_TRUE(t->nFlags & TILE_PACKED);
  EXPECT_EQ(g_tileMemory.m_nPackedBytes, static_cast<std::int64_t>(packed.size()));

  const BYTE* data = img.GetTileData(t);
  EXPECT_FALSE(t->nFlags & TILE_PACKED);
  EXPECT_TRUE(t->nFlags & TILE_IN_FILE);
  EXPECT_EQ(t->nPackedLen, static_cast<int>(packed.size()));
  EXPECT_EQ(g_tileMemory.m_nPackedBytes, 0);
  EXPECT_EQ(g_tileMemory.m_nUnpackedBytes, t->nBytes);
  for (int i = 0; i < 1024; ++i)
    ASSERT_EQ(data[i], 7) << i;
  EXPECT_EQ(data[1024], 0x42);
  EXPECT_EQ(data[t->nBytes - 1], 0x42);
}

TEST_F(TileMemoryTest, PackedTwentyFourBitTileUnpacksPlaneByPlane)
{
  // 10 pixels wide: rows of 30 bytes padded to 32, so plane bytes shift across
  // the padding. One row per tile (4 rows, interleave 4).
  CTiledImage img;
  img.AllocateTiles(10, 4, 24, 4, 0, 0);
  IMAGETILE* t = img.GetTile(0);
  ASSERT_EQ(t->nBytes, 32);

  std::vector<BYTE> packed;
  AppendRun(packed, 11, 0x20);
  AppendRun(packed, 11, 0x20);
  AppendRun(packed, 10, 0x20);
  BindTileZero(img, packed, true);
  const BYTE* data = img.GetTileData(t);
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(data[i], 0x20) << "byte " << i << ", padding included";

  CTiledImage img2;
  img2.AllocateTiles(10, 4, 24, 4, 0, 0);
  packed.clear();
  AppendRun(packed, 11, 1);
  AppendRun(packed, 11, 2);
  AppendRun(packed, 10, 3);
  BindTileZero(img2, packed, true);
  data = img2.GetTileData(img2.GetTile(0));
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(data[i], 1 + i % 3) << i;
}

TEST_F(TileMemoryTest, DamagedPackedTileIsRefused)
{
  struct Case
  {
    const char* what;
    std::vector<BYTE> packed;
  } cases[] = {
    {"stream ends early", {255, 1, 255, 1}},
    {"run crosses the tile end", [] {
       std::vector<BYTE> v;
       AppendRun(v, 1024 * 256 - 255, 1);
       AppendRun(v, 256, 1);
       return v;
     }()},
    {"odd byte at the end", {0}},
  };
  for (const Case& c : cases)
  {
    CTiledImage img;
    img.AllocateTiles(1024, 1024, 8, 4, 0, 0);
    BindTileZero(img, c.packed, true);
    try
    {
      img.GetTileData(img.GetTile(0));
      ADD_FAILURE() << c.what << ": no error";
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_FILE_BAD_DATA) << c.what;
    }
  }
}

TEST_F(TileMemoryTest, ShortReadFromTheTiledFileRaisesAFileException)
{
  CTiledImage img;
  img.AllocateTiles(1024, 1024, 8, 4, 0, 0);
  IMAGETILE* t = img.GetTile(0);
  std::vector<BYTE> copy(t->nBytes, 9);
  CMemoryTiledFile* file = BindTileZero(img, copy, false);
  file->m_bytes.resize(1000); // the file was cut after it was bound
  EXPECT_THROW(img.GetTileData(t), CFileException);
  EXPECT_FALSE(t->nFlags & TILE_IN_MEMORY);
  EXPECT_EQ(g_tileMemory.m_nTiles, 0);
}

TEST_F(TileMemoryTest, TileLengthsFromAFileAreChecked)
{
  CTiledImage img;
  img.AllocateTiles(1024, 1024, 8, 4, 0, 0);
  IMAGETILE* t = img.GetTile(0);
  BindTileZero(img, std::vector<BYTE>(100, 1), false); // unpacked but not the tile's size
  EXPECT_THROW(img.GetTileData(t), int);
  t->nFlags = TILE_IN_FILE | TILE_FILE_PACKED;
  t->nFileLen = 0x7FFFFFFF; // would ask for 2 GB
  EXPECT_THROW(img.GetTileData(t), int);
}

TEST_F(TileMemoryTest, BlankTilesTakeNoMemoryUntilTouched)
{
  CTiledImage img;
  img.Create(20000, 20000, 24, 0xFFFFFF);
  EXPECT_EQ(g_tileMemory.GetMemoryInUse(), 0);
  EXPECT_EQ(g_tileMemory.m_nTiles, 0);
  const BYTE* data = img.GetTileData(img.GetTile(5));
  EXPECT_EQ(data[0], 0xFF);
  EXPECT_EQ(g_tileMemory.m_nTiles, 1);
  EXPECT_EQ(img.GetTile(5)->nFlags, TILE_IN_MEMORY);
}

TEST_F(TileMemoryTest, TightBudgetKeepsOnlyTheTwoNewestTiles)
{
  StartWithTileBudget(1000); // less than one tile
  CTiledImage img;
  img.Create(1024 * 4, 1024, 8, 255);
  for (int i = 0; i < img.GetTileCount(); ++i)
  {
    img.GetTileData(img.GetTile(i));
    EXPECT_LE(CountTilesInMemory(img), 2) << "after tile " << i;
    EXPECT_EQ(g_tileMemory.m_pLruHead, img.GetTile(i)) << "the newest tile is the head";
  }
  EXPECT_EQ(g_tileMemory.m_nTiles, 2);
}

TEST_F(TileMemoryTest, LeastRecentlyUsedTileGoesFirst)
{
  CTiledImage img;
  img.Create(1024 * 4, 256, 8, 255);
  const std::int64_t tile = img.GetTile(0)->nBytes;
  StartWithTileBudget(3 * tile + tile / 2); // three tiles fit, a fourth does not
  for (int i = 0; i < 3; ++i)
    FillTile(img, i, BYTE(i));
  img.GetTileData(img.GetTile(0)); // tile 1 is now the oldest
  FillTile(img, 3, 3);
  EXPECT_TRUE(img.GetTile(0)->nFlags & TILE_IN_MEMORY);
  EXPECT_FALSE(img.GetTile(1)->nFlags & TILE_IN_MEMORY);
  EXPECT_TRUE(img.GetTile(1)->nFlags & TILE_IN_SWAP);
  EXPECT_TRUE(img.GetTile(2)->nFlags & TILE_IN_MEMORY);
  ExpectTile(img, 1, 1);
}

// Pins of tiles in memory take no lock and leave the ring as it is; they mark
// the tile used instead, and eviction passes marked tiles over once. A tile
// just brought in counts as used too: it used to be taken before older tiles
// that had been pinned since, so a row writer lost the tile it was filling.
TEST_F(TileMemoryTest, PinnedAndNewTilesOutliveOlderOnes)
{
  CTiledImage img;
  img.AllocateTiles(64 * 4, 4, 8, 1, 64, 4); // four tiles of 256 bytes in a row
  StartWithTileBudget(3 * 256 + 128);        // three fit
  IMAGETILE* a = img.GetTile(0);
  IMAGETILE* b = img.GetTile(1);
  IMAGETILE* c = img.GetTile(2);
  for (IMAGETILE* t : {a, b, a, b, c}) // a and b come in and are pinned again; c comes last
    CTilePin{t};
  CTilePin{img.GetTile(3)};
  EXPECT_FALSE(a->nFlags & TILE_IN_MEMORY) << "the least recently used tile goes";
  EXPECT_TRUE(b->nFlags & TILE_IN_MEMORY);
  EXPECT_TRUE(c->nFlags & TILE_IN_MEMORY);

  // Pinned again, b outlives c, which nobody touched since it came in.
  CTilePin{b};
  CTilePin{a};
  EXPECT_TRUE(b->nFlags & TILE_IN_MEMORY);
  EXPECT_FALSE(c->nFlags & TILE_IN_MEMORY);
}

// Buffers of evicted and destroyed tiles are kept for later tiles of the same
// size, up to the budget; a tile that gets one must never show the bytes it
// held before.
TEST_F(TileMemoryTest, ReusedBuffersNeverShowTheirOldBytes)
{
  StartWithTileBudget(4 * MB);
  {
    CTiledImage old;
    old.Create(2048, 2048, 8, 0x5A); // 16 tiles of 256 KB, more than the budget
  }
  EXPECT_GT(g_tileMemory.GetPooledBytes(), 0);
  EXPECT_LE(g_tileMemory.GetPooledBytes(), 4 * MB);
  CTiledImage img;
  img.Create(2048, 2048, 8, 255);
  for (int i = 0; i < img.GetTileCount(); ++i)
  {
    IMAGETILE* t = img.GetTile(i);
    CTilePin pin(t);
    for (int k = 0; k < t->nBytes; ++k)
      ASSERT_EQ(pin.Data()[k], 0xFF) << "tile " << i << " byte " << k;
  }
  EXPECT_LE(g_tileMemory.GetMemoryInUse() + g_tileMemory.GetPooledBytes(), 4 * MB + img.GetTile(0)->nBytes);
}

TEST_F(TileMemoryTest, UnchangedTileIsWrittenToSwapOnce)
{
  CTiledImage img;
  img.Create(1024 * 2, 256, 8, 255);
  IMAGETILE* t0 = img.GetTile(0);
  FillTile(img, 0, 11);
  g_tileMemory.EvictTile(t0);
  EXPECT_EQ(g_tileMemory.GetSwapWrites(), 1);
  EXPECT_EQ(t0->nFlags, TILE_IN_SWAP);
  EXPECT_EQ(t0->pData, nullptr);

  img.GetTileData(t0); // back in; the swap copy stays valid
  EXPECT_EQ(t0->nFlags, TILE_IN_MEMORY | TILE_IN_SWAP);
  g_tileMemory.EvictTile(t0);
  EXPECT_EQ(g_tileMemory.GetSwapWrites(), 1);
  ExpectTile(img, 0, 11);

  // A write makes the swap copy stale; the next eviction writes again, into
  // the same blocks.
  int block = t0->nSwapBlock;
  FillTile(img, 0, 12);
  EXPECT_FALSE(t0->nFlags & TILE_IN_SWAP);
  g_tileMemory.EvictTile(t0);
  EXPECT_EQ(g_tileMemory.GetSwapWrites(), 2);
  EXPECT_EQ(t0->nSwapBlock, block);
  ExpectTile(img, 0, 12);
}

TEST_F(TileMemoryTest, TileThatChangedSizeMovesToNewBlocks)
{
  CTiledImage img;
  img.Create(1024 * 2, 1024, 8, 255); // full tiles: two blocks each
  IMAGETILE* t0 = img.GetTile(0);
  IMAGETILE* t1 = img.GetTile(1);

  // Tile 0 arrives packed from its file; its file copy is then dropped (as a
  // save that rebinds the layer may do), so it is evicted packed: one block.
  std::vector<BYTE> packed;
  AppendRun(packed, t0->nBytes, 5);
  BindTileZero(img, packed, true);
  ASSERT_NE(img.PeekTileData(t0), nullptr);
  t0->nFlags &= ~TILE_IN_FILE;
  g_tileMemory.EvictTile(t0);
  ASSERT_EQ(t0->nSwapBlock, 0);
  ASSERT_TRUE(t0->nFlags & TILE_SWAP_PACKED);
  FillTile(img, 1, 21);
  g_tileMemory.EvictTile(t1);
  ASSERT_EQ(t1->nSwapBlock, 1);

  // Tile 0, now unpacked and changed, needs two blocks: it must not spill into
  // tile 1's.
  FillTile(img, 0, 33);
  g_tileMemory.EvictTile(t0);
  EXPECT_NE(t0->nSwapBlock, 0);
  EXPECT_FALSE(t0->nFlags & TILE_SWAP_PACKED);
  ExpectTile(img, 1, 21);
  ExpectTile(img, 0, 33);
}

TEST_F(TileMemoryTest, ShortReadFromTheSwapFileRaisesAFileException)
{
  CTiledImage img;
  img.Create(1024 * 2, 256, 8, 255);
  IMAGETILE* t0 = img.GetTile(0);
  FillTile(img, 0, 1);
  g_tileMemory.EvictTile(t0);
  ASSERT_EQ(::truncate(g_tileMemory.GetSwapPath().c_str(), 1000), 0);
  try
  {
    img.GetTileData(t0);
    FAIL() << "a cut swap file must not give a tile";
  }
  catch (const CFileException& e)
  {
    EXPECT_EQ(e.m_cause, CFileException::endOfFile);
    EXPECT_EQ(e.m_strFileName, g_tileMemory.GetSwapPath());
  }
  EXPECT_FALSE(t0->nFlags & TILE_IN_MEMORY);
  EXPECT_EQ(g_tileMemory.m_nTiles, 0);
}

TEST_F(TileMemoryTest, FailedSwapWriteLeavesTheTileInMemory)
{
  CTiledImage img;
  img.Create(1024 * 2, 256, 8, 255);
  IMAGETILE* t0 = img.GetTile(0);
  FillTile(img, 0, 3);
  ASSERT_TRUE(g_tileMemory.m_swapFile.Open("/dev/full", CFile::modeReadWrite));
  ExpectEvictionReportsAFullDisk(t0);
  EXPECT_FALSE(t0->nFlags & TILE_IN_SWAP);
  EXPECT_EQ(t0->nSwapBlock, -1);
  EXPECT_EQ(g_tileMemory.m_pLruHead, t0);
  EXPECT_EQ(g_tileMemory.m_nTiles, 1);
  ExpectTile(img, 0, 3);
}

TEST_F(TileMemoryTest, DestroyedImageLeavesTheRingAndTheTotals)
{
  CTiledImage keep;
  keep.Create(1024, 4, 8, 0); // one tile row of one row each: four tiles
  std::int64_t bytes = g_tileMemory.GetMemoryInUse();
  {
    CTiledImage img;
    img.Create(4096, 1024, 8, 1);
    EXPECT_EQ(g_tileMemory.m_nTiles, 4 + img.GetTileCount());
  }
  EXPECT_EQ(g_tileMemory.m_nTiles, 4);
  EXPECT_EQ(g_tileMemory.GetMemoryInUse(), bytes);
  // The ring still closes over exactly the four tiles of the image kept.
  IMAGETILE* t = g_tileMemory.m_pLruHead;
  for (int i = 0; i < 4; ++i, t = t->pOlder)
    EXPECT_EQ(t->pImage, &keep);
  EXPECT_EQ(t, g_tileMemory.m_pLruHead);
}

// A 24-bit image of about 16 MB pages through a 2 MB budget; every pixel
// written comes back, tile by tile and row by row.
TEST_F(TileMemoryTest, LargeImagePagesThroughATinyBudgetUnchanged)
{
  StartWithTileBudget(2 * MB);
  const int w = 2400, h = 2400;
  CTiledImage img;
  img.Create(w, h, 24, 0xFFFFFF);
  std::vector<BYTE> row(3 * w);
  auto pixelByte = [](int x, int y, int c) { return static_cast<BYTE>(x * 3 + y * 5 + c * 11 + (x ^ y)); };
  for (int y = 0; y < h; ++y)
  {
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        row[3 * x + c] = pixelByte(x, y, c);
    img.WriteRow(row.data(), y);
  }
  EXPECT_GT(g_tileMemory.GetSwapWrites(), img.GetTileCount() / 2);
  EXPECT_LE(g_tileMemory.GetMemoryInUse(), 2 * MB + img.GetTile(0)->nBytes);

  // Read in a shuffled row order so tiles go out and come back many times.
  std::vector<int> order(h);
  for (int y = 0; y < h; ++y)
    order[y] = y;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int y : order)
  {
    img.ReadRow(row.data(), y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(row[3 * x + c], pixelByte(x, y, c)) << x << "," << y;
  }
}
