// The "Trans" generator's geometry, checks and settings, and the colour work
// before the film is packed: the spare indices, expand and reduce, the
// masking fills and their order, and smoothing inside the pipeline.
#include "halftone/FilmStrings.h"
#include "halftone/BitSmooth.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "tests/halftone/FilmFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// No film is made here: ComputeFilmSize alone has to fill m_Geo and the total size from the source
// and the settings.
TEST(FilmTransTest, GeometryTable)
{
  std::mt19937 rng(1);
  struct Case
  {
    const char* what;
    int w, h, type, num, den, mode;
    double tx, ty;
    BOOL smooth;
    int zoom;
    // outW and outH include the doubling by smoothing but not the zoom, while dpi takes in both.
    // "zoom 3" thus expects 60 x 20 at 900 dpi, and its zoomed width is 60 * 3 = 180. In "times
    // round half up", 30 * 1.55 = 46.5 becomes 47 and 20 * 1.51 = 30.2 becomes 30.
    int outW, outH, dpi;
  } cases[] = {
      {"repeat 1 x 1 of a half-drop is the base", 30, 20, 1, 1, 2, FILM_REPEAT, 1, 1, FALSE, 1, 30, 20, 300},
      {"half-drop 2 x 2", 30, 20, 1, 1, 2, FILM_REPEAT, 2, 2, FALSE, 1, 60, 40, 300},
      {"times round half up", 30, 20, 2, 1, 3, FILM_REPEAT, 1.55, 1.51, FALSE, 1, 47, 30, 300},
      {"symmetric scarf always doubles", 30, 20, 3, 1, 1, FILM_REPEAT, 3, 1.5, FALSE, 1, 60, 40, 300},
      {"rotate scarf always doubles", 20, 20, 4, 1, 1, FILM_REPEAT, 1, 1, FALSE, 1, 40, 40, 300},
      {"non-repeating source in Single", 30, 20, 0, 1, 1, FILM_SINGLE, 1, 1, FALSE, 1, 30, 20, 300},
      {"smooth doubles size and dpi", 100, 100, 1, 1, 1, FILM_SINGLE, 1, 1, TRUE, 1, 200, 200, 600},
      {"zoom 3", 30, 20, 1, 1, 1, FILM_REPEAT, 2, 1, FALSE, 3, 60, 20, 900},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    auto src = MakeFilmSource(RandomGrid(rng, c.w, c.h), c.type, c.num, c.den);
    CTransDlg dlg;
    dlg.SetDocumentSource(src.get());
    dlg.m_nOperateMode = c.mode;
    dlg.m_dTimesX = c.tx;
    dlg.m_dTimesY = c.ty;
    dlg.m_bSmooth = c.smooth;
    dlg.m_nZoom = c.zoom;
    dlg.ComputeFilmSize();
    EXPECT_EQ(dlg.m_Geo.outW, c.outW);
    EXPECT_EQ(dlg.m_Geo.outH, c.outH);
    EXPECT_EQ(dlg.m_Geo.dpi, c.dpi);
    EXPECT_EQ(dlg.m_Geo.zoomedW, c.outW * c.zoom);
    EXPECT_EQ(dlg.m_nTotalWidth, dlg.m_Geo.resizedW) << "no marks, no margins";
    EXPECT_EQ(dlg.m_nTotalHeight, dlg.m_Geo.resizedH);
  }
}

// A drop shifts the copies beside the base and not the base itself, so with a single time nothing
// of it may show and the film must match the source pixel for pixel.
TEST(FilmTransTest, RepeatOfOneTimeOnAHalfDropIsTheBase)
{
  std::mt19937 rng(2);
  const Grid g = RandomGrid(rng, 23, 17);
  auto src = MakeFilmSource(g, 1, 1, 2);
  CTransDlg dlg;
  dlg.SetDocumentSource(src.get());
  dlg.m_nOperateMode = FILM_REPEAT;
  auto film = MakeFilm(dlg);
  ASSERT_TRUE(film);
  EXPECT_EQ(ReadGrid(film.get()), g);
}

