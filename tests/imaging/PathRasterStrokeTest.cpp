/*
 * Exercises the stroking half of CPathRaster, from spline control points through flattened samples
 * and width profiles to finished pixel spans. The early tests drive single stages directly; the
 * later ones call whole strokes and compare rows, bounds and coverage with values worked out by
 * hand, or with a second rasterizer set up differently. Results come back partly in the caller's
 * buffer and partly in the rasterizer's own m_nOut, m_pOut and m_rcBounds, which describe the
 * latest call and so are read before the next one. Random tests use fixed seeds, so a failing
 * trial number can be reproduced.
 */
#include "PathRasterTestSupport.h"

#include "imaging/DotShapes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <thread>

using namespace pathraster_test;

namespace {

class PathRasterStrokeTest : public ::testing::Test
{
protected:
  // RasterizeOffsetCurve leaves its points in the application's screen buffer, so that buffer has
  // to be there before a test body runs.
  void SetUp() override { EnsureScreenBuffer(); }
  CPathRaster pr;
  // Shared by the tests as caller-owned output. A thin line reuses the same memory for POINTs, so
  // the return code decides how the contents are to be read.
  std::vector<SCANRUN> spans = std::vector<SCANRUN>(100000);
  int Cap() const { return static_cast<int>(spans.size()); }
};

// Asks for the control point count first and sizes the array to match. An open curve through n
// points needs n + 2 of them here: 2 points give the 4, and 3 points the 5, that the flattening
// tests pass on. The check is an EXPECT because a fatal ASSERT cannot be used in a function that
// returns a value.
std::vector<DPOINT> Ctrl(const std::vector<DPOINT>& q, BOOL closed)
{
  CPathRaster pr;
  const int m = CPathRaster::SplineControlPointCount(q.data(), static_cast<int>(q.size()), closed);
  std::vector<DPOINT> c(m);
  EXPECT_EQ(pr.SolveSplineControlPoints(q.data(), static_cast<int>(q.size()), c.data(), m, closed), TR_SUCCESS);
  return c;
}

// Row -> [first, last + 1) of the row's pixels, when the row is one span.
std::map<int, std::pair<int, int>> Rows(const SCANRUN* s, int n)
{
  std::map<int, std::pair<int, int>> rows;
  for (int i = 0; i < n; ++i)
  {
    auto it = rows.find(s[i].y);
    // The first span of a row is stored as it is. A further one replaces it with {-1, -1}, which
    // matches no expected range, so a row broken into pieces fails the comparison instead of
    // passing on its first piece.
    if (it == rows.end())
      rows[s[i].y] = {s[i].x1, s[i].x2};
    else
      it->second = {-1, -1}; // more than one span
  }
  return rows;
}

} // namespace

TEST_F(PathRasterStrokeTest, FlattenStraightSegment)
{
  const auto c = Ctrl(DPoints({{0, 0}, {10, 0}}), FALSE);
  PATHSAMPLE s[16];
  // At steps 1 a straight segment is cut into 4 equal parts, hence 5 samples. On a segment of
  // length 10 they lie 2.5 apart in both s and x, t advances by 0.25, and dx stays 10 because it
  // is the derivative by t over the whole segment.
  ASSERT_EQ(pr.FlattenBSpline(c.data(), 4, s, 16, 1), TR_SUCCESS);
  ASSERT_EQ(pr.m_nOut, 5);
  for (int i = 0; i < 5; ++i)
  {
    EXPECT_DOUBLE_EQ(s[i].s, 2.5 * i);
    EXPECT_DOUBLE_EQ(s[i].x, 2.5 * i);
    EXPECT_DOUBLE_EQ(s[i].t, 0.25 * i);
    EXPECT_DOUBLE_EQ(s[i].dx, 10.0);
  }
  // Five samples are needed and only four fit, so the call must report the shortage.
  EXPECT_EQ(pr.FlattenBSpline(c.data(), 4, s, 4, 1), TR_BUFFER_FULL);

  // Two segments: the joint belongs to both and has t = 0; steps 3 gives 12
  // samples per segment.
  const auto c3 = Ctrl(DPoints({{0, 0}, {50, 0}, {100, 0}}), FALSE);
  ASSERT_EQ(pr.FlattenBSpline(c3.data(), 5, s, 16, 1), TR_SUCCESS);
  // 2 segments of 4 parts share their joint: 2 * 4 + 1 = 9 samples. Sample 4 is the joint and
  // counts as the start of the second segment; the last sample has no segment after it and keeps t
  // = 1.
  ASSERT_EQ(pr.m_nOut, 9);
  EXPECT_EQ(s[4].t, 0.0);
  EXPECT_DOUBLE_EQ(s[4].x, 50.0);
  EXPECT_EQ(s[8].t, 1.0);
  std::vector<PATHSAMPLE> fine(100);
  ASSERT_EQ(pr.FlattenBSpline(c3.data(), 5, fine.data(), 100, 3), TR_SUCCESS);
  // 2 segments of 12 parts plus the final end point: 2 * 12 + 1 = 25.
  EXPECT_EQ(pr.m_nOut, 25);
}

