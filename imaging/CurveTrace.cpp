#include "imaging/CurveTrace.h"

#include "imaging/PathRaster.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

int TraceCurve(int nPoints, POINT* points, int nMax, POINT* out)
{
  if (!points)
    return -1;
  int k = 0;
  for (int i = 0; i < nPoints; ++i)
    if (k == 0 || points[i].x != points[k - 1].x || points[i].y != points[k - 1].y)
      points[k++] = points[i];
  for (int i = k; i < nPoints && k > 0; ++i)
    points[i] = points[k - 1];
  if (k < 2)
  {
    if (out && k > 0 && nMax > 0)
      out[0] = points[0];
    return -1;
  }
  try
  {
    // Two points get their midpoint between them (a straight curve). It goes
    // into a copy: the caller's array may hold only the two points.
    std::vector<DPOINT> d;
    d.reserve(static_cast<std::size_t>(k) + 1);
    for (int i = 0; i < k; ++i)
      d.push_back({static_cast<double>(points[i].x), static_cast<double>(points[i].y)});
    if (k == 2)
      d.insert(d.begin() + 1, {(d[0].x + d[1].x) / 2.0, (d[0].y + d[1].y) / 2.0});
    const int n = static_cast<int>(d.size());

    CPathRaster raster;
    const int m = CPathRaster::SplineControlPointCount(d.data(), n, FALSE);
    if (m < 4)
      return -1;
    std::vector<DPOINT> ctrl(static_cast<std::size_t>(m));
    if (raster.SolveSplineControlPoints(d.data(), n, ctrl.data(), m, FALSE) != TR_SUCCESS)
      return -1;
    if (!out)
      return CPathRaster::EstimateBSplinePixels(ctrl.data(), m) + 10;
    if (raster.RasterizeBSpline(ctrl.data(), m, nullptr, 0) != TR_SUCCESS)
      return -1;
    const POINT* traced = static_cast<const POINT*>(raster.m_pOut);
    const int count = raster.m_nOut;
    if (count <= nMax)
    {
      std::memcpy(out, traced, static_cast<std::size_t>(count) * sizeof(POINT));
      return count;
    }
    if (nMax > 0)
      std::memcpy(out, traced, static_cast<std::size_t>(nMax) * sizeof(POINT));
    return -1;
  }
  catch (...)
  {
    return -1;
  }
}

namespace {

bool IsSeparator(char c)
{
  return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n';
}

// The next token of the text, cut off in place; nullptr at the end.
char* NextToken(char*& p)
{
  while (*p && IsSeparator(*p))
    ++p;
  if (!*p)
    return nullptr;
  char* token = p;
  while (*p && !IsSeparator(*p))
    ++p;
  if (*p)
    *p++ = '\0';
  return token;
}

// A decimal integer as the C library reads one (leading digits, 0 when there
// are none), held inside the int range.
int ReadInt(const char* s)
{
  errno = 0;
  const long v = std::strtol(s, nullptr, 10);
  if (v > INT_MAX)
    return INT_MAX;
  if (v < INT_MIN)
    return INT_MIN;
  return static_cast<int>(v);
}

} // namespace

void ParseCurvePoints(char* text, int* count, POINT* points, int capacity)
{
  char* p = text ? text : const_cast<char*>("");
  char* token = NextToken(p);
  if (!token)
  {
    if (*count > 0)
      *count = 0;
    return;
  }
  *count = ReadInt(token);
  int pairs = 0;
  char* x = NextToken(p);
  while (x && pairs < capacity)
  {
    char* y = NextToken(p);
    points[pairs].x = ReadInt(x);
    points[pairs].y = y ? ReadInt(y) : 0;
    ++pairs;
    if (!y || pairs >= *count)
      break;
    x = NextToken(p);
  }
  if (pairs < *count)
    *count = pairs;
}
