// The block tool: what a click and a chain paint, the ring, the resize, the
// layer source with its filter and offset, the blends, the undo step, the
// status text, pick mode and the colour strip.
#include "tools/shapes/BlockTool.h"

#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Drives the block tool through scripted mouse and key input on small in-memory layers, then
// compares pixels, undo counts, status text and tool fields. Digit strings describe the pixels,
// both to build a layer and to state what it must hold afterwards. A test adds its layers first,
// starts the tool and sets its options, then plays the input. Cases that loop over several set-ups
// empty the layer list between rounds. The last part checks the arithmetic that maps a click on
// the colour strip to an entry.
constexpr UINT kBlock = 690;

// Builds h equal rows of w characters. It serves as the starting content of a layer and, with some
// digits replaced, as the expected result.
std::vector<std::string> BlankRows(int w, int h, char c = '0')
{
  return std::vector<std::string>(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), c));
}

class BlockToolTest : public ToolBenchTest
{
protected:
  // The size is written after the tool is made, so it replaces whatever the new tool began with.
  // Pen opacity must be set after this call too, because making the tool puts it back to 100.
  CBlockTool* Start(int w, int h)
  {
    auto* tool = m_bench.Start<CBlockTool>(kBlock);
    tool->m_nBlockWidth = w;
    tool->m_nBlockHeight = h;
    return tool;
  }
  // Layers with titles, as the source list finds its choice again by title.
  CTiledImage* AddLayer(WORD bits, const std::vector<std::string>& rows, const std::vector<DWORD>& colours = {})
  {
    // The qualified name is needed: this method hides the base one, and a plain call would
    // recurse. The layer count goes into the title, so the layers of one set-up can be told apart.
    CTiledImage* layer = ToolBenchTest::AddLayer(bits, rows, colours);
    layer->m_pszTitle = "Layer" + std::to_string(m_layers.size());
    return layer;
  }
  DWORD Px(CTiledImage& layer, int x, int y)
  {
    // Starts at 0 so that bytes the read leaves alone compare as 0, whatever the layer's depth.
    DWORD v = 0;
    layer.GetPixelRaw(&v, x, y);
    return v;
  }
};

TEST_F(BlockToolTest, ClickPaintsOneBlockLeftOfAndAboveTheCursorAsOneStep)
{
  // The colours are chosen so that digit 1 means the painted value at each depth: index 1 for 1
  // and 8 bits, and raw value 1 for 24 bits.
  for (int bits : {1, 8, 24})
  {
    m_layers.clear();
    CTiledImage* layer = AddLayer(static_cast<WORD>(bits), BlankRows(12, 10), {0, 1});
    App().m_nForeIndex = 1;
    App().m_crForeColor = 0x010000; // blue 1, stored as 1
    Start(4, 3);
    // The snapshot has to come before the click, as it is what the undone layer is compared with.
    const CUndoCheck before(*layer);
    const int steps = App().m_undo.GetUndoCount();
    m_bench.Play(Script().Click({10, 8}));
    auto expected = BlankRows(12, 10);
    // A 4 x 3 block with the cursor at (10, 8) covers x 6 to 9 and y 5 to 7. The cursor's own
    // column and row stay unpainted.
    for (int y = 5; y < 8; ++y)
      expected[static_cast<std::size_t>(y)].replace(6, 4, "1111");
    EXPECT_EQ(LayerRows(*layer), expected) << bits;
    EXPECT_EQ(App().m_undo.GetUndoCount(), steps + 1) << bits;
    App().m_undo.Undo();
    EXPECT_TRUE(before.Restored()) << bits;
  }
}

