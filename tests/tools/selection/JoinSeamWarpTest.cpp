// The seam warp of the vertical and horizontal join on small stacked layers.
#include "platform/core/Exceptions.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/tools/selection/JoinTestSupport.h"
#include "tools/selection/JoinSample.h"
#include "tools/selection/JoinTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A stacked 24-bit layer: two 12 x 6 fixtures, the second below (vertical)
// or two 6 x 12 ones side by side (horizontal); every pixel of the second
// differs from the first's at the same place.
struct STACKED
{
  std::unique_ptr<CTiledImage> S;
  JOINGEOMETRY g;
};
STACKED Stacked(BOOL horizontal, int bits = 24)
{
  STACKED s;
  s.g.bHorizontal = horizontal;
  s.g.nFirstWidth = s.g.nSecondWidth = horizontal ? 6 : 12;
  s.g.nFirstHeight = s.g.nSecondHeight = horizontal ? 12 : 6;
  s.g.ptSecondOrigin = horizontal ? POINT{6, 0} : POINT{0, 6};
  s.S = MakeFixture(bits, 12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (horizontal ? x >= 6 : y >= 6)
        s.S->SetPixelRaw(Raw(*s.S, x, y) ^ (bits == 24 ? 0x5A5A5Au : 0x5Au), x, y);
  return s;
}

std::unique_ptr<CTiledImage> Warp(STACKED& s, std::vector<POINT> P, std::vector<POINT> Q, BOOL antiAlias = FALSE)
{
  return WarpJoinSeam(s.S.get(), s.g, P.data(), Q.data(), static_cast<int>(P.size()), antiAlias);
}
} // namespace

TEST(JoinSeamWarpTest, TranslatedPairsOverlayTheSecondImageAlongTheSeam)
{
  CToolBench bench;
  STACKED s = Stacked(FALSE);
  // The second image is only moved: up by 5 rows, so it starts at row 1.
  auto R = Warp(s, {{2, 3}, {9, 3}}, {{2, 8}, {9, 8}});
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->m_nWidth, 12);
  ASSERT_EQ(R->m_nHeight, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 12; ++x)
      ASSERT_EQ(Raw(*R, x, y), y < 3 ? Raw(*s.S, x, y) : Raw(*s.S, x, y + 5)) << x << "," << y;
}

TEST(JoinSeamWarpTest, ColumnsBeyondTheEndPairsKeepTheirPairsSeamHeight)
{
  CToolBench bench;
  STACKED s = Stacked(FALSE);
  // The second image lies exactly over the first; the seam dips from row 2
  // at the end pairs to row 4 at the middle one and stays at row 2 beyond
  // the ends.
  auto R = Warp(s, {{9, 2}, {3, 2}, {6, 4}}, {{9, 8}, {3, 8}, {6, 10}});
  ASSERT_NE(R, nullptr);
  struct CASE
  {
    int x, y;
    bool second;
  };
  const CASE cases[] = {{1, 1, false}, {1, 2, true}, {10, 1, false}, {10, 2, true}, {6, 3, false}, {6, 4, true}};
  for (const CASE& c : cases)
    EXPECT_EQ(Raw(*R, c.x, c.y), Raw(*s.S, c.x, c.y + (c.second ? 6 : 0))) << c.x << "," << c.y;
}

TEST(JoinSeamWarpTest, ATwiceLongerSecondBaselineIsHalved)
{
  CToolBench bench;
  STACKED s = Stacked(FALSE);
  auto R = Warp(s, {{2, 3}, {6, 3}}, {{2, 7}, {10, 7}});
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->m_nWidth, 12);
  ASSERT_EQ(R->m_nHeight, 6);
  for (int y = 3; y < 6; ++y)
    for (int x = 0; x < 12; ++x)
    {
      // Result (x, y) samples the second image at 2 (x - 1, y - 3); where
      // that is outside it the stacked layer's pixel stays.
      const int sx = 2 * (x - 1), sy = 2 * (y - 3);
      const bool inside = sx >= 0 && sx < 12 && sy >= 0 && sy < 6;
      EXPECT_EQ(Raw(*R, x, y), inside ? Raw(*s.S, sx, sy + 6) : Raw(*s.S, x, y)) << x << "," << y;
    }
}

