// The image insert tool: building the cut line and splitting the layer along it.
#include "tests/support/tools/ToolBenchTest.h"
#include "tools/selection/ImageInsertTool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Draws cut lines with the image insert tool and checks how Apply splits the layer and opens a
// band of fill along the cut. A press and a release add a segment, Esc takes the last one back,
// and Apply sends the new image through the layer sink into m_results. The fixture swaps the
// pointer mover and the layer sink for its own and restores both at the end; SpyMove has no
// fixture to write to, so its moves are collected in this global.
std::vector<POINT> g_insertMoves;
void SpyMove(POINT screen)
{
  g_insertMoves.push_back(screen);
}

class ImageInsertTest : public ToolBenchTest
{
protected:
  ImageInsertTest()
  {
    // The list outlives a single test, so each test starts by emptying it.
    g_insertMoves.clear();
    m_oldMover = SetPointerMover(&SpyMove);
    m_oldSink = SetSelectionLayerSink([this](COstrelView*, std::unique_ptr<CTiledImage> image) {
      m_results.push_back(std::move(image));
    });
  }
  ~ImageInsertTest() override
  {
    SetPointerMover(m_oldMover);
    SetSelectionLayerSink(m_oldSink);
  }
  // A 24-bit w x h fixture layer and the tool with a teal fill and band D.
  CImageInsertTool* Start(int w, int h, int D)
  {
    // Replaces, and so destroys, the layer of an earlier call; a test that calls Start twice has
    // to end the first tool before that.
    m_layer = MakeFixture(24, w, h);
    Host().SetLayers({m_layer.get()});
    auto* tool = m_bench.Start<CImageInsertTool>(20026);
    tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, static_cast<int>(kFill), -1);
    tool->m_nDistance = D;
    return tool;
  }
  // Column x of an image as bytes.
  static std::vector<BYTE> Column(CTiledImage& image, int x)
  {
    std::vector<BYTE> out;
    for (int y = 0; y < image.m_nHeight; ++y)
    {
      // Room for one 24-bit pixel, so the helper does not suit other depths.
      BYTE p[3];
      image.GetRow(x, y, 1, p, 0);
      out.insert(out.end(), p, p + 3);
    }
    return out;
  }
  static constexpr COLORREF kFill = RGB(0, 128, 128);
  std::unique_ptr<CTiledImage> m_layer;
  std::vector<std::unique_ptr<CTiledImage>> m_results;
  PointerMover m_oldMover = nullptr;
  SelectionLayerSink m_oldSink;
};

// The fill as a column of the given height.
std::vector<BYTE> FillColumn(int h)
{
  std::vector<BYTE> out;
  for (int y = 0; y < h; ++y)
    out.insert(out.end(), {128, 128, 0});
  return out;
}
} // namespace

TEST_F(ImageInsertTest, AVerticalCutOpensABandOfFillColumns)
{
  auto* tool = Start(100, 50, 10);
  m_bench.Play(Script().Down(40, 0).Up(40, 49));
  ASSERT_EQ(tool->m_nSegments, 1);
  tool->Apply();
  ASSERT_EQ(m_results.size(), 1u);
  CTiledImage& out = *m_results[0];
  ASSERT_EQ(out.m_nWidth, 110);
  ASSERT_EQ(out.m_nHeight, 50);
  for (int x = 0; x < 110; ++x)
  {
    SCOPED_TRACE(x);
    // The cut column 40 stays with the left part. Columns 41 to 50 are the band, and from 51 on
    // the layer continues ten columns further right: 51 shows its column 41.
    if (x <= 40)
      EXPECT_EQ(Column(out, x), Column(*m_layer, x));
    else if (x <= 50)
      EXPECT_EQ(Column(out, x), FillColumn(50));
    else
      EXPECT_EQ(Column(out, x), Column(*m_layer, x - 10));
  }
}

TEST_F(ImageInsertTest, ABandOfZeroCopiesTheLayer)
{
  auto* tool = Start(30, 20, 0);
  // A bent cut of two segments.
  m_bench.Play(Script().Down(10, 0).Up(16, 9).Down(0, 0).Up(8, 19));
  ASSERT_EQ(tool->m_nSegments, 2);
  tool->Apply();
  ASSERT_EQ(m_results.size(), 1u);
  EXPECT_EQ(ImageBytes(*m_results[0]), ImageBytes(*m_layer));
}

TEST_F(ImageInsertTest, ACutShortOfTheBottomIsRefused)
{
  auto* tool = Start(100, 50, 10);
  // The line ends at row 44, five short of the last row 49.
  m_bench.Play(Script().Down(40, 0).Up(40, 44));
  tool->Apply();
  EXPECT_TRUE(m_results.empty());
  EXPECT_EQ(Host().m_messages, (std::vector<int>{IDS_CANNOT_SPLIT}));
  EXPECT_EQ(Host().m_messageTexts, (std::vector<std::string>{"This line cannot split the image."}));
}

