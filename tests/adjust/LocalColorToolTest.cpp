// The local colour tool on the harness: the preview against the layer after
// OK at zoom 1, 2 and 1:2, with a selection only over selected pixels, on an
// 8-bit layer only in the colour table, and Selected's white; OK without an
// undo step, Esc part way with its box and the layer as it was, a 1-bit
// layer left alone; the picks (a pixel, the mean of a rectangle) with the
// green outline; and the tool ending itself on a new or another layer.
#include "adjust/LocalColorTool.h"
#include "tests/adjust/AdjustTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// A fixture whose colours the change reaches in many places: the reference
// is the colour of pixel (5, 3).
struct LOCALBENCH
{
  CToolBench bench;
  std::unique_ptr<CTiledImage> layer;
  CAdjustLocalColorTool* tool = nullptr;

  LOCALBENCH(int bits, int zoom, bool selection)
  {
    layer = MakeKindFixture(bits == 24 ? LayerKind::Rgb : LayerKind::Indexed, 96, 72);
    bench.SetLayers({layer.get()});
    bench.SetView(zoom, 48, 36, zoom == -2 ? 40 : 36, zoom == -2 ? 30 : 28);
    if (selection)
    {
      bench.Host().SetSelection(MakeMask({"..####..", ".######.", "########", "##....##", "#......#", "########"}),
                                RECT{40, 32, 48, 38});
      AppState().m_bRegionValid = TRUE;
    }
    tool = bench.Start<CAdjustLocalColorTool>(20025);
    DWORD v = 0;
    layer->GetPixel(5, 3, &v);
    if (bits == 8)
    {
      const RGBQUAD& q = layer->m_pPalette[v];
      v = q.rgbRed | q.rgbGreen << 8 | DWORD(q.rgbBlue) << 16;
    }
    tool->m_params = LOCALCOLORPARAMS{v, 75, 5, 95, 40, 25, -10, 15};
    tool->m_bPreview = TRUE;
  }
};

int Differ(CDisplayBuffer& a, CDisplayBuffer& b)
{
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      n += a.ColourAt(x, y) != b.ColourAt(x, y);
  return n;
}

} // namespace

TEST(LocalColorToolTest, PreviewEqualsTheLayerAfterOkAtEachZoom)
{
  for (int zoom : {1, 2, -2})
  {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    LOCALBENCH b(24, zoom, false);
    CDisplayBuffer before = b.bench.Compose();
    CDisplayBuffer preview = b.bench.RenderPreview();
    ASSERT_GT(Differ(before, preview), 50) << "the fixture must change";
    EXPECT_TRUE(b.tool->OnOK());
    CDisplayBuffer after = b.bench.Compose();
    EXPECT_EQ(Differ(preview, after), 0);
    EXPECT_EQ(b.bench.Host().CountOf("PostToolCommand 745"), 1);
  }
}

TEST(LocalColorToolTest, WithASelectionOnlySelectedPixelsChangeInThePreview)
{
  for (int zoom : {1, 2, -2})
  {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    LOCALBENCH b(24, zoom, true);
    CDisplayBuffer before = b.bench.Compose();
    CDisplayBuffer preview = b.bench.RenderPreview();
    b.tool->OnOK();
    CDisplayBuffer after = b.bench.Compose();
    const std::vector<BYTE> selected = b.bench.Host().SelectionOnLayer(96, 72);
    const RECT shown = before.m_rcVisible;
    int changed = 0;
    for (int y = 0; y < preview.Height(); ++y)
      for (int x = 0; x < preview.Width(); ++x)
      {
        POINT pixel;
        b.bench.Host().ClientToImage(POINT{shown.left + x, shown.top + y}, &pixel);
        const bool on = selected[size_t(pixel.y) * 96 + size_t(pixel.x)] != 255;
        ASSERT_EQ(preview.ColourAt(x, y), (on ? after : before).ColourAt(x, y)) << x << "," << y;
        changed += on && preview.ColourAt(x, y) != before.ColourAt(x, y);
      }
    EXPECT_GT(changed, 0);
  }
}

TEST(LocalColorToolTest, OnAnIndexedLayerOnlyTheColourTableChanges)
{
  LOCALBENCH b(8, 1, true);
  CDisplayBuffer before = b.bench.Compose();
  CDisplayBuffer preview = b.bench.RenderPreview();
  EXPECT_EQ(preview.Bytes(), before.Bytes());
  const std::vector<BYTE> pixels = ImageBytes(*b.layer);
  b.tool->OnOK();
  EXPECT_EQ(ImageBytes(*b.layer), pixels);
  EXPECT_NE(std::memcmp(before.Palette(), b.layer->m_pPalette, 1024), 0);
  EXPECT_EQ(std::memcmp(preview.Palette(), b.layer->m_pPalette, 1024), 0);
  EXPECT_TRUE(b.layer->m_bModified);
}

TEST(LocalColorToolTest, SelectedPaintsTheColoursThatTakePartWhite)
{
  LOCALBENCH b(24, 2, false);
  b.tool->m_bSelected = TRUE;
  CDisplayBuffer before = b.bench.Compose();
  CDisplayBuffer preview = b.bench.RenderPreview();
  const CLocalColorRule rule(b.tool->m_params);
  int white = 0;
  for (int y = 0; y < preview.Height(); ++y)
    for (int x = 0; x < preview.Width(); ++x)
    {
      const DWORD c = before.ColourAt(x, y);
      const bool passes = rule.Passes(BYTE(c), BYTE(c >> 8), BYTE(c >> 16));
      ASSERT_EQ(preview.ColourAt(x, y), passes ? 0xFFFFFFu : c) << x << "," << y;
      white += passes;
    }
  EXPECT_GT(white, 50);
}