TEST(FilmTransTest, ZoomAndWidthResize)
{
  std::mt19937 rng(3);
  {
    const Grid g = RandomGrid(rng, 13, 5);
    auto src = MakeFilmSource(g, 0, 1, 1);
    CTransDlg dlg;
    dlg.SetDocumentSource(src.get());
    dlg.m_nZoom = 3;
    // The film returned by MakeFilm is a temporary that lives until the end of this statement, so
    // ReadGrid has to copy the pixels out of it here.
    const Grid out = ReadGrid(MakeFilm(dlg).get());
    ASSERT_EQ(out.size(), 15u);
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 39; ++x)
        ASSERT_EQ(out[y][x], g[y / 3][x / 3]) << x << "," << y;
  }
  {
    // 1000 pixels at x ratio 1.01: 10 bits inserted, each a copy of the bit
    // before it, so the row still reads as runs of the original.
    Grid g(2, std::vector<int>(1000));
    // Runs of 7 pixels alternate between 0 and 1. The last pixel has 999 / 7 = 142, so the row has
    // 142 edges, the number expected again after the resize.
    for (int x = 0; x < 1000; ++x)
      g[0][x] = g[1][x] = (x / 7) % 2;
    auto src = MakeFilmSource(g, 0, 1, 1);
    CTransDlg dlg;
    dlg.SetDocumentSource(src.get());
    dlg.m_bResizeX = TRUE;
    dlg.m_dRatioX = 1.01;
    const Grid out = ReadGrid(MakeFilm(dlg).get());
    ASSERT_EQ(out[0].size(), 1010u);
    int ones = 0, changes = 0;
    for (int x = 0; x < 1010; ++x)
    {
      ones += out[0][x];
      changes += x > 0 && out[0][x] != out[0][x - 1];
    }
    int origOnes = 0;
    for (int v : g[0])
      origOnes += v;
    EXPECT_EQ(changes, 142) << "no new edges: each inserted bit repeats its neighbour";
    // Ten bits are inserted and each may be 0 or 1, so the count of ones can grow by anything from
    // 0 to 10, which is 5 give or take 5.
    EXPECT_NEAR(ones, origOnes + 5, 5);
  }
}

