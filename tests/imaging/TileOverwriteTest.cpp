// Overwrite pins: a writer that replaces every pixel of a new tile skips the
// blank fill, yet no stale byte of an earlier tile ever reads back, a write
// that stops part way leaves a blank tile, and a tile with a copy keeps it.
#include "platform/core/StringIds.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <cstring>
#include <vector>

namespace
{

class TileOverwriteTest : public TileMemoryTest
{
};

constexpr int kTileWidth = 1021; // leaves padding at the end of each row
constexpr int kTileHeight = 64;

// An image of two tiles side by side, each kTileWidth wide, one tile row.
void LayoutTwoTiles(CTiledImage& img, int bits)
{
  img.AllocateTiles(2 * kTileWidth, kTileHeight, bits, 1, kTileWidth, kTileHeight);
}

std::size_t PixelBytes(const IMAGETILE* t, int bits)
{
  return static_cast<std::size_t>(t->width) * bits / 8;
}

// Leaves a buffer of the tile's size in the pool, every byte 0x5A.
void PoolStaleBuffer(int bits)
{
  CTiledImage old;
  LayoutTwoTiles(old, bits);
  IMAGETILE* t = old.GetTile(0);
  CTilePin pin(t);
  std::memset(pin.Data(), 0x5A, static_cast<std::size_t>(t->nBytes));
}

// The tile as a writer leaves it: pixel bytes of row r are r + k, the rest blank.
std::vector<BYTE> Expected(const IMAGETILE* t, int bits, BYTE blank)
{
  std::vector<BYTE> bytes(static_cast<std::size_t>(t->nBytes), blank);
  for (int r = 0; r < t->rows; ++r)
    for (std::size_t k = 0; k < PixelBytes(t, bits); ++k)
      bytes[static_cast<std::size_t>(r) * t->stride + k] = static_cast<BYTE>(r + k);
  return bytes;
}

TEST_F(TileOverwriteTest, NewTileSkipsItsBlankFillAndReadsBackExactlyWhatWasWritten)
{
  for (int bits : {1, 8, 24})
  {
    SCOPED_TRACE(bits);
    PoolStaleBuffer(bits);
    CTiledImage img;
    LayoutTwoTiles(img, bits);
    IMAGETILE* t = img.GetTile(0);
    const BYTE blank = img.GetBlankByte();
    const std::vector<BYTE> expected = Expected(t, bits, blank);
    {
      CTileOverwritePin pin(t);
      // The pooled buffer came back unfilled; only the bytes past the pixels
      // (padding, the part byte of a 1-bit row) were made blank.
      EXPECT_EQ(pin.Data()[0], 0x5A);
      for (int r = 0; r < t->rows; ++r)
        for (std::size_t k = PixelBytes(t, bits); k < static_cast<std::size_t>(t->stride); ++k)
          ASSERT_EQ(pin.Data()[static_cast<std::size_t>(r) * t->stride + k], blank) << r << " " << k;
      for (int r = 0; r < t->rows; ++r)
        std::memcpy(pin.Data() + static_cast<std::size_t>(r) * t->stride,
                    expected.data() + static_cast<std::size_t>(r) * t->stride, PixelBytes(t, bits));
      img.MarkTileWritten(t);
      pin.Written();
    }
    EXPECT_EQ(TileBytes(t), expected);
    g_tileMemory.EvictTile(t);
    ASSERT_TRUE(t->nFlags & TILE_IN_SWAP);
    EXPECT_EQ(TileBytes(t), expected);
    // The neighbour, fetched the usual way, is blank throughout.
    EXPECT_EQ(TileBytes(img.GetTile(1)), std::vector<BYTE>(static_cast<std::size_t>(t->nBytes), blank));
  }
}

TEST_F(TileOverwriteTest, WriteStoppedPartWayLeavesABlankTile)
{
  for (int bits : {8, 24})
  {
    SCOPED_TRACE(bits);
    PoolStaleBuffer(bits);
    CTiledImage img;
    LayoutTwoTiles(img, bits);
    IMAGETILE* t = img.GetTile(0);
    try
    {
      CTileOverwritePin pin(t);
      std::memset(pin.Data(), 7, static_cast<std::size_t>(t->stride) * (t->rows / 2));
      img.MarkTileWritten(t);
      throw IDS_USER_BREAK;
    }
    catch (int)
    {
    }
    EXPECT_EQ(TileBytes(t), std::vector<BYTE>(static_cast<std::size_t>(t->nBytes), 0xFF));
  }
}

// A tile with bytes somewhere is fetched as a pin fetches it: a write that
// stops part way must not lose what it held.
TEST_F(TileOverwriteTest, TileWithACopyComesInWithItsBytes)
{
  for (bool evicted : {false, true})
  {
    SCOPED_TRACE(evicted);
    CTiledImage img;
    LayoutTwoTiles(img, 8);
    IMAGETILE* t = img.GetTile(0);
    const std::vector<BYTE> held = Expected(t, 8, 0xFF);
    {
      CTilePin pin(t);
      std::memcpy(pin.Data(), held.data(), held.size());
      img.MarkTileWritten(t);
    }
    if (evicted)
    {
      g_tileMemory.EvictTile(t);
      ASSERT_FALSE(t->nFlags & TILE_IN_MEMORY);
    }
    {
      CTileOverwritePin pin(t);
      EXPECT_EQ(std::vector<BYTE>(pin.Data(), pin.Data() + t->nBytes), held);
    }
    EXPECT_EQ(TileBytes(t), held);
  }
}

} // namespace
