// The check's grid without its window: the grid's start, the plain and the
// oblique renderings, single-cell repaints against whole renderings, the hit
// test, the painting ranges and values, Esc restoring the image, and check
// files whose widths do not fit the record.
#include "patterns/CheckGrid.h"

#include "imaging/TiledImage.h"
#include "tests/support/TempDir.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

std::vector<StripeItem> Widths(std::initializer_list<double> widths, std::initializer_list<int> colours)
{
  std::vector<StripeItem> items;
  auto c = colours.begin();
  for (double w : widths)
    items.push_back({w, static_cast<BYTE>(c != colours.end() ? *c++ : 0)});
  return items;
}

CheckDesign Design(int width, int height, std::vector<StripeItem> rows, std::vector<StripeItem> columns,
                   double angleDegrees = 0, double period = -1, double w1 = 1, double w2 = 1, bool constant = false)
{
  CheckDesign d;
  d.record.nWidth = width;
  d.record.nHeight = height;
  d.record.dAngle = angleDegrees * std::numbers::pi / 180;
  d.record.dObliqueWidth = period;
  d.record.nConstant = constant ? 1 : 0;
  d.dObliqueWidth1 = w1;
  d.dObliqueWidth2 = w2;
  d.rows = std::move(rows);
  d.columns = std::move(columns);
  return d;
}

// Lengths of the runs of equal pixels in a text row.
std::vector<int> Runs(const std::string& row)
{
  std::vector<int> runs;
  for (std::size_t x = 0; x < row.size(); ++x)
    if (x == 0 || row[x] != row[x - 1])
      runs.push_back(1);
    else
      ++runs.back();
  return runs;
}

class CheckGridTest : public ToolBenchTest
{
protected:
  CTiledImage* Blank(int width, int height)
  {
    return AddLayer(8, std::vector<std::string>(static_cast<std::size_t>(height), std::string(width, '9')));
  }
};

} // namespace

TEST_F(CheckGridTest, PlainCheckerboardInTheStripeWidths)
{
  CTiledImage* layer = Blank(10, 6);
  CCheckGrid grid(Design(10, 6, Widths({2.4, 3.6}, {1, 1}), Widths({3, 2.6, 4.4}, {2, 2, 2})));
  grid.Start(nullptr);
  ASSERT_TRUE(grid.RenderPlain(layer));
  // Rows end at int(2.4 + 0.5) = 2 and 6; columns at 3, int(5.6 + 0.5) = 6 and 10.
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"1112221111", "1112221111", "2221112222", "2221112222",
                                                         "2221112222", "2221112222"}));
}

TEST_F(CheckGridTest, CrossingTableStartsThePlainGrid)
{
  CCheckGrid grid(Design(4, 4, Widths({2, 2}, {1, 2}), Widths({2, 2}, {2, 3})));
  const std::vector<CrossingColor> table = {{1, 2, 0}, {1, 3, 1}, {2, 2, 2}, {2, 3, 3}};
  grid.Start(&table);
  EXPECT_EQ(grid.GetCell(0, 0), (CheckCell{0, 0}));
  EXPECT_EQ(grid.GetCell(0, 1), (CheckCell{1, 0}));
  EXPECT_EQ(grid.GetCell(1, 0), (CheckCell{2, 0}));
  EXPECT_EQ(grid.GetCell(1, 1), (CheckCell{3, 0}));
}

TEST_F(CheckGridTest, TwoColorCellsSpreadSidesAndKeepTheFirstOnConflict)
{
  // Rows 1, 2, 3 and columns 2, 3, 1: 1 takes side 0, 2 side 1 (seed), then
  // 3 side 1 from (1,3). (2,3) would need them on opposite sides: both keep
  // side 1.
  CCheckGrid grid(Design(6, 6, Widths({2, 2, 2}, {1, 2, 3}), Widths({2, 2, 2}, {2, 3, 1}), 45, 4));
  grid.Start(nullptr);
  EXPECT_EQ(grid.GetCell(0, 0), (CheckCell{1, 2}));
  EXPECT_EQ(grid.GetCell(0, 1), (CheckCell{1, 3}));
  EXPECT_EQ(grid.GetCell(1, 2), (CheckCell{1, 2}));  // row 2 (side 1), column 1 (side 0)
  EXPECT_EQ(grid.GetCell(1, 1), (CheckCell{3, 2}));  // conflict: 2 not side 0, so (column, row)
  EXPECT_EQ(grid.GetCell(2, 0), (CheckCell{2, 3}));
  EXPECT_EQ(grid.GetCell(2, 1), (CheckCell{3, 3}));
}

