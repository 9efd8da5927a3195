#include "PathRasterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

using namespace pathraster_test;

namespace {

class PathRasterSpansTest : public ::testing::Test
{
protected:
  void SetUp() override { EnsureScreenBuffer(); }
  CPathRaster pr;
  SCANRUN spans[4096];
};

// Reference fill: a pixel centre inside the polygon through the outline's
// pixel centres by the non-zero winding rule, or on the outline itself.
std::set<std::pair<int, int>> ReferenceFill(const std::vector<POINT>& p)
{
  std::set<std::pair<int, int>> in;
  int x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const POINT& q : p)
  {
    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    in.insert({q.x, q.y});
  }
  const int n = static_cast<int>(p.size());
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
    {
      int wind = 0;
      const double py = y + 1e-7; // off the vertices' rows
      for (int i = 0; i < n; ++i)
      {
        const POINT& a = p[i];
        const POINT& b = p[(i + 1) % n];
        if ((a.y <= py) != (b.y <= py))
        {
          const double xc = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
          if (xc > x)
            wind += b.y > a.y ? 1 : -1;
        }
      }
      if (wind != 0)
        in.insert({x, y});
    }
  return in;
}

std::set<std::pair<int, int>> Pixels(const SCANRUN* s, int n)
{
  std::set<std::pair<int, int>> px;
  for (int i = 0; i < n; ++i)
    for (int x = s[i].x1; x < s[i].x2; ++x)
      px.insert({x, s[i].y});
  return px;
}

// The pixel outline of a closed polyline through n random vertices, its
// closing pixel left out.
std::vector<POINT> RandomOutline(std::mt19937& rng, std::uniform_int_distribution<int>& d, int n)
{
  std::vector<POINT> v(n + 1);
  for (int i = 0; i < n; ++i)
    v[i] = {d(rng), d(rng)};
  v[n] = v[0];
  CPathRaster line;
  std::vector<POINT> outline(40000);
  EXPECT_EQ(line.RasterizePolyline(v.data(), n + 1, outline.data(), 40000), TR_SUCCESS);
  outline.resize(line.m_nOut > 1 ? line.m_nOut - 1 : 1);
  return outline;
}

} // namespace

TEST_F(PathRasterSpansTest, SquareAndOneRowOutlines)
{
  const auto sq = Points({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}});
  ASSERT_EQ(pr.OutlineToSpans(sq.data(), 8, spans, 4096), TR_SUCCESS);
  EXPECT_EQ(Str(spans, pr.m_nOut), "{0,0,3}{1,0,3}{2,0,3}");
  EXPECT_EQ(Str(pr.m_rcBounds), "0,0,3,3");
  EXPECT_EQ(pr.m_pOutEnd, spans + 3);

  const auto row = Points({{5, 5}, {6, 5}, {7, 5}});
  ASSERT_EQ(pr.OutlineToSpans(row.data(), 3, spans, 4096), TR_SUCCESS);
  EXPECT_EQ(Str(spans, pr.m_nOut), "{5,5,8}");
  EXPECT_EQ(Str(pr.m_rcBounds), "5,5,8,6");

  EXPECT_EQ(pr.OutlineToSpans(row.data(), 0, spans, 4096), TR_DEGENERATE);
}

TEST_F(PathRasterSpansTest, SkippedRowsAreFilled)
{
  // The right edge jumps from row 0 to row 3.
  const auto p = Points({{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 2}, {0, 1}});
  ASSERT_EQ(pr.OutlineToSpans(p.data(), 6, spans, 4096), TR_SUCCESS);
  EXPECT_EQ(Str(spans, pr.m_nOut), "{0,0,5}{1,0,5}{2,0,5}{3,0,5}");
}

TEST_F(PathRasterSpansTest, FigureEightFillsBothLobes)
{
  CPathRaster line;
  // Two diamonds meeting at (10,10), traced as one outline.
  const auto v = Points({{10, 10}, {15, 5}, {20, 10}, {15, 15}, {10, 10}, {5, 15}, {0, 10}, {5, 5}, {10, 10}});
  std::vector<POINT> outline(2000);
  ASSERT_EQ(line.RasterizePolyline(v.data(), 9, outline.data(), 2000), TR_SUCCESS);
  outline.resize(line.m_nOut - 1);
  ASSERT_EQ(pr.OutlineToSpans(outline.data(), static_cast<int>(outline.size()), spans, 4096), TR_SUCCESS);
  EXPECT_TRUE(IsSortedDisjoint(spans, pr.m_nOut));
  EXPECT_TRUE(Covers(spans, pr.m_nOut, 15, 10));
  EXPECT_TRUE(Covers(spans, pr.m_nOut, 5, 10));
  EXPECT_TRUE(Covers(spans, pr.m_nOut, 10, 10));
  EXPECT_FALSE(Covers(spans, pr.m_nOut, 10, 6));
  EXPECT_EQ(Pixels(spans, pr.m_nOut), ReferenceFill(outline));
}

