// Delivery of a film: the TIFF file read back with libtiff equals the new
// image of the same run; a run that fails, is cancelled or is killed while
// writing leaves the old film whole.
#include "halftone/FilmStrings.h"
#include "imaging/PaintContext.h"
#include "platform/core/StringIds.h"
#include "platform/core/TwainSession.h"
#include "tests/halftone/FilmFiles.h"
#include "tests/halftone/FilmFixture.h"
#include "tests/support/EscAtStep.h"
#include "tests/support/SaveStoppedMidWrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Films made by CTransDlg are checked where they end up: in a TIFF file, or in a new image handed
// to a callback. The fixture makes one source and puts a cross image into the global paint
// context, and Configure gives every dialog the same settings, so a run to a file and one to an
// image must give the same dots. The later tests, outside the fixture, mostly load their source
// from a file and also try the checks made before a run. Failures arrive as string ids thrown as
// int.
int FileCount(const std::string& folder)
{
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
    ++n;
  return n;
}

class FilmDeliveryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::mt19937 rng(110);
    m_src = MakeColorSource(RandomGrid(rng, 37, 29, 4, -1), 3, 1);
    m_src->m_nDropDen = 2;
    // A row of 12 one-bit pixels takes two bytes, so 12 rows need 24. The default cross mode set
    // in Configure needs this image.
    g_paintContext.m_pCrossBits = std::make_unique<BYTE[]>(2 * 12);
    std::fill_n(g_paintContext.m_pCrossBits.get(), 24, BYTE{0xF0});
    g_paintContext.m_nCrossWidth = g_paintContext.m_nCrossHeight = 12;
  }
  void TearDown() override
  {
    // The paint context and the TIFF setting are global, so both are reset here, where a fatal
    // check in a test body cannot skip it.
    g_paintContext.m_pCrossBits.reset();
    g_paintContext.m_nCrossWidth = g_paintContext.m_nCrossHeight = 0;
    g_nPlexoTiff = 0;
  }
  void Configure(CTransDlg& dlg, const std::string& dest)
  {
    dlg.SetDocumentSource(m_src.get());
    dlg.m_anColorState[0] = 1;
    dlg.m_anColorState[2] = -1;
    dlg.m_nOperateMode = FILM_REPEAT;
    dlg.m_dTimesX = 2.3;
    dlg.m_dTimesY = 1.6;
    dlg.m_nCrossMode = CROSS_DEFAULT;
    dlg.m_nZoom = 2;
    // An empty path leaves m_bDestFile off, and the film then goes to the callback that takes an
    // image.
    dlg.m_bDestFile = !dest.empty();
    dlg.m_strDestFile = dest;
  }
  TempDir m_dir;
  std::unique_ptr<CTiledImage> m_src;
};

TEST_F(FilmDeliveryTest, TiffFileEqualsTheNewImage)
{
  for (int plexo : {0, 1})
  {
    SCOPED_TRACE(plexo);
    g_nPlexoTiff = plexo;
    const std::string dest = m_dir.File("film.tif");
    CTransDlg toFile;
    Configure(toFile, dest);
    ASSERT_TRUE(toFile.Run([] { return true; }, nullptr));
    CTransDlg toImage;
    Configure(toImage, "");
    std::unique_ptr<CTiledImage> image;
    // The callback owns the image it is given, so it has to move it out to keep it. Returning
    // false makes Run throw, as the next test shows.
    ASSERT_TRUE(toImage.Run(nullptr, [&](std::unique_ptr<CTiledImage> made) {
      image = std::move(made);
      return true;
    }));
    ASSERT_TRUE(image);
    const FilmPixels film = DecodeFilm(dest);
    ASSERT_EQ(film.width, image->m_nWidth);
    ASSERT_EQ(film.height, image->m_nHeight);
    EXPECT_EQ(film.dpi, 600);
    EXPECT_EQ(image->m_nDpi, 600);
    EXPECT_EQ(film.compression, plexo ? 32773 : 1);
    const Grid grid = ReadGrid(image.get());
    for (int y = 0; y < film.height; ++y)
      for (int x = 0; x < film.width; ++x)
        ASSERT_EQ(film.At(x, y), grid[y][x]) << x << "," << y;
    EXPECT_GT(film.width, toFile.m_Geo.resizedW) << "the crosses add margins";
    // The film colour: the first chosen colour, in the file's extras and as
    // palette entry 1 of the new image.
    CImageFile info;
    info.ReadTiffInfo(dest.c_str());
    info.Close();
    const COLORREF colour = RGB(200, 0, 0);
    EXPECT_EQ(static_cast<COLORREF>(info.m_LayerSettings.crColor), colour);
    EXPECT_EQ(image->m_pPalette[1].rgbRed, 200);
    EXPECT_EQ(image->m_pPalette[0].rgbGreen, 255);
  }
}

