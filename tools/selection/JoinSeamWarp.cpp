// The seam warp of the vertical and horizontal join: the second image is
// placed by the similarity that makes the outermost pairs meet, then bent
// column by column of the seam frame (the first baseline turned level) so
// that every pair meets, while the first image keeps its side of the seam.
#include "tools/selection/BlockHolder.h"
#include "tools/selection/JoinMath.h"
#include "tools/selection/JoinSample.h"
#include "tools/selection/JoinTools.h"

#include "imaging/PaintContext.h"
#include "imaging/ShareUnits.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Rounding.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
struct DPOINT
{
  double x = 0, y = 0;
};

DPOINT Rot(DPOINT p, double c, double s) { return {p.x * c - p.y * s, p.x * s + p.y * c}; }

// One seam column u: the segment, the seam height a, the matching point B
// and the stretch (k, e) of the span between seam and far edge.
struct SEAMCOLUMN
{
  int i = 0;
  double a = 0, bu = 0, bv = 0, k = 1, e = 0;
  // Bent columns (0 < i < n): the source position of seam row Y is
  // p0 + Y p1 (the stretch of the matching point's column folded in).
  double p0x = 0, p0y = 0, p1x = 0, p1y = 0;
};

// TRUE when every pixel of a row of count pixels, whose seam frame position
// starts at (Xd, Yd) and grows by (ca, sa), lies on the first image's side
// (above the seam; left of it when horizontal). The positions are summed
// pixel by pixel, so the bounds allow for the rounding of the sums.
template <class Heights>
bool OnFirstSideOnly(double Xd, double Yd, double ca, double sa, int count, BOOL horiz, const Heights& heights)
{
  const double steps = count - 1;
  const double slack = 1e-6 * (1 + std::fabs(Xd) + std::fabs(Yd) + steps);
  const double x0 = std::min(Xd, Xd + steps * ca) - slack, x1 = std::max(Xd, Xd + steps * ca) + slack;
  const double y0 = std::min(Yd, Yd + steps * sa) - slack, y1 = std::max(Yd, Yd + steps * sa) + slack;
  if (!(std::fabs(x0) < JOIN_FAR && std::fabs(x1) < JOIN_FAR && std::fabs(y0) < JOIN_FAR && std::fabs(y1) < JOIN_FAR))
    return false;
  double lo, hi;
  heights(JoinRound(x0), JoinRound(x1), &lo, &hi);
  return horiz ? JoinRound(y0) > hi : JoinRound(y1) < lo;
}
} // namespace

