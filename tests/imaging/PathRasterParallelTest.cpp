#include "PathRasterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace pathraster_test;

namespace {

class PathRasterParallelTest : public ::testing::Test
{
protected:
  void SetUp() override { EnsureScreenBuffer(); }

  // Runs OffsetPath into a buffer of cap DPOINTs and returns the points.
  std::vector<DPOINT> Offset(const std::vector<DPOINT>& pts, double distance, int cap = 1 << 16,
                             int* result = nullptr)
  {
    buf.assign(static_cast<std::size_t>(cap), DPOINT{0, 0});
    const int r = pr.OffsetPath(pts.data(), static_cast<int>(pts.size()), buf.data(), cap, distance, 5.0);
    if (result)
      *result = r;
    else
      EXPECT_EQ(r, TR_SUCCESS);
    if (r != TR_SUCCESS)
      return {};
    EXPECT_EQ(pr.m_pOut, static_cast<void*>(buf.data()));
    EXPECT_EQ(pr.m_pOutEnd, static_cast<void*>(buf.data() + pr.m_nOut));
    return {buf.begin(), buf.begin() + pr.m_nOut};
  }

  CPathRaster pr;
  std::vector<DPOINT> buf;
};

// Indices i where point i equals point i + 1 (the join points).
std::vector<int> Repeats(const std::vector<DPOINT>& v)
{
  std::vector<int> r;
  for (std::size_t i = 0; i + 1 < v.size(); ++i)
    if (v[i].x == v[i + 1].x && v[i].y == v[i + 1].y)
      r.push_back(static_cast<int>(i));
  return r;
}

} // namespace

TEST_F(PathRasterParallelTest, StraightPiece)
{
  const auto out = Offset(DPoints({{0, 0}, {50, 0}, {100, 0}}), 10.0);
  ASSERT_EQ(out.size(), 25u);
  for (int i = 0; i < 25; ++i)
  {
    EXPECT_NEAR(out[i].x, 100.0 * i / 24, 1e-9);
    EXPECT_NEAR(out[i].y, -10.0, 1e-9);
  }
  const auto below = Offset(DPoints({{0, 0}, {50, 0}, {100, 0}}), -10.0);
  ASSERT_EQ(below.size(), 25u);
  EXPECT_NEAR(below[12].y, 10.0, 1e-9);
}

TEST_F(PathRasterParallelTest, LShapedPathOuterAndInnerCorner)
{
  const auto L = DPoints({{0, 0}, {100, 0}, {100, 0}, {100, 100}});
  const auto outer = Offset(L, 10.0);
  auto rep = Repeats(outer);
  ASSERT_EQ(rep.size(), 1u);
  EXPECT_NEAR(outer[rep[0]].x, 110.0, 1e-9);
  EXPECT_NEAR(outer[rep[0]].y, -10.0, 1e-9);
  EXPECT_NEAR(outer.front().y, -10.0, 1e-9);
  EXPECT_NEAR(outer.back().x, 110.0, 1e-9);
  EXPECT_NEAR(outer.back().y, 100.0, 1e-9);

  const auto inner = Offset(L, -10.0);
  rep = Repeats(inner);
  ASSERT_EQ(rep.size(), 1u);
  EXPECT_NEAR(inner[rep[0]].x, 90.0, 1e-9);
  EXPECT_NEAR(inner[rep[0]].y, 10.0, 1e-9);
  // The overlap is cut: nothing of the first piece lies beyond x 90, nothing
  // of the second above y 10.
  for (int i = 0; i <= rep[0]; ++i)
    EXPECT_LE(inner[i].x, 90.0 + 1e-9);
  for (std::size_t i = rep[0] + 1; i < inner.size(); ++i)
    EXPECT_GE(inner[i].y, 10.0 - 1e-9);
}

TEST_F(PathRasterParallelTest, CornerStoredThreeTimesAddsNothing)
{
  const auto twice = Offset(DPoints({{0, 0}, {100, 0}, {100, 0}, {100, 100}}), 10.0);
  const auto thrice = Offset(DPoints({{0, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 100}}), 10.0);
  ASSERT_EQ(twice.size(), thrice.size());
  for (std::size_t i = 0; i < twice.size(); ++i)
  {
    EXPECT_EQ(twice[i].x, thrice[i].x);
    EXPECT_EQ(twice[i].y, thrice[i].y);
  }
}

