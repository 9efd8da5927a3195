// Sampled curves and what is built on them: thick strokes with round or
// square caps, strokes whose width follows a profile, curves moved sideways,
// and the pen-tip dot of a single click.
#include "imaging/PathRaster.h"

#include "imaging/DotShapes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kTiny = 1e-11;
// The thick outline's own buffers: items at first, and at most.
constexpr std::size_t kThickFirstItems = 1 << 14;
constexpr std::size_t kThickMaxItems = 1 << 24;

// The thick outline's buffers, kept per thread from one outline to the
// next: a live figure builds an outline at every change of a control point,
// and clearing fresh buffers of the first size (most of a megabyte) took
// about as long as filling the stroke. Every item read is written first by
// the same call, so what an earlier outline left there is never seen. A
// buffer that grew past a few megabytes is given back.
struct THICKSCRATCH
{
  std::vector<PATHSAMPLE> samples;
  std::vector<POINT> outline;
};

// Gives the buffers back on the way out of an outline that grew them large.
struct THICKSCRATCHTRIM
{
  THICKSCRATCH& scratch;
  ~THICKSCRATCHTRIM()
  {
    constexpr std::size_t kKeepBytes = std::size_t{4} << 20;
    if (scratch.samples.capacity() * sizeof(PATHSAMPLE) > kKeepBytes)
      std::vector<PATHSAMPLE>().swap(scratch.samples);
    if (scratch.outline.capacity() * sizeof(POINT) > kKeepBytes)
      std::vector<POINT>().swap(scratch.outline);
  }
};

PATHSAMPLE EvalSample(const SPLINESEG& s, double t)
{
  PATHSAMPLE p;
  p.x = s.x[0] + t * (s.x[1] + t * (s.x[2] + t * s.x[3]));
  p.y = s.y[0] + t * (s.y[1] + t * (s.y[2] + t * s.y[3]));
  p.dx = s.x[1] + t * (2.0 * s.x[2] + t * 3.0 * s.x[3]);
  p.dy = s.y[1] + t * (2.0 * s.y[2] + t * 3.0 * s.y[3]);
  p.s = 0.0;
  p.t = t;
  return p;
}

// One side of the turn test: tau of the tangent against the chord, or false
// when the pair fails outright.
bool TurnSide(double d, double c, double limit, double* tau)
{
  if (d >= kTiny)
  {
    *tau = c / d;
    return std::fabs(*tau) < limit;
  }
  *tau = 0.0;
  return std::fabs(c) <= kTiny;
}

bool TurnTestPasses(const PATHSAMPLE& a, const PATHSAMPLE& b, double limit)
{
  const double Dx = b.x - a.x, Dy = b.y - a.y;
  double t1, t2;
  if (!TurnSide(a.dx * Dx + a.dy * Dy, a.dx * Dy - a.dy * Dx, limit, &t1))
    return false;
  if (!TurnSide(Dx * b.dx + Dy * b.dy, Dy * b.dx - Dx * b.dy, limit, &t2))
    return false;
  // Both ends turning the same way round the chord: an inflection between them.
  if ((t1 > kTiny && t2 > kTiny) || (t1 < -kTiny && t2 < -kTiny))
    return false;
  return true;
}

} // namespace

int CPathRaster::FlattenBSpline(const DPOINT* ctrl, int m, PATHSAMPLE* out, int cap, int steps)
{
  return FlattenSpline(ctrl, m, BSplineSegmentCoeffs, out, cap, steps);
}

