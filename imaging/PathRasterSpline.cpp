// The interpolating uniform cubic B-spline: the control-point solve (open and
// closed) and the pixel-exact rasterizer that steps one pixel along the major
// axis at a time by solving the segment's cubic for the next pixel line.
#include "imaging/PathRaster.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kTiny = 1e-11;

// The largest problem solved exactly; longer open curves take each control
// point from the exact solution of the 29-point window around it.
constexpr int kExactPoints = 29;

double Eval(const double* c, double t)
{
  return c[0] + t * (c[1] + t * (c[2] + t * c[3]));
}

double Deriv(const double* c, double t)
{
  return c[1] + t * (2.0 * c[2] + t * 3.0 * c[3]);
}

bool Flat(const double* c)
{
  return std::fabs(c[1]) <= kTiny && std::fabs(c[2]) <= kTiny && std::fabs(c[3]) <= kTiny;
}

// Roots of a*t^2 + 2b*t + c in the numerically stable form.
int QuadraticRoots(double a, double b, double c, double* out)
{
  int k = 0;
  if (std::fabs(a) > kTiny)
  {
    const double disc = b * b - a * c;
    if (disc >= 0.0)
    {
      const double e = -b - (b >= 0.0 ? 1.0 : -1.0) * std::sqrt(disc);
      out[k++] = e / a;
      out[k++] = c / e;
    }
    else if (disc >= -kTiny)
    {
      out[k++] = -b / a;
    }
  }
  else if (std::fabs(b) > kTiny)
  {
    out[k++] = -c / (2.0 * b);
  }
  return k;
}

// Parameters strictly inside (0, 1) where the segment's direction is exactly
// diagonal, sorted, followed by 1. Returns the count including the final 1.
int SegmentBreaks(const SPLINESEG& s, double* br)
{
  double r[4];
  int k = QuadraticRoots(3.0 * (s.x[3] + s.y[3]), s.x[2] + s.y[2], s.x[1] + s.y[1], r);
  k += QuadraticRoots(3.0 * (s.y[3] - s.x[3]), s.y[2] - s.x[2], s.y[1] - s.x[1], r + k);
  int n = 0;
  for (int i = 0; i < k; ++i)
    if (r[i] > 0.0 && r[i] < 1.0)
      br[n++] = r[i];
  for (int i = 1; i < n; ++i) // at most four: insertion sort
    for (int j = i; j > 0 && br[j] < br[j - 1]; --j)
      std::swap(br[j], br[j - 1]);
  br[n++] = 1.0;
  return n;
}

// Parameters strictly inside (0, 1) where the polynomial's derivative is 0,
// sorted: between them the polynomial is monotonic.
int CriticalPoints(const double* c, double* out)
{
  double r[2];
  const int k = QuadraticRoots(3.0 * c[3], c[2], c[1], r);
  int n = 0;
  for (int i = 0; i < k; ++i)
    if (r[i] > 0.0 && r[i] < 1.0)
      out[n++] = r[i];
  if (n == 2 && out[1] < out[0])
    std::swap(out[0], out[1]);
  return n;
}

// The root of f = poly - target in (a, b], where f(a) and f(b) have opposite
// signs (or f(b) = 0): Newton steps kept inside a shrinking bracket, with
// bisection when a step would leave it.
double BracketedRoot(const double* c, double target, double a, double fa, double b, double fb)
{
  if (fb == 0.0)
    return b;
  // Start with a Newton step from the bracket's start (the last pixel's
  // parameter: one pixel away, so the step lands close), else the secant.
  const double da = Deriv(c, a);
  double t = da != 0.0 ? a - fa / da : a;
  if (!(t > a && t < b))
    t = a - fa * (b - a) / (fb - fa);
  if (!(t > a && t < b))
    t = 0.5 * (a + b);
  for (int i = 0; i < 100; ++i)
  {
    const double f = Eval(c, t) - target;
    if (f == 0.0)
      return t;
    if ((f < 0.0) == (fa < 0.0))
      a = t, fa = f;
    else
      b = t, fb = f;
    const double d = Deriv(c, t);
    double tn = d != 0.0 ? t - f / d : 0.5 * (a + b);
    if (!(tn > a && tn < b))
      tn = 0.5 * (a + b);
    if (tn == t || b - a <= 4e-16 * std::fabs(b))
      return tn;
    t = tn;
  }
  return t;
}

