// The Trans More rules without a window: net sizes and ratios, the cross
// points' text, the controls the generator's state enables, and the values
// going to the dialog and back.
#include "halftone/FilmMore.h"

#include <gtest/gtest.h>

namespace {

TEST(FilmMoreTest, NetSizeAndRatiosFollowEachOther)
{
  TRANSMOREVALUES v;
  v.dOldWidth = 100;
  v.dOldHeight = 50;
  v.dNewWidth = 102;
  // The flag picks the side that was edited: true for width, false for height. 102 / 100 gives
  // 1.02, and as equal resize is on without being set here, the height follows as 50 x 1.02 = 51.
  OnNetSizeLeft(v, true);
  EXPECT_DOUBLE_EQ(v.dRatioX, 1.02);
  EXPECT_DOUBLE_EQ(v.dRatioY, 1.02); // equal ratio
  EXPECT_DOUBLE_EQ(v.dNewHeight, 51);

  // With equal resize off, the Y ratio changes only the height; the X ratio keeps its 1.02 from
  // above.
  v.bEqualResize = FALSE;
  v.dRatioY = 0.951234567;
  OnRatioLeft(v, false);
  EXPECT_DOUBLE_EQ(v.dRatioY, 0.95123); // 5 decimals
  EXPECT_DOUBLE_EQ(v.dRatioX, 1.02);
  EXPECT_DOUBLE_EQ(v.dNewHeight, 47.56); // 50 x 0.95123, 2 decimals

  // Without an old size the ratio stays.
  v.dOldWidth = 0;
  // A ratio cannot be worked out from an old width of 0, so the typed 30 is dropped and the new
  // width is recomputed as 0 x 1.02.
  v.dNewWidth = 30;
  OnNetSizeLeft(v, true);
  EXPECT_DOUBLE_EQ(v.dRatioX, 1.02);
  EXPECT_DOUBLE_EQ(v.dNewWidth, 0);
}

TEST(FilmMoreTest, CrossPointsReadAsTwoIntegersAndShowInSixColumns)
{
  struct Row
  {
    const char* text;
    POINT before;
    POINT after;
  };
  // The point is passed in and out, so a part that cannot be read keeps its earlier value.
  const Row rows[] = {
    {"12,34", {1, 2}, {12, 34}},
    {"  -5 ,  7", {1, 2}, {-5, 7}},
    {"9", {1, 2}, {9, 2}},       // no second number: y kept
    {"abc", {1, 2}, {1, 2}},     // nothing readable
    {"3, x", {1, 2}, {3, 2}},
  };
  for (const Row& r : rows)
  {
    POINT p = r.before;
    ParseCrossPoint(r.text, &p);
    EXPECT_EQ(p.x, r.after.x) << r.text;
    EXPECT_EQ(p.y, r.after.y) << r.text;
  }
  // Each number is right-aligned in six columns, with a comma and a space between them.
  EXPECT_EQ(FormatCrossPoint({12, 34}), "    12,     34");
  EXPECT_EQ(ClampSelfCrossCount(25), 20);
  EXPECT_EQ(ClampSelfCrossCount(7), 7);
}

TEST(FilmMoreTest, GeneratorStateEnablesTheGroups)
{
  struct Row
  {
    int cross, operate;
    BOOL label, rx, ry;
    bool cLabel, resize, cross_, rozid, first, self;
  };
  // Resize is on when either direction is. The cross group is on for CROSS_ROZID and CROSS_SELF
  // but off for CROSS_DEFAULT, and the first position needs CROSS_ROZID together with
  // FILM_REPEAT_MASK, as rows two and three show.
  const Row rows[] = {
    {CROSS_NONE, FILM_SINGLE, FALSE, FALSE, FALSE, false, false, false, false, false, false},
    {CROSS_ROZID, FILM_REPEAT, TRUE, TRUE, FALSE, true, true, true, true, false, false},
    {CROSS_ROZID, FILM_REPEAT_MASK, FALSE, FALSE, TRUE, false, true, true, true, true, false},
    {CROSS_SELF, FILM_REPEAT_MASK, FALSE, FALSE, FALSE, false, false, true, false, false, true},
    {CROSS_DEFAULT, FILM_REPEAT_MASK, FALSE, FALSE, FALSE, false, false, false, false, false, false},
  };
  for (const Row& r : rows)
  {
    TRANSMOREVALUES v;
    v.nCrossMode = r.cross;
    v.nOperateMode = r.operate;
    v.bColorLabel = r.label;
    v.bResizeX = r.rx;
    v.bResizeY = r.ry;
    const TRANSMORESTATES s = TransMoreStates(v);
    // Mode numbers alone name the failing row, since the rows carry no text.
    SCOPED_TRACE(r.cross * 10 + r.operate);
    EXPECT_EQ(s.bColorLabel, r.cLabel);
    EXPECT_EQ(s.bResize, r.resize);
    EXPECT_EQ(s.bResizeX, r.rx != 0);
    EXPECT_EQ(s.bResizeY, r.ry != 0);
    EXPECT_EQ(s.bCross, r.cross_);
    EXPECT_EQ(s.bRozid, r.rozid);
    EXPECT_EQ(s.bFirstPosition, r.first);
    EXPECT_EQ(s.bSelf, r.self);
  }
}

TEST(FilmMoreTest, ValuesGoInAndComeBackWithTheCountsPoints)
{
  CTransDlg g;
  g.m_Geo.dpi = 600;
  // 2362 / 600 x 25.4 is 99.991, shown with 2 decimals; times 1.1 it gives 109.99.
  g.m_Geo.netW = 2362; // 99.99 mm
  g.m_Geo.netH = 0;
  g.m_dRatioX = 1.1;
  g.m_nSelfCrossCount = 2;
  g.m_aSelfCross[0] = {1, 2};
  g.m_aSelfCross[1] = {3, 4};
  g.m_aSelfCross[2] = {5, 6}; // beyond the count: not lent
  TRANSMOREVALUES v = TransMoreValuesOf(g);
  EXPECT_DOUBLE_EQ(v.dOldWidth, 99.99);
  EXPECT_DOUBLE_EQ(v.dNewWidth, 109.99);
  EXPECT_EQ(v.aSelfCross[1].y, 4);
  EXPECT_EQ(v.aSelfCross[2].x, 0);

  // Raising the count from 2 to 3 makes the third point count, so it now travels back to the
  // generator.
  v.nSelfCrossCount = 3;
  v.aSelfCross[2] = {7, 8};
  v.nLabelGapY = 200;
  ApplyTransMoreValues(v, g);
  EXPECT_EQ(g.m_nSelfCrossCount, 3);
  EXPECT_EQ(g.m_aSelfCross[2].x, 7);
  EXPECT_EQ(g.m_nLabelGapY, 200);

  // Without a resolution there is no size in mm, and the result is 0 instead of a division by
  // zero.
  g.m_Geo.dpi = 0;
  EXPECT_DOUBLE_EQ(TransMoreValuesOf(g).dOldWidth, 0);
}

} // namespace