TEST_F(PathRasterParallelTest, VShapedPathHasALimitedJoin)
{
  // The second piece turns back along the first: the miter would reach far
  // beyond the corner and is cut at 5 x 10 pixels from it.
  const auto out = Offset(DPoints({{0, 0}, {100, 0}, {100, 0}, {0, 10}}), 10.0);
  const auto rep = Repeats(out);
  ASSERT_EQ(rep.size(), 1u);
  const int j = rep[0];
  ASSERT_GE(j, 2);
  const DPOINT J = out[j];
  EXPECT_NEAR(std::hypot(J.x - 100.0, J.y - 0.0), 50.0, 1e-9);
  EXPECT_GT(J.x, 140.0);
  // The midpoint records on each side of the join.
  EXPECT_NEAR(out[j - 1].x, (100.0 + J.x) / 2, 1e-9);
  EXPECT_NEAR(out[j - 1].y, (-10.0 + J.y) / 2, 1e-9);
  const double len = std::hypot(100.0, 10.0);
  const DPOINT on = {100.0 + 10.0 * 10.0 / len, 10.0 * 100.0 / len};
  EXPECT_NEAR(out[j + 2].x, (J.x + on.x) / 2, 1e-9);
  EXPECT_NEAR(out[j + 2].y, (J.y + on.y) / 2, 1e-9);
  // The neighbouring points were smoothed off the straight parallel line.
  EXPECT_GT(out[j - 2].y, -10.0 + 1e-6);
}

TEST_F(PathRasterParallelTest, SelfCrossingLoop)
{
  // One smooth piece that loops over itself, symmetric about y = 50.
  const auto alpha = DPoints({{0, 0}, {100, 100}, {100, 0}, {0, 100}});
  // Outside the loop the parallel path crosses itself as the loop does: the
  // crossing stays and the loop is kept whole.
  const auto outside = Offset(alpha, 6.0);
  EXPECT_TRUE(Repeats(outside).empty());
  double right = 0;
  for (const DPOINT& p : outside)
    right = std::max(right, p.x);
  EXPECT_NEAR(right, 106.5, 0.1);
  // On the other side the two ends run into each other before the loop: the
  // overlap is cut at their crossing, which stands twice.
  const auto inside = Offset(alpha, -6.0);
  const auto rep = Repeats(inside);
  ASSERT_EQ(rep.size(), 1u);
  EXPECT_NEAR(inside[rep[0]].y, 50.0, 1e-9);
  for (const DPOINT& p : inside)
    EXPECT_LT(p.x, inside[rep[0]].x + 1e-9);
}

TEST_F(PathRasterParallelTest, NoPieceGivesAnEmptyResult)
{
  EXPECT_TRUE(Offset(DPoints({{5, 5}}), 10.0).empty());
  EXPECT_TRUE(Offset(DPoints({{5, 5}, {5, 5}, {5, 5}}), 10.0).empty());
  EXPECT_EQ(pr.m_nOut, 0);
}

// The working data share the caller's buffer: a buffer too small for them
// gives result 1 and nothing is written past its end (the buffer is sized
// exactly, so AddressSanitizer sees any overrun).
TEST_F(PathRasterParallelTest, SmallBuffersGiveResultOne)
{
  const auto path = DPoints({{0, 0}, {60, 20}, {100, 0}, {100, 0}, {100, 80}, {40, 90}, {40, 90}, {0, 40}});
  int r = -1;
  const auto full = Offset(path, 8.0, 1 << 16, &r);
  ASSERT_EQ(r, TR_SUCCESS);
  int smallestOk = 0;
  for (int cap = 1; cap < 400; ++cap)
  {
    std::vector<DPOINT> exact(static_cast<std::size_t>(cap));
    const int rr = pr.OffsetPath(path.data(), static_cast<int>(path.size()), exact.data(), cap, 8.0, 5.0);
    ASSERT_TRUE(rr == TR_SUCCESS || rr == TR_BUFFER_FULL) << cap;
    if (rr == TR_SUCCESS)
    {
      if (!smallestOk)
        smallestOk = cap;
      ASSERT_EQ(pr.m_nOut, static_cast<int>(full.size())) << cap;
      for (int i = 0; i < pr.m_nOut; ++i)
        ASSERT_EQ(exact[i].x, full[i].x) << cap;
    }
  }
  EXPECT_GT(smallestOk, 0);
}

