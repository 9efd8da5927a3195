// The select-and-merge-colour tool: collecting the set from the image, the
// set's limits and states, the merge inside a selection as one undo step,
// and picks that carry no palette index.
#include "tools/selection/MergeColorTool.h"

#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr UINT kLeft = 0x0001;

class MergeColorTest : public ToolBenchTest
{
protected:
  // Drags a rubber rectangle with the left (add) or right (remove) button
  // on the current tool, as the view plays it.
  void Drag(POINT a, POINT b, bool add)
  {
    const POINT mid = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    Script s;
    if (add)
      s.Down(a.x, a.y).Move(mid.x, mid.y).Move(b.x, b.y).Up(b.x, b.y);
    else
      s.RDown(a.x, a.y).Move(mid.x, mid.y).Move(b.x, b.y).RUp(b.x, b.y);
    m_bench.Play(s);
  }
  CSelectMergeColorTool& Start() { return *m_bench.Start<CSelectMergeColorTool>(32913); }
  static std::vector<int> List(const CMergeColorSet& set)
  {
    std::vector<int> out;
    for (int i = 0; i < set.GetCount(); ++i)
      out.push_back(set.GetAt(i));
    return out;
  }
};

TEST_F(MergeColorTest, DragCollectsIndicesInTheOrderFirstMetAndRightDragRemoves)
{
  AddLayer(8, {"7733", "7755", "3355"});
  CSelectMergeColorTool& tool = Start();
  Drag({3, 2}, {0, 0}, true); // corners in any order, both included
  EXPECT_EQ(List(tool.m_set), (std::vector<int>{7, 3, 5}));
  EXPECT_TRUE(m_bench.Canvas().Clean());
  EXPECT_FALSE(Host().m_bCapture);

  Drag({0, 2}, {1, 2}, false); // removes 3; 5 and 7 keep their order
  EXPECT_EQ(List(tool.m_set), (std::vector<int>{7, 5}));
  EXPECT_EQ(tool.m_set.GetState(3), MERGE_NOT_IN_SET);
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(MergeColorTest, TheSetHoldsAtMost151IndicesAndBeepsOnce)
{
  std::string row;
  for (int i = 0; i < 160; ++i)
    row += '0';
  CTiledImage* layer = AddLayer(8, {row.c_str()});
  for (int x = 0; x < 160; ++x)
    layer->SetPixelRaw(static_cast<DWORD>(x), x, 0);
  CSelectMergeColorTool& tool = Start();
  Drag({0, 0}, {159, 0}, true);
  EXPECT_EQ(tool.m_set.GetCount(), CMergeColorSet::kMaxColors);
  EXPECT_EQ(tool.m_set.GetAt(150), 150);
  EXPECT_EQ(tool.m_set.GetState(151), MERGE_NOT_IN_SET);
  EXPECT_EQ(Host().m_nBeeps, 1) << "the collection stops at the first refusal";
}

TEST_F(MergeColorTest, SetOperationsKeepListAndStatesInStep)
{
  CMergeColorSet set;
  for (int i : {4, 9, 2, 9})
    EXPECT_TRUE(set.AddColor(i));
  EXPECT_EQ(List(set), (std::vector<int>{4, 9, 2}));
  set.ToggleAt(1);
  EXPECT_EQ(set.GetState(9), MERGE_OFF);
  set.AddColor(9); // an entry that is off comes on again in its place
  EXPECT_EQ(set.GetState(9), MERGE_ON);
  EXPECT_EQ(List(set), (std::vector<int>{4, 9, 2}));
  set.RemoveColorAt(0);
  set.RemoveColor(77); // not in the set: nothing
  EXPECT_EQ(List(set), (std::vector<int>{9, 2}));
  set.RemoveColorAt(5);
  EXPECT_EQ(set.GetCount(), 2);
  set.Reset();
  EXPECT_EQ(set.GetCount(), 0);
  EXPECT_EQ(set.GetState(2), MERGE_NOT_IN_SET);
}

TEST_F(MergeColorTest, MergeLeavesSwitchedOffEntriesAndStaysInsideTheSelectionAsOneUndoStep)
{
  CTiledImage* layer = AddLayer(8, {"1230", "1230", "1230"});
  App().m_nForeIndex = 9;
  CSelectMergeColorTool& tool = Start();
  EXPECT_EQ(tool.m_nTargetIndex, 9);
  Drag({0, 0}, {2, 0}, true);
  tool.m_set.ToggleAt(1); // index 2 switched off in the grid
  // The selection: columns 0..2 of rows 1 and 2, but not (0, 2).
  SetSelection({0, 1, 3, 3}, {{0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}});
  App().m_bRegionValid = TRUE;
  const int before = App().m_undo.GetUndoCount();

  tool.OnKeyDown(32, 1, 0);
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"1230", "9290", "1290"}));
  EXPECT_EQ(List(tool.m_set), (std::vector<int>{1, 2, 3})) << "Space keeps the set";
  EXPECT_EQ(App().m_undo.GetUndoCount(), before + 1);

  App().m_undo.Undo();
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"1230", "1230", "1230"}));
}