// Property: consecutive samples of random curves turn by less than two turn
// limits, and sharp turns are refined.
TEST_F(PathRasterStrokeTest, FlattenedSamplesTurnByLessThanTheLimit)
{
  std::mt19937 rng(1142);
  std::uniform_real_distribution<double> d(0.0, 200.0);
  std::vector<PATHSAMPLE> s(200000);
  for (int trial = 0; trial < 50; ++trial)
  {
    std::vector<DPOINT> q(3 + trial % 6);
    for (auto& p : q)
      p = {d(rng), d(rng)};
    const auto c = Ctrl(q, FALSE);
    const int steps = 1 + trial % 3;
    ASSERT_EQ(pr.FlattenBSpline(c.data(), static_cast<int>(c.size()), s.data(), static_cast<int>(s.size()), steps),
              TR_SUCCESS);
    // The turn limit shrinks as steps grows: twice pi / 10 is 36 degrees for steps 1, 18 for steps
    // 2 and 12 for steps 3. The small addend absorbs rounding.
    const double limit = 2.0 * M_PI / (10.0 * steps) + 1e-9;
    for (int i = 1; i < pr.m_nOut; ++i)
    {
      const double a0 = std::atan2(s[i - 1].dy, s[i - 1].dx), a1 = std::atan2(s[i].dy, s[i].dx);
      double turn = std::fabs(a1 - a0);
      // atan2 jumps from pi to -pi, so directions of 3.1 and -3.1 differ by 6.2 although the real
      // turn is only about 0.08. Taking the smaller way round removes the jump.
      turn = std::min(turn, 2 * M_PI - turn);
      // Where two samples practically coincide, as near a cusp, the direction may swing round at
      // once and no refinement can bound it, so only samples a real distance apart are held to the
      // limit.
      if (std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y) > 1e-6)
      {
        EXPECT_LT(turn, limit) << "trial " << trial << " sample " << i;
      }
      // Arc length may stand still between coinciding samples but must not run backwards.
      EXPECT_GE(s[i].s, s[i - 1].s);
    }
  }
}

TEST_F(PathRasterStrokeTest, ProfileAlongPath)
{
  const auto c = Ctrl(DPoints({{0, 0}, {100, 0}}), FALSE);
  PATHSAMPLE s[16];
  ASSERT_EQ(pr.FlattenBSpline(c.data(), 4, s, 16, 1), TR_SUCCESS);
  const auto constant = DPoints({{0, 7}, {100, 7}});
  // The profile replaces each sample's t, which held the curve parameter until now, with the
  // profile's height at that place along the path. A level profile must therefore give 7
  // everywhere, without ripple from the interpolation.
  pr.ApplyProfileAlongPath(s, 5, constant.data(), 2);
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(s[i].t, 7.0, 1e-9);

  // The samples lie at 0, 25, 50, 75 and 100 along the path, so sample 2 meets the peak at 50. The
  // two ends are compared exactly, the interior only to a tolerance.
  const auto bump = DPoints({{0, 10}, {50, 20}, {100, 10}});
  pr.ApplyProfileAlongPath(s, 5, bump.data(), 3);
  EXPECT_EQ(s[0].t, 10.0);
  EXPECT_NEAR(s[2].t, 20.0, 1e-9);
  EXPECT_EQ(s[4].t, 10.0);
  EXPECT_GT(s[1].t, 10.0);

  const auto lone = DPoints({{0, 1}});
  // One profile point defines no curve. This stage throws, whereas RasterizeVariableWidthStroke
  // returns TR_DEGENERATE for the same kind of input.
  EXPECT_THROW(pr.ApplyProfileAlongPath(s, 5, lone.data(), 1), TranslateResult);
}

