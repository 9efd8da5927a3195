/*
 * Checks the curve and polyline rasterizer against worked pixel strings, slow reference
 * computations and properties that must hold for random input. Data points are solved into control
 * points of a uniform cubic B-spline, whose pixels are then stepped out; some tests take one stage
 * alone, others the calls that run the whole chain. The helpers solve the same equations densely
 * and find the same pixels by scanning and bisection, sharing only the class's segment
 * coefficients. Random input comes from fixed seeds, so a reported trial number can be run again.
 */
#include "PathRasterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace pathraster_test;

namespace {

class PathRasterSplineTest : public ::testing::Test
{
protected:
  void SetUp() override { EnsureScreenBuffer(); }
};

// Sizes the buffer by asking the class for the count, which is n + 2 for an open curve and n + 3
// for a closed one in these tests. The count is 0 for too few points; one element is then
// allocated for the call and the returned vector is cut back to empty. A failure shows only if the
// caller passes result.
std::vector<DPOINT> Solve(const std::vector<DPOINT>& q, BOOL closed, int* result = nullptr)
{
  CPathRaster pr;
  const int m = CPathRaster::SplineControlPointCount(q.data(), static_cast<int>(q.size()), closed);
  std::vector<DPOINT> c(static_cast<std::size_t>(std::max(m, 1)));
  const int r = pr.SolveSplineControlPoints(q.data(), static_cast<int>(q.size()), c.data(), m, closed);
  if (result)
    *result = r;
  c.resize(static_cast<std::size_t>(m));
  return c;
}

// Reference: the open system solved densely with partial pivoting.
std::vector<DPOINT> DenseOpenSolve(const std::vector<DPOINT>& q)
{
  // There are n + 2 unknowns for n points. Row k states that control points k, k + 1 and k + 2,
  // weighted 1, 4, 1, add up to six times point k. The two extra columns carry the right sides for
  // x and y, so both are solved in one pass.
  const int n = static_cast<int>(q.size()), N = n + 2;
  std::vector<std::vector<double>> a(N, std::vector<double>(N + 2, 0.0));
  for (int k = 0; k < n; ++k)
  {
    a[k][k] = 1, a[k][k + 1] = 4, a[k][k + 2] = 1;
    a[k][N] = 6 * q[k].x, a[k][N + 1] = 6 * q[k].y;
  }
  // Two more equations are needed for a square system. They set the third difference of the first
  // four and of the last four control points to zero, so the first and last segments have no cubic
  // term. With n = 2 both rows would be the same and the matrix singular, so callers pass at least
  // three points.
  a[n][0] = -1, a[n][1] = 3, a[n][2] = -3, a[n][3] = 1;
  a[n + 1][n - 2] = -1, a[n + 1][n - 1] = 3, a[n + 1][n] = -3, a[n + 1][n + 1] = 1;
  for (int c = 0; c < N; ++c)
  {
    int p = c;
    for (int r = c + 1; r < N; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
        p = r;
    // The swap moves whole rows, right sides included, so the unknowns keep their order.
    std::swap(a[c], a[p]);
    // Column c is cleared above the pivot as well as below it. The matrix ends up diagonal and the
    // result needs one division per row, with no back substitution.
    for (int r = 0; r < N; ++r)
      if (r != c)
      {
        const double f = a[r][c] / a[c][c];
        for (int k = c; k < N + 2; ++k)
          a[r][k] -= f * a[c][k];
      }
  }
  std::vector<DPOINT> c(N);
  for (int i = 0; i < N; ++i)
    c[i] = {a[i][N] / a[i][i], a[i][N + 1] / a[i][i]};
  return c;
}

std::vector<DPOINT> RandomPoints(std::mt19937& rng, int n, double range)
{
  std::uniform_real_distribution<double> d(0.0, range);
  std::vector<DPOINT> v(n);
  // A braced list evaluates left to right, so x is drawn before y and a seed gives the same points
  // each time.
  for (auto& p : v)
    p = {d(rng), d(rng)};
  return v;
}

// Naive reference of the pixel stepping: breaks where the direction is
// diagonal, one major step at a time, the parameter of each step found by
// scanning the segment finely and bisecting in long double.
long double PolyL(const double* c, long double t)
{
  // Coefficients stand in rising powers of t, c[0] being the constant; DerivD reads them in the
  // same order.
  return c[0] + t * (c[1] + t * (c[2] + t * static_cast<long double>(c[3])));
}

double DerivD(const double* c, double t)
{
  return c[1] + 2 * c[2] * t + 3 * c[3] * t * t;
}

// Returns the sorted parameters inside the segment where x' + y' or x' - y' is zero, followed by
// 1. Between two neighbours the same axis stays the faster one, so the stepping can fix its major
// axis for each piece.
std::vector<double> DiagonalBreaks(const SPLINESEG& s)
{
  std::vector<double> br;
  // Solves a t² + 2 b t + c = 0; b is half the usual middle coefficient, which is why the calls
  // pass the t² coefficient of the curve undoubled. Adding the root with the sign of b avoids
  // cancellation, and the second root follows from the product c / a. For a = 8, b = -3, c = 1,
  // disc is 1 and e is 4, giving 0.5 and 0.25.
  auto roots = [&](double a, double b, double c) {
    if (std::fabs(a) > 1e-11)
    {
      const double disc = b * b - a * c;
      if (disc >= 0)
      {
        const double e = -b - (b >= 0 ? 1 : -1) * std::sqrt(disc);
        br.push_back(e / a);
        br.push_back(c / e);
      }
      else if (disc >= -1e-11)
        br.push_back(-b / a);
    }
    else if (std::fabs(b) > 1e-11)
      br.push_back(-c / (2 * b));
  };
  roots(3 * (s.x[3] + s.y[3]), s.x[2] + s.y[2], s.x[1] + s.y[1]);
  roots(3 * (s.y[3] - s.x[3]), s.y[2] - s.x[2], s.y[1] - s.x[1]);
  // The comparisons also drop a NaN, which c / e yields when b and c are both zero; a NaN in the
  // list would break the sort.
  std::vector<double> in;
  for (double t : br)
    if (t > 0 && t < 1)
      in.push_back(t);
  std::sort(in.begin(), in.end());
  // Added after the sort, so the list is never empty and its last piece reaches the end of the
  // segment.
  in.push_back(1.0);
  return in;
}

std::vector<POINT> ReferenceBSpline(const std::vector<DPOINT>& c)
{
  auto rnd = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
  std::vector<POINT> out;
  out.push_back({rnd((c[0].x + 4 * c[1].x + c[2].x) / 6), rnd((c[0].y + 4 * c[1].y + c[2].y) / 6)});
  auto emit = [&](int x, int y) { out.push_back({x, y}); };
  // The loop counts windows of four control points but does not move w itself; each pass relies on
  // BSplineSegmentCoeffs to leave it at the next window.
  const DPOINT* w = c.data();
  for (std::size_t i = 0; i + 3 < c.size(); ++i)
  {
    SPLINESEG s;
    CPathRaster::BSplineSegmentCoeffs(w, s);
    const auto br = DiagonalBreaks(s);
    // tLast is the parameter of the last pixel step and carries over a break, so the next piece
    // searches on from there. t0 is the start of the piece and serves only to find its midpoint.
    double tLast = 0, t0 = 0;
    for (double t1 : br)
    {
      // One sample at the midpoint decides for the whole piece, because neither the faster axis
      // nor its direction can change between breaks. A tie makes y the major axis.
      const double mid = (t0 + t1) / 2;
      const bool mx = std::fabs(DerivD(s.x, mid)) > std::fabs(DerivD(s.y, mid));
      const double* major = mx ? s.x : s.y;
      const double* minor = mx ? s.y : s.x;
      const int dir = DerivD(major, mid) > 0 ? 1 : -1;
      for (;;)
      {
        const POINT cur = out.back();
        const int cMaj = mx ? cur.x : cur.y, cMin = mx ? cur.y : cur.x;
        const long double target = cMaj + dir;
        // The first sign change of major - target after tLast.
        const int steps = 20000;
        // Each pixel step searches the rest of the piece anew in 20000 intervals, so the cost
        // grows with the number of pixels and large curves make this reference slow.
        long double a = tLast, fa = PolyL(major, a) - target;
        bool found = false;
        long double t = 0;
        for (int k = 1; k <= steps && !found; ++k)
        {
          const long double b = tLast + (static_cast<long double>(t1) - tLast) * k / steps;
          const long double fb = PolyL(major, b) - target;
          // A value of exactly zero counts at the end of an interval but not at its start, so a
          // crossing that falls on a sample is found once.
          if ((fa < 0 && fb >= 0) || (fa > 0 && fb <= 0))
          {
            long double lo = a, hi = b, flo = fa;
            for (int it = 0; it < 200; ++it)
            {
              const long double m = (lo + hi) / 2;
              const long double fm = PolyL(major, m) - target;
              // An exact zero must move hi. When the function falls from positive values, the sign
              // test alone would treat zero as still lying before the crossing and move lo past
              // it.
              if ((flo < 0) == (fm < 0) && fm != 0)
                lo = m, flo = fm;
              else
                hi = m;
            }
            t = hi;
            found = true;
          }
          a = b;
          fa = fb;
        }
        // No further whole pixel is reached in this piece; the next piece goes on from the same
        // pixel, perhaps along the other axis.
        if (!found)
          break;
        const double td = static_cast<double>(t);
        const int nm = rnd(minor[0] + td * (minor[1] + td * (minor[2] + td * minor[3])));
        // Rounding can move the minor coordinate by two in one major step. A filler pixel at the
        // old major position then keeps the path connected: from minor 3 to 5 it adds minor 4
        // before the step.
        if (std::abs(nm - cMin) > 1)
        {
          const int f = nm - (nm > cMin ? 1 : -1);
          mx ? emit(cMaj, f) : emit(f, cMaj);
        }
        mx ? emit(cMaj + dir, nm) : emit(nm, cMaj + dir);
        tLast = td;
      }
      t0 = t1;
    }
    // At t = 1 the polynomial is the sum of its coefficients. Every segment is brought to this
    // rounded end, so the next one, which restarts at tLast = 0, begins on the right pixel.
    const POINT e = {rnd(s.x[0] + s.x[1] + s.x[2] + s.x[3]), rnd(s.y[0] + s.y[1] + s.y[2] + s.y[3])};
    POINT cur = out.back();
    if (e.x != cur.x || e.y != cur.y)
    {
      if (std::abs(e.x - cur.x) > 1)
        emit(e.x - (e.x > cur.x ? 1 : -1), cur.y);
      // Read again because the filler in x may have become the last pixel. From (10,4) to (12,6)
      // this adds (11,4), then (11,5), then the end itself.
      cur = out.back();
      if (std::abs(cur.y - e.y) > 1)
        emit(cur.x, e.y - (e.y > cur.y ? 1 : -1));
      emit(e.x, e.y);
    }
  }
  return out;
}

} // namespace

// Two points make a straight spline, so the expected pixels can be worked out by hand. Halves
// round up: at x = 1 the line is at 0.5 and gives y = 1, at x = 3 it is at 1.5 and gives 2. On the
// polyline to (5,2), x = 1 lies at 0.4 and gives 0.
TEST_F(PathRasterSplineTest, StraightSplineAndPolylineWorkedExamples)
{
  CPathRaster pr;
  const auto ctrl = Solve(DPoints({{0, 0}, {10, 5}}), FALSE);
  ASSERT_EQ(ctrl.size(), 4u);
  POINT out[64];
  ASSERT_EQ(pr.RasterizeBSpline(ctrl.data(), 4, out, 64), TR_SUCCESS);
  EXPECT_EQ(Str(out, pr.m_nOut), "(0,0)(1,1)(2,1)(3,2)(4,2)(5,3)(6,3)(7,4)(8,4)(9,5)(10,5)");
  EXPECT_EQ(pr.m_pOut, out);
  EXPECT_EQ(pr.m_pOutEnd, out + pr.m_nOut);
  EXPECT_EQ(Str(pr.m_rcBounds), "0,0,10,5"); // largest x and y inclusive

  const auto poly = Points({{0, 0}, {5, 2}});
  ASSERT_EQ(pr.RasterizePolyline(poly.data(), 2, out, 64), TR_SUCCESS);
  EXPECT_EQ(Str(out, pr.m_nOut), "(0,0)(1,0)(2,1)(3,1)(4,2)(5,2)");
}

TEST_F(PathRasterSplineTest, PolylineEdgeCases)
{
  CPathRaster pr;
  POINT out[64];
  // One vertex: truncated toward zero.
  const auto one = DPoints({{-2.7, 3.9}});
  ASSERT_EQ(pr.RasterizePolylineF(one.data(), 1, out, 64), TR_SUCCESS);
  EXPECT_EQ(Str(out, pr.m_nOut), "(-2,3)");
  // y-major edge; the last point of every edge is its rounded end.
  const auto steep = DPoints({{0, 0}, {2, 5}, {2.2, 5.1}, {-3, 1}});
  ASSERT_EQ(pr.RasterizePolylineF(steep.data(), 4, out, 64), TR_SUCCESS);
  EXPECT_TRUE(IsEightConnected(out, pr.m_nOut));
  EXPECT_EQ(Str(out, 1), "(0,0)");
  EXPECT_EQ(Str(out + pr.m_nOut - 1, 1), "(-3,1)");
  EXPECT_EQ(pr.RasterizePolylineF(steep.data(), 4, out, 5), TR_BUFFER_FULL);
  EXPECT_EQ(pr.RasterizePolylineF(steep.data(), 0, out, 5), TR_DEGENERATE);
}

TEST_F(PathRasterSplineTest, DuplicatePointsAreCompactedForTheCaller)
{
  CPathRaster pr;
  auto pts = Points({{5, 5}, {5, 5}, {9, 7}, {9, 7}});
  // The count is both input and output: the call compacts the points in place and stores how many
  // remain. Slots behind the new count keep their old content, which is why the string below still
  // shows (9,7) in the last two.
  int n = 4;
  POINT out[64];
  ASSERT_EQ(pr.RasterizeThroughPoints(pts.data(), &n, FALSE, out, 64), TR_SUCCESS);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Str(pts), "(5,5)(9,7)(9,7)(9,7)");
  EXPECT_EQ(Str(out, pr.m_nOut), "(5,5)(6,6)(7,6)(8,7)(9,7)");
  // For two points or one, the bounds are grown by a pixel on each side: x from 5 to 9 becomes 4
  // to 10. Three distinct points get the exact extent, as the next test shows.
  EXPECT_EQ(Str(pr.m_rcBounds), "4,4,10,8");

