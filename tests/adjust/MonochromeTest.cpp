// The monochrome tool in the harness: one colour gives a 1-bit layer, several
// an 8-bit one numbered in the order chosen; selections leave white outside
// at either depth; the list, its limit and the failures.
#include "adjust/Monochrome.h"
#include "adjust/MonochromeTool.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringIds.h"
#include "tests/adjust/AdjustTestSupport.h"
#include "tests/adjust/ResultLayerSink.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Runs CMonochromeTool on small 8-bit layers written as rows of characters, each standing for a
// palette index. Start creates the tool and sends it the picks, and Space then converts the active
// layer. A successful run makes the new layer active, so Result must be called after the key is
// played; before that it returns the source. The tests compare the new layer's pixels, palette and
// separation ranges with the picks, and check what is left behind when a run is cancelled.
class MonochromeTest : public ToolBenchTest
{
protected:
  CMonochromeTool* Start(const std::vector<int>& picks)
  {
    auto* tool = m_bench.Start<CMonochromeTool>(32938);
    // The tool collects the palette index in the third argument; the colour passed is 0 for each
    // pick.
    for (int index : picks)
      tool->OnNotify(1, 0, index);
    return tool;
  }
  CTiledImage* Result() { return Host().ActiveLayer(); }
  // Built from the bench in the base class, so it is created after the bench and destroyed before
  // it.
  CHarnessResultLayers m_results{m_bench};
};


TEST_F(MonochromeTest, OneColourGivesAOneBitLayer)
{
  CTiledImage* source = AddLayer(8, {"0220", "2112"});
  // Palette entries are stored blue, green, red, so this one is RGB(30, 20, 10) in the checks
  // below.
  source->m_pPalette[2] = {10, 20, 30, 0};
  auto* tool = Start({2});
  m_bench.Play(Script().Key(32));
  CTiledImage* r = Result();
  ASSERT_NE(r, source);
  EXPECT_EQ(r->m_nBits, 1);
  // Index 2 becomes 1 and everything else 0, whatever its colour was.
  EXPECT_EQ(LayerRows(*r), (std::vector<std::string>{"0110", "1001"}));
  EXPECT_EQ(Color(r->m_pPalette[0]), RGB(255, 255, 255));
  EXPECT_EQ(Color(r->m_pPalette[1]), RGB(30, 20, 10));
  EXPECT_EQ(r->m_crColor, RGB(30, 20, 10));
  EXPECT_EQ(r->m_nSepType, 1);
  EXPECT_EQ(r->m_nSepColors, 1);
  // The range starts at 1 because entry 0 is the white background and is not counted as a colour.
  EXPECT_EQ(r->m_aSepRange[0].first, 1);
  EXPECT_EQ(r->m_aSepRange[0].count, 1);
  // Only the new layer, number 1, stays visible; the source is hidden.
  EXPECT_EQ(Host().GetVisibleLayerList(Host().View()), (std::vector<int>{1}));
  EXPECT_TRUE(tool->m_aColors.empty());
  EXPECT_EQ(g_paintContext.m_pTool, tool) << "the tool stays for the next run";
  EXPECT_FALSE(source->m_bModified);
}

TEST_F(MonochromeTest, SeveralColoursAreNumberedInTheOrderChosen)
{
  // '<' is '0' + 12 in ASCII, so it stands for index 12.
  CTiledImage* source = AddLayer(8, {"7312", "<<77", "3333"});
  auto* tool = Start({7, 3, 12, 3});
  EXPECT_EQ(tool->m_aColors, (std::vector<int>{7, 3, 12})) << "an index is listed once";
  m_bench.Play(Script().Key(32));
  CTiledImage* r = Result();
  EXPECT_EQ(r->m_nBits, 8);
  // 7 becomes 1, 3 becomes 2 and 12 becomes 3; the unchosen 1 and 2 in the first row become 0.
  EXPECT_EQ(LayerRows(*r), (std::vector<std::string>{"1200", "3311", "2222"}));
  const int chosen[] = {7, 3, 12};
  for (int i = 1; i <= 3; ++i)
  {
    EXPECT_EQ(Color(r->m_pPalette[i]), Color(source->m_pPalette[chosen[i - 1]]));
    EXPECT_EQ(r->m_aSepRange[i - 1].first, i);
    EXPECT_EQ(r->m_aSepRange[i - 1].count, 1);
  }
  EXPECT_EQ(Color(r->m_pPalette[0]), RGB(255, 255, 255));
  // Entries past the chosen colours are white too.
  EXPECT_EQ(Color(r->m_pPalette[200]), RGB(255, 255, 255));
  EXPECT_EQ(r->m_nSepColors, 3);
}

