// The paste frame's geometry: set-up, directions, turns, scaling, corner and
// edge drags, mirrors, hit tests and the status texts of a drag.
#include "tools/text/OutlinePasteFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// Exercises the parallelogram an outline is pasted into, held as three whole-pixel corners P0, P1
// and P2, with the fourth, Q, at P1 + P2 - P0 and the centre C halfway between P1 and P2. Most
// tests place the corners with Frame(), act on the frame directly or through DragFrame(), then
// compare with Corners(), which prints the corners when they differ. kSame maps every layer point
// to the same client point, so the distances to handles in the cases are plain layer pixels.
const COutlinePasteFrame::ToClient kSame = [](POINT p) { return p; };

COutlinePasteFrame Frame(POINT p0, POINT p1, POINT p2)
{
  COutlinePasteFrame f;
  f.m_pt[0] = p0, f.m_pt[1] = p1, f.m_pt[2] = p2;
  // The corners were written straight into m_pt, so the centre, radii and angles that turns and
  // scaling start from must be derived from them here.
  f.Recompute();
  return f;
}

::testing::AssertionResult Corners(const COutlinePasteFrame& f, POINT p0, POINT p1, POINT p2)
{
  auto same = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
  if (same(f.m_pt[0], p0) && same(f.m_pt[1], p1) && same(f.m_pt[2], p2))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "P0 (" << f.m_pt[0].x << ", " << f.m_pt[0].y << ") P1 (" << f.m_pt[1].x
                                       << ", " << f.m_pt[1].y << ") P2 (" << f.m_pt[2].x << ", " << f.m_pt[2].y
                                       << ")";
}

// A whole drag on the frame at zoom 1: press, steps, release; the status
// texts in order.
std::vector<std::string> DragFrame(COutlinePasteFrame& f, POINT from, std::vector<POINT> steps, BOOL scale,
                                   BOOL ctrl = FALSE)
{
  std::vector<std::string> texts;
  // One string serves the whole drag, so a call that writes no status would show up as a repeat of
  // the text before it.
  std::string status;
  f.Press(from, from, kSame, scale, &status);
  texts.push_back(status);
  // The last step goes to Release alone: n steps give n - 1 Drag calls and n + 1 texts, and a
  // single step is a press followed directly by a release. The list must not be empty, because
  // steps.back() is read below.
  for (std::size_t i = 0; i + 1 < steps.size(); ++i)
  {
    f.Drag(steps[i], ctrl, &status);
    texts.push_back(status);
  }
  f.Release(steps.back(), ctrl, &status);
  texts.push_back(status);
  return texts;
}

TEST(OutlinePasteFrameTest, SetupScalesFromTheTopLeftAndShiftsByWholeLayerSizes)
{
  struct CASE
  {
    // The file's box and its scale, then the expected corners on a 100 x 100 layer. Only the size
    // is scaled: 10..50 at 1.5 gives a width of 60, so P1.x is 70. A box starting at x = 250 goes
    // back by 200 to 50, its right edge with it.
    int l, t, r, b;
    double s;
    POINT p0, p1, p2;
  } cases[] = {
    {10, 20, 50, 40, 1.0, {10, 20}, {50, 20}, {10, 40}},
    {10, 20, 50, 40, 1.5, {10, 20}, {70, 20}, {10, 50}},
    {0, 0, 3, 5, 0.5, {0, 0}, {2, 0}, {0, 3}}, // 1.5 and 2.5 round away from zero
    {250, 30, 290, 70, 1.0, {50, 30}, {90, 30}, {50, 70}},     // two widths back
    {5, 130, 15, 140, 2.0, {5, 30}, {25, 30}, {5, 50}},        // one height up
  };
  for (const CASE& c : cases)
  {
    COutlinePasteFrame f;
    f.Setup(c.l, c.t, c.r, c.b, c.s, 100, 100);
    EXPECT_TRUE(Corners(f, c.p0, c.p1, c.p2)) << c.l << " " << c.s;
    // Dividing by 2.0 keeps half pixels: in the 3 x 5 case at 0.5 the centre's y is 1.5.
    EXPECT_DOUBLE_EQ(f.m_dCenterX, (c.p1.x + c.p2.x) / 2.0);
    EXPECT_DOUBLE_EQ(f.m_dCenterY, (c.p1.y + c.p2.y) / 2.0);
    EXPECT_DOUBLE_EQ(f.m_dRadius1, std::hypot(c.p0.x - f.m_dCenterX, c.p0.y - f.m_dCenterY));
  }
}