int CPathRaster::FlattenSpline(const DPOINT* ctrl, int m, SplineCoeffFn coeffs, PATHSAMPLE* out, int cap,
                               int steps)
{
  out = PickBuffer(out, cap);
  m_pOut = out;
  if (m < 4)
    return m_nResult = TR_DEGENERATE;
  if (steps < 1)
    steps = 1;
  const double limit = std::tan(M_PI / (10.0 * steps));
  const int nominal = 4 * steps;
  int n = 0;
  try
  {
    auto emit = [&](const PATHSAMPLE& s) {
      if (n >= cap)
        throw TR_BUFFER_FULL;
      out[n++] = s;
    };
    const DPOINT* window = ctrl;
    SPLINESEG seg;
    for (int i = 0; i < m - 3; ++i)
    {
      coeffs(window, seg);
      if (i == 0)
        emit(EvalSample(seg, 0.0));
      else
        out[n - 1].t = 0.0; // the joint is the next segment's t = 0
      PATHSAMPLE a = out[n - 1];
      for (int j = 1; j <= nominal; ++j)
      {
        // Depth-first bisection: a failing pair gets its midpoint tested
        // first. Halving stops at the depth where the interval is below the
        // resolution of a double; such a sample is taken as it is.
        double pending[64];
        int depth = 0;
        pending[depth++] = static_cast<double>(j) / nominal;
        while (depth > 0)
        {
          const double tb = pending[depth - 1];
          PATHSAMPLE b = EvalSample(seg, tb);
          if (depth < 64 && !TurnTestPasses(a, b, limit))
          {
            pending[depth++] = (a.t + tb) / 2.0;
            continue;
          }
          b.s = a.s + std::hypot(b.x - a.x, b.y - a.y);
          emit(b);
          a = b;
          --depth;
        }
      }
    }
  }
  catch (TranslateResult r)
  {
    return m_nResult = r;
  }
  m_nOut = n;
  m_pOutEnd = out + n;
  return m_nResult = TR_SUCCESS;
}

void CPathRaster::ApplyProfileAlongPath(PATHSAMPLE* samples, int n, const DPOINT* profile, int k)
{
  if (n < 1)
    return;
  // The samples stay the object's output.
  void* const pOut = m_pOut;
  void* const pOutEnd = m_pOutEnd;
  const int nOut = m_nOut;
  std::vector<DPOINT> ctrl;
  const int r = SolveWorking(profile, k, ctrl, FALSE);
  m_pOut = pOut;
  m_pOutEnd = pOutEnd;
  m_nOut = nOut;
  if (r != TR_SUCCESS)
    throw static_cast<TranslateResult>(r);
  const int m = static_cast<int>(ctrl.size());
  const double length = samples[n - 1].s;
  const double scale = length > 0.0 ? profile[k - 1].x / length : 0.0;
  samples[0].t = profile[0].y;
  samples[n - 1].t = profile[k - 1].y;
  const DPOINT* window = ctrl.data();
  const int nSeg = m - 3;
  int iSeg = 0;
  SPLINESEG seg;
  BSplineSegmentCoeffs(window, seg);
  for (int i = 1; i < n - 1; ++i)
  {
    const double d = scale * samples[i].s;
    while (iSeg < nSeg - 1 && d > seg.x[0] + seg.x[1] + seg.x[2] + seg.x[3])
    {
      BSplineSegmentCoeffs(window, seg);
      ++iSeg;
    }
    const double u = SolveCubicInUnit(seg.x[0] - d, seg.x[1], seg.x[2], seg.x[3]);
    samples[i].t = seg.y[0] + u * (seg.y[1] + u * (seg.y[2] + u * seg.y[3]));
  }
}

