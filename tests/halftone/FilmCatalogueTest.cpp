// The film catalogue: common resolution and factors, placement, OR and
// And-Not against a reference that decodes both films with libtiff, the
// refusals, and a failed run that leaves the old destination film whole.
#include "halftone/FilmCatalogue.h"
#include "halftone/FilmStrings.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "tests/halftone/FilmFiles.h"
#include "tests/support/EscAtStep.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace {

// Small films with known pixels go through CFilmCatalogueDlg in a temporary folder, and the film
// it writes is decoded and compared with pixels worked out here. Run writes both sources, calls Ok
// and decodes the destination, while tests that expect a refusal call Ok themselves, as it throws
// a string id as an int. Placement, offset and operator must be set on the dialog before Ok. The
// fixture moves the global profile path into the same folder, because Ok saves the dialog's
// settings there.
class FilmCatalogueTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_oldProfile = GetProfilePath();
    // The path is global, so TearDown must put the old one back. The ini file is one of the four
    // files the refusal test counts.
    SetProfilePath(m_dir.File("orvo.ini"));
  }
  void TearDown() override { SetProfilePath(m_oldProfile); }

  // Writes both sources, runs the catalogue and returns the decoded result.
  FilmPixels Run(CFilmCatalogueDlg& dlg, const FilmPixels& a, const FilmPixels& b)
  {
    dlg.m_strSource1 = m_dir.File("a.tif");
    dlg.m_strSource2 = m_dir.File("b.tif");
    dlg.m_strDestFile = m_dir.File("out.tif");
    WriteFilm(dlg.m_strSource1, a);
    WriteFilm(dlg.m_strSource2, b);
    dlg.Ok();
    return DecodeFilm(dlg.m_strDestFile);
  }

  TempDir m_dir;
  std::string m_oldProfile;
};

TEST_F(FilmCatalogueTest, CommonResolutionAndFactors)
{
  // Both resolutions are multiplied up to the common one: 300 x 4 and 400 x 3 give 1200, 300 x 6
  // and 360 x 5 give 1800. The pair 100 and 1000 would need a factor of 10 and is refused in
  // either order.
  struct Case
  {
    int dpi1, dpi2, common, factor1, factor2; // common 0: refused with 145
  } cases[] = {
      {300, 400, 1200, 4, 3}, {300, 360, 1800, 6, 5}, {300, 300, 300, 1, 1}, {400, 300, 1200, 3, 4},
      {100, 1000, 0, 0, 0},   {1000, 100, 0, 0, 0},   {0, 300, 0, 0, 0},     {300, -300, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.dpi1) + " " + std::to_string(c.dpi2));
    int f1 = 0, f2 = 0;
    if (c.common == 0)
    {
      try
      {
        CFilmCatalogueDlg::CommonResolution(c.dpi1, c.dpi2, &f1, &f2);
        ADD_FAILURE() << "accepted";
      }
      catch (int id)
      {
        EXPECT_EQ(id, IDS_FILM_INCORRECT_DPI);
      }
      continue;
    }
    EXPECT_EQ(CFilmCatalogueDlg::CommonResolution(c.dpi1, c.dpi2, &f1, &f2), c.common);
    EXPECT_EQ(f1, c.factor1);
    EXPECT_EQ(f2, c.factor2);
  }
}

