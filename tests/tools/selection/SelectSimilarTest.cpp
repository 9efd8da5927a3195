// Select similar and Cancel selection on the active document's selection.
#include "tools/selection/SelectSimilar.h"

#include "platform/core/StringIds.h"
#include "tests/support/tools/ToolBenchTest.h"
#include "tools/selection/MagicWandTool.h"

#include <gtest/gtest.h>

namespace
{
// Checks that selecting similar pixels takes every layer pixel whose index was selected (8-bit) or
// whose channels lie in the range of the selected colours (24-bit), and that the new mask is
// cropped to the box of its hits. The fixture tests call SelectSimilar and CancelSelection
// directly, so a break reaches them as a thrown int. The popup tests go through a right click on a
// running tool, where the same break ends as a message. Refused, interrupted and failed runs must
// keep the old selection, with a set count of 0.
class SelectSimilarTest : public ToolBenchTest
{
protected:
  void SetUp() override
  {
    // SelectSimilar does nothing while this switch is off (the "region off" case), so the tests
    // start with it on.
    App().m_bRegionValid = TRUE;
  }
  // '0' is a selected pixel and '.' an unselected one; the rows cover only the selection's box,
  // not the layer.
  std::vector<std::string> Mask() { return LayerRows(*Host().SelectionMask()); }
  RECT Rect() { return Host().SelectionRect(); }
};

TEST_F(SelectSimilarTest, IndexedTakesTheSelectedIndicesAnywhereAndCropsToTheirBox)
{
  AddLayer(8, {"11111111", //
               "11311111", //
               "11111111", //
               "11111131", //
               "15111111"});
  // A selection over (2, 1) only, plus unselected pixels of index 1 and 5.
  SetSelection({0, 1, 3, 5}, {{2, 1}});
  // Index 3 stands at (2, 1) and (6, 3), so the box is 2 to 7 by 1 to 4 with exclusive ends, a
  // mask of 5 x 3. Index 5 at (1, 4) lies in the old rectangle but is not selected, so it adds
  // nothing.
  SelectSimilar();
  EXPECT_EQ(Mask(), (std::vector<std::string>{"0....", ".....", "....0"}));
  EXPECT_EQ(Rect().left, 2);
  EXPECT_EQ(Rect().top, 1);
  EXPECT_EQ(Rect().right, 7);
  EXPECT_EQ(Rect().bottom, 4);
  EXPECT_EQ(Host().CountOf("InvalidateView erase"), 1);
}

TEST_F(SelectSimilarTest, IndexedColourOfOneRowSelectsExactlyThatRowsPixels)
{
  AddLayer(8, {"2222", "2424", "2222"});
  SetSelection({1, 1, 2, 2}, {{1, 1}});
  // Index 4 stands at x 1 and 3 of row 1, which crops to a mask 3 wide and 1 high.
  SelectSimilar();
  EXPECT_EQ(Mask(), (std::vector<std::string>{"0.0"}));
  EXPECT_EQ(Rect().left, 1);
  EXPECT_EQ(Rect().top, 1);
}

TEST_F(SelectSimilarTest, TrueColourTakesTheChannelBoxOfTheSelectedColoursOverTheWholeLayer)
{
  // 0 and 1 are selected; 2 lies inside their channel box, 3 outside (red).
  const std::vector<DWORD> colours = {0x102030, 0x304050, 0x203040, 0x402040};
  AddLayer(24, {"0122", "3333", "2130"}, colours);
  SetSelection({0, 0, 2, 1}, {{0, 0}, {1, 0}});
  // The selected colours span 10-30, 20-40 and 30-50 (hex) in their three channels. Colour 2 (20,
  // 30, 40) fits in all of them; colour 3 fails on the first alone, 40 being above 30.
  SelectSimilar();
  EXPECT_EQ(Mask(), (std::vector<std::string>{"0000", "....", "00.0"}));
  EXPECT_EQ(Rect().left, 0);
  EXPECT_EQ(Rect().top, 0);
  EXPECT_EQ(Rect().right, 4);
  EXPECT_EQ(Rect().bottom, 3);
}

TEST_F(SelectSimilarTest, NothingHappensWithoutTheRegionOrOnOneBitOrWithoutSelectedPixelsOnTheLayer)
{
  struct Case
  {
    const char* what;
    WORD bits;
    BOOL region;
    RECT rect;
  };
  const Case cases[] = {
      {"region off", 8, FALSE, {0, 0, 1, 1}},
      {"1-bit layer", 1, TRUE, {0, 0, 1, 1}},
      {"selection beside the layer", 8, TRUE, {5, 0, 6, 1}},
      {"24-bit, selection beside the layer", 24, TRUE, {5, 0, 6, 1}},
  };
  for (const Case& c : cases)
  {
    m_layers.clear();
    AddLayer(c.bits, {"01", "10"}, {0x000000, 0xFFFFFF});
    App().m_bRegionValid = c.region;
    SetSelection(c.rect, {{c.rect.left, c.rect.top}});
    // Comparing the pointer also catches a mask that was replaced by an equal one.
    const CTiledImage* before = Host().SelectionMask();
    SelectSimilar();
    EXPECT_EQ(Host().m_nSelectionSets, 0) << c.what;
    EXPECT_EQ(Host().SelectionMask(), before) << c.what;
  }
}

TEST_F(SelectSimilarTest, EscKeepsTheOldSelectionOnBothDepths)
{
  for (WORD bits : {8, 24})
  {
    m_layers.clear();
    AddLayer(bits, {"0101", "1010"}, {0x000000, 0xFFFFFF});
    SetSelection({0, 0, 1, 1}, {{0, 0}});
    const CTiledImage* before = Host().SelectionMask();
    // The progress object outlives each turn of the loop, so the count starts over here; otherwise
    // steps of the 8-bit run would count towards the 24-bit one.
    m_bench.Progress().m_nSteps = 0;
    m_bench.Progress().m_nEscAt = 2; // Esc at the pass's second step
    try
    {
      SelectSimilar();
      // Reached only when nothing was thrown; the failure is not fatal, so the checks below still
      // run.
      ADD_FAILURE() << bits << "-bit: no break";
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_USER_BREAK);
    }
    EXPECT_EQ(Host().m_nSelectionSets, 0) << bits;
    EXPECT_EQ(Host().SelectionMask(), before) << bits;
  }
}

