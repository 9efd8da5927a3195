// The magic wand's trace: click or drag, by colour or bounded by the press
// colour, and the shape mask it hands to the selection.
#include "tools/selection/MagicWandTrace.h"
#include "tools/selection/MagicWandTool.h"

#include "tests/support/tools/ToolBenchTest.h"


#include <gtest/gtest.h>

#include <string>

namespace
{
// Holds the trace apart from the tool: these tests pass layer pixels straight in, so no view, zoom
// or mouse takes part.
class MagicWandTest : public ToolBenchTest
{
protected:
  // The traced shape as text, with its rectangle.
  std::vector<std::string> Trace(POINT press, POINT release, BOOL byColour, int tolerance, RECT* area)
  {
    // The trace reads the layer added last, so a test must call AddLayer before it calls this.
    auto shape = TraceWandShape(m_layers.back().get(), press, release, byColour, tolerance, area);
    // A null shape comes back as an empty list, so a trace that finds nothing can be compared like
    // any other. In the rows, 0 is a traced pixel and a dot one left out.
    return shape ? LayerRows(*shape) : std::vector<std::string>{};
  }
};

// The cases put a click at release minus press from -10 to 9 along an axis. With the press at 50,
// that is 40 to 59.
TEST_F(MagicWandTest, ReleaseWithinTenPixelsLeftOrUpIsAClickButTenRightOrDownIsADrag)
{
  const POINT press = {50, 50};
  const struct
  {
    POINT release;
    BOOL click;
  } cases[] = {
      {{59, 50}, TRUE},  {{50, 59}, TRUE},  {{41, 41}, TRUE},  // 9 pixels any way
      {{40, 50}, TRUE},  {{50, 40}, TRUE},                     // 10 left or up
      {{60, 50}, FALSE}, {{50, 60}, FALSE}, {{39, 50}, FALSE}, // 10 right or down, 11 left
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsWandClick(press, c.release), c.click) << c.release.x << "," << c.release.y;
}

TEST_F(MagicWandTest, ByColourTakesTheConnectedSameValueAndTolerance1IsTheSameOn24Bit)
{
  // 1 lies at distance 1 from 0 (red one higher); 2 is far away.
  AddLayer(24, {"001", "012"}, {0x102030, 0x112030, 0xFFFFFF});
  // The match is strict, distance < tolerance. The 1s lie at distance 1, so tolerance 1 still
  // refuses them and gives the same shape as 0.
  for (int tolerance : {0, 1})
  {
    RECT area;
    EXPECT_EQ(Trace({0, 0}, {0, 0}, TRUE, tolerance, &area), (std::vector<std::string>{"00", "0."})) << tolerance;
    EXPECT_EQ(area.right, 2);
    EXPECT_EQ(area.bottom, 2);
  }
  // At tolerance 2 both 1s join, (2, 0) and (1, 1), while the white pixel at (2, 1) stays out.
  RECT area;
  EXPECT_EQ(Trace({0, 0}, {0, 0}, TRUE, 2, &area), (std::vector<std::string>{"000", "00."})) << "distance 1 < 2";
}

TEST_F(MagicWandTest, ToleranceOnIndexedLayersComparesPaletteColours)
{
  CTiledImage* layer = AddLayer(8, {"0120"});
  // Indices 0 and 1 get one colour, so only a comparison of the indices themselves can tell them
  // apart.
  layer->m_pPalette[1] = layer->m_pPalette[0] = {5, 5, 5, 0};
  layer->m_pPalette[2] = {200, 5, 5, 0};
  RECT area;
  // Tolerance 0 compares indices: the 1 stays out although its colour is equal.
  EXPECT_EQ(Trace({0, 0}, {0, 0}, TRUE, 0, &area), (std::vector<std::string>{"0"}));
  // With a tolerance the palette colours count, so the 1 joins at distance 0. The 2 is too far off
  // in red, and the last 0 lies cut off behind it.
  EXPECT_EQ(Trace({0, 0}, {0, 0}, TRUE, 10, &area), (std::vector<std::string>{"00"}));
}

TEST_F(MagicWandTest, TrueColourDragIsBoundedByThePressColourNotItsRedBlueExchange)
{
  // 0 the press colour, 1 the same colour with red and blue exchanged.
  AddLayer(24, {"22120222"}, {0x112233, 0x332211, 0x808080});
  RECT area;
  EXPECT_FALSE(WandTracesByColour(m_layers.back().get(), {4, 0}, {0, 0}, FALSE));
  // The fill starts at the release and runs up to the press colour, which stays out. It passes the
  // exchanged colour at x = 2 and ends before x = 4; columns 5 to 7 lie behind the bound and are
  // not reached.
  EXPECT_EQ(Trace({4, 0}, {0, 0}, FALSE, 0, &area), (std::vector<std::string>{"0000"}));
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.right, 4);
}

