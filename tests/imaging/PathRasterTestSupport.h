#pragma once
// Shared helpers of the path rasterizer tests.
#include "imaging/AppState.h"
#include "imaging/PathRaster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pathraster_test {

// The default output buffer is the application's screen scratch buffer; the
// tests give it a screen's worth of bytes.
inline void EnsureScreenBuffer()
{
  if (AppState().m_nScreenBufSize < 8 * 1024 * 1024)
    AppState().AllocateScreenBuffer(8 * 1024 * 1024);
}

inline std::vector<POINT> Points(std::initializer_list<std::pair<int, int>> list)
{
  std::vector<POINT> v;
  for (auto [x, y] : list)
    v.push_back({x, y});
  return v;
}

inline std::vector<DPOINT> DPoints(std::initializer_list<std::pair<double, double>> list)
{
  std::vector<DPOINT> v;
  for (auto [x, y] : list)
    v.push_back({x, y});
  return v;
}

inline std::string Str(const POINT* p, int n)
{
  std::string s;
  for (int i = 0; i < n; ++i)
    s += "(" + std::to_string(p[i].x) + "," + std::to_string(p[i].y) + ")";
  return s;
}

inline std::string Str(const std::vector<POINT>& v)
{
  return Str(v.data(), static_cast<int>(v.size()));
}

inline std::string Str(const RECT& r)
{
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

inline std::string Str(const SCANRUN* s, int n)
{
  std::string out;
  for (int i = 0; i < n; ++i)
    out += "{" + std::to_string(s[i].y) + "," + std::to_string(s[i].x1) + "," + std::to_string(s[i].x2) + "}";
  return out;
}

// Consecutive points differ by at most one in x and y, and never repeat.
inline ::testing::AssertionResult IsEightConnected(const POINT* p, int n)
{
  for (int i = 1; i < n; ++i)
  {
    const int dx = std::abs(p[i].x - p[i - 1].x), dy = std::abs(p[i].y - p[i - 1].y);
    if (dx > 1 || dy > 1 || (dx == 0 && dy == 0))
      return ::testing::AssertionFailure() << "step " << i << ": (" << p[i - 1].x << "," << p[i - 1].y
                                           << ") -> (" << p[i].x << "," << p[i].y << ")";
  }
  return ::testing::AssertionSuccess();
}

// Sorted by row then start; within a row no two spans overlap; none empty.
inline ::testing::AssertionResult IsSortedDisjoint(const SCANRUN* s, int n)
{
  for (int i = 0; i < n; ++i)
  {
    if (s[i].x2 <= s[i].x1)
      return ::testing::AssertionFailure() << "empty span " << i;
    if (i > 0 && (s[i].y < s[i - 1].y || (s[i].y == s[i - 1].y && s[i].x1 < s[i - 1].x2)))
      return ::testing::AssertionFailure() << "span " << i << " " << Str(s + i - 1, 2);
  }
  return ::testing::AssertionSuccess();
}

inline bool Covers(const SCANRUN* s, int n, int x, int y)
{
  for (int i = 0; i < n; ++i)
    if (s[i].y == y && x >= s[i].x1 && x < s[i].x2)
      return true;
  return false;
}

} // namespace pathraster_test