TEST_F(PathRasterStrokeTest, SolveCubicInUnit)
{
  // Coefficients run from the constant term upwards: -0.3 + u = 0 gives 0.3, and -0.25 + u * u = 0
  // gives 0.5. When the cubic term is zero and no root lies in [0, 1], the answer is the middle,
  // 0.5.
  EXPECT_DOUBLE_EQ(SolveCubicInUnit(-0.3, 1.0, 0.0, 0.0), 0.3);
  EXPECT_DOUBLE_EQ(SolveCubicInUnit(-0.25, 0.0, 1.0, 0.0), 0.5);
  EXPECT_DOUBLE_EQ(SolveCubicInUnit(1.0, 0.0, 1.0, 0.0), 0.5); // no real root
  EXPECT_DOUBLE_EQ(SolveCubicInUnit(5.0, 0.0, 0.0, 0.0), 0.5);
  EXPECT_DOUBLE_EQ(SolveCubicInUnit(-3.0, 1.0, 0.0, 0.0), 0.5); // root outside
  // (u - 0.2)(u - 0.5)(u - 0.9): one of its three roots.
  const double u = SolveCubicInUnit(-0.09, 0.73, -1.6, 1.0);
  // The coefficients are the expanded product: 0.2 * 0.5 * 0.9 = 0.09, the pairwise products add
  // up to 0.73, and the roots to 1.6. Which root is returned is left open, so the test puts it
  // back into the product.
  EXPECT_NEAR((u - 0.2) * (u - 0.5) * (u - 0.9), 0.0, 1e-12);
  // (u - 0.4)^3 + small: one real root.
  EXPECT_NEAR(SolveCubicInUnit(-0.4 * 0.4 * 0.4 - 0.001, 3 * 0.16, -1.2, 1.0), 0.5, 1e-9);
  // Roots only outside [0, 1]: the end nearer to one.
  EXPECT_EQ(SolveCubicInUnit(-2.0, 1.0, -2.0, 1.0), 1.0);  // (u - 2)(u^2 + 1)
  // A true cubic does not fall back to 0.5: its only real root here is -3, so the nearer end, 0,
  // is returned.
  EXPECT_EQ(SolveCubicInUnit(3.0, 1.0, 3.0, 1.0), 0.0);    // (u + 3)(u^2 + 1)
}

TEST_F(PathRasterStrokeTest, RoundAndSquareCapsOfAThickLine)
{
  const auto pts = Points({{20, 20}, {60, 20}});
  // The outline is one pixel narrower than the width, as the pixels on its edge are filled too: 21
  // gives a half width of 10, so rows 20 - 10 to 20 + 10, 21 in all. The round caps add 10 at each
  // end, making the middle row 10 to 70, or [10, 71).
  ASSERT_EQ(pr.RasterizeCurve(pts.data(), 2, 21.0, FALSE, FALSE, spans.data(), Cap()), TR_SUCCESS);
  EXPECT_TRUE(IsSortedDisjoint(spans.data(), pr.m_nOut));
  auto rows = Rows(spans.data(), pr.m_nOut);
  ASSERT_EQ(rows.begin()->first, 10);
  ASSERT_EQ(rows.rbegin()->first, 30);
  EXPECT_EQ(rows[20], std::make_pair(10, 71));
  for (auto& [y, r] : rows)
  {
    EXPECT_GE(r.first, 10) << y;
    EXPECT_LE(r.second, 71) << y;
    EXPECT_LE(r.first, 20) << y; // the caps bulge beyond the ends
    EXPECT_GE(r.second, 61) << y;
  }
  EXPECT_EQ(Str(pr.m_rcBounds), "10,10,71,31");

  // Square caps end at the end points themselves, so each row runs from 20 to 60 inclusive and no
  // further.
  ASSERT_EQ(pr.RasterizeCurve(pts.data(), 2, 21.0, TRUE, FALSE, spans.data(), Cap()), TR_SUCCESS);
  rows = Rows(spans.data(), pr.m_nOut);
  ASSERT_EQ(rows.size(), 21u);
  for (int y = 10; y <= 30; ++y)
    EXPECT_EQ(rows[y], std::make_pair(20, 61)) << y;
}