// Validate reports a refusal by throwing its string id, and returns false without one when there
// is no source or the user declines an overwrite. Each case starts from a fresh dialog and changes
// just the settings that lead to its id.
TEST(FilmTransTest, ValidationRefusesInOrder)
{
  TempDir dir;
  auto colour = MakeColorSource({{0, 1, -1}, {1, 0, 2}}, 3, 1);
  auto flat = MakeColorSource({{0, 1, -1}, {1, 0, 2}}, 3, 0);
  auto film = MakeFilmSource({{1, 0}, {0, 1}}, 1, 1, 1);
  auto notSquare = MakeFilmSource({{1, 0, 1}, {0, 1, 1}}, 4, 1, 1);
  struct Case
  {
    const char* what;
    CTiledImage* src;
    std::function<void(CTransDlg&)> set;
    int id; // 0: passes
  } cases[] = {
      {"no colour chosen", colour.get(), [](CTransDlg&) {}, IDS_FILM_SELECT_COLORS},
      {"only added colours", colour.get(), [](CTransDlg& d) { d.m_anColorState[1] = -1; }, IDS_FILM_SELECT_COLORS},
      {"1-bit needs no colours", film.get(), [](CTransDlg&) {}, 0},
      {"non-repeating source in Repeat", flat.get(),
       [](CTransDlg& d) { d.m_anColorState[0] = 1, d.m_nOperateMode = FILM_REPEAT; }, IDS_FILM_UNSUPPORTED_REPEAT},
      {"rotate scarf of a picture that is not square", notSquare.get(),
       [](CTransDlg& d) { d.m_nOperateMode = FILM_REPEAT; }, IDS_FILM_UNSUPPORTED_REPEAT},
      {"masking a scarf", notSquare.get(), [](CTransDlg& d) { d.m_nOperateMode = FILM_REPEAT_MASK; },
       IDS_FILM_UNSUPPORTED_REPEAT},
      {"top-down masking without runs", film.get(),
       [](CTransDlg& d) { d.m_nOperateMode = FILM_REPEAT_MASK, d.m_nMaskModeTD = MASK_WHITE; }, IDS_FILM_NO_TD_MASK},
      {"left-right masking without runs", film.get(),
       [](CTransDlg& d) { d.m_nOperateMode = FILM_REPEAT_MASK, d.m_nMaskModeLR = MASK_BLACK; }, IDS_FILM_NO_LR_MASK},
      {"no destination", film.get(), [](CTransDlg& d) { d.m_bDestFile = TRUE; }, IDS_FILM_NO_DEST},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    CTransDlg dlg;
    dlg.SetDocumentSource(c.src);
    c.set(dlg);
    try
    {
      EXPECT_TRUE(dlg.Validate(nullptr));
      // Reaching this line means nothing was thrown, which is right only for the cases with id 0.
      // The catch below covers the others, and also fails a case with id 0 that throws.
      EXPECT_EQ(c.id, 0);
    }
    catch (int id)
    {
      EXPECT_EQ(id, c.id);
    }
  }
  CTransDlg none;
  EXPECT_FALSE(none.Validate(nullptr)) << "no source: refused without a message";
}

TEST(FilmTransTest, DecliningTheOverwriteRefusesAndAcceptingKeepsTheOldFilmUntilTheNewOne)
{
  TempDir dir;
  const std::string dest = dir.File("film.tif");
  // The stream is a temporary, closed at the end of the statement, so the old film is completely
  // on disk before Validate looks for it.
  std::ofstream(dest) << "old film";
  auto film = MakeFilmSource({{1, 0}, {0, 1}}, 1, 1, 1);
  CTransDlg dlg;
  dlg.SetDocumentSource(film.get());
  dlg.m_bDestFile = TRUE;
  dlg.m_strDestFile = dest;
  int asked = 0;
  // The comma expression counts the question and then gives the answer. The count of 2 further
  // down shows that the first answer is not remembered for the second call.
  EXPECT_FALSE(dlg.Validate([&] { return ++asked, false; }));
  EXPECT_TRUE(dlg.Validate([&] { return ++asked, true; }));
  EXPECT_EQ(asked, 2);
  std::ifstream in(dest);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old film") << "accepting the overwrite deletes nothing before the film is made";
}

TEST(FilmTransTest, SwitchingModesSetsTheTimes)
{
  auto film = MakeFilmSource({{1, 0}, {0, 1}}, 1, 1, 1);
  CTransDlg dlg;
  dlg.SetDocumentSource(film.get());
  dlg.m_dTimesX = 2.5;
  dlg.m_dTimesY = 1.7;
  // Masking starts from 2 x 1 whatever was set before, so 2.5 and 1.7 are dropped, not rounded.
  // Going back to Single sets the horizontal times to 1.
  dlg.SetOperateMode(FILM_REPEAT_MASK);
  EXPECT_EQ(dlg.m_dTimesX, 2.0);
  EXPECT_EQ(dlg.m_dTimesY, 1.0);
  dlg.SetOperateMode(FILM_SINGLE);
  EXPECT_EQ(dlg.m_dTimesX, 1.0);
}

