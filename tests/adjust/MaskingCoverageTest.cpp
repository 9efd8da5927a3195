// Masking coverage: copies across the lines in both directions and signs,
// the out-of-range question, the auto fill from the edges, one undo step
// for all of it, and exact colour matches on 24-bit layers.
#include "adjust/MaskingCoverage.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolBenchTest.h"

namespace
{
using Rows = std::vector<std::string>;

class MaskingCoverageTest : public ToolBenchTest
{
protected:
  CMaskingCoverageTool* Run(int direction, int spacing, BOOL autoMask, int index)
  {
    auto* tool = m_bench.Start<CMaskingCoverageTool>(20015);
    tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0, index);
    MASKINGSETTINGS s;
    s.nDirection = direction;
    s.nSpacing = spacing;
    s.bAutoMask = autoMask;
    tool->OnOK(s);
    return tool;
  }
  // Rows of '0' with the masking colour '1' on the rows listed.
  static Rows Lines(int width, int height, std::vector<int> lines)
  {
    Rows rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '0'));
    for (int y : lines)
      rows[static_cast<std::size_t>(y)] = std::string(static_cast<std::size_t>(width), '1');
    return rows;
  }
};

TEST_F(MaskingCoverageTest, CopiesGoTheSpacingAcrossTheLines)
{
  struct
  {
    int spacing;
    std::vector<int> expected;
  } cases[] = {{5, {10, 15}}, {-5, {5, 10}}, {0, {10}}, {1, {10, 11}}};
  for (const auto& c : cases)
  {
    CTiledImage* image = AddLayer(8, Lines(4, 20, {10}));
    Run(0, c.spacing, FALSE, 1);
    EXPECT_EQ(LayerRows(*image), Lines(4, 20, c.expected)) << c.spacing;
  }
  // Vertical lines go sideways; two columns one apart with spacing 1 give
  // three, not a run to the edge.
  CTiledImage* image = AddLayer(8, {"0101000", "0101000"});
  Run(1, 1, FALSE, 1);
  EXPECT_EQ(LayerRows(*image), (Rows{"0111100", "0111100"}));
  image = AddLayer(8, {"0001010", "0001010"});
  Run(1, -2, FALSE, 1);
  EXPECT_EQ(LayerRows(*image), (Rows{"0101010", "0101010"}));
}

TEST_F(MaskingCoverageTest, AutoMaskFillsFromTheEdgesEvenWithoutCopies)
{
  CTiledImage* image = AddLayer(8, Lines(4, 8, {2, 5}));
  Run(0, 0, TRUE, 1);
  EXPECT_EQ(LayerRows(*image), (Rows{"1111", "1111", "1111", "0000", "0000", "1111", "1111", "1111"}));
  image = AddLayer(8, {"00100100", "00100100"});
  Run(1, 0, TRUE, 1);
  EXPECT_EQ(LayerRows(*image), (Rows{"11100111", "11100111"}));
}

TEST_F(MaskingCoverageTest, ColumnWithMaskingTopIsPassedOverBottomIncluded)
{
  CTiledImage* image = AddLayer(8, {"10", "11", "00", "11", "01"});
  Run(0, 0, TRUE, 1);
  EXPECT_EQ(LayerRows(*image), (Rows{"11", "11", "00", "11", "01"}));
}

TEST_F(MaskingCoverageTest, OutOfRangeQuestion)
{
  const Rows start = Lines(3, 20, {10, 18});
  CTiledImage* image = AddLayer(8, start);
  Host().m_answers = {IDNO};
  Run(0, 5, TRUE, 1);
  EXPECT_EQ(LayerRows(*image), start);
  EXPECT_EQ(App().m_undo.GetUndoCount(), 0);
  EXPECT_EQ(Host().m_messages, (std::vector<int>{IDS_MASKING_OUT_OF_RANGE}));

  Host().m_messages.clear();
  Host().m_answers = {IDYES};
  Run(0, 5, TRUE, 1);
  // The copy of row 18 is dropped, and the fill is refused.
  EXPECT_EQ(LayerRows(*image), Lines(3, 20, {10, 15, 18}));
  EXPECT_EQ(Host().m_messages, (std::vector<int>{IDS_MASKING_OUT_OF_RANGE, IDS_MASKING_NO_AUTO_MASK}));
}

TEST_F(MaskingCoverageTest, OneUndoTakesBackCopiesAndFills)
{
  CTiledImage* image = AddLayer(8, Lines(5, 12, {3, 8}));
  CUndoCheck before(*image);
  Run(0, 1, TRUE, 1);
  EXPECT_EQ(LayerRows(*image), (Rows{"11111", "11111", "11111", "11111", "11111", "00000", "00000", "00000",
                                     "11111", "11111", "11111", "11111"}));
  EXPECT_EQ(App().m_undo.Undo(), 0);
  EXPECT_TRUE(before.Restored()) << before.Difference();
  EXPECT_EQ(App().m_undo.Undo(), -1) << "one step";
}

TEST_F(MaskingCoverageTest, TrueColourMatchNeedsAllThreeBytes)
{
  // Colours 1 and 2 differ in the red byte only, 3 in the blue byte only.
  const std::vector<DWORD> colours = {0xFFFFFF, 0x102030, 0x112030, 0x102031};
  CTiledImage* image = AddLayer(24, {"1000", "2000", "3000"}, colours);
  auto* tool = m_bench.Start<CMaskingCoverageTool>(20015);
  // A click picks the colour with index -1.
  m_bench.Play(Script().Click({0, 0}));
  EXPECT_EQ(tool->m_color.nIndex, -1);
  MASKINGSETTINGS s;
  s.nDirection = 1;
  s.nSpacing = 2;
  tool->OnOK(s);
  EXPECT_EQ(ImageBytes(*image), ImageBytes(*MakeTextLayer(24, {"1010", "2000", "3000"}, colours)));
}

} // namespace
