#include "color/ColorAdjustLattice.h"

#include "color/ColorAdjustFile.h"
#include "color/TestCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A first block, a second block and the distances of one lattice, zeroed.
struct Lattice
{
  CColorAdjustBlocks blocks;
  std::vector<float> distances = std::vector<float>(ADJUST_NODES);
  BYTE* First() const { return blocks.First(); }
  BYTE* Second() const { return blocks.Second(); }
  BYTE* Node(int i, int j, int k) const { return First() + 4 * AdjustNodeIndex(i, j, k); }
  BYTE* Entry(int i, int j, int k) const { return Second() + 4 * AdjustNodeIndex(i, j, k); }
  void Fill(int i, int j, int k, BYTE r, BYTE g, BYTE b) const
  {
    BYTE* n = Node(i, j, k);
    n[0] = b, n[1] = g, n[2] = r, n[3] = 1;
  }
};

void ExpectNode(const BYTE* n, int flag, int red, int green, int blue)
{
  EXPECT_EQ(n[3], flag);
  EXPECT_EQ(n[2], red);
  EXPECT_EQ(n[1], green);
  EXPECT_EQ(n[0], blue);
}

TEST(ColorAdjustLattice, NearestNodesAndTheFirstPointKeepsATie)
{
  Lattice L;
  std::fill(L.distances.begin(), L.distances.end(), 3.4e38f);
  // A measured 255 lies between nodes 127 and 128.
  AssignNearestNodes(L.First(), L.distances.data(), 10, 20, 30, {255, 255, 0});
  for (int i : {127, 128})
    for (int j : {127, 128})
      for (int k : {0, 1})
      {
        EXPECT_EQ(L.Node(i, j, k)[2], 10);
        EXPECT_EQ(L.Node(i, j, k)[0], 30);
      }
  EXPECT_EQ(L.Node(126, 127, 0)[2], 0);
  EXPECT_FLOAT_EQ(L.distances[AdjustNodeIndex(127, 128, 0)], 1 + 1);
  // The same distance again does not take the node; a smaller one does.
  AssignNearestNodes(L.First(), L.distances.data(), 99, 99, 99, {255, 255, 0});
  EXPECT_EQ(L.Node(128, 128, 0)[1], 20);
  StoreLatticeNode(L.First(), L.distances.data(), 0.5, 128, 128, 0, 254.7, -3, 254.4);
  EXPECT_EQ(L.Node(128, 128, 0)[2], 255);
  EXPECT_EQ(L.Node(128, 128, 0)[1], 0);
  EXPECT_EQ(L.Node(128, 128, 0)[0], 254);
  MarkMeasuredNodes(L.First(), L.distances.data());
  EXPECT_EQ(L.Node(127, 127, 1)[3], 1);
  EXPECT_EQ(L.Node(64, 64, 64)[3], 0);
}

// The card taken as its own scan: every measured colour is nominal, so every
// node the subdivision reaches holds its own colour (node n stands for 2n).
TEST(ColorAdjustLattice, TheCardAsItsOwnScanGivesTheIdentity)
{
  std::vector<MEASUREDCOLOR> patches(TESTCARD_COLORS);
  for (int c = 0; c < TESTCARD_COLORS; ++c)
    patches[static_cast<std::size_t>(c)] = {double(TESTCARD_LEVELS[c / 81]), double(TESTCARD_LEVELS[c / 9 % 9]),
                                            double(TESTCARD_LEVELS[c % 9])};
  Lattice L;
  BuildAdjustLattice(patches, L.First(), L.distances.data(), nullptr);
  MarkMeasuredNodes(L.First(), L.distances.data());
  int filled = 0;
  for (int i = 0; i <= 128; ++i)
    for (int j = 0; j <= 128; ++j)
      for (int k = 0; k <= 128; ++k)
      {
        const BYTE* n = L.Node(i, j, k);
        if (n[3] != 1)
          continue;
        ++filled;
        ASSERT_NEAR(n[2], std::min(2 * i, 255), 2) << i << " " << j << " " << k;
        ASSERT_NEAR(n[1], std::min(2 * j, 255), 2) << i << " " << j << " " << k;
        ASSERT_NEAR(n[0], std::min(2 * k, 255), 2) << i << " " << j << " " << k;
      }
  EXPECT_EQ(filled, ADJUST_NODES);
}