double SolveCubicInUnit(double c0, double c1, double c2, double c3)
{
  auto inUnit = [](double u) { return u >= 0.0 && u <= 1.0; };
  if (std::fabs(c3) <= kTiny)
  {
    if (std::fabs(c2) > kTiny)
    {
      const double h = c1 / 2.0;
      const double disc = h * h - c2 * c0;
      if (disc >= 0.0)
      {
        const double e = -h - (h >= 0.0 ? 1.0 : -1.0) * std::sqrt(disc);
        const double r1 = e / c2, r2 = c0 / e;
        if (inUnit(r1))
          return r1;
        if (inUnit(r2))
          return r2;
      }
      else if (disc >= -kTiny)
      {
        const double r = -h / c2;
        if (inUnit(r))
          return r;
      }
      return 0.5;
    }
    if (std::fabs(c1) > kTiny)
    {
      const double r = -c0 / c1;
      return inUnit(r) ? r : 0.5;
    }
    return 0.5;
  }
  // Depressed form z^3 + p z + q = 0 with u = z - a/3.
  const double a = c2 / c3, b = c1 / c3, c = c0 / c3;
  const double p = b - a * a / 3.0;
  const double q = 2.0 * a * a * a / 27.0 - a * b / 3.0 + c;
  const double D = q * q / 4.0 + p * p * p / 27.0;
  double roots[3];
  int n = 0;
  if (D > kTiny)
  {
    const double sd = std::sqrt(D);
    roots[n++] = std::cbrt(-q / 2.0 + sd) + std::cbrt(-q / 2.0 - sd);
  }
  else if (D >= -kTiny)
  {
    const double u = std::cbrt(-q / 2.0);
    roots[n++] = 2.0 * u;
    roots[n++] = -u;
  }
  else
  {
    const double r = 2.0 * std::sqrt(-p / 3.0);
    const double arg = std::clamp(3.0 * q / (p * r), -1.0, 1.0);
    const double phi = std::acos(arg) / 3.0;
    for (int k = 0; k < 3; ++k)
      roots[n++] = r * std::cos(phi - 2.0 * M_PI * k / 3.0);
  }
  double nearest0 = INFINITY, nearest1 = INFINITY;
  for (int i = 0; i < n; ++i)
  {
    const double u = roots[i] - a / 3.0;
    if (inUnit(u))
      return u;
    nearest0 = std::min(nearest0, std::fabs(u));
    nearest1 = std::min(nearest1, std::fabs(u - 1.0));
  }
  return nearest1 < nearest0 ? 1.0 : 0.0;
}

void CPathRaster::RoundCapPoints(DPOINT* pts9)
{
  const DPOINT A = pts9[0], B = pts9[8];
  const DPOINT M = {(A.x + B.x) / 2.0, (A.y + B.y) / 2.0};
  const double r = std::hypot(A.x - B.x, A.y - B.y) / 2.0;
  const double phi = std::atan2(A.y - B.y, A.x - B.x);
  for (int i = 1; i <= 7; ++i)
    pts9[i] = {M.x + r * std::cos(phi + i * M_PI / 8.0), M.y + r * std::sin(phi + i * M_PI / 8.0)};
}

void CPathRaster::FlatCapPoints(DPOINT* pts3)
{
  pts3[1] = {(pts3[0].x + pts3[2].x) / 2.0, (pts3[0].y + pts3[2].y) / 2.0};
}

int CPathRaster::RasterizeThickOpenCurve(const DPOINT* pts, int n, double width, BOOL closed, SCANRUN* out,
                                         int cap)
{
  return ThickOutline(pts, n, width, closed, CAP_ROUND, nullptr, 0, out, cap);
}

int CPathRaster::RasterizeThickCurveSquareCaps(const DPOINT* pts, int n, double width, BOOL closed,
                                               SCANRUN* out, int cap)
{
  return ThickOutline(pts, n, width, closed, CAP_SQUARE, nullptr, 0, out, cap);
}

int CPathRaster::RasterizeVariableWidthStroke(const DPOINT* pts, int n, const DPOINT* profile, int k,
                                              SCANRUN* out, int cap)
{
  return ThickOutline(pts, n, 0.0, FALSE, CAP_STRAIGHT, profile, k, out, cap);
}

