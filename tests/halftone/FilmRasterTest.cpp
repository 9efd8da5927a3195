// The screened film generator: the level table by image kind, the screen
// correction, the checks that differ from "Trans", and a flat patch screened
// to the coverage its Blackness asks for.
#include "halftone/FilmRaster.h"
#include "halftone/FilmStrings.h"
#include "tests/halftone/FilmFixture.h"
#include "imaging/PaintContext.h"
#include "tests/halftone/ScreenFixture.h"

#include <gtest/gtest.h>

namespace {

// A colour set takes its levels from Blackness and the chosen indices, a picture that is not one
// from its palette. Levels run against ink: 0 is full ink and 255 is none.
TEST(FilmRasterTest, LevelTableByImageKind)
{
  auto colour = MakeColorSource({{0, 1}}, 2);
  BYTE table[256];
  int black = -1, white = -1;
  for (int blackness : {100, 50, 0})
  {
    CRasterDlg::BuildLevelTable(colour.get(), {10, 11}, blackness, table, &black, &white);
    // The share of ink is taken off 255: Blackness 50 leaves 127.5, expected here as 128.
    const int want = blackness == 100 ? 0 : blackness == 50 ? 128 : 255;
    EXPECT_EQ(table[10], want) << blackness;
    EXPECT_EQ(table[11], want) << blackness;
    EXPECT_EQ(table[12], 255) << "a colour not chosen stays blank";
  }
  // A grey palette screens by grey value, another palette by index.
  auto grey = MakeColorSource({{0}}, 1);
  grey->m_nSepType = 0;
  // The ramp is reversed so that the two ways of reading it cannot be confused: index 200 holds
  // grey 55, and no index equals its own grey value.
  for (int i = 0; i < 256; ++i)
    grey->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>(255 - i), static_cast<BYTE>(255 - i), 0};
  // Blackness 50 is passed but must not count here, since the picture is no colour set: index 200
  // is expected at its full grey value 55, not at a lighter one.
  CRasterDlg::BuildLevelTable(grey.get(), {}, 50, table, &black, &white);
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[200], 55);
  EXPECT_EQ(black, 255) << "the last index of level 0";
  EXPECT_EQ(white, 0);
  // One entry with unequal channels is enough to make the palette count as not grey, and that
  // changes the level of every index. Index 200 therefore goes from 55 to 200, though only entry 7
  // was touched.
  grey->m_pPalette[7].rgbRed = 1;
  CRasterDlg::BuildLevelTable(grey.get(), {}, 50, table, &black, &white);
  EXPECT_EQ(table[200], 200);
}

// The table is read backwards, from the printed percentage to the one to ask for, which needs
// outputs that do not fall as the inputs rise.
TEST(FilmRasterTest, CorrectionOnlyFromAMonotoneTable)
{
  const int inputs[15] = {0, 5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 85, 90, 95, 100};
  SCREENCORRECTPOINT identity[15], dented[15], shifted[15];
  for (int i = 0; i < 15; ++i)
  {
    identity[i] = {inputs[i], inputs[i]};
    dented[i] = {inputs[i], inputs[i]};
    shifted[i] = {inputs[i], inputs[i]};
  }
  dented[7].nOutput = 35; // 40 % then 35 %: not monotone
  // The next point also outputs 60, so two neighbouring outputs are equal. That still counts as
  // monotone, and 60 % is looked up at the first of the two, input 50.
  shifted[7].nOutput = 60; // 50 % prints as 60 %
  BYTE ramp[256];
  for (int i = 0; i < 256; ++i)
    ramp[i] = static_cast<BYTE>(i);
  // Both must leave the ramp as it is: the identity because it changes nothing, the dented table
  // because one falling step rules out all of it, the good points included.
  for (const SCREENCORRECTPOINT* left : {identity, dented})
  {
    BYTE table[256];
    std::copy(ramp, ramp + 256, table);
    CRasterDlg::ApplyScreenCorrection(table, left, 15);
    EXPECT_TRUE(std::equal(table, table + 256, ramp));
  }
  BYTE table[256];
  std::copy(ramp, ramp + 256, table);
  // Ink of p percent has the level 255 * (100 - p) / 100, so 60 % is 102 and 50 % is 127.5. The
  // tolerance of 1 below lets that half round either way.
  CRasterDlg::ApplyScreenCorrection(table, shifted, 15);
  // 60 % wanted is reached by asking for 50 %: the level of 60 % ink (102)
  // becomes that of 50 %.
  EXPECT_NEAR(table[102], 127, 1);
  EXPECT_EQ(table[255], 255) << "no ink stays no ink";
  EXPECT_EQ(table[0], 0) << "full ink stays full ink";
}

