#include "tools/shapes/GradientMap.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
int Trunc(double v)
{
  return static_cast<int>(v);
}

// The table entry of t: t x 254 rounded half away from zero, held in
// 0..last. It never falls as t grows.
inline int TableIndex(double t, int last)
{
  // The half taken with the sign of the product (the same sums as choosing
  // + or - 0.5 by a test), so a loop of these needs no branch.
  const double scaled = t * 254;
  return std::clamp(static_cast<int>(scaled + std::copysign(0.5, scaled)), 0, last);
}

// A map pixel: the table value at t, plus its jitter number, held in 0..254.
inline BYTE MapValue(const int* table, int last, double t, int jitter)
{
  return static_cast<BYTE>(std::clamp(table[TableIndex(t, last)] + jitter, 0, 254));
}

// A span's t goes from its start by adding the step once per pixel, each sum
// rounded. While the sums stay inside one binade [lo, 2 lo) (a margin of one
// spacing u from its ends), each is rounded to a multiple of u, so every
// addition adds the same amount d, the step rounded to a multiple of u -
// unless the step lies halfway between two multiples, where the rounding to
// even depends on the sum. Then the k-th sum is t + k x d exactly (both
// multiples of u inside the binade). Answers how many additions from t
// (at most most) are known so, with d; 0 when none.
int UniformStretch(double t, double step, int most, double& d)
{
  if (most < 1 || !(t > 0x1p-900 && t < 0x1p900))
    return 0;
  // The binade's start is t with its mantissa cleared (t is positive and
  // normal here); its spacing is that times 2^-52, exactly.
  const double lo = std::bit_cast<double>(std::bit_cast<std::uint64_t>(t) & 0xFFF0000000000000ULL);
  const double hi = 2 * lo, u = lo * 0x1p-52;
  const double r = step / u; // exact: u is a power of two
  if (!(std::fabs(r) < 0x1p51))
    return 0;
  const double whole = std::floor(r);
  if (r - whole == 0.5)
    return 0;
  d = (r - whole < 0.5 ? whole : whole + 1) * u;
  const auto inside = [&](double v) { return v >= lo + u && v <= hi - u; };
  double room = most;
  if (d > 0)
    room = std::floor((hi - u - t) / d);
  else if (d < 0)
    room = std::floor((t - lo - u) / -d);
  else if (!inside(t))
    return 0;
  int m = static_cast<int>(std::clamp(room, 0.0, static_cast<double>(most)));
  // The estimate may be one too many: the last sum is checked exactly.
  while (m > 0 && !inside(t + m * d))
    --m;
  return m;
}

// m pixels at t + k x d (k = 0 .. m - 1, each exact): the table entry
// changes monotonically along them, so their table values are laid in runs
// of one entry, each run's end guessed from where t x 254 passes the entry's
// half and then settled by the entries themselves.
void LayUniform(const int* values, int last, double t, double d, int m, int* base)
{
  for (int k = 0; k < m;)
  {
    const int idx = TableIndex(t + k * d, last);
    int end = m;
    if (!(d == 0 || (d > 0 && idx == last) || (d < 0 && idx == 0)))
    {
      const double edge = (d > 0 ? idx + 0.5 : idx - 0.5) / 254;
      const double guess = std::floor((edge - t) / d) + 1;
      end = static_cast<int>(std::clamp(guess, static_cast<double>(k + 1), static_cast<double>(m)));
      while (end < m && TableIndex(t + end * d, last) == idx)
        ++end;
      while (end > k + 1 && TableIndex(t + (end - 1) * d, last) != idx)
        --end;
    }
    std::fill(base + k, base + end, values[idx]);
    k = end;
  }
}

// The kept pixels of a span from t by step: their table values where the
// additions are known to add one amount by runs of one table entry,
// elsewhere one by one; then each pixel plus its jitter number in one pass.
void LaySpanValues(const int* values, int last, double t, double step, int kept, BYTE* o, const int* drawn,
                   int* base)
{
  constexpr int kShortest = 16;
  for (int i = 0; i < kept;)
  {
    double d = 0;
    const int m = UniformStretch(t, step, kept - i, d);
    if (m < kShortest)
    {
      base[i] = values[TableIndex(t, last)];
      t += step;
      ++i;
      continue;
    }
    LayUniform(values, last, t, d, m, base + i);
    t += m * d;
    i += m;
  }
  if (drawn)
    for (int i = 0; i < kept; ++i)
      o[i] = static_cast<BYTE>(std::clamp(base[i] + drawn[i], 0, 254));
  else
    for (int i = 0; i < kept; ++i)
      o[i] = static_cast<BYTE>(std::clamp(base[i], 0, 254));
}
} // namespace