// The outline of a thick curve: the samples moved out to both sides, joined
// by the caps, built in buffers of its own and filled through OutlineToSpans.
int CPathRaster::ThickOutline(const DPOINT* pts, int n, double width, BOOL closed, CapStyle caps,
                              const DPOINT* profile, int k, SCANRUN* out, int cap)
{
  try
  {
    std::vector<DPOINT> ctrl;
    int r = SolveWorking(pts, n, ctrl, closed);
    if (r != TR_SUCCESS)
      return r;
    // The samples and the outline go to this thread's buffers, grown until
    // they fit: no shared buffer is needed, and none is overwritten.
    thread_local THICKSCRATCH scratch;
    const THICKSCRATCHTRIM trim{scratch};
    std::vector<PATHSAMPLE>& sampleBuf = scratch.samples;
    if (sampleBuf.size() < kThickFirstItems)
      sampleBuf.resize(kThickFirstItems);
    for (;;)
    {
      r = FlattenBSpline(ctrl.data(), static_cast<int>(ctrl.size()), sampleBuf.data(),
                         static_cast<int>(sampleBuf.size()), 1);
      if (r != TR_BUFFER_FULL || sampleBuf.size() >= kThickMaxItems)
        break;
      sampleBuf.resize(sampleBuf.size() * 2);
    }
    if (r != TR_SUCCESS)
      return m_nResult = r;
    PATHSAMPLE* samples = sampleBuf.data();
    const int ns = m_nOut;
    if (profile)
      ApplyProfileAlongPath(samples, ns, profile, k);

    std::vector<DPOINT> left, right;
    left.reserve(static_cast<std::size_t>(ns));
    right.reserve(static_cast<std::size_t>(ns));
    for (int i = 0; i < ns; ++i)
    {
      const PATHSAMPLE& s = samples[i];
      const double len2 = s.dx * s.dx + s.dy * s.dy;
      if (!(len2 > 0.0))
        continue; // a cusp has no normal; its neighbours carry the outline
      const double half = profile ? s.t : width / 2.0;
      const double l = std::sqrt(half * half / len2);
      left.push_back({s.x + s.dy * l, s.y - s.dx * l});
      right.push_back({s.x - s.dy * l, s.y + s.dx * l});
    }
    if (left.size() < 2)
      return m_nResult = TR_DEGENERATE;
    std::reverse(right.begin(), right.end());

    std::vector<POINT>& outlineBuf = scratch.outline;
    if (outlineBuf.size() < kThickFirstItems)
      outlineBuf.resize(kThickFirstItems);
    POINT* buf = nullptr;
    int bufCap = 0;
    int total = 0;
    // Each piece starts on the last point already written.
    auto piece = [&](auto&& draw) {
      const int at = total > 0 ? total - 1 : 0;
      if (bufCap - at < 1)
        throw TR_BUFFER_FULL;
      const int rr = draw(buf + at, bufCap - at);
      if (rr != TR_SUCCESS)
        throw static_cast<TranslateResult>(rr);
      total = at + m_nOut;
    };
    auto drawCap = [&](const DPOINT& a, const DPOINT& b) {
      piece([&](POINT* o, int c) {
        if (caps == CAP_STRAIGHT)
        {
          const DPOINT e[2] = {a, b};
          return RasterizePolylineF(e, 2, o, c);
        }
        if (caps == CAP_SQUARE)
        {
          DPOINT e[3] = {a, {}, b};
          FlatCapPoints(e);
          return RasterizeOpenThrough(e, 3, o, c, false);
        }
        DPOINT e[9] = {a};
        e[8] = b;
        RoundCapPoints(e);
        return RasterizeOpenThrough(e, 9, o, c, false);
      });
    };
    const int nl = static_cast<int>(left.size());
    for (;;)
    {
      buf = outlineBuf.data();
      bufCap = static_cast<int>(outlineBuf.size());
      total = 0;
      try
      {
        piece([&](POINT* o, int c) { return RasterizeOpenThrough(left.data(), nl, o, c, false); });
        drawCap(left.back(), right.front());
        piece([&](POINT* o, int c) { return RasterizeOpenThrough(right.data(), nl, o, c, false); });
        drawCap(right.back(), left.front());
        break;
      }
      catch (TranslateResult full)
      {
        if (full != TR_BUFFER_FULL || outlineBuf.size() >= kThickMaxItems)
          throw;
        outlineBuf.resize(outlineBuf.size() * 2);
      }
    }
    // The last point closes onto the first.
    return OutlineToSpans(buf, total - 1, out, cap);
  }
  catch (TranslateResult r)
  {
    return m_nResult = r;
  }
  catch (...)
  {
    return m_nResult = TR_BUFFER_FULL;
  }
}

int CPathRaster::DotSpans(int x, int y, int size, BOOL squareTip, SCANRUN* out, int cap)
{
  out = PickBuffer(out, cap);
  m_pOut = out;
  if (size < 0)
    size = 0;
  if (size > cap)
    return m_nResult = TR_BUFFER_FULL;
  const int x0 = x - size / 2, y0 = y - size / 2;
  const DotRow* fixed = squareTip ? nullptr : GetFixedRoundDot(size);
  for (int i = 0; i < size; ++i)
  {
    DotRow row = {0, size};
    if (!squareTip)
      row = fixed ? fixed[i] : ComputedRoundDotRow(size, i);
    out[i] = {y0 + i, x0 + row.nOffset, x0 + row.nOffset + row.nWidth};
  }
  m_rcBounds = {x0, y0, x0 + size, y0 + size};
  m_nOut = size;
  m_pOutEnd = out + size;
  return m_nResult = TR_SUCCESS;
}