TEST_F(PathRasterSpansTest, FullBufferGivesResultOne)
{
  const auto sq = Points({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}});
  std::vector<SCANRUN> two(2);
  EXPECT_EQ(pr.OutlineToSpans(sq.data(), 8, two.data(), 2), TR_BUFFER_FULL);
}

// The same outline started at another point, or the same contours in another
// order, make the same runs in another order: the spans must not depend on it.
TEST_F(PathRasterSpansTest, TiesSortTheSameWay)
{
  // Self-touching outline: two squares sharing the corner pixel (4,4), with
  // runs that start at the same x on the same rows.
  const auto v = Points({{0, 0}, {4, 0}, {4, 8}, {8, 8}, {8, 4}, {0, 4}});
  CPathRaster line;
  std::vector<POINT> outline(2000);
  ASSERT_EQ(line.RasterizePolyline(v.data(), 6, outline.data(), 2000), TR_SUCCESS);
  outline.resize(line.m_nOut - 1);
  const int n = static_cast<int>(outline.size());
  ASSERT_EQ(pr.OutlineToSpans(outline.data(), n, spans, 4096), TR_SUCCESS);
  const std::string expected = Str(spans, pr.m_nOut);
  EXPECT_TRUE(IsSortedDisjoint(spans, pr.m_nOut));
  for (int shift = 1; shift < n; ++shift)
  {
    std::vector<POINT> rotated(outline.begin() + shift, outline.end());
    rotated.insert(rotated.end(), outline.begin(), outline.begin() + shift);
    ASSERT_EQ(pr.OutlineToSpans(rotated.data(), n, spans, 4096), TR_SUCCESS);
    EXPECT_EQ(Str(spans, pr.m_nOut), expected) << "start " << shift;
  }

  // Two overlapping contours, given in both orders, fill by the non-zero
  // rule across contours and give the same spans.
  const auto a = Points({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}});
  const auto b = Points({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}, {3, 3}, {2, 3}, {1, 3}, {1, 2}});
  std::vector<POINT> ab(a), ba(b);
  ab.insert(ab.end(), b.begin(), b.end());
  ba.insert(ba.end(), a.begin(), a.end());
  const int counts[2] = {10, 10};
  ASSERT_EQ(pr.ContoursToSpans(ab.data(), 20, spans, 4096, 2, counts), TR_SUCCESS);
  const std::string s1 = Str(spans, pr.m_nOut);
  ASSERT_EQ(pr.ContoursToSpans(ba.data(), 20, spans, 4096, 2, counts), TR_SUCCESS);
  EXPECT_EQ(Str(spans, pr.m_nOut), s1);
  EXPECT_EQ(s1, "{0,0,4}{1,0,5}{2,0,5}{3,1,5}");
}

TEST_F(PathRasterSpansTest, ContoursOnOneRow)
{
  const auto p = Points({{3, 7}, {5, 7}, {4, 7}});
  const int one[1] = {3};
  ASSERT_EQ(pr.ContoursToSpans(p.data(), 3, spans, 4096, 1, one), TR_SUCCESS);
  EXPECT_EQ(Str(spans, pr.m_nOut), "{7,3,6}");
  // Beside another contour, a flat contour adds its x range as one span.
  const auto q = Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {10, 0}, {12, 0}});
  const int two[2] = {4, 2};
  ASSERT_EQ(pr.ContoursToSpans(q.data(), 6, spans, 4096, 2, two), TR_SUCCESS);
  EXPECT_EQ(Str(spans, pr.m_nOut), "{0,0,2}{0,10,13}{1,0,2}");
  const int none[1] = {0};
  EXPECT_EQ(pr.ContoursToSpans(q.data(), 0, spans, 4096, 1, none), TR_DEGENERATE);
}