  auto same = Points({{3, 4}, {3, 4}, {3, 4}});
  n = 3;
  ASSERT_EQ(pr.RasterizeThroughPoints(same.data(), &n, FALSE, out, 64), TR_SUCCESS);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Str(out, pr.m_nOut), "(3,4)");
  EXPECT_EQ(Str(pr.m_rcBounds), "2,3,4,5");

  // The real-point variant truncates a lone point toward zero.
  auto dsame = DPoints({{-1.5, 2.5}, {-1.5, 2.5}});
  n = 2;
  ASSERT_EQ(pr.RasterizeThroughPointsF(dsame.data(), &n, FALSE, out, 64), TR_SUCCESS);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Str(out, pr.m_nOut), "(-1,2)");
}

TEST_F(PathRasterSplineTest, OpenAndClosedCurvesThroughThreePoints)
{
  CPathRaster pr;
  POINT out[512];
  auto open = Points({{0, 0}, {10, 0}, {10, 10}});
  int n = 3;
  ASSERT_EQ(pr.RasterizeThroughPoints(open.data(), &n, FALSE, out, 512), TR_SUCCESS);
  const int k = pr.m_nOut;
  EXPECT_EQ(Str(out, 1), "(0,0)");
  EXPECT_EQ(Str(out + k - 1, 1), "(10,10)");
  EXPECT_TRUE(IsEightConnected(out, k));
  RECT box = {out[0].x, out[0].y, out[0].x, out[0].y};
  for (int i = 0; i < k; ++i)
  {
    box.left = std::min(box.left, out[i].x), box.top = std::min(box.top, out[i].y);
    box.right = std::max(box.right, out[i].x), box.bottom = std::max(box.bottom, out[i].y);
  }
  EXPECT_EQ(Str(pr.m_rcBounds), Str(box)); // the exact extent, no growth

  // The repeated end is dropped; the loop starts at the second point and
  // closes back onto it.
  auto closed = Points({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  n = 4;
  ASSERT_EQ(pr.RasterizeThroughPoints(closed.data(), &n, TRUE, out, 512), TR_SUCCESS);
  const int c = pr.m_nOut;
  EXPECT_EQ(Str(out, 1), "(10,0)");
  EXPECT_EQ(Str(out + c - 1, 1), "(10,0)");
  EXPECT_TRUE(IsEightConnected(out, c));
  // Each of the three data points must itself be a pixel of the loop. Only the repeated fourth
  // entry is dropped, so closed[0] to closed[2] still hold them after the call.
  bool through[3] = {};
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < 3; ++j)
      through[j] |= out[i].x == closed[j].x && out[i].y == closed[j].y;
  EXPECT_TRUE(through[0] && through[1] && through[2]);
}

TEST_F(PathRasterSplineTest, TurningBackOnAnAxisIsDegenerateButOnADiagonalIsDrawn)
{
  CPathRaster pr;
  POINT out[512];
  auto vertical = Points({{0, 0}, {0, 10}, {0, 5}});
  int n = 3;
  EXPECT_EQ(pr.RasterizeThroughPoints(vertical.data(), &n, FALSE, out, 512), TR_DEGENERATE);
  EXPECT_EQ(pr.m_nResult, TR_DEGENERATE);
  auto diagonal = Points({{0, 0}, {10, 10}, {5, 5}});
  // Set again because the previous call may have changed it.
  n = 3;
  ASSERT_EQ(pr.RasterizeThroughPoints(diagonal.data(), &n, FALSE, out, 512), TR_SUCCESS);
  EXPECT_TRUE(IsEightConnected(out, pr.m_nOut));
  EXPECT_EQ(Str(out + pr.m_nOut - 1, 1), "(5,5)");
}

TEST_F(PathRasterSplineTest, SmallCapacitiesGiveResultOne)
{
  CPathRaster pr;
  const auto q = DPoints({{0, 0}, {10, 0}, {10, 10}});
  // Three points on an open curve need exactly five control points, so capacities 4 and 5 lie on
  // either side of the limit.
  DPOINT ctrl[5];
  EXPECT_EQ(pr.SolveSplineControlPoints(q.data(), 3, ctrl, 4, FALSE), TR_BUFFER_FULL);
  EXPECT_EQ(pr.m_nOut, 5); // the count needed is still reported
  ASSERT_EQ(pr.SolveSplineControlPoints(q.data(), 3, ctrl, 5, FALSE), TR_SUCCESS);
  // Too few points for the solve.
  EXPECT_EQ(pr.SolveSplineControlPoints(q.data(), 1, ctrl, 5, FALSE), TR_DEGENERATE);
  // The last point repeats the first and does not count on a closed curve. Two points are left,
  // too few for a loop, hence a count of 0.
  const auto loop2 = DPoints({{0, 0}, {10, 0}, {0, 0}});
  EXPECT_EQ(pr.SolveSplineControlPoints(loop2.data(), 3, ctrl, 5, TRUE), TR_DEGENERATE);
  EXPECT_EQ(CPathRaster::SplineControlPointCount(loop2.data(), 3, TRUE), 0);
  EXPECT_EQ(CPathRaster::SplineControlPointCount(q.data(), 3, TRUE), 6);
  EXPECT_EQ(CPathRaster::SplineControlPointCount(q.data(), 1, FALSE), 0);

  // A rasterization that runs out of room: nothing written past the end.
  std::vector<POINT> small(5);
  // A connected path from (0,0) to (10,10) has at least 11 pixels, so five cannot hold it. The
  // vector has exactly that size, which lets a memory checker catch a write past the end.
  EXPECT_EQ(pr.RasterizeBSpline(ctrl, 5, small.data(), 5), TR_BUFFER_FULL);
  auto pts = Points({{0, 0}, {10, 0}, {10, 10}});
  int n = 3;
  EXPECT_EQ(pr.RasterizeThroughPoints(pts.data(), &n, FALSE, small.data(), 5), TR_BUFFER_FULL);
}

TEST_F(PathRasterSplineTest, OpenSolveInterpolatesAndMatchesADenseSolve)
{
  std::mt19937 rng(140);
  // The counts lie on both sides of 29, where the solver's method and the tolerance change.
  for (int n : {3, 4, 7, 29, 30, 45, 120})
  {
    const auto q = RandomPoints(rng, n, 1000.0);
    const auto c = Solve(q, FALSE);
    ASSERT_EQ(static_cast<int>(c.size()), n + 2);
    const auto ref = DenseOpenSolve(q);
    // Exact up to 29 points; windows of 29 beyond, within 1e-7 of the data's size.
    const double tol = n <= 29 ? 1e-9 : 1e-7 * 1000.0;
    for (int k = 0; k < n + 2; ++k)
    {
      EXPECT_NEAR(c[k].x, ref[k].x, tol) << "n " << n << " k " << k;
      EXPECT_NEAR(c[k].y, ref[k].y, tol) << "n " << n << " k " << k;
    }
    // This check needs no reference: it puts the control points back into the curve. On an open
    // curve the middle control point for data point k has index k + 1, while on a closed one it
    // has index k.
    for (int k = 0; k < n; ++k)
      EXPECT_NEAR((c[k].x + 4 * c[k + 1].x + c[k + 2].x) / 6, q[k].x, 1e-6 * 1000.0);
  }
}

TEST_F(PathRasterSplineTest, ClosedSolveSatisfiesTheCyclicSystem)
{
  std::mt19937 rng(141);
  for (int n : {3, 4, 5, 6, 7, 13, 28, 29, 30, 31, 200})
  {
    const auto q = RandomPoints(rng, n, 1000.0);
    const auto c = Solve(q, TRUE);
    ASSERT_EQ(static_cast<int>(c.size()), n + 3);
    const double tol = n <= 29 ? 1e-9 : 1e-4; // the 29-tap filter for n >= 30
    for (int k = 0; k < n; ++k)
    {
      // Indices wrap over the n distinct control points: for k = 0 the neighbours are c[n - 1] and
      // c[1].
      const DPOINT& a = c[(k + n - 1) % n];
      const DPOINT& b = c[k];
      const DPOINT& d = c[(k + 1) % n];
      EXPECT_NEAR((a.x + 4 * b.x + d.x) / 6, q[k].x, tol) << "n " << n << " k " << k;
      EXPECT_NEAR((a.y + 4 * b.y + d.y) / 6, q[k].y, tol) << "n " << n << " k " << k;
    }
    // The three copies give n windows of four, one segment for each side of the loop. They are
    // compared exactly because they must be copies, not separate solutions. The first window
    // starts at the value around c[1], which is why a closed curve's pixels begin at the second
    // data point.
    for (int i = 0; i < 3; ++i) // the first three repeat at the end
    {
      EXPECT_EQ(c[n + i].x, c[i].x);
      EXPECT_EQ(c[n + i].y, c[i].y);
    }
  }
}

TEST_F(PathRasterSplineTest, ClosedFilterWeights)
{
  // A unit impulse at point 0 of a long loop shows the filter's weights.
  const int n = 64;
  // With 64 points the loop is longer than the 29 taps, which are the centre and 14 on each side,
  // so the two arms of the response do not overlap.
  std::vector<DPOINT> q(n, DPOINT{0, 0});
  q[0] = {1, 0};
  const auto c = Solve(q, TRUE);
  const double w[15] = {1.7320508,  -0.4641016,  0.1243557,   -0.0333210, 0.0089283,
                        -0.0023923, 0.00064103,  -0.00017176, 4.6024e-5,  -1.2332e-5,
                        3.3040e-6,  -8.8417e-7,  2.3268e-7,   -5.4291e-8, 7.7559e-9};
  for (int j = 0; j < 15; ++j)
  {
    EXPECT_NEAR(c[j].x, w[j], std::fabs(w[j]) * 1e-4) << j;
    EXPECT_NEAR(c[(n - j) % n].x, w[j], std::fabs(w[j]) * 1e-4) << j;
  }
  // The weights must add up to 1, or equal data points would give control points of another value.
  double sum = 0;
  for (int k = 0; k < n; ++k)
    sum += c[k].x;
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

TEST_F(PathRasterSplineTest, EstimateIsCloseToTheRasterizedCount)
{
  std::mt19937 rng(142);
  CPathRaster pr;
  std::vector<POINT> out(100000);
  for (int trial = 0; trial < 40; ++trial)
  {
    const auto q = RandomPoints(rng, 3 + trial % 9, 300.0);
    const auto c = Solve(q, trial % 2);
    const int m = static_cast<int>(c.size());
    if (pr.RasterizeBSpline(c.data(), m, out.data(), static_cast<int>(out.size())) != TR_SUCCESS)
      continue;
    // The margin is two pixels per segment plus two, with m - 3 segments: an open curve through
    // three points has m = 5 and may differ by 6.
    const int est = CPathRaster::EstimateBSplinePixels(c.data(), m);
    // One point per major step: the filler points and the rounding lag at
    // the breaks make up a few points per segment either way.
    EXPECT_NEAR(est, pr.m_nOut, 2 * (m - 3) + 2);
  }
}

// The rasterizer against the naive reference on random curves.
TEST_F(PathRasterSplineTest, AgreesWithANaiveReference)
{
  std::mt19937 rng(3140);
  CPathRaster pr;
  std::vector<POINT> out(100000);
  for (int trial = 0; trial < 40; ++trial)
  {
    const auto q = RandomPoints(rng, 3 + trial % 6, 120.0);
    const auto c = Solve(q, trial % 2);
    ASSERT_EQ(pr.RasterizeBSpline(c.data(), static_cast<int>(c.size()), out.data(), static_cast<int>(out.size())),
              TR_SUCCESS);
    // Whole pixel strings are compared, so order, filler pixels and segment ends must agree, not
    // just the set of pixels covered.
    const auto ref = ReferenceBSpline(c);
    EXPECT_EQ(Str(out.data(), pr.m_nOut), Str(ref)) << "trial " << trial;
  }
}

// Property: random open and closed curves are 8-connected paths without
// repeated points that start and end on the rounded data points.
TEST_F(PathRasterSplineTest, RandomCurvesAreEightConnected)
{
  std::mt19937 rng(1140);
  CPathRaster pr;
  std::vector<POINT> out(200000);
  int drawn = 0;
  for (int trial = 0; trial < 300; ++trial)
  {
    const int n = 2 + static_cast<int>(rng() % 40);
    std::uniform_int_distribution<int> d(-50, 400);
    std::vector<POINT> pts(n);
    for (auto& p : pts)
      p = {d(rng), d(rng)};
    const BOOL closed = trial % 3 == 0;
    std::vector<POINT> copy = pts;
    int k = n;
    const int r = pr.RasterizeThroughPoints(pts.data(), &k, closed, out.data(), static_cast<int>(out.size()));
    ASSERT_TRUE(r == TR_SUCCESS || r == TR_DEGENERATE) << r;
    if (r != TR_SUCCESS)
      continue;
    ++drawn;
    ASSERT_TRUE(IsEightConnected(out.data(), pr.m_nOut)) << "trial " << trial;
    // k is the count after duplicates were removed from pts in place, so pts[k - 1] is the last
    // point left. With fewer than three, a curve asked to be closed is drawn as an open one and
    // ends on its own last point.
    if (!closed || k < 3)
    {
      EXPECT_EQ(out[0].x, pts[0].x);
      EXPECT_EQ(out[0].y, pts[0].y);
      EXPECT_EQ(out[pr.m_nOut - 1].x, pts[k - 1].x);
      EXPECT_EQ(out[pr.m_nOut - 1].y, pts[k - 1].y);
    }
    else
    {
      EXPECT_EQ(out[0].x, out[pr.m_nOut - 1].x);
      EXPECT_EQ(out[0].y, out[pr.m_nOut - 1].y);
    }
  }
  // Degenerate trials are skipped above; this bound keeps the test from passing with hardly any
  // curve checked.
  EXPECT_GT(drawn, 280);
}

TEST_F(PathRasterSplineTest, RandomRealPolylinesAreEightConnected)
{
  std::mt19937 rng(2140);
  std::uniform_real_distribution<double> d(-20.0, 120.0);
  CPathRaster pr;
  std::vector<POINT> out(100000);
  for (int trial = 0; trial < 300; ++trial)
  {
    const int n = 2 + static_cast<int>(rng() % 12);
    std::vector<DPOINT> v(n);
    for (auto& p : v)
      p = {d(rng), d(rng)};
    if (trial % 5 == 0)
      v[1] = {v[0].x + 1e-13, v[0].y}; // a vanishing edge
    // With n = 2 the vanishing edge is the whole polyline; it must still succeed and end on the
    // rounded last vertex.
    ASSERT_EQ(pr.RasterizePolylineF(v.data(), n, out.data(), static_cast<int>(out.size())), TR_SUCCESS);
    ASSERT_TRUE(IsEightConnected(out.data(), pr.m_nOut)) << "trial " << trial;
    EXPECT_EQ(out[pr.m_nOut - 1].x, CPathRaster::RoundPixel(v[n - 1].x));
    EXPECT_EQ(out[pr.m_nOut - 1].y, CPathRaster::RoundPixel(v[n - 1].y));
  }
}

TEST_F(PathRasterSplineTest, DefaultBufferIsTheScreenScratchBuffer)
{
  CPathRaster pr;
  auto pts = Points({{0, 0}, {40, 10}, {80, 0}});
  int n = 3;
  // A null buffer with capacity 0 selects the application's shared screen buffer. The pixels are
  // therefore good only until that buffer is used again.
  ASSERT_EQ(pr.RasterizeThroughPoints(pts.data(), &n, FALSE, nullptr, 0), TR_SUCCESS);
  EXPECT_EQ(pr.m_pOut, static_cast<void*>(AppState().m_pScreenBuf));
  EXPECT_TRUE(IsEightConnected(static_cast<POINT*>(pr.m_pOut), pr.m_nOut));
}

// The quick crossing search against the full-precision one it stands in for:
// the same pixels, spans and result codes for random curves at small and
// large scales, far from the origin, through integer and half-integer points
// (where crossings fall exactly on pixel edges), long flat curves (whose
// pixels run many to a minor line), for thick strokes with round and square
// caps, tapered strokes and parallel curves.
TEST_F(PathRasterSplineTest, QuickSearchMatchesTheFullSearch)
{
  std::mt19937 rng(5767);
  CPathRaster quick, full;
  full.m_bFullSearch = true;
  std::vector<POINT> a(400000), b(400000);
  std::vector<SCANRUN> sa(400000), sb(400000);
  // A failed ASSERT inside a lambda leaves only the lambda, so the test itself goes on with the
  // following comparisons. The counts must agree for failed calls too; the contents are compared
  // only on success.
  const auto samePoints = [&](int ra, int rb, const char* what, int trial) {
    ASSERT_EQ(ra, rb) << what << " trial " << trial;
    ASSERT_EQ(quick.m_nOut, full.m_nOut) << what << " trial " << trial;
    if (ra == TR_SUCCESS)
    {
      ASSERT_EQ(Str(a.data(), quick.m_nOut), Str(b.data(), full.m_nOut)) << what << " trial " << trial;
    }
  };
  const auto sameSpans = [&](int ra, int rb, const char* what, int trial) {
    ASSERT_EQ(ra, rb) << what << " trial " << trial;
    ASSERT_EQ(quick.m_nOut, full.m_nOut) << what << " trial " << trial;
    if (ra == TR_SUCCESS)
    {
      ASSERT_EQ(Str(sa.data(), quick.m_nOut), Str(sb.data(), full.m_nOut)) << what << " trial " << trial;
    }
  };
  struct Family
  {
    double range;  // spread of the points
    double origin; // where they lie
    int grid;      // 0: real points, 1: integers, 2: half-integers
    int maxPoints;
    double flat = 1; // the spread across, as a part of the spread along
  };
  const Family families[] = {{12, 0, 0, 6},         {12, 0, 1, 6},          {400, 0, 0, 12},    {400, 0, 1, 12},
                             {400, 0, 2, 8},        {3000, -900, 0, 5},     {60, 250000, 0, 6}, {40000, 0, 1, 4},
                             {3, 0, 1, 5},          {900, 0, 1, 2},         {2500, 0, 0, 4, 0.03}, {2000, 0, 1, 5, 0.02},
                             {600, -300, 2, 6, 0.05}, {300, 250000, 0, 3, 0.1}};
  int trial = 0;
  for (const Family& f : families)
    for (int k = 0; k < 150; ++k, ++trial)
    {
      std::uniform_real_distribution<double> d(f.origin, f.origin + f.range);
      // Gives 2 to maxPoints points, so 6 yields 2 to 6. maxPoints must be at least 2, since 1
      // would make the divisor zero.
      const int n = 2 + static_cast<int>(rng() % static_cast<unsigned>(f.maxPoints - 1));
      std::vector<DPOINT> q(static_cast<std::size_t>(n));
      for (auto& p : q)
      {
        p = {d(rng), d(rng)};
        // Flat curves run along x or along y.
        if (f.flat < 1)
          (k % 2 ? p.x : p.y) = f.origin + (p.y - f.origin) * f.flat;
        // Snapping comes after the flattening, so flat curves also lie exactly on the grid. A
        // coordinate of 7.8 becomes 7 on grid 1 and 7.5 on grid 2.
        if (f.grid > 0)
          p = {std::floor(p.x) + (f.grid == 2 ? 0.5 : 0.0), std::floor(p.y) + (f.grid == 2 ? 0.5 : 0.0)};
      }
      const BOOL closed = k % 4 == 3 && n > 2;
      // The curve calls rewrite the points and the count they are given. Each rasterizer gets its
      // own copy, and q and n stay unchanged for the strokes below.
      std::vector<DPOINT> qa = q, qb = q;
      int na = n, nb = n;
      samePoints(quick.RasterizeThroughPointsF(qa.data(), &na, closed, a.data(), static_cast<int>(a.size())),
                 full.RasterizeThroughPointsF(qb.data(), &nb, closed, b.data(), static_cast<int>(b.size())),
                 "curve", trial);
      // Thick curves on the smaller figures (their spans cost the time).
      if (f.range * f.flat * (1 + std::abs(f.origin) / 1e4) > 500 || n < 2)
        continue;
      // Reached only where the product above is at most 500. A range of 2500 flattened by 0.03
      // gives 75 and passes; a range of 60 at 250000 gives 60 x 26 = 1560 and is skipped. Skipping
      // still advances k and trial.
      const double width = std::uniform_real_distribution<double>(1.0, 120.0)(rng);
      const BOOL square = k % 2;
      sameSpans(square ? quick.RasterizeThickCurveSquareCaps(q.data(), n, width, closed, sa.data(), 400000)
                       : quick.RasterizeThickOpenCurve(q.data(), n, width, closed, sa.data(), 400000),
                square ? full.RasterizeThickCurveSquareCaps(q.data(), n, width, closed, sb.data(), 400000)
                       : full.RasterizeThickOpenCurve(q.data(), n, width, closed, sb.data(), 400000),
                "thick", trial);
      const std::vector<DPOINT> profile = DPoints({{0, 0}, {30, width / 2}, {70, width / 3}, {100, 0}});
      sameSpans(quick.RasterizeVariableWidthStroke(q.data(), n, profile.data(), 4, sa.data(), 400000),
                full.RasterizeVariableWidthStroke(q.data(), n, profile.data(), 4, sb.data(), 400000), "tapered",
                trial);
      const double offset = std::uniform_real_distribution<double>(-80.0, 80.0)(rng);
      const int ra = quick.RasterizeOffsetCurveF(q.data(), n, offset, closed);
      // This call takes no output buffer, so the pixels are copied before the second rasterizer
      // runs and may write to the same memory. After a failure the range is empty and no pixel is
      // read.
      const std::vector<POINT> offsetQuick(static_cast<const POINT*>(quick.m_pOut),
                                           static_cast<const POINT*>(quick.m_pOut) + (ra == TR_SUCCESS ? quick.m_nOut : 0));
      const int rb = full.RasterizeOffsetCurveF(q.data(), n, offset, closed);
      ASSERT_EQ(ra, rb) << "offset trial " << trial;
      if (ra == TR_SUCCESS)
      {
        ASSERT_EQ(Str(offsetQuick), Str(static_cast<const POINT*>(full.m_pOut), full.m_nOut))
            << "offset trial " << trial;
      }
    }
}