// ComputeUnit derives the box of one masked unit from the runs, each given as x, y and length. The
// picture is 50 x 40 at 10 dpi, so an inch is 10 pixels.
TEST(FilmTransTest, MaskedUnitBox)
{
  auto film = MakeFilmSource(Grid(40, std::vector<int>(50)), 1, 1, 1, 10);
  SetRuns(film.get(), 0, {{5, 3, 20}, {8, 4, 10}}); // left-right only
  CTransDlg dlg;
  dlg.SetDocumentSource(film.get());
  dlg.m_nOperateMode = FILM_REPEAT_MASK;
  dlg.ComputeUnit();
  // With left-right runs alone the box gets an inch of room on both sides. The runs span columns 5
  // to 24, so it starts at -5, left of the picture, and is 40 wide; x0 may be negative.
  EXPECT_EQ(dlg.m_Geo.x0, 5 - 10);
  EXPECT_EQ(dlg.m_Geo.unitW, 20 + 2 * 10) << "two inches wider than the runs' span";
  EXPECT_EQ(dlg.m_Geo.y0, 3);
  EXPECT_EQ(dlg.m_Geo.unitH, 2);
  // Top-down runs bound the box on their own, so the extra inch is gone. The two runs lie in rows
  // 1 and 9, both included, which makes the height 9.
  SetRuns(film.get(), 1, {{2, 1, 30}, {2, 9, 30}});
  dlg.ComputeUnit();
  EXPECT_EQ(dlg.m_Geo.x0, 2);
  EXPECT_EQ(dlg.m_Geo.unitW, 30);
  EXPECT_EQ(dlg.m_Geo.y0, 1);
  EXPECT_EQ(dlg.m_Geo.unitH, 9);
}

// FindSpareColors picks two palette indices that the design does not use, one to stand for black
// and one for white.
TEST(FilmTransTest, SparesAndChosenColoursMakeTheFilm)
{
  // Colours 0..2 at indices 10..15: spares are the lowest indices outside.
  auto src = MakeColorSource({{0, 1, 2, -1}, {2, 1, 0, -1}}, 3);
  CTransDlg dlg;
  dlg.SetDocumentSource(src.get());
  int black = -1, white = -1;
  dlg.FindSpareColors(&black, &white);
  EXPECT_EQ(black, 0);
  EXPECT_EQ(white, 1);
  dlg.m_anColorState[0] = 1;
  // State 1 chooses a colour and -1 adds one to the chosen. Both are inked, so colours 0 and 2
  // become 1, while colour 1 and the pixels without a colour become 0. Only the chosen one gives
  // the film its colour.
  dlg.m_anColorState[2] = -1;
  const Grid out = ReadGrid(MakeFilm(dlg).get());
  EXPECT_EQ(out, (Grid{{1, 0, 1, 0}, {1, 0, 1, 0}}));
  EXPECT_EQ(dlg.m_crFilm, RGB(200, 0, 0)) << "the colour of the first chosen index";
}

TEST(FilmTransTest, ExpandGrowsAndReduceShrinksTheKeyColour)
{
  // Key colour 0 in the middle column; colour 1 (+2) to the left, colour 2
  // (-1) to the right.
  Grid g(3, std::vector<int>(9));
  for (auto& row : g)
    row = {1, 1, 1, 1, 0, 2, 2, 2, 2};
  auto src = MakeColorSource(g, 3);
  CTransDlg dlg;
  dlg.SetDocumentSource(src.get());
  dlg.m_anColorState[0] = 1;
  dlg.m_bExpandReduct = TRUE;
  // The values are indexed by the neighbouring colour: a positive one lets the key colour grow
  // into it by that many pixels, a negative one makes the key colour draw back from it. The key
  // pixel in column 4 thus spreads to columns 2 to 4 and then loses column 4.
  dlg.m_anExpand[1] = 2;
  dlg.m_anExpand[2] = -1;
  const Grid out = ReadGrid(MakeFilm(dlg).get());
  // Two grow passes into colour 1, then one shrink pass against colour 2,
  // which takes back the key pixel beside it.
  EXPECT_EQ(out[1], (std::vector<int>{0, 0, 1, 1, 0, 0, 0, 0, 0}));
}