// Property: random outlines (closed polylines through random vertices, many
// of them self-crossing) give sorted, non-overlapping spans that hold every
// outline pixel and fill exactly by the non-zero winding rule.
TEST_F(PathRasterSpansTest, RandomOutlinesGiveSortedDisjointSpans)
{
  std::mt19937 rng(1143);
  std::uniform_int_distribution<int> d(0, 40);
  CPathRaster line;
  std::vector<SCANRUN> out(20000);
  for (int trial = 0; trial < 200; ++trial)
  {
    const int n = 3 + static_cast<int>(rng() % 6);
    std::vector<POINT> v(n + 1);
    for (int i = 0; i < n; ++i)
      v[i] = {d(rng), d(rng)};
    v[n] = v[0];
    std::vector<POINT> outline(5000);
    ASSERT_EQ(line.RasterizePolyline(v.data(), n + 1, outline.data(), 5000), TR_SUCCESS);
    outline.resize(line.m_nOut > 1 ? line.m_nOut - 1 : 1);
    const int r = pr.OutlineToSpans(outline.data(), static_cast<int>(outline.size()), out.data(),
                                    static_cast<int>(out.size()));
    ASSERT_EQ(r, TR_SUCCESS);
    ASSERT_TRUE(IsSortedDisjoint(out.data(), pr.m_nOut)) << "trial " << trial;
    for (const POINT& p : outline)
      ASSERT_TRUE(Covers(out.data(), pr.m_nOut, p.x, p.y)) << "trial " << trial;
    EXPECT_EQ(Pixels(out.data(), pr.m_nOut), ReferenceFill(outline)) << "trial " << trial;
  }
}

// Rows crossed by many edges (their runs sorted among themselves) and two
// contours 200000 rows apart (far more rows than runs) fill by the same rule
// as a small outline.
TEST_F(PathRasterSpansTest, CrowdedRowsAndFarApartContoursFillByTheRule)
{
  std::mt19937 rng(5759);
  std::uniform_int_distribution<int> d(0, 60);
  std::vector<SCANRUN> out(40000);
  constexpr int kFar = 200000;
  for (int trial = 0; trial < 30; ++trial)
  {
    const std::vector<POINT> outline = RandomOutline(rng, d, 12 + static_cast<int>(rng() % 20));
    const int count = static_cast<int>(outline.size());
    std::set<std::pair<int, int>> expected = ReferenceFill(outline);
    ASSERT_EQ(pr.OutlineToSpans(outline.data(), count, out.data(), static_cast<int>(out.size())), TR_SUCCESS);
    EXPECT_EQ(Pixels(out.data(), pr.m_nOut), expected) << "trial " << trial;

    std::vector<POINT> both(outline);
    for (const POINT& p : outline)
      both.push_back({p.x, p.y + kFar});
    for (const auto& [x, y] : std::set<std::pair<int, int>>(expected))
      expected.insert({x, y + kFar});
    const int counts[2] = {count, count};
    ASSERT_EQ(pr.ContoursToSpans(both.data(), 2 * count, out.data(), static_cast<int>(out.size()), 2, counts),
              TR_SUCCESS);
    EXPECT_TRUE(IsSortedDisjoint(out.data(), pr.m_nOut)) << "trial " << trial;
    EXPECT_EQ(Pixels(out.data(), pr.m_nOut), expected) << "trial " << trial;
  }
}

// An outline's runs are sorted row by row where its rows are few for its
// runs, and all at once where a far contour spreads them: both must give the
// same spans, split and joined alike, also for thick self-crossing outlines
// with many runs on a row.
TEST_F(PathRasterSpansTest, RowSortGivesTheSpansOfOneSort)
{
  std::mt19937 rng(2291);
  std::uniform_int_distribution<int> d(-50, 90);
  std::vector<SCANRUN> out(60000);
  constexpr int kFar = 5000000;
  for (int trial = 0; trial < 40; ++trial)
  {
    const std::vector<POINT> outline = RandomOutline(rng, d, 4 + static_cast<int>(rng() % 40));
    const int count = static_cast<int>(outline.size());
    ASSERT_EQ(pr.OutlineToSpans(outline.data(), count, out.data(), static_cast<int>(out.size())), TR_SUCCESS);
    const std::string alone = Str(out.data(), pr.m_nOut);

    std::vector<POINT> both(outline);
    both.push_back({7, kFar});
    const int counts[2] = {count, 1};
    ASSERT_EQ(pr.ContoursToSpans(both.data(), count + 1, out.data(), static_cast<int>(out.size()), 2, counts),
              TR_SUCCESS);
    ASSERT_GE(pr.m_nOut, 1);
    EXPECT_EQ(Str(out.data(), pr.m_nOut - 1), alone) << "trial " << trial;
    EXPECT_EQ(Str(out.data() + pr.m_nOut - 1, 1), "{" + std::to_string(kFar) + ",7,8}");
  }
}

