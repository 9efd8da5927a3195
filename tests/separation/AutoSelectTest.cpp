/*
 * Checks the clustering that reduces an indexed image to a target number of colours, and the steps
 * that use its result. Small images with known palettes go through Run, which reports merges to a
 * callback and leaves a map from palette index to cluster, a representative index per cluster and
 * the cluster count. SeparateClusters turns that result into a layer, and one test offers the
 * sample strip more colours than it holds. The last test recolours an image in place in a fixed
 * order: build the recoloured image, replace the original with it, then undo.
 */
#include "imaging/AppState.h"
#include "imaging/ColorPickPage.h"
#include "platform/core/StringIds.h"
#include "separation/AutoSelect.h"
#include "separation/OverlapSeparation.h"
#include "tests/separation/SeparationFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// An indexed image using indexes 0..colours-1, index i on (i + 1) pixels
// times weight, with the given palette colours.
std::unique_ptr<CTiledImage> Indexed(const std::vector<RGBQUAD>& palette, int weight = 1)
{
  // The image is one row, sorted by index, so with weight 1 index i starts at pixel i(i + 1) / 2.
  // Six colours give 1 + 2 + ... + 6 = 21 pixels.
  std::vector<BYTE> idx;
  for (size_t i = 0; i < palette.size(); ++i)
    idx.insert(idx.end(), (i + 1) * weight, BYTE(i));
  auto img = std::make_unique<CTiledImage>();
  img->Create(static_cast<int>(idx.size()), 1, 8, 0xFF);
  img->PutRect(0, 0, img->m_nWidth, 1, idx.data());
  for (size_t i = 0; i < palette.size(); ++i)
    img->m_pPalette[i] = palette[i];
  return img;
}

// Grey levels far apart, so that each pair has its own cost.
std::vector<RGBQUAD> Greys(int n)
{
  // The step of 8 fits a byte up to n = 32 (31 x 8 = 248); one more would wrap to 0 and repeat the
  // first grey.
  std::vector<RGBQUAD> p;
  for (int i = 0; i < n; ++i)
    p.push_back({BYTE(i * 8), BYTE(i * 8), BYTE(i * 8), 0});
  return p;
}

class AutoSelectTest : public SeparationTest
{
};

TEST_F(AutoSelectTest, EqualColoursMergeFirstWhateverTheirCounts)
{
  // RGBQUAD lists blue first, so entries 1 and 4 are both red. Weight 50 gives them 100 and 250
  // pixels, and going from five colours to four takes exactly one merge, which must be that pair.
  auto img = Indexed({{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}}, 50);
  CAutoSelect a;
  std::vector<std::pair<int, int>> merges;
  a.m_onMerge = [&](const CAutoSelect&, int x, int y) { merges.emplace_back(x, y); };
  EXPECT_EQ(a.Run(*img, 4), 4);
  EXPECT_EQ(merges, (std::vector<std::pair<int, int>>{{1, 4}}));
  EXPECT_EQ(a.m_abAutoMap[4], 1);
  EXPECT_EQ(a.ClusterColor(1), RGB(255, 0, 0));
}

TEST_F(AutoSelectTest, TargetDecidesTheClusterCount)
{
  auto img = Indexed(Greys(6));
  // The result is clamped at both ends: target 0 still gives one cluster, and 40 gives 6 because
  // only six indexes are in use.
  const struct
  {
    int target, clusters;
  } cases[] = {{0, 1}, {1, 1}, {3, 3}, {6, 6}, {40, 6}};
  for (const auto& c : cases)
  {
    CAutoSelect a;
    EXPECT_EQ(a.Run(*img, c.target), c.clusters) << c.target;
    // With six clusters for six colours nothing merges, so each index must represent itself and
    // keep its exact colour.
    if (c.clusters == 6)
      for (int i = 0; i < 6; ++i)
      {
        EXPECT_EQ(a.m_abAutoRep[i], i) << "kept in index order";
        EXPECT_EQ(a.ClusterColor(i), RGB(i * 8, i * 8, i * 8));
      }
  }
}