TEST(FilmTransTest, MaskedColourUnitPackedDirectlyEqualsTheMaskedColourImage)
{
  // An expand value on a colour the design does not use changes nothing, but
  // sends the unit through the working colour image: both ways give the
  // same film.
  std::mt19937 rng(135);
  for (BOOL smooth : {FALSE, TRUE})
    for (int lr : {MASK_WHITE, MASK_BLACK})
    {
      auto src = MakeColorSource(RandomGrid(rng, 14, 11, 3, -1), 4, 1);
      SetRuns(src.get(), 0, {{2, 3, 9}, {3, 4, 8}, {1, 5, 11}});
      // Row 7 is covered by two runs, columns 0 to 4 and 7 to 13, so the gap at columns 5 and 6
      // has to come out alike in both ways too.
      SetRuns(src.get(), 1, {{0, 2, 14}, {0, 7, 5}, {7, 7, 7}});
      std::vector<Grid> films;
      for (BOOL expand : {FALSE, TRUE})
      {
        CTransDlg dlg;
        dlg.SetDocumentSource(src.get());
        dlg.m_anColorState[0] = 1;
        dlg.m_anColorState[1] = -1;
        dlg.m_bExpandReduct = expand;
        // The value is set in both rounds but counts only when m_bExpandReduct is on, so the flag
        // alone decides which way the unit takes.
        dlg.m_anExpand[3] = 1;
        dlg.m_bSmooth = smooth;
        dlg.m_nOperateMode = FILM_REPEAT_MASK;
        dlg.m_nMaskModeLR = lr;
        // This gives the fill that lr is not, so the two directions always fill with opposite
        // colours and a wrong order of the fills would show.
        dlg.m_nMaskModeTD = MASK_WHITE + MASK_BLACK - lr;
        dlg.m_dTimesX = dlg.m_dTimesY = 2;
        films.push_back(ReadGrid(MakeFilm(dlg).get()));
      }
      EXPECT_EQ(films[0], films[1]) << "smooth " << smooth << " lr " << lr;
    }
}

// In a plain repeat black wins over white, whichever direction it belongs to. In the two cases
// with a drop of 1/2 the white fill wins: the top-down one for type 1, the left-right one for type
// 2.
TEST(FilmTransTest, MaskingFillOrder)
{
  // Pixel (0, 0) lies left of the left-right runs and above the top-down
  // runs, so both fills reach it: the later one decides its value.
  struct Case
  {
    int lr, td, type, num, den;
    int corner; // expected value of pixel (0, 0)
  } cases[] = {
      {MASK_BLACK, MASK_BLACK, 1, 1, 1, 1},   {MASK_BLACK, MASK_WHITE, 1, 1, 1, 1},
      {MASK_BLACK, MASK_WHITE, 1, 1, 2, 0},   {MASK_WHITE, MASK_BLACK, 1, 1, 1, 1},
      {MASK_WHITE, MASK_BLACK, 2, 1, 2, 0},   {MASK_WHITE, MASK_WHITE, 1, 1, 1, 0},
      {MASK_PICTURE, MASK_BLACK, 1, 1, 1, 1}, {MASK_WHITE, MASK_PICTURE, 1, 1, 1, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.lr) + " " + std::to_string(c.td) + " type " + std::to_string(c.type));
    auto src = MakeFilmSource(Grid(6, std::vector<int>(8, 1)), c.type, c.num, c.den);
    // The left-right runs start at column 2 in rows 0 and 5, and the top-down runs cover rows 1 to
    // 4, which leaves the corner outside both.
    SetRuns(src.get(), 0, {{2, 0, 5}, {2, 5, 5}});
    SetRuns(src.get(), 1, {{0, 1, 8}, {0, 4, 8}});
    CTransDlg dlg;
    dlg.SetDocumentSource(src.get());
    dlg.m_nOperateMode = FILM_REPEAT_MASK;
    dlg.m_nMaskModeLR = c.lr;
    dlg.m_nMaskModeTD = c.td;
    // ApplyMasking is called directly here and not through the making of a film, so the unit box
    // in m_Geo has to be worked out first.
    dlg.ComputeUnit();
    auto unit = MakeFilmSource(Grid(6, std::vector<int>(8, 1)), 0, 1, 1);
    // Pixel (0, 0) lies outside both: the white fill makes it 0, black 1.
    {
      // With the top row cleared, a corner that reads 1 can come only from the black fill and not
      // from the picture, which is 1 everywhere else.
      std::vector<BYTE> clear(8, 0);
      unit->WriteRow(clear.data(), 0);
    }
    dlg.ApplyMasking(unit.get(), 0, 1);
    // Both fills reach the corner; the later one decides.
    EXPECT_EQ(ReadGrid(unit.get())[0][0], c.corner);
  }
}