TEST_F(BlockToolTest, OutlineAndFillLeaveAPenWideRingInTheBackgroundColour)
{
  CTiledImage* layer = AddLayer(8, BlankRows(12, 12));
  App().m_nForeIndex = 1;
  App().m_nBackIndex = 2;
  App().m_nPenWidth = 2;
  auto* tool = Start(8, 8);
  tool->m_set.m_bOutline = TRUE;
  // With the outline on a drag adds nothing: only the first block.
  m_bench.Play(Script().Down(10, 10).Move(11, 11).Move(12, 11).Up(12, 11));
  // The 8 x 8 block at (10, 10) covers 2 to 9 both ways. A ring of 2 pixels on each side leaves
  // the fill 4 to 7, a 4 x 4 square.
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{
                                 "000000000000", "000000000000", "002222222200", "002222222200",
                                 "002211112200", "002211112200", "002211112200", "002211112200",
                                 "002222222200", "002222222200", "000000000000", "000000000000"}));
}

TEST_F(BlockToolTest, DragPaintsAChainOfBlocksAsOneStep)
{
  CTiledImage* layer = AddLayer(8, BlankRows(10, 6));
  App().m_nForeIndex = 3;
  Start(2, 2);
  const int steps = App().m_undo.GetUndoCount();
  m_bench.Play(Script().Down(3, 3).Move(6, 3).Move(8, 5).Up(8, 5));
  // Blocks are stamped at the reported mouse points, with no filling in between: (3, 3) covers
  // columns 1 and 2, (6, 3) columns 4 and 5, so column 3 stays blank. The release at the last
  // point adds nothing visible.
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"0000000000", "0330330000", "0330330000",
                                                         "0000003300", "0000003300", "0000000000"}));
  EXPECT_EQ(App().m_undo.GetUndoCount(), steps + 1);
}

TEST_F(BlockToolTest, RightDragResizesKeepingTheTopLeftAndNotBelowTwo)
{
  AddLayer(8, BlankRows(120, 100));
  auto* tool = Start(30, 30);
  m_bench.Play(Script().Move(50, 50).RDown(50, 50).Move(55, 47).RUp(55, 47));
  // The cursor went 5 right and 3 up, so 30 x 30 becomes 35 x 27. m_ptBlock is the lower right
  // corner, and subtracting the size gives the fixed corner (20, 20).
  EXPECT_EQ(tool->m_nBlockWidth, 35);
  EXPECT_EQ(tool->m_nBlockHeight, 27);
  EXPECT_EQ(tool->m_ptBlock.x - tool->m_nBlockWidth, 20);
  EXPECT_EQ(tool->m_ptBlock.y - tool->m_nBlockHeight, 20);
  EXPECT_FALSE(tool->m_set.m_bEllipse) << "a drag is no click";
  m_bench.Play(Script().RDown(55, 47).Move(5, 2).RUp(5, 2));
  // Measured from the corner (20, 20), the cursor at (5, 2) would give -15 x -18, so both sides
  // stop at the minimum.
  EXPECT_EQ(tool->m_nBlockWidth, 2);
  EXPECT_EQ(tool->m_nBlockHeight, 2);
}

