// Closed pixel outlines to filled spans, circle outlines as row runs, and the
// quadratic curves of glyph outlines.
#include "imaging/PathRaster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// While an outline is cut into runs, x2 holds the run's length in its low 30
// bits and its crossing tag (+1, -1 or 0) in the top two bits.
constexpr unsigned kLenMask = 0x3FFFFFFFu;

int PackLength(long long len, int tag)
{
  // Lengths beyond 2^30 - 1 pixels are far outside any image; clamp them so
  // that they cannot spill into the tag.
  const unsigned l = static_cast<unsigned>(std::min<long long>(len, kLenMask));
  return static_cast<int>(l | (static_cast<unsigned>(tag) << 30));
}

int RunTag(const SCANRUN& r)
{
  return r.x2 >> 30;
}

int RunLength(const SCANRUN& r)
{
  return static_cast<int>(static_cast<unsigned>(r.x2) & kLenMask);
}

struct RunWriter
{
  SCANRUN* pOut;
  int nCap;
  int n = 0;
  void Emit(int y, int x1, long long len, int tag)
  {
    if (n >= nCap)
      throw TR_BUFFER_FULL;
    pOut[n++] = {y, x1, PackLength(len, tag)};
  }
};

// The runs of one closed contour: maximal cyclic sequences of points on one
// row, tagged +1 (the outline crosses the row going up), -1 (going down) or 0
// (it turns back), with the rows it jumps over filled in.
void ContourRuns(const POINT* p, int n, RunWriter& w)
{
  int j = n - 1;
  while (j >= 0 && p[j].y == p[0].y)
    --j;
  if (j < 0)
  {
    // The whole contour on one row: one span over its x range.
    int lo = p[0].x, hi = p[0].x;
    for (int i = 1; i < n; ++i)
    {
      lo = std::min(lo, p[i].x);
      hi = std::max(hi, p[i].x);
    }
    w.Emit(p[0].y, lo, static_cast<long long>(hi) - lo + 1, 0);
    return;
  }
  const int start = (j + 1) % n;
  int enter = p[j].y > p[start].y ? 1 : -1;
  // One run: row c from x lo to hi, the outline going on to row h.
  const auto emitRun = [&](int c, int lo, int hi, int h) {
    const int leave = h < c ? 1 : -1;
    const int tag = leave == enter ? leave : 0;
    const long long len = static_cast<long long>(hi) - lo + 1;
    w.Emit(c, lo, len, tag);
    const int step = h > c ? 1 : -1;
    for (int row = c + step; row != h; row += step)
      w.Emit(row, lo, len, tag);
    enter = leave;
  };
  // The first run is the one on p[0]'s row: p[start ..] (where start > 0)
  // and p[0] up to the first point of another row. From there the points
  // run to p[j] without wrapping round, and the last run goes on to
  // p[start].
  const int c0 = p[0].y;
  int lo = p[0].x, hi = p[0].x;
  for (int i = start > 0 ? start : n; i < n; ++i)
  {
    lo = std::min(lo, p[i].x);
    hi = std::max(hi, p[i].x);
  }
  int i = 0;
  for (; p[i].y == c0; ++i)
  {
    lo = std::min(lo, p[i].x);
    hi = std::max(hi, p[i].x);
  }
  emitRun(c0, lo, hi, p[i].y);
  while (i <= j)
  {
    const int c = p[i].y;
    int e = p[i].x, d = p[i].x;
    for (++i; i <= j && p[i].y == c; ++i)
    {
      e = std::min(e, p[i].x);
      d = std::max(d, p[i].x);
    }
    emitRun(c, e, d, i <= j ? p[i].y : p[start].y);
  }
}

struct RunLess
{
  bool operator()(const SCANRUN& a, const SCANRUN& b) const
  {
  // Row, then start (the runs' order), then the packed length and tag: a
  // total order, so that the same outline always gives the same spans.
    if (a.y != b.y)
      return a.y < b.y;
    if (a.x1 != b.x1)
      return a.x1 < b.x1;
    return static_cast<unsigned>(a.x2) < static_cast<unsigned>(b.x2);
  }
};

// A run's order within its row as one number: the start in signed order,
// then the packed length and tag unsigned, as RunLess orders them.
std::uint64_t RowKey(const SCANRUN& r)
{
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.x1) ^ 0x80000000u) << 32 |
         static_cast<std::uint32_t>(r.x2);
}