namespace
{
// One row's points of a list, found by IndexQuadRows before the rows are
// counted out.
struct LISTRUN
{
  int list;
  int y;
  std::uint32_t begin, end;
  int left, right;
  bool inOrder; // rising, or strictly falling (then turned round)
};

// Buffers that live through one map build, so the thousands of rungs and
// quadrilaterals allocate nothing once the largest has been seen.
struct MAPSCRATCH
{
  std::vector<std::size_t> start, next;
  std::vector<EDGEPOINT> sorted, merged, quad;
  std::vector<BYTE> span;
  std::vector<int> draws, entries;
  std::vector<LISTRUN> runs;
};

// The edge's points from A: one per column where the edge runs more across
// than down, one per row otherwise. The other coordinate follows the line by
// adding the slope once per step from the start, rounded half up, so the
// pixels are those of the path rasterizer's straight line; t runs by the
// distance from A (in line with A the distance needs no root: hypot(x, 0) is
// |x| exactly). Edges along a row or a column take their points in a loop of
// their own.
class CEdgeWalk
{
public:
  CEdgeWalk(std::vector<EDGEPOINT>& out, POINT a, double len, double tA, double tB)
      : m_out(out), m_at(out.size()), m_a(a), m_len(len), m_tA(tA), m_dt(tB - tA)
  {
  }
  void Emit(int x, int y)
  {
    const int ex = x - m_a.x, ey = y - m_a.y;
    const double dist = ey == 0   ? static_cast<double>(std::abs(ex))
                        : ex == 0 ? static_cast<double>(std::abs(ey))
                                  : std::hypot(static_cast<double>(ex), static_cast<double>(ey));
    m_out.push_back({x, y, m_tA + dist / m_len * m_dt});
  }
  // The next point of a slanted walk: where the rounded coordinate jumps by
  // more than one (only far from the origin, where the additions lose
  // precision), the corner between is laid first.
  void Step(int x, int y, bool xMajor)
  {
    const EDGEPOINT& l = m_out.back();
    if (xMajor && std::abs(y - l.y) > 1)
      Emit(l.x, y - (y > l.y ? 1 : -1));
    else if (!xMajor && std::abs(x - l.x) > 1)
      Emit(x - (x > l.x ? 1 : -1), l.y);
    Emit(x, y);
  }
  // The straight run along a row (dx steps) or a column from A, past A.
  void Run(int dx, int dy, int steps)
  {
    // The divisions in a loop of their own, which runs in vector registers;
    // the points are added a chunk at a time, so the chunk cleared by the
    // resize is still in the cache when it is written.
    constexpr int kChunk = 256;
    double share[kChunk];
    for (int k0 = 1; k0 <= steps; k0 += kChunk)
    {
      const int n = std::min(kChunk, steps - k0 + 1);
      for (int j = 0; j < n; ++j)
        share[j] = static_cast<double>(k0 + j) / m_len * m_dt;
      const std::size_t from = m_out.size();
      m_out.resize(from + static_cast<std::size_t>(n));
      EDGEPOINT* o = m_out.data() + from;
      const int ax = m_a.x, ay = m_a.y;
      const double tA = m_tA;
      for (int j = 0, k = k0; j < n; ++j, ++k)
        o[j] = {ax + dx * k, ay + dy * k, tA + share[j]};
    }
  }
  // Joins the last point to (x, y) when rounding left them apart: a step
  // along the row, one along the column, then the end.
  void JoinTo(int x, int y)
  {
    int cx = m_out.back().x, cy = m_out.back().y;
    if (cx == x && cy == y)
      return;
    if (std::abs(x - cx) > 1)
      Emit(cx = x - (x > cx ? 1 : -1), cy);
    if (std::abs(cy - y) > 1)
      Emit(cx, y - (y > cy ? 1 : -1));
    Emit(x, y);
  }
  const EDGEPOINT& Last() const { return m_out.back(); }
  int Count() const { return static_cast<int>(m_out.size() - m_at); }

private:
  std::vector<EDGEPOINT>& m_out;
  std::size_t m_at;
  POINT m_a;
  double m_len, m_tA, m_dt;
};

// alongRow, when given, answers whether the points lie on one row, each one
// column from the one before.
int RasterizeEdgeInto(std::vector<EDGEPOINT>& out, POINT A, POINT B, POINT origin, double tA, double tB,
                      bool* alongRow = nullptr)
{
  const POINT a{A.x - origin.x, A.y - origin.y}, b{B.x - origin.x, B.y - origin.y};
  const double len = std::hypot(static_cast<double>(B.x - A.x), static_cast<double>(B.y - A.y));
  if (alongRow)
    *alongRow = len == 0.0 || a.y == b.y;
  if (len == 0.0)
  {
    out.push_back({static_cast<int>(a.x), static_cast<int>(a.y), tA});
    return 1;
  }
  const int dx = b.x - a.x, dy = b.y - a.y;
  const int major = std::max(std::abs(dx), std::abs(dy));
  out.reserve(out.size() + static_cast<std::size_t>(major) + 4);
  CEdgeWalk walk(out, a, len, tA, tB);
  walk.Emit(a.x, a.y);
  if (std::abs(dy) > std::abs(dx))
  {
    const int s = dy > 0 ? 1 : -1;
    if (dx == 0)
      walk.Run(0, s, major);
    else
    {
      const double u = static_cast<double>(dx) / major;
      double f = a.x;
      for (int k = 1; k <= major; ++k)
      {
        f += u;
        walk.Step(CPathRaster::RoundPixel(f), a.y + s * k, false);
      }
    }
    if (walk.Last().x != b.x)
      walk.JoinTo(b.x, b.y);
  }
  else
  {
    const int s = dx > 0 ? 1 : -1;
    if (dy == 0)
      walk.Run(s, 0, major);
    else
    {
      const double v = static_cast<double>(dy) / major;
      double g = a.y;
      for (int k = 1; k <= major; ++k)
      {
        g += v;
        walk.Step(a.x + s * k, CPathRaster::RoundPixel(g), true);
      }
    }
    if (walk.Last().y != b.y)
      walk.JoinTo(b.x, b.y);
  }
  return walk.Count();
}

// A stable sort of one row's points by column. The row is made of the few
// pieces the straight edges leave on it, each already rising or strictly
// falling, so the pieces are found (a falling one turned round, which keeps
// the order since it holds no equal columns) and merged one after another;
// a row of many pieces goes to the general sort.
void SortRowByColumn(EDGEPOINT* first, EDGEPOINT* last, std::vector<EDGEPOINT>& merged)
{
  constexpr int kMaxPieces = 8;
  const auto byX = [](const EDGEPOINT& l, const EDGEPOINT& r) { return l.x < r.x; };
  const std::ptrdiff_t n = last - first;
  if (n < 2)
    return;
  std::ptrdiff_t ends[kMaxPieces];
  int pieces = 0;
  for (std::ptrdiff_t i = 0; i < n;)
  {
    if (pieces == kMaxPieces)
    {
      std::stable_sort(first, last, byX);
      return;
    }
    std::ptrdiff_t j = i + 1;
    if (j < n && first[j].x < first[i].x)
    {
      while (j < n && first[j].x < first[j - 1].x)
        ++j;
      std::reverse(first + i, first + j);
    }
    else
      while (j < n && first[j].x >= first[j - 1].x)
        ++j;
    ends[pieces++] = j;
    i = j;
  }
  if (pieces == 1)
    return;
  merged.resize(static_cast<std::size_t>(n));
  for (int k = 1; k < pieces; ++k)
  {
    EDGEPOINT* mid = first + ends[k - 1];
    EDGEPOINT* end = first + ends[k];
    const auto out = std::merge(first, mid, mid, end, merged.begin(), byX);
    std::copy(merged.begin(), out, first);
  }
}

// What a quadrilateral lays on each of its rows, and where each of its four
// point lists (previous rung, first boundary's edge, next rung, second
// boundary's edge) has its points on the row.
struct ROWEXTENT
{
  int count;
  int left;
  int right;
};
struct QUADROWS
{
  int y0 = 0;
  std::vector<ROWEXTENT> rows;
  // Per row, each list's points [begin, end), sorted by column; only when
  // ordered: every list keeps a row's points together and in column order
  // or strictly against it (turned round in place, which keeps the order
  // of equal columns since there are none).
  std::vector<std::array<std::pair<std::uint32_t, std::uint32_t>, 4>> runs;
  bool ordered = true;