TEST_F(PathRasterSpansTest, CircleOutlineRuns)
{
  const int next = pr.CircleOutlineRuns(100, 200, 4, spans, 4096);
  EXPECT_EQ(next, 202);
  EXPECT_EQ(pr.m_nResult, TR_SUCCESS);
  EXPECT_EQ(Str(spans, pr.m_nOut),
            "{198,99,101}{198,101,101}{199,98,99}{199,101,102}{200,98,99}{200,101,102}{201,99,101}");
  EXPECT_EQ(Str(pr.m_rcBounds), "97,197,103,203");

  pr.CircleOutlineRuns(50, 60, 1, spans, 4096);
  EXPECT_EQ(pr.m_nOut, 1);
  EXPECT_EQ(spans[0].x1, 50);
  EXPECT_EQ(spans[0].x2, 50);
  EXPECT_EQ(Str(pr.m_rcBounds), "49,59,51,61");

  // An odd circle: rows i and 8 - i carry the same runs, the middle row its
  // own pair; the bottom row's empty second run is left out.
  const int top = pr.CircleOutlineRuns(0, 100, 9, spans, 4096) - 9;
  ASSERT_EQ(pr.m_nOut, 17);
  EXPECT_EQ(top, 95);
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(spans[2 * i].y, top + i);
    EXPECT_EQ(spans[2 * (8 - i)].y, top + 8 - i);
    EXPECT_EQ(spans[2 * i].x1, spans[2 * (8 - i)].x1) << i;
    EXPECT_EQ(spans[2 * i].x2, spans[2 * (8 - i)].x2) << i;
    if (i > 0)
    {
      EXPECT_EQ(spans[2 * i + 1].x1, spans[2 * (8 - i) + 1].x1) << i;
    }
  }
  EXPECT_EQ(spans[8].y, top + 4);
  EXPECT_EQ(spans[9].y, top + 4);
}

// The callers assume a huge buffer; a small one is reported, not overrun.
TEST_F(PathRasterSpansTest, CircleAndQuadraticRespectTheCapacity)
{
  std::vector<SCANRUN> six(6);
  pr.CircleOutlineRuns(100, 200, 4, six.data(), 6);
  EXPECT_EQ(pr.m_nResult, TR_BUFFER_FULL);
  EXPECT_EQ(pr.m_nOut, 0);

  const auto q = DPoints({{0, 0}, {50, 0}, {50, 50}});
  std::vector<POINT> ten(10);
  EXPECT_EQ(pr.RasterizeGlyphContours(q.data(), 0, ten.data(), 10), TR_BUFFER_FULL);
}

TEST_F(PathRasterSpansTest, QuadraticCurve)
{
  const auto q = DPoints({{0, 0}, {50, 0}, {50, 50}});
  POINT out[1000];
  ASSERT_EQ(pr.RasterizeGlyphContours(q.data(), 0, out, 1000), TR_SUCCESS);
  const int n = pr.m_nOut;
  ASSERT_GT(n, 6);
  EXPECT_EQ(Str(out, 3), "(0,0)(0,0)(1,0)");
  EXPECT_EQ(Str(out + n - 4, 4).substr(Str(out + n - 4, 1).size()), "(50,50)(50,50)(50,50)");
  EXPECT_NE(Str(out + n - 4, 1), "(50,50)");
  EXPECT_EQ(Str(pr.m_rcBounds), "0,0,50,50");
  // Apart from the repeated joints, the points step by one pixel.
  std::vector<POINT> distinct;
  for (int i = 0; i < n; ++i)
    if (distinct.empty() || distinct.back().x != out[i].x || distinct.back().y != out[i].y)
      distinct.push_back(out[i]);
  EXPECT_TRUE(IsEightConnected(distinct.data(), static_cast<int>(distinct.size())));
}