TEST(ColorAdjustLattice, FillingTakesTheShortestAxisElseTheNearestDiagonal)
{
  {
    // Red neighbours 2 apart, green 4 apart: the red axis alone.
    Lattice L;
    L.Fill(9, 20, 20, 100, 0, 0);
    L.Fill(11, 20, 20, 200, 0, 0);
    L.Fill(10, 18, 20, 0, 50, 0);
    L.Fill(10, 22, 20, 0, 250, 0);
    FillEmptyNodes(L.First());
    ExpectNode(L.Node(10, 20, 20), 1, 150, 0, 0);
  }
  {
    // One step along (-1, -1, -1), nine along (+1, +1, +1): 0.9 and 0.1.
    Lattice L;
    L.Fill(39, 49, 59, 100, 200, 10);
    L.Fill(49, 59, 69, 0, 0, 210);
    FillEmptyNodes(L.First());
    ExpectNode(L.Node(40, 50, 60), 1, 90, 180, 30);
    // Off every bracket: still empty.
    EXPECT_EQ(L.Node(0, 128, 0)[3], 0);
  }
}

// Random measured sets with a fixed seed: after filling every flag is 0 or 1;
// after the boundary map every entry of an empty or outer-band node names a
// node inside the lattice, a boundary node (2) or the node itself.
TEST(ColorAdjustLattice, RandomSetsKeepFlagsAndRedirectsSound)
{
  std::mt19937 rng(44);
  {
    Lattice L;
    // Random blobs around the grey axis, so filling ends after a few passes.
    for (int b = 0; b < 40; ++b)
    {
      const int c = static_cast<int>(rng() % 129), r = static_cast<int>(rng() % 12) + 2;
      const int ci = std::clamp(c + static_cast<int>(rng() % 41) - 20, 0, 128);
      for (int i = std::max(ci - r, 0); i <= std::min(ci + r, 128); ++i)
        for (int j = std::max(c - r, 0); j <= std::min(c + r, 128); ++j)
          for (int k = std::max(c - r, 0); k <= std::min(c + r, 128); ++k)
            if (rng() % 3 == 0)
              L.Fill(i, j, k, static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), static_cast<BYTE>(rng()));
    }
    FillEmptyNodes(L.First());
    for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
      ASSERT_LE(L.First()[4 * n + 3], 1);
    ASSERT_TRUE(BuildBoundaryMap(L.First(), L.Second()));
    for (int i = 0; i <= 128; ++i)
      for (int j = 0; j <= 128; ++j)
        for (int k = 0; k <= 128; ++k)
        {
          const BYTE flag = L.Node(i, j, k)[3];
          if (flag != 0 && flag != 3)
            continue;
          const BYTE* e = L.Entry(i, j, k);
          ASSERT_LE(e[0], 128);
          ASSERT_LE(e[1], 128);
          ASSERT_LE(e[2], 128);
          const bool self = e[2] == i && e[1] == j && e[0] == k;
          ASSERT_TRUE(self ? flag == 0 : L.Node(e[2], e[1], e[0])[3] == 2) << i << " " << j << " " << k;
        }
  }
}

