// The eraser: the box it examines, exact colour matches, the ellipse, the
// colour list and its limits, and the right button's toggle and resize.
#include "tools/brushes/EraserTool.h"

#include "tests/tools/brushes/BrushTestBench.h"

#include <gtest/gtest.h>

namespace
{
// Plays mouse scripts into the eraser on a uniform 200 x 200 layer, then reads back pixels, the
// undo count and the canvas. The bench sets the colours before a test starts the tool, so the
// foreground is already in the colour list and the background is its replacement. Left clicks
// erase matching pixels inside the box, while right clicks and drags change its shape or size.
// Other tests call the list methods directly and check only the list.
constexpr COLORREF kFore = 0x102030, kBack = 0xA0B0C0;

// A COLORREF as the bench's fill value (B in the low byte); the bench reads
// pixels back as COLORREF.
constexpr DWORD Raw(COLORREF c) { return GetBValue(c) | GetGValue(c) << 8 | static_cast<DWORD>(GetRValue(c)) << 16; }

class CEraserBench : public CBrushBench
{
public:
  // Only 24-bit fills change byte order: kFore 0x102030 becomes 0x302010. An 8-bit fill is a
  // palette index and passes through.
  explicit CEraserBench(int bits = 24, DWORD fill = kFore) : CBrushBench(bits, 200, 200, bits == 24 ? Raw(fill) : fill)
  {
    // Overrides the base constructor's black and index 0, and has to happen before Tool() starts
    // the eraser.
    App().m_crForeColor = kFore;
    App().m_crBackColor = kBack;
    App().m_nForeIndex = 7;
    App().m_nBackIndex = 9;
  }
  CEraserTool* Tool() { return Start<CEraserTool>(ERASER_COMMAND); }
  int Count(DWORD v)
  {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        n += Pixel(x, y) == v;
    return n;
  }
};

TEST(EraserTest, BoxEndsBeforeThePointAndOneDragIsOneUndoStep)
{
  CEraserBench b;
  b.Tool();
  const int undos = b.App().m_undo.GetUndoCount();
  b.Play(Script().Click({100, 100}).Leave());
  // The box starts at 30 x 30 and covers 70 to 99 both ways, 900 pixels; the clicked point is its
  // exclusive end.
  EXPECT_EQ(b.Count(kBack), 900);
  EXPECT_EQ(b.Pixel(70, 70), kBack);
  EXPECT_EQ(b.Pixel(99, 99), kBack);
  EXPECT_EQ(b.Pixel(100, 100), kFore);
  EXPECT_EQ(b.Pixel(69, 80), kFore);
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undos + 1);
  b.App().m_undo.Undo();
  EXPECT_EQ(b.Count(kFore), 200 * 200);
  EXPECT_TRUE(b.Canvas().Clean());
}

TEST(EraserTest, RightClickTogglesTheEllipseWhoseCornersKeep)
{
  CEraserBench b;
  CEraserTool* tool = b.Tool();
  b.Play(Script().RDown(50, 50).RUp(50, 50));
  ASSERT_TRUE(tool->m_bEllipse);
  b.Play(Script().Click({100, 100}).Leave());
  EXPECT_EQ(b.Pixel(70, 70), kFore);
  EXPECT_EQ(b.Pixel(99, 99), kFore);
  EXPECT_EQ(b.Pixel(85, 85), kBack);
  // The middle of the top edge belongs to the ellipse, though the corners of the same box do not.
  EXPECT_EQ(b.Pixel(85, 70), kBack);
  EXPECT_TRUE(b.Canvas().Clean());
}