TEST_F(AutoSelectTest, NoMoreThanThirtyAreNumberedAndTheRestComeOutWhite)
{
  for (int target : {31, 32})
  {
    std::vector<RGBQUAD> pal;
    // The factors keep each component within a byte for i up to 31 (217, 100 and 93), so no two
    // entries coincide. The target equals the number of colours, which leaves the limit of 30 as
    // the cause of any loss.
    for (int i = 0; i < target; ++i)
      pal.push_back({BYTE(i * 7), BYTE(255 - i * 5), BYTE(i * 3), 0});
    auto img = Indexed(pal);
    img->m_crColor = RGB(1, 2, 3);
    CAutoSelect a;
    EXPECT_EQ(a.Run(*img, target), 30);
    EXPECT_GE(a.m_abAutoMap[30], 30);
    auto out = SeparateClusters(*img, a);
    EXPECT_EQ(out->m_crColor, COLORREF(0xFFFFFFFF)) << "a new layer keeps the default colour";
    EXPECT_EQ(out->m_nSepType, 1);
    EXPECT_EQ(out->m_nSepColors, 20) << "the layer model keeps twenty";
    for (int k = 0; k < 20; ++k)
      EXPECT_EQ(out->m_aSepRange[k].first, k + 1);
    EXPECT_EQ(out->m_aSepRange[20].count, 0);
    // Cluster k sits in palette entry k + 1, since entry 0 is not a cluster; cluster 29 is
    // therefore entry 30.
    EXPECT_EQ(out->m_pPalette[30].rgbGreen, pal[29].rgbGreen) << "clusters past twenty keep their entries";
    const std::vector<BYTE> px = Pixels(*out);
    // Indexes 0 to 29 fill 1 + 2 + ... + 30 = 465 pixels, so pixel 465 is the first one with index
    // 30.
    const int firstOf30 = 30 * 31 / 2;
    const RGBQUAD& e = out->m_pPalette[px[static_cast<size_t>(firstOf30)]];
    EXPECT_EQ(e.rgbRed + e.rgbGreen + e.rgbBlue, 765) << "index 30 comes out white";
    EXPECT_EQ(px[0], 1);
  }
}

// Random images: at every merge no active pair costs less than the one
// taken, and the clusters partition the indexes in use.
TEST_F(AutoSelectTest, EachMergeTakesACheapestPairAndClustersPartitionTheColours)
{
  // The fixed seed repeats the same images on every run, so a reported round and merge can be
  // reproduced.
  std::mt19937 rng(5);
  for (int round = 0; round < 8; ++round)
  {
    const int w = 40, h = 30;
    std::vector<BYTE> idx(w * h);
    // Between 20 and 99 colours; doubled in odd rounds, the highest index is 98 x 2 = 196, still
    // within a byte.
    const int colours = 20 + static_cast<int>(rng() % 80);
    for (BYTE& i : idx)
      i = BYTE(rng() % colours * (round % 2 ? 2 : 1)); // odd rounds leave gaps
    auto img = Make8(w, h, idx);
    for (int k = 0; k < 256; ++k)
      img->m_pPalette[k] = {BYTE(rng() % 64 * 4), BYTE(rng() % 64 * 4), BYTE(rng() % 64 * 4), 0};
    if (round == 2)
      img->m_pPalette[3] = img->m_pPalette[9]; // a tie of cost 0
    CAutoSelect a;
    int merges = 0;
    a.m_onMerge = [&](const CAutoSelect& s, int x, int y) {
      ++merges;
      // The callback runs before the merge is applied: both clusters are still active and Cost
      // still sees the state the choice was made from. A failed ASSERT here leaves only the
      // lambda, not the whole test.
      ASSERT_TRUE(s.m_aAutoClusters[x].bActive && s.m_aAutoClusters[y].bActive);
      const double taken = s.Cost(x, y);
      for (int i = 0; i < 256; ++i)
        for (int j = i + 1; j < 256 && s.m_aAutoClusters[i].bActive; ++j)
        {
          if (!s.m_aAutoClusters[j].bActive)
            continue;
          ASSERT_LE(taken, s.Cost(i, j)) << "merge " << merges << " took " << x << "," << y;
        }
    };
    const int target = static_cast<int>(rng() % 25);
    const int n = a.Run(*img, target);
    std::set<int> used(idx.begin(), idx.end());
    EXPECT_EQ(n, std::max(1, std::min<int>(target, static_cast<int>(used.size()))));
    // Each merge removes one cluster, so the number of callbacks is the used indexes minus the
    // clusters left.
    EXPECT_EQ(merges, static_cast<int>(used.size()) - n);
    // Counting members shows the partition: each used index has a number below n, and no number is
    // left without an index.
    std::vector<int> members(static_cast<size_t>(n));
    for (int i : used)
    {
      ASSERT_LT(a.m_abAutoMap[i], n) << i;
      ++members[a.m_abAutoMap[i]];
    }
    for (int m = 0; m < n; ++m)
    {
      EXPECT_GT(members[static_cast<size_t>(m)], 0);
      EXPECT_EQ(a.m_abAutoMap[a.m_abAutoRep[m]], m);
      EXPECT_TRUE(used.count(a.m_abAutoRep[m]));
    }
  }
}

