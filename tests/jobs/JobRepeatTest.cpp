/*
 * Checks how one image is laid as a repeat of tiles over a given width and height, with or without
 * a drop between rows or columns. Laying a repeat ties the source and its copies together under
 * one group number, and the later tests read that group back to find the source, the size and the
 * drop, or to lay it again. The selection decides what is worked on, so each test selects its
 * source first. The refusal cases compare the text dump before and after to prove that nothing
 * changed.
 */
#include "tests/jobs/JobBlockSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

class JobRepeatTest : public JobBlockTest
{
protected:
  std::vector<CPlacedImage*> Records() const
  {
    std::vector<CPlacedImage*> all;
    for (CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
      all.push_back(v);
    return all;
  }
};

// With a 10 cm tile, 30 x 20 takes 3 x 2 = 6 records. A half drop in rows makes the second row 5 +
// 10 + 10 + 5, so 3 + 4 = 7 records with two halves. In columns the middle one becomes 5 + 10 + 5,
// giving 2 + 3 + 2 = 7. A width of 25 ends in one 5 cm part.
TEST_F(JobRepeatTest, AGridOrADroppedLayoutOfCopiesSharingTheImage)
{
  struct
  {
    const char* name;
    double width, height, drop;
    BOOL horizontal;
    int records;
    int halves; // tiles half a tile wide (horizontal) or high
  } const cases[] = {
      {"plain grid", 30, 20, 0, TRUE, 6, 0},
      {"half drop in rows", 30, 20, 0.5, TRUE, 7, 2},
      {"half drop in columns", 30, 20, 0.5, FALSE, 7, 2},
      {"part tiles at the end", 25, 10, 0, TRUE, 3, 1},
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* s = At(1, 0, 10, 10);
    Select(s);
    const std::string before = Text();
    m_layout->OnRepeat(c.width, c.height, c.drop, c.horizontal);
    const auto all = Records();
    EXPECT_EQ(static_cast<int>(all.size()), c.records) << c.name;
    int halves = 0;
    double area = 0;
    for (const CPlacedImage* v : all)
    {
      EXPECT_EQ(v->m_pImage, s->m_pImage) << c.name;
      EXPECT_EQ(v->m_nGroup, s->m_nGroup) << c.name;
      EXPECT_TRUE(v->m_bRepeatCopy) << c.name;
      halves += std::fabs((c.horizontal ? v->m_dWidth : v->m_dHeight) - 5) < 1e-9;
      area += v->m_dWidth * v->m_dHeight;
    }
    EXPECT_GT(s->m_nGroup, 0) << c.name;
    EXPECT_EQ(halves, c.halves) << c.name;
    // The summed tile areas must equal the requested area, so a missing tile or one left uncut at
    // the border shows up here even if the record count is right.
    EXPECT_NEAR(area, c.width * c.height, 1e-6) << c.name;
    EXPECT_DOUBLE_EQ(s->m_dX, 1) << c.name;
    ExpectOneUndoStep(before);
  }
}

// The second row starts at y = 10 with the right half of the tile. At 100 pixels a centimetre, 5
// cm is 500 pixels, so it shows columns 500 to 999; the right source edge is inclusive.
TEST_F(JobRepeatTest, ADroppedRowStartsWithTheFarPartOfTheTile)
{
  CPlacedImage* s = At(1, 0, 10, 10); // 1000 x 1000 pixels
  Select(s);
  m_layout->OnRepeat(20, 20, 0.5, TRUE);
  const auto all = Records();
  const auto half = std::find_if(all.begin(), all.end(), [](const CPlacedImage* v) {
    return v->m_dX == 1 && v->m_dY == 10;
  });
  ASSERT_NE(half, all.end());
  EXPECT_DOUBLE_EQ((*half)->m_dWidth, 5);
  EXPECT_EQ((*half)->m_nSrcLeft, 500);
  EXPECT_EQ((*half)->m_nSrcRight, 999);
}

// A width of 10.005 exceeds the tile by less than a hundredth, so no sliver is laid beside it. The
// image is still marked as a repeat tile but stays ungrouped, since a group number belongs to a
// repeat with copies.
TEST_F(JobRepeatTest, TheImageSizeMakesNoCopiesAndNoGroup)
{
  CPlacedImage* s = At(1, 0, 10, 10);
  Select(s);
  m_layout->OnRepeat(10.005, 10, 0, TRUE);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(s->m_nGroup, 0);
  EXPECT_TRUE(s->m_bRepeatCopy);
  const std::string before = Text();
  m_layout->OnRepeat(0.005, 10, 0, TRUE);
  EXPECT_EQ(Text(), before);
}

// The drop is not handed over but worked out from the laid tiles, and comes back as a reduced
// fraction. No drop reads as 1/1, and its direction is then left unchecked because it has no
// meaning. The 12 cm tile divides evenly by 2, 3 and 4.
TEST_F(JobRepeatTest, TheDropOfALaidRepeatIsFoundAgain)
{
  struct
  {
    double drop;
    BOOL horizontal;
    int numerator, denominator;
  } const cases[] = {{0.5, TRUE, 1, 2}, {1.0 / 3, FALSE, 1, 3}, {2.0 / 3, TRUE, 2, 3}, {0, TRUE, 1, 1}, {0.25, FALSE, 1, 4}};
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* s = At(1, 0, 12, 12);
    Select(s);
    m_layout->OnRepeat(48, 48, c.drop, c.horizontal);
    const JOBREPEATDROP drop = m_layout->FindRepeatDrop(s);
    EXPECT_EQ(drop.nNumerator, c.numerator) << c.drop;
    EXPECT_EQ(drop.nDenominator, c.denominator) << c.drop;
    if (c.drop > 0)
    {
      EXPECT_EQ(drop.bHorizontal, c.horizontal) << c.drop;
    }
  }
}

