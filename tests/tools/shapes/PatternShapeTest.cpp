// The pattern editor's input and drawing without its window: lines mode takes
// every move, curves one point per click, the right button removes the
// stroke in progress, then finished strokes, then everything; Hotspot moves
// the cross; a damaged stroke list ends the drawing.
#include "tools/shapes/PatternShape.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
TEST(PatternShapeTest, LinesTakeEveryMoveCurvesOnePointPerClick)
{
  CPatternShape shape;
  CPatternShapeInput input(shape);
  shape.SetDrawMode(1);
  input.LButtonDown(5, 5, FALSE);
  EXPECT_TRUE(input.HasCapture());
  input.MouseMove(6, 5);
  input.MouseMove(6, 5); // repeated points too
  input.MouseMove(9, 7);
  input.LButtonUp(9, 7); // the same as the last: not added
  EXPECT_FALSE(input.HasCapture());
  EXPECT_EQ(shape.m_nPoints, 4);
  EXPECT_EQ(shape.m_aStrokes[0].nCount, 4);
  // Without the capture a move only drags the rubber line.
  input.MouseMove(30, 30);
  EXPECT_EQ(shape.m_nPoints, 4);
  PATTERNDRAWING d = DrawPatternShape(shape, TRUE);
  ASSERT_EQ(d.lines.size(), 2u);
  EXPECT_EQ(d.lines[0].size(), 4u);
  EXPECT_TRUE(d.lines[1][1].x == 30 && d.lines[1][1].y == 30) << "the rubber line to the pointer";
  EXPECT_EQ(DrawPatternShape(shape, FALSE).lines.size(), 1u) << "no rubber line while the button is down";

  CPatternShape curves;
  CPatternShapeInput c(curves);
  c.LButtonDown(10, 10, FALSE);
  EXPECT_FALSE(c.HasCapture());
  c.MouseMove(12, 10);
  c.LButtonDown(20, 14, FALSE);
  c.LButtonDown(30, 10, FALSE);
  EXPECT_EQ(curves.m_nPoints, 3);
  c.KeyDown(' '); // Space finishes the stroke in curves mode
  EXPECT_EQ(curves.m_nStroke, 1);
  EXPECT_TRUE(curves.m_aStrokes[1].nStart == 3 && curves.m_aStrokes[1].nCount == 0);
  d = DrawPatternShape(curves, TRUE);
  ASSERT_EQ(d.lines.size(), 1u);
  EXPECT_GE(d.lines[0].size(), 20u) << "the curve's pixels";
}

TEST(PatternShapeTest, RightClicksRemoveStrokeStrokeThenAll)
{
  CPatternShape shape;
  CPatternShapeInput input(shape);
  for (int s = 0; s < 2; ++s)
  {
    input.LButtonDown(10 * s, 0, FALSE);
    input.LButtonDown(10 * s + 5, 5, FALSE);
    input.LButtonDown(0, 0, TRUE); // Ctrl with the left button finishes it
  }
  input.LButtonDown(50, 50, FALSE);
  input.RButtonDown(FALSE); // the stroke in progress's points go first
  ASSERT_EQ(shape.m_nStroke, 2);
  ASSERT_EQ(shape.m_nPoints, 4);
  input.RButtonDown(FALSE);
  EXPECT_EQ(shape.m_nStroke, 1);
  EXPECT_EQ(shape.m_nPoints, 2);
  input.RButtonDown(FALSE);
  EXPECT_EQ(shape.m_nStroke, 0);
  EXPECT_EQ(shape.m_nPoints, 0);
  input.LButtonDown(1, 1, FALSE);
  input.RButtonDown(FALSE);
  input.RButtonDown(FALSE); // nothing left: everything cleared
  EXPECT_TRUE(shape.m_nPoints == 0 && shape.m_nStroke == 0 && shape.m_aStrokes[0].nStart == 0);
  // A right double click clears at once.
  input.LButtonDown(1, 1, FALSE);
  input.LButtonDblClk();
  input.RButtonDblClk();
  EXPECT_TRUE(shape.m_nPoints == 0 && shape.m_nStroke == 0);
}

TEST(PatternShapeTest, HotspotMovesTheCrossAndAddsNoPoint)
{
  CPatternShape shape;
  CPatternShapeInput input(shape);
  shape.BeginBasePointPick();
  input.LButtonDown(30, 40, FALSE);
  EXPECT_EQ(shape.m_nPoints, 0);
  const PATTERNDRAWING d = DrawPatternShape(shape, TRUE);
  EXPECT_TRUE(d.cross[0].x == 25 && d.cross[0].y == 40 && d.cross[1].x == 36);
  EXPECT_TRUE(d.cross[2].y == 35 && d.cross[3].y == 46 && d.cross[2].x == 30);
  input.LButtonDown(31, 41, FALSE);
  EXPECT_EQ(shape.m_nPoints, 1) << "the next click is a point again";
  // A base point from a damaged profile saturates.
  shape.SetBasePoint(INT_MAX, INT_MIN);
  const PATTERNDRAWING far = DrawPatternShape(shape, TRUE);
  EXPECT_EQ(far.cross[1].x, INT_MAX);
  EXPECT_EQ(far.cross[2].y, INT_MIN);
}

TEST(PatternShapeTest, DamagedStrokeEndsTheDrawingAndLimitsHold)
{
  CPatternShape shape;
  shape.SetDrawMode(1);
  for (int i = 0; i < 6; ++i)
    shape.m_aPoints[i] = {i, i};
  shape.m_nPoints = 6;
  shape.m_nStroke = 3;
  shape.m_aStrokes[0] = {0, 2};
  shape.m_aStrokes[1] = {2, -5};
  shape.m_aStrokes[2] = {2, 2};
  shape.m_aStrokes[3] = {6, 0};
  EXPECT_EQ(DrawPatternShape(shape, TRUE).lines.size(), 1u);
  shape.m_aStrokes[1] = {INT_MAX, 2};
  EXPECT_EQ(DrawPatternShape(shape, TRUE).lines.size(), 1u);

  // A curve through points a damaged file put far away is drawn straight,
  // not rasterised over millions of pixels.
  CPatternShape far;
  const POINT farPoints[] = {{0, 0}, {2000000000, 5}, {0, 10}};
  const PATTERNSTROKE farStroke[] = {{0, 3}};
  far.SetPattern(farPoints, 3, farStroke, 1);
  far.SetDrawMode(2);
  const PATTERNDRAWING straight = DrawPatternShape(far, TRUE);
  ASSERT_EQ(straight.lines.size(), 1u);
  EXPECT_EQ(straight.lines[0].size(), 3u);

  // Points stop at 1000 and strokes at 40, silently.
  CPatternShape full;
  CPatternShapeInput input(full);
  for (int i = 0; i < 1100; ++i)
  {
    input.LButtonDown(i % 50, i / 50, FALSE);
    input.LButtonDblClk();
  }
  EXPECT_EQ(full.m_nPoints, kPatternMaxPoints);
  EXPECT_EQ(full.m_nStroke, kPatternMaxStrokes);
  EXPECT_EQ(full.m_aStrokes[kPatternMaxStrokes].nStart + full.m_aStrokes[kPatternMaxStrokes].nCount, 1000);
}
} // namespace