// The film from the whole pipeline is compared with the same picture doubled by hand and smoothed
// in one buffer by SmoothBits.
TEST(FilmTransTest, SmoothingInThePipelineEqualsOneBuffer)
{
  std::mt19937 rng(106);
  Grid g(40, std::vector<int>(56));
  for (int y = 0; y < 40; ++y)
  {
    // Each row holds one run that starts at 0 to 20 and is 5 to 30 pixels long, so the edges jump
    // from row to row and give the smoothing steps to work on.
    const int a = std::uniform_int_distribution<int>(0, 20)(rng), b = a + std::uniform_int_distribution<int>(5, 30)(rng);
    for (int x = a; x < std::min(b, 56); ++x)
      g[y][x] = 1;
  }
  auto src = MakeFilmSource(g, 0, 1, 1);
  CTransDlg dlg;
  dlg.SetDocumentSource(src.get());
  dlg.m_bSmooth = TRUE;
  const Grid out = ReadGrid(MakeFilm(dlg).get());
  ASSERT_EQ(out.size(), 80u);
  // The doubled row has 112 pixels, which is 14 bytes. SmoothBits takes the size in blocks of 2 x
  // 2 pixels, so it gets w and h undoubled.
  const int w = 56, h = 40, stride = (2 * w + 7) / 8;
  std::vector<BYTE> buf(static_cast<size_t>(stride) * 2 * h);
  for (int y = 0; y < 2 * h; ++y)
    for (int x = 0; x < 2 * w; ++x)
      if (g[y / 2][x / 2])
        buf[y * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  SmoothBits(buf.data(), w, h);
  int differ = 0, added = 0;
  for (int y = 0; y < 2 * h; ++y)
    for (int x = 0; x < 2 * w; ++x)
    {
      const int v = (buf[y * stride + x / 8] >> (7 - x % 8)) & 1;
      differ += v != out[y][x];
      added += v != g[y / 2][x / 2];
    }
  EXPECT_EQ(differ, 0);
  // Without this check the comparison would also pass if neither side had smoothed anything.
  EXPECT_GT(added, 0);
}

// A film two smoothing tiles wide and less than one high, with steps on and
// across the tile borders, smoothed with its tiles apart on threads and one
// after the other (each seeing the tiles before it smoothed): the same bits
// for every kind of repeat the border reads through, the one whose drop
// moves by an odd number of film pixels included.
TEST(FilmTransTest, SmoothingTilesApartEqualsSmoothingThemInOrder)
{
  struct Case
  {
    int repeatType, num, den, w, h;
  };
  const Case cases[] = {
      {0, 1, 1, 2030, 1000}, // no repeat: zeros beyond the edges
      {1, 1, 2, 2030, 1000}, // half-drop by an even number of film pixels
      {1, 1, 3, 2030, 1001}, // a drop of 1/3 of 4060 columns: an odd shift
      {3, 1, 1, 2030, 1000}, // mirrored
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.repeatType * 100 + c.den);
    Grid g(c.h, std::vector<int>(c.w));
    // The 3 * c.w keeps the second sum positive, since integer division and % would change the
    // pattern below zero: at x = 2029 and y = 0 it is 0 - 405 + 6090 = 5685.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        g[y][x] = ((x + y / 3) / 37 + (y - x / 5 + 3 * c.w) / 41) % 3 == 0 ? 1 : 0;
    auto src = MakeFilmSource(g, c.repeatType, c.num, c.den);
    std::vector<std::vector<BYTE>> films[2];
    // Round 0 smooths the tiles apart and round 1 one after the other. Everything else is the
    // same, so any difference between the films comes from the order.
    for (int inOrder = 0; inOrder < 2; ++inOrder)
    {
      CTransDlg dlg;
      dlg.SetDocumentSource(src.get());
      dlg.m_bSmooth = TRUE;
      dlg.m_bSmoothTilesInOrder = inOrder == 1;
      dlg.Transform();
      ASSERT_NE(dlg.m_pFilm, nullptr);
      const int width = dlg.m_pFilm->m_nWidth;
      ASSERT_EQ(width, 2 * c.w);
      for (int y = 0; y < dlg.m_pFilm->m_nHeight; ++y)
      {
        // A row of 4060 pixels fills 507.5 bytes, so the size is rounded up to 508. Each row
        // starts from zeros, since its unused last bits are compared as well.
        std::vector<BYTE> row((width + 7) / 8);
        dlg.m_pFilm->ReadRowBits(row.data(), y);
        films[inOrder].push_back(std::move(row));
      }
    }
    EXPECT_TRUE(films[0] == films[1]);
  }
}