// The drop is 1 / b as a fraction: b = 2.5 makes the lower member 4 cm wide, and 4 / 10 = 2/5. For
// 500.5 the exact fraction would be 2/1001, whose denominator is beyond the bound, so the result
// falls back to 1/1, the same as no drop.
TEST_F(JobRepeatTest, TheDropReadBackIsBoundBelowADenominatorOf1000)
{
  // The member below the source tile, b = source width / its width.
  struct
  {
    double b;
    int numerator, denominator;
  } const cases[] = {{2.5, 2, 5}, {10.0 / 3, 3, 10}, {999, 1, 999}, {1000, 1, 1}, {500.5, 1, 1}, {999.6, 1, 1}};
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* n = At(1, 0, 10, 10);
    CPlacedImage* below = At(1, 10, 10 / c.b, 10);
    // The group is built by hand instead of through OnRepeat, so the last group number has to be
    // set along with the members.
    n->m_nGroup = below->m_nGroup = m_layout->m_nLastGroup = 1;
    const JOBREPEATDROP drop = m_layout->FindRepeatDrop(n);
    EXPECT_EQ(drop.nNumerator, c.numerator) << c.b;
    EXPECT_EQ(drop.nDenominator, c.denominator) << c.b;
    EXPECT_TRUE(drop.bHorizontal) << c.b;
  }
}

TEST_F(JobRepeatTest, SizesBelowAHundredthAskForTooSmall)
{
  CPlacedImage* s = At(1, 0, 10, 10);
  Select(s);
  const std::string before = Text();
  EXPECT_FALSE(m_layout->OnRepeat(0.005, 10, 0, TRUE));
  // NAN fails every ordered comparison, so a plain "smaller than" test would let it through; it
  // must be refused like a size that is too small.
  EXPECT_FALSE(m_layout->OnRepeat(10, NAN, 0, TRUE));
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(m_layout->m_undo.m_nCount, 0);
  // A source tile cut below a hundredth keeps its size; the step still ends.
  // At 10 pixels a centimetre 0.011 cm is no whole pixel (a pixel's part
  // is a pixel wide).
  s->m_nSrcRight = s->m_nImageRight = 99;
  EXPECT_FALSE(m_layout->OnRepeat(0.011, 10, 0.5, FALSE));
  EXPECT_DOUBLE_EQ(s->m_dWidth, 10);
  // A normal size still succeeds afterwards, so the refused call has left the source selected and
  // usable.
  EXPECT_TRUE(m_layout->OnRepeat(20, 10, 0, TRUE));
}

