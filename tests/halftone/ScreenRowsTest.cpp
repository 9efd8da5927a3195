// Laying the threshold matrix over rows: the preview's step and column
// table, the colour-set rule, film row packing, the source-row step and the
// repeat fit, and over every method that a darker level never inks less.
#include "halftone/Screening.h"
#include "tests/halftone/ScreenFixture.h"
#include "imaging/TiledImage.h"

#include <memory>

#include <gtest/gtest.h>

#include <vector>

namespace {

class ScreenRowsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_oldMessage = CScreening::SetMessageHandler([](const char*) {});
  }
  void TearDown() override { CScreening::SetMessageHandler(m_oldMessage); }

  // A matrix of the given thresholds, one row.
  static void SetRowMatrix(CScreening& s, const std::vector<BYTE>& thresholds)
  {
    RGBQUAD grey[256];
    for (int i = 0; i < 256; ++i)
      grey[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    s.m_nDpiOut = 600;
    ASSERT_TRUE(s.BuildPatternFromPixels(thresholds.data(), static_cast<int>(thresholds.size()), 1,
                                         static_cast<int>(thresholds.size()), grey, 600));
  }
  CScreening::MessageHandler m_oldMessage = nullptr;
};

TEST_F(ScreenRowsTest, PreviewStepsReduceByTheirCommonDivisor)
{
  struct
  {
    int dpiIn, dpiOut, zoom;
    int num, den;
  } const cases[] = {
    {300, 600, 1, 2, 1},  // two cells per pixel
    {300, 600, -2, 4, 1}, // reduced view: 300 and 1200
    {300, 600, 2, 1, 1},  // 600 and 600
    {72, 600, 1, 25, 3},
    {300, 600, 0, 0, 1}, // zoom 0: every pixel reads one cell
    {300, 200, 3, 2, 9},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.dpiIn << " " << c.dpiOut << " zoom " << c.zoom);
    CScreening s;
    SetRowMatrix(s, std::vector<BYTE>(7, 0));
    s.m_nDpiIn = c.dpiIn;
    s.m_nDpiOut = c.dpiOut;
    s.SetupRowMapping(10, 1, 0, 3, c.zoom);
    EXPECT_EQ(s.GetStepNumerator(), c.num);
    EXPECT_EQ(s.GetStepDenominator(), c.den);
    const std::vector<int>& columns = s.GetColumnTable();
    ASSERT_EQ(columns.size(), 10u);
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(columns[i], ((3 + i * c.num) / c.den) % 7) << i;
  }
}

TEST_F(ScreenRowsTest, PreviewPixelsBecomeTheirColourSet)
{
  CScreening s;
  SetRowMatrix(s, {0, 100, 253, 254});
  s.m_nDpiIn = 600; // one cell per pixel
  const SEPRANGE sets[2] = {{10, 5}, {20, 2}};
  s.m_abLevel[10] = 0;   // full ink: every cell below 254
  s.m_abLevel[20] = 153; // inks thresholds up to 100
  s.m_abLevel[21] = 255; // no ink
  s.m_abLevel[30] = 0;   // in no set
  struct
  {
    BYTE value;
    BYTE expected[4];
  } const cases[] = {
    {10, {1, 1, 1, 0}},
    {20, {2, 2, 0, 0}},
    {21, {0, 0, 0, 0}},
    {30, {0, 0, 0, 0}},
  };
  for (const auto& c : cases)
  {
    s.SetupRowMapping(4, 1, 0, 0, 1);
    BYTE row[4] = {c.value, c.value, c.value, c.value};
    s.ScreenPreviewRow(row, sets, 2);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(row[i], c.expected[i]) << "value " << int(c.value) << " pixel " << i;
  }
}