// The smallest real t > tLast with poly(t) = target, when it is at most
// tEnd. crit holds the polynomial's critical points in (0, 1), sorted.
bool SmallestRootUpTo(const double* poly, const double* crit, int nCrit, double target, double tLast, double tEnd,
                      double* t)
{
  if (!(tLast < tEnd))
    return false;
  double stops[3];
  int nStops = 0;
  for (int i = 0; i < nCrit; ++i)
    if (crit[i] > tLast && crit[i] < tEnd)
      stops[nStops++] = crit[i];
  stops[nStops++] = tEnd;
  double a = tLast;
  double fa = Eval(poly, a) - target;
  for (int i = 0; i < nStops; ++i)
  {
    const double b = stops[i];
    const double fb = Eval(poly, b) - target;
    if ((fa < 0.0 && fb >= 0.0) || (fa > 0.0 && fb <= 0.0))
    {
      *t = BracketedRoot(poly, target, a, fa, b, fb);
      return true;
    }
    a = b;
    fa = fb;
  }
  return false;
}

// Open interpolating spline, 3 <= n <= 29 data points, n + 2 control points:
// (C_k + 4 C_(k+1) + C_(k+2)) / 6 = Q_k, and no cubic term in the first and
// last segments (C_2 - C_1 = Q_1 - Q_0, C_n - C_(n-1) = Q_(n-1) - Q_(n-2)).
// C_0 and C_(n+1) appear in one equation each; the rest is tridiagonal in
// C_1..C_n and solved by elimination without pivoting (every pivot after the
// first is at least 1).
void SolveOpenExact(const DPOINT* Q, int n, DPOINT* C)
{
  double cp[kExactPoints + 1];
  DPOINT dp[kExactPoints + 1];
  // Row j (1..n) of the tridiagonal system in C_1..C_n.
  auto row = [&](int j, double& sub, double& diag, double& sup, DPOINT& rhs) {
    if (j == 1)
    {
      sub = 0.0, diag = -1.0, sup = 1.0;
      rhs = {Q[1].x - Q[0].x, Q[1].y - Q[0].y};
    }
    else if (j == n)
    {
      sub = -1.0, diag = 1.0, sup = 0.0;
      rhs = {Q[n - 1].x - Q[n - 2].x, Q[n - 1].y - Q[n - 2].y};
    }
    else
    {
      sub = 1.0, diag = 4.0, sup = 1.0;
      rhs = {6.0 * Q[j - 1].x, 6.0 * Q[j - 1].y};
    }
  };
  for (int j = 1; j <= n; ++j)
  {
    double sub, diag, sup;
    DPOINT rhs;
    row(j, sub, diag, sup, rhs);
    double m = diag;
    DPOINT r = rhs;
    if (j > 1)
    {
      m -= sub * cp[j - 1];
      r.x -= sub * dp[j - 1].x;
      r.y -= sub * dp[j - 1].y;
    }
    cp[j] = sup / m;
    dp[j] = {r.x / m, r.y / m};
  }
  C[n] = dp[n];
  for (int j = n - 1; j >= 1; --j)
    C[j] = {dp[j].x - cp[j] * C[j + 1].x, dp[j].y - cp[j] * C[j + 1].y};
  C[0] = {6.0 * Q[0].x - 4.0 * C[1].x - C[2].x, 6.0 * Q[0].y - 4.0 * C[1].y - C[2].y};
  C[n + 1] = {6.0 * Q[n - 1].x - C[n - 1].x - 4.0 * C[n].x, 6.0 * Q[n - 1].y - C[n - 1].y - 4.0 * C[n].y};
}

