// The shared pattern of the adjustment tools: the preview of a single-layer
// view equals the view of the layer after the commit, at every zoom and with
// or without a selection; the commit is one undo step (palette included) and
// Esc keeps what was written, undoable.
#include "adjust/AdjustCommit.h"
#include "adjust/AdjustPreview.h"
#include "adjust/ColorReplaceTool.h"
#include "adjust/CurvesTool.h"
#include "tests/adjust/AdjustTestSupport.h"
#include "adjust/LevelsTool.h"
#include "platform/core/StringIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{

struct VIEWCASE
{
  int zoom;
  bool selection;
};

// Every kind of layer, every zoom, with and without a selection: the preview
// equals the committed layer as the view shows it, pixel for pixel.
void ExpectPreviewMatchesCommit(LayerKind kind, const std::function<CPaintTool*(CToolBench&)>& start,
                                const std::function<BOOL(CPaintTool*)>& commit, bool selectionChanges = true)
{
  for (VIEWCASE c : {VIEWCASE{1, false}, VIEWCASE{2, false}, VIEWCASE{-2, false}, VIEWCASE{1, true},
                     VIEWCASE{2, true}, VIEWCASE{-2, true}})
  {
    SCOPED_TRACE("kind " + std::to_string(int(kind)) + " zoom " + std::to_string(c.zoom) +
                 (c.selection ? " selection" : ""));
    CToolBench bench;
    auto layer = MakeKindFixture(kind, 96, 72);
    bench.SetLayers({layer.get()});
    const int cx = c.zoom == -2 ? 40 : 36, cy = c.zoom == -2 ? 30 : 28;
    bench.SetView(c.zoom, 48, 36, cx, cy);
    if (c.selection)
    {
      bench.Host().SetSelection(MakeMask({"..####..", ".######.", "########", "##....##", "#......#", "########"}),
                                RECT{40, 32, 48, 38});
      AppState().m_bRegionValid = TRUE;
    }
    CPaintTool* tool = start(bench);
    CDisplayBuffer preview = bench.RenderPreview();
    CUndoCheck check(*layer);
    std::vector<RGBQUAD> palette(layer->m_pPalette, layer->m_pPalette + 256);
    commit(tool);
    CDisplayBuffer after = bench.Compose();
    int differ = 0;
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x)
      {
        if (preview.ColourAt(x, y) != after.ColourAt(x, y) && differ++ == 0)
          ADD_FAILURE() << "first at " << x << "," << y << ": " << std::hex << preview.ColourAt(x, y) << " vs "
                        << after.ColourAt(x, y);
      }
    EXPECT_EQ(differ, 0);
    if (!c.selection || selectionChanges)
    {
      EXPECT_FALSE(check.Restored() && std::memcmp(palette.data(), layer->m_pPalette, 1024) == 0)
        << "the fixture must change";
    }
    ASSERT_EQ(AppState().m_undo.Undo(), 0);
    EXPECT_TRUE(check.Restored());
    EXPECT_EQ(std::memcmp(palette.data(), layer->m_pPalette, 1024), 0) << "undo restores the palette";
  }
}

} // namespace

TEST(AdjustPatternTest, LevelsPreviewEqualsCommitOnEveryKindZoomAndSelection)
{
  for (LayerKind kind : {LayerKind::Rgb, LayerKind::GreyRamp, LayerKind::Indexed})
    for (int channel = 0; channel < 4; ++channel)
    {
      if (kind == LayerKind::GreyRamp && channel > 0)
        continue; // the channel has no effect on a grey ramp
      ExpectPreviewMatchesCommit(
        kind,
        [&](CToolBench& bench) {
          CLevelsTool* tool = bench.Start<CLevelsTool>(20007);
          tool->m_settings = LEVELSSETTINGS{30, 1.7, 220, 10, 240, channel, TRUE};
          return tool;
        },
        [](CPaintTool* tool) { return static_cast<CLevelsTool*>(tool)->OnOK(); });
    }
}

TEST(AdjustPatternTest, CurvesPreviewEqualsCommitOnEveryKindZoomAndSelection)
{
  for (LayerKind kind : {LayerKind::Rgb, LayerKind::GreyRamp, LayerKind::Indexed})
    for (int channel : {0, 1, 3})
      ExpectPreviewMatchesCommit(
        kind,
        [&](CToolBench& bench) {
          bench.App().AllocateScreenBuffer(1 << 20); // the curve tracer's working memory
          CCurvesTool* tool = bench.Start<CCurvesTool>(32909);
          tool->m_aPoints[1] = POINT{40, 25};
          tool->m_nChannel = channel;
          tool->RebuildTable();
          return tool;
        },
        [](CPaintTool* tool) { return static_cast<CCurvesTool*>(tool)->OnOK(); });
}