TEST(OutlinePasteFrameTest, AngleIsVerticalOnlyBelowTheThreshold)
{
  constexpr double pi = std::numbers::pi;
  struct CASE
  {
    // Offsets from (10, 20) and the angle in radians, y growing downwards. Left of the start pi is
    // added to the arctangent, so (-1, -1) gives 5 pi / 4 while (1, -1) stays at -pi / 4. Two
    // equal points give pi / 2, with no division by zero.
    double dx, dy, angle;
  } cases[] = {
    {0.9e-8, 1, pi / 2},       {-0.9e-8, -1, 3 * pi / 2}, {0, 0, pi / 2},
    {1.1e-8, 1, std::atan(1 / 1.1e-8)}, {-1.1e-8, -1, std::atan(1 / 1.1e-8) + pi},
    {-1, 0, pi},               {-1, -1, 5 * pi / 4},      {1, -1, -pi / 4}, {2, 1, std::atan(0.5)},
  };
  for (const CASE& c : cases)
    EXPECT_DOUBLE_EQ(FrameAngle(10, 20, 10 + c.dx, 20 + c.dy), c.angle) << c.dx << " " << c.dy;
}

TEST(OutlinePasteFrameTest, TurnKeepsTheCentreAndTheRadii)
{
  COutlinePasteFrame f = Frame({100, 100}, {200, 100}, {100, 150});
  f.Turn(std::numbers::pi / 2); // a quarter clockwise on screen
  // A quarter turn takes an offset (x, y) from C to (-y, x): P0 at (-50, -25) from (150, 125) goes
  // to (25, -50), that is (175, 75).
  EXPECT_TRUE(Corners(f, {175, 75}, {175, 175}, {125, 75}));
  EXPECT_DOUBLE_EQ(f.m_dCenterX, 150);
  EXPECT_DOUBLE_EQ(f.m_dCenterY, 125);
  // Above the layer a corner rounds to its nearest pixel as well.
  COutlinePasteFrame g = Frame({0, 0}, {100, 0}, {0, 50});
  g.Turn(std::numbers::pi / 2);
  EXPECT_TRUE(Corners(g, {75, -25}, {75, 75}, {25, -25}));
}

TEST(OutlinePasteFrameTest, TurnDragShowsTheTotalAngleCounterClockwisePositive)
{
  COutlinePasteFrame f = Frame({100, 100}, {200, 100}, {100, 150});
  // From Q round the centre (150, 125) a quarter clockwise on screen.
  const auto texts = DragFrame(f, {200, 150}, {{150, 181}, {125, 175}}, FALSE);
  EXPECT_EQ(texts[0], "Rotated angle:   0.000");
  EXPECT_EQ(texts[2], "For Help, press F1");
  EXPECT_EQ(texts[1].substr(0, 15), "Rotated angle: ");
  // The mouse is straight below C here, about 63 degrees clockwise from Q, and clockwise counts as
  // negative. The 15 characters cut off are the label.
  EXPECT_LT(std::stod(texts[1].substr(15)), 0);
  EXPECT_TRUE(Corners(f, {175, 75}, {175, 175}, {125, 75}));
  EXPECT_FALSE(f.Dragging());
  // Back the other way by a quarter shows +90 on the way.
  std::string status;
  f.Press({125, 175}, {125, 175}, kSame, FALSE, &status); // Q now
  // The angle counts from the press, so the quarter turned before is not carried over.
  EXPECT_EQ(status, "Rotated angle:   0.000");
  f.Drag({200, 150}, FALSE, &status);
  EXPECT_EQ(status, "Rotated angle:  90.000");
}

TEST(OutlinePasteFrameTest, UniformScaleProjectsOnTheDiagonalAndAccumulatesTheDisplay)
{
  COutlinePasteFrame f = Frame({100, 100}, {200, 100}, {100, 150}); // C (150, 125)
  // Twice the way from C to P0, plus a step across the diagonal that the
  // projection ignores.
  auto texts = DragFrame(f, {100, 100}, {{50 + 25, 75 - 50}, {50, 75}}, TRUE);
  // The first step is (-75, -100) from C. Its part along the diagonal (-50, -25) is twice that
  // diagonal's length, hence 2.000 on the way.
  EXPECT_EQ(texts[0], "Scale:   1.000");
  EXPECT_EQ(texts[1], "Scale:   2.000");
  EXPECT_EQ(texts[2], "For Help, press F1");
  EXPECT_TRUE(Corners(f, {50, 75}, {250, 75}, {50, 175}));
  EXPECT_DOUBLE_EQ(f.m_dScale, 2.0);
  texts = DragFrame(f, {50, 75}, {{0, 50}, {0, 50}}, TRUE);
  // This drag alone enlarges by 1.5, from (-100, -50) to (-150, -75) off C; the display multiplies
  // it by the 2.0 already reached.
  EXPECT_EQ(texts[1], "Scale:   3.000");
  EXPECT_DOUBLE_EQ(f.m_dScale, 3.0);
  EXPECT_TRUE(Corners(f, {0, 50}, {300, 50}, {0, 200}));
  // The projection has no sign: past the centre the frame does not flip.
  DragFrame(f, {0, 50}, {{225, 162}}, TRUE);
  // (225, 162) lies beyond C at about half of P0's distance, so the frame shrinks to about half
  // and P0 stays on its upper left side.
  EXPECT_LT(f.m_pt[0].x, 150);
  EXPECT_LT(f.m_pt[0].y, 125);
  // A vertical diagonal measures the height alone.
  COutlinePasteFrame v = Frame({10, 0}, {10, 40}, {10, 0});
  v.m_dAngle1 = 3 * std::numbers::pi / 2;
  // C is (10, 20) and P0 lies 20 above it; the mouse is 40 below, and its x of 99 has no effect.
  EXPECT_DOUBLE_EQ(v.ScaleFactor(99, 60), 40.0 / 20);
}