TEST(FilmTransTest, SettingsRoundTripAndRozidPairsStayInRange)
{
  TempDir dir;
  // The profile path is shared by the whole process. It is put back at the end so that later tests
  // do not read or write this test's own file.
  const std::string old = GetProfilePath();
  SetProfilePath(dir.File("orvo.ini"));
  {
    CTransDlg dlg;
    // The new profile holds no entries yet, so the values checked next are the defaults.
    dlg.LoadSettings();
    EXPECT_EQ(dlg.m_nMaskModeLR, MASK_BLACK);
    EXPECT_EQ(dlg.m_nRozidPairs, 3);
    EXPECT_EQ(dlg.m_nLabelSide, 2);
    dlg.m_dTimesX = 2.25;
    dlg.m_anColorState[12] = -1;
    dlg.m_anExpand[7] = 5;
    dlg.m_nSelfCrossCount = 2;
    dlg.m_aSelfCross[1] = POINT{30, 40};
    dlg.SaveSettings();
  }
  EXPECT_EQ(GetProfileString("Trans", "xRepeatTimes", ""), "2.250000");
  // GetProfileInt returns an unsigned value, so the stored -1 has to be compared as UINT.
  // LoadSettings must still bring it back as -1, because the sign separates added colours from
  // chosen ones.
  EXPECT_EQ(GetProfileInt("Trans", "ColorsA12", 0), static_cast<UINT>(-1));
  CTransDlg back;
  back.LoadSettings();
  // Exact comparison works because 2.25 has an exact binary form and fits in the six decimals that
  // are written.
  EXPECT_EQ(back.m_dTimesX, 2.25);
  EXPECT_EQ(back.m_anColorState[12], -1);
  EXPECT_EQ(back.m_anExpand[7], 5);
  EXPECT_EQ(back.m_aSelfCross[1].y, 40);
  // The stored values lie just below and just above the allowed 2 to 12 pairs, with 0 as well.
  // Loading must bring each into that range; which value it picks is left open.
  for (int stored : {0, 1, 13})
  {
    WriteProfileInt("Trans", "RozidCrossPair", stored);
    back.LoadSettings();
    EXPECT_GE(back.m_nRozidPairs, 2) << stored;
    EXPECT_LE(back.m_nRozidPairs, 12) << stored;
  }
  SetProfilePath(old);
}

} // namespace