TEST_F(FilmCatalogueTest, CombinationEqualsAPixelByPixelReferenceOfBothFilms)
{
  // The first case scales to 148 x 92 and 87 x 93 pixels. The differences are 61 and -1, which
  // halve to 30 and 0: source 2 moves 30 to the right and nothing moves down.
  struct Case
  {
    int w1, h1, dpi1, w2, h2, dpi2;
    BOOL centreX, centreY;
    int offsetX, offsetY, op;
  } cases[] = {
      {37, 23, 300, 29, 31, 400, TRUE, TRUE, 0, 0, 0},   // factors 4 and 3, odd differences
      {37, 23, 300, 29, 31, 400, TRUE, TRUE, 0, 0, 1},   // And-Not keeps source 1 outside source 2
      {20, 9, 200, 40, 5, 100, FALSE, FALSE, -5, 3, 0},  // source 1 moved 10 to the right of source 2
      {20, 9, 200, 11, 30, 100, FALSE, TRUE, 7, 0, 1},
      {13, 17, 300, 13, 17, 300, TRUE, FALSE, 0, -2, 1}, // equal resolutions: no widening
  };
  std::mt19937 rng(113);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.w1) + "x" + std::to_string(c.h1) + " op " + std::to_string(c.op));
    CFilmCatalogueDlg dlg;
    dlg.m_bCenterX = c.centreX;
    dlg.m_bCenterY = c.centreY;
    dlg.m_nOffsetX = c.offsetX;
    dlg.m_nOffsetY = c.offsetY;
    dlg.m_nOperator = c.op;
    const FilmPixels a = RandomFilm(rng, c.w1, c.h1, c.dpi1);
    const FilmPixels b = RandomFilm(rng, c.w2, c.h2, c.dpi2);
    const FilmPixels out = Run(dlg, a, b);
    ASSERT_GT(out.width, 0);

    // The reference from what libtiff decodes of the two sources.
    const FilmPixels da = DecodeFilm(dlg.m_strSource1), db = DecodeFilm(dlg.m_strSource2);
    // The reference rests on the decoded sources, so writing and decoding must first have kept the
    // pixels.
    ASSERT_EQ(da.ink, a.ink);
    int f1 = 0, f2 = 0;
    const int common = CFilmCatalogueDlg::CommonResolution(da.dpi, db.dpi, &f1, &f2);
    // d is where source 2 starts relative to source 1 at the common resolution; the offset counts
    // source 1 pixels, hence k1. A negative d moves source 1 instead, so that one start is always
    // 0: an offset of -5 with k1 = 4 gives d = -20, p1 = 20 and p2 = 0.
    auto place = [](int s1, int s2, BOOL centre, int offset, int k1, int k2, int* p1, int* p2) {
      const int d = centre ? (k1 * s1 - k2 * s2) / 2 : k1 * offset;
      *p1 = d < 0 ? -d : 0;
      *p2 = d < 0 ? 0 : d;
      return std::max(*p1 + k1 * s1, *p2 + k2 * s2);
    };
    int x1, x2, y1, y2;
    const int w = place(da.width, db.width, c.centreX, c.offsetX, f1, f2, &x1, &x2);
    const int h = place(da.height, db.height, c.centreY, c.offsetY, f1, f2, &y1, &y2);
    EXPECT_EQ(out.width, w);
    EXPECT_EQ(out.height, h);
    EXPECT_EQ(out.dpi, common);
    if (!c.centreX)
    {
      EXPECT_EQ(x1 - x2, -f1 * c.offsetX);
    }
    // The sizes are checked without stopping the test, so the loop keeps to the part both have.
    for (int y = 0; y < std::min(h, out.height); ++y)
      for (int x = 0; x < std::min(w, out.width); ++x)
      {
        int v = 0;
        const int ax = x - x1, ay = y - y1, bx = x - x2, by = y - y2;
        // The test for ax >= 0 has to precede the division, since -1 / 4 truncates to 0 and would
        // hit the first pixel. Within range, the division repeats each source pixel f1 times both
        // ways.
        if (ax >= 0 && ay >= 0 && ax < f1 * da.width && ay < f1 * da.height)
          v = da.At(ax / f1, ay / f1);
        if (bx >= 0 && by >= 0 && bx < f2 * db.width && by < f2 * db.height)
        {
          const int s = db.At(bx / f2, by / f2);
          // The operator works only inside source 2; elsewhere v keeps source 1, or 0 where
          // neither film reaches. With v = 1, And-Not leaves ink where s is 0 and clears it where
          // s is 1.
          v = c.op == 0 ? (v | s) : (v & !s);
        }
        ASSERT_EQ(out.At(x, y), v) << "pixel " << x << "," << y;
      }
  }
}

