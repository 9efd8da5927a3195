#include "tools/shapes/GradientMap.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ShareUnits.h"
#include "platform/core/Rounding.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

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

// f after n more additions of u, each rounded: where the additions are
// known to add one amount many are taken at once, the others one by one; the
// sums are those of adding u n times.
double AddSteps(double f, double u, int n)
{
  while (n > 0)
  {
    double d = 0;
    int m = 0;
    if (f > 0)
      m = UniformStretch(f, u, n, d);
    else if (f < 0)
    {
      // Rounding to nearest is the same on both sides of 0.
      m = UniformStretch(-f, -u, n, d);
      d = -d;
    }
    if (m < 1)
    {
      f += u;
      --n;
      continue;
    }
    f += m * d;
    n -= m;
  }
  return f;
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

// Some of a row's points in column order, one after another in memory.
struct ROWPIECE
{
  const EDGEPOINT* p;
  std::size_t n;
};

// A row merged from several lists is filled from its pieces where they lie
// while they hold this many points on average.
constexpr std::size_t kShortPiece = 16;

// Where the rows of a map go: the whole map, or a band of it in plain memory
// whose first row is y0.
struct MAPTARGET
{
  CTiledImage* map = nullptr;
  BYTE* band = nullptr;
  int y0 = 0;
  std::size_t stride = 0;
  // A band row's pixels set so far, left[r] .. right[r] (none while
  // left > right): the band is never cleared as a whole, only the gaps a
  // span leaves between itself and the pixels set before it.
  int* left = nullptr;
  int* right = nullptr;

  // Row y of the band, about to have columns l .. r set.
  BYTE* Touch(int y, int l, int r) const
  {
    const std::size_t i = static_cast<std::size_t>(y - y0);
    BYTE* row = band + i * stride;
    int& lo = left[i];
    int& hi = right[i];
    if (lo > hi)
    {
      lo = l, hi = r;
      return row;
    }
    if (l > hi + 1)
      std::memset(row + hi + 1, 255, static_cast<std::size_t>(l - hi - 1));
    if (r < lo - 1)
      std::memset(row + r + 1, 255, static_cast<std::size_t>(lo - r - 1));
    lo = std::min(lo, l);
    hi = std::max(hi, r);
    return row;
  }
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
  std::vector<ROWPIECE> pieces;
};

// The rows of the map a walk keeps points on, [y0, y1): a band builds only
// its own rows, yet walks an edge from its start so that the points are
// those of the whole walk.
struct ROWWINDOW
{
  int y0 = INT_MIN;
  int y1 = INT_MAX;
  // Only the points' places are wanted (to count what a row draws): t is
  // not worked out (each point takes the start's), saving its division or
  // root.
  bool placesOnly = false;
  bool Holds(int y) const { return y >= y0 && y < y1; }
};

// The edge's points from A: one per column where the edge runs more across
// than down, one per row otherwise. The other coordinate follows the line by
// adding the slope once per step from the start, rounded half up, so the
// pixels are those of the path rasterizer's straight line; t runs by the
// distance from A (in line with A the distance needs no root: hypot(x, 0) is
// |x| exactly). Edges along a row or a column take their points in a loop of
// their own. Points outside the window are walked but not kept.
class CEdgeWalk
{
public:
  CEdgeWalk(std::vector<EDGEPOINT>& out, POINT a, double len, double tA, double tB, ROWWINDOW window)
      : m_out(out), m_at(out.size()), m_a(a), m_len(len), m_tA(tA), m_dt(tB - tA), m_window(window)
  {
  }
  void Emit(int x, int y)
  {
    m_lastX = x, m_lastY = y;
    if (!m_window.Holds(y))
      return;
    if (m_window.placesOnly)
    {
      m_out.push_back({x, y, m_tA});
      return;
    }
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
    if (xMajor && std::abs(y - m_lastY) > 1)
      Emit(m_lastX, y - (y > m_lastY ? 1 : -1));
    else if (!xMajor && std::abs(x - m_lastX) > 1)
      Emit(x - (x > m_lastX ? 1 : -1), m_lastY);
    Emit(x, y);
  }
  // The straight run along a row (dx steps) or a column from A, past A.
  void Run(int dx, int dy, int steps)
  {
    m_lastX = m_a.x + dx * steps, m_lastY = m_a.y + dy * steps;
    // The steps whose rows the window holds.
    int first = 1, last = steps;
    if (dy == 0 && !m_window.Holds(m_a.y))
      return;
    if (dy != 0)
    {
      const long long lo = static_cast<long long>(m_window.y0) - m_a.y,
                      hi = static_cast<long long>(m_window.y1) - 1 - m_a.y;
      first = static_cast<int>(std::max<long long>(first, dy > 0 ? lo : -hi));
      last = static_cast<int>(std::min<long long>(last, dy > 0 ? hi : -lo));
    }
    // The divisions in a loop of their own, which runs in vector registers;
    // the points are added a chunk at a time, so the chunk cleared by the
    // resize is still in the cache when it is written.
    constexpr int kChunk = 256;
    double share[kChunk];
    const int ax = m_a.x, ay = m_a.y;
    const double tA = m_tA;
    for (int k0 = first; k0 <= last; k0 += kChunk)
    {
      const int n = std::min(kChunk, last - k0 + 1);
      if (m_window.placesOnly)
        std::fill(share, share + n, 0.0);
      else
        for (int j = 0; j < n; ++j)
          share[j] = static_cast<double>(k0 + j) / m_len * m_dt;
      const std::size_t from = m_out.size();
      m_out.resize(from + static_cast<std::size_t>(n));
      EDGEPOINT* o = m_out.data() + from;
      for (int j = 0, k = k0; j < n; ++j, ++k)
        o[j] = {ax + dx * k, ay + dy * k, tA + share[j]};
    }
  }
  // Joins the last point to (x, y) when rounding left them apart: a step
  // along the row, one along the column, then the end.
  void JoinTo(int x, int y)
  {
    int cx = m_lastX, cy = m_lastY;
    if (cx == x && cy == y)
      return;
    if (std::abs(x - cx) > 1)
      Emit(cx = x - (x > cx ? 1 : -1), cy);
    if (std::abs(cy - y) > 1)
      Emit(cx, y - (y > cy ? 1 : -1));
    Emit(x, y);
  }
  int LastX() const { return m_lastX; }
  int LastY() const { return m_lastY; }
  // Goes on from (x, y) as the last point walked, the points before it
  // passed over.
  void Resume(int x, int y) { m_lastX = x, m_lastY = y; }
  int Count() const { return static_cast<int>(m_out.size() - m_at); }

private:
  std::vector<EDGEPOINT>& m_out;
  std::size_t m_at;
  POINT m_a;
  double m_len, m_tA, m_dt;
  ROWWINDOW m_window;
  int m_lastX = 0, m_lastY = 0; // the last point walked, kept or not
};

// alongRow, when given, answers whether the points lie on one row, each one
// column from the one before.
int RasterizeEdgeInto(std::vector<EDGEPOINT>& out, POINT A, POINT B, POINT origin, double tA, double tB,
                      bool* alongRow = nullptr, ROWWINDOW window = {})
{
  const POINT a{A.x - origin.x, A.y - origin.y}, b{B.x - origin.x, B.y - origin.y};
  const double len = std::hypot(static_cast<double>(B.x - A.x), static_cast<double>(B.y - A.y));
  if (alongRow)
    *alongRow = len == 0.0 || a.y == b.y;
  if (len == 0.0)
  {
    if (!window.Holds(static_cast<int>(a.y)))
      return 0;
    out.push_back({static_cast<int>(a.x), static_cast<int>(a.y), tA});
    return 1;
  }
  const int dx = b.x - a.x, dy = b.y - a.y;
  const int major = std::max(std::abs(dx), std::abs(dy));
  CEdgeWalk walk(out, a, len, tA, tB, window);
  walk.Emit(a.x, a.y);
  if (std::abs(dy) > std::abs(dx))
  {
    out.reserve(out.size() + static_cast<std::size_t>(std::min<long long>(
                                 major, static_cast<long long>(window.y1) - window.y0)) +
                4);
    const int s = dy > 0 ? 1 : -1;
    if (dx == 0)
      walk.Run(0, s, major);
    else
    {
      const double u = static_cast<double>(dx) / major;
      double f = a.x;
      // Step k lies on row a.y + s k and its corner on the row before: the
      // steps that can reach the window's rows, the walk taken to the first
      // of them by the sums alone.
      const long long lo = s > 0 ? static_cast<long long>(window.y0) - a.y : a.y - (window.y1 - 1LL);
      const long long hi = s > 0 ? window.y1 - 1LL - a.y : static_cast<long long>(a.y) - window.y0;
      const int first = static_cast<int>(std::clamp<long long>(lo, 1, major + 1LL));
      const int last = static_cast<int>(std::clamp<long long>(hi + 1, 0, major));
      if (first > 1 && first <= last)
      {
        f = AddSteps(f, u, first - 1);
        walk.Resume(CPathRaster::RoundPixel(f), a.y + s * (first - 1));
      }
      for (int k = first; k <= last; ++k)
      {
        f += u;
        walk.Step(CPathRaster::RoundPixel(f), a.y + s * k, false);
      }
      // Stopped short of B, the walk has no more points on the window's
      // rows: the join lies on B's row.
      if (last < major || first > last)
        return walk.Count();
    }
    if (walk.LastX() != b.x)
      walk.JoinTo(b.x, b.y);
  }
  else
  {
    out.reserve(out.size() + static_cast<std::size_t>(major) + 4);
    const int s = dx > 0 ? 1 : -1;
    if (dy == 0)
      walk.Run(s, 0, major);
    else
    {
      const double v = static_cast<double>(dy) / major;
      double g = a.y;
      // The rows only go one way: the walk is taken by the sums alone to a
      // step estimated to lie before the window's rows (checked, else it
      // starts at A), and stops once its last point is past them, since
      // every later point and corner lies further on.
      int first = 1;
      const double y0 = window.y0, y1 = window.y1;
      const double before = v > 0 ? (y0 - 1.5 - a.y) / v : (a.y - y1 - 0.5) / -v;
      if (before >= 1)
      {
        const int skip = static_cast<int>(std::min<double>(std::floor(before), major - 1));
        const double at = AddSteps(g, v, skip);
        const int row = CPathRaster::RoundPixel(at);
        if (v > 0 ? row < window.y0 : row >= window.y1)
        {
          g = at;
          first = skip + 1;
          walk.Resume(a.x + s * skip, row);
        }
      }
      for (int k = first; k <= major; ++k)
      {
        if (v > 0 ? walk.LastY() >= window.y1 : walk.LastY() < window.y0)
          return walk.Count();
        g += v;
        walk.Step(a.x + s * k, CPathRaster::RoundPixel(g), true);
      }
    }
    if (walk.LastY() != b.y)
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

// stands, when given, is the number of points each list stands for: a list
// along a row may hold its two ends only (when the points are only
// counted), and its run then ends past them.
void IndexQuadRows(std::vector<EDGEPOINT>* const lists[4], const bool alongRow[4], QUADROWS& q,
                   std::vector<LISTRUN>& found, const std::size_t* stands = nullptr)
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
      found.push_back({l, y, 0, static_cast<std::uint32_t>(stands ? stands[l] : n), p[0].x, p[n - 1].x, true});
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

// The spans between each two neighbours of points[0 .. n - 1] into out
// (column left at out[0]), each pair drawing its numbers from drawn on.
// endsRow: the last pair is the row's last span, which keeps its end pixel.
void FillPairs(const EDGEPOINT* points, std::size_t n, bool endsRow, BYTE* out, int left, const int*& drawn,
               const std::vector<int>& table, MAPSCRATCH& scratch)
{
  const int* values = table.data();
  const int lastValue = static_cast<int>(table.size()) - 1;
  // The furthest point a run of neighbours one column apart may reach: the
  // row's last span is always laid as a span.
  const std::size_t mMax = endsRow ? n - 2 : n - 1;
  for (std::size_t k = 0; k + 1 < n; ++k)
  {
    // Neighbours one column apart (a rung along the row): each keeps its own
    // value and draws two numbers.
    if (points[k + 1].x == points[k].x + 1 && k + 1 <= mMax)
    {
      std::size_t m = k + 1;
      // Four neighbours at a time while the row goes on one column a step.
      while (m + 4 <= mMax && points[m + 1].x == points[m].x + 1 && points[m + 2].x == points[m].x + 2 &&
             points[m + 3].x == points[m].x + 3 && points[m + 4].x == points[m].x + 4)
        m += 4;
      while (m < mMax && points[m + 1].x == points[m].x + 1)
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
    const int kept = endsRow && k + 2 == n ? len : diff;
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
}

// One row's spans: its n >= 2 points sorted by column, given as pieces
// that follow one another (so a row merged from several lists needs no copy
// of their points). Neighbours cover the row from the leftmost to the
// rightmost point, each span ending where the next begins (which overwrites
// that pixel): the row is made in a buffer and written once. A span draws
// one jitter number per pixel, the overwritten end pixel included, so the
// row's numbers are drawn ahead in one batch and only the pixels that stay
// are worked out.
void FillSortedRow(const MAPTARGET& target, const ROWPIECE* pieces, std::size_t count, std::size_t n,
                   const std::vector<int>& table, CGradientJitter* jitter, MAPSCRATCH& scratch)
{
  const EDGEPOINT& first = pieces[0].p[0];
  const EDGEPOINT& last = pieces[count - 1].p[pieces[count - 1].n - 1];
  const int left = first.x;
  const std::size_t width = static_cast<std::size_t>(last.x - left) + 1;
  BYTE* out = nullptr;
  if (target.band)
    out = target.Touch(first.y, left, left + static_cast<int>(width) - 1) + left;
  else
  {
    scratch.span.resize(width);
    out = scratch.span.data();
  }
  // The buffers only grow: rows of different widths take turns, and a
  // shrink and a grow would clear the room again each time.
  if (scratch.entries.size() < width)
    scratch.entries.resize(width);
  const int* drawn = nullptr;
  if (jitter)
  {
    const std::size_t total = width - 1 + (n - 1);
    if (scratch.draws.size() < total)
      scratch.draws.resize(total);
    jitter->Fill(scratch.draws.data(), static_cast<int>(total));
    drawn = scratch.draws.data();
  }
  for (std::size_t i = 0; i < count; ++i)
  {
    const bool lastPiece = i + 1 == count;
    if (i > 0)
    {
      // The pair that joins this piece to the one before.
      const EDGEPOINT pair[2] = {pieces[i - 1].p[pieces[i - 1].n - 1], pieces[i].p[0]};
      FillPairs(pair, 2, lastPiece && pieces[i].n == 1, out, left, drawn, table, scratch);
    }
    FillPairs(pieces[i].p, pieces[i].n, lastPiece, out, left, drawn, table, scratch);
  }
  if (!target.band)
    target.map->PutRow(left, first.y, static_cast<int>(width), out);
}

void FillSortedRow(const MAPTARGET& target, const EDGEPOINT* points, std::size_t n, const std::vector<int>& table,
                   CGradientJitter* jitter, MAPSCRATCH& scratch)
{
  const ROWPIECE whole{points, n};
  FillSortedRow(target, &whole, 1, n, table, jitter, scratch);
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

void FillEdgeSpansWith(const MAPTARGET& target, std::vector<EDGEPOINT>& points, const std::vector<int>& table,
                       CGradientJitter* draws, MAPSCRATCH& scratch, const QUADROWS* later = nullptr)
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
  for (std::size_t r = 0; r + 1 < start.size(); ++r)
  {
    const EDGEPOINT* row = points.data() + start[r];
    const std::size_t n = start[r + 1] - start[r];
    if (n >= 2 && !SkipCoveredRow(later, row[0].y, row[0].x, row[n - 1].x, n, draws))
      FillSortedRow(target, row, n, table, draws, scratch);
  }
}

// One quadrilateral from its four lists, indexed by IndexQuadRows: each
// row's runs merged by column (a run of a lower list first on equal
// columns, as the stable sort of the lists one after another has it), the
// lists copied only where a row has points of more than one.
void FillQuadRows(const MAPTARGET& target, std::vector<EDGEPOINT>* const lists[4], const QUADROWS& q,
                  const std::vector<int>& table, CGradientJitter* draws, MAPSCRATCH& scratch, const QUADROWS* later)
{
  if (!q.ordered)
  {
    std::vector<EDGEPOINT>& all = scratch.quad;
    all.clear();
    for (int l = 0; l < 4; ++l)
      all.insert(all.end(), lists[l]->begin(), lists[l]->end());
    FillEdgeSpansWith(target, all, table, draws, scratch, later);
    return;
  }
  if (q.rows.empty())
    return;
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
      FillSortedRow(target, head[0], n, table, draws, scratch);
      continue;
    }
    // The run with the leftmost head gives points until another run's head
    // comes first: one lower in the list order on an equal column too.
    std::vector<ROWPIECE>& pieces = scratch.pieces;
    pieces.clear();
    for (std::size_t taken = 0; taken < n;)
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
      // run's head comes before are found by halving, and taken in one go.
      const EDGEPOINT* p = head[pick];
      const EDGEPOINT* stop = std::partition_point(
          p + 1, tail[pick], [below, upTo](const EDGEPOINT& pt) { return pt.x < below && pt.x <= upTo; });
      pieces.push_back({p, static_cast<std::size_t>(stop - p)});
      taken += static_cast<std::size_t>(stop - p);
      head[pick] = stop;
    }
    // Long pieces are filled where they lie; many short ones are copied
    // together first, which costs less than joining each to the next.
    if (pieces.size() * kShortPiece > n)
    {
      std::vector<EDGEPOINT>& merged = scratch.merged;
      if (merged.size() < n)
        merged.resize(n); // only grows, as FillSortedRow's buffers
      EDGEPOINT* out = merged.data();
      for (const ROWPIECE& piece : pieces)
        out = std::copy(piece.p, piece.p + piece.n, out);
      pieces.assign(1, ROWPIECE{merged.data(), n});
    }
    FillSortedRow(target, pieces.data(), pieces.size(), n, table, draws, scratch);
  }
}

// Where the rungs of a map meet the boundaries: rung k joins U[I(k)] and
// W[J(k)], and quadrilateral k (1 .. quads) lies between rungs k - 1 and k.
struct MAPCORNERS
{
  const POINT* U;
  int nU;
  const POINT* W;
  int nW;
  POINT origin;
  double t0, t1;
  int e = std::max(nU, nW);
  int quads = e > 2 ? (e - 1) / 2 : 0;

  int I(int k) const { return static_cast<int>(2LL * k * nU / e); }
  int J(int k) const { return static_cast<int>(2LL * k * nW / e); }
};

// Quadrilateral k's four point lists and its rows.
struct QUAD
{
  int k = -1;
  std::vector<EDGEPOINT> prev, first, next, second; // rung k - 1 when walked here, boundary edges, rung k
  std::vector<EDGEPOINT>* lists[4] = {};
  bool alongRow[4] = {}, nextAlongRow = false;
  std::size_t stands[4] = {}, nextStands = 0; // the points each list stands for
  QUADROWS rows;
};

// Makes quadrilaterals in turn, their points on the window's rows only.
// Three slots turn round: while quadrilateral k is filled, k + 1 is made,
// and k's previous rung is the next rung of the slot before when that one
// was made.
class CQuadMaker
{
public:
  CQuadMaker(const MAPCORNERS& c, ROWWINDOW window) : m_c(c), m_window(window) {}

  // prevEmpty: rung k - 1 is known to hold no point in the window, so it is
  // not walked when quadrilateral k - 1 was not made.
  QUAD& Make(int k, bool prevEmpty, MAPSCRATCH& scratch)
  {
    QUAD& q = m_slots[k % 3];
    QUAD& before = m_slots[(k - 1) % 3];
    const int ip = m_c.I(k - 1), jp = m_c.J(k - 1), i = m_c.I(k), j = m_c.J(k);
    q.k = -1;
    q.prev.clear();
    q.first.clear();
    q.next.clear();
    q.second.clear();
    q.stands[1] = Walk(q.first, m_c.U[ip], m_c.U[i], m_c.t0, m_c.t0, &q.alongRow[1]);
    q.nextStands = Walk(q.next, m_c.U[i], m_c.W[j], m_c.t0, m_c.t1, &q.nextAlongRow);
    q.stands[3] = Walk(q.second, m_c.W[jp], m_c.W[j], m_c.t1, m_c.t1, &q.alongRow[3]);
    if (k > 1 && before.k == k - 1)
    {
      q.lists[0] = &before.next;
      q.alongRow[0] = before.nextAlongRow;
      q.stands[0] = before.nextStands;
    }
    else
    {
      q.alongRow[0] = false;
      q.stands[0] = 0;
      if (k == 1 || !prevEmpty)
        q.stands[0] = Walk(q.prev, m_c.U[ip], m_c.W[jp], m_c.t0, m_c.t1, &q.alongRow[0]);
      q.lists[0] = &q.prev;
    }
    q.lists[1] = &q.first;
    q.lists[2] = &q.next;
    q.alongRow[2] = q.nextAlongRow;
    q.stands[2] = q.nextStands;
    q.lists[3] = &q.second;
    IndexQuadRows(q.lists, q.alongRow, q.rows, scratch.runs, m_window.placesOnly ? q.stands : nullptr);
    q.k = k;
    return q;
  }
  QUAD* Made(int k) { return m_slots[k % 3].k == k ? &m_slots[k % 3] : nullptr; }

private:
  // The edge's points into out, and the number of points they stand for:
  // when only places are wanted, an edge along a row keeps its two ends, as
  // its rows and columns are known from them.
  std::size_t Walk(std::vector<EDGEPOINT>& out, POINT A, POINT B, double tA, double tB, bool* alongRow)
  {
    if (m_window.placesOnly && A.y == B.y && A.x != B.x)
    {
      const int y = static_cast<int>(A.y - m_c.origin.y);
      if (alongRow)
        *alongRow = true;
      if (!m_window.Holds(y))
        return 0;
      out.push_back({static_cast<int>(A.x - m_c.origin.x), y, tA});
      out.push_back({static_cast<int>(B.x - m_c.origin.x), y, tA});
      return static_cast<std::size_t>(std::abs(B.x - A.x)) + 1;
    }
    RasterizeEdgeInto(out, A, B, m_c.origin, tA, tB, alongRow, m_window);
    return out.size();
  }

  const MAPCORNERS& m_c;
  ROWWINDOW m_window;
  QUAD m_slots[3];
};

// Fills the quadrilaterals of `order` (rising) into the target, their rows
// in the window; jitterOf(k) gives the sequence quadrilateral k draws from
// (null without dither). Rows a next quadrilateral lays again over their
// whole extent are passed over.
template <class JitterOf>
void FillQuads(const MAPCORNERS& c, ROWWINDOW window, const std::vector<int>& order, const MAPTARGET& target,
               const std::vector<int>& table, JitterOf&& jitterOf, MAPSCRATCH& scratch)
{
  CQuadMaker maker(c, window);
  for (std::size_t n = 0; n < order.size(); ++n)
  {
    const int k = order[n];
    // A quadrilateral left out of the order has no point in the window.
    QUAD* q = maker.Made(k);
    if (!q)
      q = &maker.Make(k, n == 0 || order[n - 1] != k - 1, scratch);
    const QUADROWS* later = nullptr;
    if (n + 1 < order.size() && order[n + 1] == k + 1)
      later = &maker.Make(k + 1, false, scratch).rows;
    FillQuadRows(target, q->lists, q->rows, table, jitterOf(k), scratch, later);
  }
}

// The jitter numbers quadrilateral k draws on each of its rows, in row
// order: a row of n >= 2 points from left to right draws one a pixel and
// one more for each point after the first (the overwritten ends).
template <class F>
void ForEachRowDraws(const QUADROWS& q, F&& f)
{
  for (std::size_t r = 0; r < q.rows.size(); ++r)
  {
    const ROWEXTENT& e = q.rows[r];
    if (e.count >= 2)
      f(q.y0 + static_cast<int>(r),
        static_cast<std::uint64_t>(e.right - e.left) + static_cast<std::uint64_t>(e.count - 1));
  }
}

} // namespace

int RasterizeEdge(std::vector<EDGEPOINT>& out, POINT A, POINT B, POINT origin, double tA, double tB, int rowFrom,
                  int rowTo)
{
  return RasterizeEdgeInto(out, A, B, origin, tA, tB, nullptr, ROWWINDOW{rowFrom, rowTo});
}

void FillEdgeSpans(CTiledImage& map, std::vector<EDGEPOINT>& points, const std::vector<int>& table, int dither)
{
  MAPSCRATCH scratch;
  CGradientJitter jitter(dither);
  FillEdgeSpansWith(MAPTARGET{&map}, points, table, dither ? &jitter : nullptr, scratch);
}

namespace
{
// The rectangle of the region between U and W (right and bottom exclusive).
RECT MapRect(const POINT* U, int nU, const POINT* W, int nW)
{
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
  return r;
}
} // namespace

std::unique_ptr<CTiledImage> BuildGradientMap(RECT* R, const POINT* U, int nU, const POINT* W, int nW, double t0,
                                              double t1, const std::vector<int>& table, int dither)
{
  if (!U || !W || nU < 1 || nW < 1 || table.empty())
    return nullptr;
  const RECT r = MapRect(U, nU, W, nW);
  auto map = std::make_unique<CTiledImage>();
  map->Create(r.right - r.left, r.bottom - r.top, 8, 255);
  const MAPCORNERS c{U, nU, W, nW, POINT{r.left, r.top}, t0, t1};
  // Quadrilateral k lies between rung k - 1 and rung k, and rows they share
  // are laid by both, in turn.
  std::vector<int> order(static_cast<std::size_t>(c.quads));
  for (int k = 1; k <= c.quads; ++k)
    order[static_cast<std::size_t>(k - 1)] = k;
  MAPSCRATCH scratch;
  CGradientJitter jitter(dither);
  FillQuads(c, ROWWINDOW{}, order, MAPTARGET{map.get()}, table, [&](int) { return dither ? &jitter : nullptr; },
            scratch);
  *R = r;
  return map;
}

int CGradientMapBands::BandTop(int b) const
{
  if (b <= 0)
    return 0;
  return (FloorDiv(m_rect.top, m_bandRows) + b) * m_bandRows - m_rect.top;
}

bool CGradientMapBands::Prepare(const POINT* U, int nU, const POINT* W, int nW, double t0, double t1,
                                const std::vector<int>& table, int dither, int bandRows, int threads)
{
  if (!U || !W || nU < 1 || nW < 1 || table.empty() || bandRows < 1)
    return false;
  m_U = U, m_W = W, m_nU = nU, m_nW = nW, m_t0 = t0, m_t1 = t1;
  m_table = table;
  m_dither = dither;
  m_bandRows = bandRows;
  m_threads = std::max(threads, 1);
  m_rect = MapRect(U, nU, W, nW);
  const int base = FloorDiv(m_rect.top, bandRows);
  m_bands = FloorDiv(m_rect.bottom - 1, bandRows) - base + 1;
  const auto bandOf = [this, base](int y) { return FloorDiv(m_rect.top + y, m_bandRows) - base; };
  const MAPCORNERS c{U, nU, W, nW, POINT{m_rect.left, m_rect.top}, t0, t1};
  m_quads.assign(static_cast<std::size_t>(c.quads), QUADBANDS{});
  // Runs of quadrilaterals walked whole, each run from its first one's
  // previous rung.
  const int runs = std::min(c.quads, 4 * m_threads);
  ShareUnits(
    runs, m_threads, [] { return MAPSCRATCH(); },
    [&](int u, MAPSCRATCH& scratch) {
      CQuadMaker maker(c, ROWWINDOW{INT_MIN, INT_MAX, true});
      const int from = static_cast<int>(1 + static_cast<long long>(c.quads) * u / runs);
      const int to = static_cast<int>(static_cast<long long>(c.quads) * (u + 1) / runs);
      for (int k = from; k <= to; ++k)
      {
        const QUADROWS& q = maker.Make(k, false, scratch).rows;
        QUADBANDS& qb = m_quads[static_cast<std::size_t>(k - 1)];
        if (q.rows.empty())
          continue;
        qb.first = bandOf(q.y0);
        qb.last = bandOf(q.y0 + static_cast<int>(q.rows.size()) - 1);
        std::vector<std::uint64_t>& on = qb.onBands;
        on.assign(static_cast<std::size_t>(qb.last - qb.first) + 1, 0);
        ForEachRowDraws(q, [&](int y, std::uint64_t d) { on[static_cast<std::size_t>(bandOf(y) - qb.first)] += d; });
        // Each band's entry becomes the numbers drawn on the bands above it.
        std::uint64_t sum = 0;
        for (std::uint64_t& v : on)
          sum += std::exchange(v, sum);
        qb.draws = sum;
      }
    },
    [](int) {});
  std::uint64_t total = 0;
  for (QUADBANDS& qb : m_quads)
  {
    qb.before = total;
    total += qb.draws;
  }
  m_firstState = static_cast<std::uint32_t>(g_paintContext.m_nRandState);
  if (dither)
  {
    CGradientJitter after(dither, m_firstState);
    after.Skip(total);
    g_paintContext.m_nRandState = static_cast<int>(after.State());
  }
  return true;
}

void CGradientMapBands::Build(const std::function<void(const GRADIENTBAND&)>& lay,
                              const std::function<void(int)>& step) const
{
  const int w = m_rect.right - m_rect.left;
  const std::size_t stride = static_cast<std::size_t>(w);
  const MAPCORNERS c{m_U, m_nU, m_W, m_nW, POINT{m_rect.left, m_rect.top}, m_t0, m_t1};
  struct BANDSCRATCH
  {
    MAPSCRATCH map;
    std::vector<BYTE> pixels;
    std::vector<int> left, right, order;
  };
  ShareUnits(
    m_bands, m_threads, [] { return BANDSCRATCH(); },
    [&](int b, BANDSCRATCH& s) {
      const int y0 = BandTop(b), y1 = BandBottom(b);
      const std::size_t rows = static_cast<std::size_t>(y1 - y0);
      // Never cleared: each row keeps the extent of its pixels set.
      s.pixels.resize(rows * stride);
      s.left.assign(rows, INT_MAX);
      s.right.assign(rows, INT_MIN);
      s.order.clear();
      for (int k = 1; k <= c.quads; ++k)
      {
        const QUADBANDS& qb = m_quads[static_cast<std::size_t>(k - 1)];
        if (qb.first <= b && b <= qb.last)
          s.order.push_back(k);
      }
      const MAPTARGET target{nullptr, s.pixels.data(), y0, stride, s.left.data(), s.right.data()};
      // Each quadrilateral's numbers on this band start where the
      // quadrilaterals before it and its own rows above the band leave the
      // sequence.
      std::optional<CGradientJitter> jitter;
      const auto jitterOf = [&](int k) -> CGradientJitter* {
        if (!m_dither)
          return nullptr;
        const QUADBANDS& qb = m_quads[static_cast<std::size_t>(k - 1)];
        jitter.emplace(m_dither, m_firstState);
        jitter->Skip(qb.before + qb.onBands[static_cast<std::size_t>(b - qb.first)]);
        return &*jitter;
      };
      FillQuads(c, ROWWINDOW{y0, y1}, s.order, target, m_table, jitterOf, s.map);
      lay(GRADIENTBAND{y0, y1, s.pixels.data(), stride, s.left.data(), s.right.data()});
    },
    step);
}

namespace
{
// A thread more for every so many pixels of the region: below it, starting
// a thread costs more than it saves.
constexpr std::size_t kMapPixelsPerThread = 1 << 18;
// Bands for each thread, so that one slow band does not leave the others
// waiting long.
constexpr int kBandsPerThread = 4;
// The most a band's map pixels take, unless one tile band is more.
constexpr std::size_t kBandBytes = std::size_t{8} << 20;
} // namespace

BOOL RenderBetweenBoundaries(CTiledImage* layer, const GRADIENTSETTINGS& s, const POINT* U, int nU, const POINT* W,
                             int nW, int threads)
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
    // The map is made a band at a time and each band laid at once, the
    // bands shared out to threads. A band is a whole number of the layer's
    // tile bands, so two threads never write one tile; there are enough of
    // them for the threads to share, and not so many that edges running
    // across many bands are walked again too often.
    const RECT area = MapRect(U, nU, W, nW);
    const std::size_t pixels = static_cast<std::size_t>(area.right - area.left) * (area.bottom - area.top);
    if (threads <= 0)
      threads = static_cast<int>(std::min<std::size_t>(
          {std::max(std::thread::hardware_concurrency(), 1u), 8, pixels / kMapPixelsPerThread + 1}));
    // The repeat lays a region reaching outside the layer onto pixels
    // inside it, where two bands could meet: there one thread lays them.
    if (layer->m_bRepeat && (area.left < 0 || area.top < 0 || area.right > layer->m_nWidth ||
                             area.bottom > layer->m_nHeight))
      threads = 1;
    const int tileBand = std::max(layer->m_nTileHeight * layer->m_nInterleave, 1);
    const int areaH = area.bottom - area.top;
    int bandRows = std::max(1, areaH / (kBandsPerThread * threads) / tileBand) * tileBand;
    const std::size_t most = std::max<std::size_t>(kBandBytes / static_cast<std::size_t>(area.right - area.left), 1);
    if (static_cast<std::size_t>(bandRows) > most)
      bandRows = static_cast<int>(std::max<std::size_t>(most / static_cast<std::size_t>(tileBand), 1)) * tileBand;
    // The workers' masked writes ask for the selection; asked once here
    // first, a document brings its record up to date on this thread, so
    // theirs only read it.
    if (app.m_pSelectionSource)
      app.m_pSelectionSource->GetActiveSelection();
    CGradientMapBands bands;
    if (!bands.Prepare(U, nU, W, nW, 0.0, 1.0, table, s.nDither, bandRows, threads))
      return FALSE;
    const RECT R = bands.Rect();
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
    const int h = R.bottom - R.top;
    const int bpp = layer->GetBytesPerPixel();
    // Map row i's pixels from x0 on (count of them, all set), laid over the
    // layer's row, which is read first and written back.
    const auto layRow = [&](int i, int x0, int count, const BYTE* m, BYTE* rowBuf, BYTE* trowBuf) {
      const int w = count;
      BYTE* const row = rowBuf;
      const bool copies = copy && rgb && !templateStyle;
      // Where the colours cover the whole stretch, the layer's row is not
      // read.
      if (!copies || std::memchr(m, 255, static_cast<std::size_t>(w)))
        layer->GetRow(R.left + x0, R.top + i, w, row, 0xFFFFFFFF);
      if (templateStyle)
        s.pTemplate->GetRow(ox + x0, oy + i, w, trowBuf, 0xFFFFFFFF);
      if (copies)
      {
        // The ramp colour itself wherever the map holds a value: each run
        // of such pixels stores four bytes a pixel (the fourth is the next
        // pixel's, laid right after) and three for its last.
        BYTE* px = row;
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
        CPaintContext::PutSpanMasked(layer, R.left + x0, R.top + i, w, row);
        return;
      }
      for (int x = 0; x < w; ++x)
      {
        const int v = m[x];
        if (v == 255)
          continue;
        BYTE* px = row + static_cast<std::size_t>(x) * bpp;
        if (templateStyle)
        {
          if (v + trowBuf[x] <= 255)
            continue;
          if (rgb)
            for (int k = 0; k < 3; ++k)
              px[k] = static_cast<BYTE>(std::clamp(BlendChannel(s.nCommand, px[k], fore[k], a), 0, 255));
          else
          {
            const int p = px[0];
            int r;
            // The fore index's place in the range, not its absolute index.
            if (s.nCommand == GRADIENT_DARKEN)
              r = B + std::max(0, Trunc((p - B) - a * (P - (F - B))));
            else if (s.nCommand == GRADIENT_LIGHTEN)
              r = B + std::min(P, Trunc((p - B) + a * (P - (F - B))));
            else
              r = Trunc(F * a + p * (1 - a));
            px[0] = static_cast<BYTE>(std::clamp(r, 0, 255));
          }
        }
        else if (rgb)
        {
          const BYTE* c = colours.data() + static_cast<std::size_t>(v) * 3;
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
          int r;
          if (s.nCommand == GRADIENT_DARKEN)
            r = B + std::max(0, Trunc((p - B) - a * (P - v)));
          else if (s.nCommand == GRADIENT_LIGHTEN)
            r = B + std::min(P, Trunc((p - B) + a * (P - v)));
          else
            r = B + Trunc((p - B) * (1 - a) + v * a);
          px[0] = static_cast<BYTE>(std::clamp(inRange(r), 0, 255));
        }
      }
      CPaintContext::PutSpanMasked(layer, R.left + x0, R.top + i, w, row);
    };
    // Each row of a band from its first pixel set to its last; rows the
    // region leaves out are not touched.
    const auto layBand = [&](const GRADIENTBAND& band) {
      std::vector<BYTE> row, trow;
      for (int i = band.y0; i < band.y1; ++i)
      {
        const std::size_t r = static_cast<std::size_t>(i - band.y0);
        const int lo = band.left[r], hi = band.right[r];
        if (lo > hi)
          continue;
        const int count = hi - lo + 1;
        row.resize(static_cast<std::size_t>(count) * bpp);
        if (templateStyle)
          trow.resize(static_cast<std::size_t>(count));
        layRow(i, lo, count, band.rows + r * band.stride + lo, row.data(), trow.data());
      }
    };
    CTimedProgressCtrl progress(h, nullptr);
    bands.Build(layBand, [&](int b) { progress.Step(bands.BandTop(b)); });
    return TRUE;
  }
  catch (...)
  {
    ReportCaughtException();
    return FALSE;
  }
}