// Laying a repeat again drops its old group number and takes the highest one, and numbers above
// the old one close the gap. In the first half the repeat is already the highest, so it ends at 2
// again; in the second it goes from 1 to 2 and the other group from 2 to 1.
TEST_F(JobRepeatTest, TheCopiesTakeTheNextGroupNumberAndARepeatLaidAgainKeepsTheNumbering)
{
  CPlacedImage* a = At(100, 0, 5, 5);
  CPlacedImage* b = At(120, 0, 5, 5);
  SelectBlocks({a, b});
  m_layout->OnGroup();
  ASSERT_EQ(a->m_nGroup, 1);
  CPlacedImage* s = At(1, 0, 10, 10);
  Select(s);
  m_layout->OnRepeat(30, 20, 0.5, TRUE);
  EXPECT_EQ(s->m_nGroup, 2);
  EXPECT_EQ(m_layout->m_nLastGroup, 2);
  for (const CPlacedImage* v : Records())
  {
    if (v != a && v != b)
    {
      EXPECT_EQ(v->m_nGroup, 2);
    }
  }

  // Laid again smaller from the source tile: the old copies go.
  ASSERT_EQ(m_layout->m_pSelGroup, s);
  EXPECT_TRUE(m_layout->CanRepeat());
  double width = 0, height = 0;
  // The size is read back from the laid group, so a caller can offer the present 30 x 20 as the
  // starting values.
  EXPECT_EQ(m_layout->FindRepeatSource(&width, &height), s);
  EXPECT_DOUBLE_EQ(width, 30);
  EXPECT_DOUBLE_EQ(height, 20);
  const std::string before = Text();
  // Grouping and the first repeat are already on the undo stack, so the single new step is counted
  // from here.
  const int steps = m_layout->m_undo.m_nCount;
  EXPECT_TRUE(m_layout->RepeatSelGroup(20, 10, 0, TRUE));
  EXPECT_EQ(Count(), 4);
  EXPECT_EQ(s->m_nGroup, 2);
  EXPECT_EQ(a->m_nGroup, 1);
  EXPECT_EQ(m_layout->m_nLastGroup, 2);
  EXPECT_EQ(m_host.m_aUndoCodes.back(), JOB_UNDO_GROUP_REPEAT);
  ExpectOneUndoStep(before, steps);

  // A lower repeat group laid again: the higher group moves down a number.
  m_layout = MakeLayout();
  s = At(1, 0, 10, 10);
  Select(s);
  m_layout->OnRepeat(20, 10, 0, TRUE);
  a = At(100, 0, 5, 5);
  b = At(120, 0, 5, 5);
  SelectBlocks({a, b});
  m_layout->OnGroup();
  ASSERT_EQ(a->m_nGroup, 2);
  // Grouping a and b moved the selection to them, and RepeatSelGroup works on the selected group.
  Select(s);
  EXPECT_TRUE(m_layout->RepeatSelGroup(30, 10, 0, TRUE));
  EXPECT_EQ(a->m_nGroup, 1);
  EXPECT_EQ(s->m_nGroup, 2);
  EXPECT_EQ(Count(), 5);
  // A size below a hundredth changes nothing.
  const std::string laid = Text();
  EXPECT_FALSE(m_layout->RepeatSelGroup(30, 0.001, 0, TRUE));
  EXPECT_EQ(Text(), laid);
}

TEST_F(JobRepeatTest, ATileOfASetOrAnImageWithAColourBarIsNoSource)
{
  CPlacedImage* wide = Add(240, 30);
  m_layout->FitToPrintableWidth(wide);
  Select(m_layout->m_pImages);
  EXPECT_FALSE(m_layout->CanRepeat());
  const std::string before = Text();
  // TRUE does not mean that something was laid: FALSE answers a size that is too small, while a
  // source that cannot be repeated is passed over without a change.
  EXPECT_TRUE(m_layout->OnRepeat(60, 60, 0, TRUE));
  EXPECT_EQ(Text(), before);
  m_layout = MakeLayout();
  CPlacedImage* barred = At(1, 0, 10, 10);
  // The flag alone rules the image out, before any bar record has been linked to it.
  barred->m_bColorBarToMake = TRUE;
  Select(barred);
  EXPECT_FALSE(m_layout->CanRepeat());
}

// A width of 8 cuts the 10 cm source itself, so the group no longer holds a whole tile from which
// a wider repeat could be laid.
TEST_F(JobRepeatTest, ASourceTileCutToTheWidthCannotBeLaidAgain)
{
  CPlacedImage* s = At(1, 0, 10, 10);
  Select(s);
  m_layout->OnRepeat(8, 30, 0, TRUE);
  ASSERT_EQ(m_layout->m_pSelGroup, s);
  EXPECT_FALSE(m_layout->IsRepeatTileWhole());
  EXPECT_FALSE(m_layout->CanRepeat());
  const std::string before = Text();
  EXPECT_TRUE(m_layout->RepeatSelGroup(20, 20, 0, TRUE));
  EXPECT_EQ(Text(), before);
}

TEST_F(JobRepeatTest, TheSourcesTextMarksGoAboveAndBelowTheWholeRepeat)
{
  struct
  {
    double width, height;
  } const cases[] = {{30, 20}, {10, 10}};
  // The second size equals the tile, so no copies arise; the marks must still line up with the
  // block, and the command still counts as one undo step.
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* s = At(1, 5, 10, 10);
    const auto [head, foot] = AddTextMarks(s);
    Select(s);
    const std::string before = Text();
    m_layout->OnRepeat(c.width, c.height, 0, TRUE);
    JOBBOUNDS g;
    m_layout->GetBlockBounds(s, &g, FALSE);
    EXPECT_DOUBLE_EQ(head->m_dX, g.left) << c.width;
    EXPECT_DOUBLE_EQ(head->m_dY, g.top - m_layout->m_dMarkDistance - 1) << c.width;
    EXPECT_DOUBLE_EQ(foot->m_dX, g.left) << c.width;
    EXPECT_DOUBLE_EQ(foot->m_dY, g.bottom + m_layout->m_dMarkDistance) << c.width;
    EXPECT_EQ(head->m_nGroup, 0);
    EXPECT_EQ(foot->m_nGroup, 0);
    ExpectOneUndoStep(before);
  }
}

} // namespace