TEST_F(PathRasterStrokeTest, WidthTenIsTheThinLineThreshold)
{
  const auto pts = Points({{0, 0}, {30, 10}, {60, 0}});
  // Width 10 still counts as thin: the result is a chain of POINTs written into the memory passed
  // for spans, and TR_THIN_LINE is the caller's sign to read it that way.
  ASSERT_EQ(pr.RasterizeCurve(pts.data(), 3, 10.0, FALSE, FALSE, spans.data(), Cap()), TR_THIN_LINE);
  const POINT* line = reinterpret_cast<const POINT*>(spans.data());
  EXPECT_EQ(pr.m_pOut, static_cast<void*>(spans.data()));
  EXPECT_TRUE(IsEightConnected(line, pr.m_nOut));
  EXPECT_EQ(Str(line, 1), "(0,0)");
  EXPECT_EQ(Str(line + pr.m_nOut - 1, 1), "(60,0)");

  // 10.5 draws an outline of width 9.5: about 9 or 10 rows at the middle.
  ASSERT_EQ(pr.RasterizeCurve(pts.data(), 3, 10.5, TRUE, FALSE, spans.data(), Cap()), TR_SUCCESS);
  EXPECT_TRUE(IsSortedDisjoint(spans.data(), pr.m_nOut));
  int rowsAtMiddle = 0;
  // Counts the spans that cross column 30, the level middle of the symmetric arch, where the
  // number of rows equals the thickness.
  for (int i = 0; i < pr.m_nOut; ++i)
    rowsAtMiddle += spans[i].x1 <= 30 && 30 < spans[i].x2;
  EXPECT_GE(rowsAtMiddle, 9);
  EXPECT_LE(rowsAtMiddle, 11);

  EXPECT_EQ(pr.RasterizeCurve(pts.data(), 0, 20.0, FALSE, FALSE, spans.data(), Cap()), TR_DEGENERATE);
}

TEST_F(PathRasterStrokeTest, SingleClickDots)
{
  const auto one = Points({{50, 40}, {50, 40}});
  // Two equal points form a dot, and a dot comes back as spans even at a thin width. Its first row
  // and column are the centre minus half the size: 40 - 1 = 39 and 50 - 1 = 49.
  ASSERT_EQ(pr.RasterizeCurve(one.data(), 2, 2.0, TRUE, FALSE, spans.data(), Cap()), TR_SUCCESS);
  EXPECT_EQ(Str(spans.data(), pr.m_nOut), "{39,49,51}{40,49,51}");
  EXPECT_EQ(Str(pr.m_rcBounds), "49,39,51,41");

  ASSERT_EQ(pr.RasterizeCurve(one.data(), 1, 11.0, FALSE, FALSE, spans.data(), Cap()), TR_SUCCESS);
  ASSERT_EQ(pr.m_nOut, 11);
  EXPECT_EQ(Str(pr.m_rcBounds), "45,35,56,46");
  // Span 5 is the middle one of 11 rows and must reach the full diameter.
  EXPECT_EQ(spans[5].x2 - spans[5].x1, 11);
  for (int i = 0; i < 11; ++i)
  {
    EXPECT_EQ(spans[i].y, 35 + i);
    EXPECT_GE(spans[i].x1, 45);
    EXPECT_LE(spans[i].x2, 56);
    EXPECT_EQ(spans[i].x1 - 45, 56 - spans[i].x2); // symmetric
  }

  // Round dots up to 10 are the hand-made shapes.
  const char* shapes[] = {"[0,1)", "[0,2)[0,2)", "[1,2)[0,3)[0,3)", "[1,3)[0,4)[0,4)[1,3)",
                          "[1,4)[0,5)[0,5)[0,5)[1,4)", "[2,4)[1,5)[0,6)[0,6)[1,5)[2,4)",
                          "[2,5)[1,6)[0,7)[0,7)[0,7)[1,6)[2,5)", "[2,6)[1,7)[0,8)[0,8)[0,8)[0,8)[1,7)[2,6)",
                          "[2,7)[1,8)[0,9)[0,9)[0,9)[0,9)[0,9)[1,8)[2,7)",
                          "[3,7)[1,9)[1,9)[0,10)[0,10)[0,10)[0,10)[1,9)[1,9)[3,7)"};
  for (int n = 1; n <= 10; ++n)
  {
    // The fraction is dropped, so 7.9 draws the dot of size 7.
    ASSERT_EQ(pr.RasterizeCurve(one.data(), 1, n + 0.9, FALSE, FALSE, spans.data(), Cap()), TR_SUCCESS);
    // Integer halving puts the extra pixel of an even size before the centre: size 2 covers 49 and
    // 50, size 3 covers 49 to 51. Offsets from this edge make the result comparable with the
    // table.
    const int x0 = 50 - n / 2;
    std::string got;
    for (int i = 0; i < pr.m_nOut; ++i)
      got += "[" + std::to_string(spans[i].x1 - x0) + "," + std::to_string(spans[i].x2 - x0) + ")";
    EXPECT_EQ(got, shapes[n - 1]) << "size " << n;
    EXPECT_EQ(spans[0].y, 40 - n / 2);
  }
}