TEST(AdjustPatternTest, ColorReplacePreviewEqualsCommitOn24Bit)
{
  ExpectPreviewMatchesCommit(
    LayerKind::Rgb,
    [](CToolBench& bench) {
      CColorReplaceTool* tool = bench.Start<CColorReplaceTool>(20024);
      tool->m_state.nBaseRadius = 20;
      tool->m_state.nRadius = 30;
      tool->m_state.nTargetHue = 250;
      return tool;
    },
    [](CPaintTool* tool) {
      static_cast<CColorReplaceTool*>(tool)->OnOK();
      return TRUE;
    },
    false); // the few selected fixture pixels hold no hue near the source
}

TEST(AdjustPatternTest, PreviewOffOrSeveralLayersShowNothing)
{
  CToolBench bench;
  auto layer = MakeKindFixture(LayerKind::Rgb, 64, 48), other = MakeKindFixture(LayerKind::Rgb, 64, 48);
  bench.SetLayers({layer.get(), other.get()});
  bench.SetView(1, 32, 24, 30, 20);
  CLevelsTool* tool = bench.Start<CLevelsTool>(20007);
  tool->m_settings.nOutputBlack = 100;
  const std::vector<BYTE> before = bench.Compose().Bytes();
  EXPECT_EQ(bench.RenderPreview().Bytes(), before) << "several layers: no composed image";
  bench.Host().SetLayerVisible(1, false);
  tool->m_settings.bPreview = FALSE;
  EXPECT_EQ(bench.RenderPreview().Bytes(), before) << "Preview off";
  tool->m_settings.bPreview = TRUE;
  EXPECT_NE(bench.RenderPreview().Bytes(), before);
}

// The mask row is read for the layer span the drawn columns cover, which at
// 1:n is n times the display span: a wide selection at 1:4 must not read
// past its buffer (the sanitizer build checks).
TEST(AdjustPatternTest, PreviewReadsMaskSpanAtStrongReduction)
{
  CToolBench bench;
  auto layer = MakeKindFixture(LayerKind::Rgb, 800, 80);
  bench.SetLayers({layer.get()});
  bench.SetView(-4, 400, 40, 200, 20);
  auto mask = std::make_unique<CTiledImage>();
  mask->Create(800, 80, 8, 0);
  bench.Host().SetSelection(std::move(mask), RECT{0, 0, 800, 80});
  AppState().m_bRegionValid = TRUE;
  CLevelsTool* tool = bench.Start<CLevelsTool>(20007);
  tool->m_settings.nOutputBlack = 100;
  const CDisplayBuffer d = bench.RenderPreview();
  for (BYTE b : d.Bytes())
    ASSERT_GE(b, 100);
}

TEST(AdjustPatternTest, EscAtBlockRowKeepsWrittenRowsUndoable)
{
  CToolBench bench;
  auto layer = MakeKindFixture(LayerKind::Rgb, 300, 600);
  bench.SetLayers({layer.get()});
  CLevelsTool* tool = bench.Start<CLevelsTool>(20007);
  tool->m_settings.nOutputBlack = 120;
  CUndoCheck check(*layer);
  bench.Progress().m_nEscAt = 2; // the second block row
  EXPECT_FALSE(tool->OnOK()) << "the tool stays after a user break";
  EXPECT_EQ(bench.Host().m_messages, std::vector<int>{IDS_USER_BREAK});
  // Block row 0 (rows 0..255) is written, the rest is not.
  BYTE px[3];
  layer->GetRow(299, 255, 1, px, 0);
  EXPECT_GE(px[0], 120);
  std::vector<BYTE> later(size_t(300) * 3);
  layer->GetRow(0, 256, 300, later.data(), 0);
  EXPECT_TRUE(std::equal(later.begin(), later.end(), check.Before().begin() + 256 * 300 * 3));
  ASSERT_EQ(AppState().m_undo.Undo(), 0);
  EXPECT_TRUE(check.Restored());
}

TEST(AdjustPatternTest, CommitBlocksAndAreas)
{
  CToolBench bench;
  auto layer = MakeKindFixture(LayerKind::Rgb, 40, 30);
  bench.SetLayers({layer.get()});
  const ADJUSTBLOCK band = TileBandBlock(*layer);
  EXPECT_EQ(band.cx, layer->m_nTileWidth);
  EXPECT_EQ(band.cy, layer->m_nInterleave * layer->m_nTileHeight);
  RECT area = AdjustCommitArea(*layer);
  EXPECT_EQ(area.right, 40);
  EXPECT_EQ(area.bottom, 30);
  bench.Host().SetSelection(MakeMask({"##", "##"}), RECT{38, 28, 42, 32});
  AppState().m_bRegionValid = TRUE;
  area = AdjustCommitArea(*layer);
  EXPECT_EQ(area.left, 38);
  EXPECT_EQ(area.right, 40) << "cut to the layer";
  EXPECT_EQ(area.bottom, 30);
}
