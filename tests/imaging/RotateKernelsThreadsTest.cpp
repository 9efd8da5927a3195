// The general turning path shares the destination's tiles out to several
// threads, a 24-bit quarter turn its bands of rows: under a budget far below
// the images, with tiles paged out while other threads pin theirs, it gives
// the bytes it gives with memory to spare; Esc stops every thread with each
// destination tile either untouched or as the whole turn leaves it; and a
// destination of another size than the bounds gets the turn clipped to it.
#include "imaging/PaintContext.h"
#include "platform/core/StringIds.h"
#include "tests/imaging/RandomPixels.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

class RotateKernelsThreadsTest : public TileMemoryTest
{
};

// Any angle, and the quarter turn that shares out bands of rows.
constexpr double kAngles[] = {0.52, 1.5707963267948966};

constexpr int kInterleave = 4, kTileWidth = 40, kTileHeight = 8;

RECT Bounds(const CTiledImage& src, double angle)
{
  RECT b;
  CPaintContext::GetRotatedBounds(&b, angle, 0, 0, src.m_nWidth - 1, src.m_nHeight - 1, 0, 0);
  return b;
}

// An image of small tiles, so that many destination tiles are shared out.
std::unique_ptr<CTiledImage> SmallTiles(int width, int height, int bits)
{
  auto img = std::make_unique<CTiledImage>();
  img->AllocateTiles(width, height, bits, kInterleave, kTileWidth, kTileHeight);
  return img;
}

// A source of random pixels, in tiles of another size than the destination's.
std::unique_ptr<CTiledImage> RandomSource(int bits, unsigned seed)
{
  auto src = std::make_unique<CTiledImage>();
  src->AllocateTiles(300, 220, bits, 4, 48, 6);
  FillRandomPixels(*src, seed);
  return src;
}

// The source turned about its top-left pixel into dst.
void TurnInto(CTiledImage& src, BOOL antiAlias, double angle, CTiledImage& dst)
{
  CPaintContext pc;
  if (src.m_nBits == 24)
    pc.RotateImage24(angle, 0, 0, src.m_nWidth - 1, src.m_nHeight - 1, 0, 0, &src, &dst, 0, antiAlias, -1);
  else
    pc.RotateImage8(angle, 0, 0, src.m_nWidth - 1, src.m_nHeight - 1, 0, 0, &src, &dst, 0, antiAlias, 255);
}

// The source turned into a new image of the bounds' size.
std::unique_ptr<CTiledImage> Turned(CTiledImage& src, BOOL antiAlias, double angle)
{
  const RECT b = Bounds(src, angle);
  auto dst = SmallTiles(b.right - b.left, b.bottom - b.top, src.m_nBits);
  TurnInto(src, antiAlias, angle, *dst);
  return dst;
}

// Leaves buffers of the small tiles' size in the pool, every byte 0x5A, for
// new destination tiles to be handed.
void PoolStaleBuffers(int bits)
{
  auto old = SmallTiles(20 * kTileWidth, 4 * kInterleave * kTileHeight, bits);
  for (int k = 0; k < old->m_nTilesX * old->m_nTileRows; ++k)
  {
    IMAGETILE* t = old->GetTile(k);
    CTilePin pin(t);
    std::memset(pin.Data(), 0x5A, static_cast<std::size_t>(t->nBytes));
  }
}

std::vector<BYTE> Rows(CTiledImage& img)
{
  const std::size_t row = static_cast<std::size_t>(img.m_nWidth) * (img.m_nBits / 8);
  std::vector<BYTE> bytes(row * img.m_nHeight);
  for (int y = 0; y < img.m_nHeight; ++y)
    img.ReadRow(bytes.data() + row * y, y);
  return bytes;
}

TEST_F(RotateKernelsThreadsTest, TightBudgetGivesTheBytesOfAnAmpleOne)
{
  for (int bits : {8, 24})
    for (BOOL aa : {FALSE, TRUE})
      for (double angle : kAngles)
      {
        SCOPED_TRACE(testing::Message() << bits << " bits, aa " << aa << ", angle " << angle);
        auto src = std::make_unique<CTiledImage>();
        src->AllocateTiles(300, 220, bits, 4, 48, 6);
        FillRandomPixels(*src, 5);
        const std::vector<BYTE> ample = Rows(*Turned(*src, aa, angle));
        StartWithTileBudget(64 * 1024); // a few dozen of the source's and the destination's tiles
        {
          auto dst = Turned(*src, aa, angle);
          EXPECT_GT(g_tileMemory.GetSwapWrites(), 0);
          EXPECT_EQ(Rows(*dst), ample);
          EXPECT_TRUE(dst->m_bModified);
        }
        src.reset(); // no tile keeps a copy in the swap file the next start removes
        StartTileMemory(std::int64_t(8) << 30, 25);
      }
}