TEST(EraserTest, RightDragResizesWithoutToggling)
{
  CEraserBench b;
  CEraserTool* tool = b.Tool();
  b.Play(Script().RDown(50, 50).Move(60, 45).RUp(60, 45));
  EXPECT_FALSE(tool->m_bEllipse);
  // The drag's offset is added to the size: 30 + 10 = 40 wide and 30 - 5 = 25 high.
  EXPECT_EQ(tool->m_nBoxW, 40);
  EXPECT_EQ(tool->m_nBoxH, 25);
  b.Play(Script().RDown(50, 50).Move(10, 10).RUp(10, 10));
  // Moving by -40 both ways would give 0 and -15, so each side stops at the minimum of 2.
  EXPECT_EQ(tool->m_nBoxW, 2);
  EXPECT_EQ(tool->m_nBoxH, 2);
  EXPECT_FALSE(tool->m_bEllipse);
}

TEST(EraserTest, OnlyExactMatchesAreReplaced)
{
  struct Case
  {
    int bits;
    DWORD pixel;
    // The 24-bit misses differ by one bit in one channel; the 8-bit cases compare the index with
    // foreground index 7.
    bool replaced;
  } cases[] = {
    {24, kFore, true},       {24, kFore ^ 0x000001, false}, {24, kFore ^ 0x000100, false},
    {24, kFore ^ 0x010000, false}, {8, 7, true},           {8, 8, false},
  };
  for (const Case& c : cases)
  {
    CEraserBench b(c.bits, c.pixel);
    b.Tool();
    b.Play(Script().Click({100, 100}));
    const DWORD want = c.replaced ? (c.bits == 24 ? kBack : 9) : c.pixel;
    EXPECT_EQ(b.Pixel(80, 80), want) << c.bits << " " << c.pixel;
  }
}

TEST(EraserTest, ColourListCollectsUpToThirtyOrHoldsOneInSingleMode)
{
  CEraserBench b;
  CEraserTool* tool = b.Tool();
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, kFore, 7);
  // The foreground is already listed, so a duplicate adds nothing.
  EXPECT_EQ(tool->m_colors.size(), 1u);
  for (int i = 1; i <= 40; ++i)
    tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, i, i);
  EXPECT_EQ(tool->m_colors.size(), 30u);
  // kFore holds the first place and 1 to 29 fill the rest; 30 to 40 are dropped, not swapped in.
  EXPECT_EQ(tool->m_colors.back().m_cr, 29u);
  tool->OnNotify(TOOL_NOTIFY_BACK_COLOR, 0x445566, 3);
  EXPECT_EQ(tool->m_replace.m_cr, 0x445566u);
  // With m_bMulti off, a new colour replaces the whole list.
  tool->m_bMulti = FALSE;
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x777777, 2);
  ASSERT_EQ(tool->m_colors.size(), 1u);
  EXPECT_EQ(tool->m_colors[0].m_cr, 0x777777u);
}

TEST(EraserTest, EmptyListDrawsNoBoxAndSavesNoStep)
{
  CEraserBench b;
  CEraserTool* tool = b.Tool();
  tool->m_colors.clear();
  const int undos = b.App().m_undo.GetUndoCount();
  b.Play(Script().Move(60, 60).Drag({100, 100}, {120, 120}));
  EXPECT_EQ(b.Count(kFore), 200 * 200);
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undos);
  EXPECT_TRUE(b.Canvas().Clean());
  // One default entry is enough for the box to appear on the canvas again.
  tool->m_colors.assign(1, {});
  b.Play(Script().Move(60, 60));
  EXPECT_FALSE(b.Canvas().Clean());
}

TEST(EraserTest, RemovingTheFirstOfThreeMovesTheOthersUp)
{
  CEraserBench b;
  CEraserTool* tool = b.Tool();
  tool->m_colors = {{1, 0x11}, {2, 0x22}, {3, 0x33}};
  tool->RemoveColor(0);
  ASSERT_EQ(tool->m_colors.size(), 2u);
  EXPECT_EQ(tool->m_colors[0].m_cr, 0x22u);
  EXPECT_EQ(tool->m_colors[1].m_cr, 0x33u);
  // An index past the end is ignored.
  tool->RemoveColor(5);
  EXPECT_EQ(tool->m_colors.size(), 2u);
}
} // namespace
