// Parallel paths for the parallel-line tool: every smooth piece of the user's
// path is sampled and moved sideways, pieces meet in limited miter joins, and
// loops where the parallel path runs into itself are cut out.
//
// All working data live in the one output buffer (capacity in 16-byte units):
//   [base, ...)           one piece's PATHSAMPLEs while it is being built
//   [..., recBottom)      that piece's control points, just below the records
//   [recBottom, end)      OFFSETRECs of all pieces built so far, in path order
// The output records are then copied from base + 16 upward (the records
// still to be copied always lie above them), and finally the moved points are
// written as DPOINTs from base.
#include "imaging/PathRaster.h"

#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t kRec = sizeof(OFFSETREC);
static_assert(sizeof(OFFSETREC) == 56, "records are packed as 56 bytes");
static_assert(sizeof(PATHSAMPLE) == 48, "samples are packed as 48 bytes");

BYTE* Bytes(const void* p)
{
  return static_cast<BYTE*>(const_cast<void*>(p));
}

struct Vec
{
  double x, y;
};

Vec Unit(double x, double y)
{
  const double l = std::hypot(x, y);
  return l > 0.0 ? Vec{x / l, y / l} : Vec{0.0, 0.0};
}

double Cross(double ax, double ay, double bx, double by)
{
  return ax * by - ay * bx;
}

// Segment P0-P1 against Q0-Q1: their boxes overlap and their lines cross at
// s in [0, 1) on the first and u in (0, 1] on the second.
bool SegmentsCross(double p0x, double p0y, double p1x, double p1y, double q0x, double q0y, double q1x,
                   double q1y, double* s, double* u)
{
  if (std::fmax(std::fmin(p0x, p1x), std::fmin(q0x, q1x)) > std::fmin(std::fmax(p0x, p1x), std::fmax(q0x, q1x)))
    return false;
  if (std::fmax(std::fmin(p0y, p1y), std::fmin(q0y, q1y)) > std::fmin(std::fmax(p0y, p1y), std::fmax(q0y, q1y)))
    return false;
  const double rx = p1x - p0x, ry = p1y - p0y, qx = q1x - q0x, qy = q1y - q0y;
  const double den = Cross(rx, ry, qx, qy);
  if (den == 0.0)
    return false;
  const double wx = q0x - p0x, wy = q0y - p0y;
  *s = Cross(wx, wy, qx, qy) / den;
  *u = Cross(wx, wy, rx, ry) / den;
  return *s >= 0.0 && *s < 1.0 && *u > 0.0 && *u <= 1.0;
}

// Cubic Hermite interpolation between (p0, m0) and (p1, m1) at v: the point
// and its derivative.
void Hermite(double p0, double m0, double p1, double m1, double v, double* p, double* d)
{
  const double c2 = 3.0 * (p1 - p0) - 2.0 * m0 - m1;
  const double c3 = 2.0 * (p0 - p1) + m0 + m1;
  *p = p0 + v * (m0 + v * (c2 + v * c3));
  *d = m0 + v * (2.0 * c2 + v * 3.0 * c3);
}

// Turn of the triangle (L, M, R) from the moved points.
double Turn(const OFFSETREC& L, const OFFSETREC& M, const OFFSETREC& R)
{
  return (L.oy - R.oy) * (M.ox - L.ox) - (L.ox - R.ox) * (M.oy - L.oy);
}

} // namespace

OFFSETREC* CPathRaster::PrevLiveRecord(OFFSETREC* rec, OFFSETREC* first)
{
  for (OFFSETREC* r = rec - 1; r >= first; --r)
    if (r->nState != OFFSET_REMOVED)
      return r;
  return nullptr;
}

OFFSETREC* CPathRaster::NextLiveRecord(OFFSETREC* rec, OFFSETREC* end)
{
  for (OFFSETREC* r = rec + 1; r < end; ++r)
    if (r->nState != OFFSET_REMOVED)
      return r;
  return nullptr;
}