TEST_F(FilmDeliveryTest, NoMarksGiveTheResizedSizeAndNoColourGivesBlack)
{
  CTransDlg dlg;
  Configure(dlg, "");
  dlg.m_nCrossMode = CROSS_NONE;
  dlg.m_bResizeY = TRUE;
  dlg.m_dRatioY = 0.9;
  dlg.Transform();
  // Transform works out the geometry, so GenerateMap must follow it. The colour is replaced
  // between the two: 0xFFFFFFFF means that none was chosen, and palette entry 1 must then be
  // black.
  dlg.m_crFilm = 0xFFFFFFFF;
  std::unique_ptr<CTiledImage> image;
  dlg.GenerateMap([&](std::unique_ptr<CTiledImage> made) {
    image = std::move(made);
    return true;
  });
  ASSERT_TRUE(image);
  EXPECT_EQ(image->m_nWidth, dlg.m_Geo.resizedW);
  EXPECT_EQ(image->m_nHeight, dlg.m_Geo.resizedH);
  // Adding 0.5 before the cast rounds to the nearest row: 101 rows would give 90.9 + 0.5 = 91.4,
  // so 91.
  EXPECT_EQ(dlg.m_Geo.resizedH, static_cast<int>(dlg.m_Geo.zoomedH * 0.9 + 0.5));
  const RGBQUAD one = image->m_pPalette[1];
  EXPECT_EQ(one.rgbRed + one.rgbGreen + one.rgbBlue, 0);
  CTransDlg refused;
  Configure(refused, "");
  try
  {
    refused.Run(nullptr, [](std::unique_ptr<CTiledImage>) { return false; });
    ADD_FAILURE();
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_SCAN_FAILURE);
  }
}

TEST_F(FilmDeliveryTest, FailuresAndEscLeaveTheOldFilm)
{
  const std::string dest = m_dir.File("film.tif");
  const std::string bmp = m_dir.File("film.bmp");
  std::ofstream(dest, std::ios::binary) << "old film";
  std::ofstream(bmp, std::ios::binary) << "old picture";
  struct Case
  {
    std::string path;
    // The first run is broken off by Esc at step 5. The second has to fail for its .bmp name, so
    // step 0 must not raise a break.
    int step;
    int id;
  } cases[] = {{dest, 5, IDS_USER_BREAK}, {bmp, 0, IDS_FILE_TYPE_ERROR}};
  for (const Case& c : cases)
  {
    CTransDlg dlg;
    Configure(dlg, c.path);
    CEscAtStep esc(c.step);
    try
    {
      dlg.Run([] { return true; }, nullptr);
      ADD_FAILURE() << c.path;
    }
    catch (int id)
    {
      EXPECT_EQ(id, c.id);
    }
  }
  EXPECT_EQ(ReadAll(dest), "old film");
  EXPECT_EQ(ReadAll(bmp), "old picture");
  EXPECT_EQ(FileCount(m_dir.Path()), 2) << "no temporary or probe left";
}

TEST_F(FilmDeliveryTest, RunKilledWhileWritingLeavesTheOldFilmWhole)
{
  const std::string dest = m_dir.File("film.tif");
  std::ofstream(dest, std::ios::binary) << "old film";
  {
    CSaveStoppedMidWrite killed(
        [&] {
          CTransDlg dlg;
          Configure(dlg, dest);
          dlg.Run([] { return true; }, nullptr);
        },
        600);
    // Unless the run is really held in mid-write, the old bytes prove nothing. Finding them now
    // means the new film is not being written into the destination itself.
    ASSERT_TRUE(killed.Stopped());
    EXPECT_EQ(ReadAll(dest), "old film") << "while the new film is written";
    EXPECT_TRUE(killed.Kill());
  }
  EXPECT_EQ(ReadAll(dest), "old film");
  // The next run replaces it whole.
  CTransDlg dlg;
  // Whatever the killed run left behind must not stop this one.
  Configure(dlg, dest);
  ASSERT_TRUE(dlg.Run([] { return true; }, nullptr));
  EXPECT_GT(DecodeFilm(dest).width, 0);
}

} // namespace

namespace {

TEST(FilmSourceFileTest, OneBitTiffIsStreamedOrLoadedAndOtherFilesAreRefused)
{
  EnsureTileMemory();
  TempDir dir;
  std::mt19937 rng(47);
  const FilmPixels pixels = RandomFilm(rng, 41, 23, 300);
  const std::string path = dir.File("source.tif");
  WriteFilm(path, pixels);
  Grid want(23, std::vector<int>(41));
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 41; ++x)
      want[y][x] = pixels.At(x, y);
  for (int mode : {FILM_SINGLE, FILM_REPEAT})
  {
    SCOPED_TRACE(mode);
    CTransDlg dlg;
    dlg.LoadSourceFile(path);
    dlg.m_bSourceFile = TRUE;
    dlg.m_nOperateMode = mode;
    // Two repeats across widen 41 columns to 82, so column 41 shows source column 0 again. In
    // single mode the factor has no effect and the film equals the source.
    dlg.m_dTimesX = 2;
    ASSERT_TRUE(dlg.GetSource());
    EXPECT_EQ(dlg.GetSource()->m_nBits, 1);
    std::unique_ptr<CTiledImage> film = MakeFilm(dlg);
    ASSERT_TRUE(film);
    const Grid out = ReadGrid(film.get());
    if (mode == FILM_SINGLE)
    {
      EXPECT_EQ(dlg.m_pFilm, nullptr) << "rows streamed from the file";
      EXPECT_EQ(out, want);
    }
    else
    {
      ASSERT_EQ(out[0].size(), 82u);
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 82; ++x)
          ASSERT_EQ(out[y][x], want[y][x % 41]) << x << "," << y;
    }
  }
  // An 8-bit TIFF is no source: 140.
  const std::string eight = dir.File("eight.tif");
  {
    CImageFile f;
    f.m_bShowProgress = FALSE;
    f.m_nWidth = 2, f.m_nHeight = 1, f.m_nBits = 8;
    f.BeginTiffWrite(eight.c_str());
    const BYTE row[2] = {};
    f.WriteTiffRow(row);
    f.EndTiffWrite();
  }
  CTransDlg dlg;
  try
  {
    dlg.LoadSourceFile(eight);
    ADD_FAILURE();
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_FILM_ONLY_PCX8);
  }
  // A refused load must leave the dialog without a source.
  EXPECT_EQ(dlg.GetSource(), nullptr);
}

