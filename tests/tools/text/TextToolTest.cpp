// The text tool on the harness at zoom 1, 2 and 1:2: Draw, the drags of the
// box, Space, the green preview's pen, the feedback left on screen and a
// refused font on repaints.
#include "tools/text/TextTool.h"

#include "imaging/AppState.h"
#include "platform/core/Profile.h"
#include "tests/support/TestFonts.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Loaded before any bench makes a temporary folder the current one.
const bool kTestFonts = UseTestFonts();

// Each test runs once per view zoom, which GetParam() hands to SetView. SetUp puts a running text
// tool on one layer; the tests then feed it keys and mouse moves through the bench and read back
// the tool's own members, the host's status line and the recorded canvas. No box stands on screen
// until the 'D' key is played, so a test can still change the text, the font or the profile before
// it calls Draw.
class TextToolTest : public ::testing::TestWithParam<int>
{
protected:
  void SetUp() override
  {
    // The fonts are set up during static initialisation, where no assertion can report a failure,
    // so the result is checked here for each test.
    ASSERT_TRUE(kTestFonts);
    m_layer = MakeFixture(24, 400, 300);
    m_layer->m_nDpi = 64;
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(GetParam(), 200, 150);
    m_tool = m_bench.Start<CTextTool>(ID_TOOL_TEXT);
    UseFont("Orvo Test Outlines");
    m_tool->m_strText = "ab";
  }
  // Runs before the fixture's members are destroyed, so the tool goes while its layer and bench
  // still exist. It must also cope with a test that has already deleted the tool.
  void TearDown() override { g_paintContext.DeleteCurrentTool(); }

  void UseFont(const char* face, int height = -72)
  {
    // Clearing the whole array and copying at most one byte less than its size keeps the name
    // terminated even if it is too long. The new font only takes effect with the next 'D' or 'T'
    // key.
    std::memset(m_tool->m_logFont.lfFaceName, 0, sizeof m_tool->m_logFont.lfFaceName);
    std::strncpy(m_tool->m_logFont.lfFaceName, face, sizeof m_tool->m_logFont.lfFaceName - 1);
    m_tool->m_logFont.lfHeight = height;
  }
  void Draw() { m_bench.Play(Script().Key('D')); }
  // Asks for the handle's place afresh on each call, because every resize, turn or move of the box
  // shifts the points.
  POINT Client(int k) { return m_bench.Host().ClientOf(m_tool->m_textBox.m_aPixels[k].x, m_tool->m_textBox.m_aPixels[k].y); }
  // Presses on handle k, drags by (dx, dy) client pixels, releases.
  void Drag(int k, int dx, int dy, bool shift = false)
  {
    // Taken once, before the script is built: the whole drag is fixed in client pixels even though
    // the handle moves along with it.
    const POINT from = Client(k);
    Script s;
    if (shift)
      s.Shift();
    // The stop half-way (20 of 40 pixels, say) makes the tool erase and redraw its XOR feedback at
    // least once in the middle of a drag.
    s.Move(from.x, from.y).Down(from.x, from.y).Move(from.x + dx / 2, from.y + dy / 2).Move(from.x + dx, from.y + dy);
    s.Up(from.x + dx, from.y + dy);
    m_bench.Play(s);
  }
  // What the screen shows equals what a fresh repaint draws: no XOR mark
  // was left behind or lost.
  void ExpectScreenAsRepainted()
  {
    // Must be read before Repaint, which replaces what the drag left on screen. Both lists are
    // then sorted, as only the operations count and not their order; Diff needs them sorted as
    // well.
    const std::vector<CANVASOP> now = m_bench.Canvas().ShowsNow();
    m_bench.Repaint();
    std::vector<CANVASOP> after = m_bench.Canvas().ShowsNow();
    std::sort(after.begin(), after.end());
    std::vector<CANVASOP> before = now;
    std::sort(before.begin(), before.end());
    // In the second Diff the arguments are swapped, so its "only before" lines are operations of
    // the fresh repaint.
    EXPECT_TRUE(before == after) << before.size() << " vs " << after.size() << "\n" << Diff(before, after).substr(0, 300) << Diff(after, before).substr(0, 300);
    // Two empty screens would compare equal, so an empty one fails here.
    EXPECT_FALSE(now.empty());
    EXPECT_EQ(m_bench.Canvas().OpenDCs(), 0);
  }
  static std::string Diff(const std::vector<CANVASOP>& a, const std::vector<CANVASOP>& b)
  {
    std::string out;
    // A binary search ignores how many copies there are. Lists that differ only in duplicates give
    // an empty text, and then only the two sizes in the message tell them apart.
    for (const CANVASOP& op : a)
      if (!std::binary_search(b.begin(), b.end(), op))
        out += "only before: " + op.Text() + "\n";
    for (const CANVASOP& op : b)
      if (!std::binary_search(a.begin(), a.end(), op))
        out += "only after: " + op.Text() + "\n";
    return out;
  }
  std::string ExpectedStatus()
  {
    char s[96];
    const TEXTBOX& b = m_tool->m_textBox.m_box;
    // The factor is 180 / pi: the box keeps its angle in radians, the status shows degrees, so pi
    // / 2 reads 90.00. Width and height are cut to whole numbers, not rounded.
    std::snprintf(s, sizeof s, "Angle=%5.2f, Width=%d, Height=%d", b.A * 57.29577951308232, int(b.W), int(b.H));
    return s;
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
  CTextTool* m_tool = nullptr;
};

// A negative zoom is a reduction: -2 is the 1:2 view.
INSTANTIATE_TEST_SUITE_P(Zooms, TextToolTest, ::testing::Values(1, 2, -2));

} // namespace