// A dot wider than the caller's span buffer is reported, not written past it.
TEST_F(PathRasterStrokeTest, DotRespectsTheCapacity)
{
  const auto one = Points({{50, 40}});
  std::vector<SCANRUN> five(5);
  // A dot takes one span per row, so size 6 is one more than the buffer holds, and size 5 below
  // fits exactly.
  EXPECT_EQ(pr.RasterizeCurve(one.data(), 1, 6.0, TRUE, FALSE, five.data(), 5), TR_BUFFER_FULL);
  // 1e12 does not fit in an int, yet it must be reported as too large for the buffer in the same
  // way.
  EXPECT_EQ(pr.RasterizeCurve(one.data(), 1, 1e12, FALSE, FALSE, five.data(), 5), TR_BUFFER_FULL);
  EXPECT_EQ(pr.RasterizeCurve(one.data(), 1, 5.0, TRUE, FALSE, five.data(), 5), TR_SUCCESS);
}

TEST_F(PathRasterStrokeTest, VariableWidthStroke)
{
  const auto path = DPoints({{0, 0}, {100, 0}});
  const auto constant = DPoints({{0, 5}, {100, 5}});
  // Profile heights are half widths: a constant 5 fills rows -5 to 5, 11 in all. The stroke ends
  // flat at its end points, giving columns [0, 101).
  ASSERT_EQ(pr.RasterizeVariableWidthStroke(path.data(), 2, constant.data(), 2, spans.data(), Cap()), TR_SUCCESS);
  auto rows = Rows(spans.data(), pr.m_nOut);
  ASSERT_EQ(rows.size(), 11u);
  for (int y = -5; y <= 5; ++y)
    EXPECT_EQ(rows[y], std::make_pair(0, 101)) << y;

  // Widest in the middle.
  const auto bump = DPoints({{0, 2}, {50, 12}, {100, 2}});
  ASSERT_EQ(pr.RasterizeVariableWidthStroke(path.data(), 2, bump.data(), 3, spans.data(), Cap()), TR_SUCCESS);
  EXPECT_TRUE(IsSortedDisjoint(spans.data(), pr.m_nOut));
  // The peak of 12 reaches rows -12 to 12, and bottom is exclusive, hence 13. The point (2, 8)
  // lies outside the narrow start, while (50, 11) is inside the bulge.
  EXPECT_EQ(pr.m_rcBounds.top, -12);
  EXPECT_EQ(pr.m_rcBounds.bottom, 13);
  EXPECT_FALSE(Covers(spans.data(), pr.m_nOut, 2, 8));
  EXPECT_TRUE(Covers(spans.data(), pr.m_nOut, 50, 11));

  const auto lone = DPoints({{0, 5}});
  EXPECT_EQ(pr.RasterizeVariableWidthStroke(path.data(), 2, lone.data(), 1, spans.data(), Cap()), TR_DEGENERATE);
}

// Property: thick random curves (open and closed, both tips) give sorted,
// non-overlapping spans that cover the whole centre line.
TEST_F(PathRasterStrokeTest, RandomThickCurvesCoverTheirCentreLine)
{
  std::mt19937 rng(2142);
  std::uniform_int_distribution<int> d(0, 300);
  std::vector<POINT> centre(100000);
  int drawn = 0;
  for (int trial = 0; trial < 40; ++trial)
  {
    std::vector<POINT> pts(3 + trial % 8);
    for (auto& p : pts)
      p = {d(rng), d(rng)};
    // Together the two flags pass through all four combinations in every four trials, while the
    // point count cycles through 3 to 10. Widths of 11 and up stay above the thin-line threshold,
    // so the output is spans.
    const BOOL closed = trial % 2;
    const BOOL square = (trial / 2) % 2;
    const double width = 11 + trial % 30;
    const int r =
        pr.RasterizeCurve(pts.data(), static_cast<int>(pts.size()), width, square, closed, spans.data(), Cap());
    // A degenerate curve is skipped, but the count at the end allows at most two skips in 40, so
    // the test cannot pass by skipping its way through.
    if (r == TR_DEGENERATE)
      continue;
    ASSERT_EQ(r, TR_SUCCESS) << "trial " << trial;
    ++drawn;
    const int ns = pr.m_nOut;
    ASSERT_TRUE(IsSortedDisjoint(spans.data(), ns)) << "trial " << trial;
    // The centre line goes through the same points with a rasterizer of its own, which leaves the
    // results in pr untouched. The point count is passed by address, so it gets a local variable.
    CPathRaster line;
    int n = static_cast<int>(pts.size());
    ASSERT_EQ(line.RasterizeThroughPoints(pts.data(), &n, closed, centre.data(), static_cast<int>(centre.size())),
              TR_SUCCESS);
    for (int i = 0; i < line.m_nOut; ++i)
      ASSERT_TRUE(Covers(spans.data(), ns, centre[i].x, centre[i].y))
          << "trial " << trial << " (" << centre[i].x << "," << centre[i].y << ")";
  }
  EXPECT_GE(drawn, 38);
}

