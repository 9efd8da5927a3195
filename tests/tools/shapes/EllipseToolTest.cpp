// The ellipse tool: its handles, the drags of each handle kind, snapping and
// turning, circle mode, the commit's point counts and undo.
#include "tools/shapes/EllipseTool.h"

#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/common/ShapeMarks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks the ellipse tool in two ways: its free geometry functions are called directly with small
// numbers, and the tool itself is driven through scripted mouse and key events on a bench with one
// 8-bit layer. The fixture tests run at three zooms and mostly write the tool's size fields
// directly, repaint, drag a handle and read the fields back. The repaint matters because the
// handle positions the drags start from are set while the handles are drawn. Commits are judged by
// single layer pixels and by comparing the layer before and after an undo.
constexpr UINT kEllipse = 32946;
constexpr double kPi = 3.14159265358979323846;

double Deg(double radians)
{
  return radians * 180 / kPi;
}

class EllipseToolTest : public ::testing::TestWithParam<int>
{
protected:
  // The order counts: the tool starts on a bench that already has its layer and view, and the
  // closing repaint fills the handle array before a test reads it.
  void SetUp() override
  {
    m_layer = MakeFixture(8, 400, 300);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(GetParam(), 200, 150);
    m_tool = m_bench.Start<CEllipseTool>(kEllipse);
    m_bench.Repaint();
  }
  // Runs even after a test has ended the tool itself, so deleting with no current tool must be
  // harmless.
  void TearDown() override { g_paintContext.DeleteCurrentTool(); }
  POINT Client(POINT image) { return m_bench.Host().ClientOf(static_cast<int>(image.x), static_cast<int>(image.y)); }
  // Presses on handle k (the cursor hook finds it), drags to image point to, releases.
  void DragHandle(int k, POINT to, bool shift = false)
  {
    // Handles are in client pixels and the target in image pixels, so only the target is
    // converted. The handle is read at the call, so a test that changes a size must repaint first
    // or the press lands on the old place.
    const POINT from = m_tool->m_aHandles[k];
    const POINT c = Client(to);
    Script s;
    if (shift)
      s.Shift();
    s.Move(static_cast<int>(from.x), static_cast<int>(from.y))
      .Down(static_cast<int>(from.x), static_cast<int>(from.y))
      .Move(static_cast<int>(c.x), static_cast<int>(c.y))
      .Up(static_cast<int>(c.x), static_cast<int>(c.y));
    m_bench.Play(s);
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
  // Not owned here: the pointer is dead once DeleteCurrentTool has run.
  CEllipseTool* m_tool = nullptr;
};

TEST(EllipseGeometryTest, HandlesOfA100By40Ellipse)
{
  POINT h[10];
  EllipseHandles({100, 100}, 100, 40, 0.0, h);
  const POINT expected[10] = {{100, 100}, {150, 100}, {150, 80}, {100, 80}, {50, 80},
                              {50, 100},  {50, 120},  {100, 120}, {150, 120}, {150, 100}};
  for (int i = 0; i < 10; ++i)
  {
    EXPECT_EQ(h[i].x, expected[i].x) << i;
    EXPECT_EQ(h[i].y, expected[i].y) << i;
  }
  // A quarter turn clockwise on screen takes handle 1 below the centre.
  EllipseHandles({100, 100}, 100, 40, kPi / 2, h);
  EXPECT_EQ(h[1].x, 100);
  EXPECT_EQ(h[1].y, 150);
}

// The next angle is strictly greater, so 0 gives 45, and results past 180 wrap: 180 + 45 = 225
// comes out as -135. The snap works on a full turn from 0 instead: -20 counts as 340 and goes to
// 360, which is not folded back to 0, while -30 counts as 330 and goes to 315.
TEST(EllipseGeometryTest, RTurnsToTheNextMultipleOf45AndShiftSnapsToTheNearest)
{
  const struct
  {
    double from, next;
  } turns[] = {{0, 45}, {44, 45}, {100, 135}, {170, 180}, {-10, 0}, {180, -135}};
  for (const auto& t : turns)
    EXPECT_NEAR(Deg(NextEllipseAngle(t.from * kPi / 180)), t.next, 1e-9) << t.from;
  const struct
  {
    double from, snapped;
  } snaps[] = {{30, 45}, {20, 0}, {-20, 360}, {-30, 315}, {200, 180}};
  for (const auto& s : snaps)
    EXPECT_NEAR(Deg(SnapEllipseAngle(s.from * kPi / 180)), s.snapped, 1e-9) << s.from;
}

// The longer side alone picks the count: below 50 gives 8 points, 50 to 149 gives 18, from 150 on
// 36. So 49 x 49 stays at 8 although its sides add up to more than those of 50 x 40, and 40 x 200
// gets 36 through its height.
TEST(EllipseGeometryTest, CommitPointCountsBySize)
{
  const struct
  {
    int w, h;
    std::size_t n;
  } cases[] = {{40, 30, 8}, {49, 49, 8}, {50, 40, 18}, {149, 100, 18}, {40, 200, 36}, {150, 20, 36}};
  for (const auto& c : cases)
    EXPECT_EQ(EllipseCommitPoints({0, 0}, c.w, c.h, 0.0).size(), c.n) << c.w << " x " << c.h;
}

TEST_P(EllipseToolTest, Handle9Lies40ClientPixelsBeyondHandle1)
{
  m_tool->m_nEllipseWidth = 100;
  m_tool->m_nEllipseHeight = 40;
  m_bench.Host().InvalidateView(m_bench.Host().View(), nullptr, TRUE);
  m_bench.Repaint();
  const POINT c = m_tool->m_ptCenter;
  const POINT h1 = Client({c.x + 50, c.y}), h3 = Client({c.x, c.y - 20});
  const int zoom = GetParam();
  // ClientOf is a pixel's centre; the handles map the pixel's corner.
  const int half = zoom > 1 ? zoom / 2 : 0;
  EXPECT_EQ(m_tool->m_aHandles[1].x, h1.x - half);
  EXPECT_EQ(m_tool->m_aHandles[3].y, h3.y - half);
  // The offset is in client pixels, so it stays 40 at every zoom; the bare geometry puts handles 1
  // and 9 on the same point.
  EXPECT_EQ(m_tool->m_aHandles[9].x - m_tool->m_aHandles[1].x, 40);
  EXPECT_EQ(m_tool->m_aHandles[9].y, m_tool->m_aHandles[1].y);
}

TEST_P(EllipseToolTest, WidthHandleTakesTheFullDistanceCornerKeepsTheRatio)
{
  m_tool->m_nEllipseWidth = 100;
  m_tool->m_nEllipseHeight = 40;
  m_bench.Repaint();
  const POINT c = m_tool->m_ptCenter;
  // The drop point is straight below the centre, so its horizontal offset is 0. The width still
  // becomes 2 * 30 = 60, because the distance to the centre counts and not its part along the
  // axis.
  DragHandle(1, {c.x, c.y + 30});
  EXPECT_EQ(m_tool->m_nEllipseWidth, 60);
  EXPECT_EQ(m_tool->m_nEllipseHeight, 40);
  m_tool->m_nEllipseWidth = 100;
  // Puts handle 8 back on the corner of a 100 x 40 ellipse before the next drag reads it.
  m_bench.Repaint();
  // The vertical offset decides: height 2 * 10 = 20, then width 20 * 100 / 40 = 50. The horizontal
  // offset of 60 has no effect.
  DragHandle(8, {c.x + 60, c.y + 10});
  EXPECT_EQ(m_tool->m_nEllipseHeight, 20);
  EXPECT_EQ(m_tool->m_nEllipseWidth, 50) << "100 : 40 kept";
  DragHandle(3, {c.x + 1, c.y});
  EXPECT_EQ(m_tool->m_nEllipseHeight, 2) << "never below 2";
}

TEST_P(EllipseToolTest, RotationDragSnapsWithShiftAndMoveDragMovesTheCentre)
{
  const POINT c = m_tool->m_ptCenter;
  const double r = 100;
  // About 30 degrees, past the halfway mark of 22.5, so Shift takes it to 45. The next drag, at
  // about 20 degrees, falls back to 0. Cutting the coordinates to whole pixels shifts the angles
  // too little to cross that mark.
  DragHandle(9, {c.x + static_cast<LONG>(r * std::cos(kPi / 6)), c.y + static_cast<LONG>(r * std::sin(kPi / 6))}, true);
  EXPECT_NEAR(Deg(m_tool->m_dAngle), 45, 1e-9);
  DragHandle(9, {c.x + static_cast<LONG>(r * std::cos(kPi / 9)), c.y + static_cast<LONG>(r * std::sin(kPi / 9))}, true);
  EXPECT_NEAR(Deg(m_tool->m_dAngle), 0, 1e-9);
  // Without Shift the angle is taken as it is; image y grows downwards, so straight below the
  // centre is +90.
  DragHandle(9, {c.x, c.y + 80});
  EXPECT_NEAR(Deg(m_tool->m_dAngle), 90, 1e-9);
  DragHandle(0, {c.x + 7, c.y - 5});
  // At 1:2 the press point's client pixel covers two layer pixels.
  const int slack = GetParam() < 0 ? 1 : 0;
  EXPECT_NEAR(m_tool->m_ptCenter.x, c.x + 7, slack);
  EXPECT_NEAR(m_tool->m_ptCenter.y, c.y - 5, slack);
}

TEST_P(EllipseToolTest, KeysTurnToggleCircleAndFrameAndLeaveTheScreenClean)
{
  m_tool->m_nEllipseWidth = 80;
  m_tool->m_nEllipseHeight = 30;
  // The fifth press goes from 180 to 225 and is kept as -135, so the angle stays within half a
  // turn either way.
  for (double expected : {45.0, 90.0, 135.0, 180.0, -135.0})
  {
    m_bench.Play(Script().Key('R'));
    EXPECT_NEAR(Deg(m_tool->m_dAngle), expected, 1e-9);
  }
  EXPECT_EQ(m_bench.Host().Status(), "Angle=-135.00, Width=80, Height=30 pixels") << "set as the handles are drawn";
  m_bench.Play(Script().Key('O'));
  EXPECT_TRUE(m_tool->m_bCircle);
  // Circle mode takes the width for both sides.
  EXPECT_EQ(m_tool->m_nEllipseHeight, 80);
  const POINT c = m_tool->m_ptCenter;
  // The ellipse is still turned by -135 degrees here, yet a drop 25 pixels from the centre gives a
  // diameter of 50: in a circle only the distance matters.
  DragHandle(3, {c.x, c.y - 25});
  // At 1:2 the distance can be off by one layer pixel, which doubling turns into two.
  const int slack = GetParam() < 0 ? 2 : 0;
  EXPECT_NEAR(m_tool->m_nEllipseHeight, 50, slack);
  EXPECT_EQ(m_tool->m_nEllipseWidth, m_tool->m_nEllipseHeight);
  m_bench.Play(Script().Key('D'));
  EXPECT_FALSE(m_tool->m_bShowFrame);
  // The tool is ended before the canvas is looked at, since its marks stay on screen for as long
  // as it lives.
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

TEST_P(EllipseToolTest, CommitIsOneUndoableStepAndStaysPlaced)
{
  // The longer sides 120, 40 and 4 cover the 18 and 8 point outlines, down to an ellipse smaller
  // than its own cross.
  for (const auto& size : {std::pair{120, 60}, std::pair{40, 40}, std::pair{4, 4}})
  {
    m_tool->m_nEllipseWidth = size.first;
    m_tool->m_nEllipseHeight = size.second;
    m_tool->m_bCross = TRUE;
    m_tool->m_dAngle = 0.3;
    m_bench.App().m_nPenWidth = 1;
    m_bench.App().m_nForeIndex = 250;
    const CUndoCheck before(*m_layer);
    m_bench.Play(Script().Key(' '));
    const POINT c = m_tool->m_ptCenter;
    DWORD v = 0;
    // The cross reaches 6 pixels from the centre and does not turn with the angle of 0.3. None of
    // the three outlines passes through this pixel.
    m_layer->GetPixelRaw(&v, static_cast<int>(c.x) - 6, static_cast<int>(c.y));
    EXPECT_EQ(v, 250u) << "the cross's left end";
    EXPECT_FALSE(before.Restored());
    // A single undo has to take back outline and cross together.
    m_bench.App().m_undo.Undo();
    EXPECT_TRUE(before.Restored()) << size.first << ": " << before.Difference();
    EXPECT_EQ(m_tool->m_nEllipseWidth, size.first);
  }
}

TEST_P(EllipseToolTest, ThickPenCommitsSpansAndUndoes)
{
  m_tool->m_nEllipseWidth = 160;
  m_tool->m_nEllipseHeight = 90;
  m_bench.App().m_nPenWidth = 20;
  m_bench.App().m_nForeIndex = 251;
  // The thick outline is built in the application's screen-sized scratch buffer.
  std::vector<BYTE> scratch(4 << 20);
  m_bench.App().m_pScreenBuf = scratch.data();
  m_bench.App().m_nScreenBufSize = static_cast<int>(scratch.size());
  const CUndoCheck before(*m_layer);
  m_bench.Play(Script().Key(' '));
  const POINT c = m_tool->m_ptCenter;
  DWORD v = 0;
  // The angle is 0 here, so the outline's middle line crosses the centre's row at half the width,
  // 160 / 2 = 80.
  m_layer->GetPixelRaw(&v, static_cast<int>(c.x) + 80, static_cast<int>(c.y));
  EXPECT_EQ(v, 251u) << "on the outline";
  m_bench.App().m_undo.Undo();
  EXPECT_TRUE(before.Restored()) << before.Difference();
}

INSTANTIATE_TEST_SUITE_P(Zooms, EllipseToolTest, ::testing::Values(1, 2, -2));

TEST(ShapeMarksTest, HandleCircleAndCrossMarker)
{
  CToolBench bench;
  CToolHost& host = bench.Host();
  CDC* dc = host.GetViewDC(host.View(), HARNESS_R2_XORPEN, 0x123456);
  // Radius 4 around (20, 30) gives the box 16..24 by 26..34; the cross is logged as two more
  // operations, the horizontal line first, each reaching 6 to either side.
  DrawHandleCircle(dc, 20, 30, 4);
  DrawCrossMarker(dc, 50, 60);
  host.ReleaseViewDC(host.View(), dc);
  const auto& log = bench.Canvas().Log();
  ASSERT_EQ(log.size(), 3u) << bench.Canvas().Dump();
  EXPECT_EQ(log[0].kind, CANVASOP::Ellipse);
  EXPECT_EQ(log[0].box.left, 16);
  EXPECT_EQ(log[0].box.top, 26);
  EXPECT_EQ(log[0].box.right, 24);
  EXPECT_EQ(log[0].box.bottom, 34);
  EXPECT_EQ(log[1].box.left, 44);
  EXPECT_EQ(log[1].box.right, 56);
  EXPECT_EQ(log[2].box.top, 54);
  EXPECT_EQ(log[2].box.bottom, 66);
}
} // namespace
