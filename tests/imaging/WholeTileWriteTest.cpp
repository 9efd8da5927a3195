// PutRect over tiles that do not exist yet takes their buffers without the
// blank fill. Whatever the buffers held before (pooled buffers of a destroyed
// image full of other bytes), the image must end byte for byte as the row by
// row writes, which always start from blank tiles, leave it: pixels, the
// blank of pixels nobody wrote, a 1-bit row's spare bits and the row padding.
#include "tests/imaging/TileMemoryFixture.h"

#include <string>

namespace {

constexpr std::int64_t kMB = std::int64_t(1) << 20;

struct WholeTileCase
{
  const char* name;
  int bits;
  bool repeat; // mirrored repeat, the rectangle reaching past the image
  int x, y, w, h;
};

// 13-pixel tiles: 1-bit rows end inside a byte, 8- and 24-bit rows are padded.
constexpr int kWidth = 60, kHeight = 50, kTileW = 13, kTileH = 3;

void Layout(CTiledImage& img, const WholeTileCase& c)
{
  img.AllocateTiles(kWidth, kHeight, c.bits, 4, kTileW, kTileH);
  img.m_bRepeat = c.repeat;
  img.m_nRepeatType = 3;
}

// Leaves tile buffers full of 0xA5 in the pool for the next image's tiles.
void PoolDirtyBuffers(const WholeTileCase& c)
{
  CTiledImage dirty;
  Layout(dirty, c);
  for (int i = 0; i < dirty.GetTileCount(); ++i)
  {
    IMAGETILE* t = dirty.GetTile(i);
    std::memset(dirty.GetTileData(t), 0xA5, static_cast<std::size_t>(t->nBytes));
    dirty.MarkTileWritten(t);
  }
}

std::vector<BYTE> Pattern(const WholeTileCase& c)
{
  const int bpp = c.bits == 24 ? 3 : 1;
  std::vector<BYTE> px(static_cast<std::size_t>(c.w) * c.h * bpp);
  for (std::size_t i = 0; i < px.size(); ++i)
    px[i] = c.bits == 1 ? BYTE(i % 3 == 0) : BYTE(i * 7 + 1);
  return px;
}

std::vector<BYTE> TileBytes(CTiledImage& img)
{
  std::vector<BYTE> all;
  for (int i = 0; i < img.GetTileCount(); ++i)
  {
    IMAGETILE* t = img.GetTile(i);
    CTilePin pin(t);
    all.insert(all.end(), pin.Data(), pin.Data() + t->nBytes);
  }
  return all;
}

} // namespace

TEST_F(TileMemoryTest, WholeTileWritesEndAsRowWritesOnDirtyBuffers)
{
  const WholeTileCase cases[] = {
    {"8-bit, tiles whole and cut", 8, false, 5, 7, 40, 30},
    {"8-bit, the whole image", 8, false, 0, 0, kWidth, kHeight},
    {"24-bit, bands whole, columns cut", 24, false, 0, 12, 52, 24},
    {"1-bit, spare bits in the last byte", 1, false, 13, 0, 47, kHeight},
    {"8-bit, mirrored past the image", 8, true, 20, 10, 80, 70},
    {"24-bit, outside on the left and top", 24, false, -9, -4, 40, 30},
  };
  for (const WholeTileCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> px = Pattern(c);
    const int bpp = c.bits == 24 ? 3 : 1;

    // Row by row: every tile starts blank.
    CTiledImage rows;
    Layout(rows, c);
    for (int r = 0; r < c.h; ++r)
    {
      std::vector<BYTE> row(px.begin() + static_cast<std::ptrdiff_t>(r) * c.w * bpp,
                            px.begin() + static_cast<std::ptrdiff_t>(r + 1) * c.w * bpp);
      rows.PutRow(c.x, c.y + r, c.w, row.data());
    }

    PoolDirtyBuffers(c);
    CTiledImage rect;
    Layout(rect, c);
    // One tile already holds a pixel: it is written over, not made anew.
    rect.SetPixelRaw(1, 26, 12);
    rows.SetPixelRaw(1, 26, 12);
    std::vector<BYTE> rowsPx = px;
    rect.PutRect(c.x, c.y, c.w, c.h, px.data());
    rows.PutRect(c.x, c.y, c.w, c.h, rowsPx.data()); // the same second write, over blank-filled tiles

    EXPECT_EQ(TileBytes(rect), TileBytes(rows));
    EXPECT_TRUE(rect.m_bModified);
    EXPECT_EQ(rect.m_pPreview->pBits, rows.m_pPreview->pBits);
  }
}

// Pixels outside the rectangle stay blank even in a tile the rectangle covers
// in part next to tiles it covers whole.
TEST_F(TileMemoryTest, WholeTileWriteLeavesUnwrittenPixelsBlank)
{
  const WholeTileCase c{"8-bit", 8, false, 13, 12, 26, 24};
  PoolDirtyBuffers(c);
  CTiledImage img;
  Layout(img, c);
  std::vector<BYTE> px(static_cast<std::size_t>(c.w) * c.h, 7);
  img.PutRect(c.x, c.y, c.w, c.h, px.data());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
    {
      DWORD v;
      img.GetPixelRaw(&v, x, y);
      const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
      ASSERT_EQ(v, inside ? 7u : 255u) << x << "," << y;
    }
}

// Under a budget of a few tiles, the whole-tile write pages its tiles out and
// in again unchanged.
TEST_F(TileMemoryTest, WholeTileWriteUnderATightBudgetKeepsEveryPixel)
{
  StartWithTileBudget(3 * kMB);
  CTiledImage img;
  img.Create(2048, 2048, 8, 255); // 16 tiles of 256 KB
  std::vector<BYTE> px(std::size_t(2048) * 2048);
  for (std::size_t i = 0; i < px.size(); ++i)
    px[i] = BYTE(i * 31 / 7);
  img.PutRect(0, 0, 2048, 2048, px.data());
  EXPECT_GT(g_tileMemory.GetSwapWrites(), 0);
  std::vector<BYTE> back(px.size());
  img.GetRect(0, 0, 2048, 2048, back.data(), 0);
  EXPECT_EQ(back, px);
}