SCANRUN RunOfKey(int y, std::uint64_t key)
{
  return {y, static_cast<int>(static_cast<std::uint32_t>(key >> 32) ^ 0x80000000u),
          static_cast<int>(static_cast<std::uint32_t>(key))};
}

// Appends the spans of one row's runs, at(0) .. at(n - 1) in RunLess order,
// to out[w ..]. A tagged run opens a span that the runs after it close by
// the non-zero winding rule. Every run taken in belongs to the outline, so
// the span reaches the furthest of them; a row whose tags do not cancel
// (not possible for a closed outline) ends its span at the row's end. The
// spans may go where the runs were: w never passes the runs still unread.
template <class At>
void MergeRow(int y, int n, At at, SCANRUN* out, int& w)
{
  const int rowStart = w;
  int i = 0;
  while (i < n)
  {
    const SCANRUN r = at(i++);
    const int x1 = r.x1;
    long long end = static_cast<long long>(r.x1) + RunLength(r);
    int sum = RunTag(r);
    while (sum != 0 && i < n)
    {
      const SCANRUN q = at(i++);
      sum += RunTag(q);
      end = std::max(end, static_cast<long long>(q.x1) + RunLength(q));
    }
    const int x2 = static_cast<int>(std::min<long long>(end, INT_MAX));
    if (w > rowStart && x1 < out[w - 1].x2)
    {
      // Overlapping spans of a row (an outline that runs over itself) become
      // one, so that no pixel is painted twice.
      out[w - 1].x2 = std::max(out[w - 1].x2, x2);
    }
    else
    {
      out[w++] = {y, x1, x2};
    }
  }
}

// Sorts and merges the runs of rows spread far wider than the runs are many:
// one sort of them all, then row by row in place.
int SortAndMergeSparse(SCANRUN* runs, int n)
{
  std::sort(runs, runs + n, RunLess());
  int w = 0;
  for (int from = 0; from < n;)
  {
    int to = from + 1;
    while (to < n && runs[to].y == runs[from].y)
      ++to;
    MergeRow(runs[from].y, to - from, [&](int k) { return runs[from + k]; }, runs, w);
    from = to;
  }
  return w;
}

// The working memory of the row sort, kept from one outline to the next
// (a live repaint fills an outline at every change) unless it grew large.
struct RowSortScratch
{
  std::vector<int> at;
  std::vector<std::uint64_t> keys;
  void Trim()
  {
    if (keys.capacity() > (std::size_t{1} << 19) || at.capacity() > (std::size_t{1} << 20))
    {
      std::vector<int>().swap(at);
      std::vector<std::uint64_t>().swap(keys);
    }
  }
};

// Sorts and merges runs[0 .. n) into spans at the front of runs; answers
// their number. An outline gives a few runs a row over many rows, so the
// runs are counted into their rows, and each row's few sorted by their key
// as they are merged.
int SortAndMergeRuns(SCANRUN* runs, int n)
{
  if (n < 64)
    return SortAndMergeSparse(runs, n);
  int lo = runs[0].y, hi = runs[0].y;
  for (int i = 1; i < n; ++i)
  {
    lo = std::min(lo, runs[i].y);
    hi = std::max(hi, runs[i].y);
  }
  const long long rows = static_cast<long long>(hi) - lo + 1;
  if (rows > 4LL * n)
    return SortAndMergeSparse(runs, n);
  thread_local RowSortScratch scratch;
  std::vector<int>& at = scratch.at;
  std::vector<std::uint64_t>& keys = scratch.keys;
  try
  {
    at.assign(static_cast<std::size_t>(rows) + 1, 0);
    keys.resize(static_cast<std::size_t>(n));
  }
  catch (const std::bad_alloc&)
  {
    scratch.Trim();
    return SortAndMergeSparse(runs, n);
  }
  for (int i = 0; i < n; ++i)
    ++at[static_cast<std::size_t>(runs[i].y - lo) + 1];
  for (std::size_t k = 1; k < at.size(); ++k)
    at[k] += at[k - 1];
  for (int i = 0; i < n; ++i)
    keys[static_cast<std::size_t>(at[static_cast<std::size_t>(runs[i].y - lo)]++)] = RowKey(runs[i]);
  // at[k] now ends row k.
  int w = 0;
  int from = 0;
  for (std::size_t k = 0; k + 1 < at.size(); ++k)
  {
    const int to = at[k];
    std::uint64_t* row = keys.data() + from;
    const int m = to - from;
    if (m <= 16)
    {
      for (int i = 1; i < m; ++i)
      {
        const std::uint64_t v = row[i];
        int j = i;
        for (; j > 0 && row[j - 1] > v; --j)
          row[j] = row[j - 1];
        row[j] = v;
      }
    }
    else
    {
      std::sort(row, row + m);
    }
    const int y = lo + static_cast<int>(k);
    MergeRow(y, m, [&](int i) { return RunOfKey(y, row[i]); }, runs, w);
    from = to;
  }
  scratch.Trim();
  return w;
}

} // namespace