  // Row y is laid again over the whole of [left, right] by this quadrilateral.
  bool Covers(int y, int left, int right) const
  {
    const std::size_t r = static_cast<std::size_t>(y - y0);
    if (y < y0 || r >= rows.size())
      return false;
    const ROWEXTENT& e = rows[r];
    return e.count >= 2 && e.left <= left && e.right >= right;
  }
};

void IndexQuadRows(std::vector<EDGEPOINT>* const lists[4], const bool alongRow[4], QUADROWS& q,
                   std::vector<LISTRUN>& found)
{
  // One pass over each list: where a row's points begin and end, whether
  // they keep to one direction along the row, and the rows reached.
  found.clear();
  int lo = INT_MAX, hi = INT_MIN;
  for (int l = 0; l < 4; ++l)
  {
    std::vector<EDGEPOINT>& pts = *lists[l];
    const std::size_t n = pts.size();
    const EDGEPOINT* p = pts.data();
    if (alongRow[l] && n > 0)
    {
      // An edge along a row (perhaps turned round already): one run, its
      // order told by its ends.
      const int y = p[0].y;
      const bool falling = n > 1 && p[n - 1].x < p[0].x;
      if (falling)
        std::reverse(pts.begin(), pts.end());
      found.push_back({l, y, 0, static_cast<std::uint32_t>(n), p[0].x, p[n - 1].x, true});
      lo = std::min(lo, y);
      hi = std::max(hi, y);
      continue;
    }
    for (std::size_t b = 0; b < n;)
    {
      const int y = p[b].y;
      std::size_t e = b + 1;
      bool rising = true, falling = true;
      if (e < n && p[e].y == y)
      {
        // An edge along the row steps one column at a time: that stretch
        // needs no comparison of order.
        const int d = p[e].x - p[b].x;
        if (d == 1 || d == -1)
        {
          for (++e; e < n && p[e].y == y && p[e].x - p[e - 1].x == d; ++e)
          {
          }
          rising = d == 1;
          falling = d == -1;
        }
        for (; e < n && p[e].y == y; ++e)
        {
          rising &= p[e].x >= p[e - 1].x;
          falling &= p[e].x < p[e - 1].x;
        }
      }
      LISTRUN run{l, y, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e), 0, 0, rising || falling};
      if (rising)
        run.left = p[b].x, run.right = p[e - 1].x;
      else if (falling)
        run.left = p[e - 1].x, run.right = p[b].x;
      else
      {
        run.left = INT_MAX, run.right = INT_MIN;
        for (std::size_t i = b; i < e; ++i)
        {
          run.left = std::min(run.left, p[i].x);
          run.right = std::max(run.right, p[i].x);
        }
      }
      if (falling && e - b > 1)
        std::reverse(pts.begin() + static_cast<std::ptrdiff_t>(b), pts.begin() + static_cast<std::ptrdiff_t>(e));
      lo = std::min(lo, y);
      hi = std::max(hi, y);
      found.push_back(run);
      b = e;
    }
  }
  q.ordered = true;
  q.rows.clear();
  q.runs.clear();
  if (lo > hi)
    return;
  q.y0 = lo;
  const std::size_t rows = static_cast<std::size_t>(hi - lo) + 1;
  q.rows.assign(rows, ROWEXTENT{0, INT_MAX, INT_MIN});
  q.runs.assign(rows, {});
  for (const LISTRUN& f : found)
  {
    const std::size_t r = static_cast<std::size_t>(f.y - lo);
    auto& run = q.runs[r][static_cast<std::size_t>(f.list)];
    // A list that comes back to a row, or a row's points out of order, is
    // sorted by the general fill.
    if (run.second != run.first || !f.inOrder)
      q.ordered = false;
    run = {f.begin, f.end};
    ROWEXTENT& x = q.rows[r];
    x.count += static_cast<int>(f.end - f.begin);
    x.left = std::min(x.left, f.left);
    x.right = std::max(x.right, f.right);
  }
}

