// The polygon and star tools: vertices by equal turns, placing, Ctrl scaling
// in view pixels, right-button edits, the star's inner ring and ratio, keys
// and the commit's undo step.
#include "tools/shapes/PolygonTools.h"

#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

double Dist(POINT a, POINT b)
{
  return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y));
}

// Each case turns vertex 0 by i/n of a full circle around (100, 100). Layer y grows downwards, so
// a quarter turn takes the right-hand vertex to the bottom one, (100, 150). The opposite vertices
// are 51 and not 50: the expected values fit an offset that gets 0.5 added and is then cut towards
// zero, as -50 + 0.5 = -49.5 becomes -49, and 100 - 49 = 51.
TEST(RotatePointTest, SquareAndTriangleVertices)
{
  const POINT c = {100, 100}, v0 = {150, 100};
  const struct
  {
    int n, i;
    POINT expected;
  } cases[] = {{4, 1, {100, 150}}, {4, 2, {51, 100}}, {4, 3, {100, 51}}, {3, 1, {76, 143}}, {3, 2, {76, 58}}};
  for (const auto& k : cases)
  {
    // The product with kPi comes before the division by n, so i / n is never an integer division.
    const POINT p = RotatePoint(k.i * 2 * kPi / k.n, c, v0);
    EXPECT_EQ(p.x, k.expected.x) << k.n << "/" << k.i;
    EXPECT_EQ(p.y, k.expected.y) << k.n << "/" << k.i;
  }
}

// Fixture for both tools, run once per zoom. Scripts play in client coordinates while the
// expectations are in layer pixels, so positions go through C() or ImageToClient() first.
class FigureTest : public ::testing::TestWithParam<int>
{
protected:
  void SetUp() override
  {
    m_layer = MakeFixture(8, 400, 300);
    // The bench gets a bare pointer; the fixture keeps ownership of the layer.
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(GetParam(), 150, 120);
    m_bench.App().m_nPenWidth = 1;
    m_bench.App().m_nForeIndex = 7;
  }
  // The tool has to go while the layer and the bench still exist, and TearDown runs before the
  // members are destroyed. Tests that end the tool themselves come through here a second time.
  void TearDown() override { g_paintContext.DeleteCurrentTool(); }
  POINT C(int x, int y) { return m_bench.Host().ClientOf(x, y); }
  // Press at the centre, drag vertex 0 to v, release.
  void Place(POINT centre, POINT v)
  {
    const POINT a = C(static_cast<int>(centre.x), static_cast<int>(centre.y));
    const POINT b = C(static_cast<int>(v.x), static_cast<int>(v.y));
    m_bench.Play(Script().Drag(a, b, 3));
  }
  int Zoom() const { return GetParam(); }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};