TEST_F(PathRasterStrokeTest, ClosedThickCurveHasCapsAtItsSeam)
{
  const auto pts = Points({{100, 50}, {150, 100}, {100, 150}, {50, 100}});
  // The points lie on a circle of radius 50 around (100, 100), and the band reaches about 10 to
  // either side. The first point, (100, 50), is the seam where the curve closes.
  ASSERT_EQ(pr.RasterizeCurve(pts.data(), 4, 21.0, FALSE, TRUE, spans.data(), Cap()), TR_SUCCESS);
  EXPECT_TRUE(IsSortedDisjoint(spans.data(), pr.m_nOut));
  // The ring: its band is filled all round, its middle stays empty.
  EXPECT_TRUE(Covers(spans.data(), pr.m_nOut, 100, 50));
  EXPECT_TRUE(Covers(spans.data(), pr.m_nOut, 150, 100));
  EXPECT_TRUE(Covers(spans.data(), pr.m_nOut, 100, 150));
  EXPECT_TRUE(Covers(spans.data(), pr.m_nOut, 50, 100));
  EXPECT_FALSE(Covers(spans.data(), pr.m_nOut, 100, 100));
}

TEST_F(PathRasterStrokeTest, OffsetCurves)
{
  const auto two = Points({{0, 0}, {100, 0}});
  // A positive distance shifts a curve running toward +x to smaller y, which is up on the screen;
  // a negative one shifts it the other way. The result lies in the screen buffer, one point per
  // column from 0 to 100.
  ASSERT_EQ(pr.RasterizeOffsetCurve(two.data(), 2, 10.0), TR_SUCCESS);
  const POINT* p = static_cast<const POINT*>(pr.m_pOut);
  EXPECT_EQ(p, reinterpret_cast<const POINT*>(AppState().m_pScreenBuf));
  ASSERT_EQ(pr.m_nOut, 101);
  for (int i = 0; i < pr.m_nOut; ++i)
  {
    EXPECT_EQ(p[i].x, i);
    EXPECT_EQ(p[i].y, -10);
  }
  ASSERT_EQ(pr.RasterizeOffsetCurve(two.data(), 2, -10.0), TR_SUCCESS);
  // The pointer is fetched anew from m_pOut, since this call has produced a new result.
  EXPECT_EQ(static_cast<const POINT*>(pr.m_pOut)[50].y, 10);

  // Three points whose last equals the first are nudged open and drawn.
  const auto back = Points({{0, 0}, {50, 50}, {0, 0}});
  ASSERT_EQ(pr.RasterizeOffsetCurve(back.data(), 3, 5.0), TR_SUCCESS);
  EXPECT_GT(pr.m_nOut, 50);
  EXPECT_TRUE(IsEightConnected(static_cast<const POINT*>(pr.m_pOut), pr.m_nOut));

  EXPECT_EQ(pr.RasterizeOffsetCurve(two.data(), 1, 10.0), TR_DEGENERATE);
}

TEST_F(PathRasterStrokeTest, CapPoints)
{
  // The caller fills the two outer entries, 0 and 8, and the cap function writes the seven between
  // them on the half circle over that diameter, here of radius 10 around the origin.
  DPOINT round[9] = {{0, -10}};
  round[8] = {0, 10};
  CPathRaster::RoundCapPoints(round);
  EXPECT_NEAR(round[4].x, 10.0, 1e-12); // beyond the end of a curve running toward +x
  EXPECT_NEAR(round[4].y, 0.0, 1e-12);
  for (int i = 1; i < 8; ++i)
    EXPECT_NEAR(std::hypot(round[i].x, round[i].y), 10.0, 1e-12);
  // The flat cap only puts the midpoint between its two ends: (2 + 6) / 2 = 4 and (4 + 0) / 2 = 2.
  DPOINT flat[3] = {{2, 4}, {}, {6, 0}};
  CPathRaster::FlatCapPoints(flat);
  EXPECT_EQ(flat[1].x, 4.0);
  EXPECT_EQ(flat[1].y, 2.0);
}