TEST(JoinSeamWarpTest, TheHorizontalJoinLeavesWhiteWhereTheSecondImageDoesNotReach)
{
  CToolBench bench;
  STACKED s = Stacked(TRUE);
  auto R = Warp(s, {{3, 6}, {3, 2}}, {{7, 10}, {7, 2}});
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->m_nWidth, 6);
  ASSERT_EQ(R->m_nHeight, 12);
  EXPECT_EQ(Raw(*R, 1, 5), Raw(*s.S, 1, 5));      // the first image's side
  EXPECT_EQ(Raw(*R, 4, 3), Raw(*s.S, 6 + 2, 4));  // the halved second image
  EXPECT_EQ(Raw(*R, 5, 11), 0xFFFFFFu);           // beyond it: white
}

TEST(JoinSeamWarpTest, RefusalsAndFarEnds)
{
  CToolBench bench;
  STACKED s = Stacked(FALSE);
  EXPECT_EQ(Warp(s, {{4, 2}, {4, 4}}, {{4, 8}, {6, 9}}), nullptr);   // one column
  EXPECT_EQ(Warp(s, {{2, 2}}, {{2, 8}}), nullptr);                   // one pair
  // Both second-image ends on one spot: no scale, refused.
  EXPECT_EQ(Warp(s, {{2, 2}, {9, 3}}, {{5, 8}, {5, 8}}), nullptr);
  // A middle end placed far beyond the second image sends matching points
  // past the column tables; those columns take no stretch.
  auto R = Warp(s, {{2, 3}, {5, 3}, {9, 3}}, {{2, 7}, {500, 7}, {9, 7}});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->m_nWidth, 12);
  // Left of the pairs the second image is placed by T alone, 2 rows down.
  EXPECT_EQ(Raw(*R, 0, 5), Raw(*s.S, 0, 5 - 2 + 6));
}

TEST(JoinSeamWarpTest, AntiAliasingMixesTrueColourAndGreyButNotPaletteIndices)
{
  struct CASE
  {
    int bits, sepType;
    DWORD expected;
  };
  // Four source pixels 0, 100, 200, 255 weighted 1/4 each: 138.75 is 138;
  // a colour palette's indices are not mixed: the nearest pixel (255).
  const CASE cases[] = {{24, 0, 0x8A8A8A}, {8, 2, 138}, {8, 0, 255}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.bits * 10 + c.sepType);
    CToolBench bench;
    STACKED s = Stacked(FALSE, c.bits);
    s.S->m_nSepType = c.sepType;
    const DWORD v[4] = {0, 100, 200, 255};
    const POINT at[4] = {{0, 6}, {1, 6}, {0, 7}, {1, 7}};
    for (int i = 0; i < 4; ++i)
      s.S->SetPixelRaw(c.bits == 24 ? v[i] * 0x010101 : v[i], at[i].x, at[i].y);
    // The second image doubled: result (1, 3) samples it at (0.5, 0.5).
    auto R = Warp(s, {{0, 2}, {8, 2}}, {{0, 6}, {4, 6}}, TRUE);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(Raw(*R, 1, 3), c.expected);
  }
}