TEST_P(FigureTest, PlacingASquareGivesItsVerticesAndTwoSidesCountAsThree)
{
  auto* tool = m_bench.Start<CPolygonTool>(32963);
  tool->m_nSides = 4;
  Place({150, 120}, {200, 120});
  ASSERT_TRUE(tool->m_bPlaced);
  EXPECT_EQ(tool->m_nCorners, 4);
  EXPECT_EQ(tool->m_aVertices[0].x, 200);
  EXPECT_EQ(tool->m_aVertices[1].y, 170);
  // Radius 50 around (150, 120) would put this vertex at x = 100 and the next at y = 70; the
  // rounding shown in RotatePointTest gives 101 and 71.
  EXPECT_EQ(tool->m_aVertices[2].x, 101);
  EXPECT_EQ(tool->m_aVertices[3].y, 71);
  // Key 27 is Esc: it takes the figure out of placing without a commit.
  m_bench.Play(Script().Key(27));
  EXPECT_FALSE(tool->m_bPlaced);
  tool->m_nSides = 2;
  Place({150, 120}, {200, 120});
  EXPECT_EQ(tool->m_nCorners, 3);
  m_bench.Play(Script().Key(27));
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

TEST_P(FigureTest, CtrlReopensAndScalesByViewPixelsAtAnyZoom)
{
  auto* tool = m_bench.Start<CPolygonTool>(32963);
  tool->m_nSides = 5;
  Place({150, 120}, {190, 120});
  // Measured and not assumed to be 40, because at zoom -2 the placed vertex may be a pixel off.
  const double r0 = Dist(tool->m_aVertices[0], tool->m_ptCenter);
  m_bench.Play(Script().Key(27));
  // Ctrl + press re-opens the kept figure; 10 view pixels right add 10 layer pixels.
  m_bench.Play(Script().Ctrl().Down(20, 20).Move(25, 20).Move(30, 20).Up(30, 20).Release());
  EXPECT_NEAR(Dist(tool->m_aVertices[0], tool->m_ptCenter), r0 + 10, 0.5);
  EXPECT_EQ(tool->m_ptCenter.x, 150);
  m_bench.Play(Script().Key(27));
  // The press is nowhere near the figure, as just the distance dragged counts. Scaling goes on
  // from the size the last drag left: r0 + 10 - 4 = r0 + 6.
  m_bench.Play(Script().Ctrl().Down(40, 40).Move(36, 40).Up(36, 40).Release());
  EXPECT_NEAR(Dist(tool->m_aVertices[0], tool->m_ptCenter), r0 + 6, 0.5) << "4 to the left shrink";
  // With Rotate, Ctrl + click puts vertex 0 at the click.
  m_bench.Play(Script().Key(27).Key('E'));
  EXPECT_TRUE(tool->m_bRotate);
  // This point is 40 straight above the centre, while vertex 0 was about 46 to the right, so the
  // click sets both the angle and the radius.
  const POINT at = C(150, 80);
  m_bench.Play(Script().Ctrl().Click(at).Release());
  EXPECT_NEAR(tool->m_aVertices[0].x, 150, Zoom() < 0 ? 1 : 0);
  EXPECT_NEAR(tool->m_aVertices[0].y, 80, Zoom() < 0 ? 1 : 0);
}

TEST_P(FigureTest, RightDragsMoveAllOrOneVertexAndTheCommitIsOneStep)
{
  auto* tool = m_bench.Start<CPolygonTool>(32963);
  tool->m_nSides = 4;
  tool->m_bCross = TRUE;
  Place({150, 120}, {190, 120});
  const POINT c = C(150, 120);
  // The centre moves by the view's pixels, in layer pixels.
  m_bench.Play(Script().RDown(static_cast<int>(c.x), static_cast<int>(c.y)).Move(static_cast<int>(c.x) + 6, static_cast<int>(c.y) - 4).RUp(static_cast<int>(c.x) + 6, static_cast<int>(c.y) - 4));
  EXPECT_EQ(tool->m_ptCenter.x, 156);
  EXPECT_EQ(tool->m_ptCenter.y, 116);
  EXPECT_EQ(tool->m_aVertices[0].x, 196);
  // Vertex 1 alone: the square becomes irregular.
  const POINT v1 = m_bench.Host().ImageToClient(tool->m_aVertices[1]);
  const POINT to = C(170, 170);
  m_bench.Play(Script().RDown(static_cast<int>(v1.x), static_cast<int>(v1.y)).Move(static_cast<int>(to.x), static_cast<int>(to.y)).RUp(static_cast<int>(to.x), static_cast<int>(to.y)));
  EXPECT_NEAR(tool->m_aVertices[1].x, 170, Zoom() < 0 ? 1 : 0);
  EXPECT_EQ(tool->m_aVertices[0].x, 196);
  const CUndoCheck before(*m_layer);
  // Copied before the commit. At zoom -2 the vertex may be a pixel away from (170, 170), so the
  // outline is looked up where it really is.
  const POINT p = tool->m_aVertices[1];
  m_bench.Play(Script().Key(' '));
  EXPECT_FALSE(tool->m_bPlaced);
  DWORD v = 0;
  m_layer->GetPixelRaw(&v, static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_EQ(v, 7u) << "the outline runs through the moved vertex";
  // Six pixels left of the moved centre (156, 116), well inside the outline, so only the cross can
  // have painted here.
  m_layer->GetPixelRaw(&v, 156 - 6, 116);
  EXPECT_EQ(v, 7u) << "the cross";
  m_bench.App().m_undo.Undo();
  EXPECT_TRUE(before.Restored()) << before.Difference();
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

TEST_P(FigureTest, StarInnerRingLiesHalfwayInAngleAtTheRatio)
{
  auto* tool = m_bench.Start<CStarTool>(32964);
  Place({150, 120}, {250, 120});
  ASSERT_EQ(tool->m_nPoints, 5);
  for (int i = 0; i < 5; ++i)
  {
    const POINT c = tool->m_ptCenter;
    // The outer radius is 100 and the starting ratio one half. The tolerance covers vertices
    // rounded to whole pixels.
    EXPECT_NEAR(Dist(tool->m_aInner[i], c), 50, 1.5) << i;
    const double outer = std::atan2(static_cast<double>(tool->m_aOuter[i].y - c.y), static_cast<double>(tool->m_aOuter[i].x - c.x));
    const double inner = std::atan2(static_cast<double>(tool->m_aInner[i].y - c.y), static_cast<double>(tool->m_aInner[i].x - c.x));
    // The remainder brings the difference back into -pi to pi. Outer vertex 2 is near 144 degrees
    // and its inner one near 180, which atan2 may return as -180; the raw difference of -324 then
    // becomes 36, or pi / 5.
    EXPECT_NEAR(std::remainder(inner - outer, 2 * kPi), kPi / 5, 0.03) << i;
  }
  // G takes the page's ratio.
  tool->m_nRatioPercent = 30;
  m_bench.Play(Script().Key('G'));
  // 30 percent of the outer radius of 100.
  EXPECT_NEAR(Dist(tool->m_aInner[2], tool->m_ptCenter), 30, 1.5);
}

TEST_P(FigureTest, StarCtrlDragOfAnInnerVertexChangesTheRatioUpToTheOuterRadius)
{
  auto* tool = m_bench.Start<CStarTool>(32964);
  Place({150, 120}, {230, 120});
  const POINT in = m_bench.Host().ImageToClient(tool->m_aInner[0]);
  const int x = static_cast<int>(in.x), y = static_cast<int>(in.y);
  // Ctrl comes after the right press: the anchor is taken at its first step.
  m_bench.Play(Script().RDown(x, y).Ctrl().Move(x, y).Move(x + 10, y).Release());
  // The 10 pixels are added to the inner radius, (40 + 10) / 80 = 0.625. The pointer itself ends
  // only about 48 from the centre, because inner vertex 0 lies 36 degrees off the horizontal.
  EXPECT_NEAR(tool->m_dRatio, 0.625, 0.02) << "from 40 to 50 of 80";
  // The page's value is the ratio cut to a whole percent, so 0.625 shows as 62.
  EXPECT_EQ(tool->m_nRatioPercent, static_cast<int>(tool->m_dRatio * 100));
  EXPECT_NEAR(Dist(tool->m_aInner[3], tool->m_ptCenter), 50, 1.5) << "the inner ring follows";
  EXPECT_NEAR(Dist(tool->m_aOuter[3], tool->m_ptCenter), 80, 1.5) << "the outer ring keeps its vertices";
  // Dragging on past the outer radius stops changing the ratio.
  m_bench.Play(Script().Ctrl().Move(x + 60, y).Release().RUp(x + 60, y));
  EXPECT_LT(tool->m_dRatio, 1.0);
  EXPECT_LT(Dist(tool->m_aInner[0], tool->m_ptCenter), 80);
}

TEST_P(FigureTest, StarElementsSwitchOnScreenAndCommitUndoes)
{
  auto* tool = m_bench.Start<CStarTool>(32964);
  Place({150, 120}, {190, 120});
  m_bench.Play(Script().Key('1').Key('3').Key('5').Key('7').Key('9').Key('A').Key('2'));
  EXPECT_FALSE(tool->m_bInnerWall);
  EXPECT_TRUE(tool->m_bOuterWall && tool->m_bInnerRadial && tool->m_bOuterRadial && tool->m_bInnerCircle &&
              tool->m_bOuterCircle);
  // Taken after the keys and before Space, so the Undo below is compared with the layer as it was
  // just before the commit.
  const CUndoCheck before(*m_layer);
  m_bench.Play(Script().Key(' '));
  DWORD v = 0;
  m_layer->GetPixelRaw(&v, 170, 120);
  EXPECT_EQ(v, 7u) << "the outer spoke to vertex 0";
  m_bench.App().m_undo.Undo();
  EXPECT_TRUE(before.Restored()) << before.Difference();
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

// At -2 a client position cannot name each layer pixel, hence the tolerance of 1 that some tests
// allow for negative zooms.
INSTANTIATE_TEST_SUITE_P(Zooms, FigureTest, ::testing::Values(1, 2, -2));
} // namespace
