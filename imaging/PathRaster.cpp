// The path rasterizer's object, its default buffer, the straight-line stepper
// and the entry that draws the curve through the user's points.
#include "imaging/PathRaster.h"

#include "imaging/AppState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Turns point lists into pixel paths. The two RasterizeThroughPoints entries drop consecutive
// repeats and then choose by count: a single pixel, a straight line through the polyline stepper,
// or a spline whose control points are solved first and then rasterized. Pixels go to the caller's
// buffer or the shared screen buffer, and the object's result fields describe them. A full buffer
// is thrown from inside the stepping and becomes a result code at the operation's edge.
int Sign(int v)
{
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Truncation toward zero, held inside the int range.
int TruncPixel(double v)
{
  // Only NaN differs from itself. Converting NaN or an out-of-range double to int is undefined, so
  // these cases are answered before the cast.
  if (!(v == v))
    return 0;
  if (v >= static_cast<double>(INT_MAX))
    return INT_MAX;
  if (v <= static_cast<double>(INT_MIN))
    return INT_MIN;
  return static_cast<int>(v);
}

// Points (3,5) and (7,2) in either order give left 2, top 1, right 8, bottom 6.
RECT GrownBox(int x1, int y1, int x2, int y2)
{
  RECT rc;
  rc.left = (x1 < x2 ? x1 : x2) - 1;
  rc.top = (y1 < y2 ? y1 : y2) - 1;
  rc.right = (x1 < x2 ? x2 : x1) + 1;
  rc.bottom = (y1 < y2 ? y2 : y1) + 1;
  return rc;
}

} // namespace

// Replaces cap with the number of whole items that fit. Without a screen buffer cap becomes 0, so
// the first write fails with TR_BUFFER_FULL instead of going through a null pointer.
void* CPathRaster::DefaultBuffer(int itemSize, int& cap)
{
  CAppState& app = AppState();
  cap = app.m_pScreenBuf && app.m_nScreenBufSize > 0 ? app.m_nScreenBufSize / itemSize : 0;
  return app.m_pScreenBuf;
}

// Needs at least one point already written, since it continues from Last. It moves along the row
// first, then along the column, with at most one extra point for each: from (0,0) to (2,2) it
// emits (1,0), (1,1), (2,2).
void CPathRaster::PointWriter::FillTo(int ex, int ey)
{
  POINT cur = Last();
  if (cur.x == ex && cur.y == ey)
    return;
  if (std::abs(ex - cur.x) > 1)
  {
    Emit(ex - Sign(ex - cur.x), cur.y);
    // The column step must start from the point just added, not from the old column.
    cur = Last();
  }
  if (std::abs(cur.y - ey) > 1)
    Emit(cur.x, ey - Sign(ey - cur.y));
  Emit(ex, ey);
}

void CPathRaster::SetPointResult(POINT* out, int n)
{
  m_pOut = out;
  m_nOut = n;
  m_pOutEnd = out + n;
}

// n must be at least 1: the first point seeds all four sides, so that the origin is not drawn into
// the box.
RECT CPathRaster::PointBounds(const POINT* pts, int n)
{
  RECT rc = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (int i = 1; i < n; ++i)
  {
    rc.left = std::min(rc.left, pts[i].x);
    rc.top = std::min(rc.top, pts[i].y);
    rc.right = std::max(rc.right, pts[i].x);
    rc.bottom = std::max(rc.bottom, pts[i].y);
  }
  return rc;
}

// Widens the points to double, which is exact for these integers, so that both entries share one
// stepper. A failed allocation is reported as TR_BUFFER_FULL.
int CPathRaster::RasterizePolyline(const POINT* pts, int n, POINT* out, int cap)
{
  try
  {
    std::vector<DPOINT> v(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (int i = 0; i < n; ++i)
      v[i] = {static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)};
    return RasterizePolylineF(v.data(), n, out, cap);
  }
  catch (...)
  {
    return m_nResult = TR_BUFFER_FULL;
  }
}

