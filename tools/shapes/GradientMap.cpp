#include "tools/shapes/GradientMap.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>

namespace
{
int Trunc(double v)
{
  return static_cast<int>(v);
}

// A map pixel: the table value at t, plus its jitter number, held in 0..254.
inline BYTE MapValue(const int* table, int last, double t, int jitter)
{
  const double scaled = t * 254;
  const int idx = std::clamp(static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5), 0, last);
  return static_cast<BYTE>(std::clamp(table[idx] + jitter, 0, 254));
}
} // namespace

namespace
{
// Buffers that live through one map build, so the thousands of rungs and
// quadrilaterals allocate nothing once the largest has been seen.
struct MAPSCRATCH
{
  std::vector<POINT> raster;
  std::vector<std::size_t> start, next;
  std::vector<EDGEPOINT> sorted, merged;
  std::vector<BYTE> span;
  std::vector<int> draws;
};

int RasterizeEdgeInto(std::vector<EDGEPOINT>& out, POINT A, POINT B, POINT origin, double tA, double tB,
                      std::vector<POINT>& px)
{
  const POINT a{A.x - origin.x, A.y - origin.y}, b{B.x - origin.x, B.y - origin.y};
  const double len = std::hypot(static_cast<double>(B.x - A.x), static_cast<double>(B.y - A.y));
  if (len == 0.0)
  {
    out.push_back({static_cast<int>(a.x), static_cast<int>(a.y), tA});
    return 1;
  }
  const POINT pts[2] = {a, b};
  const long long span = std::max(std::llabs(b.x - a.x), std::llabs(b.y - a.y));
  px.resize(static_cast<std::size_t>(span) + 4);
  CPathRaster raster;
  if (raster.RasterizePolyline(pts, 2, px.data(), static_cast<int>(px.size())) != TR_SUCCESS)
    return 0;
  const POINT* p = static_cast<const POINT*>(raster.m_pOut);
  out.reserve(out.size() + static_cast<std::size_t>(raster.m_nOut));
  for (int i = 0; i < raster.m_nOut; ++i)
  {
    // hypot(x, 0) is |x| exactly: points in line with A need no root.
    const LONG ex = p[i].x - a.x, ey = p[i].y - a.y;
    const double dist = ey == 0   ? static_cast<double>(std::abs(ex))
                        : ex == 0 ? static_cast<double>(std::abs(ey))
                                  : std::hypot(static_cast<double>(ex), static_cast<double>(ey));
    out.push_back({static_cast<int>(p[i].x), static_cast<int>(p[i].y), tA + dist / len * (tB - tA)});
  }
  return raster.m_nOut;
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

void FillEdgeSpansWith(CTiledImage& map, std::vector<EDGEPOINT>& points, const std::vector<int>& table, int dither,
                       MAPSCRATCH& scratch)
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
  // Neighbours on one row cover its points from the leftmost to the
  // rightmost one, each span ending where the next begins (which overwrites
  // that pixel): the row is made in a buffer and written once. A span draws
  // one jitter number per pixel, the overwritten end pixel included, so the
  // row's numbers are drawn ahead in one batch and only the pixels that stay
  // are worked out.
  std::vector<BYTE>& span = scratch.span;
  std::vector<int>& draws = scratch.draws;
  const int* values = table.data();
  const int lastValue = static_cast<int>(table.size()) - 1;
  CGradientJitter jitter(dither);
  for (std::size_t r = 0; r + 1 < start.size(); ++r)
  {
    const std::size_t first = start[r], last = start[r + 1];
    if (last - first < 2)
      continue;
    const int left = points[first].x;
    span.resize(static_cast<std::size_t>(points[last - 1].x - left) + 1);
    BYTE* const out = span.data();
    const int* drawn = nullptr;
    if (dither)
    {
      std::size_t total = 0;
      for (std::size_t k = first; k + 1 < last; ++k)
        total += static_cast<std::size_t>(points[k + 1].x - points[k].x) + 1;
      draws.resize(total);
      jitter.Fill(draws.data(), static_cast<int>(total));
      drawn = draws.data();
    }
    for (std::size_t k = first; k + 1 < last; ++k)
    {
      const EDGEPOINT& p = points[k];
      const EDGEPOINT& q = points[k + 1];
      const int diff = q.x - p.x;
      const int len = diff + 1;
      // The last span keeps its end pixel; the others leave it to the next.
      const int kept = k + 2 == last ? len : diff;
      BYTE* o = out + (p.x - left);
      if (diff >= 1 && kept > 1)
      {
        const double step = (q.t - p.t) / len;
        double t = p.t;
        if (drawn)
          for (int i = 0; i < kept; ++i, t += step)
            o[i] = MapValue(values, lastValue, t, drawn[i]);
        else
          for (int i = 0; i < kept; ++i, t += step)
            o[i] = MapValue(values, lastValue, t, 0);
      }
      else if (kept)
        o[0] = MapValue(values, lastValue, p.t, drawn ? drawn[0] : 0); // t starts at p.t
      if (drawn)
        drawn += len;
    }
    map.PutRow(left, points[first].y, static_cast<int>(span.size()), out);
  }
}
} // namespace

int RasterizeEdge(std::vector<EDGEPOINT>& out, POINT A, POINT B, POINT origin, double tA, double tB)
{
  std::vector<POINT> px;
  return RasterizeEdgeInto(out, A, B, origin, tA, tB, px);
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
  std::vector<EDGEPOINT> rung, quad, next;
  RasterizeEdgeInto(rung, U[0], W[0], origin, t0, t1, scratch.raster);
  int ip = 0, jp = 0;
  if (e > 2)
  {
    for (int k = 1; k <= (e - 1) / 2; ++k)
    {
      const int i = static_cast<int>(2LL * k * nU / e), j = static_cast<int>(2LL * k * nW / e);
      quad.assign(rung.begin(), rung.end());
      RasterizeEdgeInto(quad, U[ip], U[i], origin, t0, t0, scratch.raster);
      next.clear();
      RasterizeEdgeInto(next, U[i], W[j], origin, t0, t1, scratch.raster);
      quad.insert(quad.end(), next.begin(), next.end());
      RasterizeEdgeInto(quad, W[jp], W[j], origin, t1, t1, scratch.raster);
      FillEdgeSpansWith(*map, quad, table, dither, scratch);
      rung.swap(next);
      ip = i;
      jp = j;
    }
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
    std::vector<BYTE> colours;
    if (!templateStyle && rgb)
    {
      const CGradientRamp ramp(app.m_crForeColor, app.m_crBackColor, 255);
      colours.resize(255 * 3);
      for (int q = 0; q < 255; ++q)
        ramp.At(q, colours.data() + q * 3);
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