TEST_F(CheckGridTest, ObliqueGeometryByAngle)
{
  const struct
  {
    double angle, period;
    bool constant;
    double step, slope;
  } cases[] = {
    {45, 10, false, 10 * std::numbers::sqrt2, 1},
    {45, 10, true, 14, 1},
    {-45, 10, false, 10 * std::numbers::sqrt2, -1},
    {90, 8, false, 8, 0},
    {0, 4, false, 40, 10}, // the 10 pixel wide image as one long line
  };
  for (const auto& c : cases)
  {
    CCheckGrid grid(Design(10, 6, Widths({6}, {1}), Widths({10}, {2}), c.angle, c.period, 1, 1, c.constant));
    const CHECKGEOMETRY g = grid.Geometry(10, 6);
    EXPECT_NEAR(g.step, c.step, 1e-9) << c.angle;
    EXPECT_NEAR(g.slope, c.slope, 1e-9) << c.angle;
    EXPECT_NEAR(g.A + g.B, g.step, 1e-9);
  }
}

TEST_F(CheckGridTest, ObliqueBandsMoveOnePixelPerRowAt45Degrees)
{
  for (bool constant : {false, true})
  {
    m_layers.clear();
    CTiledImage* layer = Blank(60, 8);
    CCheckGrid grid(Design(60, 8, Widths({8}, {1}), Widths({60}, {2}), 45, 10, 1, 1, constant));
    grid.Start(nullptr);
    ASSERT_EQ(grid.GetCell(0, 0), (CheckCell{1, 2}));
    ASSERT_TRUE(grid.RenderOblique(layer));
    const std::vector<std::string> rows = LayerRows(*layer);
    for (std::size_t y = 0; y < rows.size(); ++y)
    {
      std::vector<int> runs = Runs(rows[y]);
      ASSERT_GE(runs.size(), 4u);
      // Inner bands are 7.07 pixels wide (7 or 8), exactly 7 when constant.
      for (std::size_t k = 1; k + 1 < runs.size(); ++k)
      {
        const bool width = constant ? runs[k] == 7 : runs[k] == 7 || runs[k] == 8;
        EXPECT_TRUE(width) << y << ": " << rows[y];
      }
      if (y > 0)
      {
        EXPECT_EQ(rows[y].substr(1), rows[y - 1].substr(0, 59)) << "row " << y << " is not the row above moved right";
      }
    }
  }
}

TEST_F(CheckGridTest, ObliqueRenderingEqualsTheRowByRowWalk)
{
  // The whole rendering walks several rows side by side; the cell repaint
  // walks each row of each cell alone. Angles across the three geometries,
  // whole and fractional steps, offsets, the constant rounding, bands wider
  // than the image and bands narrower than a pixel.
  const struct
  {
    double angle, period, w1, w2, offset;
    bool constant;
  } cases[] = {
    {0, 2.5, 1, 1, 0, false},     {0.01, 3, 2, 1, 1.7, false}, {45, 10, 1, 1, 0, false},
    {45, 10, 1, 1, 0, true},      {90, 8, 2, 6, 0, false},     {89.5, 7, 3, 1, 2.5, false},
    {13.7, 23, 5, 2, 3.3, false}, {-33, 6.5, 1, 4, 11, false}, {61.2, 40, 1, 2, -5, true},
    {40, 1.5, 1, 1, 0.4, false},  {30, 2, 1, 1, 0, false},     {75, 1000, 1, 1, 0, false},
    {-70, 3, 1, 30, 0, false},    {20, 3, 0, 1, 0.5, false},   {-5, 17, 7, 3, 100, true},
  };
  for (const auto& c : cases)
    for (int width : {1, 17, 203})
      for (bool shortColumns : {false, true})
      {
        const int height = 29;
        m_layers.clear();
        CTiledImage* whole = Blank(width, height);
        CTiledImage* cells = Blank(width, height);
        // Rows of cells one pixel high and rows crossing the rows walked
        // together; columns ending a pixel short of the right edge.
        const double w = width - (shortColumns ? 0.6 : 0);
        CheckDesign d = Design(width, height, Widths({1, 2.5, 7.2, height - 10.7}, {1, 2, 3, 4}),
                               Widths({w * 0.3, w * 0.45, w * 0.25}, {5, 6, 7}), c.angle, c.period, c.w1, c.w2,
                               c.constant);
        d.dOffset = c.offset;
        CCheckGrid grid(std::move(d));
        grid.Start(nullptr);
        for (int r = 0; r < grid.Rows(); ++r)
          for (int col = 0; col < grid.Columns(); ++col)
            grid.SetCell(r, col, static_cast<BYTE>(20 + 3 * r + col), static_cast<BYTE>(60 + 3 * r + col));
        ASSERT_TRUE(grid.RenderOblique(whole));
        for (int r = 0; r < grid.Rows(); ++r)
          for (int col = 0; col < grid.Columns(); ++col)
            grid.RenderCell(cells, r, col);
        EXPECT_EQ(ImageBytes(*whole), ImageBytes(*cells))
          << c.angle << " " << c.period << " width " << width << (shortColumns ? " short" : "");
      }
}