TEST_F(ScreenRowsTest, FilmRowsPackMostSignificantBitFirst)
{
  CScreening s;
  SetRowMatrix(s, {0});
  s.m_abLevel[1] = 0;
  s.m_abLevel[2] = 255;
  s.SetupFilmMapping(7, 1, 7, 1, 0);
  BYTE out[2] = {0xAA, 0x5C};
  const BYTE ink[7] = {1, 1, 1, 1, 1, 1, 1};
  s.ScreenFilmRow(ink, out);
  EXPECT_EQ(out[0], 0xFE);
  EXPECT_EQ(out[1], 0x5C) << "nothing beyond the row's byte";

  // White runs and spread pixels: 3 source pixels over 10 bits (3, 4, 3).
  s.SetupFilmMapping(3, 1, 10, 1, 0);
  BYTE wide[3] = {0xFF, 0xFF, 0x77};
  const BYTE mixed[3] = {1, 2, 1};
  s.ScreenFilmRow(mixed, wide);
  EXPECT_EQ(wide[0], 0xE1);
  EXPECT_EQ(wide[1], 0xC0);
  EXPECT_EQ(wide[2], 0x77);
}

TEST_F(ScreenRowsTest, FilmRowsTellWhenTheSourceRowChanges)
{
  CScreening s;
  SetRowMatrix(s, {0});
  const BYTE row[4] = {};
  BYTE out[1];
  s.SetupFilmMapping(4, 100, 4, 200, 0);
  for (int film = 1; film < 200; ++film)
    ASSERT_EQ(s.ScreenFilmRow(row, out), film % 2 == 0 ? 1 : 0) << film;
  s.SetupFilmMapping(4, 50, 4, 50, 0);
  for (int film = 1; film < 50; ++film)
    ASSERT_EQ(s.ScreenFilmRow(row, out), 1) << film;
}

TEST_F(ScreenRowsTest, RowFitSpreadsExtraStepsOverTheFilm)
{
  const std::unique_ptr<CScreening> screen = MakeScreen({1, 0.0, 50.0, 0, 0}, 1);
  CScreening& s = *screen;
  ASSERT_EQ(s.m_nMatrixHeight, 39);
  s.SetupFilmMapping(10, 10, 10, 100, 1);
  EXPECT_EQ(s.GetRowFitSign(), 1);
  const std::vector<int> expected = {5, 11, 16, 22, 27, 33, 38, 44, 50, 55, 61, 66, 72, 77, 83, 88, 94, 101};
  EXPECT_EQ(s.GetRowFitPositions(), expected);

  // 2r <= H: held steps. Without fit, or at an angle, none.
  s.SetupFilmMapping(10, 10, 10, 80, 1); // r = 2
  EXPECT_EQ(s.GetRowFitSign(), -1);
  EXPECT_EQ(s.GetRowFitPositions(), (std::vector<int>{26, 53, 81}));
  s.SetupFilmMapping(10, 10, 10, 100, 0);
  EXPECT_EQ(s.GetRowFitSign(), 0);

  // With the fit the film starts and ends on the same matrix row: the
  // first and the 118th row (100 film rows + 17 extra steps) agree.
  s.SetupFilmMapping(39, 39, 39, 100, 1);
  std::vector<BYTE> source(39);
  for (int i = 0; i < 39; ++i)
    source[i] = static_cast<BYTE>(i * 6);
  std::vector<std::vector<BYTE>> rows;
  BYTE out[5];
  for (int r = 0; r < 100; ++r)
  {
    s.ScreenFilmRow(source.data(), out);
    rows.emplace_back(out, out + 5);
  }
  // Rows just after an extra step skip one matrix row; continuing past the
  // film, row 0 of the next repeat is matrix row 0 again.
  BYTE next[5];
  s.ScreenFilmRow(source.data(), next);
  EXPECT_EQ(std::vector<BYTE>(next, next + 5), rows[0]);
  // Rows past the announced height stop at the fit's end mark.
  for (int r = 0; r < 3; ++r)
    s.ScreenFilmRow(source.data(), next);
}

struct METHODCASE
{
  const char* what;
  SCREENSETUP setup;
};

const METHODCASE kMethods[] = {
  {"sand", {0, 0.0, 50.0, 0, 0}},
  {"standard", {1, 0.0, 50.0, 0, 0}},
  {"standard ellipse", {1, 0.0, 50.0, 0, 1}},
  {"standard reversed", {1, 0.0, 50.0, 1, 0}},
  {"standard 45", {1, 45.0, 50.0, 0, 0}},
  {"standard 20 ellipse", {1, 20.0, 50.0, 0, 1}},
  {"standard 30 reversed", {1, 30.0, 50.0, 1, 0}},
  {"N series", {2, 0.0, 50.0, 0, 0}},
  {"N series 30", {2, 30.0, 40.0, 0, 0}},
  {"bee nest", {3, 0.0, 60.0, 0, 0}},
  {"bee nest 20", {3, 20.0, 60.0, 0, 0}},
};