TEST_F(ImageInsertTest, AReleaseNearTheEndAddsNothingAndAFarOneMovesThePointerToTheMiddle)
{
  auto* tool = Start(100, 50, 10);
  // The release is 6 columns and 7 rows from the press, too near to make a segment or move the
  // pointer.
  m_bench.Play(Script().Down(40, 0).Up(46, 7));
  EXPECT_EQ(tool->m_nSegments, 0);
  EXPECT_TRUE(g_insertMoves.empty());
  m_bench.Play(Script().Down(0, 0).Up(40, 30));
  ASSERT_EQ(tool->m_nSegments, 1);
  // Point 1 is the segment's middle: half-way from (0, 0) to (40, 30) is (20, 15). It is selected,
  // and the pointer is put on it. As the line was still empty, the press at (0, 0) did count as
  // its start.
  EXPECT_EQ(tool->m_aPoints[1].x, 20);
  EXPECT_EQ(tool->m_aPoints[1].y, 15);
  EXPECT_EQ(tool->m_nSelected, 1);
  ASSERT_EQ(g_insertMoves.size(), 1u);
  EXPECT_EQ(g_insertMoves[0].x, 1020); // the harness's screen is the client moved by (1000, 500)
  EXPECT_EQ(g_insertMoves[0].y, 515);
}

TEST_F(ImageInsertTest, AHorizontalCutDrawnRightToLeftEqualsLeftToRight)
{
  std::vector<BYTE> results[2];
  for (int pass = 0; pass < 2; ++pass)
  {
    // Each pass reads m_results[0], so the image of the pass before has to go.
    m_results.clear();
    auto* tool = Start(40, 30, 6);
    // Direction 1 cuts from side to side, so the band adds to the height: 30 + 6 = 36, with the
    // width unchanged.
    tool->m_nDirection = 1;
    if (pass == 0)
      m_bench.Play(Script().Down(0, 10).Up(20, 14).Down(0, 0).Up(39, 12));
    else
      m_bench.Play(Script().Down(39, 12).Up(20, 14).Down(0, 0).Up(0, 10));
    tool->Apply();
    ASSERT_EQ(m_results.size(), 1u);
    EXPECT_EQ(m_results[0]->m_nWidth, 40);
    EXPECT_EQ(m_results[0]->m_nHeight, 36);
    results[pass] = ImageBytes(*m_results[0]);
    // The next pass's Start destroys this layer, so the tool must be gone by then.
    g_paintContext.DeleteCurrentTool();
  }
  EXPECT_EQ(results[0], results[1]);
}

// Esc takes segments back but leaves their points in the array: reversing
// the line must take only the live points.
TEST_F(ImageInsertTest, AfterEscOnlyTheLivePointsAreCut)
{
  auto* tool = Start(100, 50, 10);
  // The first segment runs from bottom to top, so the line has to be reversed before the cut. The
  // two after it are there to be taken back by Esc.
  m_bench.Play(Script().Down(40, 49).Up(40, 0).Down(0, 0).Up(80, 20).Down(0, 0).Up(90, 45));
  ASSERT_EQ(tool->m_nSegments, 3);
  m_bench.Play(Script().Key(27).Key(27));
  ASSERT_EQ(tool->m_nSegments, 1);
  tool->Apply();
  ASSERT_EQ(m_results.size(), 1u);
  CTiledImage& out = *m_results[0];
  EXPECT_EQ(Column(out, 40), Column(*m_layer, 40));
  // The band starts right of column 40, as for a line drawn downwards, and column 51 continues
  // with the layer's column 41.
  EXPECT_EQ(Column(out, 41), FillColumn(50));
  EXPECT_EQ(Column(out, 51), Column(*m_layer, 41));
  EXPECT_TRUE(Host().m_messages.empty());
}

TEST_F(ImageInsertTest, EscThreeTimesEmptiesTheLineAndTheNextPressStartsANewOne)
{
  auto* tool = Start(100, 50, 10);
  m_bench.Play(Script().Down(10, 0).Up(10, 20).Down(0, 0).Up(10, 40).Down(0, 0).Up(10, 49));
  m_bench.Play(Script().Key(27).Key(27).Key(27));
  EXPECT_EQ(tool->m_nSegments, 0);
  m_bench.Play(Script().Down(60, 0).Up(60, 49));
  ASSERT_EQ(tool->m_nSegments, 1);
  // Point 0 is the new press and not the old start at column 10, although the points of the
  // emptied line were never overwritten until then.
  EXPECT_EQ(tool->m_aPoints[0].x, 60);
  EXPECT_TRUE(m_bench.Canvas().OpenDCs() == 0);
}
