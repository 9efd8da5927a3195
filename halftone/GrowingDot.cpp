/*
 * Builds lists of pixel offsets around a dot's centre, ordered so that a longer prefix of the list
 * gives a larger dot. Each builder scans a square around the centre, keeps the offsets inside its
 * shape and gives each a sort key. Store then sorts by key and replaces the dot's count and array
 * together, so a rebuild leaves nothing of the previous list.
 */
#include "halftone/GrowingDot.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct KEYEDOFFSET
{
  // A squared, possibly weighted distance; no root is taken because only the order counts.
  double key;
  DOTOFFSET offset;
};

// Stable, so that equal keys keep the scan order (rows top to bottom, each
// left to right): the same list on every run.
void Store(CGrowingDot& dot, std::vector<KEYEDOFFSET>& points)
{
  std::stable_sort(points.begin(), points.end(),
                   [](const KEYEDOFFSET& a, const KEYEDOFFSET& b) { return a.key < b.key; });
  dot.m_nCount = static_cast<int>(points.size());
  dot.m_pOffsets = std::make_unique<DOTOFFSET[]>(points.size());
  for (size_t i = 0; i < points.size(); ++i)
    dot.m_pOffsets[i] = points[i].offset;
}

std::vector<KEYEDOFFSET> DiscPoints(int n, double fx, double fy)
{
  // With n at least 5 the limit is 36 or more, so the list always holds the 21 offsets
  // BuildSandDisc overwrites.
  n = std::max(n, 5);
  const int limit = (n + 1) * (n + 1);
  // fx and fy move only the point the keys are measured from; the disc itself stays centred on 0,
  // 0.
  std::vector<KEYEDOFFSET> points;
  for (int dy = -n - 2; dy <= n + 2; ++dy)
    for (int dx = -n - 2; dx <= n + 2; ++dx)
      if (dx * dx + dy * dy <= limit)
        points.push_back({(dx - fx) * (dx - fx) + (dy - fy) * (dy - fy), {dx, dy}});
  return points;
}

} // namespace

void CGrowingDot::BuildSandDisc(int n)
{
  static constexpr DOTOFFSET kStart[21] = {{0, 0},  {-1, 0}, {-1, 1}, {0, 1},  {-1, -1}, {0, -1}, {1, -1},
                                           {1, 0},  {1, 1},  {0, 2},  {0, -2}, {-2, 0},  {2, 0},  {1, 2},
                                           {-1, 2}, {1, -2}, {-1, -2}, {2, 1}, {2, -1},  {-2, 1}, {-2, -1}};
  std::vector<KEYEDOFFSET> points = DiscPoints(n, 0.0, 0.0);
  Store(*this, points);
  // The sort put exactly the 21 points within distance^2 5 first.
  std::copy(std::begin(kStart), std::end(kStart), m_pOffsets.get());
}

void CGrowingDot::BuildDisc(int n, double fx, double fy)
{
  std::vector<KEYEDOFFSET> points = DiscPoints(n, fx, fy);
  Store(*this, points);
}

void CGrowingDot::BuildEllipse(int b)
{
  const double c = 4.0 * b / 3.0;
  const int d = static_cast<int>(c);
  const double bb = static_cast<double>(b) * b;
  // The key weights 1/16 and 1/9 match the 4:3 axes: for b = 6, c is 8, and both (8, 0) and (0, 6)
  // get key 4.
  std::vector<KEYEDOFFSET> points;
  for (int dy = -d - 2; dy <= d + 2; ++dy)
    for (int dx = -d - 2; dx <= d + 2; ++dx)
      if (dx * dx / (c * c) + dy * dy / bb <= 1.05)
        points.push_back({dx * dx * 0.0625 + dy * dy * (1.0 / 9.0), {dx, dy}});
  Store(*this, points);
}

void CGrowingDot::BuildRotatedEllipse(int a, double fx, double fy, double angle)
{
  const double e = 4.0 * a / 3.0;
  const int f = static_cast<int>(e);
  const double t = std::tan(angle * 0.0174532925);
  const double aa = static_cast<double>(a) * a;
  std::vector<KEYEDOFFSET> points;
  for (int dy = -f - 2; dy <= f + 2; ++dy)
    for (int dx = -f - 2; dx <= f + 2; ++dx)
    {
      // Projects the offset onto the axis of slope t: at 45 degrees (2, 0) projects to (1, 1), so
      // along and perp are both about 1.41.
      const double s = dx + t * dy;
      const double px = s / (1.0 + t * t);
      const double py = t * s / (1.0 + t * t);
      const double along = std::sqrt(px * px + py * py);
      const double perp = std::sqrt((dx - px) * (dx - px) + (dy - py) * (dy - py));
      if (perp * perp / aa + along * along / (e * e) <= 1.05)
        points.push_back({(along - fx) * (along - fx) * 0.0625 + (perp - fy) * (perp - fy) * (1.0 / 9.0), {dx, dy}});
    }
  Store(*this, points);
}