// One row's spans: its n >= 2 points sorted by column. Neighbours cover the
// row from the leftmost to the rightmost point, each span ending where the
// next begins (which overwrites that pixel): the row is made in a buffer and
// written once. A span draws one jitter number per pixel, the overwritten
// end pixel included, so the row's numbers are drawn ahead in one batch and
// only the pixels that stay are worked out.
void FillSortedRow(CTiledImage& map, const EDGEPOINT* points, std::size_t n, const std::vector<int>& table,
                   CGradientJitter* jitter, MAPSCRATCH& scratch)
{
  std::vector<BYTE>& span = scratch.span;
  const int* values = table.data();
  const int lastValue = static_cast<int>(table.size()) - 1;
  const int left = points[0].x;
  span.resize(static_cast<std::size_t>(points[n - 1].x - left) + 1);
  BYTE* const out = span.data();
  scratch.entries.resize(span.size());
  const int* drawn = nullptr;
  if (jitter)
  {
    const std::size_t total = span.size() - 1 + (n - 1);
    scratch.draws.resize(total);
    jitter->Fill(scratch.draws.data(), static_cast<int>(total));
    drawn = scratch.draws.data();
  }
  for (std::size_t k = 0; k + 1 < n; ++k)
  {
    // Neighbours one column apart (a rung along the row): each keeps its own
    // value and draws two numbers.
    if (points[k + 1].x == points[k].x + 1 && k + 2 < n)
    {
      std::size_t m = k + 1;
      // Four neighbours at a time while the row goes on one column a step.
      while (m + 5 < n && points[m + 1].x == points[m].x + 1 && points[m + 2].x == points[m].x + 2 &&
             points[m + 3].x == points[m].x + 3 && points[m + 4].x == points[m].x + 4)
        m += 4;
      while (m + 2 < n && points[m + 1].x == points[m].x + 1)
        ++m;
      BYTE* o = out + (points[k].x - left);
      // The entries first, in a loop free of the table and the draws.
      const std::size_t count = m - k;
      int* entry = scratch.entries.data();
      const EDGEPOINT* from = points + k;
      for (std::size_t i = 0; i < count; ++i)
        entry[i] = TableIndex(from[i].t, lastValue);
      if (drawn)
      {
        for (std::size_t i = 0; i < count; ++i)
          o[i] = static_cast<BYTE>(std::clamp(values[entry[i]] + drawn[2 * i], 0, 254));
        drawn += 2 * count;
      }
      else
        for (std::size_t i = 0; i < count; ++i)
          o[i] = static_cast<BYTE>(std::clamp(values[entry[i]], 0, 254));
      k = m - 1;
      continue;
    }
    const EDGEPOINT& p = points[k];
    const EDGEPOINT& q = points[k + 1];
    const int diff = q.x - p.x;
    const int len = diff + 1;
    // The last span keeps its end pixel; the others leave it to the next.
    const int kept = k + 2 == n ? len : diff;
    BYTE* o = out + (p.x - left);
    if (diff >= 1 && kept > 1)
    {
      LaySpanValues(values, lastValue, p.t, (q.t - p.t) / len, kept, o, drawn, scratch.entries.data());
    }
    else if (kept)
      o[0] = MapValue(values, lastValue, p.t, drawn ? drawn[0] : 0); // t starts at p.t
    if (drawn)
      drawn += len;
  }
  map.PutRow(left, points[0].y, static_cast<int>(span.size()), out);
}

