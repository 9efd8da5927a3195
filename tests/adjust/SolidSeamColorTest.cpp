// Solid seam colour: the spread by Dot, the neighbour preference, indices in
// both lists, the seams of drop repeats (against a plain per-pixel reference
// that reads every neighbour through the repeat), the lists filled when
// empty, the unsupported repeat, Esc ending one pass and a failure putting
// the layer back.
#include "adjust/SolidSeamColor.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TimedProgress.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <random>

namespace
{
using Rows = std::vector<std::string>;

// One pass as the rule states it: every neighbour read from a copy of the
// layer through its repeat (GetPixel), 255 where nothing shows.
void ReferencePass(CTiledImage& image, const std::vector<int>& list1, const std::vector<int>& list2)
{
  CTiledImage before(image);
  before.m_bRepeat = image.m_bRepeat;
  before.m_nRepeatType = image.m_nRepeatType;
  before.m_nDropNum = image.m_nDropNum;
  before.m_nDropDen = image.m_nDropDen;
  auto in = [](const std::vector<int>& l, int v) { return std::find(l.begin(), l.end(), v) != l.end(); };
  auto at = [&](int x, int y) {
    DWORD v = 255;
    return before.GetPixel(x, y, &v) < 0 ? 255 : static_cast<int>(v & 0xFF);
  };
  static constexpr int kOrder[8][2] = {{1, 0}, {-1, 0}, {0, -1}, {1, -1}, {-1, -1}, {0, 1}, {-1, 1}, {1, 1}};
  for (int y = 0; y < image.m_nHeight; ++y)
    for (int x = 0; x < image.m_nWidth; ++x)
    {
      const int c = at(x, y);
      if (!in(list2, c) || in(list1, c))
        continue;
      for (const auto& d : kOrder)
        if (const int n = at(x + d[0], y + d[1]); in(list1, n))
        {
          image.SetPixelRaw(static_cast<DWORD>(n), x, y);
          break;
        }
    }
}

// A progress backend that answers Esc at one step only, or fails there.
class COneStep : public CProgressBackend
{
public:
  void Begin(CTimedProgressCtrl*) override {}
  void End(CTimedProgressCtrl*) override {}
  int Step(CTimedProgressCtrl*) override
  {
    if (++m_nSteps == m_nFailAt)
      throw CMemoryException();
    return m_nSteps == m_nEscAt ? VK_ESCAPE : 0;
  }
  int m_nSteps = 0, m_nEscAt = 0, m_nFailAt = 0;
};

class SolidSeamColorTest : public ToolBenchTest
{
protected:
  CSolidSeamColorTool* Run(std::vector<int> list1, std::vector<int> list2, int dot)
  {
    auto* tool = m_bench.Start<CSolidSeamColorTool>(32931);
    tool->m_list1 = std::move(list1);
    tool->m_list2 = std::move(list2);
    tool->m_nDot = dot;
    tool->OnOK();
    return tool;
  }
  static std::unique_ptr<CTiledImage> RandomLayer(int w, int h, unsigned seed)
  {
    std::mt19937 rng(seed);
    auto image = std::make_unique<CTiledImage>();
    image->Create(w, h, 8, 0xFF);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        image->SetPixelRaw(rng() % 4, x, y);
    return image;
  }
};

TEST_F(SolidSeamColorTest, DotPassesSpreadListOneIntoListTwo)
{
  const Rows start = {"2222222", "2222222", "2222222", "2221222", "2222222", "2222222", "2222222"};
  struct
  {
    int dot;
    Rows expected;
  } cases[] = {
    {1, {"2222222", "2222222", "2211122", "2211122", "2211122", "2222222", "2222222"}},
    {2, {"2222222", "2111112", "2111112", "2111112", "2111112", "2111112", "2222222"}},
    {3, {"1111111", "1111111", "1111111", "1111111", "1111111", "1111111", "1111111"}},
  };
  for (const auto& c : cases)
  {
    CTiledImage* image = AddLayer(8, start);
    Run({1}, {2}, c.dot);
    EXPECT_EQ(LayerRows(*image), c.expected) << c.dot;
  }
}

TEST_F(SolidSeamColorTest, UndoAfterThePassesGivesBackNothingFromBefore)
{
  CTiledImage* image = AddLayer(8, {"2222222", "2222222", "2222222", "2221222", "2222222"});
  PaintStepBefore(*image);
  Run({1}, {2}, 1);
  EXPECT_EQ(WhatUndoChanges(*image), "");
}

TEST_F(SolidSeamColorTest, NeighbourPreferenceAndBothLists)
{
  struct
  {
    Rows start;
    std::vector<int> list1, list2;
    Rows expected;
  } cases[] = {
    // Right before left.
    {{"123"}, {1, 3}, {2}, {"133"}},
    // Left before above, above before below.
    {{"050", "120", "030"}, {1, 3, 5}, {2}, {"050", "110", "030"}},
    {{"050", "020", "030"}, {3, 5}, {2}, {"050", "050", "030"}},
    // Upper right before upper left, lower left before lower right.
    {{"305", "020", "000"}, {3, 5}, {2}, {"305", "050", "000"}},
    {{"000", "020", "305"}, {3, 5}, {2}, {"000", "030", "305"}},
    // An index in both lists spreads and is never covered.
    {{"1322"}, {1, 3}, {2, 3}, {"1332"}},
  };
  for (const auto& c : cases)
  {
    CTiledImage* image = AddLayer(8, c.start);
    Run(c.list1, c.list2, 1);
    EXPECT_EQ(LayerRows(*image), c.expected) << c.start[0];
  }
}

TEST_F(SolidSeamColorTest, DropRepeatSeamsMatchTheReference)
{
  for (int type : {0, 1, 2})
    for (unsigned seed : {1u, 2u, 3u})
    {
      auto image = RandomLayer(13, 9, seed);
      image->m_bRepeat = TRUE;
      image->m_nRepeatType = type;
      image->m_nDropNum = 1;
      image->m_nDropDen = 3;
      CTiledImage expected(*image);
      expected.m_bRepeat = TRUE;
      expected.m_nRepeatType = type;
      expected.m_nDropNum = 1;
      expected.m_nDropDen = 3;
      ReferencePass(expected, {1, 3}, {0, 3});
      SolidSeamPass(image.get(), {1, 3}, {0, 3}, nullptr);
      EXPECT_EQ(ImageBytes(*image), ImageBytes(expected)) << "type " << type << " seed " << seed;
    }
}

TEST_F(SolidSeamColorTest, VerticalDropWrapsBottomToShiftedTopAndRightToLeft)
{
  Rows rows(6, "22222222");
  rows[5][3] = '1';
  rows[2][7] = '1';
  CTiledImage* image = AddLayer(8, rows);
  image->m_bRepeat = TRUE;
  image->m_nRepeatType = 1;
  image->m_nDropNum = 1;
  image->m_nDropDen = 2;
  Run({1}, {2}, 1);
  // Below the bottom pixel lies the next row of copies, shifted by half.
  int bx = 3, by = 6;
  image->MapRepeat(&bx, &by);
  EXPECT_EQ(by, 0);
  EXPECT_NE(bx, 3);
  DWORD v = 0;
  image->GetPixelRaw(&v, bx, by);
  EXPECT_EQ(v, 1u);
  image->GetPixelRaw(&v, 0, 2);
  EXPECT_EQ(v, 1u) << "the right edge spreads into the left column";
  image->GetPixelRaw(&v, 3, 0);
  EXPECT_EQ(v, 2u) << "no spread straight above the bottom pixel";
}

TEST_F(SolidSeamColorTest, UnsupportedRepeatIsToldOncePerPass)
{
  CTiledImage* image = AddLayer(8, {"1222", "2222"});
  image->m_bRepeat = TRUE;
  image->m_nRepeatType = 3;
  CUndoCheck before(*image);
  Run({1}, {2}, 2);
  EXPECT_TRUE(before.Restored());
  EXPECT_EQ(Host().m_messages, (std::vector<int>{IDS_SEAM_REPEAT_UNSUPPORTED, IDS_SEAM_REPEAT_UNSUPPORTED}));
}

TEST_F(SolidSeamColorTest, EmptyListIsFilledFromTheLayer)
{
  CTiledImage* image = AddLayer(8, {"0012", "0022", "5522"});
  CSolidSeamColorTool* tool = Run({}, {2}, 1);
  EXPECT_EQ(tool->m_list1, (std::vector<int>{0, 1, 5}));
  EXPECT_EQ(LayerRows(*image), (Rows{"0011", "0001", "5552"}));
  tool = Run({5}, {}, 1);
  EXPECT_EQ(tool->m_list2, (std::vector<int>{0, 1, 2}));
}

TEST_F(SolidSeamColorTest, ListsTakeEachIndexOnceFromClicksAndPicks)
{
  AddLayer(8, {"0123"});
  auto* tool = m_bench.Start<CSolidSeamColorTool>(32931);
  m_bench.Play(Script().Click({1, 0}).Click({1, 0}).RDown(3, 0).RUp(3, 0));
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0, 2);
  tool->OnNotify(TOOL_NOTIFY_BACK_COLOR, 0, 3);
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0, -1);
  EXPECT_EQ(tool->m_list1, (std::vector<int>{1, 2}));
  EXPECT_EQ(tool->m_list2, (std::vector<int>{3}));
  tool->RemoveColor(1, 0);
  tool->RemoveColor(2, 5);
  EXPECT_EQ(tool->m_list1, (std::vector<int>{2}));
  EXPECT_EQ(tool->m_list2, (std::vector<int>{3}));
}