int CPathRaster::FindCrossing(OFFSETREC* a0, OFFSETREC* a1, OFFSETREC* b0, OFFSETREC* b1, OFFSETREC* first,
                              OFFSETREC* end, PATHCROSSING* found)
{
  OFFSETREC* s1a = a0;
  OFFSETREC* s1b = a1;
  while (s1a && s1b)
  {
    // S2 runs backward from (b0, b1) while it lies wholly after S1; the
    // neighbouring segment, which shares S1's end, can never cross it.
    if (!(b0 > s1b))
      break;
    OFFSETREC* s2a = b0;
    OFFSETREC* s2b = b1;
    while (s2a && s2a > s1b)
    {
      double s, u;
      if (SegmentsCross(s1a->ox, s1a->oy, s1b->ox, s1b->oy, s2a->ox, s2a->oy, s2b->ox, s2b->oy, &s, &u))
      {
        *found = {s1a, s1b, s2a, s2b, s, u};
        return 1;
      }
      if (SegmentsCross(s1a->x, s1a->y, s1b->x, s1b->y, s2a->x, s2a->y, s2b->x, s2b->y, &s, &u))
      {
        *found = {s1a, s1b, s2a, s2b, s, u};
        return 2;
      }
      s2b = s2a;
      s2a = PrevLiveRecord(s2a, first);
    }
    s1a = s1b;
    s1b = NextLiveRecord(s1b, end);
  }
  return 0;
}

int CPathRaster::TrimCrossings(OFFSETREC* a0, OFFSETREC* a1, OFFSETREC* b0, OFFSETREC* b1, OFFSETREC* first,
                               OFFSETREC* end)
{
  // The search goes on after each crossing (a tail call in the recursive
  // form, a loop here so that long paths cannot exhaust the stack); the
  // result is that of the first crossing found.
  int result = 0;
  bool top = true;
  auto setResult = [&](int r) {
    if (top)
      result = r;
    top = false;
  };
  auto removeBetween = [](OFFSETREC* from, OFFSETREC* to) {
    for (OFFSETREC* r = from + 1; r < to; ++r)
      r->nState = OFFSET_REMOVED;
  };
  while (a0 && a1 && b0 && b1 && a1 < b0)
  {
    PATHCROSSING c;
    const int kind = FindCrossing(a0, a1, b0, b1, first, end, &c);
    if (kind == 0)
      break;
    OFFSETREC* const A1 = c.a1;
    OFFSETREC* const B1 = c.b1;
    OFFSETREC* const A2 = c.a2;
    OFFSETREC* const B2 = c.b2;
    if (kind == 1)
    {
      // The parallel path crosses itself.
      const double c1x = A1->x + c.s * (B1->x - A1->x), c1y = A1->y + c.s * (B1->y - A1->y);
      const double c2x = A2->x + c.u * (B2->x - A2->x), c2y = A2->y + c.u * (B2->y - A2->y);
      const Vec w1 = Unit(B1->ox - A1->ox, B1->oy - A1->oy), w2 = Unit(B2->ox - A2->ox, B2->oy - A2->oy);
      if ((c2x - c1x) * (w1.x + w2.x) + (c2y - c1y) * (w1.y + w2.y) < 0.0)
      {
        // Not a loop on the inner side: the crossing stays.
        setResult(1);
        a0 = B1;
        a1 = NextLiveRecord(B1, end);
        continue;
      }
      const double px = A1->ox + c.s * (B1->ox - A1->ox), py = A1->oy + c.s * (B1->oy - A1->oy);
      const double d1x = B1->ox - A1->ox, d1y = B1->oy - A1->oy;
      const double d2x = B2->ox - A2->ox, d2y = B2->oy - A2->oy;
      OFFSETREC* k1 = c.s < 0.3 ? A1 : B1;
      OFFSETREC* k2 = c.u >= 0.7 ? B2 : A2;
      k1->ox = px, k1->oy = py, k1->dx = d1x, k1->dy = d1y, k1->nState = OFFSET_CUT_FIRST;
      k2->ox = px, k2->oy = py, k2->dx = d2x, k2->dy = d2y, k2->nState = OFFSET_CUT_SECOND;
      removeBetween(k1, k2);
      setResult(3);
    }
    else
    {
      // The user's path crosses itself: first whatever lies between the two
      // segments, then the crossing itself.
      const bool wasTop = top;
      top = false;
      const int inner = TrimCrossings(B1, NextLiveRecord(B1, end), A2, B2, first, end);
      top = wasTop;
      if (inner != 0)
      {
        setResult(2);
        break;
      }
      const double c1x = A1->ox + c.s * (B1->ox - A1->ox), c1y = A1->oy + c.s * (B1->oy - A1->oy);
      const double c2x = A2->ox + c.u * (B2->ox - A2->ox), c2y = A2->oy + c.u * (B2->oy - A2->oy);
      const Vec w1 = Unit(B1->x - A1->x, B1->y - A1->y), w2 = Unit(B2->x - A2->x, B2->y - A2->y);
      if ((c2x - c1x) * (w1.x + w2.x) + (c2y - c1y) * (w1.y + w2.y) < 0.0)
      {
        setResult(2);
        break;
      }
      const double px = A1->x + c.s * (B1->x - A1->x), py = A1->y + c.s * (B1->y - A1->y);
      double o1x, o1y, t1x, t1y, o2x, o2y, t2x, t2y;
      Hermite(A1->ox, A1->dx, B1->ox, B1->dx, c.s, &o1x, &t1x);
      Hermite(A1->oy, A1->dy, B1->oy, B1->dy, c.s, &o1y, &t1y);
      Hermite(A2->ox, A2->dx, B2->ox, B2->dx, c.u, &o2x, &t2x);
      Hermite(A2->oy, A2->dy, B2->oy, B2->dy, c.u, &o2y, &t2y);
      OFFSETREC* k1 = c.s < 0.3 ? A1 : B1;
      OFFSETREC* k2 = c.u >= 0.7 ? B2 : A2;
      k1->x = px, k1->y = py, k1->ox = o1x, k1->oy = o1y, k1->dx = t1x, k1->dy = t1y;
      k1->nState = OFFSET_CROSS_FIRST;
      k2->x = px, k2->y = py, k2->ox = o2x, k2->oy = o2y, k2->dx = t2x, k2->dy = t2y;
      k2->nState = OFFSET_CROSS_SECOND;
      removeBetween(k1, k2);
      setResult(4);
    }
    a0 = B2;
    a1 = NextLiveRecord(B2, end);
  }
  return result;
}

