// The general turning path shares the destination's tiles out to several
// threads, a 24-bit quarter turn its bands of rows: under a budget far below the images, with tiles paged out while
// other threads pin theirs, it gives the bytes it gives with memory to spare,
// and Esc stops every thread with the destination's tiles left whole.
#include "imaging/PaintContext.h"
#include "platform/core/StringIds.h"
#include "tests/imaging/RandomPixels.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <memory>
#include <vector>

namespace
{

class RotateKernelsThreadsTest : public TileMemoryTest
{
};

// Any angle, and the quarter turn that shares out bands of rows.
constexpr double kAngles[] = {0.52, 1.5707963267948966};

// The source turned about its top-left pixel into a new image of small
// tiles, so that many destination tiles are shared out.
std::unique_ptr<CTiledImage> Turned(CTiledImage& src, BOOL antiAlias, double angle)
{
  RECT b;
  CPaintContext::GetRotatedBounds(&b, angle, 0, 0, src.m_nWidth - 1, src.m_nHeight - 1, 0, 0);
  auto dst = std::make_unique<CTiledImage>();
  dst->AllocateTiles(b.right - b.left, b.bottom - b.top, src.m_nBits, 4, 40, 8);
  CPaintContext pc;
  if (src.m_nBits == 24)
    pc.RotateImage24(angle, 0, 0, src.m_nWidth - 1, src.m_nHeight - 1, 0, 0, &src, dst.get(), 0, antiAlias, -1);
  else
    pc.RotateImage8(angle, 0, 0, src.m_nWidth - 1, src.m_nHeight - 1, 0, 0, &src, dst.get(), 0, antiAlias, 255);
  return dst;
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

TEST_F(RotateKernelsThreadsTest, EscStopsEveryThread)
{
  auto src = std::make_unique<CTiledImage>();
  src->AllocateTiles(300, 220, 24, 4, 48, 6);
  FillRandomPixels(*src, 6);
  for (double angle : kAngles)
    for (int step : {1, 4})
    {
      CCancellingProgress esc(1, step);
      try
      {
        Turned(*src, TRUE, angle);
        ADD_FAILURE() << "not stopped at step " << step << ", angle " << angle;
      }
      catch (int id)
      {
        EXPECT_EQ(id, IDS_USER_BREAK);
      }
    }
}

} // namespace