// A row that the next quadrilateral lays again over its whole extent is not
// worked out; its jitter numbers are passed over, so the sequence goes on as
// if they had been drawn.
bool SkipCoveredRow(const QUADROWS* later, int y, int left, int right, std::size_t n, CGradientJitter* jitter)
{
  if (!later || !later->Covers(y, left, right))
    return false;
  if (jitter)
    jitter->Skip(static_cast<std::uint64_t>(right - left) + (n - 1));
  return true;
}

void FillEdgeSpansWith(CTiledImage& map, std::vector<EDGEPOINT>& points, const std::vector<int>& table, int dither,
                       MAPSCRATCH& scratch, const QUADROWS* later = nullptr)
{
  // By row, then by column; points of one place keep their list order. A
  // quadrilateral spans few rows for many points, so the rows are counted
  // out first and only each row's few points are sorted.
  if (points.empty())
    return;
  const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                            [](const EDGEPOINT& l, const EDGEPOINT& r) { return l.y < r.y; });
  const int y0 = lo->y;
  std::vector<std::size_t>& start = scratch.start;
  start.assign(static_cast<std::size_t>(hi->y - y0) + 2, 0);
  for (const EDGEPOINT& p : points)
    ++start[static_cast<std::size_t>(p.y - y0) + 1];
  for (std::size_t i = 1; i < start.size(); ++i)
    start[i] += start[i - 1];
  std::vector<EDGEPOINT>& sorted = scratch.sorted;
  sorted.resize(points.size());
  {
    std::vector<std::size_t>& next = scratch.next;
    next.assign(start.begin(), start.end() - 1);
    for (const EDGEPOINT& p : points)
      sorted[next[static_cast<std::size_t>(p.y - y0)]++] = p;
  }
  for (std::size_t r = 0; r + 1 < start.size(); ++r)
    SortRowByColumn(sorted.data() + start[r], sorted.data() + start[r + 1], scratch.merged);
  points.swap(sorted);
  CGradientJitter jitter(dither);
  CGradientJitter* const draws = dither ? &jitter : nullptr;
  for (std::size_t r = 0; r + 1 < start.size(); ++r)
  {
    const EDGEPOINT* row = points.data() + start[r];
    const std::size_t n = start[r + 1] - start[r];
    if (n >= 2 && !SkipCoveredRow(later, row[0].y, row[0].x, row[n - 1].x, n, draws))
      FillSortedRow(map, row, n, table, draws, scratch);
  }
}

