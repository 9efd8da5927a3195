// Palette merge in the harness: the choice of the two layers, the merge of
// random layers within and beyond 230 colours checked pixel by pixel, No,
// and a remap that stops between the two layers.
#include "adjust/PaletteMerge.h"
#include "adjust/PaletteMergeTool.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"
#include "tests/adjust/AdjustTestSupport.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace
{


// The colour every pixel shows, row by row.
std::vector<COLORREF> Colors(CTiledImage& image)
{
  std::vector<COLORREF> out;
  // Each byte is taken as a palette index, so this suits 8-bit layers only. Comparing colours
  // rather than bytes lets a test hold when the merge renumbers the palette.
  for (BYTE p : ImageBytes(image))
    out.push_back(Color(image.m_pPalette[p]));
  return out;
}

// The remap reads its old-to-new index map from rgbReserved, so a nonzero entry afterwards is a
// leftover of that map.
bool ReservedClear(const CTiledImage& image)
{
  for (int i = 0; i < 256; ++i)
    if (image.m_pPalette[i].rgbReserved)
      return false;
  return true;
}

class PaletteMergeTest : public ToolBenchTest
{
protected:
  // A 24 x 20 layer using `colours` random colours of its own.
  CTiledImage* RandomLayer(int colours, std::mt19937& random)
  {
    CTiledImage* layer = AddLayer(8, std::vector<std::string>(20, std::string(24, '0')));
    // The braces below evaluate their three calls from left to right, so a seed gives the same
    // palette on every run. The generator comes by reference: a second layer goes on in the
    // sequence instead of repeating the first one's colours.
    auto channel = [&] { return static_cast<BYTE>(random()); };
    for (int i = 0; i < 256; ++i)
      layer->m_pPalette[i] = {channel(), channel(), channel(), 0};
    // The 480 pixels run through the indices in turn, so each index below `colours` is in use:
    // with 200 colours index 0 sits at pixels 0, 200 and 400. Palette entries from `colours` up
    // are filled but shown by no pixel.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x)
        layer->SetPixelRaw(static_cast<DWORD>((y * 24 + x) % colours), x, y);
    return layer;
  }
  // The tool takes the active layer, not one found under the cursor, so the click position is the
  // same for every index.
  void ClickLayer(int index)
  {
    Host().SetActiveLayer(Host().Doc(), index, FALSE);
    m_bench.Play(Script().Click({1, 1}));
  }
};

TEST_F(PaletteMergeTest, OnlyTwoDifferentEightBitLayersAreChosen)
{
  // Layers are numbered in the order they are added: 0 is 24-bit, 1 is a, 2 is 1-bit and 3 is b.
  AddLayer(24, {"01"}, {0, 0xFFFFFF});
  CTiledImage* a = AddLayer(8, {"01"});
  AddLayer(1, {"01"});
  CTiledImage* b = AddLayer(8, {"12"});
  auto* tool = m_bench.Start<CPaletteMergeTool>(32935);
  m_bench.Play(Script().Move(1, 1));
  EXPECT_EQ(Host().Cursor(), IDC_MERGE_FIRST);
  ClickLayer(0);
  EXPECT_EQ(tool->m_pFirst, nullptr);
  ClickLayer(1);
  EXPECT_EQ(tool->m_pFirst, a);
  m_bench.Play(Script().Move(2, 1));
  EXPECT_EQ(Host().Cursor(), IDC_MERGE_SECOND);
  ClickLayer(2);
  EXPECT_EQ(tool->m_pSecond, nullptr);
  ClickLayer(1);
  EXPECT_EQ(tool->m_pFirst, a) << "the first stays";
  EXPECT_EQ(tool->m_pSecond, nullptr);
  // In order: the 24-bit layer as first choice, the 1-bit layer as second, then the first layer
  // clicked again.
  EXPECT_EQ(Host().m_messages, (std::vector<int>{IDS_MERGE_ONLY_8_BITS, IDS_MERGE_ONLY_8_BITS, IDS_MERGE_SAME_IMAGE}));
  EXPECT_EQ(g_paintContext.m_pTool, tool);
  EXPECT_EQ(Host().CountOf("PostToolCommand 745"), 0);

  // The question comes up while the click is handled, so its answer must be queued beforehand.
  Host().m_answers = {IDNO};
  ClickLayer(3);
  EXPECT_EQ(tool->m_pSecond, b);
  EXPECT_EQ(Host().m_messages.back(), IDS_MERGE_CONFIRM);
  EXPECT_EQ(Host().CountOf("PostToolCommand 745"), 1) << "the tool ends itself";
}

// Between the two clicks the first layer may be deleted or its view closed:
// the next click then chooses the first layer anew instead of merging a
// layer that is gone.
TEST_F(PaletteMergeTest, AFirstChoiceThatIsGoneIsChosenAnew)
{
  CTiledImage* a = AddLayer(8, {"01"});
  CTiledImage* b = AddLayer(8, {"12"});
  CTiledImage* c = AddLayer(8, {"20"});
  auto* tool = m_bench.Start<CPaletteMergeTool>(32935);
  ClickLayer(0);
  ASSERT_EQ(tool->m_pFirst, a);
  // The layers behind move down by one, so index 0 now means b and index 1 means c.
  Host().RemoveLayer(0);
  ClickLayer(0);
  EXPECT_EQ(tool->m_pFirst, b) << "the deleted layer is dropped";
  EXPECT_EQ(tool->m_pSecond, nullptr);

  const int other = Host().AddView(0);
  m_bench.Play(Script().Destroy(0));
  EXPECT_EQ(tool->m_pFirst, nullptr) << "the closed view's choice is dropped";
  EXPECT_EQ(tool->m_pFirstView, nullptr);
  Host().SetActiveView(other);
  // Had b still been held as the first choice, this click on c would have made it the second and
  // started a merge.
  ClickLayer(1);
  EXPECT_EQ(tool->m_pFirst, c);
  EXPECT_EQ(tool->m_pSecond, nullptr);
  EXPECT_TRUE(Host().m_messages.empty()) << "nothing was merged";
  EXPECT_EQ(Host().CountOf("PostToolCommand 745"), 0);
}

// Runs out of memory in the remap (the second progress run of a merge).
class CRemapOutOfMemory : public CProgressBackend
{
public:
  void Begin(CTimedProgressCtrl*) override { ++m_nBegun; }
  int Step(CTimedProgressCtrl*) override
  {
    // The first run passes untouched, so the failure comes after the user has confirmed and the
    // new palette has been worked out.
    if (m_nBegun == 2)
      throw std::bad_alloc();
    return 0;
  }
  void End(CTimedProgressCtrl*) override {}
  int m_nBegun = 0;
};

TEST_F(PaletteMergeTest, OutOfMemoryInTheRemapKeepsTheToolAndTheFirstChoice)
{
  std::mt19937 random(5);
  CTiledImage* a = RandomLayer(40, random);
  CTiledImage* b = RandomLayer(40, random);
  // The snapshots are taken before any click, so they also catch a change made while choosing.
  const CUndoCheck checkA(*a), checkB(*b);
  auto* tool = m_bench.Start<CPaletteMergeTool>(32935);
  ClickLayer(0);
  CRemapOutOfMemory backend;
  CProgressBackend* previous = SetThreadProgressBackend(&backend);
  Host().m_answers = {IDYES};
  ClickLayer(1);
  // The backend is a local object, so the previous one must be back before this test returns. The
  // checks up to here do not return early, which keeps this line reachable.
  SetThreadProgressBackend(previous);
  EXPECT_EQ(g_paintContext.m_pTool, tool);
  EXPECT_EQ(Host().CountOf("PostToolCommand 745"), 0) << "the tool stays";
  EXPECT_EQ(tool->m_pFirst, a);
  EXPECT_EQ(tool->m_pSecond, nullptr);
  EXPECT_EQ(checkA.Difference(), "");
  EXPECT_EQ(checkB.Difference(), "");
}

TEST_F(PaletteMergeTest, WithinTheLimitEveryPixelKeepsItsColour)
{
  std::mt19937 random(17);
  // 100 + 130 colours: as many as the merge keeps, each to the byte.
  CTiledImage* a = RandomLayer(100, random);
  CTiledImage* b = RandomLayer(130, random);
  // A line drawn on each before the merge: Undo afterwards must not put
  // its indices of the old palette back.
  for (int i : {0, 1})
  {
    Host().SetActiveLayer(Host().Doc(), i, FALSE);
    PaintStepBefore(i == 0 ? *a : *b);
  }
  // Taken after the lines are drawn, so the expected colours include them.
  const std::vector<COLORREF> colorsA = Colors(*a), colorsB = Colors(*b);
  const std::vector<BYTE> pixelsA = ImageBytes(*a);
  m_bench.Start<CPaletteMergeTool>(32935);
  ClickLayer(0);
  // No answer is queued here, and the harness's default lets the merge go ahead.
  ClickLayer(1);
  EXPECT_EQ(Colors(*a), colorsA);
  EXPECT_EQ(Colors(*b), colorsB);
  EXPECT_NE(ImageBytes(*a), pixelsA) << "the indices changed";
  // 1024 bytes are all 256 entries of 4 bytes, so the unused entries must agree as well.
  EXPECT_EQ(std::memcmp(a->m_pPalette, b->m_pPalette, 1024), 0);
  EXPECT_TRUE(ReservedClear(*a) && ReservedClear(*b));
  EXPECT_TRUE(a->m_bModified && b->m_bModified);
  // The line on layer 1 was drawn last, so its undo step comes first.
  for (int i : {1, 0})
  {
    Host().SetActiveLayer(Host().Doc(), i, FALSE);
    EXPECT_EQ(WhatUndoChanges(i == 0 ? *a : *b), "") << i;
  }
}

TEST_F(PaletteMergeTest, BeyondTheLimitEveryPixelTakesTheNearestMergedColour)
{
  std::mt19937 random(5);
  CTiledImage* a = RandomLayer(200, random);
  CTiledImage* b = RandomLayer(180, random);
  // Colours are copied out now because the merge replaces both the indices and the palettes they
  // refer to.
  const std::vector<COLORREF> before[2] = {Colors(*a), Colors(*b)};
  m_bench.Start<CPaletteMergeTool>(32935);
  ClickLayer(0);
  ClickLayer(1);
  // Squared distance is enough for finding the nearest colour. Its largest value is 3 * 255 * 255
  // = 195075, well below the starting value of 1 << 30 used in the search.
  auto distance = [](COLORREF p, COLORREF q) {
    const int dr = GetRValue(p) - GetRValue(q), dg = GetGValue(p) - GetGValue(q), db = GetBValue(p) - GetBValue(q);
    return dr * dr + dg * dg + db * db;
  };
  CTiledImage* layers[2] = {a, b};
  for (int k = 0; k < 2; ++k)
  {
    const std::vector<COLORREF> after = Colors(*layers[k]);
    for (std::size_t i = 0; i < after.size(); ++i)
    {
      int best = 1 << 30;
      for (int e = 0; e < PALETTE_MERGE_COLORS; ++e)
        best = std::min(best, distance(before[k][i], Color(layers[k]->m_pPalette[e])));
      // Distances are compared, not colours, so when two entries are equally near either one
      // passes.
      ASSERT_EQ(distance(before[k][i], after[i]), best) << "layer " << k << " pixel " << i;
    }
  }
}

TEST_F(PaletteMergeTest, NoChangesNothing)
{
  std::mt19937 random(3);
  CTiledImage* a = RandomLayer(50, random);
  CTiledImage* b = RandomLayer(60, random);
  const CUndoCheck checkA(*a), checkB(*b);
  Host().m_answers = {IDNO};
  m_bench.Start<CPaletteMergeTool>(32935);
  ClickLayer(0);
  ClickLayer(1);
  EXPECT_EQ(checkA.Difference(), "");
  EXPECT_EQ(checkB.Difference(), "");
  EXPECT_TRUE(ReservedClear(*a) && ReservedClear(*b)) << "the merger's map is not left behind";
}

TEST_F(PaletteMergeTest, ARemapStoppedAtTheSecondLayerPutsBothBack)
{
  std::mt19937 random(9);
  CTiledImage* a = RandomLayer(40, random);
  CTiledImage* b = RandomLayer(40, random);
  // Taken while rgbReserved is still zero, before the map is written into it below.
  const CUndoCheck checkA(*a), checkB(*b);
  RGBQUAD palette[256];
  for (int i = 0; i < 256; ++i)
  {
    // The map goes in by hand since the remap is called without the tool. Layer a's indices 0 to
    // 39 become 255 to 216. Layer b's become 0 to 19, two old indices sharing each new one, so its
    // old rows cannot be worked out from the new ones.
    palette[i] = {static_cast<BYTE>(i), 0, 0, 0};
    a->m_pPalette[i].rgbReserved = static_cast<BYTE>(255 - i);
    b->m_pPalette[i].rgbReserved = static_cast<BYTE>(i / 2);
  }
  // Steps count on from one layer to the next, one per row: 20 for the first layer, so step 23
  // falls in the second.
  m_bench.Progress().m_nEscAt = a->m_nHeight + 3; // the third row of the second layer
  EXPECT_THROW(RemapMergedPalette(a, b, palette), int);
  m_bench.Progress().m_nEscAt = 0;
  EXPECT_EQ(checkA.Difference(), "");
  EXPECT_EQ(checkB.Difference(), "");
  EXPECT_TRUE(ReservedClear(*a) && ReservedClear(*b));
}

} // namespace