// Weights of the 29-point open solve's centre control point (index 15) on
// its data points: the solve is linear, so they are its answers to unit data.
const double* WindowCentreWeights()
{
  static const struct Weights
  {
    double g[kExactPoints];
    Weights()
    {
      DPOINT q[kExactPoints], c[kExactPoints + 2];
      for (int j = 0; j < kExactPoints; ++j)
      {
        for (int i = 0; i < kExactPoints; ++i)
          q[i] = {i == j ? 1.0 : 0.0, 0.0};
        SolveOpenExact(q, kExactPoints, c);
        g[j] = c[15].x;
      }
    }
  } weights;
  return weights.g;
}

// The 29-tap filter of the closed solve for 30 and more points: w[0] for the
// point itself, w[j] for the points j before and after it.
const double* ClosedFilterWeights()
{
  static const struct Weights
  {
    double w[15];
    Weights()
    {
      double r[29];
      r[28] = r[27] = 1.0;
      for (int k = 26; k >= 0; --k)
        r[k] = -4.0 * r[k + 1] - r[k + 2];
      const double s = 6.0 * r[14] / (r[1] - r[0]);
      for (int k = 0; k <= 12; ++k)
        w[k] = s * r[k + 14];
      w[13] = 7.0 * s / 6.0;
      w[14] = -s / 6.0;
    }
  } weights;
  return weights.w;
}

// The stretch of a segment between two diagonal breaks: the axis it moves
// along most, that axis's turning points and the direction of its steps.
struct Stretch
{
  bool majorX;
  const double* major;
  const double* minor;
  const double* crit;
  int nCrit;
  int dir;
};

Stretch StretchOf(const SPLINESEG& seg, double t0, double t1, bool hasBreak, const double* critX, int nCritX,
                  const double* critY, int nCritY)
{
  const double mid = (t0 + t1) / 2.0;
  const double dX = Deriv(seg.x, mid), dY = Deriv(seg.y, mid);
  Stretch st;
  st.majorX = std::fabs(dX) > std::fabs(dY);
  st.major = st.majorX ? seg.x : seg.y;
  st.minor = st.majorX ? seg.y : seg.x;
  st.crit = st.majorX ? critX : critY;
  st.nCrit = st.majorX ? nCritX : nCritY;
  if (!hasBreak && Flat(st.major))
    throw TR_DEGENERATE;
  st.dir = (st.majorX ? dX : dY) > 0.0 ? 1 : -1;
  return st;
}

} // namespace

int CPathRaster::SplineControlPointCount(const DPOINT* pts, int n, BOOL closed)
{
  if (closed)
  {
    if (n > 1 && pts[n - 1].x == pts[0].x && pts[n - 1].y == pts[0].y)
      --n;
    return n > 2 ? n + 3 : 0;
  }
  return n > 1 ? n + 2 : 0;
}