// Masking runs of damaged films (the film source target's seeds) far beyond
// the picture: the list they are in is no masking, refused as missing when
// its direction masks, whatever the radio buttons set before; the list
// beside it still gives the unit. A film whose masking lies within reach
// makes its film; a header's width no reader takes is refused at once.
TEST(FilmSourceFileTest, MaskingRunsBeyondThePictureAreNoMasking)
{
  EnsureTileMemory();
  TempDir dir;
  const struct
  {
    const char* seed;
    int id; // 0: made
    // The sums in the third case give x0 = -99 and a unit 232 wide, which is 100 pixels more on
    // either side than the 1 and 32 of the last case.
    int x0, unitW;
  } cases[] = {
    {"runs-near-int-max", IDS_FILM_NO_LR_MASK, 5, 3},
    {"run-of-2e9-pixels", IDS_FILM_NO_LR_MASK, 5, 3},
    {"runs-2e9-rows-apart", IDS_FILM_NO_TD_MASK, 1 - 100, 32 + 200},
    {"half-drop-masked", 0, 1, 32},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.seed);
    CTransDlg dlg;
    dlg.LoadSourceFile(FilmFromSeed(dir.Path(), "film_source", c.seed));
    dlg.m_bSourceFile = TRUE;
    // Both directions ask for masking before the mode changes, so the one whose list was dropped
    // shows up as a missing mask. FILM_REPEAT_MASK must come last in the loop, since the checks
    // below are for that mode.
    dlg.m_nMaskModeLR = MASK_WHITE;
    dlg.m_nMaskModeTD = MASK_BLACK;
    for (int mode : {FILM_REPEAT, FILM_REPEAT_MASK})
      dlg.SetOperateMode(mode);
    EXPECT_EQ(dlg.m_Geo.x0, c.x0);
    EXPECT_EQ(dlg.m_Geo.unitW, c.unitW);
    if (c.id == 0)
    {
      // Validate returns true for a film that can be made and throws the id otherwise, so this
      // case ends here.
      ASSERT_TRUE(dlg.Validate(nullptr));
      std::unique_ptr<CTiledImage> film = MakeFilm(dlg);
      ASSERT_TRUE(film);
      EXPECT_EQ(film->m_nWidth, dlg.m_Geo.resizedW);
      continue;
    }
    try
    {
      dlg.Validate(nullptr);
      ADD_FAILURE() << "taken";
    }
    catch (int id)
    {
      EXPECT_EQ(id, c.id);
    }
  }
  CTransDlg dlg;
  try
  {
    // This one is refused while loading, not in Validate as the cases above.
    dlg.LoadSourceFile(FilmFromSeed(dir.Path(), "film_source", "claims-width-2147483583"));
    ADD_FAILURE() << "taken";
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_FILE_BAD_DATA);
  }
  EXPECT_EQ(dlg.GetSource(), nullptr);
}

// The destination's check file is a new temporary beside the film: a link
// planted where a fixed check name would be is not followed.
TEST(FilmSourceFileTest, TheDestinationCheckFollowsNoPlantedLink)
{
  TempDir dir;
  const std::string dest = dir.File("film.tif"), victim = dir.File("victim");
  std::ofstream(victim) << "keep";
  std::filesystem::create_symlink(victim, dest + ".probe");
  auto film = MakeFilmSource({{1, 0}, {0, 1}}, 1, 1, 1);
  CTransDlg dlg;
  dlg.SetDocumentSource(film.get());
  dlg.m_bDestFile = TRUE;
  dlg.m_strDestFile = dest;
  // Only the checks run and no film is written, so a changed victim could come only from the check
  // file.
  EXPECT_TRUE(dlg.Validate(nullptr));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  // The link must also still be a link: the check may neither remove nor replace it.
  EXPECT_TRUE(std::filesystem::is_symlink(dest + ".probe"));
  // symlink_status looks at the name itself, so even a dangling link left at the destination would
  // count as existing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dest))) << "no film before the run";
}

} // namespace
