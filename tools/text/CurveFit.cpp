// Curve fitting: tangents from local parabola fits, corner classification,
// segment ends and control points, the tolerance test and straight pieces.
#include "tools/text/CurveFit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kEqual = 1e-11;
constexpr int kChunk = 16;
constexpr int kMinStretch = 8;
constexpr int kMaxStretch = 40;
constexpr int kKeepPartial = 1000;

double ClampSlope(double s)
{
  return std::clamp(s, -VEC_SLOPE_LIMIT, VEC_SLOPE_LIMIT);
}

int Tail(const OUTLINECTX* ctx)
{
  return ctx->count - 1;
}

double DistanceToLine(FITPOINT a, FITPOINT b, FITPOINT p)
{
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (len < kEqual)
    return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Distance to the segment a-b (not its line): a point beyond an end is as
// far as that end.
double DistanceToSegment(FITPOINT a, FITPOINT b, FITPOINT p)
{
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 < kEqual ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Every ring point strictly between a and b lies closer than tol to the
// line through them.
bool WithinBand(const OUTLINECTX* ctx, int a, int b, double tol)
{
  const FITPOINT pa = RingAt(ctx, a), pb = RingAt(ctx, b);
  for (int i = std::min(a, b) + 1; i < std::max(a, b); ++i)
    if (DistanceToLine(pa, pb, RingAt(ctx, i)) >= tol)
      return false;
  return true;
}

// Grows a stretch from p in steps of halving chunks while the band holds.
int GrowStretch(const OUTLINECTX* ctx, int p, int sign, double tol, bool limit15)
{
  const int last = sign > 0 ? Tail(ctx) : 0;
  int end = p, chunk = kChunk;
  while (end != last)
  {
    const int cand = sign > 0 ? std::min(end + chunk, last) : std::max(end - chunk, last);
    if (WithinBand(ctx, p, cand, tol))
    {
      end = cand;
      if (chunk != kChunk)
        chunk /= 2;
    }
    else
      chunk /= 2;
    if (chunk < 2 || (limit15 && std::abs(end - p) > 15))
      break;
  }
  return end;
}

// A line's slope from a to b; false when they coincide.
bool ChordSlope(FITPOINT a, FITPOINT b, double* slope)
{
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (std::fabs(dx) < kEqual && std::fabs(dy) < kEqual)
    return false;
  *slope = std::fabs(dx) < kEqual ? VEC_SLOPE_LIMIT : ClampSlope(dy / dx);
  return true;
}

// The least-squares parabola v = a + b u + c u² of the points from..to in
// the frame of slope with its origin at o; false when a residual exceeds
// tol or the system cannot be solved.
bool FitParabola(const OUTLINECTX* ctx, int from, int to, FITPOINT o, double slope, double tol, double coef[3])
{
  const double cs = 1 / std::sqrt(slope * slope + 1), sn = slope * cs;
  double s[5] = {}, r[3] = {};
  for (int i = from; i <= to; ++i)
  {
    const FITPOINT p = RingAt(ctx, i);
    const double u = (p.x - o.x) * cs + (p.y - o.y) * sn, v = -(p.x - o.x) * sn + (p.y - o.y) * cs;
    double up = 1;
    for (int k = 0; k < 5; ++k)
    {
      s[k] += up;
      if (k < 3)
        r[k] += up * v;
      up *= u;
    }
  }
  const double packed[6] = {s[0], s[1], s[2], s[2], s[3], s[4]};
  if (SolveSymmetric(packed, r, coef) < 3)
    return false;
  for (int i = from; i <= to; ++i)
  {
    const FITPOINT p = RingAt(ctx, i);
    const double u = (p.x - o.x) * cs + (p.y - o.y) * sn, v = -(p.x - o.x) * sn + (p.y - o.y) * cs;
    if (std::fabs(v - (coef[0] + coef[1] * u + coef[2] * u * u)) > tol)
      return false;
  }
  return true;
}

// The slope turned by the fitted slope B of the rotated frame.
double TurnSlope(double slope, double b)
{
  const double den = 1 - b * slope, num = b + slope;
  if (std::fabs(den) < kEqual)
    return (num >= 0) == (den >= 0) ? VEC_SLOPE_LIMIT : -VEC_SLOPE_LIMIT;
  return ClampSlope(num / den);
}

bool EstimateTangent(const OUTLINECTX* ctx, int p, int sign, int* end, double* slope)
{
  const int room = sign < 0 ? p : Tail(ctx) - p;
  if (room < 4)
    return false;
  int n = 0;
  int q = sign < 0 ? FindFitSpanBackward(ctx, p, &n) : FindFitSpanForward(ctx, p, &n);
  const int limit = sign < 0 ? 0 : Tail(ctx);
  auto clampLen = [&](int len) { return sign < 0 ? std::max(limit, p - len) : std::min(limit, p + len); };
  if (std::abs(q - p) < kMinStretch)
    q = clampLen(kMinStretch);
  if (std::abs(q - p) > kMaxStretch)
    q = clampLen(kMaxStretch);
  const FITPOINT pp = RingAt(ctx, p);
  double m = 0;
  if (!ChordSlope(pp, RingAt(ctx, q), &m))
    return false;
  for (;;)
  {
    double coef[3];
    if (!FitParabola(ctx, std::min(p, q), std::max(p, q), pp, m, ctx->directionDifference, coef))
      break;
    // The origin is P: the fitted slope at P is b.
    const double b = ClampSlope(coef[1]);
    m = TurnSlope(m, b);
    if (std::fabs(b) < 1e-5 || std::abs(q - p) > kMaxStretch - 1)
      break;
    const int further = sign < 0 ? FindFitSpanBackward(ctx, q, &n) : FindFitSpanForward(ctx, q, &n);
    if (further == q)
      break;
    q = std::abs(further - p) > kMaxStretch ? clampLen(kMaxStretch) : further;
  }
  *end = q;
  *slope = m;
  return true;
}

FITPOINT Direction(double slope)
{
  const double cs = 1 / std::sqrt(slope * slope + 1);
  return {cs, slope * cs};
}

// The control point: where the line through s with slope ms meets the line
// through e with slope me; the midpoint for parallel lines.
FITPOINT ControlPoint(FITPOINT s, double ms, FITPOINT e, double me)
{
  const FITPOINT d1 = Direction(ms), d2 = Direction(me);
  const double den = d1.x * d2.y - d1.y * d2.x;
  if (std::fabs(den) < kEqual)
    return {(s.x + e.x) / 2, (s.y + e.y) / 2};
  const double t = ((e.x - s.x) * d2.y - (e.y - s.y) * d2.x) / den;
  return {s.x + t * d1.x, s.y + t * d1.y};
}

double Dist2(FITPOINT a, FITPOINT b)
{
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

void RingReset(OUTLINECTX* ctx)
{
  ctx->head = 0;
  ctx->count = 0;
  ctx->tail = -1;
}

void RingPush(OUTLINECTX* ctx, int x, int y)
{
  if (ctx->ring.size() < VEC_RING_POINTS)
    ctx->ring.resize(VEC_RING_POINTS);
  const int at = (ctx->head + ctx->count) % VEC_RING_POINTS;
  ctx->ring[static_cast<std::size_t>(at)] = {x, y};
  ctx->tail = at;
  ++ctx->count;
}

FITPOINT RingAt(const OUTLINECTX* ctx, int pos)
{
  const OUTLINEPOINT p = ctx->ring[static_cast<std::size_t>((ctx->head + pos) % VEC_RING_POINTS)];
  return {double(p.x), double(p.y)};
}

int SolveSymmetric(const double a[6], const double b[3], double x[3])
{
  // Square-root-free LDLᵀ of [a0 a1 a2; a1 a3 a4; a2 a4 a5].
  const double scale = std::max({std::fabs(a[0]), std::fabs(a[3]), std::fabs(a[5]), 1e-300});
  const double tiny = scale * 1e-13;
  const double d0 = a[0];
  if (std::fabs(d0) <= tiny)
    return 0;
  const double l10 = a[1] / d0, l20 = a[2] / d0;
  const double d1 = a[3] - l10 * a[1];
  if (std::fabs(d1) <= tiny)
    return 1;
  const double l21 = (a[4] - l20 * a[1]) / d1;
  const double d2 = a[5] - l20 * a[2] - l21 * l21 * d1;
  if (std::fabs(d2) <= tiny)
    return 2;
  const double y0 = b[0], y1 = b[1] - l10 * y0, y2 = b[2] - l20 * y0 - l21 * y1;
  x[2] = y2 / d2;
  x[1] = y1 / d1 - l21 * x[2];
  x[0] = y0 / d0 - l10 * x[1] - l20 * x[2];
  return 3;
}

int FindFitSpanBackward(const OUTLINECTX* ctx, int p, int* n)
{
  const int q = GrowStretch(ctx, p, -1, ctx->difference, true);
  *n = p - q;
  return q;
}

int FindFitSpanForward(const OUTLINECTX* ctx, int p, int* n)
{
  const int q = GrowStretch(ctx, p, 1, ctx->difference, true);
  *n = q - p;
  return q;
}

int FindStraightRunForward(const OUTLINECTX* ctx, int p)
{
  return GrowStretch(ctx, p, 1, ctx->straightTolerance, false);
}

int FindFarthestFromChord(const OUTLINECTX* ctx, int a, int b)
{
  const FITPOINT pa = RingAt(ctx, a), pb = RingAt(ctx, b);
  int best = -1;
  double far = -1;
  for (int i = a + 1; i < b; ++i)
  {
    const double d = DistanceToLine(pa, pb, RingAt(ctx, i));
    if (d > far)
      far = d, best = i;
  }
  return best;
}

int FindCornerBetween(const OUTLINECTX* ctx, int a, int b)
{
  const int x = FindFarthestFromChord(ctx, a, b);
  if (x < 0 || x - a <= 2 || b - x <= 2)
    return x;
  const int c = std::min({x - a, b - x, 15});
  const int y = FindFarthestFromChord(ctx, x - c, x + c);
  return y < 0 ? x : y;
}

int NextBreakPoint(const OUTLINECTX* ctx, int p)
{
  if (p >= Tail(ctx))
    return -1;
  const int r = FindStraightRunForward(ctx, p);
  if (r != Tail(ctx))
  {
    const int x = FindCornerBetween(ctx, p, FindStraightRunForward(ctx, r));
    if (x > p)
      return x;
  }
  if (r - p > 8)
  {
    const int x = FindCornerBetween(ctx, p, r);
    if (x > p && (x - p <= 3 || r - x <= 3))
      return x;
  }
  return r;
}

bool EstimateTangentBackward(const OUTLINECTX* ctx, int p, int* end, double* slope)
{
  return EstimateTangent(ctx, p, -1, end, slope);
}

bool EstimateTangentForward(const OUTLINECTX* ctx, int p, int* end, double* slope)
{
  return EstimateTangent(ctx, p, 1, end, slope);
}

int ClassifyVertex(const OUTLINECTX* ctx, int p, double* backward, double* forward)
{
  int r = 0, s = 0;
  const bool hasBack = EstimateTangentBackward(ctx, p, &r, backward);
  const bool hasFwd = EstimateTangentForward(ctx, p, &s, forward);
  if (!hasBack || !hasFwd)
    return hasFwd ? 1 : hasBack ? 2 : 0;
  const double m1 = *backward, m2 = *forward;
  double k = VEC_SLOPE_LIMIT;
  if (std::fabs(m1 - m2) >= kEqual)
    k = std::min(std::fabs(m1 * m2 + 1) / std::fabs(m1 - m2), VEC_SLOPE_LIMIT);
  const FITPOINT pp = RingAt(ctx, p), pr = RingAt(ctx, r), ps = RingAt(ctx, s);
  // An acute angle R P S: the outline turns back sharply there.
  if (Dist2(pp, pr) + Dist2(pp, ps) > Dist2(pr, ps))
    k = -k;
  return ctx->cornerThreshold <= k ? 7 : 3;
}

double SmoothSlope(const OUTLINECTX* ctx, int p, double backward, double forward)
{
  // Both tangents oriented along the outline, then added.
  const FITPOINT pp = RingAt(ctx, p);
  const FITPOINT before = RingAt(ctx, std::max(0, p - 4)), after = RingAt(ctx, std::min(Tail(ctx), p + 4));
  FITPOINT a = Direction(backward), b = Direction(forward);
  if (a.x * (pp.x - before.x) + a.y * (pp.y - before.y) < 0)
    a = {-a.x, -a.y};
  if (b.x * (after.x - pp.x) + b.y * (after.y - pp.y) < 0)
    b = {-b.x, -b.y};
  const double sx = a.x + b.x, sy = a.y + b.y;
  if (std::fabs(sx) < kEqual)
    return std::fabs(sy) < kEqual ? backward : VEC_SLOPE_LIMIT;
  return ClampSlope(sy / sx);
}

int EstimateSmoothPoint(const OUTLINECTX* ctx, int p, FITPOINT* pos, double* slope)
{
  const int tail = Tail(ctx);
  int n = 0;
  int b = FindFitSpanBackward(ctx, p, &n), f = FindFitSpanForward(ctx, p, &n);
  for (int side : {4, 8})
    if (f - b < kMinStretch)
      b = std::max(0, p - side), f = std::min(tail, p + side);
  if (f - b < kMinStretch)
    return 0;
  b = std::max(b, p - kMaxStretch);
  f = std::min(f, p + kMaxStretch);
  bool growB = b > 0 && p - b < kMaxStretch, growF = f < tail && f - p < kMaxStretch;
  const FITPOINT pp = RingAt(ctx, p);
  double m = -1;
  ChordSlope(RingAt(ctx, b), RingAt(ctx, f), &m);
  *pos = pp;
  *slope = m;
  int lastB = b, lastF = f;
  for (bool first = true;; first = false)
  {
    double coef[3];
    if (!FitParabola(ctx, b, f, pp, m, ctx->directionDifference, coef))
    {
      if (first)
        return 1;
      // Undo the growth that broke the fit; that side grows no more.
      if (b != lastB)
        b = lastB, growB = false;
      else
        f = lastF, growF = false;
      if (!growB && !growF)
        return 1;
    }
    else
    {
      const double bb = ClampSlope(coef[1]);
      const double cs = 1 / std::sqrt(m * m + 1), sn = m * cs;
      // The fitted position of P (u = 0) turned back into the layer.
      *pos = {pp.x - coef[0] * sn, pp.y + coef[0] * cs};
      m = TurnSlope(m, bb);
      *slope = m;
      const int nb = p - b, nf = f - p;
      const int counted = (growF ? std::min(nb, 20) : nb) + (growB ? std::min(nf, 20) : nf);
      if (std::fabs(bb) < 1e-5 || (!growB && !growF) || counted > kMaxStretch - 1)
        return 1;
    }
    lastB = b, lastF = f;
    const bool backward = (growB && p - b < f - p) || !growF;
    if (backward)
    {
      const int nb2 = std::max(FindFitSpanBackward(ctx, b, &n), p - kMaxStretch);
      if (nb2 == b)
        growB = false;
      b = nb2;
      growB = growB && b > 0 && p - b < kMaxStretch;
    }
    else
    {
      const int nf2 = std::min(FindFitSpanForward(ctx, f, &n), p + kMaxStretch);
      if (nf2 == f)
        growF = false;
      f = nf2;
      growF = growF && f < tail && f - p < kMaxStretch;
    }
    if (b == lastB && f == lastF && !growB && !growF)
      return 1;
  }
}

bool SegmentFitsPoints(const OUTLINECTX* ctx, FITPOINT s, FITPOINT c, FITPOINT e, int from, int to)
{
  const double tol = ctx->difference;
  const double lx = e.x - s.x, ly = e.y - s.y, len = std::hypot(lx, ly);
  if (len < kEqual)
  {
    for (int i = from; i <= to; ++i)
      if (std::sqrt(Dist2(RingAt(ctx, i), s)) >= tol)
        return false;
    return true;
  }
  const double ux = lx / len, uy = ly / len;
  const double cu = (c.x - s.x) * ux + (c.y - s.y) * uy, cv = -(c.x - s.x) * uy + (c.y - s.y) * ux;
  // Along the chord the curve runs 2 cu t + (len - 2 cu) t², across it 2 cv t (1 - t).
  const double qa = len - 2 * cu, qb = 2 * cu;
  for (int i = from; i <= to; ++i)
  {
    const FITPOINT p = RingAt(ctx, i);
    if (std::sqrt(Dist2(p, s)) < tol || std::sqrt(Dist2(p, e)) < tol)
      continue;
    const double a = (p.x - s.x) * ux + (p.y - s.y) * uy, b = -(p.x - s.x) * uy + (p.y - s.y) * ux;
    double roots[2];
    int n = 0;
    if (std::fabs(qa) < kEqual)
    {
      if (std::fabs(qb) < kEqual)
        return false;
      roots[n++] = a / qb;
    }
    else
    {
      const double disc = qb * qb + 4 * qa * a;
      if (disc < 0)
        return false;
      roots[n++] = (-qb + std::sqrt(disc)) / (2 * qa);
      roots[n++] = (-qb - std::sqrt(disc)) / (2 * qa);
    }
    bool near = false;
    for (int k = 0; k < n && !near; ++k)
    {
      const double t = roots[k];
      near = t >= -1e-9 && t <= 1 + 1e-9 && std::fabs(2 * cv * t * (1 - t) - b) < tol;
    }
    if (!near)
      return false;
  }
  return true;
}

int CurveFileX(const OUTLINECTX* ctx, double x)
{
  return static_cast<int>(std::lround(std::clamp(ctx->sx * x - ctx->ox, -1e9, 1e9)));
}

int CurveFileY(const OUTLINECTX* ctx, double y)
{
  return static_cast<int>(std::lround(std::clamp(ctx->sy * y - ctx->oy, -1e9, 1e9)));
}

int WriteCurveSegment(OUTLINECTX* ctx, double sx, double sy, double cx, double cy, double ex, double ey)
{
  if (!ctx->startWritten)
  {
    const int start[2] = {CurveFileX(ctx, sx), CurveFileY(ctx, sy)};
    if (WriteVectorInts(ctx, start, 2) != 0)
      return -1;
    ctx->startWritten = true;
  }
  const int v[4] = {CurveFileX(ctx, cx), CurveFileY(ctx, cy), CurveFileX(ctx, ex), CurveFileY(ctx, ey)};
  return WriteVectorInts(ctx, v, 4);
}

namespace {

struct FITSTATE
{
  FITPOINT s;    // start of the next segment
  double m = 0;  // its slope
  bool hasM = false;
  int l = 0;     // its ring position
};

// The end of the outline at the tail: the stored closing point in closing
// mode, else the tail vertex.
FITPOINT TailEnd(const OUTLINECTX* ctx, bool closing)
{
  if (closing && (ctx->fitFlags & 2))
    return {ctx->closeX, ctx->closeY};
  return RingAt(ctx, Tail(ctx));
}

// Straight pieces from the current point, each as long as its points stay
// within 1 pixel of its chord, up to a point with a forward tangent, the
// tail, or (partial mode) the last 1000 points.
int EmitStraightPieces(OUTLINECTX* ctx, FITSTATE& st, bool closing)
{
  const int tail = Tail(ctx);
  while (st.l < tail)
  {
    auto fits = [&](int j) {
      const FITPOINT e = j == tail ? TailEnd(ctx, closing) : RingAt(ctx, j);
      for (int i = st.l + 1; i < j; ++i)
        if (DistanceToSegment(st.s, e, RingAt(ctx, i)) > 1.0)
          return false;
      return true;
    };
    int j = st.l + 1, step = 1;
    while (j + step <= tail && fits(j + step))
      j += step, step *= 2;
    while (step > 1)
    {
      step /= 2;
      if (j + step <= tail && fits(j + step))
        j += step;
    }
    const FITPOINT e = j == tail ? TailEnd(ctx, closing) : RingAt(ctx, j);
    if (WriteCurveSegment(ctx, st.s.x, st.s.y, (st.s.x + e.x) / 2, (st.s.y + e.y) / 2, e.x, e.y) != 0)
      return -1;
    st.s = e;
    st.l = j;
    int end = 0;
    st.hasM = j < tail && EstimateTangentForward(ctx, j, &end, &st.m);
    if (st.hasM || (!closing && tail - st.l <= kKeepPartial))
      break;
  }
  return 0;
}

} // namespace

int FitOutlineCurves(OUTLINECTX* ctx, int closing)
{
  const int tail = Tail(ctx);
  FITSTATE st;
  if (ctx->fitFlags & 1)
  {
    st.s = {ctx->startX, ctx->startY};
    st.m = ctx->startSlope;
    st.hasM = true;
    ctx->fitFlags &= ~1;
  }
  else
  {
    st.s = RingAt(ctx, 0);
    int end = 0;
    st.hasM = EstimateTangentForward(ctx, 0, &end, &st.m);
  }
  while (st.l < tail && (closing || tail - st.l > kKeepPartial))
  {
    if (!st.hasM)
    {
      if (EmitStraightPieces(ctx, st, closing != 0) != 0)
        return -1;
      continue;
    }
    int p = NextBreakPoint(ctx, st.l);
    if (p < 0)
      break;
    // A fitted segment that ends at a smooth point waits while a longer one
    // from the same start tries the next break point.
    struct PENDING
    {
      FITPOINT c, e;
      double m;
      int p;
    } pending{};
    bool hasPending = false, written = false;
    auto writeSegment = [&](FITPOINT c, FITPOINT e, int end, int cls, double me, double fwd) {
      if (WriteCurveSegment(ctx, st.s.x, st.s.y, c.x, c.y, e.x, e.y) != 0)
        return false;
      st.s = e;
      st.l = end;
      if (cls == 7)
        st.m = me, st.hasM = true;
      else if (cls == 3 && end < tail)
        st.m = fwd, st.hasM = true;
      else
        st.hasM = false;
      written = true;
      return true;
    };
    auto writePending = [&] { return writeSegment(pending.c, pending.e, pending.p, 7, pending.m, 0); };
    for (;;)
    {
      FITPOINT e = RingAt(ctx, p);
      double me = 0, back = 0, fwd = 0;
      int cls = 0;
      if (p == tail && closing && (ctx->fitFlags & 2))
      {
        e = {ctx->closeX, ctx->closeY};
        me = ctx->closeSlope;
        cls = 2;
      }
      else
      {
        cls = ClassifyVertex(ctx, p, &back, &fwd);
        me = back;
        if (cls == 7 && EstimateSmoothPoint(ctx, p, &e, &me) == 0)
          e = RingAt(ctx, p), me = SmoothSlope(ctx, p, back, fwd);
      }
      bool fits = false;
      FITPOINT c{};
      if (cls == 2 || cls == 3 || cls == 7)
      {
        c = ControlPoint(st.s, st.m, e, me);
        bool tryShorter = false;
        // A control point beyond a right angle makes a loop, not a curve.
        if (Dist2(st.s, c) + Dist2(e, c) > Dist2(st.s, e))
        {
          if (hasPending || p - st.l > 9)
            tryShorter = true;
          else
            c = {(st.s.x + e.x) / 2, (st.s.y + e.y) / 2};
        }
        fits = !tryShorter && SegmentFitsPoints(ctx, st.s, c, e, st.l, p);
      }
      if (!fits && hasPending)
      {
        if (!writePending())
          return -1;
        break;
      }
      if (fits)
      {
        const bool longer = cls == 7 && p < tail && (closing || tail - p >= 500);
        const int next = longer ? NextBreakPoint(ctx, p) : -1;
        if (next > p)
        {
          pending = {c, e, me, p};
          hasPending = true;
          p = next;
          continue;
        }
        if (!writeSegment(c, e, p, cls, me, fwd))
          return -1;
        break;
      }
      if (p - st.l > 9)
      {
        p -= 5;
        continue;
      }
      break;
    }
    if (!written)
      st.hasM = false;
  }
  if (!closing)
  {
    // Keep the rest for the next filling: the start and its slope are stored
    // and the segment's end becomes the head.
    ctx->startX = st.s.x, ctx->startY = st.s.y, ctx->startSlope = st.m;
    if (st.hasM)
      ctx->fitFlags |= 1;
    ctx->head = (ctx->head + st.l) % VEC_RING_POINTS;
    ctx->count -= st.l;
  }
  return 0;
}