int CPathRaster::SolveSplineControlPoints(const DPOINT* pts, int n, DPOINT* ctrl, int cap, BOOL closed)
{
  if (closed)
  {
    if (n > 1 && pts[n - 1].x == pts[0].x && pts[n - 1].y == pts[0].y)
      --n;
    if (n < 3)
      return m_nResult = TR_DEGENERATE;
  }
  else if (n < 2)
  {
    return m_nResult = TR_DEGENERATE;
  }
  const int count = closed ? n + 3 : n + 2;
  ctrl = PickBuffer(ctrl, cap);
  m_pOut = ctrl;
  m_nOut = count;
  m_pOutEnd = ctrl + count;
  if (cap < count)
    return m_nResult = TR_BUFFER_FULL;

  const DPOINT* Q = pts;
  DPOINT* C = ctrl;
  if (!closed)
  {
    if (n == 2)
    {
      // A straight segment at constant speed.
      C[0] = {2.0 * Q[0].x - Q[1].x, 2.0 * Q[0].y - Q[1].y};
      C[1] = Q[0];
      C[2] = Q[1];
      C[3] = {2.0 * Q[1].x - Q[0].x, 2.0 * Q[1].y - Q[0].y};
    }
    else if (n <= kExactPoints)
    {
      SolveOpenExact(Q, n, C);
    }
    else
    {
      // Control point k comes from the window Q_a..Q_(a+28) around it; the
      // influence of data 15 points away is below 1e-7 of the data's size.
      // The end windows are solved once each; every middle window gives its
      // centre control point, a fixed combination of its 29 data points.
      const double* g = WindowCentreWeights();
      DPOINT win[kExactPoints + 2];
      SolveOpenExact(Q, kExactPoints, win);
      for (int k = 0; k <= 15; ++k)
        C[k] = win[k];
      for (int k = 16; k < n - 14; ++k)
      {
        const DPOINT* q = Q + (k - 15);
        DPOINT v = {0.0, 0.0};
        for (int j = 0; j < kExactPoints; ++j)
        {
          v.x += g[j] * q[j].x;
          v.y += g[j] * q[j].y;
        }
        C[k] = v;
      }
      SolveOpenExact(Q + (n - kExactPoints), kExactPoints, win);
      for (int k = n - 14; k < n + 2; ++k)
        C[k] = win[k - (n - kExactPoints)];
    }
  }
  else if (n <= kExactPoints)
  {
    // The exact inverse of the cyclic system (C_(k-1) + 4 C_k + C_(k+1)) / 6 = Q_k
    // is a symmetric filter; its weights satisfy the recurrence of the
    // system's homogeneous part.
    const int h = n / 2;
    double c[kExactPoints / 2 + 2];
    switch (n % 4)
    {
    case 0: c[h] = 1.0, c[h - 1] = -2.0; break;
    case 1: c[h] = 1.0, c[h - 1] = -5.0; break;
    case 2: c[h] = -1.0, c[h - 1] = 2.0; break;
    default: c[h] = -1.0, c[h - 1] = 5.0; break;
    }
    for (int k = h - 2; k >= 0; --k)
      c[k] = -4.0 * c[k + 1] - c[k + 2];
    const double f = 3.0 / (2.0 * c[0] + c[1]);
    for (int k = 0; k <= h; ++k)
      c[k] *= f;
    const int half = (n - 1) / 2;
    for (int k = 0; k < n; ++k)
    {
      DPOINT v = {c[0] * Q[k].x, c[0] * Q[k].y};
      for (int j = 1; j <= half; ++j)
      {
        const DPOINT& a = Q[(k + j) % n];
        const DPOINT& b = Q[(k - j + n) % n];
        v.x += c[j] * (a.x + b.x);
        v.y += c[j] * (a.y + b.y);
      }
      if (n % 2 == 0)
      {
        const DPOINT& a = Q[(k + h) % n];
        v.x += c[h] * a.x;
        v.y += c[h] * a.y;
      }
      C[k] = v;
    }
  }
  else
  {
    const double* w = ClosedFilterWeights();
    for (int k = 0; k < n; ++k)
    {
      DPOINT v = {w[0] * Q[k].x, w[0] * Q[k].y};
      for (int j = 1; j <= 14; ++j)
      {
        const DPOINT& a = Q[(k + j) % n];
        const DPOINT& b = Q[((k - j) % n + n) % n];
        v.x += w[j] * (a.x + b.x);
        v.y += w[j] * (a.y + b.y);
      }
      C[k] = v;
    }
  }
  if (closed)
  {
    C[n] = C[0];
    C[n + 1] = C[1];
    C[n + 2] = C[2];
  }
  return m_nResult = TR_SUCCESS;
}

