// Marks around the film: the scale by film resolution, the margins and
// positions of the cross modes, crosses stamped inverted over the picture,
// and the label images read by colour number.
#include "halftone/FilmTrans.h"
#include "imaging/PaintContext.h"
#include "tests/halftone/FilmFiles.h"
#include "tests/halftone/FilmFixture.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

namespace {

// A plus-shaped cross of w x w with arms 2 pixels thick.
std::unique_ptr<BYTE[]> PlusCross(int w)
{
  // Rows are padded to whole bytes, so a 100-pixel cross takes 13 bytes a row and a 200-pixel
  // cross takes 25.
  const int stride = (w + 7) / 8;
  auto bits = std::make_unique<BYTE[]>(static_cast<size_t>(stride) * w);
  std::fill_n(bits.get(), static_cast<size_t>(stride) * w, BYTE{0});
  // Both arms run through w / 2, with the leftmost pixel in the top bit of its byte. For w = 16
  // the set columns and rows are 7, 8 and 9, which the pixel positions in CrossOverBlackShowsWhite
  // rely on.
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < w; ++x)
      if (std::abs(x - w / 2) <= 1 || std::abs(y - w / 2) <= 1)
        bits[y * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  return bits;
}

// The cross lives in the global paint context, so each test starts with a 100 x 100 cross and
// TearDown takes it away again; without that, a later test in the same program would find it.
class FilmMarksTest : public ::testing::Test
{
protected:
  void SetUp() override { SetCross(100); }
  void TearDown() override
  {
    // Bitmap and sizes go together, so no size is left describing a bitmap that is gone.
    g_paintContext.m_pCrossBits.reset();
    g_paintContext.m_nCrossWidth = g_paintContext.m_nCrossHeight = 0;
  }
  static void SetCross(int w)
  {
    g_paintContext.m_pCrossBits = PlusCross(w);
    g_paintContext.m_nCrossWidth = g_paintContext.m_nCrossHeight = w;
  }
};

TEST_F(FilmMarksTest, ScaleByFilmResolution)
{
  // The resolutions sit on both sides of each step: 249/250, 499/500, 1000/1001 and 2000/2001. A
  // negative scale is a divisor, a positive one a multiplier.
  struct Case
  {
    int dpi, scale;
  } cases[] = {{100, -4}, {249, -4}, {250, -2}, {499, -2}, {500, 1}, {1000, 1}, {1001, 2}, {2000, 2}, {2001, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(CTransDlg::MarkScale(c.dpi), c.scale) << c.dpi;

  // Replaces the cross from SetUp. 300 dpi falls in the -2 range, so 200 pixels become 100.
  SetCross(200);
  auto src = MakeFilmSource(Grid(10, std::vector<int>(10)), 0, 1, 1, 300);
  CTransDlg dlg;
  dlg.SetDocumentSource(src.get());
  dlg.m_nCrossMode = CROSS_DEFAULT;
  dlg.ComputeFilmSize();
  EXPECT_EQ(dlg.m_Cross.width, 100) << "a 200 x 200 cross at 300 dpi is drawn 100 x 100";
  EXPECT_EQ(dlg.m_Cross.height, 100);
}

TEST_F(FilmMarksTest, CrossModesPlaceTheirCrossesAndMargins)
{
  // At 600 dpi the mark scale is 1, so the 100-pixel cross keeps its size and the margins below
  // follow from it directly.
  auto src = MakeFilmSource(Grid(800, std::vector<int>(1000)), 0, 1, 1, 600);
  CTransDlg dlg;
  dlg.SetDocumentSource(src.get());
  dlg.m_nCrossMode = CROSS_DEFAULT;
  dlg.ComputeFilmSize();
  ASSERT_EQ(dlg.m_Cross.width, 100);
  EXPECT_EQ(dlg.m_Crosses.size(), 8u);
  // Positions count from the picture's left edge. A 100-wide cross centred on -150 covers -200 to
  // -100, which the 200-pixel margin just holds.
  EXPECT_EQ(dlg.m_Crosses[0].x, -150);
  // The left margin is in bytes while the other three are in pixels, hence the factor 8 in the
  // total width: 200 + 1000 + 200 = 1400.
  EXPECT_EQ(dlg.m_nLeftMargin, 25) << "(7 + 200) / 8 bytes";
  EXPECT_EQ(dlg.m_nTopMargin, 200);
  EXPECT_EQ(dlg.m_nBottomMargin, 200);
  EXPECT_EQ(dlg.m_nRightMargin, 200);
  EXPECT_EQ(dlg.m_nTotalWidth, 25 * 8 + 1000 + 200);
  EXPECT_EQ(dlg.m_nTotalHeight, 1200);
  // The same dialog is computed again, so the list of crosses has to be rebuilt each time: 8 + 1
  // gives 9, not 17.
  dlg.m_bCentralCross = TRUE;
  dlg.ComputeFilmSize();
  EXPECT_EQ(dlg.m_Crosses.size(), 9u);

  dlg.m_nCrossMode = CROSS_SPECIAL;
  dlg.ComputeFilmSize();
  // The central cross is still switched on here, but this mode yields just its two crosses, one on
  // each side at half the height.
  ASSERT_EQ(dlg.m_Crosses.size(), 2u);
  EXPECT_EQ(dlg.m_Crosses[0].x, -50 - 400);
  EXPECT_EQ(dlg.m_Crosses[1].x, 1000 + 400 + 50);
  EXPECT_EQ(dlg.m_Crosses[1].y, 400);

  dlg.m_nCrossMode = CROSS_ROZID;
  dlg.m_bCentralCross = FALSE;
  dlg.m_nRozidPairs = 3;
  dlg.ComputeFilmSize();
  // Three pairs make six crosses, and two more in the middle of the first and last pair make
  // eight. With 2 pairs the same sum gives 6.
  ASSERT_EQ(dlg.m_Crosses.size(), 8u);
  EXPECT_EQ(dlg.m_Crosses[0].x, 0);
  EXPECT_EQ(dlg.m_Crosses[4].x, 1000);
  EXPECT_EQ(dlg.m_Crosses[6].y, 400) << "middle of the first pair";
  EXPECT_EQ(dlg.m_Crosses[7].x, 1000) << "middle of the last pair";
  dlg.m_nRozidPairs = 0; // a count the profile should never hold
  dlg.ComputeFilmSize();
  EXPECT_EQ(dlg.m_Crosses.size(), 6u) << "held to 2 pairs";
}

TEST_F(FilmMarksTest, CrossOverBlackShowsWhite)
{
  SetCross(16);
  auto src = MakeFilmSource(Grid(40, std::vector<int>(60, 1)), 0, 1, 1, 600);
  CTransDlg dlg;
  dlg.SetDocumentSource(src.get());
  dlg.m_nCrossMode = CROSS_SELF;
  dlg.m_nSelfCrossCount = 1;
  dlg.m_aSelfCross[0] = POINT{30, 20};
  // ReadGrid copies the pixels, so the film may go at the end of this statement.
  const Grid out = ReadGrid(MakeFilm(dlg).get());
  ASSERT_EQ(dlg.m_nTopMargin, 0);
  // Column 30 of the picture lies behind the left margin, which is held in bytes. There is no top
  // margin, so rows need no shift.
  const int x = dlg.m_nLeftMargin * 8 + 30;
  EXPECT_EQ(out[20][x], 0) << "the cross's centre over black";
  EXPECT_EQ(out[20][x + 6], 0) << "an arm";
  // Six pixels up and six to the right of the centre is off both arms, as they reach only one
  // pixel from the centre line.
  EXPECT_EQ(out[14][x + 6], 1) << "between the arms the picture stays";
}

void InstallMarkReader()
{
  // The bits and sizes go out through the caller's pointers and the bit depth is the return value;
  // palette and resolution are read only to be dropped. The reader is global, so the tests that
  // install it set it back to null.
  SetTiffRasterReader([](const char* path, std::unique_ptr<BYTE[]>* bits, int* width, int* height) {
    std::unique_ptr<RGBQUAD[]> palette;
    int bpp = 0, dpi = 0;
    CImageFile().ReadTiffRaster(path, bits, &palette, width, height, &bpp, &dpi);
    return bpp;
  });
}

TEST(FilmLabelsTest, ShippedMarksReadAsOneBitImages)
{
  InstallMarkReader();
  const std::string oldDir = g_paintContext.m_strAppDir;
  // The folder and the reader must both be in place before LoadSharedMarks, which fills the global
  // logo and crosses from there.
  g_paintContext.m_strAppDir = ShippedResource("film");
  CTransDlg::LoadSharedMarks();
  EXPECT_GT(g_paintContext.m_nLogoWidth, 0);
  EXPECT_EQ(g_paintContext.m_nCrossWidth, 200);
  EXPECT_EQ(g_paintContext.m_nBCrossWidth, 400);
  auto src = MakeFilmSource(Grid(10, std::vector<int>(10)), 0, 1, 1, 600);
  CTransDlg dlg;
  dlg.SetDocumentSource(src.get());
  dlg.m_bColorLabel = TRUE;
  dlg.m_nLabelSide = 2;
  for (int n : {1, 20})
  {
    dlg.m_nLabelNo = n;
    dlg.ComputeFilmSize();
    EXPECT_TRUE(dlg.m_LeftLabel.Present() && dlg.m_RightLabel.Present()) << n;
  }
  g_paintContext.m_pLogoBits.reset();
  g_paintContext.m_pCrossBits.reset();
  g_paintContext.m_pBCrossBits.reset();
  g_paintContext.m_nLogoWidth = g_paintContext.m_nCrossWidth = g_paintContext.m_nBCrossWidth = 0;
  g_paintContext.m_strAppDir = oldDir;
  SetTiffRasterReader(nullptr);
}

TEST(FilmLabelsTest, ColourNumberNamesTheLabelFiles)
{
  TempDir dir;
  InstallMarkReader();
  const std::string oldDir = g_paintContext.m_strAppDir;
  g_paintContext.m_strAppDir = dir.Path();
  std::mt19937 rng(12);
  // The two labels differ in width and height, so taking one for the other would show in the sizes
  // below.
  WriteFilm(dir.File("_@l12.tif"), RandomFilm(rng, 24, 40, 600));
  WriteFilm(dir.File("_@r12.tif"), RandomFilm(rng, 16, 30, 600));
  auto src = MakeFilmSource(Grid(100, std::vector<int>(200)), 0, 1, 1, 600);
  CTransDlg dlg;
  dlg.SetDocumentSource(src.get());
  dlg.m_bColorLabel = TRUE;
  dlg.m_nLabelSide = 2;
  dlg.m_nLabelNo = 12;
  dlg.ComputeFilmSize();
  EXPECT_EQ(dlg.m_LeftLabel.width, 24);
  EXPECT_EQ(dlg.m_RightLabel.height, 30);
  // 20 mm at 600 dpi is 472.44, rounded to 472 pixels. The margin is then (472 + 24 + 4) / 8 = 62
  // bytes; adding 4 rounds to the nearest byte, where the cross margin adds 7 to round up.
  const int gapX = static_cast<int>(20 * 600 / 25.4 + 0.5);
  EXPECT_EQ(dlg.m_nLeftMargin, (gapX + 24 + 4) / 8);
  dlg.m_nLabelNo = 3; // no such files: no labels, no margin
  dlg.ComputeFilmSize();
  EXPECT_FALSE(dlg.m_LeftLabel.Present());
  EXPECT_EQ(dlg.m_nLeftMargin, 0);
  g_paintContext.m_strAppDir = oldDir;
  SetTiffRasterReader(nullptr);
}

} // namespace