TEST_P(TextToolTest, DrawCentresTheBoxAtScaleOne)
{
  EXPECT_FALSE(m_tool->m_bActive);
  EXPECT_TRUE(m_bench.Canvas().Clean());
  Draw();
  ASSERT_TRUE(m_tool->m_bActive);
  RECT rc = {0, 0, 0, 0};
  PaintHost().GetViewClientRect(m_tool->m_pView, &rc);
  POINT centre = {rc.right / 2, rc.bottom / 2}, image = centre;
  // The expected centre goes through the host's own conversion from client to image pixels, so it
  // is rounded the same way and can be compared exactly at every zoom.
  PaintHost().ViewClientToImage(m_tool->m_pView, m_layer.get(), &centre, &image);
  EXPECT_EQ(m_tool->m_textBox.m_box.C.x, image.x);
  EXPECT_EQ(m_tool->m_textBox.m_box.C.y, image.y);
  EXPECT_GT(m_tool->m_dBaseWidth, 0.0);
  // A box as large as the laid-out text means both scale factors start at 1.
  EXPECT_EQ(m_tool->m_textBox.m_box.W, m_tool->m_dBaseWidth);
  EXPECT_EQ(m_tool->m_textBox.m_box.H, m_tool->m_dBaseHeight);
  EXPECT_FALSE(m_tool->m_aPreview.empty());
  EXPECT_EQ(m_bench.Host().Status(), ExpectedStatus());
  ExpectScreenAsRepainted();
}