void CPathRaster::BSplineSegmentCoeffs(const DPOINT*& window, SPLINESEG& seg)
{
  const DPOINT& p = window[0];
  const DPOINT& q = window[1];
  const DPOINT& r = window[2];
  const DPOINT& s = window[3];
  seg.x[0] = (p.x + 4.0 * q.x + r.x) / 6.0;
  seg.x[1] = (r.x - p.x) / 2.0;
  seg.x[2] = (p.x - 2.0 * q.x + r.x) / 2.0;
  seg.x[3] = (-p.x + 3.0 * q.x - 3.0 * r.x + s.x) / 6.0;
  seg.y[0] = (p.y + 4.0 * q.y + r.y) / 6.0;
  seg.y[1] = (r.y - p.y) / 2.0;
  seg.y[2] = (p.y - 2.0 * q.y + r.y) / 2.0;
  seg.y[3] = (-p.y + 3.0 * q.y - 3.0 * r.y + s.y) / 6.0;
  ++window;
}

POINT CPathRaster::BSplineStartPoint(const DPOINT* ctrl)
{
  return {RoundPixel((ctrl[0].x + 4.0 * ctrl[1].x + ctrl[2].x) / 6.0),
          RoundPixel((ctrl[0].y + 4.0 * ctrl[1].y + ctrl[2].y) / 6.0)};
}

int CPathRaster::RasterizeBSpline(const DPOINT* ctrl, int m, POINT* out, int cap)
{
  return RasterizeSplineSegments(ctrl, m, out, cap, BSplineStartPoint, BSplineSegmentCoeffs);
}

void CPathRaster::StepSegmentExact(const SPLINESEG& seg, PointWriter& w)
{
  double br[5];
  const int nb = SegmentBreaks(seg, br);
  const bool hasBreak = nb > 1;
  if (hasBreak && (Flat(seg.x) || Flat(seg.y)))
    throw TR_DEGENERATE;
  double critX[2], critY[2];
  const int nCritX = CriticalPoints(seg.x, critX), nCritY = CriticalPoints(seg.y, critY);
  double tLast = 0.0, t0 = 0.0;
  for (int i = 0; i < nb; ++i)
  {
    const double t1 = br[i];
    const Stretch st = StretchOf(seg, t0, t1, hasBreak, critX, nCritX, critY, nCritY);
    const bool majorX = st.majorX;
    const double *major = st.major, *minor = st.minor, *crit = st.crit;
    const int nCrit = st.nCrit, dir = st.dir;
    for (;;)
    {
      const POINT cur = w.Last();
      const int curMajor = majorX ? cur.x : cur.y;
      const int curMinor = majorX ? cur.y : cur.x;
      const int target = curMajor + dir;
      double t;
      if (!SmallestRootUpTo(major, crit, nCrit, target, tLast, t1, &t))
        break;
      const int nm = RoundPixel(Eval(minor, t));
      if (std::abs(nm - curMinor) > 1)
      {
        const int fill = nm - (nm > curMinor ? 1 : -1);
        majorX ? w.Emit(curMajor, fill) : w.Emit(fill, curMajor);
      }
      majorX ? w.Emit(target, nm) : w.Emit(nm, target);
      tLast = t;
    }
    t0 = t1;
  }
  w.FillTo(RoundPixel(Eval(seg.x, 1.0)), RoundPixel(Eval(seg.y, 1.0)));
}