int CPathRaster::RasterizeCurve(const POINT* pts, int n, double width, BOOL squareTip, BOOL closed, SCANRUN* out,
                                int cap)
{
  if (n <= 0)
    return m_nResult = TR_DEGENERATE;
  try
  {
    std::vector<DPOINT> d;
    d.reserve(static_cast<std::size_t>(std::max(n, 3)));
    for (int i = 0; i < n; ++i)
      if (i == 0 || pts[i].x != pts[i - 1].x || pts[i].y != pts[i - 1].y)
        d.push_back({static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)});
    int m = static_cast<int>(d.size());
    if (m >= 2)
    {
      if (width > 10.0)
      {
        return squareTip ? RasterizeThickCurveSquareCaps(d.data(), m, width - 1.0, closed, out, cap)
                         : RasterizeThickOpenCurve(d.data(), m, width - 1.0, closed, out, cap);
      }
      // The centre line goes into the caller's span buffer as POINTs; cap
      // spans of 12 bytes hold at least cap points.
      const int r = RasterizeThroughPointsF(d.data(), &m, closed, reinterpret_cast<POINT*>(out), cap);
      return m_nResult = r == TR_SUCCESS ? TR_THIN_LINE : r;
    }
    // A single click: the pen-tip dot. Sizes beyond any span buffer fail as
    // a full buffer.
    const int size = width >= static_cast<double>(INT_MAX) ? INT_MAX : width > 0.0 ? static_cast<int>(width) : 0;
    return DotSpans(pts[0].x, pts[0].y, size, squareTip, out, cap);
  }
  catch (...)
  {
    return m_nResult = TR_BUFFER_FULL;
  }
}

int CPathRaster::RasterizeOffsetCurve(const POINT* pts, int n, double distance, int, int)
{
  if (n < 2)
    return m_nResult = TR_DEGENERATE;
  try
  {
    std::vector<DPOINT> d;
    d.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i)
      d.push_back({static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)});
    if (n == 2)
      d.insert(d.begin() + 1, {(d[0].x + d[1].x) / 2.0, (d[0].y + d[1].y) / 2.0});
    if (d.size() == 3 && d[2].x == d[0].x && d[2].y == d[0].y)
    {
      d[2].x += 1.0;
      d[2].y += 1.0;
    }
    return RasterizeOffsetCurveF(d.data(), static_cast<int>(d.size()), distance, FALSE);
  }
  catch (...)
  {
    return m_nResult = TR_BUFFER_FULL;
  }
}

int CPathRaster::RasterizeOffsetCurveF(const DPOINT* pts, int n, double distance, BOOL closed)
{
  try
  {
    std::vector<DPOINT> ctrl;
    int r = SolveWorking(pts, n, ctrl, closed);
    if (r != TR_SUCCESS)
      return r;
    r = FlattenBSpline(ctrl.data(), static_cast<int>(ctrl.size()), nullptr, 0, 1);
    if (r != TR_SUCCESS)
      return m_nResult = r;
    const PATHSAMPLE* samples = static_cast<const PATHSAMPLE*>(m_pOut);
    const int ns = m_nOut;
    // The moved samples leave the default buffer before the rasterizer
    // writes its points there.
    std::vector<DPOINT> moved;
    moved.reserve(static_cast<std::size_t>(ns));
    const double side = distance >= 0.0 ? 1.0 : -1.0;
    for (int i = 0; i < ns; ++i)
    {
      const PATHSAMPLE& s = samples[i];
      const double len = std::hypot(s.dx, s.dy);
      if (!(len > 0.0))
        continue;
      const double l = std::fabs(distance) / len;
      moved.push_back({s.x + side * s.dy * l, s.y - side * s.dx * l});
    }
    return RasterizeOpenThrough(moved.data(), static_cast<int>(moved.size()), nullptr, 0);
  }
  catch (TranslateResult r)
  {
    return m_nResult = r;
  }
  catch (...)
  {
    return m_nResult = TR_BUFFER_FULL;
  }
}
