// Joining the outline preview's lines into polylines for the view's DC.
#include "tools/text/OutlinePolylines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct SEG
{
  int x1, y1, x2, y2;
  bool operator==(const SEG&) const = default;
};

// Lines in runs that go on from the last end, with jumps, lines of no length
// inside and between runs, and a run longer than a batch: whatever the batch
// size, the polylines handed on hold every line of some length once, in
// order, and a batch stays near its size. A drawing that went in one batch
// is held and goes again the same; one in several batches is not held.
TEST(OutlinePolylinesTest, PolylinesHoldEveryLineInOrder)
{
  std::mt19937 rng(71);
  std::uniform_int_distribution<int> coord(-50, 50), kind(0, 9);
  std::vector<SEG> in;
  int x = 0, y = 0;
  for (int i = 0; i < 2000; ++i)
  {
    const int k = kind(rng);
    int nx = coord(rng), ny = coord(rng);
    if (k == 0)
      nx = x, ny = y; // no length
    if (k == 1)
      x = coord(rng), y = coord(rng); // a jump
    in.push_back({x, y, nx, ny});
    x = nx, y = ny;
  }
  for (int i = 0; i < 100; ++i)
    in.push_back({i, 0, i + 1, 0}); // one long run
  std::vector<SEG> drawable;
  for (const SEG& s : in)
    if (s.x1 != s.x2 || s.y1 != s.y2)
      drawable.push_back(s);

  for (std::size_t batch : {std::size_t(1), std::size_t(7), std::size_t(64), std::size_t(1) << 14})
  {
    SCOPED_TRACE(batch);
    COutlinePolylines join(batch);
    std::vector<SEG> out;
    int polylines = 0, batches = 0;
    const COutlinePolylines::Flush flush = [&](const POINT* p, const int* counts, int count) {
      ++batches;
      int points = 0;
      for (int i = 0; i < count; p += counts[i++])
      {
        EXPECT_GE(counts[i], 2);
        for (int k = 1; k < counts[i]; ++k)
          out.push_back({p[k - 1].x, p[k - 1].y, p[k].x, p[k].y});
        points += counts[i];
        ++polylines;
      }
      EXPECT_LE(static_cast<std::size_t>(points), batch + 2);
    };
    join.Begin(flush);
    for (const SEG& s : in)
      join.Line(s.x1, s.y1, s.x2, s.y2);
    join.End();
    EXPECT_TRUE(out == drawable);
    const bool oneBatch = batch == (std::size_t(1) << 14);
    EXPECT_EQ(join.Held(), oneBatch);
    out.clear();
    join.SendAgain(flush);
    if (oneBatch)
    {
      EXPECT_EQ(batches, 2);
      EXPECT_LT(polylines, static_cast<int>(drawable.size())); // the runs are joined
      EXPECT_TRUE(out == drawable);
    }
    else
      EXPECT_TRUE(out.empty());
  }
}

} // namespace
