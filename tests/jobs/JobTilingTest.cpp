#include "jobs/JobTiling.h"
#include "tests/jobs/JobBlockSupport.h"

#include <gtest/gtest.h>


namespace {

using Pieces = std::vector<double>;

CTileCuts MakeCuts(double totalH, double totalV, double overlapH, double overlapV, double printable)
{
  CTileCuts cuts;
  cuts.m_dTotalH = totalH;
  cuts.m_dTotalV = totalV;
  cuts.m_dOverlapH = overlapH;
  cuts.m_dOverlapV = overlapV;
  cuts.m_dPrintable = printable;
  return cuts;
}

void ExpectPieces(const Pieces& actual, const Pieces& expected, const char* name)
{
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-9) << name << " piece " << i;
}

TEST(JobTilingTest, ATypedColumnKeepsTheColumnsAddingUpToTheImage)
{
  struct
  {
    const char* name;
    double total, printable;
    Pieces from;
    std::size_t column;
    double value;
    Pieces to;
  } const cases[] = {
      {"rest becomes a column", 200, 162, {200}, 0, 150, {150, 50}},
      {"cut to the image, then to the printable width", 200, 162, {200}, 0, 300, {159.5, 40.5}},
      {"a first column is at least half the overlap", 200, 300, {200}, 0, 1, {2.5, 197.5}},
      {"a small rest goes into the last column", 200, 300, {200}, 0, 198.5, {200}},
      {"a last column too wide to print is split", 160.5, 162, {160.5}, 0, 159.5, {158, 2.5}},
      {"the last column gives up what is too much", 200, 300, {100, 60, 40}, 1, 90, {100, 90, 10}},
      {"a last column left too small is merged back", 200, 300, {100, 60, 40}, 1, 99, {100, 100}},
      {"the whole image in one column takes the others off", 200, 300, {100, 60, 40}, 0, 250, {200}},
      {"a middle column prints a whole overlap more", 400, 162, {100, 100, 200}, 1, 200, {100, 157, 143}},
  };
  for (const auto& c : cases)
  {
    CTileCuts cuts = MakeCuts(c.total, 0, 5, 0, c.printable);
    cuts.m_aColWidths = c.from;
    cuts.SetColumn(c.column, c.value);
    ExpectPieces(cuts.m_aColWidths, c.to, c.name);
  }
}

TEST(JobTilingTest, ATypedRowHasNoPrintableLimitAndEndsTheImage)
{
  struct
  {
    const char* name;
    Pieces from;
    std::size_t row;
    double value;
    Pieces to;
  } const cases[] = {
      {"rest becomes a row", {300}, 0, 100, {100, 200}},
      {"longer than the printable width is fine", {300}, 0, 250, {250, 50}},
      {"a row reaching the end drops the rows after it", {100, 100, 100}, 1, 500, {100, 200}},
      {"a small rest goes into the last row", {300}, 0, 299, {300}},
  };
  for (const auto& c : cases)
  {
    CTileCuts cuts = MakeCuts(0, 300, 0, 4, 162);
    cuts.m_aRowHeights = c.from;
    cuts.SetRow(c.row, c.value);
    ExpectPieces(cuts.m_aRowHeights, c.to, c.name);
  }
}

TEST(JobTilingTest, RangesOverlapByTheOverlapAndStayInTheImage)
{
  CTileCuts cuts = MakeCuts(200, 80, 5, 2, 162);
  cuts.Reset();
  // One piece is the whole image, no overlap added.
  EXPECT_EQ(cuts.RowRanges(), (std::vector<std::pair<double, double>>{{0, 80}}));
  cuts.SetColumn(0, 150);
  EXPECT_EQ(cuts.ColumnRanges(), (std::vector<std::pair<double, double>>{{0, 152.5}, {147.5, 200}}));
  cuts.m_aColWidths = {60, 80, 60};
  EXPECT_EQ(cuts.ColumnRanges(), (std::vector<std::pair<double, double>>{{0, 62.5}, {57.5, 142.5}, {137.5, 200}}));
}

TEST(JobTilingTest, OverlapsThatCannotBeCutAreRefused)
{
  struct
  {
    double overlapH, overlapV;
    bool can;
  } const cases[] = {{5, 2, true}, {200, 2, false}, {81, 2, true}, {81.5, 2, false}, {5, 80, false}, {0, 0, true}};
  for (const auto& c : cases)
  {
    EXPECT_EQ(MakeCuts(200, 80, c.overlapH, c.overlapV, 162).CanApply(), c.can) << c.overlapH << " " << c.overlapV;
  }
}

class JobTileApplyTest : public JobBlockTest
{
};

TEST_F(JobTileApplyTest, TheCutsReplaceTheImageByOverlappingTilesAndCutAgainFromTheSet)
{
  CPlacedImage* p = Add(200, 50);
  p->m_dTileOverlapX = 5;
  Select(p);
  CTileCuts cuts = m_layout->SelectedImageCuts();
  EXPECT_EQ(cuts.m_aColWidths, Pieces{200});
  cuts.SetColumn(0, 150);
  const std::string before = Text();
  m_layout->TileSelectedImage(cuts);
  ASSERT_EQ(Count(), 2);
  CPlacedImage* first = m_layout->m_pSelImage;
  CPlacedImage* second = m_layout->m_pImages == first ? first->m_pNext : m_layout->m_pImages;
  EXPECT_EQ(first->m_pTileHead, first);
  EXPECT_EQ(second->m_pTileHead, first);
  EXPECT_DOUBLE_EQ(first->m_dWidth, 152.5);
  EXPECT_DOUBLE_EQ(second->m_dWidth, 52.5);
  // 100 pixels a centimetre: the tiles share 5 cm of the image.
  EXPECT_EQ(first->m_nSrcRight - second->m_nSrcLeft + 1, 500);
  EXPECT_EQ(second->m_nSrcRight, 19999);
  EXPECT_DOUBLE_EQ(second->m_dTileOverlapX, 5);
  ExpectOneUndoStep(before);

  // A tile opens with the whole image: one column puts the image back whole.
  const std::string tiled = Text();
  m_layout->TileSelectedImage(m_layout->SelectedImageCuts());
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(m_layout->m_pImages->m_pTileHead, nullptr);
  EXPECT_EQ(m_layout->m_pImages->m_nSrcLeft, 0);
  EXPECT_EQ(m_layout->m_pImages->m_nSrcRight, 19999);
  m_layout->OnUndo();
  EXPECT_EQ(Text(), tiled);
}

TEST_F(JobTileApplyTest, CutsThatCannotBeAppliedChangeNothing)
{
  Select(Add(100, 50));
  CTileCuts cuts = m_layout->SelectedImageCuts();
  cuts.m_dOverlapV = 50;
  const std::string before = Text();
  m_layout->TileSelectedImage(cuts);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(m_layout->m_undo.m_nCount, 0);
}

} // namespace
