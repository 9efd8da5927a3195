// Raster's source file: any 8-bit PCX (a grey design as well as a colour
// set), nothing else (140); the file source it had goes as soon as another
// path is loaded, in both generators. Trans keeps to colour-set PCX files and
// 1-bit TIFFs.
#include "fileio/ImageFile.h"
#include "halftone/FilmRaster.h"
#include "halftone/FilmStrings.h"
#include "tests/halftone/FilmFixture.h"

#include <gtest/gtest.h>

namespace {

int Refusal(CTransDlg& g, const std::string& path)
{
  try
  {
    g.LoadSourceFile(path);
  }
  catch (int id)
  {
    return id;
  }
  return 0;
}

TEST(FilmRasterSourceTest, AnyEightBitPcxAndNothingElse)
{
  TempDir dir;
  auto colourSet = MakeColorSource({{0, 1}, {1, -1}}, 2);
  auto grey = MakeColorSource({{0, 1}, {1, -1}}, 2);
  grey->m_nSepType = 0;
  grey->m_nSepColors = 0;
  auto mono = MakeFilmSource({{0, 1}, {1, 0}}, 1, 1, 1);
  const std::string set = dir.File("set.pcx"), plain = dir.File("grey.pcx"), tif = dir.File("mono.tif");
  for (auto [path, image] : {std::pair{set, colourSet.get()}, std::pair{plain, grey.get()}, std::pair{tif, mono.get()}})
  {
    CImageFile file;
    file.m_bShowProgress = FALSE;
    file.Save(path.c_str(), image, 0);
  }

  CTransDlg trans;
  trans.m_bSourceFile = TRUE;
  EXPECT_EQ(Refusal(trans, set), 0);
  EXPECT_EQ(Refusal(trans, plain), IDS_NOT_SEPARATED);
  EXPECT_EQ(trans.GetSource(), nullptr) << "a refused path leaves no source under the old header";
  EXPECT_EQ(Refusal(trans, tif), 0);

  CRasterDlg raster;
  raster.m_bSourceFile = TRUE;
  EXPECT_EQ(Refusal(raster, plain), 0);
  ASSERT_NE(raster.GetSource(), nullptr);
  EXPECT_EQ(raster.GetSource()->m_nBits, 8);
  EXPECT_EQ(Refusal(raster, set), 0);
  EXPECT_EQ(raster.GetSource()->m_nSepType, 1);
  EXPECT_EQ(Refusal(raster, tif), IDS_FILM_ONLY_PCX8);
  EXPECT_EQ(raster.GetSource(), nullptr) << "the old file source goes with the new path";
}

} // namespace