TEST_F(SolidSeamColorTest, EscEndsOnePassAndAFailurePutsTheLayerBack)
{
  const Rows start = {"2222222", "2222222", "2221222", "2222222", "2222222"};
  COneStep steps;
  CProgressBackend* old = SetProgressBackend(&steps);

  // Esc at the third row of the first pass: its first two rows stay
  // written, the second pass runs whole.
  CTiledImage* image = AddLayer(8, start);
  auto expected = MakeTextLayer(8, start);
  auto firstPass = MakeTextLayer(8, start);
  ReferencePass(*firstPass, {1}, {2});
  std::vector<BYTE> row(7);
  for (int y = 0; y < 2; ++y)
  {
    firstPass->ReadRow(row.data(), y);
    expected->WriteRow(row.data(), y);
  }
  ReferencePass(*expected, {1}, {2});
  steps.m_nEscAt = 3;
  Run({1}, {2}, 2);
  EXPECT_EQ(ImageBytes(*image), ImageBytes(*expected));
  EXPECT_TRUE(Host().m_messages.empty());

  // A failure in the second pass puts back what both passes wrote.
  image = AddLayer(8, start);
  CUndoCheck before(*image);
  steps = COneStep{};
  steps.m_nFailAt = 6 + 3;
  Run({1}, {2}, 2);
  EXPECT_TRUE(before.Restored()) << before.Difference();
  EXPECT_FALSE(image->m_bModified);
  EXPECT_EQ(Host().m_messages, (std::vector<int>{-1}));
  EXPECT_EQ(App().m_undo.GetUndoCount(), 0);
  SetProgressBackend(old);
}

} // namespace