OFFSETREC* CPathRaster::JoinPieces(OFFSETREC* outStart, OFFSETREC* cur, const OFFSETREC* next,
                                   const OFFSETREC* last, double a, double b)
{
  const OFFSETREC& E = *cur;
  const OFFSETREC& N = *next;
  // Directions at the ends, steadied by the neighbouring record.
  double inX = E.dx, inY = E.dy;
  if (cur > outStart)
  {
    const OFFSETREC& P = cur[-1];
    if (P.ox != E.ox || P.oy != E.oy)
    {
      inX = 1.43 * E.dx + 0.23 * P.dx - 0.66 * (E.ox - P.ox);
      inY = 1.43 * E.dy + 0.23 * P.dy - 0.66 * (E.oy - P.oy);
    }
  }
  double outX = N.dx, outY = N.dy;
  if (next != last)
  {
    const OFFSETREC* S = NextLiveRecord(const_cast<OFFSETREC*>(next), const_cast<OFFSETREC*>(last) + 1);
    if (S && (S->ox != N.ox || S->oy != N.oy))
    {
      outX = 1.43 * N.dx + 0.23 * S->dx - 0.66 * (S->ox - N.ox);
      outY = 1.43 * N.dy + 0.23 * S->dy - 0.66 * (S->oy - N.oy);
    }
  }
  double jx, jy;
  double den = Cross(inX, inY, outX, outY);
  if (den == 0.0)
  {
    inX = E.dx, inY = E.dy, outX = N.dx, outY = N.dy;
    den = Cross(inX, inY, outX, outY);
  }
  if (den != 0.0)
  {
    const double alpha = Cross(N.ox - E.ox, N.oy - E.oy, outX, outY) / den;
    jx = E.ox + alpha * inX;
    jy = E.oy + alpha * inY;
  }
  else
  {
    const Vec t = Unit(E.dx, E.dy);
    jx = E.x + (b + 100.0) * t.x;
    jy = E.y + (b + 100.0) * t.y;
  }
  const double H = std::hypot(jx - E.x, jy - E.y);
  OFFSETREC add[4];
  int count = 0;
  auto joinRec = [&](double x, double y, int state, const OFFSETREC& tangent) {
    OFFSETREC r = E;
    r.dx = tangent.dx;
    r.dy = tangent.dy;
    r.ox = x;
    r.oy = y;
    r.nState = state;
    r.nSpare = 0;
    add[count++] = r;
  };
  if (H > b)
  {
    // Limited join: the miter is cut at distance b from the corner.
    const double kx = E.x + b / H * (jx - E.x), ky = E.y + b / H * (jy - E.y);
    joinRec((E.ox + kx) / 2.0, (E.oy + ky) / 2.0, OFFSET_JOIN_BEFORE, E);
    joinRec(kx, ky, OFFSET_JOIN, E);
    joinRec(kx, ky, OFFSET_JOIN, N);
    joinRec((kx + N.ox) / 2.0, (ky + N.oy) / 2.0, OFFSET_JOIN_AFTER, N);
  }
  else
  {
    if (H < a && H > 0.0)
    {
      jx = E.x + a / H * (jx - E.x);
      jy = E.y + a / H * (jy - E.y);
    }
    joinRec(jx, jy, OFFSET_JOIN, E);
    joinRec(jx, jy, OFFSET_JOIN, N);
  }
  // The join records must not reach the records still to be copied.
  if (Bytes(cur + 1 + count) > Bytes(next))
    throw TR_BUFFER_FULL;
  for (int i = 0; i < count; ++i)
    cur[1 + i] = add[i];
  return cur + count;
}