int CPathRaster::RasterizePolylineF(const DPOINT* pts, int n, POINT* out, int cap)
{
  out = PickBuffer(out, cap);
  // Set even if the call then fails, whereas the count and end pointer change only on success;
  // check the result code before using them.
  m_pOut = out;
  if (n < 1)
    return m_nResult = TR_DEGENERATE;
  PointWriter w{out, cap};
  try
  {
    if (n == 1)
    {
      // A lone point is truncated, while the points of a longer path are rounded: x = 2.7 gives
      // pixel 2 here but 3 at the start of a line.
      w.Emit(TruncPixel(pts[0].x), TruncPixel(pts[0].y));
    }
    else
    {
      // Seeds Last, from which every edge continues.
      w.Emit(RoundPixel(pts[0].x), RoundPixel(pts[0].y));
      for (int i = 1; i < n; ++i)
      {
        double f = pts[i - 1].x, g = pts[i - 1].y;
        const double h = pts[i].x, e = pts[i].y;
        const int L = RoundPixel(h), M = RoundPixel(e);
        const double dx = h - f, dy = e - g;
        if (std::fabs(dy) > std::fabs(dx))
        {
          // y-major: one point per row; x follows the exact edge from its
          // unrounded start.
          const double u = dx / std::fabs(dy);
          // From (0,0) to (3,6), u is 0.5 and b is 1, so rows 1 to 6 get columns 1, 1, 2, 2, 3, 3.
          const int b = dy > 0 ? 1 : -1;
          POINT cur = w.Last();
          if (M == cur.y)
          {
            if (RoundPixel(f) != cur.x)
              w.Emit(RoundPixel(f), M);
          }
          else if ((M - cur.y) * b > 0)
          {
            // The condition above guarantees that M lies ahead in direction b, so stepping by one
            // row meets it exactly and the loop ends.
            int y = cur.y;
            do
            {
              f += u;
              const int C = RoundPixel(f);
              y += b;
              cur = w.Last();
              // A skipped vanishing edge can leave the current pixel one column off, making this
              // step two columns wide. The extra pixel on the old row closes the gap: from (4,7)
              // to column 6 it adds (5,7) before (6,8).
              if (std::abs(C - cur.x) > 1)
                w.Emit(C - Sign(C - cur.x), cur.y);
              w.Emit(C, y);
            } while (y != M);
          }
          else
          {
            // The current point lies beyond the edge's end row (only after a
            // rounding tie on a vanishing edge): join it without stepping.
            w.FillTo(L, M);
          }
          // Summing u can leave f just under a rounding tie, for example 2.4999999 where the end
          // is 2.5. The path must still finish on the rounded end, because the next edge starts
          // there.
          if (L != w.Last().x)
            w.FillTo(L, M);
        }
        else if (std::fabs(dx) > 1e-11)
        {
          // Exact diagonals come here too. From (0,0) to (4,-2), v is -0.5 and columns 1 to 4 get
          // rows 0, -1, -1, -2.
          const double v = dy / std::fabs(dx);
          const int b = dx > 0 ? 1 : -1;
          POINT cur = w.Last();
          if (L == cur.x)
          {
            if (RoundPixel(g) != cur.y)
              w.Emit(L, RoundPixel(g));
          }
          else if ((L - cur.x) * b > 0)
          {
            int x = cur.x;
            do
            {
              g += v;
              const int C = RoundPixel(g);
              x += b;
              cur = w.Last();
              if (std::abs(C - cur.y) > 1)
                w.Emit(cur.x, C - Sign(C - cur.y));
              w.Emit(x, C);
            } while (x != L);
          }
          else
          {
            w.FillTo(L, M);
          }
          if (M != w.Last().y)
            w.FillTo(L, M);
        }
        else
        {
          // The edge has practically no length, so its end pixel differs only across a rounding
          // tie. A shift on one axis is left for the next edge to absorb.
          const POINT cur = w.Last();
          if (L != cur.x && M != cur.y)
            w.FillTo(L, M);
        }
      }
    }
  }
  catch (TranslateResult r)
  {
    // Points written before the buffer filled stay in it but are not published as a result.
    return m_nResult = r;
  }
  SetPointResult(out, w.n);
  return m_nResult = TR_SUCCESS;
}