// Sorts and merges the runs in place into spans and sets the result.
int CPathRaster::FinishSpans(SCANRUN* out, int nRuns)
{
  const int w = SortAndMergeRuns(out, nRuns);
  RECT rc = {0, 0, 0, 0};
  if (w > 0)
  {
    rc = {out[0].x1, out[0].y, out[0].x2, out[w - 1].y + 1};
    for (int k = 1; k < w; ++k)
    {
      rc.left = std::min(rc.left, out[k].x1);
      rc.right = std::max(rc.right, out[k].x2);
    }
  }
  m_rcBounds = rc;
  m_pOut = out;
  m_nOut = w;
  m_pOutEnd = out + w;
  return m_nResult = TR_SUCCESS;
}

int CPathRaster::OutlineToSpans(const POINT* outline, int n, SCANRUN* out, int cap)
{
  return ContoursToSpans(outline, n, out, cap, 1, &n);
}

int CPathRaster::ContoursToSpans(const POINT* points, int, SCANRUN* out, int cap, int nContours,
                                 const int* counts)
{
  out = PickBuffer(out, cap);
  m_pOut = out;
  RunWriter w{out, cap};
  try
  {
    int offset = 0;
    int total = 0;
    for (int c = 0; c < nContours; ++c)
    {
      const int cnt = counts[c];
      if (cnt < 1)
        continue;
      ContourRuns(points + offset, cnt, w);
      offset += cnt;
      total += cnt;
    }
    if (total < 1)
      return m_nResult = TR_DEGENERATE;
  }
  catch (TranslateResult r)
  {
    return m_nResult = r;
  }
  return FinishSpans(out, w.n);
}

int CPathRaster::CircleOutlineRuns(int cx, int cy, int diameter, SCANRUN* out, int cap)
{
  const int c = diameter;
  const double R = c / 2.0;
  const int top = static_cast<int>(cy - R);
  out = PickBuffer(out, cap);
  m_pOut = out;
  m_pOutEnd = out;
  m_nOut = 0;
  if (c < 1)
  {
    m_nResult = TR_DEGENERATE;
    return top + (c > 0 ? c : 0);
  }
  const long long count = 2LL * c - 1;
  if (count > cap)
  {
    // Unlike the callers' assumption of a huge buffer, a small capacity is
    // reported instead of written past.
    m_nResult = TR_BUFFER_FULL;
    return top + c;
  }
  m_rcBounds = {cx - c / 2 - 1, cy - c / 2 - 1, cx + c / 2 + 1, cy + c / 2 + 1};
  auto left = [&](int i) {
    const double d = i - R + 0.5;
    return static_cast<int>(cx - std::sqrt(R * R - d * d) + 0.5);
  };
  auto right = [&](int l) { return static_cast<int>(2LL * cx - l); };
  const int topRows = (c + 1) / 2;
  int prevL = 0, prevR = 0;
  for (int i = 0; i < topRows; ++i)
  {
    const int l = left(i), r = right(l);
    SCANRUN a, b;
    if (i == 0)
    {
      a = {top, l, r};
      b = {top, r, r};
    }
    else
    {
      a = l < prevL ? SCANRUN{top + i, l, prevL} : SCANRUN{top + i, l, l + 1};
      b = prevR < r ? SCANRUN{top + i, prevR, r} : SCANRUN{top + i, r - 1, r};
    }
    out[2 * i] = a;
    const int mirror = c - 1 - i;
    // The bottom row's second run (the empty one) is left out.
    if (2 * i + 1 < count)
      out[2 * i + 1] = b;
    if (mirror != i)
    {
      out[2 * mirror] = {top + mirror, a.x1, a.x2};
      if (2 * mirror + 1 < count)
        out[2 * mirror + 1] = {top + mirror, b.x1, b.x2};
    }
    prevL = l;
    prevR = r;
  }
  m_nOut = static_cast<int>(count);
  m_pOutEnd = out + count;
  m_nResult = TR_SUCCESS;
  return top + c;
}