TEST_F(RotateKernelsThreadsTest, EscLeavesEachDestinationTileUntouchedOrWhole)
{
  for (int bits : {8, 24})
  {
    auto src = RandomSource(bits, 6);
    for (double angle : kAngles)
    {
      auto whole = Turned(*src, TRUE, angle);
      for (int step : {1, 3, 5})
      {
        SCOPED_TRACE(testing::Message() << bits << " bits, angle " << angle << ", Esc at step " << step);
        PoolStaleBuffers(bits);
        auto dst = SmallTiles(whole->m_nWidth, whole->m_nHeight, bits);
        {
          CCancellingProgress esc(1, step);
          try
          {
            TurnInto(*src, TRUE, angle, *dst);
            ADD_FAILURE() << "not stopped";
          }
          catch (int id)
          {
            EXPECT_EQ(id, IDS_USER_BREAK);
          }
        }
        int untouched = 0;
        for (int k = 0; k < dst->m_nTilesX * dst->m_nTileRows; ++k)
        {
          const std::vector<BYTE> bytes = TileBytes(dst->GetTile(k));
          if (bytes == std::vector<BYTE>(bytes.size(), dst->GetBlankByte()))
            ++untouched;
          else
            ASSERT_EQ(bytes, TileBytes(whole->GetTile(k))) << "tile " << k;
        }
        // The quarter turns have a few units only: all may be taken before
        // the step that stops them.
        if (angle == kAngles[0])
        {
          EXPECT_GT(untouched, 0);
        }
      }
    }
  }
}

// The kernels are given a destination of the bounds' size; one of another
// size gets the turn from its top-left corner on, clipped to it, and keeps
// blank what lies beyond the bounds, even where new tiles come from stale
// pooled buffers.
TEST_F(RotateKernelsThreadsTest, DestinationOfAnotherSizeGetsTheTurnClipped)
{
  struct
  {
    int dw, dh; // the destination's size less the bounds'
  } const cases[] = {{0, kInterleave * kTileHeight}, {kTileWidth, 0}, {kTileWidth + 3, 2 * kTileHeight + 1},
                     {-kTileWidth - 5, 0},           {0, -9},         {-17, -kInterleave * kTileHeight}};
  for (int bits : {8, 24})
  {
    auto src = RandomSource(bits, 7);
    for (double angle : kAngles)
    {
      auto whole = Turned(*src, TRUE, angle);
      const std::vector<BYTE> ample = Rows(*whole);
      const std::size_t bpp = bits / 8, wholeRow = static_cast<std::size_t>(whole->m_nWidth) * bpp;
      for (const auto& c : cases)
      {
        SCOPED_TRACE(testing::Message() << bits << " bits, angle " << angle << ", size " << c.dw << " x " << c.dh);
        PoolStaleBuffers(bits);
        auto dst = SmallTiles(whole->m_nWidth + c.dw, whole->m_nHeight + c.dh, bits);
        TurnInto(*src, TRUE, angle, *dst);
        const std::vector<BYTE> got = Rows(*dst);
        const std::size_t row = static_cast<std::size_t>(dst->m_nWidth) * bpp;
        const std::size_t common = std::min(row, wholeRow);
        for (int y = 0; y < dst->m_nHeight; ++y)
        {
          const BYTE* g = got.data() + row * y;
          if (y < whole->m_nHeight)
          {
            ASSERT_TRUE(std::equal(g, g + common, ample.data() + wholeRow * y)) << "row " << y;
          }
          const std::size_t from = y < whole->m_nHeight ? common : 0;
          ASSERT_TRUE(std::all_of(g + from, g + row, [&](BYTE v) { return v == dst->GetBlankByte(); })) << "row " << y;
        }
      }
    }
  }
}

} // namespace
