// The three gradient tools through the harness: the linear drag and its
// status text, the missing template, the free-mode boundaries with their
// Esc rules, and the Gradient 2 ellipses, handles and menu.
#include "tools/shapes/GradientTools.h"

#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/tools/shapes/ShapeLayers.h"
#include "tools/shapes/GradientTemplate.h"

#include <gtest/gtest.h>

namespace
{
// The value is a raw pixel: a palette index on the 8-bit layers here, and on the 24-bit ones a
// colour of three equal bytes, so that one grey number describes it.
std::unique_ptr<CTiledImage> Plain(int bits, int w, int h, DWORD value)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(w, h, static_cast<WORD>(bits), 0xFFFFFF);
  img->FillRectRepeat(0, 0, w, h, value);
  return img;
}

// A 4 x 4 grey picture whose pixel (x, y) is (x + y) mod 4, for any path.
int LoadGreyQuarters(const char*, CTiledImage* image, std::unique_ptr<CTiledFileBinding>*)
{
  image->Create(4, 4, 8, 0);
  // The palette sends index i to grey i, so the indices 0 to 3 stored below are grey levels as
  // well.
  for (int i = 0; i < 256; ++i)
    image->m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      image->SetPixelRaw(static_cast<DWORD>((x + y) % 4), x, y);
  return 1;
}

// Each test runs at zoom 1 and at zoom 2. Pointer targets on the layer go through C(), while
// results are read in layer pixels, so the same expectations hold at both.
class GradientToolTest : public ::testing::TestWithParam<int>
{
protected:
  // The layer is borrowed, and the tests pass its middle as the view position. Black to white
  // makes a grey read from the layer tell directly how far along the ramp the pixel lies.
  void Show(CTiledImage* layer, int hpos, int vpos)
  {
    m_bench.SetLayers({layer});
    m_bench.SetView(GetParam(), hpos, vpos, 800, 600);
    m_bench.App().m_crForeColor = RGB(0, 0, 0);
    m_bench.App().m_crBackColor = RGB(255, 255, 255);
  }
  void TearDown() override
  {
    // The current tool and the image loader are global and outlive the fixture; left in place,
    // they would carry over into the next test.
    g_paintContext.DeleteCurrentTool();
    SetImageFileLoader(nullptr);
  }
  // Layer to client coordinates under the current view, so Show() has to come first.
  POINT C(int x, int y) { return m_bench.Host().ClientOf(x, y); }
  CToolBench m_bench;
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Zoom, GradientToolTest, ::testing::Values(1, 2));

TEST_P(GradientToolTest, LinearDragShowsInchesAndLaysOneStep)
{
  auto layer = Plain(24, 400, 100, 0x646464);
  Show(layer.get(), 200, 50);
  m_bench.App().m_nUnits = 0x13; // inches
  auto* tool = m_bench.Start<CGradientTool>(710);
  // Without dither the greys follow from the geometry alone and can be compared with fixed
  // numbers.
  tool->m_state.m_settings.nDither = 0;
  m_bench.Play(Script().Drag(C(10, 50), C(310, 50)));
  const auto& status = m_bench.Host().m_status;
  ASSERT_FALSE(status.empty());
  // The drag covers 310 - 10 = 300 layer pixels, which count as one inch on this layer.
  EXPECT_EQ(status.back(), "dx =   1.00, dy =   0.00, Len =   1.00");
  EXPECT_EQ(tool->m_lastResult, GradientResult::Drawn);
  // Both points lie outside the dragged span of 10 to 310: the linear gradient still covers them,
  // with the plain end colours.
  EXPECT_EQ(Grey(*layer, 2, 10), 0);
  EXPECT_EQ(Grey(*layer, 390, 90), 255);
  EXPECT_TRUE(m_bench.Canvas().Clean());
  EXPECT_EQ(m_bench.App().m_undo.Undo(), 0);
  EXPECT_EQ(Grey(*layer, 2, 10), 0x64);

  // A click lays nothing.
  m_bench.Play(Script().Click(C(50, 50)));
  EXPECT_EQ(tool->m_lastResult, GradientResult::TooShort);
  // The drag's own step was undone above, so -1 shows both that the drag left a single step and
  // that the click added none.
  EXPECT_EQ(m_bench.App().m_undo.Undo(), -1);
  // The pen bar's opacity becomes the next gradient's.
  m_bench.App().m_nPenOpacity = 40;
  tool->OnNotify(TOOL_NOTIFY_OPACITY, 40, 40);
  EXPECT_EQ(tool->m_state.m_settings.nOpacity, 40);
}