TEST_P(TextToolTest, DragsResizeAndTurnWithTheStatusFollowing)
{
  Draw();
  const double w0 = m_tool->m_textBox.m_box.W, h0 = m_tool->m_textBox.m_box.H;
  // Point 5 lies opposite handle 1 and has to stay put while that handle is dragged. The tolerance
  // of one pixel leaves room for rounding.
  const DPOINT start = m_tool->m_textBox.m_aPoints[5];
  Drag(1, 40, 0);
  EXPECT_GT(m_tool->m_textBox.m_box.W, w0);
  EXPECT_NEAR(m_tool->m_textBox.m_aPoints[5].x, start.x, 1.0);
  EXPECT_NEAR(m_tool->m_textBox.m_aPoints[5].y, start.y, 1.0);
  EXPECT_DOUBLE_EQ(m_tool->m_dWidthFactor, m_tool->m_textBox.m_box.W / m_tool->m_dBaseWidth);
  EXPECT_EQ(m_bench.Host().Status(), ExpectedStatus());
  ExpectScreenAsRepainted();

  Drag(2, 20, 20);
  // After a corner drag the box's proportions must still follow from the two factors and the base
  // size; otherwise the text and its box would drift apart.
  EXPECT_NEAR(m_tool->m_textBox.m_box.W / m_tool->m_textBox.m_box.H, m_tool->m_dWidthFactor * m_tool->m_dBaseWidth / (m_tool->m_dHeightFactor * m_tool->m_dBaseHeight), 1e-9);
  EXPECT_GT(m_tool->m_textBox.m_box.H, h0);
  ExpectScreenAsRepainted();

  {
    // Handle 9 turns the box about point 0, its centre. The drag ends at 10 right of and 100 below
    // the centre, about 84.3 degrees, and Shift snaps that to the nearest multiple of 45, which is
    // 90. Client y grows downwards, so the angle is positive.
    const POINT from = Client(9), c = Client(0);
    const int dx = c.x + 10 - from.x, dy = c.y + 100 - from.y; // just off straight down
    Drag(9, dx, dy, true);
  }
  EXPECT_NEAR(m_tool->m_textBox.m_box.A, M_PI / 2, 1e-12);
  EXPECT_DOUBLE_EQ(std::fmod(m_tool->m_textBox.m_box.A, M_PI / 4), 0.0);
  // An angle of zero would also pass the remainder test above.
  EXPECT_NE(m_tool->m_textBox.m_box.A, 0.0);
  EXPECT_EQ(m_bench.Host().Status(), ExpectedStatus());
  ExpectScreenAsRepainted();

  // A press inside the box, away from the handles, moves it. At zoom 2 the 8 client pixels are
  // only 4 image pixels, so the check asks for the direction and not for an amount.
  const DPOINT c = m_tool->m_textBox.m_box.C;
  const POINT inside = m_bench.Host().ClientOf(int(c.x), int(c.y));
  m_bench.Play(Script().Move(inside.x, inside.y).Down(inside.x, inside.y).Move(inside.x + 8, inside.y + 4).Up(inside.x + 8, inside.y + 4));
  EXPECT_GT(m_tool->m_textBox.m_box.C.x, c.x);
  ExpectScreenAsRepainted();
}

TEST_P(TextToolTest, ShapeHandleDragChangesTheParameter)
{
  // The tool is already running here, so the shape must be picked up from the profile by Draw; the
  // assertion below makes sure that it was.
  WriteProfileInt("Text", "m_nShape", 8); // the arch: its handle stands above the box
  Draw();
  ASSERT_EQ(m_tool->m_shape.m_nShape, 8);
  UseFont("Orvo Test Outlines", -216); // big enough for the handle to stand clear at 1:2
  m_bench.Play(Script().Key('D'));
  // The parameter and the handle are read after the second Draw, since laying out the larger font
  // moves the handle.
  const double p2 = m_tool->m_shape.m_dP2;
  const POINT h = m_bench.Host().ClientOf(m_tool->m_shape.m_ptHandle.x, m_tool->m_shape.m_ptHandle.y);
  m_bench.Play(Script().Move(h.x, h.y).Down(h.x, h.y).Move(h.x, h.y - 6).Up(h.x, h.y - 6));
  EXPECT_NE(m_tool->m_shape.m_dP2, p2);
  ExpectScreenAsRepainted();
}

TEST_P(TextToolTest, SpaceCommitsOneStepEachAndKeepsTheBox)
{
  Draw();
  const TEXTBOX before = m_tool->m_textBox.m_box;
  const std::vector<BYTE> blank = ImageBytes(*m_layer);
  m_bench.Play(Script().Key(' '));
  const std::vector<BYTE> once = ImageBytes(*m_layer);
  EXPECT_NE(once, blank);
  EXPECT_TRUE(m_layer->m_bModified);
  EXPECT_TRUE(m_tool->m_bActive);
  EXPECT_EQ(m_tool->m_textBox.m_box.C.x, before.C.x);
  EXPECT_EQ(m_tool->m_textBox.m_box.W, before.W);
  ExpectScreenAsRepainted();
  m_bench.Play(Script().Key(' '));
  ExpectScreenAsRepainted();
  // Each Space is one step: one Undo takes back the second, one more the first.
  ASSERT_EQ(m_bench.App().m_undo.Undo(), 0);
  EXPECT_EQ(ImageBytes(*m_layer), once);
  ASSERT_EQ(m_bench.App().m_undo.Undo(), 0);
  EXPECT_EQ(ImageBytes(*m_layer), blank);
}