TEST_F(AutoSelectTest, EscWhileMergingKeepsTheLastResults)
{
  auto img = Indexed(Greys(6));
  CAutoSelect a;
  // This run needs no merges and supplies the results that the interrupted run, on its way from
  // six clusters to two, must leave alone.
  ASSERT_EQ(a.Run(*img, 6), 6);
  {
    CEscAtStep esc(3); // the merge progress's first step is its start
    EXPECT_THROW(a.Run(*img, 2), int);
  }
  EXPECT_EQ(a.m_nClusters, 6);
  EXPECT_EQ(a.m_abAutoMap[5], 5);
}

TEST(AutoSelectStripTest, TwentyFiveClustersFillTheStripWithTheLastInPlaceNineteen)
{
  COLORREF colours[25];
  // Red carries the colour's number, so a slot shows which of the 25 it received.
  for (int i = 0; i < 25; ++i)
    colours[i] = RGB(i, 100, 200);
  COverlapSamples s;
  s.Pick(RGB(1, 1, 1), SEED_PICK_PRESS, TRUE); // the strip is emptied first
  s.FillWithColors(colours, 25);
  ASSERT_EQ(s.m_nSamples, 19);
  for (int i = 0; i < 18; ++i)
    EXPECT_EQ(s.m_aSamples[i].crColor, colours[i]);
  EXPECT_EQ(s.m_aSamples[18].crColor, colours[24]);
}

// The in-place recolour (Color Block on an indexed image, or Auto Select
// answered Yes): Esc leaves the image as it was; a finished one is one undo
// step that brings back pixels, palette and descriptor.
TEST(RecolorInPlaceTest, EscLeavesTheImageAndUndoBringsItBack)
{
  CToolBench bench;
  auto layer = MakeFixture(8, 40, 64);
  layer->AllocateTiles(40, 64, 8, 1, 40, 16); // four block rows
  std::vector<BYTE> idx(40 * 64);
  for (size_t i = 0; i < idx.size(); ++i)
    idx[i] = BYTE(i % 7);
  layer->PutRect(0, 0, 40, 64, idx.data());
  for (int k = 0; k < 7; ++k)
    layer->m_pPalette[k] = {BYTE(k * 30), BYTE(255 - k * 30), 10, 0};
  // This descriptor differs from the one a recolour writes (type 1, three colours), so undo has
  // more than pixels and palette to bring back.
  layer->m_nSepType = 2;
  layer->m_nSepColors = 1;
  layer->m_aSepRange[0] = {0, 256};
  layer->m_crColor = RGB(9, 8, 7);
  bench.SetLayers({layer.get()});
  CUndoCheck check(*layer);

  COverlapSamples s;
  // These are exactly palette entries 0, 4 and 6. The map holds the sample number plus one, as
  // output index 0 is white, so index 0 maps to 1 and index 6 to 3.
  for (COLORREF c : {RGB(10, 255, 0), RGB(10, 135, 120), RGB(10, 75, 180)})
    s.Pick(c, SEED_PICK_PRESS, FALSE);
  BYTE map[256];
  NearestSampleMap(*layer, s, map);
  const COLORREF colours[3] = {s.m_aSamples[0].crColor, s.m_aSamples[1].crColor, s.m_aSamples[2].crColor};
  {
    CEscAtStep esc(3);
    EXPECT_THROW(RecolorIndexed(*layer, map, colours, 3), int);
  }
  EXPECT_TRUE(check.Restored()) << check.Difference();
  EXPECT_EQ(AppState().m_undo.GetUndoCount(), 0);

  // Building the new image leaves the layer alone; only the replacement below changes it and
  // records the undo step.
  auto recolored = RecolorIndexed(*layer, map, colours, 3);
  ASSERT_TRUE(ReplaceWithRecolored(*layer, *recolored));
  EXPECT_EQ(layer->m_pPalette[0].rgbRed + layer->m_pPalette[0].rgbGreen + layer->m_pPalette[0].rgbBlue, 765);
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_EQ(layer->m_pPalette[k + 1].rgbGreen, GetGValue(colours[k]));
    EXPECT_EQ(layer->m_aSepRange[k].first, k + 1);
    EXPECT_EQ(layer->m_aSepRange[k].count, 1);
  }
  EXPECT_EQ(layer->m_pPalette[4].rgbBlue, 255);
  EXPECT_EQ(layer->m_nSepType, 1);
  EXPECT_EQ(layer->m_nSepColors, 3);
  EXPECT_EQ(layer->m_crColor, RGB(9, 8, 7)) << "the image keeps its own colour";
  const std::vector<BYTE> px = ImageBytes(*layer);
  for (size_t i = 0; i < idx.size(); ++i)
    ASSERT_EQ(px[i], map[idx[i]]) << i;
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[6], 3);

  ASSERT_EQ(AppState().m_undo.Undo(), 0);
  EXPECT_TRUE(check.Restored()) << check.Difference();
  EXPECT_EQ(AppState().m_undo.GetUndoCount(), 0) << "one step";
}

} // namespace
