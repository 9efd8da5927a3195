// Flip, repeat scroll and split: the layer operations on random layers and
// the tools driven by clicks and Space at zoom 1, 2 and -2.
#include "adjust/FlipTool.h"
#include "adjust/RepeatScroll.h"
#include "adjust/SplitImage.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tests/adjust/AdjustTestSupport.h"
#include "tests/adjust/SwapLoss.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{


DWORD Px(CTiledImage& img, int x, int y)
{
  // Starts at zero so that the result is defined whatever the read writes. The value is a palette
  // index at 8 bits and a colour at 24.
  DWORD v = 0;
  img.GetPixelRaw(&v, x, y);
  return v;
}

// The same arguments give the same pixels, which lets a test build an untouched twin of a layer it
// is about to change.
std::unique_ptr<CTiledImage> RandomLayer(int bits, int width, int height, unsigned seed)
{
  auto layer = MakeFixture(bits, width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      layer->SetPixelRaw(bits == 24 ? random() & 0xFFFFFF : random() & 0xFF, x, y);
  return layer;
}

// Pixel (x, y) lands at y * width + x, the formula the tests use to look up old values.
std::vector<DWORD> Pixels(CTiledImage& img)
{
  std::vector<DWORD> all;
  for (int y = 0; y < img.m_nHeight; ++y)
    for (int x = 0; x < img.m_nWidth; ++x)
      all.push_back(Px(img, x, y));
  return all;
}

TEST(FlipLayerTest, OnceReversesAndTwiceRestores)
{
  CToolBench bench;
  for (int bits : {8, 24})
    for (BOOL vertical : {TRUE, FALSE})
    {
      auto layer = RandomLayer(bits, 13, 7, 5);
      const std::vector<DWORD> before = Pixels(*layer);
      FlipLayer(layer.get(), vertical);
      EXPECT_TRUE(layer->m_bModified);
      // Vertically, pixel (2, 0) comes from row 6, entry 6 * 13 + 2 = 80; horizontally it comes
      // from column 10, entry 10. Both sizes are odd, so a middle row or column that stays in
      // place is covered too.
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
          ASSERT_EQ(Px(*layer, x, y), before[vertical ? (6 - y) * 13 + x : y * 13 + 12 - x]);
      // Cleared so that the second flip has to set the flag itself.
      layer->m_bModified = FALSE;
      FlipLayer(layer.get(), vertical);
      EXPECT_TRUE(layer->m_bModified);
      EXPECT_EQ(Pixels(*layer), before);
    }
}

TEST(RepeatScrollTest, TheLayerBecomesThePatternReadFromTheCursor)
{
  CToolBench bench;
  struct CASE
  {
    int type, dropNum, dropDen, c;
    BOOL horizontal;
  };
  const CASE cases[] = {
      {0, 1, 1, 7, TRUE},  {0, 1, 1, 5, FALSE}, {1, 1, 2, 7, TRUE}, {1, 1, 3, 9, TRUE},
      {1, 1, 2, 4, FALSE}, {2, 1, 2, 7, TRUE},  {2, 1, 3, 5, FALSE}, {1, 1, 2, 0, TRUE},
  };
  for (const CASE& c : cases)
    for (int bits : {8, 24})
    {
      SCOPED_TRACE("type " + std::to_string(c.type) + " c " + std::to_string(c.c) + (c.horizontal ? " h" : " v"));
      auto layer = RandomLayer(bits, 17, 11, 3);
      layer->m_nRepeatType = c.type;
      layer->m_nDropNum = c.dropNum;
      layer->m_nDropDen = c.dropDen;
      // The scroll must follow the repeat type even while the repeat is switched off, and must
      // leave it off.
      layer->m_bRepeat = FALSE;
      // The scroll overwrites its layer, so the expected pixels come from a twin with the same
      // seed. Its repeat is on because MapRepeat is asked about it below.
      auto original = RandomLayer(bits, 17, 11, 3);
      original->m_nRepeatType = c.type;
      original->m_nDropNum = c.dropNum;
      original->m_nDropDen = c.dropDen;
      original->m_bRepeat = TRUE;
      RepeatScrollLayer(layer.get(), c.c, c.horizontal);
      EXPECT_FALSE(layer->m_bRepeat);
      EXPECT_TRUE(layer->m_bModified);
      for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 17; ++i)
        {
          // Pixel (i, j) must show the pattern c further along. With c = 7 and i = 12 that is
          // column 19, past the last column 16 and so in the next copy.
          int x = c.horizontal ? c.c + i : i, y = c.horizontal ? j : c.c + j;
          // In this case both coordinates are worked out again from i and j, so nothing depends on
          // what MapRepeat left in x and y.
          if (original->MapRepeat(&x, &y) == 4)
          {
            // Beyond a confining repeat the row wraps within the layer.
            x = (c.horizontal ? c.c + i : i) % 17;
            y = (c.horizontal ? j : c.c + j) % 11;
          }
          ASSERT_EQ(Px(*layer, i, j), Px(*original, x, y)) << i << "," << j;
        }
    }
}

