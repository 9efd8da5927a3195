// The image compute tool in the harness: which controls take input, colour
// picks through the view at 1:1 and 2:1, the profile with its corrections,
// Auto, and source lists that follow the document.
#include "adjust/ImageComputeTool.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "tests/adjust/ResultLayerSink.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

class ImageComputeToolTest : public ToolBenchTest
{
protected:
  // The view's colour pick at layer pixel (x, y) of the active layer: the
  // foreground colour and its palette index (-1 on true colour) reach the
  // current tool.
  void PickAt(int x, int y)
  {
    POINT image{0, 0};
    ASSERT_EQ(Host().ClientToImage(Host().ClientOf(x, y), &image), 1);
    CTiledImage* layer = Host().ActiveLayer();
    DWORD v = 0;
    layer->GetPixel(image.x, image.y, &v);
    if (layer->m_nBits == 24)
      g_paintContext.m_pTool->OnNotify(1, static_cast<int>(v), -1);
    else
    {
      const RGBQUAD& q = layer->m_pPalette[v];
      g_paintContext.m_pTool->OnNotify(1, static_cast<int>(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)), static_cast<int>(v));
    }
  }
  void MakeActive(int index) { Host().SetActiveLayer(Host().Doc(), index, FALSE); }
  // AND from a one-row layer onto a source 2 of these rows.
  CImageComputeTool* StartAnd(const std::vector<std::string>& source2, CTiledImage** s2)
  {
    AddLayer(8, {"0000"});
    *s2 = AddLayer(8, source2);
    auto* tool = m_bench.Start<CImageComputeTool>(32904);
    tool->SetSource1(0);
    tool->SetSource2(1);
    tool->SetCommand(COMPUTE_AND);
    return tool;
  }
  static std::vector<int> Indices(const std::vector<PICKEDCOLOR>& list)
  {
    std::vector<int> out;
    for (const PICKEDCOLOR& c : list)
      out.push_back(c.nIndex);
    return out;
  }
};

TEST_F(ImageComputeToolTest, WhichControlsTakeInput)
{
  CTiledImage* one = AddLayer(1, {"01"});
  CTiledImage* eight = AddLayer(8, {"01"});
  CTiledImage* other = AddLayer(8, {"01"});
  CTiledImage* rgb = AddLayer(24, {"01"}, {0xFFFFFF, 0});
  const struct
  {
    int command, writeTo, sel1, sel2;
    CTiledImage *s1, *s2;
    BOOL ok, paletteStart;
  } cases[] = {
    {COMPUTE_AND, COMPUTE_TO_SOURCE2, 1, 2, eight, other, TRUE, TRUE},
    {COMPUTE_MERGE, COMPUTE_TO_SOURCE2, 1, 2, eight, other, TRUE, FALSE},
    {COMPUTE_MASK, COMPUTE_TO_SOURCE2, 1, 2, eight, other, TRUE, FALSE},
    {COMPUTE_AND, COMPUTE_TO_SOURCE2, 0, 2, one, other, FALSE, FALSE},
    {COMPUTE_AND, COMPUTE_TO_SOURCE2, 1, 0, eight, one, FALSE, FALSE},
    {COMPUTE_AND, COMPUTE_TO_SOURCE2, 0, 0, eight, eight, FALSE, TRUE},  // both the first entry
    {COMPUTE_AND, COMPUTE_TO_SOURCE2, -1, 0, eight, eight, FALSE, TRUE}, // none counts as the first
    {COMPUTE_AND, COMPUTE_TO_SOURCE2, 1, 1, eight, eight, TRUE, TRUE},   // another equal pair
    {COMPUTE_AND, COMPUTE_TO_SOURCE1, 1, 3, eight, rgb, FALSE, FALSE},
    {COMPUTE_AND, COMPUTE_TO_NEW_LAYER, 1, 3, eight, rgb, TRUE, FALSE},
    {COMPUTE_AND, COMPUTE_TO_SOURCE2, 3, 1, rgb, eight, FALSE, FALSE},
    {COMPUTE_AND, COMPUTE_TO_SOURCE1, 3, 1, rgb, eight, TRUE, FALSE},
    {COMPUTE_OR, COMPUTE_TO_SOURCE1, 1, 2, eight, other, FALSE, TRUE},
    {COMPUTE_OR, COMPUTE_TO_SOURCE2, 1, 2, eight, other, TRUE, TRUE},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(ComputeOkEnabled(c.command, c.writeTo, c.sel1, c.sel2, c.s1, c.s2), c.ok);
    EXPECT_EQ(ComputePaletteStartEnabled(c.command, c.s1, c.s2) && c.command != COMPUTE_MERGE, c.paletteStart);
  }
  // The tool asks the same of its selections.
  auto* tool = m_bench.Start<CImageComputeTool>(32904);
  tool->SetSource1(1);
  tool->SetSource2(2);
  tool->SetCommand(COMPUTE_MERGE);
  EXPECT_TRUE(tool->IsOkEnabled());
  EXPECT_FALSE(tool->IsPaletteStartEnabled());
  tool->SetSource1(0);
  EXPECT_FALSE(tool->IsOkEnabled());
}