// One quadrilateral from its four lists, indexed by IndexQuadRows: each
// row's runs merged by column (a run of a lower list first on equal
// columns, as the stable sort of the lists one after another has it), the
// lists copied only where a row has points of more than one.
void FillQuadRows(CTiledImage& map, std::vector<EDGEPOINT>* const lists[4], const QUADROWS& q,
                  const std::vector<int>& table, int dither, MAPSCRATCH& scratch, const QUADROWS* later)
{
  if (!q.ordered)
  {
    std::vector<EDGEPOINT>& all = scratch.quad;
    all.clear();
    for (int l = 0; l < 4; ++l)
      all.insert(all.end(), lists[l]->begin(), lists[l]->end());
    FillEdgeSpansWith(map, all, table, dither, scratch, later);
    return;
  }
  if (q.rows.empty())
    return;
  CGradientJitter jitter(dither);
  CGradientJitter* const draws = dither ? &jitter : nullptr;
  for (std::size_t r = 0; r < q.rows.size(); ++r)
  {
    const ROWEXTENT& e = q.rows[r];
    const std::size_t n = static_cast<std::size_t>(e.count);
    const int y = q.y0 + static_cast<int>(r);
    if (n < 2 || SkipCoveredRow(later, y, e.left, e.right, n, draws))
      continue;
    const EDGEPOINT* head[4];
    const EDGEPOINT* tail[4];
    int ways = 0;
    for (int l = 0; l < 4; ++l)
    {
      const auto [b, f] = q.runs[r][static_cast<std::size_t>(l)];
      if (f > b)
      {
        head[ways] = lists[l]->data() + b;
        tail[ways++] = lists[l]->data() + f;
      }
    }
    if (ways == 1)
    {
      FillSortedRow(map, head[0], n, table, draws, scratch);
      continue;
    }
    std::vector<EDGEPOINT>& merged = scratch.merged;
    merged.resize(n);
    // The run with the leftmost head gives points until another run's head
    // comes first: one lower in the list order on an equal column too.
    for (EDGEPOINT* out = merged.data(); out != merged.data() + n;)
    {
      int pick = -1;
      for (int w = 0; w < ways; ++w)
        if (head[w] != tail[w] && (pick < 0 || head[w]->x < head[pick]->x))
          pick = w;
      int below = INT_MAX, upTo = INT_MAX;
      for (int w = 0; w < ways; ++w)
        if (w != pick && head[w] != tail[w])
        {
          if (w < pick)
            below = std::min(below, head[w]->x);
          else
            upTo = std::min(upTo, head[w]->x);
        }
      // The run is in column order: its points up to the first that another
      // run's head comes before are found by halving, and copied in one go.
      const EDGEPOINT* p = head[pick];
      const EDGEPOINT* stop = std::partition_point(
          p + 1, tail[pick], [below, upTo](const EDGEPOINT& pt) { return pt.x < below && pt.x <= upTo; });
      out = std::copy(p, stop, out);
      head[pick] = stop;
    }
    FillSortedRow(map, merged.data(), n, table, draws, scratch);
  }
}
} // namespace

int RasterizeEdge(std::vector<EDGEPOINT>& out, POINT A, POINT B, POINT origin, double tA, double tB)
{
  return RasterizeEdgeInto(out, A, B, origin, tA, tB);
}

void FillEdgeSpans(CTiledImage& map, std::vector<EDGEPOINT>& points, const std::vector<int>& table, int dither)
{
  MAPSCRATCH scratch;
  FillEdgeSpansWith(map, points, table, dither, scratch);
}