TEST(OutlinePasteFrameTest, CornerAndEdgeDragsMoveTheirPointsOnly)
{
  struct CASE
  {
    POINT press, to;
    POINT p0, p1, p2;
  } cases[] = {
    {{200, 100}, {220, 90}, {100, 100}, {220, 90}, {100, 150}},  // P1: a shear
    {{100, 150}, {90, 160}, {100, 100}, {200, 100}, {90, 160}},  // P2
    {{100, 125}, {90, 125}, {90, 100}, {200, 100}, {90, 150}},   // the edge P0-P2
    {{150, 100}, {150, 80}, {100, 80}, {200, 80}, {100, 150}},   // the edge P0-P1
  };
  for (const CASE& c : cases)
  {
    COutlinePasteFrame f = Frame({100, 100}, {200, 100}, {100, 150});
    // The stop halfway shows that steps do not add up twice: an edge pulled 10 pixels left must
    // end at 10, not 15.
    DragFrame(f, c.press, {{(c.press.x + c.to.x) / 2, (c.press.y + c.to.y) / 2}, c.to}, FALSE);
    EXPECT_TRUE(Corners(f, c.p0, c.p1, c.p2)) << c.press.x << " " << c.press.y;
    EXPECT_DOUBLE_EQ(f.m_dCenterX, (c.p1.x + c.p2.x) / 2.0);
    EXPECT_DOUBLE_EQ(f.m_dCenterY, (c.p1.y + c.p2.y) / 2.0);
  }
  // P0 alone: C, P1 and P2 stay; radius 1 and angle 1 follow P0.
  COutlinePasteFrame f = Frame({100, 100}, {200, 100}, {100, 150});
  DragFrame(f, {100, 100}, {{90, 95}}, FALSE);
  EXPECT_TRUE(Corners(f, {90, 95}, {200, 100}, {100, 150}));
  // C depends on P1 and P2 alone, so moving P0 leaves it and changes only the distance, now (60,
  // 30).
  EXPECT_DOUBLE_EQ(f.m_dCenterX, 150);
  EXPECT_DOUBLE_EQ(f.m_dRadius1, std::hypot(60, 30));
}

TEST(OutlinePasteFrameTest, InsideOrCtrlMovesTheWholeFrame)
{
  for (POINT press : {POINT{130, 120}, POINT{200, 100}}) // inside; P1's handle with Ctrl
  {
    COutlinePasteFrame f = Frame({100, 100}, {200, 100}, {100, 150});
    // The press at x = 200 is on P1's handle, which without Ctrl would shear the frame.
    const BOOL ctrl = press.x == 200;
    DragFrame(f, press, {{press.x + 2, press.y + 3}, {press.x + 5, press.y + 7}}, FALSE, ctrl);
    EXPECT_TRUE(Corners(f, {105, 107}, {205, 107}, {105, 157})) << ctrl;
    EXPECT_DOUBLE_EQ(f.m_dCenterX, 155);
    EXPECT_DOUBLE_EQ(f.m_dCenterY, 132);
  }
  // Outside every handle and the frame nothing happens.
  COutlinePasteFrame f = Frame({100, 100}, {200, 100}, {100, 150});
  DragFrame(f, {300, 300}, {{320, 320}}, FALSE);
  EXPECT_TRUE(Corners(f, {100, 100}, {200, 100}, {100, 150}));
}