TEST_P(TextToolTest, PreviewPenFollowsTheZoom)
{
  Draw();
  int green = 0;
  // Solid green lines are the preview; the box outline uses a dotted pen and is passed over. The
  // 1:2 view expects the same width as zoom 2, hence the absolute value.
  for (const CANVASOP& op : m_bench.Canvas().ShowsNow())
    if (op.kind == CANVASOP::Line && op.colour == 0x00FF00 && op.penStyle == 0)
    {
      ++green;
      EXPECT_EQ(op.penWidth, std::abs(GetParam()));
    }
  // Without this the test would pass when no preview line was drawn at all.
  EXPECT_GT(green, 0);
}

TEST_P(TextToolTest, CanvasIsCleanAfterTheToolEnds)
{
  Draw();
  Drag(3, 0, 10);
  g_paintContext.DeleteCurrentTool();
  // The pointer dangles once the tool is deleted. The repaint that follows runs without a tool, so
  // no feedback may come back.
  m_tool = nullptr;
  m_bench.Repaint();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

TEST_P(TextToolTest, RefusedFontShowsItsMessageOnceNotOnEveryRepaint)
{
  UseFont("Orvo Test Cff");
  Draw();
  EXPECT_TRUE(m_tool->m_bError);
  for (int i = 0; i < 3; ++i)
    m_bench.Repaint();
  // Comparing the whole list checks the count too: three repaints must not add a second message.
  EXPECT_EQ(m_bench.Host().m_messages, (std::vector<int>{IDS_TEXT_FONT_NOT_SUPPORTED}));
  // Another Draw tries the font again: the message once more.
  Draw();
  m_bench.Repaint();
  EXPECT_EQ(m_bench.Host().m_messages, (std::vector<int>{IDS_TEXT_FONT_NOT_SUPPORTED, IDS_TEXT_FONT_NOT_SUPPORTED}));
}

TEST_P(TextToolTest, AFontPickedAfterARefusalIsLaidOutAtOnce)
{
  UseFont("Orvo Test Cff");
  Draw();
  ASSERT_TRUE(m_tool->m_bError);
  // The dialog cancelled hands the refused font back: not tried again.
  m_bench.Play(Script().Key('T'));
  EXPECT_TRUE(m_tool->m_bError);
  // The page's font dialog, reopened, hands on a usable font.
  UseFont("Orvo Test Outlines");
  m_bench.Play(Script().Key('T'));
  EXPECT_FALSE(m_tool->m_bError);
  EXPECT_TRUE(m_tool->m_bOutlinesRead);
  EXPECT_FALSE(m_tool->m_aPreview.empty());
  EXPECT_GT(m_tool->m_dBaseWidth, 0.0);
  EXPECT_EQ(m_tool->m_textBox.m_box.W, m_tool->m_dBaseWidth);
  EXPECT_EQ(m_bench.Host().m_messages, (std::vector<int>{IDS_TEXT_FONT_NOT_SUPPORTED}));
}

TEST_P(TextToolTest, DrawWithAnEmptyTextKeepsAZeroBaseAndSpaceDoesNothing)
{
  m_tool->m_strText.clear();
  Draw();
  // With a base width of zero the width factor cannot be worked out as box width over base width.
  // It has to stay at 1 through the drag instead of becoming infinite or NaN.
  EXPECT_EQ(m_tool->m_dBaseWidth, 0.0);
  Drag(1, 20, 0);
  EXPECT_EQ(m_tool->m_dWidthFactor, 1.0);
  m_bench.Play(Script().Key(' '));
  EXPECT_EQ(m_bench.App().m_undo.GetUndoCount(), 0);
}

TEST_P(TextToolTest, BoxOutlineIsDrawnInTheRubberBandColour)
{
  // Set before Draw, so that the outline is already drawn in this colour the first time.
  m_bench.Host().m_crRubber = 0x00FFFF;
  Draw();
  int dotted = 0;
  for (const CANVASOP& op : m_bench.Canvas().ShowsNow())
    if (op.kind == CANVASOP::Line && op.penStyle == DC_PEN_DOT)
    {
      ++dotted;
      EXPECT_EQ(op.colour, 0x00FFFFu); // black would change nothing under XOR
    }
  EXPECT_EQ(dotted, 6); // points 1, 2, 4, 6, 8, back to 1, then 9
}