// The quick search steps the same crossings as StepSegmentExact but takes
// each parameter only as precisely as the pixel needs. The full search's
// parameter depends on where its Newton steps start (the last crossing's
// parameter), so the two parameters differ in their last bits; what both
// share is a bound: each lies where the major coordinate is within the
// rounding error of the target, so both lie within a radius of the quick
// parameter that its residual and the slope give. Where the minor coordinate
// rounds to the same pixel over that whole radius, the pixel is the full
// search's. Anything less certain (a near tie, a crossing beyond a turning
// point, a slope too small for the bound) gives up, and the caller steps the
// segment again with the full search.
bool CPathRaster::StepSegmentQuick(const SPLINESEG& seg, PointWriter& w)
{
  constexpr double kEps = DBL_EPSILON;
  double br[5];
  const int nb = SegmentBreaks(seg, br);
  const bool hasBreak = nb > 1;
  if (hasBreak && (Flat(seg.x) || Flat(seg.y)))
    throw TR_DEGENERATE;
  double critX[2], critY[2];
  const int nCritX = CriticalPoints(seg.x, critX), nCritY = CriticalPoints(seg.y, critY);
  // Rounding error of Eval on [0, 1] (a few units in the last place of the
  // largest term), and bounds of the first and second derivatives there.
  const auto evalError = [](const double* c) {
    return 8.0 * kEps * (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(c[3]));
  };
  const auto slopeBound = [](const double* c) {
    return std::fabs(c[1]) + 2.0 * std::fabs(c[2]) + 3.0 * std::fabs(c[3]);
  };
  const auto bendBound = [](const double* c) { return 2.0 * std::fabs(c[2]) + 6.0 * std::fabs(c[3]); };
  double tLast = 0.0, t0 = 0.0;
  for (int i = 0; i < nb; ++i)
  {
    const double t1 = br[i];
    const Stretch st = StretchOf(seg, t0, t1, hasBreak, critX, nCritX, critY, nCritY);
    const bool majorX = st.majorX;
    const double *major = st.major, *minor = st.minor, *crit = st.crit;
    const int nCrit = st.nCrit, dir = st.dir;
    const double bendMajor = bendBound(major);
    // The certainty test's terms: the radius is (2 |ft| + errSlack +
    // errSlope |da|) / |da|, and the minor coordinate may differ by
    // radius * spreadPerRadius + errMinor2 between the two parameters.
    const double errSlack = 6.0 * evalError(major), errSlope = 16.0 * kEps;
    const double spreadPerRadius = 2.0 * (slopeBound(minor) + bendBound(minor) * 1e-3);
    const double errMinor2 = 2.0 * evalError(minor) + 4.0 * kEps + 1e-12;
    // How far the major coordinate at either search's parameter of a
    // crossing may lie from the target (as in the radius above), with room
    // to spare.
    const double errMajorRun = 8.0 * evalError(major) + 32.0 * kEps * slopeBound(major) + 1e-9;
    // The major coordinate at the stops the full search looks at: the
    // turning points and the stretch's end (the same values it computes).
    double stopAt[3], stopValue[3];
    int nStops = 0;
    for (int k = 0; k < nCrit; ++k)
      if (crit[k] > tLast && crit[k] < t1)
        stopAt[nStops] = crit[k], stopValue[nStops++] = Eval(major, crit[k]);
    stopAt[nStops] = t1, stopValue[nStops++] = Eval(major, t1);
    int stop = 0;
    // The major coordinate, slope and its inverse at tLast, kept from the
    // last crossing.
    double pa = Eval(major, tLast), da = Deriv(major, tLast), inv = 1.0 / da;
    // The current pixel, kept here rather than read back from the points
    // written: the next target hangs on it.
    int curMajor, curMinor;
    {
      const POINT cur = w.Last();
      curMajor = majorX ? cur.x : cur.y;
      curMinor = majorX ? cur.y : cur.x;
    }
    const auto emit = [&](int ma, int mi) { majorX ? w.Emit(ma, mi) : w.Emit(mi, ma); };
    for (;;)
    {
      if (!(tLast < t1))
        break;
      while (stop + 1 < nStops && !(stopAt[stop] > tLast))
        ++stop;
      const int target = curMajor + dir;
      const double fa = pa - target;
      // tLast lies within half a pixel of the line of the current pixel, or
      // of a pixel before it on a flat run, so fa is a pixel or more: its
      // sign is the full search's too.
      if (!(std::fabs(fa) > 0.25))
        return false;
      const double b = stopAt[stop];
      const double fb = stopValue[stop] - target;
      if (!((fa < 0.0 && fb >= 0.0) || (fa > 0.0 && fb <= 0.0)))
      {
        if (stop + 1 == nStops)
          break; // no crossing left in this stretch
        return false; // a crossing past a turning point
      }
      double t, ev;
      int nm;
      if (fb == 0.0)
      {
        t = b; // the full search takes the stop itself
        ev = stopValue[stop];
        da = Deriv(major, t);
        inv = 1.0 / da;
        nm = RoundPixel(Eval(minor, t));
      }
      else
      {
        // Newton's step from tLast with its second-order correction, then
        // Newton steps inside (tLast, b) (bisection where one would leave)
        // until the pixel is certain.
        const double h = -fa * inv;
        t = tLast + h - (major[2] + 3.0 * major[3] * tLast) * h * h * inv;
        double lo = tLast, hi = b;
        for (int it = 0;; ++it)
        {
          if (it == 60 || !(hi - lo > 4e-16))
            return false;
          if (!(t > lo && t < hi))
            t = 0.5 * (lo + hi);
          ev = Eval(major, t);
          const double ft = ev - target;
          da = Deriv(major, t);
          inv = 1.0 / da;
          // Radius around t that holds the true crossing and the full
          // search's parameter, valid while the slope stays above |da| / 2.
          const double ad = std::fabs(da);
          const double radius = (2.0 * std::fabs(ft) + errSlack + errSlope * ad) * std::fabs(inv);
          if (bendMajor * radius <= 0.5 * ad && radius < 1e-3)
          {
            const double v = Eval(minor, t);
            if (!(std::fabs(v) < 536870912.0))
              return false; // beyond any image: RoundPixel's clamp
            // floor(v + 0.5) as RoundPixel takes it (the value is well
            // inside the range of a long long).
            const double h5 = v + 0.5;
            double fl = static_cast<double>(static_cast<long long>(h5));
            if (fl > h5)
              fl -= 1.0;
            const double frac = h5 - fl;
            const double margin = radius * spreadPerRadius + errMinor2 + 4.0 * kEps * std::fabs(v);
            if (frac > margin && 1.0 - frac > margin)
            {
              nm = static_cast<int>(fl);
              break;
            }
            if (radius <= 1e-15)
              return false; // a tie no precision here settles
          }
          if ((ft < 0.0) == (fa < 0.0))
            lo = t;
          else
            hi = t;
          t = ad > 0.0 ? t - ft * inv : 0.5 * (lo + hi);
        }
      }
      if (std::abs(nm - curMinor) > 1)
        emit(curMajor, nm - (nm > curMinor ? 1 : -1));
      emit(target, nm);
      curMajor = target;
      curMinor = nm;
      tLast = t;
      pa = ev;
      // Where the curve runs flat, the next crossings up to some tE share
      // this pixel's minor line: the minor coordinate over [t, tE] stays
      // inside its rounding interval by more than both searches' errors
      // (its slope at t and a bound of its bend), and every crossing the
      // major coordinate makes before tE on this monotonic piece lies
      // inside. Those pixels are the full search's without a parameter of
      // their own; the next search starts from t, as its bracket allows.
      const double dm = Deriv(minor, t);
      if (std::fabs(dm) < 0.5 * std::fabs(da))
      {
        const double v = Eval(minor, t);
        const double reach = b - t;
        const double margin = 4.0 * evalError(minor) + 8.0 * kEps * std::fabs(v) + 1e-9;
        const double below = v - (nm - 0.5) - margin, above = (nm + 0.5) - v - margin;
        const double ahead = dm >= 0.0 ? above : below, behind = dm >= 0.0 ? below : above;
        if (ahead > 0.0 && behind > 0.0 && reach > 0.0)
        {
          const double bend = std::fabs(2.0 * minor[2] + 6.0 * minor[3] * t) + 6.0 * std::fabs(minor[3]) * reach;
          const double adm = std::fabs(dm);
          // The step within which |dm| s + bend s^2 / 2 stays below ahead and
          // bend s^2 / 2 below behind.
          double delta = 2.0 * ahead / (adm + std::sqrt(adm * adm + 2.0 * bend * ahead));
          if (bend > 0.0)
            delta = std::min(delta, std::sqrt(2.0 * behind / bend));
          const double tE = t + std::min(delta, reach);
          const double mE = Eval(major, tE);
          if (std::fabs(mE) < 536870912.0)
          {
            const double slack = errMajorRun;
            const int last = dir > 0 ? static_cast<int>(std::ceil(mE - slack)) - 1
                                     : static_cast<int>(std::floor(mE + slack)) + 1;
            if (majorX && w.bRowEnds)
            {
              // The run lies along a row: its last pixel is all an
              // outline needs besides the one just written.
              if ((last - target) * dir > 0)
              {
                emit(last, nm);
                curMajor = last;
              }
            }
            else
            {
              for (int k = target + dir; (last - k) * dir >= 0; k += dir)
              {
                emit(k, nm);
                curMajor = k;
              }
            }
          }
        }
      }
    }
    t0 = t1;
  }
  w.FillTo(RoundPixel(Eval(seg.x, 1.0)), RoundPixel(Eval(seg.y, 1.0)));
  return true;
}