int CPathRaster::RasterizeGlyphContours(const DPOINT* ctrl3, int, POINT* out, int cap)
{
  out = PickBuffer(out, cap);
  m_pOut = out;
  m_nOut = 0;
  m_pOutEnd = out;
  const double x0 = ctrl3[0].x, y0 = ctrl3[0].y;
  const double ax = ctrl3[0].x - 2.0 * ctrl3[1].x + ctrl3[2].x, bx = 2.0 * (ctrl3[1].x - ctrl3[0].x);
  const double ay = ctrl3[0].y - 2.0 * ctrl3[1].y + ctrl3[2].y, by = 2.0 * (ctrl3[1].y - ctrl3[0].y);
  auto X = [&](double t) { return x0 + t * (bx + t * ax); };
  auto Y = [&](double t) { return y0 + t * (by + t * ay); };

  double ts[6];
  int nt = 0;
  auto split = [&](double t) {
    if (t >= 0.0 && t <= 1.0)
      ts[nt++] = t;
  };
  if (ax != ay)
    split((by - bx) / (2.0 * (ax - ay)));
  if (ax != -ay)
    split((-by - bx) / (2.0 * (ax + ay)));
  if (ax != 0.0)
    split(-bx / (2.0 * ax));
  if (ay != 0.0)
    split(-by / (2.0 * ay));
  for (int i = 1; i < nt; ++i) // at most four: insertion sort
    for (int j = i; j > 0 && ts[j] < ts[j - 1]; --j)
      std::swap(ts[j], ts[j - 1]);
  double bounds[6];
  int nb = 0;
  bounds[nb++] = 0.0;
  for (int i = 0; i < nt; ++i)
    bounds[nb++] = ts[i];
  bounds[nb++] = 1.0;

  PointWriter w{out, cap};
  try
  {
    for (int k = 0; k + 1 < nb; ++k)
    {
      const double t0 = bounds[k], t1 = bounds[k + 1];
      const double u = (t0 + t1) / 2.0;
      const double dX = bx + 2.0 * ax * u, dY = by + 2.0 * ay * u;
      const double slope = dX != 0.0 ? dY / dX : (dY >= 0.0 ? 1.7e308 : -1.7e308);
      w.Emit(RoundPixel(X(t0)), RoundPixel(Y(t0)));
      if (t0 == t1)
        continue;
      const bool steep = std::fabs(slope) >= 1.0;
      // Step the unrounded major coordinate by whole pixels and solve the
      // quadratic for the parameter of each step.
      const double a = steep ? ay : ax, b = steep ? by : bx, c0 = steep ? y0 : x0;
      const double m0 = steep ? Y(t0) : X(t0), m1 = steep ? Y(t1) : X(t1);
      const double step = m0 >= m1 ? -1.0 : 1.0;
      double M = m0;
      double prevT = t0;
      for (;;)
      {
        M += step;
        double t;
        if (a != 0.0)
        {
          const double D = b * b - 4.0 * a * (c0 - M);
          if (D < 0.0)
            break;
          const double sd = std::sqrt(D);
          const double r1 = (sd - b) / (2.0 * a), r2 = (-b - sd) / (2.0 * a);
          const bool in1 = r1 >= t0 && r1 <= t1, in2 = r2 >= t0 && r2 <= t1;
          if (!in1 && !in2)
            break;
          if (in1 && in2)
            t = std::fabs(r1 - prevT) < std::fabs(r2 - prevT) ? r1 : r2;
          else
            t = in1 ? r1 : r2;
        }
        else
        {
          t = (M - c0) / b;
          if (!(t >= t0 && t <= t1))
            break;
        }
        if (steep)
          w.Emit(RoundPixel(X(t)), RoundPixel(M));
        else
          w.Emit(RoundPixel(M), RoundPixel(Y(t)));
        prevT = t;
      }
      w.Emit(RoundPixel(X(t1)), RoundPixel(Y(t1)));
    }
  }
  catch (TranslateResult r)
  {
    return m_nResult = r;
  }
  SetPointResult(out, w.n);
  m_rcBounds = PointBounds(out, w.n);
  return m_nResult = TR_SUCCESS;
}
