// A band of the map walks each edge only over the band's rows: the points
// it keeps must be exactly those the whole walk has there, though it takes
// the walk to the band by the sums of many steps at once.
#include "tools/shapes/GradientMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
bool SamePoint(const EDGEPOINT& l, const EDGEPOINT& r)
{
  return l.x == r.x && l.y == r.y && l.t == r.t;
}
} // namespace

// Long slanted edges of both leanings and directions, near the origin and
// far from it (where the sums lose precision and the walk lays corners),
// cut by windows at the ends, inside, past and before the edge.
TEST(GradientMapBandsTest, WindowedEdgeKeepsTheWholeWalksPointsOnItsRows)
{
  std::mt19937 rnd(731);
  const auto coord = [&rnd](int far) { return static_cast<LONG>(far + static_cast<int>(rnd() % 6001) - 3000); };
  for (int i = 0; i < 400; ++i)
  {
    const int far = i % 4 == 3 ? 600000000 : i % 4 == 2 ? -250000 : 0;
    const POINT A{coord(far), coord(far)};
    POINT B{coord(far), coord(far)};
    if (i % 5 == 0)
      B.y = A.y + static_cast<LONG>(rnd() % 7) - 3; // nearly along a row
    if (i % 5 == 1)
      B.x = A.x + static_cast<LONG>(rnd() % 7) - 3; // nearly along a column
    // Map coordinates are the layer's: far ones keep their size in the sums.
    const POINT o{0, 0};
    std::vector<EDGEPOINT> whole;
    RasterizeEdge(whole, A, B, o, 0.25, 0.75);
    ASSERT_FALSE(whole.empty());
    const int top = std::min(A.y, B.y) - o.y, bottom = std::max(A.y, B.y) - o.y;
    const int windows[][2] = {
      {top, top + 1},
      {bottom, bottom + 1},
      {top - 5, top + 40},
      {bottom - 40, bottom + 5},
      {(top + bottom) / 2 - 17, (top + bottom) / 2 + 23},
      {top + static_cast<int>(rnd() % 1000), top + static_cast<int>(rnd() % 1000) + 1000},
      {bottom + 1, bottom + 50},
      {top - 50, top},
    };
    for (const auto& w : windows)
    {
      const std::string what = "edge " + std::to_string(i) + " rows " + std::to_string(w[0]) + ".." +
                               std::to_string(w[1]);
      std::vector<EDGEPOINT> want;
      std::copy_if(whole.begin(), whole.end(), std::back_inserter(want),
                   [&w](const EDGEPOINT& p) { return p.y >= w[0] && p.y < w[1]; });
      std::vector<EDGEPOINT> got;
      const int n = RasterizeEdge(got, A, B, o, 0.25, 0.75, w[0], w[1]);
      ASSERT_EQ(n, static_cast<int>(got.size())) << what;
      ASSERT_EQ(got.size(), want.size()) << what;
      ASSERT_TRUE(std::equal(got.begin(), got.end(), want.begin(), SamePoint)) << what;
    }
  }
}
