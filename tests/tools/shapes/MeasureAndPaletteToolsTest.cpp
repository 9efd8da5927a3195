// The ruler, the hand move and the palette copy: tools that change no pixels
// (or only a palette).
#include "tools/shapes/CopyPaletteTool.h"
#include "tools/shapes/MeasureTools.h"

#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

namespace
{
class MeasureToolsTest : public ToolBenchTest
{
};

TEST_F(MeasureToolsTest, RulerShowsTheDragInTheProgramsUnit)
{
  CTiledImage* layer = AddLayer(8, std::vector<std::string>(60, std::string(60, '0')));
  layer->m_nDpi = 254;
  m_bench.Start<CRulerTool>(20028);
  App().m_nUnits = 0x10; // pixels
  m_bench.Play(Script().Down(10, 10));
  EXPECT_TRUE(m_bench.Canvas().Clean()); // the two marks at one point cancel
  m_bench.Play(Script().Move(25, 30).Move(40, 50));
  EXPECT_EQ(Host().Status(), "Start(10,10), End(40,50), dX=30.0, dY=40.0, dL=50.0 pixels");
  EXPECT_FALSE(m_bench.Canvas().Clean()); // the line and its marks
  m_bench.Play(Script().Up(40, 50));
  // A 254-pixel drag at 254 dpi in millimetres: one inch. The client area is
  // 200 wide, so the view shows the layer at 1:2.
  App().m_nUnits = 0x11;
  m_bench.SetView(-2, 100, 80);
  const POINT a = Host().ClientOf(0, 5), b = Host().ClientOf(254, 5);
  m_bench.Play(Script().Down(a.x, a.y).Move(b.x, b.y).Up(b.x, b.y));
  EXPECT_NE(Host().Status().find("dX=25.4, dY=0.0, dL=25.4 mm"), std::string::npos) << Host().Status();
  // Moves without the capture change nothing.
  const std::size_t texts = Host().m_status.size();
  m_bench.Play(Script().Move(20, 20));
  EXPECT_EQ(Host().m_status.size(), texts);
}

TEST_F(MeasureToolsTest, HandMoveKeepsTheLayerPointUnderThePointerWithinTheLayer)
{
  struct Case
  {
    int repeatType; // 0: repeat off
    int dx, dy;
    POINT want;
  };
  const Case cases[] = {
      {0, 100, 0, {200, 150}},   // 100 to the right at 1:1: the centre 100 further left
      {0, 0, -30, {300, 180}},   // up: the centre moves down
      {0, -900, 0, {399, 150}},  // beyond the right edge: the edge pixel
      {0, 900, 900, {0, 0}},     // beyond the top-left corner
      {3, -900, 0, {799, 150}},  // a second copy across and down: twice the range
      {13, 0, -900, {300, 299}}, // a second copy across only
  };
  for (const Case& c : cases)
  {
    auto layer = MakeFixture(8, 400, 300, c.repeatType);
    m_bench.SetLayers({layer.get()});
    m_bench.SetView(1, 300, 150);
    m_bench.Start<CHandMoveTool>(20016);
    m_bench.Play(Script().Drag({50, 50}, {50 + c.dx, 50 + c.dy}, 3));
    const HARNESSVIEW& v = Host().ViewState(Host().ActiveViewIndex());
    EXPECT_EQ(v.hpos, c.want.x) << c.repeatType << " " << c.dx << "," << c.dy;
    EXPECT_EQ(v.vpos, c.want.y) << c.repeatType << " " << c.dx << "," << c.dy;
    g_paintContext.DeleteCurrentTool();
  }
}

// --- Copy palette ----------------------------------------------------------------------

class CopyPaletteTest : public ToolBenchTest
{
protected:
  // Two 8-bit layers whose palette entries are numbered: entry i of the
  // first is (i, 0, 0), of the second (0, i, 0).
  void SetUp() override
    {
    m_pA = AddLayer(8, {"0"});
    m_pB = AddLayer(8, {"0"});
    for (int i = 0; i < 256; ++i)
    {
      m_pA->m_pPalette[i] = {static_cast<BYTE>(i), 0, 0, 0};
      m_pB->m_pPalette[i] = {0, static_cast<BYTE>(i), 0, 0};
    }
    m_pTool = m_bench.Start<CCopyPaletteTool>(32940);
  }
  // A click with layer index active chooses it.
  void ChooseLayer(int index)
  {
    Host().SetActiveLayer(Host().Doc(), index, FALSE);
    m_bench.Play(Script().Click({0, 0}));
  }
  CTiledImage* m_pA = nullptr;
  CTiledImage* m_pB = nullptr;
  CCopyPaletteTool* m_pTool = nullptr;
};

TEST_F(CopyPaletteTest, RunStopsAtTheLastTargetEntryAndTheToolEnds)
{
  ChooseLayer(0);
  ChooseLayer(1);
  EXPECT_EQ(m_pTool->m_pSource, m_pA);
  EXPECT_EQ(m_pTool->m_pTarget, m_pB);
  EXPECT_EQ(Host().m_nBeeps, 2);
  m_pTool->m_nStart = 250;
  m_pTool->m_nEnd = 255;
  m_pTool->m_nTargetStart = 253;
  EXPECT_EQ(m_pTool->Copy(), 3);
  for (int j = 253; j <= 255; ++j)
    EXPECT_EQ(m_pB->m_pPalette[j].rgbBlue, j - 3) << j;
  EXPECT_EQ(m_pB->m_pPalette[252].rgbGreen, 252);
  EXPECT_TRUE(m_pB->m_bModified);
  EXPECT_EQ(Host().CountOf("PostToolCommand 745"), 1);
}

TEST_F(CopyPaletteTest, ClicksAlternateAndTheSameLayerCopiesUpwardsOneByOne)
{
  ChooseLayer(0);
  ChooseLayer(0);
  ChooseLayer(1); // a new source; the target stays
  EXPECT_EQ(m_pTool->m_pSource, m_pB);
  EXPECT_EQ(m_pTool->m_pTarget, m_pA);
  ChooseLayer(0);
  ChooseLayer(0);
  m_pTool->m_nStart = 10;
  m_pTool->m_nEnd = 13;
  m_pTool->m_nTargetStart = 12;
  EXPECT_EQ(m_pTool->Copy(), 4);
  // 10, 11 land on 12, 13 before they are read again.
  const int want[] = {10, 11, 10, 11, 10, 11, 16};
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(m_pA->m_pPalette[10 + k].rgbBlue, want[k]) << 10 + k;
}

TEST_F(CopyPaletteTest, TargetEntriesBelowZeroAreSkipped)
{
  ChooseLayer(0);
  ChooseLayer(1);
  m_pTool->m_nStart = 0;
  m_pTool->m_nEnd = 5;
  m_pTool->m_nTargetStart = -3;
  const RGBQUAD before = m_pB->m_pPalette[3];
  EXPECT_EQ(m_pTool->Copy(), 3); // source 3, 4, 5 to target 0, 1, 2
  EXPECT_EQ(m_pB->m_pPalette[0].rgbBlue, 3);
  EXPECT_EQ(m_pB->m_pPalette[2].rgbBlue, 5);
  EXPECT_EQ(m_pB->m_pPalette[3].rgbGreen, before.rgbGreen);
  // Nothing is copied for End below Start, but the tool still ends.
  EXPECT_EQ(CopyPaletteRange(*m_pA, *m_pB, 9, 8, 0), 0);
}

TEST_F(CopyPaletteTest, ALayerDeletedOrClosedBeforeCopyIsForgotten)
{
  ChooseLayer(0);
  ChooseLayer(1);
  const std::vector<BYTE> palette(reinterpret_cast<BYTE*>(m_pB->m_pPalette),
                                  reinterpret_cast<BYTE*>(m_pB->m_pPalette) + 1024);
  // The target is deleted (the test still holds its memory).
  Host().RemoveLayer(1);
  m_pTool->m_nEnd = 255;
  EXPECT_EQ(m_pTool->Copy(), -1);
  EXPECT_EQ(m_pTool->m_pTarget, nullptr);
  EXPECT_EQ(m_pTool->m_pSource, m_pA);
  EXPECT_EQ(Host().CountOf("PostToolCommand 745"), 0);
  EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<BYTE*>(m_pB->m_pPalette),
                              reinterpret_cast<BYTE*>(m_pB->m_pPalette) + 1024),
            palette);
  // The source's view closes: the source goes too.
  m_bench.Play(Script().Destroy(0));
  EXPECT_EQ(m_pTool->m_pSource, nullptr);
  EXPECT_EQ(m_pTool->Copy(), -1);
}
} // namespace