// Filling worked out node by node with plain searches, as a reference for the
// swept tables of FillEmptyNodes.
void ReferenceFill(BYTE* lattice)
{
  static constexpr int dirs[14][3] = {{-1, 0, 0},  {1, 0, 0},   {0, -1, 0},  {0, 1, 0},  {0, 0, -1},
                                      {0, 0, 1},   {-1, -1, -1}, {1, 1, 1},   {1, -1, -1}, {-1, 1, 1},
                                      {-1, 1, -1}, {1, -1, 1},   {-1, -1, 1}, {1, 1, -1}};
  auto flag = [&](int i, int j, int k) { return lattice[4 * AdjustNodeIndex(i, j, k) + 3]; };
  for (bool changed = true; changed;)
  {
    changed = false;
    for (int i = 0; i <= 128; ++i)
      for (int j = 0; j <= 128; ++j)
        for (int k = 0; k <= 128; ++k)
        {
          if (flag(i, j, k) == 1)
            continue;
          int steps[14] = {};
          for (int d = 0; d < 14; ++d)
            for (int t = 1;; ++t)
            {
              const int x = i + t * dirs[d][0], y = j + t * dirs[d][1], z = k + t * dirs[d][2];
              if (x < 0 || y < 0 || z < 0 || x > 128 || y > 128 || z > 128)
                break;
              if (flag(x, y, z) == 1)
              {
                steps[d] = t;
                break;
              }
            }
          int m = 0, from = 0, to = 3;
          for (int pass = 0; pass < 2 && m == 0; ++pass)
          {
            from = pass ? 3 : 0, to = pass ? 7 : 3;
            for (int p = from; p < to; ++p)
              if (steps[2 * p] && steps[2 * p + 1] && (m == 0 || steps[2 * p] + steps[2 * p + 1] < m))
                m = steps[2 * p] + steps[2 * p + 1];
          }
          if (m == 0)
            continue;
          double v[3] = {};
          int used = 0;
          for (int p = from; p < to; ++p)
          {
            const int a = steps[2 * p], b = steps[2 * p + 1];
            if (!a || !b || a + b != m)
              continue;
            const BYTE* A = lattice + 4 * AdjustNodeIndex(i + a * dirs[2 * p][0], j + a * dirs[2 * p][1],
                                                         k + a * dirs[2 * p][2]);
            const BYTE* B = lattice + 4 * AdjustNodeIndex(i + b * dirs[2 * p + 1][0], j + b * dirs[2 * p + 1][1],
                                                         k + b * dirs[2 * p + 1][2]);
            for (int c = 0; c < 3; ++c)
              v[c] += double(A[c]) * b / m + double(B[c]) * a / m;
            ++used;
          }
          BYTE* n = lattice + 4 * AdjustNodeIndex(i, j, k);
          for (int c = 0; c < 3; ++c)
          {
            const double x = v[c] / used;
            n[c] = x > 254.6 ? 255 : static_cast<BYTE>(static_cast<int>(x + 0.5));
          }
          n[3] = 2;
          changed = true;
        }
    for (std::size_t n = 0; changed && n < std::size_t(ADJUST_NODES); ++n)
      if (lattice[4 * n + 3] == 2)
        lattice[4 * n + 3] = 1;
  }
}

TEST(ColorAdjustLattice, FillingAgreesWithPlainSearches)
{
  std::mt19937 rng(7);
  Lattice fast;
  // Mostly filled, with holes of every size, so the searches stay short.
  for (int i = 0; i <= 128; ++i)
    for (int j = 0; j <= 128; ++j)
      for (int k = 0; k <= 128; ++k)
        if (rng() % 5 != 0 && (i / 16 + j / 16 + k / 16) % 3 != 0)
          fast.Fill(i, j, k, static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), static_cast<BYTE>(rng()));
  fast.Node(0, 128, 0)[3] = 0;
  Lattice plain;
  std::copy(fast.First(), fast.First() + ADJUST_BLOCK_BYTES, plain.First());
  FillEmptyNodes(fast.First());
  ReferenceFill(plain.First());
  EXPECT_EQ(std::memcmp(fast.First(), plain.First(), ADJUST_BLOCK_BYTES), 0);
}

TEST(ColorAdjustLattice, GreyRangeLimits)
{
  struct Case
  {
    int lo, hi;
    GREYRANGE want;
  } cases[] = {
    // Span 5: the lower limit stays at gLo, the constant being below 0.2.
    {0, 5, {0, 5, 0, 4}},
    {20, 30, {20, 30, 22, 28}},
    {7, 7, {7, 7, 7, 7}},
  };
  for (const Case& c : cases)
  {
    Lattice L;
    L.Fill(c.lo, c.lo, c.lo, 0, 0, 0);
    L.Fill(c.hi, c.hi, c.hi, 0, 0, 0);
    L.Fill(c.hi + 1, c.hi, c.hi, 0, 0, 0); // off the axis
    GREYRANGE got;
    ASSERT_TRUE(FindGreyRange(L.First(), 3, &got));
    EXPECT_EQ(got.gLo, c.want.gLo);
    EXPECT_EQ(got.gHi, c.want.gHi);
    EXPECT_EQ(got.loLim, c.want.loLim);
    EXPECT_EQ(got.hiLim, c.want.hiLim);
  }
  Lattice L;
  L.Node(5, 5, 5)[3] = 4;
  GREYRANGE got;
  EXPECT_FALSE(FindGreyRange(L.First(), 3, &got));
}