void CPathRaster::StepSegment(const SPLINESEG& seg, PointWriter& w, bool quick)
{
  const int start = w.n;
  if (quick && StepSegmentQuick(seg, w))
    return;
  w.n = start;
  StepSegmentExact(seg, w);
}

int CPathRaster::RasterizeSplineSegments(const DPOINT* ctrl, int m, POINT* out, int cap, SplineStartFn start,
                                         SplineCoeffFn coeffs)
{
  const int r = StepSplineSegments(ctrl, m, out, cap, start, coeffs);
  if (r == TR_SUCCESS)
    m_rcBounds = PointBounds(static_cast<const POINT*>(m_pOut), m_nOut);
  return r;
}

int CPathRaster::StepSplineSegments(const DPOINT* ctrl, int m, POINT* out, int cap, SplineStartFn start,
                                    SplineCoeffFn coeffs, bool rowEnds)
{
  out = PickBuffer(out, cap);
  m_pOut = out;
  if (m < 4)
    return m_nResult = TR_DEGENERATE;
  PointWriter w{out, cap};
  w.bRowEnds = rowEnds;
  try
  {
    const POINT p0 = start(ctrl);
    w.Emit(p0.x, p0.y);
    const DPOINT* window = ctrl;
    for (int i = 0; i < m - 3; ++i)
    {
      SPLINESEG seg;
      coeffs(window, seg);
      StepSegment(seg, w, !m_bFullSearch);
    }
  }
  catch (TranslateResult r)
  {
    return m_nResult = r;
  }
  SetPointResult(out, w.n);
  return m_nResult = TR_SUCCESS;
}

int CPathRaster::EstimateBSplinePixels(const DPOINT* ctrl, int m)
{
  if (m < 4)
    return 0;
  POINT prev = BSplineStartPoint(ctrl);
  long long count = 1;
  const DPOINT* window = ctrl;
  for (int i = 0; i < m - 3; ++i)
  {
    SPLINESEG seg;
    BSplineSegmentCoeffs(window, seg);
    double br[5];
    const int nb = SegmentBreaks(seg, br);
    for (int j = 0; j < nb; ++j)
    {
      const POINT p = {RoundPixel(Eval(seg.x, br[j])), RoundPixel(Eval(seg.y, br[j]))};
      count += std::max(std::llabs(static_cast<long long>(p.x) - prev.x),
                        std::llabs(static_cast<long long>(p.y) - prev.y));
      prev = p;
    }
  }
  return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
}