TEST_F(CheckGridTest, ObliqueRunsOfEveryLengthEqualTheRowByRowWalk)
{
  // Band runs copied with fixed moves when the narrower band's runs are
  // 8 to 16 or 16 to 32 pixels, and with moves fitted to each run outside
  // those ranges; the steps chosen so that the narrower band (a third of
  // the step) lies just inside or just outside each range. Odd widths of
  // rows and columns that round, an empty row of cells, and a width that
  // is no multiple of the moves.
  const struct
  {
    double angle, period, w1, w2;
  } cases[] = {
    {90, 49.5, 1, 2},   // runs of 16 and 17
    {90, 95.7, 1, 2},   // 31 and 32
    {90, 96.3, 1, 2},   // 32 and 33: past the 16-byte range
    {90, 47.7, 1, 2},   // 15 and 16
    {90, 24.3, 1, 2},   // 8 and 9
    {90, 23.7, 2, 1},   // 7 and 8, the second band the narrower
    {45, 25, 1, 2},     // 11.79
    {-45, 34, 2, 1},    // 16.03
    {13.7, 23, 5, 2},   // 27.7 beside 69.3
    {-61.3, 20, 1, 1},  // equal bands of 11.4
    {71, 30, 1, 1},     // 15.86
    {33, 9, 2, 3},      // 6.6: narrower than any move
    {0, 2.5, 1, 30},    // the image as one long line
    {0.1, 3, 1, 2},     // practically horizontal
  };
  const int width = 347, height = 45;
  for (const auto& c : cases)
    for (bool constant : {false, true})
    {
      m_layers.clear();
      CTiledImage* whole = Blank(width, height);
      CTiledImage* cells = Blank(width, height);
      CheckDesign d = Design(width, height, Widths({3.5, 9, 0.5, 32}, {1, 2, 3, 4}),
                             Widths({80.5, 100.25, 0.5, 165.75}, {5, 6, 7, 8}), c.angle, c.period, c.w1, c.w2,
                             constant);
      d.dOffset = 1.25;
      CCheckGrid grid(std::move(d));
      grid.Start(nullptr);
      // Every cell in colours of its own, both bands.
      for (int k = 0; k < grid.Rows() * grid.Columns(); ++k)
        grid.SetCell(k / grid.Columns(), k % grid.Columns(), static_cast<BYTE>(20 + k), static_cast<BYTE>(60 + k));
      ASSERT_TRUE(grid.RenderOblique(whole));
      for (int k = 0; k < grid.Rows() * grid.Columns(); ++k)
        grid.RenderCell(cells, k / grid.Columns(), k % grid.Columns());
      EXPECT_EQ(ImageBytes(*whole), ImageBytes(*cells)) << c.angle << " " << c.period << (constant ? " constant" : "");
    }
}