// Wide outlines keep only the ends of their pieces' runs along a row; the
// full search writes every pixel of them. The spans must not tell the two
// apart: long, nearly level strokes (the stroke tool's, whose edges run
// along rows for hundreds of pixels), steep zigzags (the live curve's) and
// curves in every direction, round and square caps, tapered profiles, open
// and closed, over a range of widths.
TEST_F(PathRasterStrokeTest, RowEndsOfWideOutlinesGiveTheFullSearchSpans)
{
  std::mt19937 rng(6757);
  CPathRaster full;
  // This instance writes every pixel of the outline and serves as the reference; pr keeps the
  // default, which shortens runs along rows.
  full.m_bFullSearch = true;
  std::vector<SCANRUN> other(spans.size());
  struct Shape
  {
    double along, across; // spread of the points along x and along y
    int maxPoints;
  };
  const Shape shapes[] = {{2000, 60, 3}, {1200, 8, 6}, {300, 900, 5}, {2100, 900, 4}, {500, 500, 8}};
  int trial = 0;
  for (const Shape& sh : shapes)
    for (int k = 0; k < 40; ++k, ++trial)
    {
      std::uniform_real_distribution<double> ax(0.0, sh.along), ay(0.0, sh.across);
      // Gives 2 to maxPoints points: with maxPoints 3 the remainder is 0 or 1, so n is 2 or 3. At
      // least two are needed, because the spacing below divides by n - 1.
      const int n = 2 + static_cast<int>(rng() % static_cast<unsigned>(sh.maxPoints - 1));
      std::vector<DPOINT> q(static_cast<std::size_t>(n));
      // Points advance evenly along x with a jitter of up to a tenth of the spread, so the stroke
      // mostly keeps its direction; the shuffle below makes some of them double back.
      for (int i = 0; i < n; ++i)
        q[i] = {sh.along * i / (n - 1) + 0.1 * ax(rng) + 50.0, ay(rng) + 50.0};
      if (k % 3 == 1)
        std::shuffle(q.begin(), q.end(), rng);
      if (k % 4 == 2)
        for (auto& p : q)
          std::swap(p.x, p.y); // level becomes upright
      const double width = std::uniform_real_distribution<double>(10.0, 150.0)(rng);
      // Two points enclose nothing, so a curve is closed only from three points on.
      const BOOL closed = k % 5 == 4 && n > 2;
      const std::string what = "trial " + std::to_string(trial);
      // The lambda returns nothing, which is what allows ASSERT inside it. A failing ASSERT leaves
      // only the lambda, and the remaining comparisons still run.
      const auto same = [&](int ra, int rb) {
        ASSERT_EQ(ra, rb) << what;
        ASSERT_EQ(pr.m_nOut, full.m_nOut) << what;
        if (ra == TR_SUCCESS)
        {
          ASSERT_EQ(Str(spans.data(), pr.m_nOut), Str(other.data(), full.m_nOut)) << what;
          EXPECT_EQ(Str(pr.m_rcBounds), Str(full.m_rcBounds)) << what;
        }
      };
      same(pr.RasterizeThickOpenCurve(q.data(), n, width, closed, spans.data(), Cap()),
           full.RasterizeThickOpenCurve(q.data(), n, width, closed, other.data(), Cap()));
      same(pr.RasterizeThickCurveSquareCaps(q.data(), n, width, closed, spans.data(), Cap()),
           full.RasterizeThickCurveSquareCaps(q.data(), n, width, closed, other.data(), Cap()));
      // The half width grows from 0 to width / 2 at 20, falls to width / 4 at 80 and tapers to 0,
      // so both ends come to a point.
      const std::vector<DPOINT> profile = {{0, 0}, {20, width / 2}, {80, width / 4}, {100, 0}};
      same(pr.RasterizeVariableWidthStroke(q.data(), n, profile.data(), 4, spans.data(), Cap()),
           full.RasterizeVariableWidthStroke(q.data(), n, profile.data(), 4, other.data(), Cap()));
    }
}