TEST(JoinSeamWarpTest, ADoubledSecondImageMatchesThePixelByPixelSamples)
{
  struct CASE
  {
    int bits;
    BOOL antiAlias;
  };
  const CASE cases[] = {{24, TRUE}, {8, TRUE}, {24, FALSE}};
  // Both builds of the 24-bit mix: the widest the processor offers, and SSE2.
  for (const bool widest : {true, false})
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, anti-alias " << c.antiAlias << ", widest build " << widest);
    CToolBench bench;
    // Two 1300 x 40 images stacked: wide enough for several tile-wide
    // strips, tall enough for several row bands. The second baseline is
    // half the first, so result (x, y) below the seam at row 20 samples
    // the second image at about (x / 2, y / 2).
    const int W = 1300, H = 40, bpp = c.bits == 24 ? 3 : 1;
    JOINGEOMETRY g;
    g.nFirstWidth = g.nSecondWidth = W;
    g.nFirstHeight = g.nSecondHeight = H;
    g.ptSecondOrigin = {0, H};
    auto S = MakeFixture(c.bits, W, 2 * H);
    S->m_nSepType = 2;
    const std::vector<BYTE> src = ImageBytes(*S);
    const POINT P[2] = {{10, 20}, {1210, 20}}, Q[2] = {{10, H + 10}, {610, H + 10}};
    const bool before = AllowJoinSampleAvx2(widest);
    auto R = WarpJoinSeam(S.get(), g, P, Q, 2, c.antiAlias);
    AllowJoinSampleAvx2(before);
    ASSERT_NE(R, nullptr);
    // The placed second image reaches from x = -10 to 2590.
    ASSERT_EQ(R->m_nWidth, 2600);
    ASSERT_EQ(R->m_nHeight, 2 * H);
    const std::vector<BYTE> got = ImageBytes(*R);
    const auto at = [&](int x, int y, int k) -> double {
      return x >= 0 && x < W && y >= 0 && y < 2 * H ? src[(static_cast<std::size_t>(y) * W + x) * bpp + k] : 255;
    };
    const auto inSecond = [&](int x, int y) { return x >= 0 && x < W && y >= H && y < 2 * H; };
    int mismatches = 0;
    for (int y = 0; y < R->m_nHeight; ++y)
      for (int x = 0; x < R->m_nWidth && mismatches < 5; ++x)
        for (int k = 0; k < bpp; ++k)
        {
          // The stacked layer's pixel, unless the second image lands here.
          double expected = at(x - 10, y, k);
          // Between the end pairs (seam columns 20 .. 1219) the matching
          // point is interpolated from the right pair, which rounds.
          const double bu = x >= 20 && x < 1220 ? 1220 + (x - 1220) / -1200.0 * -1200.0 : x;
          const double sx = bu / 2, sy = H + y / 2.0;
          const int rx = static_cast<int>(std::floor(sx + 0.5)), ry = static_cast<int>(std::floor(sy + 0.5));
          const int cx = static_cast<int>(std::ceil(sx)), cy = static_cast<int>(std::ceil(sy));
          if (y < 20)
            ;
          else if (!c.antiAlias && inSecond(rx, ry))
            expected = at(rx, ry, k);
          else if (c.antiAlias && inSecond(cx - 1, cy - 1))
          {
            const double wx = cx - sx, wy = cy - sy;
            expected = static_cast<BYTE>((1 - wy) * ((1 - wx) * at(cx, cy, k) + wx * at(cx - 1, cy, k)) +
                                         wy * ((1 - wx) * at(cx, cy - 1, k) + wx * at(cx - 1, cy - 1, k)));
          }
          if (got[(static_cast<std::size_t>(y) * R->m_nWidth + x) * bpp + k] != expected)
          {
            ADD_FAILURE() << "pixel " << x << "," << y << " byte " << k;
            ++mismatches;
            break;
          }
        }
  }
}

TEST(JoinSeamWarpTest, AResultTheTileMemoryCannotHoldIsRefusedBeforeAllocating)
{
  CToolBench bench;
  STACKED s = Stacked(FALSE);
  // The first pair's ends a thousand million pixels apart against seven on
  // the second image: the second image scaled some 10^8 times.
  EXPECT_THROW(Warp(s, {{2, 3}, {1000000000, 3}}, {{2, 8}, {9, 8}}), CMemoryException);
}