// The lower band of tiles is lost with the swap file part way through the
// scroll: the scroll fails when it reaches those rows, and the rows it had
// already moved are moved back, so the upper band is as it was.
TEST(RepeatScrollTest, ASwapLossPartWayPutsTheMovedRowsBack)
{
  CToolBench bench;
  for (BOOL horizontal : {TRUE, FALSE})
  {
    // This one-row layer serves only to read the tile sizes, from which the height of a band of
    // tiles follows. The layer under test is then made two bands high.
    auto layer = RandomLayer(24, 40, 1, 4);
    const int band = layer->m_nInterleave * layer->m_nTileHeight;
    layer = RandomLayer(24, 40, 2 * band, 4);
    layer->m_nRepeatType = 0;
    // Must be read before the loss is set up, while the lower band can still be read.
    const std::vector<DWORD> before = Pixels(*layer);
    CSwapLossAtStep loss(3, TilesOfRows(*layer, band, 2 * band), 0);
    EXPECT_ANY_THROW(RepeatScrollLayer(layer.get(), 7, horizontal)) << horizontal;
    // Shows that the exception above came with the loss and not from some earlier failure.
    ASSERT_TRUE(loss.m_bCut);
    // Only the upper band is compared, since the tiles of the lower one are gone.
    for (int y = 0; y < band; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(Px(*layer, x, y), before[std::size_t(y) * 40 + std::size_t(x)]) << x << "," << y << " " << horizontal;
  }
}

TEST(SplitLayerTest, PartsSideBySideGiveTheLayerBack)
{
  CToolBench bench;
  // Cuts at 1 and 9 leave a part one row or column thick on either side.
  for (int bits : {8, 24})
    for (BOOL horizontal : {TRUE, FALSE})
      for (int g : {1, 4, 9})
      {
        auto layer = RandomLayer(bits, 10, 10, 8);
        SPLITPARTS parts = SplitLayer(layer.get(), g, horizontal);
        ASSERT_TRUE(parts.a && parts.b);
        EXPECT_EQ(parts.a->m_nBits, bits);
        for (int y = 0; y < 10; ++y)
          for (int x = 0; x < 10; ++x)
          {
            const bool inA = horizontal ? y < g : x < g;
            CTiledImage& part = inA ? *parts.a : *parts.b;
            // Only the second part is shifted, and only across the cut. With g = 4, pixel (3, 7)
            // of a horizontal split is (3, 3) in part b; so is pixel (7, 3) of an upright one.
            const int px = inA || horizontal ? x : x - g, py = inA || !horizontal ? y : y - g;
            ASSERT_EQ(Px(part, px, py), Px(*layer, x, y));
          }
      }
  auto layer = RandomLayer(8, 10, 10, 8);
  // A cut at 0 or at the full size would leave one part empty, so no parts come back.
  EXPECT_FALSE(SplitLayer(layer.get(), 0, TRUE).a);
  EXPECT_FALSE(SplitLayer(layer.get(), 10, FALSE).a);
}

// --- The tools ------------------------------------------------------------------------------

class SpaceToolsTest : public ::testing::TestWithParam<int>
{
protected:
  SpaceToolsTest()
  {
    m_layer = RandomLayer(24, 40, 31, 17); // row 30 is reachable at 1:2 too
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(GetParam(), 20, 15);
    // The host gets plain pointers while m_parts keeps the layers alive. Both host calls must come
    // before the move, which empties parts.a and parts.b; the layers themselves stay where they
    // are.
    m_old = SetSplitPartsSink([this](COstrelView*, SPLITPARTS parts) {
      m_bench.Host().ReplaceActiveLayer(parts.a.get());
      m_bench.Host().AddLayer(parts.b.get(), false);
      m_parts.push_back(std::move(parts));
    });
  }
  ~SpaceToolsTest() override
  {
    // The tool goes while its layers and the bench still exist; the members are destroyed only
    // after this body.
    g_paintContext.DeleteCurrentTool();
    SetSplitPartsSink(std::move(m_old));
  }
  // Turns layer coordinates into client ones, so the same test works at each zoom.
  POINT At(int x, int y) { return m_bench.Host().ClientOf(x, y); }
  CToolHost& Host() { return m_bench.Host(); }

  // Declared first, so it is built before the layers and destroyed after them.
  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
  std::vector<SPLITPARTS> m_parts;
  SplitPartsSink m_old;
};

TEST_P(SpaceToolsTest, FlipToggledByClicksAppliedBySpace)
{
  const std::vector<DWORD> before = Pixels(*m_layer);
  auto* tool = m_bench.Start<CFlipTool>(32936);
  const POINT p = At(5, 5);
  m_bench.Play(Script().Move(p.x, p.y));
  EXPECT_EQ(Host().Cursor(), 257);
  EXPECT_EQ(Host().Status(), "Press space bar if ready.");
  m_bench.Play(Script().Click(p).Move(p.x, p.y));
  EXPECT_FALSE(tool->m_bVertical);
  EXPECT_EQ(Host().Cursor(), 256);
  m_bench.Play(Script().Key(kSpace));
  // The click switched the flip to left-right, so the corner shows the last pixel of row 0.
  EXPECT_EQ(Px(*m_layer, 0, 0), before[39]);
  // The right click toggles back to vertical. The key A follows to show that it does nothing: a
  // further flip would change the corner checked next.
  m_bench.Play(Script().RDown(p.x, p.y).RUp(p.x, p.y).Key(kSpace).Key('A'));
  // Both flips together bring the last pixel, entry 1239, to the corner.
  EXPECT_EQ(Pixels(*m_layer)[0], before[30 * 40 + 39]);
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_P(SpaceToolsTest, ScrollMovesTheColumnOrRowUnderTheCursorFirst)
{
  m_layer->m_nRepeatType = 1;
  const std::vector<DWORD> before = Pixels(*m_layer);
  m_bench.Start<CRepeatScrollTool>(32973);
  const POINT p = At(10, 4);
  m_bench.Play(Script().Move(p.x, p.y).Click(p));
  EXPECT_EQ(Host().Cursor(), 279); // the left button changes nothing
  m_bench.Play(Script().Key(kSpace));
  EXPECT_EQ(Px(*m_layer, 0, 7), before[7 * 40 + 10]);
  // Column 29 takes column 39, the last one before the pattern goes into its next copy, so this
  // check does not depend on the drop.
  EXPECT_EQ(Px(*m_layer, 29, 7), before[7 * 40 + 39]);
  EXPECT_FALSE(m_layer->m_bRepeat);
  m_bench.Play(Script().RDown(p.x, p.y).RUp(p.x, p.y).Move(p.x, p.y));
  EXPECT_EQ(Host().Cursor(), 280);
  // The second scroll starts from the result of the first, so its expected values are read here.
  const std::vector<DWORD> once = Pixels(*m_layer);
  m_bench.Play(Script().Key(kSpace));
  EXPECT_EQ(Px(*m_layer, 3, 0), once[4 * 40 + 3]);
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_P(SpaceToolsTest, SplitCutsAtTheGuide)
{
  const std::vector<DWORD> before = Pixels(*m_layer);
  auto* tool = m_bench.Start<CSplitImageTool>(20011);
  // Row 0 splits nothing.
  POINT p = At(6, 0);
  m_bench.Play(Script().Move(p.x, p.y).Key(kSpace));
  EXPECT_TRUE(m_parts.empty());
  EXPECT_EQ(Host().Cursor(), 315);
  EXPECT_FALSE(m_bench.Canvas().Clean()); // the guide shows
  // The last row gives a part B one row high.
  p = At(6, 30);
  m_bench.Play(Script().Move(p.x, p.y).Key(kSpace));
  ASSERT_EQ(m_parts.size(), 1u);
  EXPECT_EQ(m_parts[0].a->m_nHeight, 30);
  EXPECT_EQ(m_parts[0].b->m_nHeight, 1);
  EXPECT_EQ(Host().GetLayerCount(Host().Doc()), 2);
  // Part a takes the place of the split layer, so the next split cuts part a and not the original.
  EXPECT_EQ(Host().ActiveLayer(), m_parts[0].a.get());
  EXPECT_EQ(Px(*m_parts[0].b, 39, 0), before[30 * 40 + 39]);
  // A right click turns the guide upright; columns split at the cursor.
  p = At(12, 3);
  m_bench.Play(Script().Move(p.x, p.y).RDown(p.x, p.y).RUp(p.x, p.y).Move(p.x, p.y));
  EXPECT_FALSE(tool->m_bHorizontal);
  EXPECT_EQ(Host().Cursor(), 316);
  m_bench.Play(Script().Key(kSpace));
  ASSERT_EQ(m_parts.size(), 2u);
  // Columns 0 to 11 go to part a and 12 to 39 to part b: the column under the cursor begins the
  // second part.
  EXPECT_EQ(m_parts[1].a->m_nWidth, 12);
  EXPECT_EQ(m_parts[1].b->m_nWidth, 28);
  // The guide goes with the tool, so the tool is ended here rather than left to the destructor,
  // which runs after the check.
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

TEST_P(SpaceToolsTest, EscDuringASplitLeavesTheDocumentAlone)
{
  m_bench.Start<CSplitImageTool>(20011);
  m_bench.Progress().m_nEscAt = 3;
  const POINT p = At(6, 10);
  m_bench.Play(Script().Move(p.x, p.y).Key(kSpace));
  // The parts sink is not reached when the split is stopped, so the host is not told to replace or
  // add a layer.
  EXPECT_TRUE(m_parts.empty());
  EXPECT_EQ(Host().GetLayerCount(Host().Doc()), 1);
  EXPECT_EQ(Host().m_messages, (std::vector<int>{57370}));
}

// At -2 one screen pixel stands for two layer pixels, so the positions that decide a cut or scroll
// in these tests (10, 4, 30 and 12) are even.
INSTANTIATE_TEST_SUITE_P(Zooms, SpaceToolsTest, ::testing::Values(1, 2, -2));

} // namespace