std::unique_ptr<CTiledImage> WarpJoinSeam(CTiledImage* S, const JOINGEOMETRY& g, const POINT* firstEnds,
                                          const POINT* secondEnds, int n, BOOL antiAlias)
{
  if (!S || n < 2)
    return nullptr;
  const BOOL horiz = g.bHorizontal;
  const POINT O2 = g.ptSecondOrigin;
  const int W2 = g.nSecondWidth, H2 = g.nSecondHeight;
  // Copies: the tool keeps its pairs as the user placed them.
  std::vector<POINT> P(firstEnds, firstEnds + n), Q(n);
  for (int i = 0; i < n; ++i)
    Q[i] = {secondEnds[i].x - O2.x, secondEnds[i].y - O2.y};
  const auto key = [&](int i) { return horiz ? P[i].y : P[i].x; };
  for (int i = 0; i < n - 1; ++i)
    for (int j = i + 1; j < n; ++j)
      if (key(i) > key(j))
      {
        std::swap(P[i], P[j]);
        std::swap(Q[i], Q[j]);
      }
  for (int i = 0; i + 1 < n; ++i)
    if (key(i) == key(i + 1))
      return nullptr;

  const long long dxA = static_cast<long long>(P[n - 1].x) - P[0].x, dyA = static_cast<long long>(P[n - 1].y) - P[0].y;
  const long long dxB = static_cast<long long>(Q[n - 1].x) - Q[0].x, dyB = static_cast<long long>(Q[n - 1].y) - Q[0].y;
  const double lenA = std::sqrt(static_cast<double>(dxA * dxA + dyA * dyA));
  const double lenB = std::sqrt(static_cast<double>(dxB * dxB + dyB * dyB));
  // Both second-image ends on one spot give no scale.
  if (lenB == 0)
    return nullptr;
  const double s = lenA / lenB;
  const double alphaA = std::atan2(static_cast<double>(-dyA), static_cast<double>(dxA));
  const double alphaB = std::atan2(static_cast<double>(-dyB), static_cast<double>(dxB));
  const double delta = alphaA - alphaB;
  const double cm = std::cos(-delta), sm = std::sin(-delta); // Rot(-delta)
  const DPOINT q0 = Rot({s * Q[0].x, s * Q[0].y}, cm, sm);
  const DPOINT t = {P[0].x - q0.x, P[0].y - q0.y};
  const auto T = [&](double x, double y) {
    const DPOINT r = Rot({s * x, s * y}, cm, sm);
    return DPOINT{t.x + r.x, t.y + r.y};
  };
  DPOINT C[4] = {T(0, 0), T(W2, 0), T(W2, H2), T(0, H2)};
  std::vector<DPOINT> QT(n);
  for (int i = 0; i < n; ++i)
    QT[i] = T(Q[i].x, Q[i].y);

  // Ends dragged far out make the result grow without bound: one the tile
  // memory cannot hold is refused before anything is allocated.
  {
    double lo[2] = {0, 0}, hi[2] = {double(g.nFirstWidth), double(g.nFirstHeight)};
    for (const DPOINT& c : C)
    {
      lo[0] = std::min(lo[0], c.x), hi[0] = std::max(hi[0], c.x);
      lo[1] = std::min(lo[1], c.y), hi[1] = std::max(hi[1], c.y);
    }
    const double w = hi[0] - lo[0] + 1, h = hi[1] - lo[1] + 1;
    if (!(w < INT_MAX / 2 && h < INT_MAX / 2) ||
        !g_tileMemory.CanHoldImage(static_cast<std::int64_t>(w), static_cast<std::int64_t>(h), S->m_nBits))
      ThrowMemoryException();
  }

  // The result rectangle: the first image and the placed second image's box.
  int bl = RoundHalfAway(C[0].x), bt = RoundHalfAway(C[0].y), br = bl, bb = bt;
  for (int k = 1; k < 4; ++k)
  {
    bl = std::min(bl, RoundHalfAway(C[k].x));
    br = std::max(br, RoundHalfAway(C[k].x));
    bt = std::min(bt, RoundHalfAway(C[k].y));
    bb = std::max(bb, RoundHalfAway(C[k].y));
  }
  RECT U = {0, 0, g.nFirstWidth, g.nFirstHeight};
  if (br > bl && bb > bt)
  {
    if (U.right <= U.left || U.bottom <= U.top)
      U = {bl, bt, br, bb};
    else
      U = {std::min<LONG>(U.left, bl), std::min<LONG>(U.top, bt), std::max<LONG>(U.right, br),
           std::max<LONG>(U.bottom, bb)};
  }
  const int W = U.right - U.left, H = U.bottom - U.top;
  if (W <= 0 || H <= 0)
    return nullptr;

  auto R = std::make_unique<CTiledImage>();
  R->Create(W, H, static_cast<WORD>(S->m_nBits), 0xFFFFFF);
  CPaintContext::CopyImageSettings(R.get(), S);

  const double ca = std::cos(alphaA), sa = std::sin(alphaA); // Rot(alphaA)
  std::vector<DPOINT> PR(n), QR(n);
  for (int i = 0; i < n; ++i)
  {
    PR[i] = Rot({static_cast<double>(P[i].x - U.left), static_cast<double>(P[i].y - U.top)}, ca, sa);
    QR[i] = Rot({QT[i].x - U.left, QT[i].y - U.top}, ca, sa);
  }
  const POINT off = {RoundHalfAway(C[0].x - U.left), RoundHalfAway(C[0].y - U.top)};
  const DPOINT f = {C[0].x - RoundHalfAway(C[0].x), C[0].y - RoundHalfAway(C[0].y)};
  DPOINT RC[4];
  for (int k = 0; k < 4; ++k)
    RC[k] = Rot({C[k].x - f.x, C[k].y - f.y}, ca, sa);
  // The far edge of the second image: its bottom (vertical), its right side
  // (horizontal), from corner e0 to e1.
  const DPOINT e0 = horiz ? RC[2] : RC[3], e1 = horiz ? RC[1] : RC[2];

  // Column tables over the seam columns the result can reach.
  int minU = 0, maxU = 0;
  for (const DPOINT& corner : {DPOINT{double(W), 0}, DPOINT{0, double(H)}, DPOINT{double(W), double(H)}})
  {
    const int u = RoundHalfAway(corner.x * ca - corner.y * sa);
    minU = std::min(minU, u);
    maxU = std::max(maxU, u);
  }
  const int first = minU - 5, count = maxU - minU + 10;
  std::vector<SEAMCOLUMN> table(static_cast<std::size_t>(count));
  for (int idx = 0; idx < count; ++idx)
  {
    const int u = first + idx;
    SEAMCOLUMN& col = table[idx];
    int i = 0;
    while (i < n && PR[i].x <= u)
      ++i;
    col.i = i;
    if (i == 0 || i == n)
    {
      col.a = col.bv = PR[i == 0 ? 0 : n - 1].y;
      col.bu = u;
      continue;
    }
    const double tau = (u - PR[i].x) / (PR[i - 1].x - PR[i].x);
    col.a = PR[i].y + tau * (PR[i - 1].y - PR[i].y);
    col.bu = QR[i].x + tau * (QR[i - 1].x - QR[i].x);
    col.bv = QR[i].y + tau * (QR[i - 1].y - QR[i].y);
    if (std::fabs(e1.x - e0.x) < 1)
      continue;
    const double e = e0.y + (col.bu - e0.x) * (e1.y - e0.y) / (e1.x - e0.x);
    if (std::fabs(col.a - e) < 1)
      continue;
    col.k = (col.bv - e) / (col.a - e);
    col.e = e;
  }
  const auto column = [&](int u) -> const SEAMCOLUMN* {
    const long long idx = static_cast<long long>(u) - first;
    return idx >= 0 && idx < count ? &table[static_cast<std::size_t>(idx)] : nullptr;
  };

  // The lowest and highest seam height of each run of kRun table columns,
  // and of any column range: a row wholly on the first image's side needs
  // no pixel mapped.
  constexpr int kRun = 64;
  std::vector<double> runLow((count + kRun - 1) / kRun), runHigh(runLow.size());
  for (int idx = 0; idx < count; ++idx)
  {
    const double a = table[idx].a;
    double& lo = runLow[idx / kRun];
    double& hi = runHigh[idx / kRun];
    lo = idx % kRun ? std::min(lo, a) : a;
    hi = idx % kRun ? std::max(hi, a) : a;
  }
  const auto seamHeights = [&](long long X0, long long X1, double* lo, double* hi) {
    *lo = std::numeric_limits<double>::infinity();
    *hi = -*lo;
    // Columns beyond the tables take the first pair's seam height.
    if (X0 < first || X1 >= static_cast<long long>(first) + count)
      *lo = *hi = PR[0].y;
    long long i = std::max<long long>(X0 - first, 0);
    const long long end = std::min<long long>(X1 - first, count - 1);
    while (i <= end)
    {
      if (i % kRun == 0 && i + kRun - 1 <= end)
      {
        *lo = std::min(*lo, runLow[i / kRun]);
        *hi = std::max(*hi, runHigh[i / kRun]);
        i += kRun;
        continue;
      }
      *lo = std::min(*lo, table[i].a);
      *hi = std::max(*hi, table[i].a);
      ++i;
    }
  };

  const double cd = std::cos(delta), sd = std::sin(delta); // Rot(delta)
  // src = Rot(delta)(Rot(-alphaA)((bu, sv)) - off) / s + O2 is linear in sv.
  const DPOINT dirPre = {sa, ca};
  const DPOINT dir = {(dirPre.x * cd - dirPre.y * sd) / s, (dirPre.x * sd + dirPre.y * cd) / s};
  for (SEAMCOLUMN& col : table)
  {
    if (col.i <= 0 || col.i >= n)
      continue;
    // The stretch of the column the matching point lies in; a point beyond
    // the tables (ends placed far outside the second image) takes none.
    const SEAMCOLUMN* at = std::fabs(col.bu) < JOIN_FAR ? column(JoinRound(col.bu)) : nullptr;
    const double k = at ? at->k : 1, e = at ? at->e : 0;
    const DPOINT basePre = {col.bu * ca - off.x, -col.bu * sa - off.y};
    const DPOINT base = {(basePre.x * cd - basePre.y * sd) / s + O2.x, (basePre.x * sd + basePre.y * cd) / s + O2.y};
    col.p0x = base.x + e * (1 - k) * dir.x;
    col.p0y = base.y + e * (1 - k) * dir.y;
    col.p1x = k * dir.x;
    col.p1y = k * dir.y;
  }

  const int bpp = S->m_nBits == 24 ? 3 : 1;
  // Palette indices of a colour layer are no quantities: mixing them gives
  // unrelated colours, so such layers take the nearest pixel.
  const BOOL mix = antiAlias && !(S->m_nBits == 8 && S->m_nSepType != 2);
  const int tileW = std::max(R->m_nTileWidth, 1), tileH = std::max(R->m_nTileHeight, 1);
  const double cds = cd / s, sds = sd / s;
  CTimedProgressCtrl progress(R->m_nTilesX * R->m_nTileRows, nullptr);
  int steps = 0;
  const RECT second = {O2.x, O2.y, O2.x + W2, O2.y + H2};
  const auto inSecond = [&](long long x, long long y) {
    return x >= second.left && x < second.right && y >= second.top && y < second.bottom;
  };

  // The result goes out in units of whole tiles (one tile wide, one band
  // of interleaved tile rows high), shared out to threads; each unit goes
  // down in bands of rows: the first pass fills the band's rows with the
  // first image's side and lists the pixels the second image gives with
  // their source positions; the second pass reads the source rectangle
  // those cover once and samples it.
  const int bandRows = 16;
#if defined(__SSE2__)
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d secondLow = _mm_set_pd(second.top, second.left), secondHigh = _mm_set_pd(second.bottom, second.right);
#endif
  struct SCRATCH
  {
    std::vector<BYTE> band;
    std::vector<JOINSAMPLE> samples;
    std::unique_ptr<CBlockHolder> window = std::make_unique<CBlockHolder>();
  };
  const int unitRows = std::max(R->m_nInterleave, 1) * tileH;
  const int stripsAcross = (W + tileW - 1) / tileW, bandsDown = (H + unitRows - 1) / unitRows;
  const auto makeScratch = [&] {
    SCRATCH sc;
    sc.band.resize(static_cast<std::size_t>(tileW) * 3 * bandRows + 16);
    sc.samples.reserve(static_cast<std::size_t>(tileW) * bandRows);
    return sc;
  };
  const auto runUnit = [&](int unit, SCRATCH& sc) {
    const int bx = unit / bandsDown * tileW;
    const int top = unit % bandsDown * unitRows, bottom = std::min(top + unitRows, H);
    std::vector<BYTE>& band = sc.band;
    std::vector<JOINSAMPLE>& samples = sc.samples;
    const int sw = std::min(tileW, W - bx);
    const std::size_t rowBytes = static_cast<std::size_t>(sw) * bpp;
    for (int y0 = top; y0 < bottom; y0 += bandRows)
    {
      const int rows = std::min(bandRows, bottom - y0);
      samples.clear();
      for (int r = 0; r < rows; ++r)
      {
        const int y = y0 + r;
        BYTE* row = band.data() + r * rowBytes;
        if (horiz)
        {
          std::memset(row, 255, rowBytes);
          S->ReadRowSpan(row, y + U.top, bx + U.left, sw);
        }
        else
          S->GetRow(bx + U.left, y + U.top, sw, row, static_cast<DWORD>(-1));
        // The seam frame position of (x, y) grows by (cos, sin) along the
        // row, the unbent source position by Rot(delta)(1, 0) / s.
        double Xd = bx * ca - y * sa, Yd = bx * sa + y * ca;
        if (OnFirstSideOnly(Xd, Yd, ca, sa, sw, horiz, seamHeights))
          continue;
        const double ux = ((bx - off.x) * cd - (y - off.y) * sd) / s + O2.x;
        const double uy = ((bx - off.x) * sd + (y - off.y) * cd) / s + O2.y;
        const int at = r * sw;
        for (int dx = 0; dx < sw; ++dx, Xd += ca, Yd += sa)
        {
          const int X = JoinRound(Xd);
          const int Y = JoinRound(Yd);
          const SEAMCOLUMN* col = column(X);
          const double a = col ? col->a : PR[0].y;
          if (horiz ? Y > a : Y < a)
            continue;
          // The horizontal join's second side is white where nothing lands.
          if (horiz)
            std::memset(row + static_cast<std::size_t>(dx) * bpp, 255, bpp);
          DPOINT src;
          if (col && col->i > 0 && col->i < n)
            src = {col->p0x + Y * col->p1x, col->p0y + Y * col->p1y};
          else
            // Placed by T alone: the similarity's inverse of (x, y).
            src = {ux + dx * cds, uy + dx * sds};
          if (!(std::fabs(src.x) < JOIN_FAR && std::fabs(src.y) < JOIN_FAR))
            continue;
          if (!mix)
          {
            const int rx = JoinRound(src.x), ry = JoinRound(src.y);
            if (inSecond(rx, ry))
              samples.push_back({at + dx, rx, ry, 0, 0});
            continue;
          }
#if defined(__SSE2__)
          // Both axes in one register: the same operations as below.
          const __m128d v = _mm_set_pd(src.y, src.x);
          const __m128d tr = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
          const __m128d c = _mm_add_pd(tr, _mm_and_pd(_mm_cmplt_pd(tr, v), one));
          const __m128d tl = _mm_sub_pd(c, one);
          if (_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(tl, secondLow), _mm_cmplt_pd(tl, secondHigh))) != 3)
            continue;
          const __m128i corner = _mm_cvttpd_epi32(tl);
          alignas(16) double w[2];
          _mm_store_pd(w, _mm_sub_pd(c, v));
          samples.push_back({at + dx, _mm_cvtsi128_si32(corner), _mm_cvtsi128_si32(_mm_srli_si128(corner, 4)), w[0], w[1]});
#else
          const int cx = JoinCeil(src.x), cy = JoinCeil(src.y);
          if (inSecond(cx - 1, cy - 1))
            samples.push_back({at + dx, cx - 1, cy - 1, cx - src.x, cy - src.y});
#endif
        }
      }
      SampleJoinBand(S, samples, mix ? JOINMIX::seam : JOINMIX::nearest, bpp, band.data(), *sc.window);
      for (int r = 0; r < rows; ++r)
        R->PutRow(bx, y0 + r, sw, band.data() + r * rowBytes);
    }
  };
  // Only this thread steps the progress (a step each tile height of rows),
  // whose Esc stops the others.
  ShareUnits(stripsAcross * bandsDown, JoinThreads(), makeScratch, runUnit, [&](int unit) {
    const int top = unit % bandsDown * unitRows, bottom = std::min(top + unitRows, H);
    for (int y = top; y < bottom; y += tileH)
      StepOrBreak(progress, steps++);
  });
  return R;
}