TEST_F(CheckGridTest, VerticalAndHorizontalBands)
{
  // 90 degrees: the same row everywhere, period 8 split 2 : 6.
  CTiledImage* vertical = Blank(24, 5);
  CCheckGrid v(Design(24, 5, Widths({5}, {1}), Widths({24}, {2}), 90, 8, 2, 6));
  v.Start(nullptr);
  ASSERT_TRUE(v.RenderOblique(vertical));
  const std::vector<std::string> vr = LayerRows(*vertical);
  for (const std::string& row : vr)
    EXPECT_EQ(row, vr[0]);
  const std::vector<int> runs = Runs(vr[0]);
  for (std::size_t k = 1; k + 1 < runs.size(); ++k)
    EXPECT_EQ(runs[k], k % 2 ? (vr[0][0] == '1' ? 2 : 6) : (vr[0][0] == '1' ? 6 : 2)) << vr[0];

  // 0 degrees: bands of 1.25 rows of a 4 pixel wide image, so they end inside
  // rows. The pattern moves a whole row (slope = width) per row, so the
  // image read as one long line, from the bottom row up, has runs of 5.
  CTiledImage* horizontal = Blank(4, 10);
  CCheckGrid h(Design(4, 10, Widths({10}, {1}), Widths({4}, {2}), 0, 2.5, 1, 1));
  h.Start(nullptr);
  ASSERT_TRUE(h.RenderOblique(horizontal));
  std::string line;
  const std::vector<std::string> hr = LayerRows(*horizontal);
  for (auto row = hr.rbegin(); row != hr.rend(); ++row)
    line += *row;
  const std::vector<int> lineRuns = Runs(line);
  for (std::size_t k = 1; k + 1 < lineRuns.size(); ++k)
    EXPECT_EQ(lineRuns[k], 5) << line;
  int mixedRows = 0;
  for (const std::string& row : LayerRows(*horizontal))
    mixedRows += Runs(row).size() > 1;
  EXPECT_GT(mixedRows, 0);
}

TEST_F(CheckGridTest, RenderingHonoursSelectionAndProtectedColours)
{
  CTiledImage* layer = AddLayer(8, {"0000", "0550", "0000"});
  layer->m_nColorMaskMode = 2;
  layer->m_nProtectCount = 1;
  layer->m_aProtectColors[0] = 5;
  SetSelection({0, 0, 4, 3}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 2}});
  App().m_bRegionValid = TRUE;
  CCheckGrid grid(Design(4, 3, Widths({3}, {7}), Widths({4}, {7})));
  grid.Start(nullptr);
  ASSERT_TRUE(grid.RenderPlain(layer));
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"7000", "0557", "0007"}));
}