TEST_F(FilmCatalogueTest, CentringRoundsTheHalfTowardZero)
{
  struct Case
  {
    // 11 - 4 = 7 halves to 3, and 4 - 11 = -7 halves to -3, not -4, so source 1 then starts at 3.
    // The dialog is used as made, so it has to centre by default.
    int w1, w2, x1, x2;
  } cases[] = {{11, 4, 0, 3}, {4, 11, 3, 0}, {10, 4, 0, 3}};
  std::mt19937 rng(7);
  for (const Case& c : cases)
  {
    CFilmCatalogueDlg dlg;
    Run(dlg, RandomFilm(rng, c.w1, 2, 300), RandomFilm(rng, c.w2, 2, 300));
    EXPECT_EQ(dlg.m_aSource[0].nX, c.x1) << c.w1 << " " << c.w2;
    EXPECT_EQ(dlg.m_aSource[1].nX, c.x2) << c.w1 << " " << c.w2;
  }
}

TEST_F(FilmCatalogueTest, RefusalsAndFailuresLeaveTheOldDestination)
{
  std::mt19937 rng(5);
  const std::string dest = m_dir.File("out.tif");
  {
    std::ofstream(dest, std::ios::binary) << "the old film";
  }
  struct Case
  {
    // set spoils one thing after valid sources and paths are in place, so the id must be the one
    // for that. 300 and 3000 dpi are ten to one apart, like the refused 100 and 1000 above; the
    // last case changes nothing and leaves the failure to Esc.
    const char* what;
    std::function<void(CFilmCatalogueDlg&)> set;
    int id;
  } cases[] = {
      {"no source 2", [](CFilmCatalogueDlg& d) { d.m_strSource2.clear(); }, IDS_FILM_NO_SOURCE},
      {"no destination", [](CFilmCatalogueDlg& d) { d.m_strDestFile.clear(); }, IDS_FILM_NO_DEST},
      {"8-bit source", [&](CFilmCatalogueDlg& d) {
         CImageFile f;
         f.m_bShowProgress = FALSE;
         f.m_nWidth = 4, f.m_nHeight = 2, f.m_nBits = 8, f.m_nDpi = 300;
         f.BeginTiffWrite(d.m_strSource2.c_str());
         const BYTE row[4] = {};
         f.WriteTiffRow(row);
         f.WriteTiffRow(row);
         f.EndTiffWrite();
       },
       IDS_FILM_ONLY_TIFF1},
      {"resolutions too far apart", [&](CFilmCatalogueDlg& d) { WriteFilm(d.m_strSource2, RandomFilm(rng, 5, 5, 3000)); },
       IDS_FILM_INCORRECT_DPI},
      {"destination not a TIFF", [&](CFilmCatalogueDlg& d) { d.m_strDestFile = m_dir.File("out.bmp"); },
       IDS_FILE_TYPE_ERROR},
      {"Esc half-way", [](CFilmCatalogueDlg&) {}, IDS_USER_BREAK},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    CFilmCatalogueDlg dlg;
    dlg.m_strSource1 = m_dir.File("a.tif");
    dlg.m_strSource2 = m_dir.File("b.tif");
    dlg.m_strDestFile = dest;
    // Written anew for every case, since an earlier one may have replaced b.tif.
    WriteFilm(dlg.m_strSource1, RandomFilm(rng, 30, 20, 300));
    WriteFilm(dlg.m_strSource2, RandomFilm(rng, 30, 20, 300));
    c.set(dlg);
    // Esc is armed for every case, so the refusals must come before step 10; later they would show
    // IDS_USER_BREAK in place of their own id.
    CEscAtStep esc(10);
    try
    {
      dlg.Ok();
      ADD_FAILURE() << "no failure";
    }
    catch (int id)
    {
      EXPECT_EQ(id, c.id);
    }
    EXPECT_EQ(ReadAll(dest), "the old film");
    EXPECT_EQ(GetProfileString("PLTADD", "Source2", "?"), dlg.m_strSource2) << "settings saved before the checks";
  }
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
    ++files;
  EXPECT_EQ(files, 4) << "a.tif, b.tif, out.tif and the settings; no temporary left";
}