TEST_F(PathRasterParallelTest, DefaultBuffer)
{
  const auto path = DPoints({{0, 0}, {50, 0}, {100, 0}});
  ASSERT_EQ(pr.OffsetPath(path.data(), 3, nullptr, 0, 10.0, 5.0), TR_SUCCESS);
  EXPECT_EQ(pr.m_pOut, static_cast<void*>(AppState().m_pScreenBuf));
  EXPECT_EQ(pr.m_nOut, 25);
}

// Records of an X made of two straight strokes whose moved points lie far
// apart: only the user's path crosses itself. The kept records take the
// crossing position and the interpolated moved point; the loop between them
// is removed.
TEST_F(PathRasterParallelTest, TrimWhereTheUserPathCrosses)
{
  std::vector<OFFSETREC> r;
  auto add = [&](double x, double y, double dx, double dy, double shift) {
    r.push_back({x, y, dx, dy, x, y + shift, OFFSET_INNER, 0});
  };
  for (int i = 0; i < 4; ++i)
    add(10.0 * i, 10.0 * i, 10, 10, -100); // A0..A3
  for (int i = 0; i < 4; ++i)
    add(30.0 - 10.0 * i, 10.0 * i, -10, 10, 100); // B0..B3
  OFFSETREC* f = r.data();
  OFFSETREC* e = f + r.size();
  EXPECT_EQ(pr.TrimCrossings(f, f + 1, e - 2, e - 1, f, e), 4);
  EXPECT_EQ(r[2].nState, OFFSET_CROSS_FIRST);
  EXPECT_EQ(r[3].nState, OFFSET_REMOVED);
  EXPECT_EQ(r[4].nState, OFFSET_REMOVED);
  EXPECT_EQ(r[5].nState, OFFSET_CROSS_SECOND);
  EXPECT_NEAR(r[2].x, 15.0, 1e-12);
  EXPECT_NEAR(r[2].y, 15.0, 1e-12);
  EXPECT_NEAR(r[2].ox, 15.0, 1e-12);
  EXPECT_NEAR(r[2].oy, -85.0, 1e-12);
  EXPECT_NEAR(r[5].ox, 15.0, 1e-12);
  EXPECT_NEAR(r[5].oy, 115.0, 1e-12);
  EXPECT_EQ(CPathRaster::NextLiveRecord(f + 2, e), f + 5);
  EXPECT_EQ(CPathRaster::PrevLiveRecord(f + 5, f), f + 2);
  EXPECT_EQ(CPathRaster::PrevLiveRecord(f, f), nullptr);
}

// Random paths of several pieces, both sides: a finite result or a full
// buffer, never anything else.
TEST_F(PathRasterParallelTest, RandomPathsStayFinite)
{
  std::mt19937 rng(1144);
  std::uniform_real_distribution<double> d(0.0, 200.0);
  for (int trial = 0; trial < 60; ++trial)
  {
    std::vector<DPOINT> path;
    const int pieces = 1 + trial % 4;
    for (int k = 0; k < pieces; ++k)
    {
      if (!path.empty())
        path.push_back(path.back()); // the corner, stored twice
      const int n = 2 + static_cast<int>(rng() % 4);
      for (int i = path.empty() ? 0 : 1; i < n; ++i)
        path.push_back({d(rng), d(rng)});
    }
    const double dist = (trial % 2 ? 1 : -1) * (2.0 + trial % 25);
    int r = -1;
    const auto out = Offset(path, dist, 1 << 16, &r);
    ASSERT_TRUE(r == TR_SUCCESS || r == TR_DEGENERATE) << trial;
    for (const DPOINT& p : out)
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << trial;
  }
}