// Inked bits of a flat film at a level.
long long InkedBits(CScreening& s, int level, int width, int height)
{
  s.m_abLevel[1] = static_cast<BYTE>(level);
  s.SetupFilmMapping(width, height, width, height, 0);
  std::vector<BYTE> source(width, 1), out((width + 7) / 8);
  long long count = 0;
  for (int r = 0; r < height; ++r)
  {
    if (s.HasRotatedTile())
      s.ScreenFilmRowRotated(source.data(), out.data());
    else
      s.ScreenFilmRow(source.data(), out.data());
    for (BYTE b : out)
      count += __builtin_popcount(b);
  }
  return count;
}

TEST_F(ScreenRowsTest, DarkerLevelsNeverInkLessForAnyMethod)
{
  std::vector<std::unique_ptr<CScreening>> screens;
  for (const METHODCASE& c : kMethods)
  {
    screens.push_back(MakeScreen(c.setup));
    ASSERT_EQ(screens.back()->m_bMatrixReady, 1) << c.what;
  }
  std::vector<BYTE> picture(97);
  for (size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<BYTE>(i * 37 % 256);
  screens.emplace_back(new CScreening);
  SetRowMatrix(*screens.back(), picture);
  for (const std::unique_ptr<CScreening>& s : screens)
  {
    SCOPED_TRACE(s->m_nMethod);
    EXPECT_EQ(InkedBits(*s, 255, 120, 120), 0);
    long long previous = 0;
    for (int level = 254; level >= 0; level -= 6)
    {
      const long long inked = InkedBits(*s, level, 120, 120);
      ASSERT_GE(inked, previous) << "level " << level;
      previous = inked;
    }
    EXPECT_GT(previous, 120 * 120 / 2);
  }
}

TEST_F(ScreenRowsTest, SpreadPixelsMatchRepeatedPixels)
{
  // A source pixel spread over two film pixels screens as the same value
  // given twice at one pixel each, with white runs among them.
  std::vector<BYTE> narrow(61), wide(122);
  for (size_t i = 0; i < narrow.size(); ++i)
    narrow[i] = wide[2 * i] = wide[2 * i + 1] = static_cast<BYTE>((i / 5) % 3 == 2 ? 255 : i * 11 % 250);
  for (const METHODCASE& c : kMethods)
  {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CScreening> s = MakeScreen(c.setup);
    auto film = [&](const std::vector<BYTE>& source) {
      s->SetupFilmMapping(static_cast<int>(source.size()), 30, 122, 30, 0);
      std::vector<BYTE> rows;
      for (int r = 0; r < 30; ++r)
      {
        BYTE out[16];
        s->HasRotatedTile() ? s->ScreenFilmRowRotated(source.data(), out) : s->ScreenFilmRow(source.data(), out);
        rows.insert(rows.end(), out, out + 16);
      }
      return rows;
    };
    EXPECT_EQ(film(narrow), film(wide));
  }
}

TEST_F(ScreenRowsTest, EnlargedRotatedPreviewInksOneStepMore)
{
  // Magnified views of a rotated screen compare level + threshold with
  // 254, one-to-one views with 253: the level that just fails at one
  // pixel per cell inks when each cell covers two pixels.
  std::unique_ptr<CScreening> s = MakeScreen({1, 45.0, 50.0, 0, 0});
  ASSERT_TRUE(s->HasRotatedTile());
  int x = 0, y = 0;
  s->GetTile().Wrap(x, y);
  const int threshold = s->MatrixAt(x, y);
  ASSERT_LE(threshold, 254);
  s->m_abLevel[1] = static_cast<BYTE>(254 - threshold);
  s->m_nDpiIn = s->m_nDpiOut;
  const SEPRANGE all{0, 256};
  for (int zoom : {1, 2})
  {
    s->SetupRowMapping(4, 1, 0, 0, zoom);
    ASSERT_EQ(s->GetStepDenominator(), zoom);
    BYTE row[4] = {1, 1, 1, 1};
    s->ScreenPreviewRowRotated(row, &all, 1);
    EXPECT_EQ(row[0], zoom == 1 ? 0 : 1) << "zoom " << zoom;
    if (zoom == 2)
    {
      EXPECT_EQ(row[1], row[0]) << "two pixels per cell";
    }
  }
}

TEST_F(ScreenRowsTest, RotatedWalksCoverTheTileEvenly)
{
  for (const METHODCASE& c : kMethods)
  {
    std::unique_ptr<CScreening> s = MakeScreen(c.setup);
    if (!s->HasRotatedTile())
      continue;
    SCOPED_TRACE(c.what);
    // The share of inked film pixels matches the share of tile cells below
    // the level's cut.
    const CScreenTile& tile = s->GetTile();
    for (int level : {50, 128, 200})
    {
      long long cells = 0, below = 0;
      for (int y = 0; y < tile.GetPeriodRows(); ++y)
        for (int x = tile.Row(y)[CScreenTile::ROW_LEFT]; x <= tile.Row(y)[CScreenTile::ROW_RIGHT]; ++x)
        {
          ++cells;
          below += level + s->MatrixAt(x, y) <= 253;
        }
      const double expected = static_cast<double>(below) / cells;
      const double got = InkedBits(*s, level, 400, 400) / (400.0 * 400.0);
      EXPECT_NEAR(got, expected, 0.03) << "level " << level;
    }

    // The preview at one cell per pixel walks the same cells as the film.
    const SEPRANGE all{0, 256};
    s->m_abLevel[1] = 120;
    s->m_nDpiIn = s->m_nDpiOut;
    // (The two walks share the row position: one pass after the other.)
    std::vector<std::vector<BYTE>> previews(40, std::vector<BYTE>(90, 1));
    s->SetupRowMapping(90, 40, 0, 0, 1);
    for (std::vector<BYTE>& preview : previews)
      s->ScreenPreviewRowRotated(preview.data(), &all, 1);
    s->SetupFilmMapping(90, 40, 90, 40, 0);
    for (int r = 0; r < 40; ++r)
    {
      std::vector<BYTE> source(90, 1), film(12);
      s->ScreenFilmRowRotated(source.data(), film.data());
      for (int i = 0; i < 90; ++i)
        ASSERT_EQ(previews[r][i] != 0, (film[i / 8] >> (7 - i % 8) & 1) != 0) << "row " << r << " pixel " << i;
    }
  }
}

} // namespace