TEST_F(MergeColorTest, PageOkMergesTheWholeLayerAndClearsCancelOnlyClears)
{
  CTiledImage* layer = AddLayer(8, {"1212"});
  CSelectMergeColorTool tool;
  tool.m_set.AddColor(2);
  tool.OnPageCancel();
  EXPECT_EQ(tool.m_set.GetCount(), 0);
  EXPECT_EQ(LayerRows(*layer)[0], "1212");
  tool.m_set.AddColor(2);
  tool.OnPageOk(); // target 0, the foreground index
  EXPECT_EQ(LayerRows(*layer)[0], "1010");
  EXPECT_EQ(tool.m_set.GetCount(), 0);
}

TEST_F(MergeColorTest, ForegroundPickWithoutPaletteIndexDoesNotBecomeTheTarget)
{
  CTiledImage* layer = AddLayer(8, {"1212"});
  CSelectMergeColorTool tool;
  tool.OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x123456, 4);
  EXPECT_EQ(tool.m_nTargetIndex, 4);
  tool.OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x00FF00, -1);
  EXPECT_EQ(tool.m_nTargetIndex, 4);
  EXPECT_EQ(tool.m_crTarget, 0x123456u);
  tool.OnNotify(TOOL_NOTIFY_BACK_COLOR, 0x0000FF, -1);
  EXPECT_EQ(tool.m_crWork, 0x0000FFu) << "the work colour needs no index";

  tool.m_set.AddColor(2);
  tool.Merge();
  EXPECT_EQ(LayerRows(*layer)[0], "1414") << "never index 255";
}

TEST_F(MergeColorTest, MergeOnATrueColourLayerChangesNothing)
{
  CTiledImage* layer = AddLayer(24, {"01"}, {0x102030, 0x405060});
  CSelectMergeColorTool tool;
  tool.m_set.AddColor(0x30);
  const int before = App().m_undo.GetUndoCount();
  tool.Merge();
  DWORD v = 0;
  layer->GetPixelRaw(&v, 0, 0);
  EXPECT_EQ(v, 0x102030u);
  EXPECT_EQ(App().m_undo.GetUndoCount(), before);
}
TEST_F(MergeColorTest, PreviewRecoloursTheDisplayOnlyAndInsideTheSelectionUsesTheBackgroundIndex)
{
  CTiledImage* layer = AddLayer(8, {"1212", "1212"});
  App().m_crBackColor = 0x0000FF; // red as COLORREF
  App().m_nBackIndex = 9;
  CSelectMergeColorTool tool;
  tool.m_set.AddColor(2);
  // The display: 4 x 2 palette pixels of the whole layer, top-down rows of 4.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -2, 1, 8, 0, 0, 0, 0, 256, 0};
  std::vector<BYTE> bits = {1, 2, 1, 2, 1, 2, 1, 2};

  tool.RenderPreview(Host().View(), layer, bmi, bits.data(), 0, 0, 4, 2);
  EXPECT_EQ(bmi->bmiColors[2].rgbRed, 255);
  EXPECT_EQ(bmi->bmiColors[2].rgbBlue, 0);
  EXPECT_EQ(bmi->bmiColors[1].rgbRed, 0) << "not in the set";

  SetSelection({2, 0, 4, 2}, {{3, 0}, {3, 1}});
  App().m_bRegionValid = TRUE;
  tool.RenderPreview(Host().View(), layer, bmi, bits.data(), 0, 0, 4, 2);
  EXPECT_EQ(bits, (std::vector<BYTE>{1, 2, 1, 9, 1, 2, 1, 9}));

  tool.m_bPreview = FALSE;
  bits = {1, 2, 1, 2, 1, 2, 1, 2};
  tool.RenderPreview(Host().View(), layer, bmi, bits.data(), 0, 0, 4, 2);
  EXPECT_EQ(bits, (std::vector<BYTE>{1, 2, 1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"1212", "1212"})) << "the layer is untouched";
}

