// Whole-row writes into new tiles: a tile written row by row from the top
// skips its blank fill, yet every row nobody wrote reads back blank, whether
// the tile is read, evicted part way, written out of line or its buffer is
// reused, and a swap write that fails part way keeps every written row.
#include "platform/core/File.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <cstring>
#include <vector>

namespace
{

class TileRowWriteTest : public TileMemoryTest
{
};

constexpr int kRowTileWidth = 1021; // leaves padding, and a part byte in 1-bit rows
constexpr int kRowTileHeight = 64;
constexpr int kInterleave = 2;   // tile row r of the first tile holds image row 2r
constexpr BYTE kStale = 0x5A;

// Two tiles side by side, two interleaved tile rows: four tiles.
void LayoutFourTiles(CTiledImage& img, int bits)
{
  img.AllocateTiles(2 * kRowTileWidth, kInterleave * kRowTileHeight, bits, kInterleave, kRowTileWidth, kRowTileHeight);
}

std::vector<BYTE> Row(const CTiledImage& img, int y)
{
  const int bits = img.m_nBits;
  std::vector<BYTE> row(static_cast<std::size_t>(img.m_nWidth) * (bits == 24 ? 3 : 1));
  for (std::size_t k = 0; k < row.size(); ++k)
    row[k] = bits == 1 ? (y + k) % 3 == 0 : static_cast<BYTE>(y * 7 + k);
  return row;
}

// Leaves buffers of the tiles' size in the pool, every byte kStale.
void PoolStaleBuffers(int bits)
{
  CTiledImage old;
  LayoutFourTiles(old, bits);
  for (int i = 0; i < old.GetTileCount(); ++i)
  {
    CTilePin pin(old.GetTile(i));
    std::memset(pin.Data(), kStale, static_cast<std::size_t>(old.GetTile(i)->nBytes));
  }
}

// The image as the usual path leaves it: tiles filled blank first, then the
// given rows written.
std::vector<std::vector<BYTE>> ExpectedTiles(int bits, const std::vector<int>& rows)
{
  CTiledImage ref;
  LayoutFourTiles(ref, bits);
  for (int i = 0; i < ref.GetTileCount(); ++i)
    CTilePin{ref.GetTile(i)};
  for (int y : rows)
    ref.WriteRow(Row(ref, y).data(), y);
  std::vector<std::vector<BYTE>> tiles;
  for (int i = 0; i < ref.GetTileCount(); ++i)
    tiles.push_back(TileBytes(ref.GetTile(i)));
  return tiles;
}

void ExpectTiles(CTiledImage& img, const std::vector<std::vector<BYTE>>& expected)
{
  for (int i = 0; i < img.GetTileCount(); ++i)
    EXPECT_EQ(TileBytes(img.GetTile(i)), expected[static_cast<std::size_t>(i)]) << "tile " << i;
}

std::vector<int> FirstRows(int n)
{
  std::vector<int> rows;
  for (int y = 0; y < n; ++y)
    rows.push_back(y);
  return rows;
}

// What happens to an image whose first rows were written into new tiles.
enum class Next
{
  read,         // pinned and read as it is
  evict,        // every tile evicted part way, then read back from the swap file
  outOfLine,    // a row further down written next, skipping some
  reuse,        // the image destroyed and its buffers taken by a new one
};

TEST_F(TileRowWriteTest, RowsNobodyWroteReadBackBlank)
{
  constexpr int kWritten = 11; // tile row 0 of the first tiles gets 6 rows, tile row 1 gets 5
  for (int bits : {1, 8, 24})
    for (Next next : {Next::read, Next::evict, Next::outOfLine, Next::reuse})
    {
      SCOPED_TRACE(testing::Message() << bits << " bits, case " << static_cast<int>(next));
      PoolStaleBuffers(bits);
      auto img = std::make_unique<CTiledImage>();
      LayoutFourTiles(*img, bits);
      std::vector<int> rows = FirstRows(kWritten);
      for (int y : rows)
        img->WriteRow(Row(*img, y).data(), y);
      // The fill was skipped: below the written rows the buffer is as it was.
      IMAGETILE* first = img->GetTile(0);
      const int filled = (kWritten + 1) / kInterleave;
      ASSERT_EQ(first->pData[static_cast<std::size_t>(filled) * first->stride], kStale);

      switch (next)
      {
      case Next::read: break;
      case Next::evict:
        for (int i = 0; i < img->GetTileCount(); ++i)
        {
          g_tileMemory.EvictTile(img->GetTile(i));
          ASSERT_TRUE(img->GetTile(i)->nFlags & TILE_IN_SWAP);
        }
        break;
      case Next::outOfLine:
        rows.push_back(kWritten + 2 * kInterleave);
        img->WriteRow(Row(*img, rows.back()).data(), rows.back());
        break;
      case Next::reuse:
        img = std::make_unique<CTiledImage>();
        LayoutFourTiles(*img, bits);
        rows = {0, 1, 2};
        for (int y : rows)
          img->WriteRow(Row(*img, y).data(), y);
        break;
      }
      ExpectTiles(*img, ExpectedTiles(bits, rows));
    }
}

// Writing goes on after a reader made the unwritten rows blank: those rows
// take the new bytes and the others stay.
TEST_F(TileRowWriteTest, WritingGoesOnAfterTheRestWasFilled)
{
  PoolStaleBuffers(24);
  CTiledImage img;
  LayoutFourTiles(img, 24);
  const std::vector<int> rows = FirstRows(2 * kRowTileHeight);
  for (int y : rows)
  {
    img.WriteRow(Row(img, y).data(), y);
    if (y == 7)
      CTilePin{img.GetTile(0)};
  }
  ExpectTiles(img, ExpectedTiles(24, rows));
}

TEST_F(TileRowWriteTest, FailedSwapWritePartWayKeepsEveryWrittenRow)
{
  PoolStaleBuffers(8);
  CTiledImage img;
  LayoutFourTiles(img, 8);
  const std::vector<int> rows = FirstRows(9);
  for (int y : rows)
    img.WriteRow(Row(img, y).data(), y);
  const std::string swapPath = g_tileMemory.GetSwapPath();
  ASSERT_TRUE(g_tileMemory.m_swapFile.Open("/dev/full", CFile::modeReadWrite));
  IMAGETILE* t = img.GetTile(0);
  ExpectEvictionReportsAFullDisk(t);
  EXPECT_FALSE(t->nFlags & TILE_IN_SWAP);
  ExpectTiles(img, ExpectedTiles(8, rows));

  // With the disc back, the tile goes out and comes back as it was.
  ASSERT_TRUE(g_tileMemory.m_swapFile.Open(swapPath, CFile::modeReadWrite));
  g_tileMemory.EvictTile(t);
  ASSERT_TRUE(t->nFlags & TILE_IN_SWAP);
  ExpectTiles(img, ExpectedTiles(8, rows));
}

} // namespace
