// Isolated noise: which patches count as specks (Area, Length, the chosen
// index, the search window), where their colour comes from, the box, one
// undo step per click, and no work on a layer that is not 8-bit.
#include "adjust/IsolatedNoise.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "tests/support/tools/ToolBenchTest.h"

namespace
{
using Rows = std::vector<std::string>;

class IsolatedNoiseTest : public ToolBenchTest
{
protected:
  // A click of the tool with the box's lower right corner at (x, y).
  CIsolatedNoiseTool* Click(int x, int y, int box, int area, int length, int colour = -1)
  {
    auto* tool = m_bench.Start<CIsolatedNoiseTool>(32953);
    tool->m_nBoxWidth = tool->m_nBoxHeight = box;
    tool->m_nArea = area;
    tool->m_nLength = length;
    tool->m_nColor = colour;
    m_bench.Play(Script().Move(x, y).Down(x, y).Up(x, y).Leave());
    return tool;
  }
};

TEST_F(IsolatedNoiseTest, SpecksByAreaLengthAndIndex)
{
  const Rows layer = {"0000000", "0100220", "0000000", "0003000", "0000000"};
  struct
  {
    int area, length, colour;
    Rows expected;
  } cases[] = {
    // A two-pixel speck has an extent of 1, which reaches Length 1.
    {1, 1, -1, {"0000000", "0000220", "0000000", "0000000", "0000000"}},
    {2, 2, -1, {"0000000", "0000000", "0000000", "0000000", "0000000"}},
    // Length above Area acts as Area.
    {1, 9, -1, {"0000000", "0000220", "0000000", "0000000", "0000000"}},
    {1, 1, 3, {"0000000", "0100220", "0000000", "0000000", "0000000"}},
    {2, 2, 2, {"0000000", "0100000", "0000000", "0003000", "0000000"}},
  };
  for (const auto& c : cases)
  {
    CTiledImage* image = AddLayer(8, layer);
    Click(6, 4, 6, c.area, c.length, c.colour);
    EXPECT_EQ(LayerRows(*image), c.expected) << c.area << " " << c.length << " " << c.colour;
  }
}

TEST_F(IsolatedNoiseTest, EffectiveLimits)
{
  EXPECT_EQ(EffectiveNoiseLimits(500, 500).nArea, 200);
  EXPECT_EQ(EffectiveNoiseLimits(500, 500).nLength, 200);
  EXPECT_EQ(EffectiveNoiseLimits(0, 7).nArea, 1);
  EXPECT_EQ(EffectiveNoiseLimits(10, 3).nLength, 3);
}

TEST_F(IsolatedNoiseTest, SpeckIsRepaintedOnlyInsideTheBox)
{
  CTiledImage* image = AddLayer(8, {"00000000", "00000000", "01110000", "00000000", "00000000"});
  // Box x 2..5, y 1..3: the speck's first pixel lies left of it.
  Click(5, 3, 3, 3, 3);
  EXPECT_EQ(LayerRows(*image), (Rows{"00000000", "00000000", "01000000", "00000000", "00000000"}));
}

TEST_F(IsolatedNoiseTest, PatchIsJudgedByItsPartInsideTheWindow)
{
  // A line of six pixels is too long for Length 5, but the window (rows -1
  // to 5) holds four of them; the box (rows 1 to 4) repaints three.
  CTiledImage* image = AddLayer(8, {"0000000", "0000000", "0001000", "0001000", "0001000", "0001000", "0001000",
                                    "0001000"});
  Click(5, 4, 3, 5, 5);
  EXPECT_EQ(LayerRows(*image), (Rows{"0000000", "0000000", "0000000", "0000000", "0000000", "0001000", "0001000",
                                     "0001000"}));
}

TEST_F(IsolatedNoiseTest, SeedAtOriginTakesItsRightNeighbour)
{
  CTiledImage* image = AddLayer(8, {"1222", "2222", "2222"});
  Click(2, 2, 2, 1, 1);
  EXPECT_EQ(LayerRows(*image), (Rows{"2222", "2222", "2222"}));
  // On the top row the left neighbour gives the colour.
  image = AddLayer(8, {"2322", "2222", "2222"});
  Click(3, 2, 3, 1, 1);
  EXPECT_EQ(LayerRows(*image), (Rows{"2222", "2222", "2222"}));
}

TEST_F(IsolatedNoiseTest, WhitePatchAcrossTheLeftEdgeIsNotNoise)
{
  CTiledImage* image = AddLayer(8, {"0000", "0000", "0000", "0000", "0000", "0000", "0000"});
  image->SetPixelRaw(255, 0, 4);
  image->m_bModified = FALSE;
  // The outside columns read as 255 and join the patch; taken as unsigned
  // numbers their x makes the extent huge.
  EXPECT_EQ(RemoveIsolatedNoise(image, 2, 5, 2, 2, 20, 20, -1), 0);
  EXPECT_FALSE(image->m_bModified);
}

TEST_F(IsolatedNoiseTest, OneUndoStepPerClickAndSettingsWritten)
{
  CTiledImage* image = AddLayer(8, {"00000", "01000", "00000", "00030", "00000"});
  CUndoCheck before(*image);
  Click(4, 4, 4, 7, 3);
  EXPECT_EQ(LayerRows(*image), (Rows{"00000", "00000", "00000", "00000", "00000"}));
  EXPECT_EQ(App().m_undo.GetUndoCount(), 1);
  EXPECT_EQ(GetProfileInt("DeleteNoise1", "m_nArea", 0), 7u);
  EXPECT_EQ(GetProfileInt("DeleteNoise1", "m_nLength", 0), 3u);
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
  App().m_undo.Undo();
  EXPECT_TRUE(before.Restored()) << before.Difference();
}

TEST_F(IsolatedNoiseTest, ClickOnA24BitLayerDoesNothing)
{
  AddLayer(8, {"0000", "0100", "0000"});
  auto* tool = m_bench.Start<CIsolatedNoiseTool>(32953);
  // The tool stays while another layer becomes active.
  CTiledImage* image = AddLayer(24, {"0000", "0100", "0000"}, {0x102030, 0x405060});
  CUndoCheck before(*image);
  tool->m_nArea = tool->m_nLength = 5;
  m_bench.Play(Script().Move(3, 2).Down(3, 2).Up(3, 2).Leave());
  EXPECT_TRUE(before.Restored()) << before.Difference();
  EXPECT_EQ(App().m_undo.GetUndoCount(), 0);
}

TEST_F(IsolatedNoiseTest, RightDragResizesTheBoxDownToTwo)
{
  AddLayer(8, std::vector<std::string>(60, std::string(60, '0')));
  auto* tool = m_bench.Start<CIsolatedNoiseTool>(32953);
  m_bench.Play(Script().Move(40, 40).RDown(40, 40).Move(45, 43));
  EXPECT_EQ(tool->m_nBoxWidth, 35);
  EXPECT_EQ(tool->m_nBoxHeight, 33);
  m_bench.Play(Script().Move(0, 0).RUp(0, 0));
  EXPECT_EQ(tool->m_nBoxWidth, 2);
  EXPECT_EQ(tool->m_nBoxHeight, 2);
  m_bench.Play(Script().Move(1, 2));
  EXPECT_EQ(tool->m_nBoxWidth, 2) << "without the right button the box only moves";
  EXPECT_EQ(tool->m_ptLast.x, 1);
  EXPECT_EQ(tool->m_ptLast.y, 2);
  EXPECT_FALSE(m_bench.Canvas().Clean()) << "the box shows while the pointer is over the view";
  m_bench.Play(Script().Leave());
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

} // namespace
