// The filter frame: the block apply equals the filter run on the whole
// layer at every tile size, Esc or a failure at any block leaves the layer
// as it was, previews equal the applied result (zoom 1) or the filter on the
// shrunk display (zoom 2), and the tools follow the layer, re-issue their
// command after OK and end on Cancel.
#include "adjust/FilterFrame.h"
#include "adjust/FilterRestore.h"
#include "adjust/NoiseFilters.h"
#include "tests/adjust/FilterFrameTestLayers.h"
#include "tests/support/tools/ToolHarness.h"
#include "platform/core/StringIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Pairs a tool with the plain function it must agree with. start opens the tool on a bench and
// gives it the case's settings; whole filters a picture in place, taking its width, height and
// bytes per row.
struct FILTERCASE
{
  const char* name;
  std::function<CFilterFrameTool*(CToolBench&)> start;
  // The same filter on a whole picture.
  std::function<void(BYTE*, int, int, int)> whole;
};

// Gives 8 noise, 6 blur and 6 seam cases. The lambdas capture by value because they run after the
// loop variables are gone.
std::vector<FILTERCASE> FilterCases()
{
  std::vector<FILTERCASE> cases;
  for (int mode : {1, 4, 5, 10})
    for (BOOL average : {TRUE, FALSE})
      cases.push_back({"delete noise",
                       [=](CToolBench& b) {
                         // The settings are written after Start, so the case's values replace
                         // those the tool started with.
                         auto* t = b.Start<CDeleteNoiseTool>(32839);
                         t->m_settings.nMode = mode;
                         t->m_settings.bAverage = average;
                         return t;
                       },
                       [=](BYTE* p, int w, int h, int s) { DeleteNoisePicture(p, w, h, s, mode, average); }});
  for (int mode : {1, 3, 10})
    for (BOOL outline : {FALSE, TRUE})
      cases.push_back({"blur",
                       [=](CToolBench& b) {
                         auto* t = b.Start<CBlurTool>(32843);
                         t->m_settings.nMode = mode;
                         t->m_settings.bOutline = outline;
                         return t;
                       },
                       [=](BYTE* p, int w, int h, int s) { BlurPicture(p, w, h, s, mode, outline); }});
  for (int size : {1, 2, 7})
    for (BOOL soft : {FALSE, TRUE})
      cases.push_back({"seam color",
                       [=](CToolBench& b) {
                         auto* t = b.Start<CSeamColorTool>(32840);
                         t->m_settings.nSize = size;
                         t->m_settings.bSoft = soft;
                         return t;
                       },
                       [=](BYTE* p, int w, int h, int s) { SeamColorPicture(p, w, h, s, size, soft); }});
  return cases;
}

} // namespace

// Each span is saved before it is overwritten. In the second pass Save meets pixels that already
// hold junk, and it must not take them for the original; the same goes for columns 10 to 14 of row
// 0, where two spans overlap.
TEST(FilterFrameTest, RestorePutsBackTheFirstValueOfEverySavedPixel)
{
  CToolBench bench;
  for (int bits : {8, 24})
    for (bool fromCopy : {false, true})
    {
      SCOPED_TRACE(std::to_string(bits) + (fromCopy ? " from a copy" : " saved"));
      auto layer = RandomFilterLayer(bits, 50, 9, 21);
      const std::vector<BYTE> before = ImageBytes(*layer);
      // Taken before the first write, so it still holds the original pixels when Restore needs
      // them.
      CTiledImage copy(*layer, FALSE);
      CFilterRestore restore(layer.get(), fromCopy ? &copy : nullptr);
      // Two passes over overlapping spans, partly outside the layer.
      std::vector<BYTE> junk(60 * 3, 7);
      for (int pass = 0; pass < 2; ++pass)
        for (auto [x, y, n] : {std::tuple{-5, 0, 20}, std::tuple{10, 0, 30}, std::tuple{40, 8, 20}, std::tuple{0, 4, 50}})
        {
          restore.Save(x, y, n);
          // The fill differs for each span and pass, so a value saved too late cannot match by
          // chance with the one written next. PutRow gets the clipped span: x -5 with 20 pixels
          // becomes 15 pixels from column 0.
          junk.assign(junk.size(), BYTE(pass * 50 + x + 9));
          layer->PutRow(std::max(x, 0), y, std::min(x + n, 50) - std::max(x, 0), junk.data());
        }
      // Without a real change here, a Restore that did nothing would pass.
      ASSERT_NE(ImageBytes(*layer), before);
      restore.Restore();
      EXPECT_EQ(ImageBytes(*layer), before);
      EXPECT_FALSE(layer->m_bModified);
    }
}

