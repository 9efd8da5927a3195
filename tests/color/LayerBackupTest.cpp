#include "color/LayerBackup.h"

#include "tests/color/LayerPixels.h"
#include "tests/imaging/TileMemoryFixture.h"

#include "platform/core/Exceptions.h"

#include <new>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

using LayerBackupTest = TileMemoryTest;

// Spans saved after earlier ones changed (overlapping, inside, disjoint,
// reaching past the edges) still restore the pixels of before the first change,
// and an indexed layer gets its palette back.
TEST_F(LayerBackupTest, OverlappingSavesRestoreTheOriginal)
{
  for (int bits : {8, 24})
  {
    SCOPED_TRACE(bits);
    CTiledImage img;
    img.Create(40, 30, static_cast<WORD>(bits), 0);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        img.SetPixelRaw(static_cast<DWORD>(x * 7 + y * 3) & 0xFF, x, y);
    const std::vector<BYTE> before = ReadPixels(img);
    const RGBQUAD entry = img.m_pPalette[5];
    struct Rect
    {
      int x, y, w, h;
    } rects[] = {{5, 5, 10, 10}, {10, 8, 10, 4}, {7, 6, 2, 2}, {30, 5, 5, 10}, {-3, 25, 50, 10}, {0, 0, 40, 1}};
    {
      CLayerBackup backup(&img);
      DWORD value = 1;
      for (const Rect& r : rects)
      {
        backup.SaveRect(r.x, r.y, r.w, r.h);
        img.FillRectRepeat(r.x, r.y, r.w, r.h, value++ * 0x10101);
      }
      img.m_pPalette[5] = {1, 2, 3, 0};
      ASSERT_NE(ReadPixels(img), before);
      backup.Restore();
    }
    EXPECT_EQ(ReadPixels(img), before);
    if (bits == 8)
    {
      EXPECT_EQ(img.m_pPalette[5].rgbRed, entry.rgbRed);
    }
  }
}

// A whole row saved from the caller's copy, on a fresh row and on one whose
// middle was saved and changed before (the row as now read is not what was
// there first there).
TEST_F(LayerBackupTest, RowsSavedFromTheCallersCopyRestoreTheOriginal)
{
  CTiledImage img;
  img.Create(30, 4, 24, 0);
  FillNoise(img, 12);
  const std::vector<BYTE> before = ReadPixels(img);
  {
    CLayerBackup backup(&img);
    backup.SaveRect(10, 1, 5, 1);
    img.FillRectRepeat(10, 1, 5, 1, 0x00FF00);
    std::vector<BYTE> row(90);
    for (int y : {0, 1, -1, 4})
    {
      if (y < 0 || y >= 4)
      {
        backup.SaveRow(y, row.data()); // outside: nothing
        continue;
      }
      img.ReadRow(row.data(), y);
      backup.SaveRow(y, row.data());
      img.FillRectRepeat(0, y, 30, 1, 0x0000FF);
    }
    backup.Restore();
  }
  EXPECT_EQ(ReadPixels(img), before);
}

TEST_F(LayerBackupTest, ChangeLayerOrRestorePassesTheFailureOn)
{
  CTiledImage img;
  img.Create(20, 20, 24, 0x123456);
  const std::vector<BYTE> before = ReadPixels(img);
  EXPECT_THROW(ChangeLayerOrRestore(&img,
                                    [&](CLayerBackup& b) {
                                      b.SaveRect(0, 0, 20, 10);
                                      img.FillRectRepeat(0, 0, 20, 10, 0);
                                      throw std::bad_alloc();
                                    }),
               CMemoryException);
  EXPECT_EQ(ReadPixels(img), before);
}

// A layer two bands of tiles high whose top band, once changed, is sent to
// the swap file and the file cut short, so that those tiles cannot be read
// back when the layer is put back.
struct CLostTopBand
{
  explicit CLostTopBand(CTiledImage& img) : m_img(img)
  {
    img.Create(1, 1, 24, 0);
    w = 2 * img.m_nTileWidth;
    band = img.m_nInterleave * img.m_nTileHeight;
    h = 2 * band;
    img.Create(w, h, 24, 0);
    FillNoise(img, 5);
    before = ReadPixels(img);
  }
  // Saves and changes the whole layer, then loses the top band.
  void ChangeAndLose(CLayerBackup& b)
  {
    std::set<IMAGETILE*> top;
    for (int y = 0; y < band; ++y)
      for (int x : {0, w - 1})
        top.insert(m_img.TileAt(x, y));
    b.SaveRect(0, 0, w, h);
    m_img.FillRectRepeat(0, 0, w, h, 0x0000FF);
    for (IMAGETILE* t : top)
      g_tileMemory.EvictTile(t);
    ASSERT_EQ(::truncate(g_tileMemory.GetSwapPath().c_str(), 0), 0);
  }
  void ExpectLowerBandBack()
  {
    std::vector<BYTE> row(std::size_t(w) * 3);
    for (int y = band; y < h; ++y)
    {
      m_img.ReadRow(row.data(), y);
      ASSERT_TRUE(std::equal(row.begin(), row.end(), before.begin() + std::ptrdiff_t(std::size_t(y) * row.size())))
        << "row " << y << " of the lower band was not put back";
    }
  }
  CTiledImage& m_img;
  int w = 0, band = 0, h = 0;
  std::vector<BYTE> before;
};

// The lower band is still put back, and the change's own failure is the one
// reported, not the swap file's.
TEST_F(LayerBackupTest, ARestoreThatLosesTilesPutsBackTheRestAndReportsTheChangesFailure)
{
  CTiledImage img;
  CLostTopBand lost(img);
  EXPECT_THROW(ChangeLayerOrRestore(&img,
                                    [&](CLayerBackup& b) {
                                      lost.ChangeAndLose(b);
                                      throw std::bad_alloc();
                                    }),
               CMemoryException);
  lost.ExpectLowerBandBack();
}

// Restore passes the lost tiles' failure on; the restore after a failure
// puts back the same rows and lets nothing out, so that a caller's catch
// goes on with its own failure.
TEST_F(LayerBackupTest, TheRestoreAfterAFailureNeverThrows)
{
  for (bool afterFailure : {false, true})
  {
    SCOPED_TRACE(afterFailure ? "RestoreAfterFailure" : "Restore");
    CTiledImage img;
    CLostTopBand lost(img);
    CLayerBackup backup(&img);
    lost.ChangeAndLose(backup);
    if (afterFailure)
      EXPECT_NO_THROW(backup.RestoreAfterFailure());
    else
      EXPECT_ANY_THROW(backup.Restore());
    lost.ExpectLowerBandBack();
  }
}

} // namespace