TEST(FilmRasterTest, ChecksThatDifferFromTrans)
{
  auto grey = MakeColorSource({{0, 1}}, 2, 1);
  grey->m_nSepType = 0;
  CRasterDlg dlg;
  dlg.SetDocumentSource(grey.get());
  dlg.m_pScreen = nullptr;
  EXPECT_TRUE(dlg.Validate(nullptr)) << "no colours needed for an image that is not a colour set";
  auto halfDrop = MakeColorSource({{0, 1}}, 2, 1);
  halfDrop->m_nDropDen = 2;
  SetRuns(halfDrop.get(), 0, {{0, 0, 2}});
  CRasterDlg masked;
  masked.SetDocumentSource(halfDrop.get());
  // A colour is chosen so that the refusal cannot be the one for missing colours; what remains to
  // refuse is masking a picture with a drop of 1/2.
  masked.m_anColorState[0] = 1;
  masked.m_nOperateMode = FILM_REPEAT_MASK;
  try
  {
    masked.Validate(nullptr);
    // Refusals are thrown as string ids, so a plain return means the repeat was accepted. Without
    // this line the test would pass in that case.
    ADD_FAILURE();
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_FILM_UNSUPPORTED_REPEAT);
  }
}

TEST(FilmRasterTest, FlatPatchAtBlacknessFiftyCoversHalf)
{
  auto screen = MakeScreen({CScreening::METHOD_STANDARD, 0.0, 40.0, 0, 0}, 1);
  ASSERT_TRUE(screen->m_bMatrixReady);
  auto src = MakeColorSource(Grid(150, std::vector<int>(150, 0)), 1, 0);
  for (int blackness : {0, 50, 100})
  {
    CRasterDlg dlg;
    dlg.SetDocumentSource(src.get());
    dlg.m_pScreen = screen.get();
    dlg.m_anColorState[0] = 1;
    dlg.m_nBlackness = blackness;
    ASSERT_EQ(dlg.Prepare(), 1);
    std::unique_ptr<CTiledImage> film;
    // The callback receives ownership of the finished film and has to move it out to keep it
    // beyond the call.
    dlg.GenerateMap([&](std::unique_ptr<CTiledImage> image) {
      film = std::move(image);
      return true;
    });
    ASSERT_TRUE(film);
    EXPECT_EQ(film->m_nDpi, screen->m_nDpiOut);
    // The film is sized by the ratio of the screen's output resolution to the source's 300 dpi: at
    // 600 dpi, 150 source pixels would give 300.
    EXPECT_EQ(film->m_nWidth, 150 * screen->m_nDpiOut / 300);
    long long set = 0;
    const Grid g = ReadGrid(film.get());
    for (const auto& row : g)
      for (int v : row)
        set += v;
    const double share = 100.0 * set / (static_cast<double>(film->m_nWidth) * film->m_nHeight);
    EXPECT_NEAR(share, blackness, 2.0) << blackness;
  }
}