// A filter reads neighbours, so a block must see unfiltered pixels beyond its own edges, even
// where those blocks are already done. 45 x 37 is not a whole number of 16 x 4 or 13 x 3 tiles,
// which brings in cut-off blocks at the right and bottom.
TEST(FilterFrameTest, BlockApplyEqualsTheWholeLayerFilterAtEveryTileSize)
{
  unsigned seed = 40;
  for (const FILTERCASE& c : FilterCases())
    for (auto [tw, th] : {std::pair{0, 0}, std::pair{16, 4}, std::pair{8, 1}, std::pair{13, 3}})
    {
      SCOPED_TRACE(std::string(c.name) + " tiles " + std::to_string(tw) + "x" + std::to_string(th));
      CToolBench bench;
      auto layer = RandomFilterLayer(8, 45, 37, seed++, 60, tw, th);
      bench.SetLayers({layer.get()});
      // Copied before Apply, which changes the layer itself.
      std::vector<BYTE> expected = ImageBytes(*layer);
      c.whole(expected.data(), 45, 37, 45);
      CFilterFrameTool* tool = c.start(bench);
      tool->Apply(layer.get());
      EXPECT_EQ(ImageBytes(*layer), expected);
    }
}

TEST(FilterFrameTest, EscOrFailureAtAnyBandLeavesTheLayerAsItWas)
{
  for (const FILTERCASE& c : FilterCases())
  {
    SCOPED_TRACE(c.name);
    CToolBench bench;
    // Bands of 8 rows: five bands, Esc at the fourth.
    auto layer = RandomFilterLayer(8, 30, 37, 3, 60, 8, 2);
    bench.SetLayers({layer.get()});
    const std::vector<BYTE> before = ImageBytes(*layer);
    CFilterFrameTool* tool = c.start(bench);
    bench.Progress().m_nEscAt = 4;
    // Counted before OK, so that a step recorded for the abandoned filter would show as a
    // difference.
    const int undoSteps = AppState().m_undo.GetUndoCount();
    tool->OnOK();
    EXPECT_EQ(ImageBytes(*layer), before);
    EXPECT_FALSE(layer->m_bModified);
    EXPECT_EQ(bench.Host().m_messages, std::vector<int>{IDS_USER_BREAK});
    // After a break the tool still issues its own command again, as it does after a finished OK.
    EXPECT_EQ(bench.Host().m_calls.back(), "PostToolCommand " + std::to_string(tool->m_nCommandID));
    EXPECT_EQ(AppState().m_undo.GetUndoCount(), undoSteps) << "no undo step";
  }
  // A failure in the third block of the second band.
  CToolBench bench;
  auto layer = RandomFilterLayer(8, 30, 20, 4, 50, 8, 2);
  const std::vector<BYTE> before = ImageBytes(*layer);
  // A 30-pixel row of 8-pixel tiles makes four blocks, 8 + 8 + 8 + 6, so the seventh call is the
  // third block of the second band. By then blocks have been filtered, and the exception must
  // still reach the caller after they are put back.
  int blocks = 0;
  EXPECT_THROW(ApplyFilterInBlocks(layer.get(), 1,
                                   [&](BYTE* p, int w, int h, int s) {
                                     if (++blocks == 7)
                                       throw 12345;
                                     BlurPicture(p, w, h, s, 1, FALSE);
                                   }),
               int);
  EXPECT_EQ(ImageBytes(*layer), before);
}

