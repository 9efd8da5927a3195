// Skew correction and rectangle skew through the tool harness.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/SkewRectTool.h"
#include "tools/selection/SkewTool.h"
#include "tools/selection/Warp.h"

#include <gtest/gtest.h>

namespace
{
// Drives the two skew tools with scripted mouse and key input and checks the layer's pixels
// against a second copy of the same fixture or bytes saved beforehand. Both tools work in phases:
// a drag lays a rectangle, Space (key 32) ends the rectangle phase, further clicks and drags place
// lines or move an edge, and Apply or Ok writes the layer as one undo step. Use must come first,
// since it gives the bench its layer and view. The tests speak in layer pixels, which C turns into
// client points.
class SkewToolTest : public ::testing::Test
{
protected:
  void Use(std::unique_ptr<CTiledImage> layer)
  {
    // The bench is handed a plain pointer, so SetLayers has to follow each change of m_layer.
    m_layer = std::move(layer);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, m_layer->m_nWidth / 2, m_layer->m_nHeight / 2, m_layer->m_nWidth + 40,
                    m_layer->m_nHeight + 40);
  }
  // Runs before the members are destroyed, so the tool goes while its bench and layer still exist.
  void TearDown() override { g_paintContext.DeleteCurrentTool(); }
  POINT C(POINT p) { return m_bench.Host().ClientOf(p.x, p.y); }
  void Drag(POINT a, POINT b)
  {
    m_bench.Play(Script().Move(C(a).x, C(a).y).Down(C(a).x, C(a).y).Move(C(b).x, C(b).y).Up(C(b).x, C(b).y));
  }
  void RightClick(POINT a) { m_bench.Play(Script().Move(C(a).x, C(a).y).RDown(C(a).x, C(a).y).RUp(C(a).x, C(a).y)); }
  int Undos() { return m_bench.App().m_undo.GetUndoCount(); }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};
} // namespace

TEST_F(SkewToolTest, OneHorLineWithItsBottomEndMovedMapsTheSlantedStripOntoTheUprightOne)
{
  Use(MakeFixture(24, 120, 80));
  auto copy = MakeFixture(24, 120, 80);
  CUndoCheck check(*m_layer);
  CSkewTool* tool = m_bench.Start<CSkewTool>(32916);
  Drag({10, 10}, {100, 60});
  m_bench.Play(Script().Key(32));
  ASSERT_FALSE(tool->m_bRectMode);
  // Adds a line at x 50; the drag after it moves only the bottom end, whose x is b.
  RightClick({50, 35});
  ASSERT_EQ(tool->m_lines.size(), 1u);
  Drag({50, 60}, {60, 60});
  ASSERT_EQ(tool->m_lines[0].b, 60);
  const int undos = Undos();
  tool->Apply();
  EXPECT_EQ(Undos(), undos + 1);
  // The left strip: (10, 10)-(50, 10)-(60, 60)-(10, 60) onto x 10..49.
  std::vector<BYTE> strip(40 * 50 * 3, 0);
  // The sampler reads the copy because Apply has already changed the layer.
  CBufferSampler sampler(*copy, FALSE, strip.data(), 10, 10, 40, 50);
  // The corners go top left, top right, bottom left, bottom right, not round the strip as listed
  // above.
  WarpQuadToRect({10, 10}, {50, 10}, {10, 60}, {60, 60}, 10, 10, 40, 50, sampler);
  for (int y = 10; y < 60; ++y)
  {
    std::vector<BYTE> got(40 * 3);
    m_layer->GetRow(10, y, 40, got.data(), 0);
    // A strip row is 40 pixels of 3 bytes, 120 in all: y 10 compares bytes 0 to 119, y 11 bytes
    // 120 to 239.
    EXPECT_EQ(got, std::vector<BYTE>(strip.begin() + (y - 10) * 120, strip.begin() + (y - 9) * 120)) << y;
  }
  // The top row samples the unmoved ends: unchanged; the right column and
  // the bottom row are saved but keep their pixels.
  std::vector<BYTE> a(91 * 3), b(91 * 3);
  for (int y : {10, 60})
  {
    m_layer->GetRow(10, y, 91, a.data(), 0);
    copy->GetRow(10, y, 91, b.data(), 0);
    EXPECT_EQ(a, b) << "row " << y;
  }
  for (int y = 10; y <= 60; ++y)
  {
    m_layer->GetRow(100, y, 1, a.data(), 0);
    copy->GetRow(100, y, 1, b.data(), 0);
    // Only the first 3 bytes belong to this pixel; the rest of both buffers is left from the row
    // checks.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 3, b.begin())) << y;
  }
  m_bench.Repaint();
  EXPECT_TRUE(m_bench.Canvas().Clean());
  m_bench.App().m_undo.Undo();
  EXPECT_TRUE(check.Restored());
}

TEST_F(SkewToolTest, LinesAtOnePlaceGiveAStripOfNoWidthAndClicksOutsideAddNone)
{
  Use(MakeFixture(8, 120, 80));
  CSkewTool* tool = m_bench.Start<CSkewTool>(32916);
  Drag({10, 10}, {100, 60});
  m_bench.Play(Script().Key(32));
  RightClick({50, 35});
  Drag({50, 60}, {56, 60});
  // At y 30 the bent line has reached x 52.4 (50 + 6 * 20 / 50), so this click falls to its left.
  RightClick({50, 30});
  ASSERT_EQ(tool->m_lines.size(), 2u);
  EXPECT_EQ(tool->m_lines[0].b, 50); // the second line goes before the first
  EXPECT_EQ(tool->m_lines[1].b, 56);
  // Clicks on the left side, on the right side and beyond the left side: a line needs an x
  // strictly between 10 and 100.
  RightClick({10, 30});
  RightClick({100, 30});
  RightClick({5, 30});
  EXPECT_EQ(tool->m_lines.size(), 2u);
  auto copy = MakeFixture(8, 120, 80);
  tool->Apply();
  // The strip left of the straight line is upright already and comes back
  // as it was; the empty strip writes nothing; right of the bent line the
  // rows are resampled.
  std::vector<BYTE> a(40), b(40);
  for (int y = 10; y < 60; ++y)
  {
    m_layer->GetRow(10, y, 40, a.data(), 0);
    copy->GetRow(10, y, 40, b.data(), 0);
    EXPECT_EQ(a, b) << "row " << y;
  }
  // Without this check the test would also pass if Apply did nothing.
  EXPECT_NE(ImageBytes(*m_layer), ImageBytes(*copy));
}