std::unique_ptr<CTiledImage> BuildGradientMap(RECT* R, const POINT* U, int nU, const POINT* W, int nW, double t0,
                                              double t1, const std::vector<int>& table, int dither)
{
  if (!U || !W || nU < 1 || nW < 1 || table.empty())
    return nullptr;
  RECT r{U[0].x, U[0].y, U[0].x + 1, U[0].y + 1};
  const auto grow = [&r](const POINT* pts, int n) {
    for (int i = 0; i < n; ++i)
    {
      r.left = std::min(r.left, pts[i].x);
      r.top = std::min(r.top, pts[i].y);
      r.right = std::max<LONG>(r.right, pts[i].x + 1);
      r.bottom = std::max<LONG>(r.bottom, pts[i].y + 1);
    }
  };
  grow(U, nU);
  grow(W, nW);
  auto map = std::make_unique<CTiledImage>();
  map->Create(r.right - r.left, r.bottom - r.top, 8, 255);
  const POINT origin{r.left, r.top};

  const int e = std::max(nU, nW);
  MAPSCRATCH scratch;
  // Quadrilateral k lies between rung k - 1 and rung k, and rows they share
  // are laid by both; the one after is made before a quadrilateral is
  // filled, so that rows it lays again are not worked out twice. Three
  // slots turn round: quadrilateral k's previous rung is the next rung of
  // the slot before.
  struct QUAD
  {
    std::vector<EDGEPOINT> first, next, second; // boundary edges and rung k
    std::vector<EDGEPOINT>* lists[4] = {};
    bool alongRow[4] = {}, nextAlongRow = false;
    QUADROWS rows;
  };
  QUAD slots[3];
  std::vector<EDGEPOINT> rung0;
  bool rung0AlongRow = false;
  RasterizeEdgeInto(rung0, U[0], W[0], origin, t0, t1, &rung0AlongRow);
  const int quads = e > 2 ? (e - 1) / 2 : 0;
  const auto make = [&](int k) {
    QUAD& q = slots[k % 3];
    const int ip = static_cast<int>(2LL * (k - 1) * nU / e), jp = static_cast<int>(2LL * (k - 1) * nW / e);
    const int i = static_cast<int>(2LL * k * nU / e), j = static_cast<int>(2LL * k * nW / e);
    q.first.clear();
    q.next.clear();
    q.second.clear();
    RasterizeEdgeInto(q.first, U[ip], U[i], origin, t0, t0, &q.alongRow[1]);
    RasterizeEdgeInto(q.next, U[i], W[j], origin, t0, t1, &q.nextAlongRow);
    RasterizeEdgeInto(q.second, W[jp], W[j], origin, t1, t1, &q.alongRow[3]);
    q.lists[0] = k == 1 ? &rung0 : &slots[(k - 1) % 3].next;
    q.alongRow[0] = k == 1 ? rung0AlongRow : slots[(k - 1) % 3].nextAlongRow;
    q.lists[1] = &q.first;
    q.lists[2] = &q.next;
    q.alongRow[2] = q.nextAlongRow;
    q.lists[3] = &q.second;
    IndexQuadRows(q.lists, q.alongRow, q.rows, scratch.runs);
  };
  if (quads >= 1)
    make(1);
  for (int k = 1; k <= quads; ++k)
  {
    const QUADROWS* later = nullptr;
    if (k < quads)
    {
      make(k + 1);
      later = &slots[(k + 1) % 3].rows;
    }
    const QUAD& q = slots[k % 3];
    FillQuadRows(*map, q.lists, q.rows, table, dither, scratch, later);
  }
  *R = r;
  return map;
}