TEST_F(SelectSimilarTest, CancelSelectionRemovesTheMaskAndRepaintsOnlyWhenThereIsOne)
{
  AddLayer(8, {"01"});
  CancelSelection();
  EXPECT_EQ(Host().m_nSelectionSets, 0);
  EXPECT_EQ(Host().CountOf("InvalidateView erase"), 0);

  SetSelection({0, 0, 1, 1}, {{0, 0}});
  App().m_bRegionValid = FALSE; // the region switch does not matter here
  CancelSelection();
  EXPECT_EQ(Host().SelectionMask(), nullptr);
  EXPECT_EQ(Host().CountOf("InvalidateView erase"), 1);
}
// The region tools' popup reaches Select similar and Cancel selection; Esc
// there shows "User Break" and keeps the selection.
TEST(SelectSimilarPopupTest, PopupCommandsRunOnTheActiveDocumentAndEscShowsUserBreak)
{
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(4, 1, 8, 0xFF);
  // The row reads 3 7 3 7 and the mask set below selects x 1, so index 7 at x 1 and 3 is the
  // expected result.
  for (int x = 0; x < 4; ++x)
    layer->SetPixelRaw(x % 2 ? 7 : 3, x, 0);
  CToolBench bench;
  bench.SetLayers({layer.get()});
  bench.Host().SetView(1, 2, 0, 4, 1);
  bench.App().m_bRegionValid = TRUE;
  InstallSelectSimilarPopup();
  bench.Start<CMagicWandTool>(602);
  bench.Host().SetSelection(MakeMask({"#"}), RECT{1, 0, 2, 1});

  bench.Progress().m_nEscAt = 1;
  // One answer serves one popup, so it is queued anew before each right click.
  bench.Host().m_popupAnswers = {CSelectSimilarDlg::kSelectSimilar};
  bench.Play(Script().RDown(0, 0).RUp(0, 0));
  EXPECT_EQ(bench.Host().m_messages, (std::vector<int>{IDS_USER_BREAK}));
  EXPECT_EQ(bench.Host().SelectionRect().left, 1);
  EXPECT_EQ(bench.Host().m_nSelectionSets, 0);

  // 0 switches Esc off, and the same command now runs to its end on the selection that the break
  // left.
  bench.Progress().m_nEscAt = 0;
  bench.Host().m_popupAnswers = {CSelectSimilarDlg::kSelectSimilar};
  bench.Play(Script().RDown(0, 0).RUp(0, 0));
  EXPECT_EQ(MaskRows(bench.Host().SelectionOnLayer(4, 1), 4, 1), (std::vector<std::string>{".#.#"}));

  bench.Host().m_popupAnswers = {CSelectSimilarDlg::kCancelSelection};
  bench.Play(Script().RDown(0, 0).RUp(0, 0));
  EXPECT_EQ(bench.Host().SelectionMask(), nullptr);
  EXPECT_TRUE(bench.Canvas().Clean());
  // The handler is not part of the bench, so it is taken out here and cannot reach later tests.
  SetSelectionPopupHandler({});
}

// A layer tile that cannot be read back (its copy in a tiled file that is
// gone) ends Select similar with the file box; the old selection stays.
TEST(SelectSimilarPopupTest, UnreadableLayerShowsTheFileBoxAndKeepsTheSelection)
{
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(4, 1, 8, 0xFF); // never written: its tile lives nowhere yet
  layer->GetTile(0)->nFlags |= TILE_IN_FILE;
  CToolBench bench;
  bench.SetLayers({layer.get()});
  bench.Host().SetView(1, 2, 0, 4, 1);
  bench.App().m_bRegionValid = TRUE;
  InstallSelectSimilarPopup();
  bench.Start<CMagicWandTool>(602);
  bench.Host().SetSelection(MakeMask({"#"}), RECT{1, 0, 2, 1});
  const CTiledImage* before = bench.Host().SelectionMask();
  bench.Host().m_popupAnswers = {CSelectSimilarDlg::kSelectSimilar};
  bench.Play(Script().RDown(0, 0).RUp(0, 0));
  EXPECT_EQ(bench.Host().m_messages, (std::vector<int>{HARNESS_FILE_ERROR_BOX}));
  EXPECT_EQ(bench.Host().SelectionMask(), before);
  EXPECT_EQ(bench.Host().m_nSelectionSets, 0);
  SetSelectionPopupHandler({});
}

} // namespace
