// The Tile window's values without a window: its cuts in the program's unit,
// the texts of its lists, and the tile preview's cuts (where they are drawn,
// which one the cursor takes, where a drag leaves it).
#include "jobs/TileDialogRules.h"

#include "jobs/JobCrop.h"
#include "tests/jobs/JobCommandSupport.h"

namespace {

using TileDialogRulesTest = JobCommandTest;

TEST_F(TileDialogRulesTest, CutsTypedInMillimetresTileInCentimetres)
{
  CPlacedImage* p = Add(200, 100);
  p->m_dTileOverlapX = p->m_dTileOverlapY = 5;
  Select(p);
  CTileCuts cuts = JobTileDialogCuts(*m_layout, MM);
  EXPECT_DOUBLE_EQ(cuts.m_dTotalH, 2000);
  EXPECT_DOUBLE_EQ(cuts.m_dTotalV, 1000);
  EXPECT_DOUBLE_EQ(cuts.m_dOverlapH, 50);
  EXPECT_DOUBLE_EQ(cuts.m_dPrintable, 1620);
  EXPECT_EQ(cuts.m_aColWidths, std::vector<double>{2000});
  cuts.SetColumn(0, 1500);
  ASSERT_EQ(cuts.m_aColWidths, (std::vector<double>{1500, 500}));

  m_layout->TileSelectedImage(JobTileCutsToCm(cuts, MM));
  std::vector<double> widths;
  for (CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
    widths.push_back(v->m_dWidth);
  std::sort(widths.begin(), widths.end());
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_NEAR(widths[0], 52.5, 0.05);
  EXPECT_NEAR(widths[1], 152.5, 0.05);
}

TEST_F(TileDialogRulesTest, ATileSetOpensWithItsPiecesAndTotalsRoundedToHundredths)
{
  CPlacedImage* p = Add(100.004, 50);
  p->m_dTileOverlapX = 2.345;
  Select(p);
  const CTileCuts cuts = JobTileDialogCuts(*m_layout, CM);
  EXPECT_DOUBLE_EQ(cuts.m_dTotalH, 100.0);
  EXPECT_DOUBLE_EQ(cuts.m_dOverlapH, 2.35);
  EXPECT_EQ(cuts.m_aColWidths, std::vector<double>{100.0});
}

TEST(TileListTextTest, RowsAndLabelsNumberFromOne)
{
  EXPECT_EQ(JobTileListValue(150), " 150.00");
  EXPECT_EQ(JobTileListRow(0, 52.5), "1       52.50");
  EXPECT_EQ(JobTileLabel(61454, 1), "Column 2:");
  EXPECT_EQ(JobTileLabel(61456, 0), "Row 1:");
}

// Three columns of 100, 50 and 50 with an overlap of 5 over 400 client
// pixels: cuts at 200 and 300, the overlap 10 pixels wide.
struct TileAxisFixture
{
  std::vector<double> widths{100, 50, 50};
  JOBTILEAXIS Axis() { return {&widths, 200, 5, 400}; }
};

TEST(TilePreviewCutsTest, CutsAreDrawnAndGrabbedWhereTheOverlapStarts)
{
  TileAxisFixture f;
  EXPECT_DOUBLE_EQ(JobTileCutClient(f.Axis(), 0), 200);
  EXPECT_DOUBLE_EQ(JobTileCutClient(f.Axis(), 1), 300);
  const JOBTILECUTBAND band = JobTileCutBand(f.Axis(), 0);
  EXPECT_EQ(band.nFrom, 194);
  EXPECT_EQ(band.nTo, 204);
  JOBTILEAXIS line = f.Axis();
  line.dOverlap = 0;
  EXPECT_EQ(JobTileCutBand(line, 1).nFrom, 299);
  EXPECT_EQ(JobTileCutBand(line, 1).nTo, 299);

  const std::pair<double, int> hits[] = {{195, 0}, {194, 0}, {196, 0}, {197.5, -1}, {200, -1},
                                         {295, 1}, {100, -1}, {395, -1}};
  for (const auto& [pos, cut] : hits)
    EXPECT_EQ(JobTileCutHit(f.Axis(), pos), cut) << pos;
  EXPECT_EQ(JobTileCutHit(line, 299.5), 1);
}

TEST(TilePreviewCutsTest, ADraggedCutStaysBetweenItsNeighbours)
{
  struct Case
  {
    std::size_t cut;
    double delta; // client px
    std::vector<double> widths;
  };
  const Case cases[] = {
    {0, 20, {110, 40, 50}},
    {0, 1000, {145, 5, 50}}, // 1.5 overlaps before the next cut
    {0, -1000, {2.5, 147.5, 50}},
    {1, 1000, {100, 97.5, 2.5}}, // the last cut: the total less one overlap
    {1, -1000, {100, 5, 95}},    // half an overlap after the cut before
  };
  for (const Case& c : cases)
  {
    TileAxisFixture f;
    const double cut = JobTileDraggedCut(f.Axis(), c.cut, c.delta);
    ASSERT_TRUE(JobTileDropCut(f.widths, 200, 5, 400, c.cut, c.delta));
    EXPECT_EQ(f.widths, c.widths) << c.cut << " " << c.delta;
    EXPECT_DOUBLE_EQ(JobTileDraggedClient(f.Axis(), cut), JobTileCutClient(f.Axis(), c.cut));
  }
  TileAxisFixture f;
  EXPECT_FALSE(JobTileDropCut(f.widths, 200, 5, 400, 2, 10));
}

TEST_F(TileDialogRulesTest, ThePreviewShowsTheCroppedPartOnly)
{
  CPlacedImage* p = Add(20, 10);
  Select(p);
  EXPECT_EQ(JobTilePreviewPart(*p, 6, 4).width, 6);
  ASSERT_TRUE(m_layout->OnCrop({5, 0, 10, 5}));
  p = m_layout->m_pSelImage;
  const JOBTILEPART part = JobTilePreviewPart(*p, 6, 4);
  EXPECT_EQ(part.x, 2); // 1.5 rounded away from zero
  EXPECT_EQ(part.y, 0);
  EXPECT_EQ(part.width, 3);
  EXPECT_EQ(part.height, 2);
}

} // namespace
