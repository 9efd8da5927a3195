// The oblique rendering of a big image, whose lines are made a few rows at a
// time with the bands of those rows walked side by side: the same pixels as
// the cell by cell repaint (which walks each row alone), and Esc part way
// through putting the image back; bands rendered on several threads give the
// bytes of one.
#include "patterns/CheckGrid.h"

#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// More than a million pixels.
constexpr int kWidth = 1100, kHeight = 1000;

CheckDesign ObliqueDesign(double angleDegrees, double period, double w1, double w2)
{
  CheckDesign d;
  d.record.nWidth = kWidth;
  d.record.nHeight = kHeight;
  d.record.dAngle = angleDegrees * std::numbers::pi / 180;
  d.record.dObliqueWidth = period;
  d.dObliqueWidth1 = w1;
  d.dObliqueWidth2 = w2;
  // Unequal rows of cells, some a single pixel high, and columns ending
  // short of the image's right edge.
  for (double h : {1.0, 3.4, 250.6, 1.0, 400.0, 344.0})
    d.rows.push_back({h, static_cast<BYTE>(d.rows.size() + 1)});
  for (double w : {90.5, 300.2, 2.0, 600.0, 107.3})
    d.columns.push_back({w, static_cast<BYTE>(d.columns.size() + 10)});
  return d;
}

class CheckGridThreadsTest : public ToolBenchTest
{
protected:
  CTiledImage* Blank()
  {
    return AddLayer(8, std::vector<std::string>(kHeight, std::string(kWidth, '9')));
  }
  // A layer in tile bands of 32 rows, so that a rendering's bands are many
  // and short; every row differs from the one above, so each is saved.
  CTiledImage* Banded()
  {
    std::vector<std::string> rows;
    for (int y = 0; y < kHeight; ++y)
      rows.push_back(std::string(kWidth, static_cast<char>('0' + y % 7)));
    CTiledImage* layer = AddLayer(8, rows);
    std::vector<std::vector<BYTE>> pixels(kHeight, std::vector<BYTE>(kWidth));
    for (int y = 0; y < kHeight; ++y)
      layer->ReadRow(pixels[y].data(), y);
    layer->AllocateTiles(kWidth, kHeight, 8, 4, 0, 8);
    for (int y = 0; y < kHeight; ++y)
      layer->WriteRow(pixels[y].data(), y);
    return layer;
  }
};

} // namespace

TEST_F(CheckGridThreadsTest, BigObliqueRenderingEqualsTheCellByCellRepaint)
{
  const struct
  {
    double angle, period, w1, w2;
  } cases[] = {
    {40, 40, 1, 2},   // slanted bands: every row walked
    {90, 13, 2, 5},   // upright bands: rows repeat the line above
    {-70, 3, 1, 30},  // bands narrower than a pixel
    {0, 2.5, 1, 1},   // the pattern moves a whole row per row
    {13.7, 23, 5, 2}, // wide bands of unequal fractional widths
    {-61, 1.5, 1, 1}, // bands little more than a pixel wide
  };
  for (const auto& c : cases)
  {
    m_layers.clear();
    CTiledImage* whole = Blank();
    CTiledImage* cells = Blank();
    CCheckGrid grid(ObliqueDesign(c.angle, c.period, c.w1, c.w2));
    grid.Start(nullptr);
    ASSERT_TRUE(grid.IsOblique());
    ASSERT_TRUE(grid.Render(whole));
    for (int r = 0; r < grid.Rows(); ++r)
      for (int col = 0; col < grid.Columns(); ++col)
        grid.RenderCell(cells, r, col);
    EXPECT_EQ(ImageBytes(*whole), ImageBytes(*cells)) << c.angle;
  }
}

TEST_F(CheckGridThreadsTest, BandsOnThreadsGiveTheBytesOfOneThread)
{
  for (double period : {-1.0, 40.0})
  {
    m_layers.clear();
    CTiledImage* one = Banded();
    CTiledImage* many = Banded();
    CCheckGrid grid(ObliqueDesign(40, period, 1, 2));
    grid.Start(nullptr);
    grid.m_nRenderThreads = 1;
    ASSERT_TRUE(grid.Render(one));
    grid.m_nRenderThreads = 4;
    ASSERT_TRUE(grid.Render(many));
    EXPECT_EQ(ImageBytes(*many), ImageBytes(*one)) << period;
    // Over the other rendering: rows already showing their line stay.
    ASSERT_TRUE(grid.Render(many));
    EXPECT_EQ(ImageBytes(*many), ImageBytes(*one)) << period;
  }
}

TEST_F(CheckGridThreadsTest, EscPartWayPutsTheImageBack)
{
  // A layer of one tile band, and one of many rendered on four threads:
  // Esc then comes while other threads write their bands.
  for (bool banded : {false, true})
  {
    m_layers.clear();
    CTiledImage* layer = banded ? Banded() : Blank();
    CCheckGrid grid(ObliqueDesign(40, 40, 1, 2));
    grid.Start(nullptr);
    grid.m_nRenderThreads = banded ? 4 : 0;
    const std::vector<BYTE> before = ImageBytes(*layer);
    for (int at : {1, 40, 300, 500, 990})
    {
      m_bench.Progress().m_nEscAt = m_bench.Progress().m_nSteps + at;
      EXPECT_FALSE(grid.Render(layer)) << at << banded;
      EXPECT_EQ(ImageBytes(*layer), before) << at << banded;
    }
    m_bench.Progress().m_nEscAt = 0;
    EXPECT_TRUE(grid.Render(layer));
    EXPECT_NE(ImageBytes(*layer), before);
  }
}