TEST_F(BlockToolTest, RightClickAndSpaceToggleTheEllipseShiftMakesItSquare)
{
  AddLayer(8, BlankRows(60, 60));
  auto* tool = Start(30, 20);
  m_bench.Play(Script().Move(40, 40).RDown(40, 40).RUp(40, 40));
  EXPECT_TRUE(tool->m_set.m_bEllipse);
  // Key 32 is Space, which undoes the toggle made by the right click. Key 16 below is Shift, which
  // sets the height to the width, 20 to 30.
  m_bench.Play(Script().Key(32));
  EXPECT_FALSE(tool->m_set.m_bEllipse);
  m_bench.Play(Script().Key(16));
  EXPECT_EQ(tool->m_nBlockHeight, 30);
  tool->m_nBlockHeight = 10;
  m_bench.Play(Script().RDblClk(40, 40));
  EXPECT_EQ(tool->m_nBlockHeight, 30);
  // Deleting the tool has to take its outline off the canvas, so the check for leftovers comes
  // after it.
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

TEST_F(BlockToolTest, LayerSourceFilterWithWithoutAndEmpty)
{
  // Mode 0 copies just the listed indices and mode 1 copies all but those. An empty list turns the
  // filter off in both modes.
  const struct
  {
    int mode;
    std::vector<int> colours;
    std::string row;
  } cases[] = {
    {0, {3, 7}, "...3...7.."},
    {1, {3, 7}, "012.456.89"},
    {0, {}, "0123456789"},
    {1, {}, "0123456789"},
  };
  for (const auto& c : cases)
  {
    m_layers.clear();
    AddLayer(8, {"0123456789"});
    CTiledImage* target = AddLayer(8, {"0000000000"});
    // 255 shows as a dot in the rows. Index 0 is itself a source value, so a target of zeros could
    // not tell a copied 0 from a skipped pixel.
    target->FillRowSpan(255, 0, 0, 10);
    auto* tool = Start(10, 1);
    tool->m_set.m_nFilterMode = c.mode;
    tool->m_set.m_aFilterColors = c.colours;
    // Sources are numbered from 1. Choosing an 8-bit one also enters pick mode, which has to end
    // before the click so that the click paints and does not pick a colour.
    tool->ChooseSource(1);
    tool->EndPickMode();
    m_bench.Play(Script().Click({10, 1}));
    EXPECT_EQ(LayerRows(*target), std::vector<std::string>{c.row}) << c.mode << " " << c.colours.size();
  }
}

TEST_F(BlockToolTest, StartLocationOffsetReadsThroughTheSourceRepeatWithoutSwitchingIt)
{
  // A 3 x 2 source tiled (type 1) but with its repeat off.
  CTiledImage* source = AddLayer(8, {"123", "456"});
  source->m_nRepeatType = 1;
  source->m_bRepeat = FALSE;
  CTiledImage* target = AddLayer(8, BlankRows(6, 4));
  auto* tool = Start(6, 4);
  tool->m_set.m_bStartValid = TRUE;
  // The second point less the first gives the offset (100, 50).
  tool->SetStartLocation(10, 10, 110, 60);
  tool->ChooseSource(1);
  tool->EndPickMode();
  m_bench.Play(Script().Click({6, 4}));
  // Target (x, y) takes source (x - 100, y - 50): x - 100 = 2 (mod 3), y - 50 = 0 (mod 2).
  EXPECT_EQ(LayerRows(*target), (std::vector<std::string>{"312312", "645645", "312312", "645645"}));
  EXPECT_FALSE(source->m_bRepeat) << "the source layer's own repeat setting";
}

TEST_F(BlockToolTest, DepthPairsCopyPaletteColourAndLightnessOrLeaveTheTarget)
{
  // 24-bit target from an 8-bit source: the palette colour, filtered.
  {
    CTiledImage* source = AddLayer(8, {"0102"});
    // Palette entries hold blue, green, red in that order, so this one reads back as the raw value
    // 0x302010.
    source->m_pPalette[1] = {0x10, 0x20, 0x30, 0};
    source->m_pPalette[2] = {0x40, 0x50, 0x60, 0};
    CTiledImage* target = AddLayer(24, {"0000"}, {0x0A0B0C});
    auto* tool = Start(4, 1);
    tool->m_set.m_aFilterColors = {1};
    tool->ChooseSource(1);
    tool->EndPickMode();
    m_bench.Play(Script().Click({4, 1}));
    EXPECT_EQ(Px(*target, 0, 0), 0x0A0B0Cu);
    EXPECT_EQ(Px(*target, 1, 0), 0x302010u) << "B, G, R of the palette entry";
    EXPECT_EQ(Px(*target, 3, 0), 0x0A0B0Cu) << "index 2 is filtered out";
  }
  // 8-bit target from a 24-bit source: the lightness (max + min) / 2.
  {
    m_layers.clear();
    AddLayer(24, {"01"}, {0x102030, 0xFF0000});
    CTiledImage* target = AddLayer(8, {"00"});
    auto* tool = Start(2, 1);
    // A 24-bit source does not start pick mode, so there is none to end before the click.
    tool->ChooseSource(1);
    m_bench.Play(Script().Click({2, 1}));
    // Pixel 0 gives (48 + 16) / 2 = 32. Pixel 1 is pure red: (255 + 0) / 2 is 127 after
    // truncation.
    EXPECT_EQ(Px(*target, 0, 0), (0x30u + 0x10u) / 2);
    EXPECT_EQ(Px(*target, 1, 0), 127u);
  }
  // An 8-bit target from a 1-bit source keeps its pixels.
  {
    m_layers.clear();
    AddLayer(1, {"11"});
    CTiledImage* target = AddLayer(8, {"55"});
    auto* tool = Start(2, 1);
    tool->ChooseSource(1);
    tool->EndPickMode();
    m_bench.Play(Script().Click({2, 1}));
    EXPECT_EQ(LayerRows(*target), std::vector<std::string>{"55"});
  }
}

TEST_F(BlockToolTest, OpacityFiftyBlendsOn24BitAndGreyLayersOnly)
{
  App().m_nPenOpacity = 50;
  // 24-bit: channels reduced first, then trunc(t / 2 + reduced).
  CTiledImage* rgb = AddLayer(24, {"0"}, {0x808080});
  auto* tool = Start(1, 1);
  App().m_nPenOpacity = 50; // the tool resets it to 100 when made
  App().m_crForeColor = 0x0000FF;
  m_bench.Play(Script().Click({1, 1}));
  // Blue and green are 128 / 2 + 0 = 64. The red pen value 255 is first cut to 127, then added to
  // 64, giving 191.
  EXPECT_EQ(Px(*rgb, 0, 0), 0x40u | 0x40u << 8 | (64u + 127u) << 16);
  (void)tool;

  const struct
  {
    int sepType;
    DWORD expected;
  } cases[] = {{2, 150}, {0, 101}};
  for (const auto& c : cases)
  {
    m_layers.clear();
    CTiledImage* grey = AddLayer(8, {"0"});
    grey->SetPixelRaw(200, 0, 0);
    grey->m_nSepType = c.sepType;
    Start(1, 1);
    App().m_nPenOpacity = 50;
    App().m_nForeIndex = 101;
    m_bench.Play(Script().Click({1, 1}));
    EXPECT_EQ(Px(*grey, 0, 0), c.expected) << c.sepType;
  }
  // Layer source on 24 bits: trunc(s / 2 + t / 2) per byte.
  m_layers.clear();
  AddLayer(24, {"0"}, {0xFF0101});
  CTiledImage* target = AddLayer(24, {"0"}, {0x000303});
  auto* t2 = Start(1, 1);
  App().m_nPenOpacity = 50;
  t2->ChooseSource(1);
  m_bench.Play(Script().Click({1, 1}));
  // The low bytes show that truncation comes after the sum: 0.5 + 1.5 = 2, where halves cut one by
  // one would give 1. The top byte is 127.5, cut to 0x7F.
  EXPECT_EQ(Px(*target, 0, 0), 0x7F0202u);
}

TEST_F(BlockToolTest, NeitherFillNorOutlineStillRecordsOneStepAndPaintsNothing)
{
  CTiledImage* layer = AddLayer(8, BlankRows(8, 8));
  auto* tool = Start(3, 3);
  tool->m_set.m_bFill = FALSE;
  tool->m_set.m_bOutline = FALSE;
  const int steps = App().m_undo.GetUndoCount();
  m_bench.Play(Script().Click({5, 5}));
  // The undo step is counted even though no pixel changes.
  EXPECT_EQ(App().m_undo.GetUndoCount(), steps + 1);
  EXPECT_EQ(LayerRows(*layer), BlankRows(8, 8));
}

TEST_F(BlockToolTest, HiddenLayerRefusesThePress)
{
  CTiledImage* layer = AddLayer(8, BlankRows(8, 8));
  Host().SetLayerVisible(0, false);
  Start(3, 3);
  m_bench.Play(Script().Click({5, 5}));
  // Exactly one message is expected for the whole click, so the release must not report the hidden
  // layer again.
  EXPECT_EQ(Host().m_messages, std::vector<int>{HARNESS_IDS_INVISIBLE_LAYER});
  EXPECT_EQ(LayerRows(*layer), BlankRows(8, 8));
}

TEST_F(BlockToolTest, TheTwoThousandthStampBeepsAndOverwritesTheLastSlot)
{
  AddLayer(8, BlankRows(40, 40));
  auto* tool = Start(2, 2);
  Script s;
  s.Down(5, 5);
  // Each move lands on a different point from the one before, and the positions stay inside the 40
  // x 40 layer: x runs from 5 to 34, y from 6 to 35.
  for (int i = 0; i < 2001; ++i)
    s.Move(5 + i % 30, 6 + (i / 30) % 30);
  m_bench.Play(s);
  // The press and 2001 moves: points 2000, 2001 and 2002 beep and stay out.
  EXPECT_EQ(static_cast<int>(tool->m_aStamps.size()), BLOCK_MAX_STAMPS - 1);
  EXPECT_EQ(Host().m_tones, (std::vector<std::pair<int, int>>(3, {1000, 500})));
  m_bench.Play(Script().Up(5, 5));
  // The release uses up the chain, so the next press starts from an empty list.
  EXPECT_TRUE(tool->m_aStamps.empty());
}

TEST_F(BlockToolTest, StatusTextInMillimetresAndPixels)
{
  CTiledImage* layer = AddLayer(8, BlankRows(310, 310));
  layer->m_nDpi = 300;
  App().m_nUnits = 1;
  auto* tool = Start(30, 30);
  Host().m_ptCursor = {300, 300};
  m_bench.Play(Script().Move(300, 300));
  // At 300 dpi a pixel is 25.4 / 300 mm: 270 pixels give 22.86, shown as 22.9, and the side of 30
  // gives 2.54, shown as 2.5. The ellipse below adds half the width, 1.27, shown as 1.3.
  EXPECT_EQ(Host().Status(), "TL(22.9,22.9), M(24.1,24.1), BR(25.4,25.4), w=2.5,h=2.5 ");
  tool->m_set.m_bEllipse = TRUE;
  m_bench.Play(Script().Move(300, 300));
  EXPECT_EQ(Host().Status(), "TL(22.9,22.9), M(24.1,24.1), BR(25.4,25.4), w=2.5,h=2.5 , r=1.3");
  App().m_nUnits = 0;
  m_bench.Play(Script().Move(300, 300));
  EXPECT_EQ(Host().Status(), "TL(270,270), M(285,285), BR(300,300), w=30,h=30 pixels , r=15.0");
}

TEST_F(BlockToolTest, PickModeListsEachIndexOnceFromTheSourceLayer)
{
  AddLayer(8, {"3370"});
  AddLayer(24, {"0"}, {0});
  CTiledImage* target = AddLayer(8, {"0"});
  auto* tool = Start(2, 2);
  // Three layers exist but two are offered: the target is not listed as its own source.
  ASSERT_EQ(tool->m_set.m_apSources.size(), 2u);
  tool->ChooseSource(2);
  EXPECT_FALSE(tool->m_set.m_bPickMode) << "a 24-bit source has no palette to pick from";
  tool->ChooseSource(1);
  EXPECT_TRUE(tool->m_set.m_bPickMode);
  EXPECT_EQ(tool->m_set.m_pPickSource, m_layers[0].get());
  EXPECT_EQ(tool->m_set.m_pPickReturn, target);
  // The view's single-layer display makes the source the active layer.
  Host().SetActiveLayer(Host().Doc(), 0, TRUE);
  m_bench.Play(Script().Click({0, 0}).Click({1, 0}).Click({2, 0}).Click({3, 0}));
  // The clicks read 3, 3, 7 and 0 along the source row. The repeated 3 is dropped and the order of
  // picking is kept.
  EXPECT_EQ(tool->m_set.m_aFilterColors, (std::vector<int>{3, 7, 0}));
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0, 256);
  EXPECT_EQ(tool->m_set.m_aFilterColors.size(), 3u) << "index outside 0..255";
  tool->EndPickMode();
  EXPECT_FALSE(tool->m_set.m_bPickMode);
  for (int i = 0; i < 300; ++i)
    tool->AddFilterColor(i % 256);
  // The 300 calls pass 256 different values, and the 44 repeats add nothing.
  EXPECT_EQ(tool->m_set.m_aFilterColors.size(), 256u);
}