TEST_F(ImageComputeToolTest, PicksJoinTheListsOfTheActiveSourceOnce)
{
  for (int zoom : {1, 2})
  {
    SCOPED_TRACE(zoom);
    m_layers.clear();
    CTiledImage* indexed = AddLayer(8, {"2233", "4444"});
    indexed->m_pPalette[3] = indexed->m_pPalette[2]; // equal colours, two indices
    AddLayer(24, {"0011", "0000"}, {0x102030, 0x405060});
    m_bench.SetView(zoom, 2, 1);
    auto* tool = m_bench.Start<CImageComputeTool>(32904);
    tool->SetSource1(0);
    tool->SetSource2(1);

    MakeActive(0);
    PickAt(0, 0);
    PickAt(1, 0);
    PickAt(2, 0);
    EXPECT_EQ(Indices(tool->m_aSource1Colors), (std::vector<int>{2, 3}));
    EXPECT_TRUE(tool->m_aSource2Colors.empty());

    MakeActive(1);
    PickAt(0, 0);
    PickAt(1, 1);
    PickAt(3, 0);
    ASSERT_EQ(tool->m_aSource2Colors.size(), 2u) << "one entry per colour";
    EXPECT_EQ(tool->m_aSource2Colors[0].crColor, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(tool->m_aSource2Colors[1].crColor, RGB(0x40, 0x50, 0x60));

    // Both sources on one layer: every pick goes into both lists.
    tool->SetSource2(0);
    tool->SetSource1(0);
    MakeActive(0);
    PickAt(0, 1);
    EXPECT_EQ(Indices(tool->m_aSource1Colors), (std::vector<int>{4}));
    EXPECT_EQ(Indices(tool->m_aSource2Colors), (std::vector<int>{4}));
    // A pick without index on an indexed layer is nothing.
    tool->OnNotify(1, 0x123456, -1);
    EXPECT_EQ(tool->m_aSource1Colors.size(), 1u);
    // Entry codes of the strips: 1000 + i names source 2's entries.
    EXPECT_FALSE(tool->RemoveColor(1001));
    EXPECT_TRUE(tool->RemoveColor(1000));
    EXPECT_TRUE(tool->m_aSource2Colors.empty());
    EXPECT_EQ(tool->m_aSource1Colors.size(), 1u);
    g_paintContext.DeleteCurrentTool();
  }
}

TEST_F(ImageComputeToolTest, ProfileKeysAndTheirCorrections)
{
  for (int i = 0; i < 3; ++i)
    AddLayer(8, {"01"});
  auto* tool = m_bench.Start<CImageComputeTool>(32904);
  EXPECT_EQ(tool->m_nCommand, COMPUTE_OR) << "defaults";
  EXPECT_EQ(tool->m_nWriteTo, COMPUTE_TO_SOURCE2);
  EXPECT_EQ(tool->m_nSource1, 0);
  EXPECT_EQ(tool->m_nSource2, 0);
  tool->SetCommand(COMPUTE_NOT);
  tool->SetWriteTo(COMPUTE_TO_NEW_LAYER);
  tool->SetSource1(2);
  tool->SetSource2(1);
  EXPECT_EQ(GetProfileInt("ImageCompute", "Command", -1), 3u);
  EXPECT_EQ(GetProfileInt("ImageCompute", "WriteTo", -1), 2u);
  EXPECT_EQ(GetProfileInt("ImageCompute", "Source1", -1), 2u);
  EXPECT_EQ(GetProfileInt("ImageCompute", "Source2", -1), 1u);
  g_paintContext.DeleteCurrentTool();

  tool = m_bench.Start<CImageComputeTool>(32904);
  EXPECT_EQ(tool->m_nCommand, COMPUTE_NOT);
  EXPECT_EQ(tool->m_nWriteTo, COMPUTE_TO_NEW_LAYER);
  EXPECT_EQ(tool->Source1(), m_layers[2].get());
  EXPECT_EQ(tool->Source2(), m_layers[1].get());
  g_paintContext.DeleteCurrentTool();

  WriteProfileInt("ImageCompute", "Source1", 3);
  WriteProfileInt("ImageCompute", "Source2", 7);
  tool = m_bench.Start<CImageComputeTool>(32904);
  EXPECT_EQ(tool->m_nSource1, 0) << "an index past the layers becomes 0";
  EXPECT_EQ(tool->m_nSource2, 1) << "and 1 for source 2";
}

TEST_F(ImageComputeToolTest, WithoutAnActiveLayerThereIsNoDialog)
{
  Host().m_bHasDoc = false;
  auto* tool = m_bench.Start<CImageComputeTool>(32904);
  EXPECT_FALSE(tool->m_bOpen);
  tool->OnNotify(1, 0, 3);
  EXPECT_TRUE(tool->m_aSource1Colors.empty());
}

TEST_F(ImageComputeToolTest, AutoSortsSource2AndRemapsItsList)
{
  CTiledImage* s2 = nullptr;
  auto* tool = StartAnd({"1333", "3322", "0000"}, &s2);
  tool->m_aSource2Colors = {{0, 1, 0}, {0, 3, 0}, {0, 2, 0}};
  tool->Auto();
  // By use: 3 (five), 2 (two), 1 (one); index 4 is the first unused.
  EXPECT_EQ(LayerRows(*s2), (std::vector<std::string>{"3111", "1122", "0000"}));
  EXPECT_EQ(Indices(tool->m_aSource2Colors), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(tool->m_nPaletteStart, 4);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(s2->m_pPalette[i].rgbReserved, 0) << i;
  EXPECT_TRUE(Host().m_messages.empty());

  // Every index 1 .. 254 used: "No empty palette item." and Palette Start stays.
  std::vector<std::string> rows(254, std::string(1, '0'));
  CTiledImage* full = AddLayer(8, rows);
  for (int y = 0; y < 254; ++y)
    full->SetPixelRaw(static_cast<DWORD>(y + 1), 0, y);
  tool->SetSource2(2);
  tool->Auto();
  EXPECT_EQ(Host().m_messages, (std::vector<int>{IDS_COMPUTE_NO_EMPTY_ENTRY}));
  EXPECT_EQ(tool->m_nPaletteStart, 4);

  tool->SetCommand(COMPUTE_MERGE);
  tool->Auto();
  EXPECT_EQ(tool->m_shownTexts, (std::vector<std::string>{kMergeAutoUnused}));
}

TEST_F(ImageComputeToolTest, EscInAutosSortShowsUserBreakAndChangesNothing)
{
  CTiledImage* s2 = nullptr;
  auto* tool = StartAnd({"1333", "3322", "0000"}, &s2);
  tool->m_aSource2Colors = {{0, 1, 0}, {0, 3, 0}};
  const std::vector<BYTE> pixels = ImageBytes(*s2);
  std::vector<RGBQUAD> palette(s2->m_pPalette, s2->m_pPalette + 256);
  // The count runs its one step; Esc comes as the pixels are rewritten.
  m_bench.Progress().m_nEscAt = 2;
  tool->Auto();
  EXPECT_EQ(Host().m_messages, (std::vector<int>{IDS_USER_BREAK}));
  EXPECT_EQ(ImageBytes(*s2), pixels);
  EXPECT_EQ(Indices(tool->m_aSource2Colors), (std::vector<int>{1, 3}));
  EXPECT_EQ(tool->m_nPaletteStart, 230);
  for (int i = 0; i < 256; ++i)
  {
    ASSERT_EQ(s2->m_pPalette[i].rgbReserved, 0) << i;
    palette[static_cast<std::size_t>(i)].rgbReserved = 0;
    ASSERT_EQ(std::memcmp(&s2->m_pPalette[i], &palette[static_cast<std::size_t>(i)], sizeof(RGBQUAD)), 0) << i;
  }
}

TEST_F(ImageComputeToolTest, SourceListsFollowTheDocument)
{
  CHarnessResultLayers results(m_bench);
  for (int i = 0; i < 55; ++i)
    AddLayer(8, {"12", "21"});
  auto* tool = m_bench.Start<CImageComputeTool>(32904);
  EXPECT_EQ(tool->Layers().size(), 55u) << "more than 50 layers are listed";
  tool->SetSource1(53);
  tool->SetSource2(54);
  MakeActive(54);
  PickAt(0, 0);
  ASSERT_EQ(tool->m_aSource2Colors.size(), 1u);

  // Source 2's layer is deleted while the dialog is open: it is never used.
  CTiledImage* deleted = m_layers[54].get();
  const std::vector<BYTE> before = ImageBytes(*deleted);
  Host().RemoveLayer(54);
  tool->SetWriteTo(COMPUTE_TO_SOURCE2);
  tool->SetCommand(COMPUTE_OR);
  tool->Compute();
  EXPECT_EQ(ImageBytes(*deleted), before);
  EXPECT_EQ(tool->Layers().size(), 54u);
  EXPECT_EQ(tool->m_nSource2, 1);
  EXPECT_TRUE(tool->m_aSource2Colors.empty());
  EXPECT_FALSE(m_layers[1]->m_bModified) << "OK only refreshed the lists";
  tool->Compute();
  EXPECT_TRUE(m_layers[1]->m_bModified) << "once shown, the fallback source 2 takes the result";

  // A result in a new layer joins the lists and is shown alone.
  tool->SetWriteTo(COMPUTE_TO_NEW_LAYER);
  const int token = App().m_undo.GetStepToken();
  tool->Compute();
  EXPECT_EQ(tool->Layers().size(), 55u);
  EXPECT_EQ(Host().GetVisibleLayerList(Host().View()), (std::vector<int>{54}));
  EXPECT_EQ(App().m_undo.GetStepToken(), token) << "no undo step";

  // Source 1's layer is deleted while another layer is active: OK refuses
  // as well and the lists move on.
  tool->SetWriteTo(COMPUTE_TO_SOURCE2);
  tool->SetSource1(3);
  tool->SetSource2(5);
  m_layers[5]->m_bModified = FALSE;
  Host().RemoveLayer(3);
  tool->Compute();
  EXPECT_FALSE(m_layers[5]->m_bModified);
  EXPECT_EQ(tool->m_nSource1, 0);
  EXPECT_EQ(tool->m_nSource2, 4) << "source 2 follows its layer";
  EXPECT_EQ(tool->Layers().size(), 54u);
}

} // namespace