TEST(ColorAdjustLattice, SmoothingAveragesCompletePairsAndKeepsTheOuterLayer)
{
  Lattice L;
  for (int i = 0; i <= 128; ++i)
    for (int j = 0; j <= 128; ++j)
      for (int k = 0; k <= 128; ++k)
        L.Fill(i, j, k, 100, 100, 100);
  L.Node(0, 5, 5)[2] = 7;
  L.Node(64, 64, 64)[2] = 127; // 100 + 27
  L.Node(70, 70, 70)[3] = 0;   // an empty node takes no part
  L.Node(70, 70, 70)[2] = 0;
  std::copy(L.First(), L.First() + ADJUST_BLOCK_BYTES, L.Second());
  SmoothLattice(L.First(), L.Second());
  EXPECT_EQ(L.Node(0, 5, 5)[2], 7);
  // The spike spreads over itself and its 26 neighbours: 100 + 27 / 27.
  EXPECT_EQ(L.Node(64, 64, 64)[2], 101);
  EXPECT_EQ(L.Node(63, 63, 63)[2], 101);
  EXPECT_EQ(L.Node(70, 70, 70)[2], 0);
  // Beside the empty node one pair is incomplete: 25 nodes of 100.
  EXPECT_EQ(L.Node(71, 70, 70)[2], 100);
}

TEST(ColorAdjustLattice, BoundaryMapRaysAndTheGreyRange)
{
  {
    // Grey nodes 10 to 15, limits 11 and 14: the ray from (0, 0, 6) aims at
    // (11, 11, 11) and passes (10, 10, 11) on its way.
    Lattice L;
    for (int n = 10; n <= 15; ++n)
      L.Fill(n, n, n, static_cast<BYTE>(n), static_cast<BYTE>(n), static_cast<BYTE>(n));
    ASSERT_TRUE(BuildBoundaryMap(L.First(), L.Second()));
    const BYTE* e = L.Entry(0, 0, 6);
    EXPECT_EQ(e[2], 11);
    EXPECT_EQ(e[1], 11);
    EXPECT_EQ(e[0], 11);
    EXPECT_EQ(L.Node(11, 11, 11)[3], 2);
    EXPECT_EQ(L.Node(0, 0, 6)[2], 11); // takes the boundary node's colour
  }
  {
    // Only the ends of the grey range filled: the ray of (128, 0, 0) passes
    // between them and leaves the lattice. The node's colour bytes (5, 5, 5)
    // must not be read as a redirect to (5, 5, 5).
    Lattice L;
    L.Fill(10, 10, 10, 1, 1, 1);
    L.Fill(15, 15, 15, 1, 1, 1);
    BYTE* far = L.Node(128, 0, 0);
    far[0] = far[1] = far[2] = 5;
    ASSERT_TRUE(BuildBoundaryMap(L.First(), L.Second()));
    EXPECT_EQ(L.Node(5, 5, 5)[3], 0);
    const BYTE* e = L.Entry(128, 0, 0);
    EXPECT_EQ(e[2], 128);
    EXPECT_EQ(e[1], 0);
    EXPECT_EQ(e[0], 0);
  }
  Lattice empty;
  EXPECT_FALSE(BuildBoundaryMap(empty.First(), empty.Second()));
}

TEST(ColorAdjustLattice, BoundaryMapProbesRoundHalfUpNearTheEdge)
{
  // Grey 0 to 10 filled (limits 1 and 8): the ray of (0, 30, 8) steps
  // -8/22 in red, so its probes lie at red -0.36, -0.73, -1.09, -1.45, -1.82.
  // Each is node 0 until it falls below -1 (trunc(v + 0.5)); rounding -0.73
  // to -1 would end the ray outside the lattice at its second probe.
  struct Case
  {
    int filledTo; // nodes (0, 31..filledTo, 8) filled besides (0, 30, 8)
    int flag;
    int entry[4]; // second block: blue (k), green (j), red (i), flag before
  };
  const Case cases[] = {
    {31, 3, {8, 31, 0, 1}}, // (0, 32, 8) empty: the edge is (0, 31, 8)
    {32, 3, {8, 32, 0, 1}},
    {35, 1, {9, 9, 9, 1}}, // the fifth probe leaves the lattice: a copy
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.filledTo);
    Lattice L;
    for (int n = 0; n <= 10; ++n)
      L.Fill(n, n, n, 50, 50, 50);
    for (int j = 30; j <= c.filledTo; ++j)
      L.Fill(0, j, 8, 9, 9, 9);
    ASSERT_TRUE(BuildBoundaryMap(L.First(), L.Second()));
    EXPECT_EQ(L.Node(0, 30, 8)[3], c.flag);
    const BYTE* e = L.Entry(0, 30, 8);
    EXPECT_EQ((std::vector<int>{e[0], e[1], e[2], e[3]}), (std::vector<int>(c.entry, c.entry + 4)));
  }
}

} // namespace
