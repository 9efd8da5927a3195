// The seed colour picker: what reaches the separation page at press, drag
// and release, the pick area, and the view's layers around a drag.
#include "tools/shapes/GetSeedColorTool.h"

#include "imaging/ColorPickPage.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

namespace
{
// Drives the seed colour picker with direct mouse calls and checks the messages a recording page
// receives. A press sends the pixel under it, each move inside the pick area sends the mean of the
// rectangle between press point and mouse, and the release repeats the last colour sent. During
// the drag the view shows only the active layer, and the earlier list must come back on release or
// when the tool is destroyed. The layers are drawn as strings whose digits index the colour list
// given beside them.
constexpr UINT kLeft = 0x0001;

class CRecordingPickPage : public CMyPropertyPage
{
public:
  // Keeps each pick in order of arrival with its phase (press, drag or release), so the tests can
  // compare whole sequences.
  long SendMessage(UINT message, DWORD wParam, long lParam) override
  {
    EXPECT_EQ(message, WM_SEED_COLOR_PICKED);
    m_picks.emplace_back(wParam, static_cast<int>(lParam));
    return 0;
  }
  // Draws nothing; it keeps just enough to show that the tool handed its arguments on.
  void RenderPreview(COstrelView*, CTiledImage* image, BITMAPINFO*, BYTE*, int left, int, int, int) override
  {
    m_pPreviewImage = image;
    m_nPreviewLeft = left;
  }
  std::vector<std::pair<COLORREF, int>> m_picks;
  CTiledImage* m_pPreviewImage = nullptr;
  int m_nPreviewLeft = -1;
};

class GetSeedColorToolTest : public ToolBenchTest
{
protected:
  // The page is a member of the fixture, so it outlives the tools the tests create on the stack.
  void SetUp() override { App().m_pColorPickPage = &m_page; }
  std::vector<int> Visible() { return Host().GetVisibleLayerList(Host().View()); }
  void SetVisible(std::vector<int> list) { Host().ViewState(Host().ActiveViewIndex()).visible = std::move(list); }
  using Picks = std::vector<std::pair<COLORREF, int>>;
  CRecordingPickPage m_page;
};

// Stored 24-bit values (blue low) and the COLORREFs (red low) they are sent as.
constexpr DWORD kA = 0x0A1420, kB = 0x0B1521, kC = 0x0C1623;

TEST_F(GetSeedColorToolTest, ClickOnTheFirstRowOrColumnOrBesideTheLayerOnlyBeeps)
{
  AddLayer(24, {"000", "000", "000"}, {kA});
  CGetSeedColorTool tool;
  // On this 3 x 3 layer the pick area is x and y from 1 to 2: index 0 is refused just like 3,
  // which lies past the edge.
  for (POINT p : {POINT{0, 1}, POINT{1, 0}, POINT{0, 0}, POINT{3, 1}, POINT{1, 3}})
  {
    tool.OnLButtonDown(kLeft, p.x, p.y);
    tool.OnLButtonUp(0, p.x, p.y);
  }
  // One tone for each of the five presses and none for the releases. A refused press also takes no
  // mouse capture and leaves the visible layers alone.
  EXPECT_EQ(Host().m_tones, (std::vector<std::pair<int, int>>(5, {3000, 150})));
  EXPECT_TRUE(m_page.m_picks.empty());
  EXPECT_FALSE(Host().m_bCapture);
  EXPECT_TRUE(Host().m_visibleHistory.empty());
}

TEST_F(GetSeedColorToolTest, ClickSendsThePixelAtPressAndRelease)
{
  AddLayer(24, {"000", "010", "000"}, {kA, kB});
  CGetSeedColorTool tool;
  tool.OnLButtonDown(kLeft, 1, 1);
  tool.OnLButtonUp(0, 1, 1);
  // The stored value 0x0B1521 has blue low, so as a COLORREF its bytes are reversed to 0x21150B.
  // The release sends it again although the mouse never moved.
  EXPECT_EQ(m_page.m_picks, (Picks{{0x21150B, SEED_PICK_PRESS}, {0x21150B, SEED_PICK_RELEASE}}));
  EXPECT_TRUE(m_bench.Canvas().Clean());
  EXPECT_FALSE(Host().m_bCapture);
}

TEST_F(GetSeedColorToolTest, DragSendsExactIntegerMeansAndTheLastOneAtRelease)
{
  // Blue 0x20, 0x21, 0x23: a sum of four that does not divide evenly.
  AddLayer(24, {"0000", "0120", "0200", "0000"}, {kA, kB, kC});
  CGetSeedColorTool tool;
  tool.OnLButtonDown(kLeft, 1, 1);
  tool.OnMouseMove(kLeft, 2, 1); // kB, kC
  tool.OnMouseMove(kLeft, 2, 2); // kB, kC, kC, kA
  tool.OnMouseMove(kLeft, 1, 1); // back over the press point: that pixel
  tool.OnMouseMove(kLeft, 0, 2); // outside the pick area: the frame moves, nothing is sent
  tool.OnLButtonUp(0, 0, 2);
  // COLORREFs: red 0x0B..., blue in the high byte. Two pixels: blue (0x21 +
  // 0x23) / 2 = 0x22; four: blue (0x21 + 0x23 + 0x23 + 0x20) / 4 = 33.75,
  // sent as 0x21, red 45 / 4 as 0x0B.
  const COLORREF two = 0x22150B;
  // Cut down to whole numbers, this mean equals the press pixel kB: green is 85 / 4 = 21, or 0x15.
  // Rounding to nearest would give blue 0x22 instead.
  const COLORREF four = 0x21150B;
  EXPECT_EQ(m_page.m_picks, (Picks{{0x21150B, SEED_PICK_PRESS},
                                   {two, SEED_PICK_DRAG},
                                   {four, SEED_PICK_DRAG},
                                   {0x21150B, SEED_PICK_DRAG},
                                   {0x21150B, SEED_PICK_RELEASE}}));
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(GetSeedColorToolTest, IndexedLayersAverageTheirPaletteColours)
{
  CTiledImage* layer = AddLayer(8, {"000", "012", "000"});
  layer->m_pPalette[1] = {10, 20, 30, 0}; // blue, green, red
  layer->m_pPalette[2] = {11, 21, 33, 0};
  CGetSeedColorTool tool;
  tool.OnLButtonDown(kLeft, 1, 1);
  tool.OnMouseMove(kLeft, 2, 1);
  tool.OnLButtonUp(0, 2, 1);
  ASSERT_EQ(m_page.m_picks.size(), 3u);
  EXPECT_EQ(m_page.m_picks[0].first, 30u | 20u << 8 | 10u << 16);
  // The colours are averaged, not the indexes: red (30 + 33) / 2 = 31, green 41 / 2 = 20, blue 21
  // / 2 = 10, each cut down. Averaging indexes 1 and 2 could only give a colour that is in the
  // palette.
  EXPECT_EQ(m_page.m_picks[1].first, 31u | 20u << 8 | 10u << 16);
}

TEST_F(GetSeedColorToolTest, OnlyTheActiveLayerShowsWhileTheButtonIsHeldAndTheOrderComesBack)
{
  AddLayer(24, {"00", "00"}, {kA});
  AddLayer(24, {"00", "00"}, {kB});
  AddLayer(24, {"00", "00"}, {kC});
  Host().SetActiveLayer(Host().Doc(), 1, FALSE);
  // The list is out of numeric order on purpose of the check below: restoring it must bring back
  // the saved sequence, not just the same set of layers.
  SetVisible({2, 0, 1});
  CGetSeedColorTool tool;
  tool.OnLButtonDown(kLeft, 1, 1);
  EXPECT_EQ(Visible(), (std::vector<int>{1}));
  EXPECT_EQ(m_page.m_picks.at(0).first, 0x21150Bu) << "the active layer's pixel";
  tool.OnLButtonUp(0, 1, 1);
  EXPECT_EQ(Visible(), (std::vector<int>{2, 0, 1}));
  // One repaint for hiding the other layers at press and one for showing them again at release.
  EXPECT_EQ(Host().CountOf("InvalidateMainWindow"), 2);
}

TEST_F(GetSeedColorToolTest, ToolEndedDuringADragGivesTheLayersAndTheMouseBack)
{
  AddLayer(24, {"00", "00"}, {kA});
  AddLayer(24, {"00", "00"}, {kB});
  SetVisible({0, 1});
  {
    // The inner scope destroys the tool with the button still down, so its destructor has to do
    // what the release would have done.
    CGetSeedColorTool tool;
    tool.OnLButtonDown(kLeft, 1, 1);
  }
  EXPECT_EQ(Visible(), (std::vector<int>{0, 1}));
  EXPECT_FALSE(Host().m_bCapture);
}

TEST_F(GetSeedColorToolTest, WithoutAPageNothingIsSentAndForegroundPicksArePassedOn)
{
  AddLayer(24, {"00", "00"}, {kA});
  CGetSeedColorTool tool;
  tool.OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x123456, -1);
  tool.OnNotify(TOOL_NOTIFY_BACK_COLOR, 0x654321, -1);
  // A foreground pick is sent as a press and release pair with the colour unchanged; the
  // background pick sends nothing.
  EXPECT_EQ(m_page.m_picks, (Picks{{0x123456, SEED_PICK_PRESS}, {0x123456, SEED_PICK_RELEASE}}));

  App().m_pColorPickPage = nullptr;
  tool.OnLButtonDown(kLeft, 1, 1);
  tool.OnLButtonUp(0, 1, 1);
  // Still the two picks from the notification: with no page set the click runs through, sends
  // nothing and leaves no frame on the canvas.
  EXPECT_EQ(m_page.m_picks.size(), 2u);
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(GetSeedColorToolTest, PreviewGoesToThePageAndTheCursorMarksThePickArea)
{
  CTiledImage* layer = AddLayer(24, {"000", "000"}, {kA});
  CGetSeedColorTool tool;
  tool.RenderPreview(Host().View(), layer, nullptr, nullptr, 7, 0, 3, 2);
  EXPECT_EQ(m_page.m_pPreviewImage, layer);
  EXPECT_EQ(m_page.m_nPreviewLeft, 7);

  Host().m_ptCursor = {2, 1};
  tool.OnSetCursor(nullptr, 1, 0);
  EXPECT_EQ(Host().Cursor(), CGetSeedColorTool::kPickCursor);
  // Row 0 is outside the pick area, so the cursor follows the same limit as the click.
  Host().m_ptCursor = {2, 0};
  tool.OnSetCursor(nullptr, 1, 0);
  EXPECT_EQ(Host().Cursor(), IDC_ARROW);
}
} // namespace
