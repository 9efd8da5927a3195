// The straight line tool: dots, chains of segments and their undo steps,
// freehand strokes and their point limit, Shift's snap and the status text.
#include "tools/shapes/ZLineTool.h"

#include "imaging/UndoManager.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

namespace
{
class ZLineToolTest : public ToolBenchTest
{
protected:
  CZLineTool* Start(BOOL straight)
  {
    CZLineTool* tool = m_bench.Start<CZLineTool>(671);
    tool->m_bStraight = straight;
    return tool;
  }
  CUndoManager& Undo() { return App().m_undo; }
  static std::vector<std::string> Blank(int w, int h) { return std::vector<std::string>(h, std::string(w, '0')); }
  CTiledImage* Layer(int w, int h)
  {
    App().m_nPenWidth = 1;
    App().m_nForeIndex = 7;
    return AddLayer(8, Blank(w, h));
  }
};

TEST_F(ZLineToolTest, ClickIsOneDotAndOneStepInEitherMode)
{
  for (BOOL straight : {TRUE, FALSE})
  {
    CTiledImage* layer = Layer(5, 5);
    CZLineTool* tool = Start(straight);
    const int steps = Undo().GetUndoCount();
    m_bench.Play(Script().Click({2, 3}));
    EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"00000", "00000", "00000", "00700", "00000"}));
    EXPECT_EQ(Undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(tool->m_ptStart.x, 2);
    EXPECT_EQ(tool->m_ptStart.y, 3);
    m_bench.Play(Script().Key(27));
    EXPECT_TRUE(m_bench.Canvas().Clean());
  }
}

TEST_F(ZLineToolTest, ChainOfClicksIsOneStepASegmentUndoneFromTheLast)
{
  CTiledImage* layer = Layer(6, 5);
  Start(TRUE);
  m_bench.Play(Script().Click({1, 1}).Move(3, 2).Move(4, 1).Click({4, 1}).Move(4, 4).Click({4, 4}));
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"000000", "077770", "000070", "000070", "000070"}));
  ASSERT_EQ(Undo().Undo(), 0); // B-C
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"000000", "077770", "000000", "000000", "000000"}));
  ASSERT_EQ(Undo().Undo(), 0); // A-B
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"000000", "070000", "000000", "000000", "000000"}));
  ASSERT_EQ(Undo().Undo(), 0); // the dot at A
  EXPECT_EQ(LayerRows(*layer), Blank(6, 5));
  // The rubber band is on screen while the chain lasts; the right button
  // ends the chain and takes it away.
  m_bench.Play(Script().Move(0, 4));
  EXPECT_FALSE(m_bench.Canvas().Clean());
  m_bench.Play(Script().RDown(4, 4).RUp(4, 4));
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(ZLineToolTest, ShiftSnapsToTheAxesAndTheDiagonal)
{
  struct Case
  {
    POINT p, want;
  };
  const POINT s{100, 100};
  const Case cases[] = {
      {{130, 112}, {130, 100}}, // 12/30 = 0.4: horizontal
      {{130, 113}, {121, 121}}, // 13/30 = 0.433: diagonal, d = 21
      {{70, 87}, {79, 79}},     // the diagonal keeps the quadrant
      {{100, 83}, {100, 83}},   // straight above: vertical
      {{88, 130}, {100, 130}},  // 12/30, dy longer: vertical
  };
  for (const Case& c : cases)
  {
    POINT p = c.p;
    EXPECT_TRUE(SnapToAxisOrDiagonal(s, &p));
    EXPECT_EQ(p.x, c.want.x) << c.p.x << "," << c.p.y;
    EXPECT_EQ(p.y, c.want.y) << c.p.x << "," << c.p.y;
  }
  POINT onStart = s;
  EXPECT_FALSE(SnapToAxisOrDiagonal(s, &onStart));

  // Through the tool: the segment ends where the snapped rubber band ended,
  // and a Shift move onto the start is ignored.
  CTiledImage* layer = Layer(40, 20);
  CZLineTool* tool = Start(TRUE);
  m_bench.Play(Script().Click({0, 0}).Shift().Move(30, 13));
  EXPECT_EQ(tool->m_ptEnd.x, 21);
  EXPECT_EQ(tool->m_ptEnd.y, 21);
  const std::size_t texts = Host().m_status.size();
  m_bench.Play(Script().Shift().Move(0, 0));
  EXPECT_EQ(Host().m_status.size(), texts);
  EXPECT_EQ(tool->m_ptEnd.x, 21);
  m_bench.Play(Script().Shift().Move(30, 12).Down(30, 12).Up(30, 12).Release().Key('X'));
  EXPECT_EQ(LayerRows(*layer)[0], "7777777777777777777777777777777000000000");
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(ZLineToolTest, TheFourThousandthPointBeepsAndTheStrokeEndsAtThePointer)
{
  CTiledImage* layer = Layer(20, 20);
  CZLineTool* tool = Start(FALSE);
  Script drag;
  drag.Down(0, 0);
  // 3998 moves make 3999 points: no beep yet.
  for (int i = 1; i <= 3998; ++i)
    drag.Move(i % 2, 0);
  m_bench.Play(drag);
  EXPECT_EQ(Host().m_nBeeps, 0);
  EXPECT_EQ(tool->m_nPoints, 3999);
  m_bench.Play(Script().Move(1, 0));
  EXPECT_EQ(Host().m_tones, (std::vector<std::pair<int, int>>{{1000, 450}}));
  m_bench.Play(Script().Move(0, 5).Move(0, 9));
  EXPECT_EQ(Host().m_nBeeps, 3);
  EXPECT_EQ(tool->m_nPoints, CZLineTool::kMaxPoints);
  EXPECT_EQ(tool->m_aPoints[CZLineTool::kMaxPoints - 1].y, 9);
  m_bench.Play(Script().Up(0, 9));
  // The last entry was overwritten: the stroke goes from the 3999th point
  // (1, 0) straight to (0, 9), never through (0, 5) alone.
  const auto rows = LayerRows(*layer);
  EXPECT_EQ(rows[9][0], '7');
  EXPECT_EQ(rows[0].substr(0, 3), "770");
  EXPECT_EQ(tool->m_nPoints, 0);
}

TEST_F(ZLineToolTest, StatusTextInTheProgramsUnit)
{
  CTiledImage* layer = Layer(150, 10);
  layer->m_nDpi = 127;
  App().m_nUnits = 0x11; // millimetres
  Start(TRUE);
  m_bench.Play(Script().Click({0, 0}).Move(127, 0));
  EXPECT_EQ(Host().Status(), "dx =  25.40, dy =   0.00, Len =  25.40");
  // Outside the straight mode the values are 0.
  CZLineTool* tool = Start(FALSE);
  EXPECT_FALSE(tool->m_bStraight);
  m_bench.Play(Script().Click({0, 0}).Move(100, 0));
  EXPECT_EQ(Host().Status(), "dx =   0.00, dy =   0.00, Len =   0.00");
}

} // namespace