TEST_F(CheckGridTest, RenderersStayInsideTheImageWhenWidthsOverrun)
{
  CTiledImage* layer = Blank(6, 4);
  CCheckGrid grid(Design(6, 4, Widths({3, 30}, {1, 2}), Widths({4, 40}, {3, 4}), 90, 3));
  grid.Start(nullptr);
  const BYTE cells[2][2][2] = {{{1, 5}, {4, 6}}, {{3, 7}, {2, 8}}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      grid.SetCell(r, c, cells[r][c][0], cells[r][c][1]);
  // Row 1 and column 1 reach past the image: they are cut at its last row
  // and columns, which hold their cells' colours.
  ASSERT_TRUE(grid.RenderOblique(layer));
  const std::vector<std::string> oblique = LayerRows(*layer);
  ASSERT_TRUE(grid.RenderPlain(layer));
  const std::vector<std::string> plain = LayerRows(*layer);
  EXPECT_EQ(plain, (std::vector<std::string>{"111144", "111144", "111144", "333322"}));
  // Repainting the clamped corner cell touches its two pixels only, with
  // the bands of the whole oblique rendering.
  grid.RenderCell(layer, 1, 1);
  std::vector<std::string> expected = plain;
  expected[3].replace(4, 2, oblique[3].substr(4, 2));
  EXPECT_EQ(LayerRows(*layer), expected);
  EXPECT_EQ(oblique[3].find_first_not_of("28", 4), std::string::npos) << oblique[3];
}

TEST_F(CheckGridTest, EscPutsTheImageBack)
{
  // Rows all different, and rows repeating the one above (saved once, put
  // back into each).
  const std::vector<std::string> pictures[] = {{"012345", "123450", "234501", "345012", "450123"},
                                               {"000000", "000000", "555555", "555555", "000000"}};
  for (const std::vector<std::string>& picture : pictures)
    for (bool oblique : {false, true})
    {
      m_layers.clear();
      CTiledImage* layer = AddLayer(8, picture);
      const std::vector<BYTE> before = ImageBytes(*layer);
      CCheckGrid grid(Design(6, 5, Widths({2, 3}, {7, 8}), Widths({3, 3}, {8, 9}), 30, oblique ? 4 : -1));
      grid.Start(nullptr);
      m_bench.Progress().m_nEscAt = m_bench.Progress().m_nSteps + 4;
      EXPECT_FALSE(grid.Render(layer));
      EXPECT_EQ(ImageBytes(*layer), before) << picture[0] << oblique;
      m_bench.Progress().m_nEscAt = 0;
      EXPECT_TRUE(grid.Render(layer));
      EXPECT_NE(ImageBytes(*layer), before);
    }
}

TEST_F(CheckGridTest, PaintingRangesAndValues)
{
  // Rows 1, 2, 1; columns 2, 1, 3.
  auto make = [](double period) {
    CCheckGrid grid(Design(9, 9, Widths({3, 3, 3}, {1, 2, 1}), Widths({3, 3, 3}, {2, 1, 3}), 45, period));
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        grid.SetCell(r, c, static_cast<BYTE>(10 * r + c), static_cast<BYTE>(100 + 10 * r + c));
    return grid;
  };
  auto changed = [](const CCheckGrid& a, const CCheckGrid& b) {
    std::string s;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        s += a.GetCell(r, c) == b.GetCell(r, c) ? '.' : '#';
    return s;
  };
  const struct
  {
    CheckRange range;
    int row, column;
    std::string cells;
  } ranges[] = {
    {CheckRange::Specify, 0, 0, "#........"},
    {CheckRange::RowColumn, 0, 0, "#.....#.."}, // row colour 1, column colour 2
    {CheckRange::Cross, 0, 0, "#...#.#.."},     // (1,2) and (2,1)
    {CheckRange::All, 1, 2, "#########"},
  };
  for (const auto& c : ranges)
  {
    const CCheckGrid start = make(-1);
    CCheckGrid grid = make(-1);
    EXPECT_EQ(grid.Paint(c.range, true, {c.row, c.column, -1}, 50, 60), c.range == CheckRange::Specify);
    EXPECT_EQ(changed(start, grid), c.cells);
  }

  const struct
  {
    double period;
    bool left;
    int band;
    CheckCell expected;
  } values[] = {
    {-1, true, -1, {50, 0}}, {-1, false, -1, {60, 0}}, {6, true, 1, {50, 60}},
    {6, true, 0, {60, 50}},  {6, false, 0, {100, 0}},
  };
  for (const auto& v : values)
  {
    CCheckGrid grid = make(v.period);
    grid.Paint(CheckRange::Specify, v.left, {0, 0, v.band}, 50, 60);
    EXPECT_EQ(grid.GetCell(0, 0), v.expected) << v.period << v.left << v.band;
  }
}

TEST_F(CheckGridTest, CellRepaintsAgreeWithWholeRenderings)
{
  std::mt19937 random(70);
  for (double period : {-1.0, 7.0})
    for (double angle : {90.0, 33.0, -60.0, 0.0})
    {
      if (period < 0 && angle != 90)
        continue;
      m_layers.clear();
      CTiledImage* target = Blank(37, 23);
      CTiledImage* fresh = Blank(37, 23);
      CCheckGrid grid(Design(37, 23, Widths({5.3, 7.4, 10.3}, {1, 2, 1}), Widths({9.5, 12.2, 4.1, 11.2}, {3, 1, 2, 3}),
                             angle, period, 2, 3, angle == 33));
      grid.Start(nullptr);
      ASSERT_TRUE(grid.Render(target));
      for (int click = 0; click < 40; ++click)
      {
        CHECKHIT hit;
        ASSERT_TRUE(grid.HitTest(37, 23, static_cast<int>(random() % 37), static_cast<int>(random() % 23), &hit));
        const auto range = static_cast<CheckRange>(random() % 4);
        const bool left = random() % 2 == 0;
        if (grid.Paint(range, left, hit, static_cast<BYTE>(random() % 8), static_cast<BYTE>(random() % 8)))
          grid.RenderCell(target, hit.row, hit.column);
        else
          ASSERT_TRUE(grid.Render(target));
      }
      ASSERT_TRUE(grid.Render(fresh));
      EXPECT_EQ(ImageBytes(*target), ImageBytes(*fresh)) << period << " " << angle;
    }
}

TEST_F(CheckGridTest, HitTestOfEveryCellCentreFindsItsCellAndBand)
{
  for (double period : {-1.0, 6.0})
  {
    m_layers.clear();
    CTiledImage* layer = Blank(41, 29);
    CCheckGrid grid(Design(41, 29, Widths({6.2, 9.9, 12.9}, {1, 2, 3}), Widths({10.4, 8.8, 21.8}, {4, 5, 6}), 52,
                           period, 1, 2));
    grid.Start(nullptr);
    ASSERT_TRUE(grid.Render(layer));
    const std::vector<int> rowEnds = grid.RowEnds(29), columnEnds = grid.ColumnEnds(41);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
      {
        const int y = ((r ? rowEnds[r - 1] : 0) + rowEnds[r] - 1) / 2;
        const int x = ((c ? columnEnds[c - 1] : 0) + columnEnds[c] - 1) / 2;
        CHECKHIT hit;
        ASSERT_TRUE(grid.HitTest(41, 29, x, y, &hit));
        EXPECT_EQ(hit.row, r);
        EXPECT_EQ(hit.column, c);
        DWORD shown = 0;
        layer->GetPixelRaw(&shown, x, y);
        const CheckCell cell = grid.GetCell(r, c);
        if (period < 0)
        {
          EXPECT_EQ(hit.band, -1);
        }
        else
        {
          EXPECT_EQ(shown, hit.band == 1 ? cell.nFirst : cell.nSecond) << r << c;
        }
      }
  }
  CHECKHIT none;
  CCheckGrid grid(Design(4, 4, Widths({4}, {1}), Widths({4}, {2})));
  EXPECT_FALSE(grid.HitTest(4, 4, 4, 0, &none));
  EXPECT_FALSE(grid.HitTest(4, 4, 0, -1, &none));
}

TEST_F(CheckGridTest, LoadTakesOnlyConsistentFiles)
{
  TempDir dir;
  CCheckGrid saved(Design(10, 8, Widths({3.3, 4.6}, {1, 2}), Widths({4.4, 5.6}, {3, 4}), 30, 5, 1, 1));
  saved.Start(nullptr);
  const std::string good = dir.File("good.stp");
  ASSERT_TRUE(saved.Save(good));

  CCheckGrid loaded(Design(4, 4, Widths({4}, {7}), Widths({4}, {8})));
  loaded.Start(nullptr);
  ASSERT_TRUE(loaded.Load(good));
  EXPECT_EQ(loaded.m_design.cells, saved.m_design.cells);
  EXPECT_EQ(loaded.Rows(), 2);

  const struct
  {
    const char* name;
    CheckDesign design;
  } refused[] = {
    {"rows past the height", Design(10, 8, Widths({3, 6}, {1, 2}), Widths({10}, {3}))},
    {"columns short of the width", Design(10, 8, Widths({8}, {1}), Widths({4, 5.4}, {3, 4}))},
    {"no oblique widths", Design(10, 8, Widths({8}, {1}), Widths({10}, {3}), 30, 5, 0, 0)},
    {"huge oblique widths", Design(10, 8, Widths({8}, {1}), Widths({10}, {3}), 30, 4, 1e308, 1e308)},
    {"huge period across", Design(10, 8, Widths({8}, {1}), Widths({10}, {3}), 0, 1e308)},
  };
  for (const auto& r : refused)
  {
    CheckDesign d = r.design;
    d.cells.resize(d.rows.size() * d.columns.size());
    const std::string path = dir.File("bad.stp");
    ASSERT_TRUE(SaveCheckFile(path, d));
    const CheckDesign before = loaded.m_design;
    EXPECT_FALSE(loaded.Load(path)) << r.name;
    EXPECT_EQ(loaded.m_design.cells, before.cells) << r.name;
    EXPECT_EQ(loaded.m_design.rows, before.rows) << r.name;
  }
}