TEST_F(BlockToolTest, OutlineFollowsTheActivatedViewAndADestroyedViewIsForgotten)
{
  AddLayer(8, BlankRows(40, 40));
  auto* tool = Start(4, 4);
  m_bench.Play(Script().Move(10, 10));
  const int second = Host().AddView(0);
  m_bench.Play(Script().Activate(second));
  EXPECT_EQ(tool->m_pBlockView, Host().ViewAt(second));
  EXPECT_EQ(tool->m_pImage, m_layers[0].get());
  m_bench.Play(Script().Down(20, 20).Move(22, 22));
  ASSERT_EQ(tool->m_aStamps.size(), 2u);
  // The view goes away between press and release, so the tool must drop its view, image and stamps
  // together. The direct calls below then reach it with no view at all.
  m_bench.Play(Script().Destroy(second));
  EXPECT_EQ(tool->m_pBlockView, nullptr);
  EXPECT_EQ(tool->m_pImage, nullptr);
  EXPECT_TRUE(tool->m_aStamps.empty());
  tool->OnMouseMove(0, 5, 5); // nothing to draw in
  tool->OnLButtonUp(0, 5, 5);
  EXPECT_EQ(LayerRows(*m_layers[0]), BlankRows(40, 40)) << "the forgotten press paints nothing";
}