void CPathRaster::SmoothClampedJoins(OFFSETREC* first, OFFSETREC* end)
{
  const long long K = end - first;
  OFFSETREC* R = first;
  for (long long r = 0; r < K; ++r)
  {
    if (R[r].nState == OFFSET_JOIN_BEFORE && r - 2 >= 1 && r + 1 < K && R[r - 2].nState == OFFSET_INNER)
    {
      const double k = Turn(R[r - 2], R[r - 1], R[r + 1]);
      long long m = r - 1, right = r, left = r - 2;
      for (int i = 0; i < 7; ++i)
      {
        if (!(left >= 1 && R[left].nState == OFFSET_INNER && Turn(R[left], R[m], R[right]) * k > 0.0))
          break;
        R[m].ox = (R[left].ox + R[right].ox) / 2.0;
        R[m].oy = (R[left].oy + R[right].oy) / 2.0;
        right = m;
        m = left;
        --left;
      }
    }
    else if (R[r].nState == OFFSET_JOIN_AFTER && r + 2 < K && r >= 1 && R[r + 2].nState == OFFSET_INNER)
    {
      const double k = Turn(R[r + 2], R[r + 1], R[r - 1]);
      long long m = r + 1, right = r, left = r + 2;
      for (int i = 0; i < 7; ++i)
      {
        if (!(left < K && R[left].nState == OFFSET_INNER && Turn(R[left], R[m], R[right]) * k > 0.0))
          break;
        R[m].ox = (R[left].ox + R[right].ox) / 2.0;
        R[m].oy = (R[left].oy + R[right].oy) / 2.0;
        right = m;
        m = left;
        ++left;
      }
    }
  }
}