// A film whose header claims a width of 2147483583 (the film catalogue
// target's seed) is refused before any row buffer is made for that width:
// three of them would take 805 MB.
TEST_F(FilmCatalogueTest, AWidthTheFileCannotHoldIsRefusedBeforeItsRowsAreMade)
{
  std::mt19937 rng(9);
  CFilmCatalogueDlg dlg;
  dlg.m_strSource1 = FilmFromSeed(m_dir.Path(), "film_catalogue", "claims-width-2147483583");
  dlg.m_strSource2 = m_dir.File("b.tif");
  dlg.m_strDestFile = m_dir.File("out.tif");
  WriteFilm(dlg.m_strSource2, RandomFilm(rng, 30, 10, 300));
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  try
  {
    dlg.Ok();
    ADD_FAILURE() << "taken";
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_FILE_BAD_DATA);
  }
  ::getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the highest memory use so far and never falls, so this counts growth beyond the
  // peak before Ok. The limit of 102400 kB is far under three such row buffers.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 << 10) << "kilobytes more at the peak";
  EXPECT_FALSE(std::filesystem::exists(dlg.m_strDestFile));
}

// Films written by other software: without a BitsPerSample entry (a file
// without resolution is taken at 300 dpi), and coded as fax (Group 4), as the
// print job imports them.
TEST_F(FilmCatalogueTest, FilmsOfOtherWritersCombineAsTheyDecode)
{
  std::mt19937 rng(17);
  struct Case
  {
    const char* what;
    void (*write)(const std::string&, const FilmPixels&);
  } cases[] = {
    {"no BitsPerSample", &WriteFilmWithoutBitsPerSample},
    {"Group 4", &WriteFilmGroup4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Equal sizes and resolutions give factors of 1 and no shift, so the result is the plain OR of
    // both films, index by index.
    const FilmPixels a = RandomFilm(rng, 37, 11, 300), b = RandomFilm(rng, 37, 11, 300);
    CFilmCatalogueDlg dlg;
    dlg.m_strSource1 = m_dir.File("a.tif");
    dlg.m_strSource2 = m_dir.File("b.tif");
    dlg.m_strDestFile = m_dir.File("out.tif");
    c.write(dlg.m_strSource1, a);
    WriteFilm(dlg.m_strSource2, b);
    ASSERT_EQ(DecodeFilm(dlg.m_strSource1).ink, a.ink) << "the fixture";
    dlg.Ok();
    const FilmPixels out = DecodeFilm(dlg.m_strDestFile);
    ASSERT_EQ(out.width, 37);
    ASSERT_EQ(out.height, 11);
    for (std::size_t i = 0; i < a.ink.size(); ++i)
      ASSERT_EQ(out.ink[i], a.ink[i] | b.ink[i]) << "pixel " << i;
  }
}

TEST_F(FilmCatalogueTest, PlexoTiffWritesPackBits)
{
  std::mt19937 rng(9);
  for (int plexo : {0, 1})
  {
    // In TIFF, 32773 is PackBits and 1 is no compression. The setting is global, and the loop has
    // no fatal check that could skip the reset below.
    g_nPlexoTiff = plexo;
    CFilmCatalogueDlg dlg;
    const FilmPixels out = Run(dlg, RandomFilm(rng, 40, 8, 300), RandomFilm(rng, 40, 8, 300));
    EXPECT_EQ(out.compression, plexo ? 32773 : 1);
  }
  g_nPlexoTiff = 0;
}

TEST(FilmCatalogueSettingsTest, PathsTakeTheTiffExtension)
{
  EXPECT_EQ(CFilmCatalogueDlg::WithTiffExtension("/films/a.bmp"), "/films/a.tif");
  EXPECT_EQ(CFilmCatalogueDlg::WithTiffExtension("/films/a"), "/films/a.tif");
  // An empty path stays empty and does not become a file named .tif.
  EXPECT_EQ(CFilmCatalogueDlg::WithTiffExtension(""), "");
}

} // namespace