TEST(OutlinePasteFrameTest, MirrorsTwiceGiveTheCornersBack)
{
  COutlinePasteFrame f = Frame({100, 100}, {230, 110}, {90, 150});
  f.MirrorH();
  // P0 trades places with P2, and P1 with Q, here (220, 160). The same four points remain, so the
  // centre cannot move.
  EXPECT_TRUE(Corners(f, {90, 150}, {220, 160}, {100, 100}));
  EXPECT_DOUBLE_EQ(f.m_dCenterX, 160);
  f.MirrorH();
  EXPECT_TRUE(Corners(f, {100, 100}, {230, 110}, {90, 150}));
  f.MirrorV();
  // This time P0 trades with P1, and P2 with Q.
  EXPECT_TRUE(Corners(f, {230, 110}, {100, 100}, {220, 160}));
  EXPECT_DOUBLE_EQ(f.m_dCenterY, 130);
  f.MirrorV();
  EXPECT_TRUE(Corners(f, {100, 100}, {230, 110}, {90, 150}));
}

TEST(OutlinePasteFrameTest, HandlesAreHitInTheirOrder)
{
  struct CASE
  {
    // P0 is (100, 100) in every case. With the corners 10 apart the squares overlap and the order
    // decides: (106, 100) is 1 pixel from the edge's middle and 4 from P1, yet P1 wins. A square
    // is not symmetric: 4 to the right still hits, 5 does not, while 5 upwards does.
    POINT p1, p2, at;
    BOOL scale;
    int handle;
  } cases[] = {
    {{110, 100}, {100, 110}, {102, 102}, FALSE, FRAME_HANDLE_P0},
    {{110, 100}, {100, 110}, {106, 100}, FALSE, FRAME_HANDLE_P1},  // also on m01
    {{110, 100}, {100, 110}, {100, 106}, FALSE, FRAME_HANDLE_P2},  // also on m02
    {{140, 100}, {100, 140}, {100, 120}, FALSE, FRAME_HANDLE_EDGE02},
    {{140, 100}, {100, 140}, {120, 100}, FALSE, FRAME_HANDLE_EDGE01},
    {{140, 100}, {100, 140}, {104, 95}, FALSE, FRAME_HANDLE_P0},   // the square's corners
    {{140, 100}, {100, 140}, {105, 100}, FALSE, 0},
    {{140, 100}, {100, 140}, {130, 130}, FALSE, 0},
    {{140, 100}, {100, 140}, {100, 100}, TRUE, FRAME_HANDLE_SCALE},
    {{140, 100}, {100, 140}, {140, 100}, TRUE, 0},
    {{140, 100}, {100, 140}, {100, 120}, TRUE, 0},
  };
  for (const CASE& c : cases)
  {
    const COutlinePasteFrame f = Frame({100, 100}, c.p1, c.p2);
    EXPECT_EQ(COutlinePasteFrame::HitHandle(f.Client(kSame), c.at, c.scale), c.handle) << c.at.x << " " << c.at.y;
  }
}

TEST(OutlinePasteFrameTest, InsideLeavesTheRightAndBottomBorderOut)
{
  const COutlinePasteFrame box = Frame({10, 10}, {20, 10}, {10, 20});
  // (60, 60) lies in this frame's bounding box but outside its slanted sides, so a test of the box
  // alone would fail.
  const COutlinePasteFrame diamond = Frame({100, 50}, {150, 100}, {50, 100}); // Q (100, 150)
  struct CASE
  {
    const COutlinePasteFrame* f;
    POINT at;
    BOOL inside;
  } cases[] = {
    {&box, {10, 10}, TRUE},       {&box, {19, 19}, TRUE},      {&box, {20, 15}, FALSE},
    {&box, {15, 20}, FALSE},      {&box, {9, 15}, FALSE},      {&diamond, {100, 100}, TRUE},
    {&diamond, {60, 60}, FALSE},  {&diamond, {140, 100}, TRUE}, {&diamond, {100, 148}, TRUE},
    {&diamond, {100, 151}, FALSE},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(COutlinePasteFrame::Inside(c.f->Client(kSame), c.at), c.inside) << c.at.x << " " << c.at.y;
}

TEST(OutlinePasteFrameTest, ShiftIntoANewLayerKeepsTheShape)
{
  COutlinePasteFrame f = Frame({130, 75}, {170, 75}, {130, 95});
  // P0 decides the shift, two widths and one height here: 130 - 120 = 10 and 75 - 50 = 25. The
  // other corners and the centre move by the same amount.
  f.ShiftIntoLayer(60, 50);
  EXPECT_TRUE(Corners(f, {10, 25}, {50, 25}, {10, 45}));
  EXPECT_DOUBLE_EQ(f.m_dCenterX, 30);
  EXPECT_DOUBLE_EQ(f.m_dCenterY, 35);
}

} // namespace