TEST_F(MagicWandTest, IndexedDragIsBoundedByThePressIndexAndAPressBesideTheLayerFindsNothing)
{
  AddLayer(8, {"33133", "31113", "33333"});
  RECT area;
  // The bound is index 1. The right-hand 3s are reached only by way of the bottom row.
  EXPECT_EQ(Trace({2, 0}, {0, 0}, FALSE, 0, &area), (std::vector<std::string>{"00.00", "0...0", "00000"}));
  EXPECT_EQ(Trace({9, 0}, {0, 0}, FALSE, 0, &area), (std::vector<std::string>{}));
  // The area still held the previous trace's rectangle, so this also checks that a trace without a
  // result empties it.
  EXPECT_EQ(area.right - area.left, 0);
}

// A fill bounded by the press colour would start on its own bound if the release had that colour
// too, so such a drag goes by colour instead.
TEST_F(MagicWandTest, DragEndingOnThePressColourTracesByColour)
{
  AddLayer(8, {"1221"});
  CTiledImage* layer = m_layers.back().get();
  EXPECT_TRUE(WandTracesByColour(layer, {0, 0}, {3, 0}, FALSE));
  EXPECT_FALSE(WandTracesByColour(layer, {0, 0}, {2, 0}, FALSE));
  // The by-colour flag decides before the release pixel does: the same drag was bounded one line
  // up.
  EXPECT_TRUE(WandTracesByColour(layer, {0, 0}, {2, 0}, TRUE));
}
// --- The tool, played as the view plays it ----------------------------------------

// An 8-bit layer of one row or one column from text, digits as indices.
std::unique_ptr<CTiledImage> Strip(const std::string& text, bool vertical)
{
  auto img = std::make_unique<CTiledImage>();
  const int n = static_cast<int>(text.size());
  img->Create(vertical ? 1 : n, vertical ? n : 1, 8, 0xFF);
  for (int i = 0; i < n; ++i)
    img->SetPixelRaw(static_cast<DWORD>(text[i] - '0'), vertical ? 0 : i, vertical ? i : 0);
  return img;
}

// Joins the rows into one string, so a strip reads the same across and down and one expected text
// serves both directions.
std::string Selected(CToolHost& host, CTiledImage& layer)
{
  std::string out;
  for (const std::string& row : MaskRows(host.SelectionOnLayer(layer.m_nWidth, layer.m_nHeight), layer.m_nWidth,
                                         layer.m_nHeight))
    out += row;
  return out;
}

// Both kinds of trace start at the release. 9 right ends on the 3 at 24 and takes 16 to 24,
// between the 1 and the 4. 10 right ends on the 4 at 25, but only the 1 bounds it, so it takes 16
// to 30. 10 left is still a click and takes just the 4 at 5.
TEST(MagicWandToolTest, DragOfTenPixelsRightOrDownIsBoundedByThePressColourElseByColour)
{
  // The press lies on the 1 at 15; 4s stand where a 10-pixel drag ends.
  const std::string strip = "3333343333333331333333333433333";
  const struct
  {
    const char* what;
    int delta; // release - press, along the strip
    const char* selected;
  } cases[] = {
      {"9 right: by colour", 9, "................#########......"},
      {"10 left: by colour", -10, ".....#........................."},
      {"10 right: bounded by the press colour", 10, "................###############"},
      {"9 left: by colour", -9, "......#########................"},
  };
  for (bool vertical : {false, true})
    for (const auto& c : cases)
    {
      CToolBench bench;
      auto layer = Strip(strip, vertical);
      bench.SetLayers({layer.get()});
      // At 1:1 one client pixel is one layer pixel, so delta can be added to the client point
      // directly.
      bench.Host().SetView(1, layer->m_nWidth / 2, layer->m_nHeight / 2, layer->m_nWidth, layer->m_nHeight);
      bench.App().m_bRegionValid = TRUE;
      CMagicWandTool* tool = bench.Start<CMagicWandTool>(602);
      tool->m_nTolerance = 0;
      const POINT press = vertical ? bench.Host().ClientOf(0, 15) : bench.Host().ClientOf(15, 0);
      const POINT release = vertical ? POINT{press.x, press.y + c.delta} : POINT{press.x + c.delta, press.y};
      bench.Play(Script().Drag(press, release));
      EXPECT_EQ(Selected(bench.Host(), *layer), c.selected) << c.what << (vertical ? " (down/up)" : "");
      EXPECT_TRUE(bench.Canvas().Clean()) << c.what << bench.Canvas().Dump();
      EXPECT_TRUE(bench.App().m_bRegionValid) << "the region comes back on";
    }
}