TEST_P(GradientToolTest, TemplateStyleWithoutTemplateSaysSo)
{
  auto layer = Plain(8, 100, 100, 5);
  Show(layer.get(), 50, 50);
  auto* tool = m_bench.Start<CGradientTool>(710);
  tool->m_state.m_settings.nStyle = GRADIENT_STYLE_TEMPLATE;
  m_bench.Play(Script().Drag(C(10, 10), C(80, 80)));
  // The whole list is compared, so a second message for the same drag would fail too.
  EXPECT_EQ(m_bench.Host().m_messages, std::vector<int>{GRADIENT_STRING_NO_TEMPLATE});
  EXPECT_EQ(tool->m_pImage, nullptr);
  EXPECT_EQ(Grey(*layer, 50, 50), 5);
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_P(GradientToolTest, FreeModeSegmentsCursorAndEsc)
{
  auto layer = Plain(24, 200, 160, 0x646464);
  Show(layer.get(), 100, 80);
  auto* tool = m_bench.Start<CFreeGradientTool>(20013);
  tool->m_state.m_settings.nDither = 0;
  // A click adds nothing.
  m_bench.Play(Script().Click(C(20, 20)));
  EXPECT_EQ(tool->m_nSegments[0], 0);
  // A drag adds a segment; the cursor goes to its middle vertex.
  m_bench.Play(Script().Drag(C(20, 20), C(180, 20)));
  ASSERT_EQ(tool->m_nSegments[0], 1);
  // One segment has two ends and a middle vertex between them; index 1 is the middle, at (20 +
  // 180) / 2 = 100.
  EXPECT_EQ(tool->CountVertices(), 3);
  EXPECT_EQ(tool->m_ptVertex[1].x, 100);
  ASSERT_FALSE(m_bench.Host().m_cursorMoves.empty());
  const POINT moved = m_bench.Host().m_cursorMoves.back();
  const POINT mid = C(100, 20);
  // One layer pixel spans as many client pixels as the zoom, so the cursor may be off by at most
  // one layer pixel.
  EXPECT_LE(std::abs(moved.x - mid.x), GetParam());
  EXPECT_LE(std::abs(moved.y - mid.y), GetParam());
  // A right drag there bends the segment.
  m_bench.Play(Script().RDown(mid.x, mid.y).Move(C(100, 30).x, C(100, 30).y).RUp(C(100, 30).x, C(100, 30).y));
  EXPECT_EQ(tool->m_ptVertex[1].y, 30);
  // Space, the second boundary, Space: the gradient is laid.
  m_bench.Play(Script().Key(' ').Drag(C(20, 120), C(180, 120)).Key(' '));
  EXPECT_EQ(tool->m_nState, 2);
  // Row 110 lies about nine tenths of the way from the bent boundary at 30 to the one at 120, far
  // from the layer's own grey.
  EXPECT_NE(Grey(*layer, 100, 110), 0x64);
  // Esc takes it back and shows both boundaries again.
  m_bench.Play(Script().Key(27));
  EXPECT_EQ(tool->m_nState, 1);
  EXPECT_EQ(tool->m_nSegments[0], 1);
  EXPECT_EQ(tool->m_nSegments[1], 1);
  EXPECT_EQ(Grey(*layer, 100, 110), 0x64);
}

TEST_P(GradientToolTest, FreeModeEscAfterAFailedLayKeepsAnEarlierStep)
{
  auto layer = Plain(24, 200, 160, 0x646464);
  Show(layer.get(), 100, 80);
  // Someone else's step: one pixel changed.
  CUndoManager& undo = m_bench.App().m_undo;
  undo.BeginStep(FALSE);
  // The area is saved while it still holds the old grey; undoing this step would therefore wipe
  // out the pixel set below.
  undo.SaveRectLTRB(0, 0, 1, 1);
  undo.EndStep();
  layer->SetPixelRaw(0x0000FF, 0, 0);
  auto* tool = m_bench.Start<CFreeGradientTool>(20013);
  tool->m_state.m_settings.nStyle = GRADIENT_STYLE_TEMPLATE; // no template: nothing is laid
  m_bench.Play(Script().Drag(C(20, 20), C(180, 20)).Key(' ').Drag(C(20, 120), C(180, 120)).Key(' '));
  // The tool reaches state 2 even though nothing was laid, so the state alone does not tell Esc
  // that there is a step of its own to undo.
  EXPECT_EQ(tool->m_nState, 2);
  m_bench.Play(Script().Key(27));
  EXPECT_EQ(tool->m_nState, 1);
  DWORD v = 0;
  layer->GetPixelRaw(&v, 0, 0);
  // Had Esc undone the newest step regardless, this pixel would be 0x646464 again.
  EXPECT_EQ(v, 0x0000FFu);
}

TEST_P(GradientToolTest, Gradient2RingKeepsTheInnerDisc)
{
  auto layer = Plain(24, 400, 300, 0x646464);
  Show(layer.get(), 200, 150);
  auto* tool = m_bench.Start<CGradient2Tool>(20030);
  tool->m_state.m_settings.nDither = 0;
  const int cx = tool->m_ellipse[0].cx, cy = tool->m_ellipse[0].cy;
  EXPECT_EQ(tool->m_ellipse[1].width, 200);
  m_bench.Play(Script().Key(' '));
  EXPECT_EQ(Grey(*layer, cx, cy), 0x64);
  EXPECT_EQ(Grey(*layer, cx + 30, cy), 0x64);
  // The ring runs from radius 50 to radius 100. At 52 the ramp is 2/50 of the way, about 10; at 75
  // it is half way, about 127; at 97 it is 47/50, about 240. Radius 30 and radius 120 fall outside
  // the ring and keep the layer's grey.
  EXPECT_LE(Grey(*layer, cx + 52, cy), 20);
  EXPECT_NEAR(Grey(*layer, cx + 75, cy), 127, 12);
  EXPECT_GE(Grey(*layer, cx + 97, cy), 230);
  EXPECT_EQ(Grey(*layer, cx + 120, cy), 0x64);
  EXPECT_EQ(m_bench.App().m_undo.Undo(), 0);
  EXPECT_EQ(Grey(*layer, cx + 75, cy), 0x64);
}

TEST_P(GradientToolTest, Gradient2CornerDragKeepsTheRatioAndMenuToggles)
{
  auto layer = Plain(24, 600, 400, 0x646464);
  Show(layer.get(), 300, 200);
  auto* tool = m_bench.Start<CGradient2Tool>(20030);
  tool->m_ellipse[1] = {300, 200, 0.0, 200, 100};
  // The ellipse was set directly, so the view is repainted before the handle positions are read.
  m_bench.Host().InvalidateView(m_bench.Host().View(), nullptr, TRUE);
  m_bench.Repaint();
  const POINT corner = tool->m_ptHandle[18];
  // This is 150 across and 60 down from the centre, not 2 to 1, so a corner that simply followed
  // the pointer would break the ratio. The check allows 1 for whole-pixel sides.
  const POINT to = C(450, 260);
  m_bench.Play(Script().Move(corner.x, corner.y).Down(corner.x, corner.y).Move(to.x, to.y).Up(to.x, to.y));
  const ELLIPSEFRAME& e = tool->m_ellipse[1];
  EXPECT_GT(e.width, 200);
  EXPECT_NEAR(e.width, 2 * e.height, 1);

  EXPECT_TRUE(tool->m_bMoveTogether);
  // The answer is queued before the right click because the menu takes it while the click is being
  // played.
  m_bench.Host().m_popupAnswers.push_back(CGradient2Tool::kMoveTogether);
  m_bench.Play(Script().RDown(10, 10).RUp(10, 10));
  ASSERT_EQ(m_bench.Host().m_popups.size(), 1u);
  EXPECT_EQ(m_bench.Host().m_popups[0].first, CGradient2Tool::kMenu);
  EXPECT_FALSE(tool->m_bMoveTogether);
}

TEST_P(GradientToolTest, TemplateAtFullShareCoversGreyTwoAndAbove)
{
  SetImageFileLoader(LoadGreyQuarters);
  // The loader and the template name have to be in place before the tool starts, since its
  // template is expected right after.
  WriteWindowsProfileString("DryPen", "TemplateName", "quarters.bmp");
  auto layer = Plain(8, 400, 300, 200);
  Show(layer.get(), 200, 150);
  m_bench.App().m_nForeIndex = 9;
  auto* tool = m_bench.Start<CGradient2Tool>(20030);
  ASSERT_NE(tool->m_state.Template(), nullptr);
  GRADIENTSETTINGS& s = tool->m_state.m_settings;
  s.nStyle = GRADIENT_STYLE_TEMPLATE;
  s.nDither = 0;
  s.bFixPosition = TRUE;
  // A flat curve gives the same share at any distance from the centre, so the result depends on
  // the template alone.
  s.curve = {{0, 0}, {100, 0}};
  const int cx = tool->m_ellipse[0].cx, cy = tool->m_ellipse[0].cy;
  m_bench.Play(Script().Key(' '));
  // The span stays clear of the ring's edges at 50 and 100. The template is indexed by layer
  // coordinates: where x + cy is 202, the remainder is 2 and the pixel becomes 9; at 201 it is 1
  // and 200 stays.
  for (int x = cx + 55; x < cx + 95; ++x)
    EXPECT_EQ(Grey(*layer, x, cy), (x + cy) % 4 >= 2 ? 9 : 200) << x;
  EXPECT_EQ(Grey(*layer, cx, cy), 200);
}

TEST_P(GradientToolTest, Gradient2ShiftTurnsByEighthsAndSidesStayAtLeastTwo)
{
  auto layer = Plain(24, 600, 400, 0x646464);
  Show(layer.get(), 300, 200);
  auto* tool = m_bench.Start<CGradient2Tool>(20030);
  m_bench.Repaint();
  const int cx = tool->m_ellipse[1].cx, cy = tool->m_ellipse[1].cy;
  // Handle 19 turned towards 30 degrees with Shift held stops at 45.
  POINT h = tool->m_ptHandle[19];
  // An offset of 100 by 58 is an angle of about 30.1 degrees, nearer to 45 than to 0 in steps of
  // 45.
  POINT to = C(cx + 100, cy + 58);
  m_bench.Play(Script().Shift().Move(h.x, h.y).Down(h.x, h.y).Move(to.x, to.y).Up(to.x, to.y));
  EXPECT_NEAR(tool->m_ellipse[1].angle, 3.14159265358979 / 4, 1e-9);
  // The inner ellipse's width handle dragged onto the centre: width 2.
  m_bench.Repaint();
  // Read again after the repaint, as the first drag came in between.
  h = tool->m_ptHandle[1];
  to = C(tool->m_ellipse[0].cx, tool->m_ellipse[0].cy);
  m_bench.Play(Script().Move(h.x, h.y).Down(h.x, h.y).Move(to.x, to.y).Up(to.x, to.y));
  // On the centre the width would come to nothing; it stops at 2, and the height is left alone.
  EXPECT_EQ(tool->m_ellipse[0].width, 2);
  EXPECT_EQ(tool->m_ellipse[0].height, 100);
}

TEST_P(GradientToolTest, FreeModeParallelBoundariesRampToOneStepShortOfTheBack)
{
  auto layer = Plain(24, 200, 160, 0x646464);
  Show(layer.get(), 100, 80);
  auto* tool = m_bench.Start<CFreeGradientTool>(20013);
  tool->m_state.m_settings.nDither = 0;
  m_bench.Play(Script().Drag(C(20, 20), C(180, 20)).Key(' ').Drag(C(20, 120), C(180, 120)).Key(' '));
  ASSERT_EQ(tool->m_nState, 2);
  EXPECT_EQ(Grey(*layer, 100, 20), 0);
  // Row 120 is the second boundary itself, and the ramp ends there at 254 rather than 255. Row 70
  // is 50 of 100 rows along, so about 127.
  EXPECT_EQ(Grey(*layer, 100, 120), 254);
  EXPECT_NEAR(Grey(*layer, 100, 70), 127, 3);
  // Unlike the linear drag, free mode leaves the rows beyond its boundaries untouched.
  EXPECT_EQ(Grey(*layer, 100, 10), 0x64);
  EXPECT_EQ(Grey(*layer, 100, 130), 0x64);
}