TEST_F(SkewToolTest, ApplyWithoutALineOrOnAOneBitLayerChangesNothingAndRecordsNoStep)
{
  for (int bits : {8, 1})
  {
    Use(MakeFixture(bits, 60, 40));
    const std::vector<BYTE> before = ImageBytes(*m_layer);
    CSkewTool* tool = m_bench.Start<CSkewTool>(32916);
    Drag({5, 5}, {50, 30});
    m_bench.Play(Script().Key(32));
    // The 8-bit run has no line and the 1-bit run has one, so each is refused for its own reason.
    if (bits == 1)
      RightClick({20, 20});
    const int undos = Undos();
    tool->Apply();
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(ImageBytes(*m_layer), before);
    EXPECT_TRUE(tool->m_bRectMode);
  }
}

TEST_F(SkewToolTest, DirectionClicksStandOnlyInTheRectanglePhase)
{
  Use(MakeFixture(8, 60, 40));
  CSkewTool* tool = m_bench.Start<CSkewTool>(32916);
  tool->DirectionClicked(1);
  EXPECT_EQ(tool->m_nDirection, 1);
  Drag({5, 5}, {50, 30});
  m_bench.Play(Script().Key(32));
  tool->DirectionClicked(0);
  EXPECT_EQ(tool->m_nDirection, 1);
}

TEST_F(SkewToolTest, RectangleSkewHorShiftsEveryRowOntoTheLineAtA)
{
  Use(MakeFixture(8, 160, 90));
  auto copy = MakeFixture(8, 160, 90);
  CUndoCheck check(*m_layer);
  CSkewRectTool* tool = m_bench.Start<CSkewRectTool>(32906);
  Drag({30, 20}, {129, 70});
  m_bench.Play(Script().Key(32));
  ASSERT_FALSE(tool->m_bRectMode);
  // The whole bottom edge follows the corner: its right end goes from 129 to 109 and the width
  // stays 100.
  Drag({30, 70}, {10, 70}); // bottom-left corner, 20 to the left
  EXPECT_EQ(tool->m_ptBL.x, 10);
  EXPECT_EQ(tool->m_ptBR.x, 109);
  tool->Ok();
  // The source start moves 20 pixels over 50 rows: 30 - 20 * (y - 20) / 50 gives 30, 20 and 10.
  // These rows fall on whole pixels, so they can be compared byte for byte.
  const struct
  {
    int y, from;
  } rows[] = {{20, 30}, {45, 20}, {70, 10}};
  for (auto r : rows)
  {
    std::vector<BYTE> want(100), got(100);
    copy->GetRow(r.from, r.y, 100, want.data(), 0);
    m_layer->GetRow(10, r.y, 100, got.data(), 0);
    EXPECT_EQ(got, want) << "row " << r.y;
  }
  m_bench.Repaint();
  EXPECT_TRUE(m_bench.Canvas().Clean());
  m_bench.App().m_undo.Undo();
  EXPECT_TRUE(check.Restored());
}

TEST_F(SkewToolTest, RectangleSkewIgnoresEdgeMovesLeavingTheExtentAndOkWithoutShearRecordsNoStep)
{
  Use(MakeFixture(24, 100, 60));
  const std::vector<BYTE> before = ImageBytes(*m_layer);
  CSkewRectTool* tool = m_bench.Start<CSkewRectTool>(32906);
  Drag({5, 20}, {60, 50});
  m_bench.Play(Script().Key(32));
  Drag({60, 50}, {0, 50}); // would put the bottom-left corner at -55
  // The move is refused as a whole: the right corner stays at 60 too, although its own target 0
  // lies on the layer.
  EXPECT_EQ(tool->m_ptBL.x, 5);
  EXPECT_EQ(tool->m_ptBR.x, 60);
  // The outline drawn with NOT is on screen once, and gone after a second draw.
  m_bench.Repaint();
  EXPECT_EQ(m_bench.Canvas().ShowsNow().size(), 4u);
  const int undos = Undos();
  tool->Ok();
  EXPECT_EQ(Undos(), undos);
  EXPECT_EQ(ImageBytes(*m_layer), before);

  // A zero-height "Hor" rectangle whose edge was moved: no step, no change.
  Drag({30, 20}, {80, 20});
  m_bench.Play(Script().Key(32));
  ASSERT_FALSE(tool->m_bRectMode);
  Drag({80, 20}, {75, 20});
  // Makes sure there is a shear to apply, so that the missing undo step below comes from the zero
  // height and not from an unmoved edge as before.
  ASSERT_NE(tool->m_ptTL.x, tool->m_ptBL.x);
  tool->Ok();
  EXPECT_EQ(Undos(), undos);
  EXPECT_EQ(ImageBytes(*m_layer), before);
  m_bench.Repaint();
  EXPECT_TRUE(m_bench.Canvas().Clean());
}