TEST(FilmRasterTest, CrossPositionsInSourcePixelsMeetTheScreenResolution)
{
  // A 16 x 16 cross at one bit per pixel takes 2 bytes a row, hence 2 * 16 bytes.
  g_paintContext.m_pCrossBits = std::make_unique<BYTE[]>(2 * 16);
  g_paintContext.m_nCrossWidth = g_paintContext.m_nCrossHeight = 16;
  CScreening screen;
  screen.m_nDpiOut = 600;
  auto src = MakeColorSource(Grid(40, std::vector<int>(50, 0)), 1, 1, 300);
  CRasterDlg dlg;
  dlg.SetDocumentSource(src.get());
  dlg.m_pScreen = &screen;
  dlg.m_anColorState[0] = 1;
  dlg.m_nCrossMode = CROSS_SELF;
  dlg.m_nSelfCrossCount = 1;
  // Source pixels at 300 dpi become film pixels at 600, so both coordinates double, to (20, 40),
  // as the width goes from 50 to 100.
  dlg.m_aSelfCross[0] = POINT{10, 20};
  ASSERT_EQ(dlg.Prepare(), 1);
  EXPECT_EQ(dlg.m_Geo.resizedW, 100);
  ASSERT_EQ(dlg.m_Crosses.size(), 1u);
  EXPECT_EQ(dlg.m_Crosses[0].x, 20);
  EXPECT_EQ(dlg.m_Crosses[0].y, 40);
  dlg.m_nCrossMode = CROSS_ROZID;
  dlg.m_nOperateMode = FILM_REPEAT;
  dlg.m_dTimesX = 1.5;
  ASSERT_EQ(dlg.Prepare(), 1);
  // Out 75 source pixels of a 50-pixel base: the pairs span the whole
  // repeat, 50 source pixels = 100 film pixels, from 25 / 2 x 2 on.
  EXPECT_EQ(dlg.m_Crosses[0].x, 25);
  // This cross lies 125 - 25 = 100 film pixels from the first, one base width, although the film
  // itself is 75 * 2 = 150 pixels wide.
  EXPECT_EQ(dlg.m_Crosses[4].x, 125);
  // The paint context is global, so the cross set up above is removed again to keep it out of
  // tests that run later in the same process.
  g_paintContext.m_pCrossBits.reset();
  g_paintContext.m_nCrossWidth = g_paintContext.m_nCrossHeight = 0;
}

TEST(FilmRasterTest, ByteProducersRepeatAsTheTransFilm)
{
  // A flat pattern screen at the source's resolution inks every pixel of
  // level 0 and none of level 255: at Blackness 100 the screened film is the
  // solid film of "Trans", whose producers are checked pixel by pixel.
  CScreening screen;
  screen.m_nDpiOut = 300;
  std::vector<BYTE> flat(16, 100);
  RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i)
    grey[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  ASSERT_TRUE(screen.BuildPatternFromPixels(flat.data(), 4, 4, 4, grey, 300));
  std::mt19937 rng(111);
  struct Case
  {
    int type, num, den, mode;
    double tx, ty;
  } cases[] = {{1, 1, 2, FILM_REPEAT, 2.5, 2.2}, {2, 1, 3, FILM_REPEAT, 3.1, 1.4}, {3, 1, 1, FILM_REPEAT, 1, 1},
               {4, 1, 1, FILM_REPEAT, 1, 1},     {1, 1, 1, FILM_SINGLE, 1, 1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE("type " + std::to_string(c.type));
    // Type 4 repeats by rotation and needs a square picture. The width of 17 is no multiple of 8,
    // so packed rows end inside a byte.
    const int w = 17, h = c.type == 4 ? 17 : 12;
    auto src = MakeColorSource(RandomGrid(rng, w, h, 4, -1), 3, c.type);
    src->m_nDropNum = c.num;
    src->m_nDropDen = c.den;
    // Taking the base class lets one function set up both generators, so a difference between the
    // films cannot come from differing settings.
    auto configure = [&](CTransDlg& dlg) {
      dlg.m_anColorState[0] = 1;
      dlg.m_anColorState[2] = -1;
      dlg.m_nOperateMode = c.mode;
      dlg.m_dTimesX = c.tx;
      dlg.m_dTimesY = c.ty;
    };
    CTransDlg trans;
    trans.SetDocumentSource(src.get());
    configure(trans);
    CRasterDlg raster;
    raster.SetDocumentSource(src.get());
    raster.m_pScreen = &screen;
    raster.m_nBlackness = 100;
    configure(raster);
    ASSERT_EQ(raster.Prepare(), 1);
    std::unique_ptr<CTiledImage> screened;
    raster.GenerateMap([&](std::unique_ptr<CTiledImage> image) {
      screened = std::move(image);
      return true;
    });
    ASSERT_TRUE(screened);
    EXPECT_EQ(ReadGrid(screened.get()), ReadGrid(MakeFilm(trans).get()));
  }
}

} // namespace