int CPathRaster::RasterizeThroughPoints(POINT* pts, int* n, BOOL closed, POINT* out, int cap)
{
  int k = 0;
  // Compacts in place; k never passes i, so no unread point is overwritten. Only neighbours are
  // compared: A, B, B, A becomes A, B, A, and a closed curve may keep equal first and last points.
  for (int i = 0; i < *n; ++i)
    if (k == 0 || pts[i].x != pts[k - 1].x || pts[i].y != pts[k - 1].y)
      pts[k++] = pts[i];
  for (int i = k; i < *n && k > 0; ++i)
    pts[i] = pts[k - 1];
  *n = k;
  out = PickBuffer(out, cap);
  m_pOut = out;
  if (k < 1)
    return m_nResult = TR_DEGENERATE;
  if (k == 1)
  {
    // This point bypasses PointWriter, so the capacity is checked here, which also covers a
    // missing default buffer.
    if (cap < 1)
      return m_nResult = TR_BUFFER_FULL;
    out[0] = pts[0];
    SetPointResult(out, 1);
    m_rcBounds = GrownBox(pts[0].x, pts[0].y, pts[0].x, pts[0].y);
    return m_nResult = TR_SUCCESS;
  }
  if (k == 2)
  {
    // closed has no effect with two points: the result is the single line between them.
    int r = RasterizePolyline(pts, 2, out, cap);
    m_rcBounds = GrownBox(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
    return m_nResult = r;
  }
  try
  {
    std::vector<DPOINT> d(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i)
      d[i] = {static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)};
    return RasterizeThroughPointsImpl(d.data(), k, closed, out, cap);
  }
  catch (...)
  {
    return m_nResult = TR_BUFFER_FULL;
  }
}

int CPathRaster::RasterizeThroughPointsF(DPOINT* pts, int* n, BOOL closed, POINT* out, int cap)
{
  // Compares exact values, so 1.0 and 1.2 remain two points even though they round to the same
  // pixel.
  int k = 0;
  for (int i = 0; i < *n; ++i)
    if (k == 0 || pts[i].x != pts[k - 1].x || pts[i].y != pts[k - 1].y)
      pts[k++] = pts[i];
  for (int i = k; i < *n && k > 0; ++i)
    pts[i] = pts[k - 1];
  *n = k;
  out = PickBuffer(out, cap);
  m_pOut = out;
  if (k < 1)
    return m_nResult = TR_DEGENERATE;
  if (k == 1)
  {
    if (cap < 1)
      return m_nResult = TR_BUFFER_FULL;
    out[0] = {TruncPixel(pts[0].x), TruncPixel(pts[0].y)};
    SetPointResult(out, 1);
    m_rcBounds = GrownBox(out[0].x, out[0].y, out[0].x, out[0].y);
    return m_nResult = TR_SUCCESS;
  }
  if (k == 2)
  {
    int r = RasterizePolylineF(pts, 2, out, cap);
    m_rcBounds = GrownBox(TruncPixel(pts[0].x), TruncPixel(pts[0].y), TruncPixel(pts[1].x),
                          TruncPixel(pts[1].y));
    return m_nResult = r;
  }
  return RasterizeThroughPointsImpl(pts, k, closed, out, cap);
}

int CPathRaster::SolveWorking(const DPOINT* pts, int n, std::vector<DPOINT>& ctrl, BOOL closed)
{
  const int m = SplineControlPointCount(pts, n, closed);
  ctrl.resize(static_cast<std::size_t>(m));
  // Fewer than four control points cannot form one cubic segment, so the solver is not called.
  const int r = m >= 4 ? SolveSplineControlPoints(pts, n, ctrl.data(), m, closed) : TR_DEGENERATE;
  // ctrl belongs to the caller and is freed when it returns, so no result pointer may be left on
  // it.
  m_pOut = nullptr;
  m_pOutEnd = nullptr;
  m_nOut = 0;
  return m_nResult = r;
}

// Three or more distinct points: solve the spline, then rasterize it.
int CPathRaster::RasterizeThroughPointsImpl(DPOINT* pts, int n, BOOL closed, POINT* out, int cap)
{
  try
  {
    std::vector<DPOINT> ctrl;
    const int r = SolveWorking(pts, n, ctrl, closed);
    if (r != TR_SUCCESS)
      return r;
    return RasterizeBSpline(ctrl.data(), static_cast<int>(ctrl.size()), out, cap);
  }
  catch (...)
  {
    return m_nResult = TR_BUFFER_FULL;
  }
}

// Unlike RasterizeThroughPointsImpl, this catches nothing, so a failed allocation of the control
// points reaches the caller.
int CPathRaster::RasterizeOpenThrough(const DPOINT* pts, int n, POINT* out, int cap, bool bounds)
{
  std::vector<DPOINT> ctrl;
  const int r = SolveWorking(pts, n, ctrl, FALSE);
  if (r != TR_SUCCESS)
    return r;
  const int m = static_cast<int>(ctrl.size());
  return bounds ? RasterizeBSpline(ctrl.data(), m, out, cap)
                : StepSplineSegments(ctrl.data(), m, out, cap, BSplineStartPoint, BSplineSegmentCoeffs, true);
}