// The preview inside a selection, as the view hands it over: a bottom-up
// display of the client rectangle the layer covers, zoomed and scrolled.
// Exactly the display pixels of selected layer pixels whose index is in the
// set take the background index, at 1:1 (first with the layer at the client
// origin, where client and layer points agree), 2:1 and 1:2.
TEST(MergeColorPreviewTest, InsideTheSelectionExactlyTheSelectedPixelsAreRecoloured)
{
  const struct
  {
    int zoom, hpos, vpos;
  } views[] = {{1, 30, 24}, {1, 7, 6}, {2, 7, 6}, {-2, 7, 6}};
  for (const auto& v : views)
  {
    const int zoom = v.zoom;
    CToolBench bench;
    const int W = 12, H = 10;
    auto layer = std::make_unique<CTiledImage>();
    layer->Create(W, H, 8, 0xFF);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        layer->SetPixelRaw(static_cast<DWORD>((x * 3 + y) % 4 + 1), x, y);
    bench.SetLayers({layer.get()});
    bench.SetView(zoom, v.hpos, v.vpos, 60, 48);
    CToolHost& host = bench.Host();
    const RECT rc = {3, 2, 10, 8};
    host.SetSelection(MakeMask({"..#####", ".######", "###.###", "#######", "####...", "##....."}), rc);
    bench.App().m_bRegionValid = TRUE;
    bench.App().m_nBackIndex = 9;
    auto* tool = bench.Start<CSelectMergeColorTool>(32913);
    tool->m_set.AddColor(2);
    tool->m_set.AddColor(3);

    // What the view shows of the layer, and what the preview must make of it.
    CDisplayBuffer shown = bench.Compose();
    const RECT vis = shown.m_rcVisible;
    const int w = vis.right - vis.left, h = vis.bottom - vis.top;
    ASSERT_GT(w, 0) << zoom;
    std::vector<BYTE> want = shown.Bytes();
    int recoloured = 0;
    for (int dy = 0; dy < h; ++dy)
      for (int dx = 0; dx < w; ++dx)
      {
        POINT p;
        host.ClientToImage({vis.left + dx, vis.top + dy}, &p);
        DWORD m = 255;
        if (p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom)
          host.SelectionMask()->GetPixelRaw(&m, p.x - rc.left, p.y - rc.top);
        const BYTE index = *shown.Px(dx, h - 1 - dy);
        if (m == 0 && (index == 2 || index == 3))
        {
          want[static_cast<std::size_t>(h - 1 - dy) * shown.Stride() + dx] = 9;
          ++recoloured;
        }
      }
    ASSERT_GT(recoloured, 0);

    EXPECT_EQ(bench.RenderPreview().Bytes(), want) << "zoom " << zoom << ", centre " << v.hpos;
    EXPECT_EQ(ImageBytes(*layer)[0], 1) << "the layer is untouched";
  }
}

} // namespace