int CPathRaster::OffsetPath(const DPOINT* pts, int n, DPOINT* out, int cap, double distance, double limit)
{
  out = PickBuffer(out, cap);
  m_pOut = out;
  m_pOutEnd = out;
  m_nOut = 0;
  m_nResult = TR_SUCCESS;
  if (!out || cap < 1)
    return m_nResult = TR_BUFFER_FULL;
  BYTE* const base = Bytes(out);
  BYTE* const end = base + static_cast<std::size_t>(cap) * 16;
  BYTE* recBottom = end;
  try
  {
    // Pieces from the last to the first, so that the records, packed
    // downward, follow the path in memory order.
    int pieceEnd = n;
    while (pieceEnd > 0)
    {
      int j = pieceEnd - 1;
      while (j > 0 && !(pts[j].x == pts[j - 1].x && pts[j].y == pts[j - 1].y))
        --j;
      const int np = pieceEnd - j;
      pieceEnd = j;
      if (np < 2)
        continue;
      const int m = np + 2;
      if (recBottom - base < static_cast<std::ptrdiff_t>(m) * 16)
        throw TR_BUFFER_FULL;
      DPOINT* ctrl = reinterpret_cast<DPOINT*>(recBottom - static_cast<std::size_t>(m) * 16);
      int r = SolveSplineControlPoints(pts + j, np, ctrl, m, FALSE);
      if (r != TR_SUCCESS)
        throw static_cast<TranslateResult>(r);
      const int capSamples = static_cast<int>((Bytes(ctrl) - base) / static_cast<std::ptrdiff_t>(sizeof(PATHSAMPLE)));
      if (capSamples < 1)
        throw TR_BUFFER_FULL;
      PATHSAMPLE* samples = reinterpret_cast<PATHSAMPLE*>(base);
      r = FlattenBSpline(ctrl, m, samples, capSamples, 3);
      if (r != TR_SUCCESS)
        throw static_cast<TranslateResult>(r);
      const int ns = m_nOut;
      // The records of this piece go below the earlier ones. Built from the
      // last sample down, record i never covers a sample before i once the
      // records fit above the buffer's start.
      if (recBottom - base < static_cast<std::ptrdiff_t>(ns) * static_cast<std::ptrdiff_t>(kRec))
        throw TR_BUFFER_FULL;
      BYTE* const bottom = recBottom - static_cast<std::size_t>(ns) * kRec;
      for (int i = ns - 1; i >= 0; --i)
      {
        PATHSAMPLE s;
        std::memcpy(&s, base + static_cast<std::size_t>(i) * sizeof(PATHSAMPLE), sizeof s);
        const double len = std::hypot(s.dx, s.dy);
        const double o = len > 0.0 ? distance / len : 0.0;
        OFFSETREC rec;
        rec.x = s.x;
        rec.y = s.y;
        rec.dx = s.dx;
        rec.dy = s.dy;
        rec.ox = s.x + s.dy * o;
        rec.oy = s.y - s.dx * o;
        rec.nState = i == 0 ? OFFSET_PIECE_FIRST : i == ns - 1 ? OFFSET_PIECE_LAST : OFFSET_INNER;
        rec.nSpare = 0;
        std::memcpy(bottom + static_cast<std::size_t>(i) * kRec, &rec, kRec);
      }
      recBottom = bottom;
    }

    const std::size_t nRec = static_cast<std::size_t>(end - recBottom) / kRec;
    if (nRec < 2)
    {
      // No piece of two or more points: an empty result.
      m_pOutEnd = out;
      m_nOut = 0;
      return m_nResult = TR_SUCCESS;
    }
    OFFSETREC* const first = reinterpret_cast<OFFSETREC*>(recBottom);
    OFFSETREC* const recEnd = first + nRec;
    OFFSETREC* const last = recEnd - 1;
    TrimCrossings(first, first + 1, last - 1, last, first, recEnd);

    OFFSETREC* src = first->nState != OFFSET_REMOVED ? first : NextLiveRecord(first, recEnd);
    OFFSETREC* const outStart = reinterpret_cast<OFFSETREC*>(base + 16);
    if (!src || Bytes(src) < Bytes(outStart) + kRec)
      throw TR_BUFFER_FULL;
    const double a = std::fabs(distance), b = std::fabs(distance) * limit;
    OFFSETREC* cur = outStart;
    OFFSETREC rec = *src;
    int prevState = rec.nState;
    *cur = rec;
    for (OFFSETREC* r = NextLiveRecord(src, recEnd); r; r = NextLiveRecord(r, recEnd))
    {
      if ((prevState == OFFSET_PIECE_LAST && r->nState == OFFSET_PIECE_FIRST) ||
          (prevState == OFFSET_CROSS_FIRST && r->nState == OFFSET_CROSS_SECOND))
        cur = JoinPieces(outStart, cur, r, last, a, b);
      // The output stays below r: cur + 1 <= r, so the copy may overlap r
      // itself, which is read first.
      rec = *r;
      prevState = rec.nState;
      *++cur = rec;
      // Records still to be copied lie above r; r's own slot is now free.
    }
    OFFSETREC* const outEnd = cur + 1;
    SmoothClampedJoins(outStart, outEnd);

    const std::size_t K = static_cast<std::size_t>(outEnd - outStart);
    for (std::size_t i = 0; i < K; ++i)
    {
      const DPOINT d = {outStart[i].ox, outStart[i].oy};
      std::memcpy(base + i * sizeof(DPOINT), &d, sizeof d);
    }
    m_pOut = out;
    m_nOut = static_cast<int>(K);
    m_pOutEnd = out + K;
    return m_nResult = TR_SUCCESS;
  }
  catch (TranslateResult r)
  {
    return m_nResult = r;
  }
}