TEST(BlockStripTest, NarrowStripsHitTestProportionally)
{
  // With 256 entries on 100 pixels several share one pixel, and x = 0 answers 2, not 0. A position
  // outside the strip, or a strip without entries, gives -1.
  const struct
  {
    int x, width, count, hit;
  } cases[] = {
    {0, 256, 8, 0}, {31, 256, 8, 0}, {32, 256, 8, 1}, {255, 256, 8, 7},
    {0, 100, 256, 2}, {50, 100, 256, 130}, {99, 100, 256, 255},
    {-1, 100, 3, -1}, {100, 100, 3, -1}, {5, 100, 0, -1},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(BlockStripHit(c.x, c.width, c.count), c.hit) << c.x << " " << c.width << " " << c.count;
    if (c.hit >= 0)
    {
      int l = 0, r = 0;
      // Runs the mapping backwards: the cell worked out for the hit must contain the x that was
      // asked for, so drawing and clicking agree. The bound r - 1 leaves out the last column
      // before r.
      BlockStripCell(c.hit, c.count, c.width, &l, &r);
      EXPECT_LE(l, c.x);
      EXPECT_LT(c.x, r - 1) << "inside the cell drawn for it";
    }
  }
}

TEST_F(BlockToolTest, StripClickRemovesTheEntryUnderIt)
{
  AddLayer(8, {"0"});
  auto* tool = Start(2, 2);
  for (int i = 0; i < 256; ++i)
    tool->AddFilterColor(i);
  tool->RemoveFilterColorAt(99, 100);
  EXPECT_EQ(tool->m_set.m_aFilterColors.size(), 255u);
  // Entry i holds value i, so the last value tells which one went: x = 99 of 100 hits entry 255,
  // and 254 is left at the end.
  EXPECT_EQ(tool->m_set.m_aFilterColors.back(), 254);
}
} // namespace