TEST_F(PathRasterStrokeTest, ThickCurvesNeedNoScreenBuffer)
{
  // A short curve and a long wavy one whose samples and outline pass the
  // outline's first buffer: the same spans with the application's screen
  // buffer and without it.
  std::vector<DPOINT> wavy;
  for (int i = 0; i < 30; ++i)
    wavy.push_back({50.0 + 30.0 * i, 300.0 + (i % 2 ? 200.0 : -200.0)});
  const std::vector<std::vector<DPOINT>> curves = {DPoints({{10, 10}, {200, 60}, {90, 300}}), wavy};
  const std::vector<DPOINT> profile = {{0, 0}, {20, 30}, {80, 15}, {100, 0}};
  std::vector<SCANRUN> mine(1000000), other(mine.size());
  const int cap = static_cast<int>(mine.size());
  for (const std::vector<DPOINT>& q : curves)
  {
    const int n = static_cast<int>(q.size());
    // Draws the curve with round caps, square caps and a tapered profile, and keeps each result as
    // text, because the next kind overwrites the same output buffer.
    const auto all = [&](CPathRaster& r, SCANRUN* out) {
      std::vector<std::string> got;
      for (int kind = 0; kind < 3; ++kind)
      {
        const int result = kind == 0   ? r.RasterizeThickOpenCurve(q.data(), n, 60, FALSE, out, cap)
                           : kind == 1 ? r.RasterizeThickCurveSquareCaps(q.data(), n, 60, FALSE, out, cap)
                                       : r.RasterizeVariableWidthStroke(q.data(), n, profile.data(), 4, out, cap);
        EXPECT_EQ(result, TR_SUCCESS) << kind << " of " << n << " points";
        got.push_back(result == TR_SUCCESS ? Str(out, r.m_nOut) : std::string());
      }
      return got;
    };
    const std::vector<std::string> with = all(pr, mine.data());
    CAppState& app = AppState();
    BYTE* screen = app.m_pScreenBuf;
    const int size = app.m_nScreenBufSize;
    // Takes the shared buffer away from the whole application, so pointer and size must both be
    // put back before the test ends. The checks in between are EXPECTs, which do not return early
    // and skip the restoring.
    app.m_pScreenBuf = nullptr;
    app.m_nScreenBufSize = 0;
    CPathRaster alone;
    const std::vector<std::string> without = all(alone, other.data());
    app.m_pScreenBuf = screen;
    app.m_nScreenBufSize = size;
    EXPECT_EQ(with, without);
  }
}


// The outline's buffers stay with the thread from one outline to the next.
// Whatever larger or smaller outlines left there before, a thick curve gives
// the spans it gives on a thread that never drew one.
TEST_F(PathRasterStrokeTest, ThickCurvesDoNotDependOnTheOutlinesBefore)
{
  std::vector<DPOINT> wavy;
  for (int i = 0; i < 60; ++i)
    wavy.push_back({50.0 + 30.0 * i, 300.0 + (i % 2 ? 250.0 : -250.0)});
  const std::vector<std::vector<DPOINT>> curves = {DPoints({{10, 10}, {200, 60}, {90, 300}}), wavy,
                                                   DPoints({{400, 40}, {420, 90}})};
  // Each call makes a new rasterizer, so anything carried over from an earlier curve can only come
  // from the thread and not from the object.
  const auto spansOf = [](const std::vector<DPOINT>& q, double width) {
    CPathRaster r;
    std::vector<SCANRUN> out(100000);
    const int result = r.RasterizeThickOpenCurve(q.data(), static_cast<int>(q.size()), width, FALSE, out.data(),
                                                 static_cast<int>(out.size()));
    return result == TR_SUCCESS ? Str(out.data(), r.m_nOut) : std::string("failed");
  };
  for (const double width : {15.0, 90.0})
    for (const std::vector<DPOINT>& q : curves)
    {
      std::string fresh;
      // A new thread starts without outline buffers and gives the reference result. It must be
      // joined before fresh is read, since it writes that string by reference.
      std::thread([&] { fresh = spansOf(q, width); }).join();
      // After every curve in turn, the long one growing the buffers.
      for (const std::vector<DPOINT>& before : curves)
      {
        // Drawn only for what it leaves in the thread's buffers; its spans are dropped.
        spansOf(before, 120.0);
        EXPECT_EQ(spansOf(q, width), fresh) << q.size() << " points after " << before.size() << ", width " << width;
      }
    }
}