TEST(MagicWandToolTest, TrueColourDragStopsAtThePressColourAtAnyZoom)
{
  // 0 the press colour, 1 the same colour with red and blue exchanged.
  const DWORD colours[] = {0x112233, 0x332211, 0x808080};
  const std::string row = "0221222";
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(7, 1, 24, 0xFFFFFF);
  for (int x = 0; x < 7; ++x)
    layer->SetPixelRaw(colours[row[x] - '0'], x, 0);
  CToolBench bench;
  bench.SetLayers({layer.get()});
  bench.Host().SetView(4, 3, 0, 60, 20);
  bench.App().m_bRegionValid = TRUE;
  bench.Start<CMagicWandTool>(602);
  // Five layer pixels at zoom 4 are 20 client pixels, so this is a drag. Measured in layer pixels
  // it would be a click by colour, and the 1 at x = 3 would stop it.
  bench.Play(Script().Drag(bench.Host().ClientOf(0, 0), bench.Host().ClientOf(5, 0)));
  EXPECT_EQ(Selected(bench.Host(), *layer), ".######");
  EXPECT_TRUE(bench.Canvas().Clean()) << bench.Canvas().Dump();
}

TEST(MagicWandToolTest, ClickSelectsByToleranceAndShiftAddsToTheSelection)
{
  const DWORD colours[] = {0x102030, 0x112030, 0xFFFFFF};
  const std::string row = "0012001";
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(7, 1, 24, 0xFFFFFF);
  for (int x = 0; x < 7; ++x)
    layer->SetPixelRaw(colours[row[x] - '0'], x, 0);
  for (const auto& [tolerance, expected] :
       {std::pair{0, "##....."}, std::pair{1, "##....."}, std::pair{2, "###...."}})
  {
    CToolBench bench;
    bench.SetLayers({layer.get()});
    bench.Host().SetView(1, 3, 0, 7, 1);
    bench.App().m_bRegionValid = TRUE;
    bench.Start<CMagicWandTool>(602)->m_nTolerance = tolerance;
    bench.Play(Script().Click(bench.Host().ClientOf(0, 0)));
    EXPECT_EQ(Selected(bench.Host(), *layer), expected) << tolerance;
    // Only the exact match is extended: the second click adds the 0s at 4 and 5 and leaves the 1
    // at 6 out.
    if (tolerance == 0)
    {
      bench.Play(Script().Shift().Click(bench.Host().ClientOf(5, 0)));
      EXPECT_EQ(Selected(bench.Host(), *layer), "##..##.");
    }
    EXPECT_TRUE(bench.Canvas().Clean());
  }
}

// A click beside the layer traces nothing: the empty shape adds nothing,
// subtracts nothing and leaves a plain click's selection alone, but an
// intersection with it leaves no selection.
TEST(MagicWandToolTest, AClickBesideTheLayerIntersectsToNoSelection)
{
  const struct
  {
    const char* what;
    UINT mods;
    const char* selected;
  } cases[] = {
      {"plain", 0, "..##..."},
      {"Shift adds nothing", HARNESS_MK_SHIFT, "..##..."},
      {"Ctrl subtracts nothing", HARNESS_MK_CONTROL, "..##..."},
      {"Shift + Ctrl leaves none", HARNESS_MK_SHIFT | HARNESS_MK_CONTROL, "......."},
  };
  for (const auto& c : cases)
  {
    CToolBench bench;
    auto layer = Strip("0011222", false);
    bench.SetLayers({layer.get()});
    bench.Host().SetView(1, 3, 0, 21, 3); // seven client pixels beside the layer on each side
    bench.App().m_bRegionValid = TRUE;
    bench.Start<CMagicWandTool>(602)->m_nTolerance = 0;
    bench.Play(Script().Click(bench.Host().ClientOf(2, 0)));
    // The second click is judged against this selection, so the case ends here if it is missing.
    ASSERT_EQ(Selected(bench.Host(), *layer), "..##...") << c.what;
    const POINT beside = bench.Host().ClientOf(-4, 0);
    Script script;
    if (c.mods & HARNESS_MK_SHIFT)
      script.Shift();
    if (c.mods & HARNESS_MK_CONTROL)
      script.Ctrl();
    bench.Play(script.Click(beside));
    EXPECT_EQ(Selected(bench.Host(), *layer), c.selected) << c.what;
    // An intersection that leaves nothing must drop the mask altogether; a mask with no pixel
    // selected would give the same text above but fail here.
    EXPECT_EQ(bench.Host().SelectionMask() != nullptr, std::string(c.selected) != ".......") << c.what;
    EXPECT_TRUE(bench.Canvas().Clean()) << c.what;
  }
}

} // namespace