TEST(FilterFrameTest, PreviewEqualsApplyAtZoomOneAndTheShrunkFilterAtZoomTwo)
{
  unsigned seed = 60;
  for (const FILTERCASE& c : FilterCases())
  {
    SCOPED_TRACE(c.name);
    CToolBench bench;
    auto layer = RandomFilterLayer(8, 40, 30, seed++, 60);
    bench.SetLayers({layer.get()});
    // Leaves an earlier undo step in place, so the undo check after OK can tell whether that step
    // would damage the filtered layer.
    PaintStepBefore(*layer, true);
    bench.SetView(1, 20, 15, 40, 30);
    CFilterFrameTool* tool = c.start(bench);
    ASSERT_EQ(tool->m_pLayer, layer.get());
    const std::vector<BYTE> shown = bench.Compose().Bytes();
    EXPECT_EQ(bench.RenderPreview().Bytes(), shown) << "Preview off";
    // bPreview is in the settings of each concrete tool, not reachable through the base pointer,
    // hence the casts.
    if (auto* t = dynamic_cast<CDeleteNoiseTool*>(tool))
      t->m_settings.bPreview = TRUE;
    else if (auto* b = dynamic_cast<CBlurTool*>(tool))
      b->m_settings.bPreview = TRUE;
    else
      static_cast<CSeamColorTool*>(tool)->m_settings.bPreview = TRUE;
    // Rendered before OK, while the layer is still unfiltered; afterwards the display of the
    // changed layer must match these bytes.
    const std::vector<BYTE> preview = bench.RenderPreview().Bytes();
    tool->OnOK();
    EXPECT_EQ(bench.Compose().Bytes(), preview);
    EXPECT_EQ(WhatUndoChanges(*layer), "") << "no undo step, and the one before is not undone into the filtered layer";

    // Zoom 2 on a client of even size: the display shrunk by taking every
    // second pixel of every second memory row, filtered, and enlarged.
    bench.SetView(2, 20, 15, 40, 30);
    // The layer was filtered by the OK above, so this display already shows the result, and the
    // preview filters it once more at half size.
    CDisplayBuffer shownAt2 = bench.Compose();
    const int w = shownAt2.Width(), h = shownAt2.Height();
    // An odd size would leave a last column or row without a full 2 x 2 group in the halved
    // picture.
    ASSERT_EQ(w % 2, 0);
    ASSERT_EQ(h % 2, 0);
    std::vector<BYTE> small(size_t(w / 2) * size_t(h / 2));
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x)
        small[size_t(y * (w / 2) + x)] = *shownAt2.Px(2 * x, 2 * y);
    c.whole(small.data(), w / 2, h / 2, w / 2);
    CDisplayBuffer expected = shownAt2;
    // Each filtered pixel fills a 2 x 2 group: on a display 40 wide, x 5 and y 3 read small[1 * 20
    // + 2].
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        *expected.Px(x, y) = small[size_t(y / 2 * (w / 2) + x / 2)];
    EXPECT_EQ(bench.RenderPreview().Bytes(), expected.Bytes());
  }
}

TEST(FilterFrameTest, ToolsFollowTheLayerReissueTheirCommandAndEndOnCancel)
{
  CToolBench bench;
  // Without an active layer: no dialog layer, and OK filters nothing.
  bench.SetLayers({});
  auto* lone = bench.Start<CDeleteNoiseTool>(32839);
  EXPECT_EQ(lone->m_pLayer, nullptr);
  lone->OnOK();

  auto grey = RandomFilterLayer(8, 20, 12, 1, 50);
  auto indexed = RandomFilterLayer(8, 20, 12, 2, 50);
  // Turns the fresh grey ramp into an indexed layer, for which the tool must disable OK.
  indexed->m_nSepType = 0;
  auto rgb = RandomFilterLayer(24, 20, 12, 3);
  bench.SetLayers({grey.get(), indexed.get(), rgb.get()});
  bench.Host().SetActiveLayer(bench.Host().Doc(), 0, FALSE);
  auto* tool = bench.Start<CSeamColorTool>(32840);
  EXPECT_EQ(tool->m_pLayer, grey.get());
  EXPECT_TRUE(tool->m_bOkEnabled);
  // The tool is already running here. It takes over the new active layer even when it cannot
  // filter it, and shows that by disabling OK.
  bench.Host().SetActiveLayer(bench.Host().Doc(), 1, TRUE);
  EXPECT_EQ(tool->m_pLayer, indexed.get());
  EXPECT_FALSE(tool->m_bOkEnabled);
  bench.Host().SetActiveLayer(bench.Host().Doc(), 2, TRUE);
  EXPECT_FALSE(tool->m_bOkEnabled);
  // OK on a 24-bit layer (reached by a layer change) leaves it alone.
  const std::vector<BYTE> rgbBefore = ImageBytes(*rgb);
  // Called directly, past the disabled button, so OnOK itself has to refuse the layer; it issues
  // its command all the same.
  tool->OnOK();
  EXPECT_EQ(ImageBytes(*rgb), rgbBefore);
  EXPECT_EQ(bench.Host().m_calls.back(), "PostToolCommand 32840");
  CFilterFrameTool::OnCancel();
  EXPECT_EQ(bench.Host().m_calls.back(), "PostToolCommand 745");

  // The blur previews the active layer of the active view and takes it.
  bench.Host().SetActiveLayer(bench.Host().Doc(), 0, FALSE);
  auto* blur = bench.Start<CBlurTool>(32843);
  // A deliberately outdated pointer: rendering the preview must replace it with the view's active
  // layer, which is grey.
  blur->m_pLayer = indexed.get();
  blur->m_settings.bPreview = TRUE;
  bench.SetLayers({grey.get()});
  bench.SetView(1, 10, 6, 20, 12);
  // Guards against a preview that takes the layer but draws it unfiltered.
  EXPECT_NE(bench.RenderPreview().Bytes(), bench.Compose().Bytes());
  EXPECT_EQ(blur->m_pLayer, grey.get());
  EXPECT_TRUE(bench.Canvas().Clean());
}