TEST_F(MonochromeTest, OutsideTheSelectionStaysWhiteAtEitherDepth)
{
  for (const std::vector<int>& picks : {std::vector<int>{2}, std::vector<int>{2, 1}})
  {
    SCOPED_TRACE(picks.size());
    m_layers.clear();
    AddLayer(8, {"2222", "2112"});
    // Selects columns 1 and 2 of both rows.
    SetSelection({1, 0, 3, 2}, {{1, 0}, {2, 0}, {1, 1}, {2, 1}});
    App().m_bRegionValid = TRUE;
    Start(picks);
    m_bench.Play(Script().Key(32));
    CTiledImage* r = Result();
    // The chosen 2s in columns 0 and 3 lie outside the selection and must not show. With two picks
    // those places print as '.', not as 0.
    if (picks.size() == 1)
      EXPECT_EQ(LayerRows(*r), (std::vector<std::string>{"0110", "0000"})) << "0 is white";
    else
      EXPECT_EQ(LayerRows(*r), (std::vector<std::string>{".11.", ".22."}));
    EXPECT_EQ(Color(r->m_pPalette[0]), RGB(255, 255, 255));
    g_paintContext.DeleteCurrentTool();
  }
}

TEST_F(MonochromeTest, ListLimitsAndWhenNothingHappens)
{
  AddLayer(8, {"0123"});
  auto* tool = Start({});
  m_bench.Play(Script().Key(32));
  EXPECT_EQ(Host().DocState(0).layers.size(), 1u) << "Space with no colour does nothing";
  tool->OnNotify(1, 0x00FF00, -1);
  EXPECT_TRUE(tool->m_aColors.empty()) << "a pick without palette index is ignored";
  for (int i = 0; i < MONOCHROME_MAX_COLORS; ++i)
    EXPECT_TRUE(tool->AddColor(i));
  EXPECT_FALSE(tool->AddColor(40)) << "the 21st colour has no colour set";
  EXPECT_EQ(tool->m_aColors.size(), 20u);
  EXPECT_EQ(Host().m_nBeeps, 1);
  EXPECT_TRUE(tool->RemoveColor(0));
  // RemoveColor takes a position, not a palette index: colour 19 is still listed, but the 19
  // colours left occupy positions 0 to 18.
  EXPECT_FALSE(tool->RemoveColor(19));
  EXPECT_EQ(tool->m_aColors.front(), 1);
}

TEST_F(MonochromeTest, EscLeavesNoLayerAndTheSourcePaletteClean)
{
  CTiledImage* source = AddLayer(8, {"0123", "3210", "0000", "1111", "2222", "3333", "0000", "1111"});
  const std::vector<BYTE> before = ImageBytes(*source);
  // Cancels once early and once later in the run.
  for (int escAt : {2, 6})
  {
    SCOPED_TRACE(escAt);
    auto* tool = Start({1, 3});
    // The step count restarts so that escAt is measured from the start of this run.
    m_bench.Progress().m_nSteps = 0;
    m_bench.Progress().m_nEscAt = escAt;
    m_bench.Play(Script().Key(32));
    m_bench.Progress().m_nEscAt = 0;
    EXPECT_EQ(Host().m_messages.back(), IDS_USER_BREAK);
    EXPECT_EQ(Host().DocState(0).layers.size(), 1u);
    // Unlike a finished run, a cancelled one keeps the picks.
    EXPECT_EQ(tool->m_aColors.size(), 2u);
    EXPECT_EQ(ImageBytes(*source), before);
    // The palette is checked apart from the image bytes: no entry may keep a mark in rgbReserved,
    // wherever the run stopped.
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(source->m_pPalette[i].rgbReserved, 0) << i;
  }
}

} // namespace