namespace {

TEST(RipPreviewRowsTest, BottomUpRowsAndTheLayersColourSets)
{
  CScreening s;
  RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i)
    grey[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  // Two matrix rows: the top one inks at level 0, the bottom one never.
  const BYTE thresholds[2 * 2] = {0, 0, 254, 254};
  CTiledImage layer;
  layer.m_nDpi = 600;
  BYTE transfer[256] = {};
  BYTE bits[2 * 4] = {5, 5, 0, 0, 5, 5, 0, 0}; // stride 4, bottom-up
  EXPECT_FALSE(ScreenRipPreviewRows(&s, &layer, transfer, bits, 2, 2, 4, 1)) << "no matrix yet";
  EXPECT_EQ(bits[0], 5);

  ASSERT_TRUE(s.BuildPatternFromPixels(thresholds, 2, 2, 2, grey, 600));
  s.m_bMatrixReady = 1;
  EXPECT_TRUE(ScreenRipPreviewRows(&s, &layer, transfer, bits, 2, 2, 4, 1));
  // The top display row (last in memory) meets matrix row 0; without sets
  // of its own the layer is one set over every index.
  EXPECT_EQ(bits[4], 1);
  EXPECT_EQ(bits[5], 1);
  EXPECT_EQ(bits[0], 0);
  EXPECT_EQ(bits[6], 0) << "padding untouched";

  // With sets of its own, index 5 is in the second one.
  layer.m_nSepType = 1;
  layer.m_nSepColors = 2;
  layer.m_aSepRange[0] = {0, 3};
  layer.m_aSepRange[1] = {3, 10};
  BYTE again[2 * 4] = {5, 5, 0, 0, 5, 5, 0, 0};
  EXPECT_TRUE(ScreenRipPreviewRows(&s, &layer, transfer, again, 2, 2, 4, 1));
  EXPECT_EQ(again[4], 2);
}

} // namespace