TEST(LocalColorToolTest, OkRecordsNoUndoAndEscPutsTheLayerBack)
{
  for (int bits : {24, 8})
  {
    // A step drawn before OK is not undone into the changed colours.
    LOCALBENCH b(bits, 1, false);
    PaintStepBefore(*b.layer, true);
    CUndoCheck check(*b.layer);
    b.tool->OnOK();
    EXPECT_FALSE(check.Restored()) << bits;
    EXPECT_EQ(WhatUndoChanges(*b.layer), "") << bits;
    EXPECT_EQ(AppState().m_undo.Undo(), -1) << "no undo step";
    EXPECT_TRUE(b.bench.Host().m_messages.empty());
  }
  {
    LOCALBENCH b(24, 1, false);
    b.layer->m_bModified = FALSE;
    CUndoCheck check(*b.layer);
    b.bench.Progress().m_nEscAt = 40; // row 39 of 72
    EXPECT_TRUE(b.tool->OnOK());
    EXPECT_EQ(b.bench.Host().m_messages, std::vector<int>{57370});
    EXPECT_EQ(b.bench.Host().m_messageTexts, std::vector<std::string>{"User Break"});
    EXPECT_TRUE(check.Restored()) << check.Difference();
    EXPECT_FALSE(b.layer->m_bModified);
    EXPECT_EQ(AppState().m_undo.Undo(), -1);
    EXPECT_EQ(b.bench.Host().CountOf("PostToolCommand 745"), 1) << "the tool ends all the same";
  }
  {
    // A 1-bit layer: no distribution grid, OK changes nothing.
    CToolBench bench;
    auto bits = MakeFixture(1, 40, 20);
    bench.SetLayers({bits.get()});
    auto* tool = bench.Start<CAdjustLocalColorTool>(20025);
    tool->m_params = LOCALCOLORPARAMS{0, 180, 0, 100, 80, 40, 40, 40};
    tool->AllocateDistribution(78, 85);
    EXPECT_TRUE(tool->m_counts.empty());
    CUndoCheck check(*bits);
    tool->OnOK();
    EXPECT_TRUE(check.Restored());
  }
  {
    // Without an active layer OK does nothing at all.
    CToolBench bench;
    auto* tool = bench.Start<CAdjustLocalColorTool>(20025);
    EXPECT_FALSE(tool->OnOK());
    EXPECT_EQ(bench.Host().CountOf("PostToolCommand 745"), 0);
  }
}

TEST(LocalColorToolTest, PickTakesThePixelThenTheMeanOfTheDraggedRectangle)
{
  CToolBench bench;
  // Colours 1..4 on a white ground; the drag from (1, 1) to (3, 3) covers
  // columns 1, 2 and rows 1, 2.
  auto layer = MakeTextLayer(24, {"00000", "01200", "03400", "00000"},
                             {0xFFFFFF, 0x102030, 0x405060, 0x708090, 0xA0B0C1});
  bench.SetLayers({layer.get()});
  bench.SetView(2, 2, 2, 10, 8);
  auto* tool = bench.Start<CAdjustLocalColorTool>(20025);
  int refreshed = 0;
  tool->m_refreshDialog = [&] { ++refreshed; };
  const POINT a = bench.Host().ClientOf(1, 1), c = bench.Host().ClientOf(3, 3);
  bench.Play(Script().Down(a.x, a.y));
  EXPECT_EQ(tool->m_params.crReference, COLORREF(0x302010)) << "red in the low byte";
  bench.Play(Script().Move(c.x, c.y));
  // R (0x10 + 0x40 + 0x70 + 0xA0) / 4 = 0x58, G 0x68, B (0x30 + 0x60 + 0x90 + 0xC1) / 4 = 0x78.
  EXPECT_EQ(tool->m_params.crReference, COLORREF(0x786858));
  EXPECT_EQ(refreshed, 2);
  // The outline: four green XOR lines from the anchor to the pointer.
  const auto shown = bench.Canvas().ShowsNow();
  ASSERT_EQ(shown.size(), 4u) << bench.Canvas().Dump();
  for (const CANVASOP& op : shown)
  {
    EXPECT_EQ(op.kind, CANVASOP::Line);
    EXPECT_EQ(op.rop, HARNESS_R2_XORPEN);
    EXPECT_EQ(op.colour, COLORREF(0x00FF00));
  }
  EXPECT_EQ(shown[0].box.left, a.x);
  EXPECT_EQ(shown[0].box.top, a.y);
  // A move onto the anchor's row has no area: the colour stays.
  const POINT flat = bench.Host().ClientOf(3, 1);
  bench.Play(Script().Move(flat.x, flat.y).Up(flat.x, flat.y));
  EXPECT_EQ(tool->m_params.crReference, COLORREF(0x786858));
  EXPECT_TRUE(bench.Canvas().Clean()) << bench.Canvas().Dump();
}

TEST(LocalColorToolTest, TheToolEndsOnANewLayerOrAnotherActiveLayer)
{
  CToolBench bench;
  auto first = MakeFixture(24, 20, 20), second = MakeFixture(24, 20, 20), added = MakeFixture(8, 20, 20);
  bench.SetLayers({first.get(), second.get()});
  bench.Start<CAdjustLocalColorTool>(20025);
  bench.Host().SetActiveLayer(bench.Host().Doc(), 0, TRUE);
  EXPECT_NE(g_paintContext.m_pTool, nullptr) << "the same layer again";
  bench.Host().SetActiveLayer(bench.Host().Doc(), 1, TRUE);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);

  bench.Start<CAdjustLocalColorTool>(20025);
  bench.Host().AddLayer(added.get(), false);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
}