BOOL RenderBetweenBoundaries(CTiledImage* layer, const GRADIENTSETTINGS& s, const POINT* U, int nU, const POINT* W,
                             int nW)
{
  if (!layer || layer->m_nBits == 1 || !U || !W || nU < 1 || nW < 1)
    return FALSE;
  const bool templateStyle = s.nStyle == GRADIENT_STYLE_TEMPLATE;
  if (templateStyle && !s.pTemplate)
    return FALSE;
  CAppState& app = AppState();
  try
  {
    std::vector<int> table;
    GRADIENTSETTINGS t = s;
    t.bPaletteMode = layer->m_nBits == 8;
    if (templateStyle)
      BuildThresholdTable(t, 254, table);
    else if (BuildRampTable(t, 254, table) < 0)
      return FALSE;
    RECT R{};
    std::unique_ptr<CTiledImage> map = BuildGradientMap(&R, U, nU, W, nW, 0.0, 1.0, table, s.nDither);
    if (!map)
      return FALSE;
    CUndoManager& undo = app.m_undo;
    undo.BeginStep(FALSE);
    undo.SaveRectLTRB(R.left, R.top, R.right, R.bottom);
    undo.EndStep();

    const double a = app.m_nPenOpacity * 0.01;
    const bool rgb = layer->m_nBits == 24;
    // Overlaid at full opacity gives the ramp colour itself.
    const bool copy = a == 1.0 && s.nCommand == GRADIENT_OVERLAID;
    std::vector<BYTE> colours, colours4;
    if (!templateStyle && rgb)
    {
      const CGradientRamp ramp(app.m_crForeColor, app.m_crBackColor, 255);
      colours.resize(255 * 3);
      colours4.resize(255 * 4);
      for (int q = 0; q < 255; ++q)
      {
        ramp.At(q, colours.data() + q * 3);
        std::memcpy(colours4.data() + q * 4, colours.data() + q * 3, 3);
      }
    }
    const int B = s.nPaletteBegin, P = s.nPaletteLen - 1;
    const int F = app.m_nForeIndex;
    const BYTE fore[3] = {GetBValue(app.m_crForeColor), GetGValue(app.m_crForeColor), GetRValue(app.m_crForeColor)};
    int ox = R.left, oy = R.top;
    if (templateStyle)
    {
      s.pTemplate->m_bRepeat = TRUE;
      if (!s.bFixPosition)
      {
        ox += g_paintContext.RandomOffset(6);
        oy += g_paintContext.RandomOffset(6);
      }
    }
    // A dithered ramp value may pass the range's end: indexed results stay
    // inside B .. B + P so they never leave the range or wrap past 255.
    const auto inRange = [B, P](int v) { return std::clamp(v, B, B + P); };
    const int w = R.right - R.left, h = R.bottom - R.top;
    const int bpp = layer->GetBytesPerPixel();
    std::vector<BYTE> mrow(static_cast<std::size_t>(w)), row(static_cast<std::size_t>(w) * bpp),
        trow(templateStyle ? static_cast<std::size_t>(w) : 0);
    CTimedProgressCtrl progress(h, nullptr);
    for (int i = 0; i < h; ++i)
    {
      progress.Step(i);
      map->GetRow(0, i, w, mrow.data(), 0xFFFFFFFF);
      layer->GetRow(R.left, R.top + i, w, row.data(), 0xFFFFFFFF);
      if (templateStyle)
        s.pTemplate->GetRow(ox, oy + i, w, trow.data(), 0xFFFFFFFF);
      if (copy && rgb && !templateStyle)
      {
        // The ramp colour itself wherever the map holds a value: each run
        // of such pixels stores four bytes a pixel (the fourth is the next
        // pixel's, laid right after) and three for its last.
        const BYTE* m = mrow.data();
        BYTE* px = row.data();
        const BYTE* c4 = colours4.data();
        for (int x = 0; x < w;)
        {
          const void* outside = std::memchr(m + x, 255, static_cast<std::size_t>(w - x));
          const int end = outside ? static_cast<int>(static_cast<const BYTE*>(outside) - m) : w;
          int p = x;
          for (; p + 4 < end; p += 4)
            for (int j = 0; j < 4; ++j)
              std::memcpy(px + static_cast<std::size_t>(p + j) * 3, c4 + static_cast<std::size_t>(m[p + j]) * 4, 4);
          for (; p + 1 < end; ++p)
            std::memcpy(px + static_cast<std::size_t>(p) * 3, c4 + static_cast<std::size_t>(m[p]) * 4, 4);
          if (p < end)
            std::memcpy(px + static_cast<std::size_t>(p) * 3, c4 + static_cast<std::size_t>(m[p]) * 4, 3);
          x = end + 1;
        }
        CPaintContext::PutSpanMasked(layer, R.left, R.top + i, w, row.data());
        continue;
      }
      for (int x = 0; x < w; ++x)
      {
        const int m = mrow[x];
        if (m == 255)
          continue;
        BYTE* px = row.data() + static_cast<std::size_t>(x) * bpp;
        if (templateStyle)
        {
          if (m + trow[x] <= 255)
            continue;
          if (rgb)
            for (int k = 0; k < 3; ++k)
              px[k] = static_cast<BYTE>(std::clamp(BlendChannel(s.nCommand, px[k], fore[k], a), 0, 255));
          else
          {
            const int p = px[0];
            int v;
            // The fore index's place in the range, not its absolute index.
            if (s.nCommand == GRADIENT_DARKEN)
              v = B + std::max(0, Trunc((p - B) - a * (P - (F - B))));
            else if (s.nCommand == GRADIENT_LIGHTEN)
              v = B + std::min(P, Trunc((p - B) + a * (P - (F - B))));
            else
              v = Trunc(F * a + p * (1 - a));
            px[0] = static_cast<BYTE>(std::clamp(v, 0, 255));
          }
        }
        else if (rgb)
        {
          const BYTE* c = colours.data() + static_cast<std::size_t>(m) * 3;
          if (copy)
          {
            px[0] = c[0], px[1] = c[1], px[2] = c[2];
            continue;
          }
          for (int k = 0; k < 3; ++k)
            px[k] = static_cast<BYTE>(std::clamp(BlendChannel(s.nCommand, px[k], c[k], a), 0, 255));
        }
        else
        {
          const int p = px[0];
          int v;
          if (s.nCommand == GRADIENT_DARKEN)
            v = B + std::max(0, Trunc((p - B) - a * (P - m)));
          else if (s.nCommand == GRADIENT_LIGHTEN)
            v = B + std::min(P, Trunc((p - B) + a * (P - m)));
          else
            v = B + Trunc((p - B) * (1 - a) + m * a);
          px[0] = static_cast<BYTE>(std::clamp(inRange(v), 0, 255));
        }
      }
      CPaintContext::PutSpanMasked(layer, R.left, R.top + i, w, row.data());
    }
    return TRUE;
  }
  catch (...)
  {
    ReportCaughtException();
    return FALSE;
  }
}
