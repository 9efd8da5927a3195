// Rotate and join: the slave scaled and turned onto the master's reference
// line, the master kept on the right-hand side of its line, written strip by
// strip one tile wide into a new image.
#include "tools/selection/BlockHolder.h"
#include "tools/selection/JoinMath.h"
#include "tools/selection/JoinSample.h"
#include "tools/selection/JoinTool.h"

#include "imaging/ShareUnits.h"
#include "imaging/TiledImage.h"
#include "platform/core/Rounding.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// One axis of an anti-aliased sample: a single index, or two with the
// weight of the first.
struct AXIS
{
  int f = 0;
  bool two = false;
  double w0 = 1;
};

// FALSE when the axis reads outside 0 .. size - 1.
bool ResolveAxis(double S, int size, AXIS* axis)
{
  if (!(std::fabs(S) < JOIN_FAR))
    return false;
  const int i = JoinRound(S);
  if (i - S > -0.1 && i - S < 0.1)
  {
    axis->f = i;
    axis->two = false;
    return i >= 0 && i < size;
  }
  if (S < 0)
    return false;
  axis->f = static_cast<int>(S);
  axis->two = true;
  axis->w0 = (axis->f + 1) - S;
  return axis->f + 1 < size;
}
} // namespace

std::unique_ptr<CTiledImage> RotateJoinImages(CTiledImage* M, CTiledImage* S, POINT fm, POINT tm, POINT fs,
                                              double r, float angle, BOOL antiAlias)
{
  const int Wm = M->m_nWidth, Hm = M->m_nHeight, Ws = S->m_nWidth, Hs = S->m_nHeight;
  const int bits = M->m_nBits, bpp = bits == 24 ? 3 : 1;
  const double theta = static_cast<double>(angle) * 0.017453292519943295;
  const double cs = std::cos(theta), sn = std::sin(theta);
  const int cx = RoundHalfAway(fs.x / r), cy = RoundHalfAway(fs.y / r);
  const int dw = RoundHalfAway((Ws - 1) / r), dh = RoundHalfAway((Hs - 1) / r);
  const POINT D[4] = {{0, 0}, {dw, 0}, {dw, dh}, {0, dh}};
  POINT K[4];
  int ox = 0, oy = 0;
  for (int j = 0; j < 4; ++j)
  {
    const double x = D[j].x - cx, y = D[j].y - cy;
    K[j] = {RoundHalfAway(x * cs - y * sn) + fm.x, RoundHalfAway(x * sn + y * cs) + fm.y};
    ox = std::max(ox, -static_cast<int>(K[j].x));
    oy = std::max(oy, -static_cast<int>(K[j].y));
  }
  const POINT F = {fm.x + ox, fm.y + oy}, T = {tm.x + ox, tm.y + oy};
  int Wr = Wm + ox, Hr = Hm + oy;
  for (const POINT& k : K)
  {
    Wr = std::max<int>(Wr, k.x + ox + 1);
    Hr = std::max<int>(Hr, k.y + oy + 1);
  }
  const int side = F.y == T.y ? (T.x < F.x ? 1 : 0) : (T.y > F.y ? 1 : 0);
  // Palette indices of a colour layer are no quantities: such joins sample
  // the nearest pixel and leave the seam alone.
  const BOOL grey = M->m_nSepType == 2 && S->m_nSepType == 2;
  const BOOL mix = antiAlias && (bits == 24 || grey);

  auto R = std::make_unique<CTiledImage>();
  R->AllocateTiles(Wr, Hr, bits, 4, 0, 0);
  R->m_nDpi = M->m_nDpi;
  const int tileW = std::max(R->m_nTileWidth, 1), tileH = std::max(R->m_nTileHeight, 1);
  CTimedProgressCtrl progress(R->m_nTilesX * R->m_nTileRows, "Rotate and Join");
  int steps = 0;
  const bool turned = std::fabs(angle) > 0.005f;

  // Each tile-wide strip goes down in bands of rows: the first pass copies
  // the master's part of each row and lists the slave pixels with their
  // source positions; the second pass reads the source rectangle those
  // cover once and samples it.
  const int bandRows = 64, chunk = 64;
#if defined(__SSE2__)
  const __m128d turn = _mm_set_pd(sn, cs), centre = _mm_set_pd(cy, cx), ratio = _mm_set1_pd(r);
  const __m128d sizes = _mm_set_pd(Hs, Ws), signBit = _mm_set1_pd(-0.0), far = _mm_set1_pd(JOIN_FAR);
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
  const __m128d tenth = _mm_set1_pd(0.1), minusTenth = _mm_set1_pd(-0.1), minusHalf = _mm_set1_pd(-0.5);
#endif
  struct SCRATCH
  {
    std::vector<BYTE> band;
    std::vector<JOINSAMPLE> samples;
    std::unique_ptr<CBlockHolder> window = std::make_unique<CBlockHolder>();
  };
  // Units of whole tiles (one tile wide, one band of interleaved tile rows
  // high) go out to threads.
  const int unitRows = std::max(R->m_nInterleave, 1) * tileH;
  const int stripsAcross = (Wr + tileW - 1) / tileW, bandsDown = (Hr + unitRows - 1) / unitRows;
  const auto makeScratch = [&] {
    SCRATCH sc;
    sc.band.resize(static_cast<std::size_t>(tileW) * 3 * bandRows + 16);
    sc.samples.reserve(static_cast<std::size_t>(chunk) * bandRows);
    return sc;
  };
  const auto runUnit = [&](int unit, SCRATCH& sc) {
    const int bx = unit / bandsDown * tileW;
    const int top = unit % bandsDown * unitRows, bottom = std::min(top + unitRows, Hr);
    std::vector<BYTE>& band = sc.band;
    std::vector<JOINSAMPLE>& samples = sc.samples;
    const int w = std::min(tileW, Wr - bx);
    const int last = bx + w - 1;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * bpp;
    for (int y0 = top; y0 < bottom; y0 += bandRows)
    {
      const int rows = std::min(bandRows, bottom - y0);
      // Chunks of the strip's columns keep each chunk's source rectangle
      // close to its samples' area whatever the turn.
      for (int cx0 = bx; cx0 <= last; cx0 += chunk)
      {
        samples.clear();
        for (int line = 0; line < rows; ++line)
        {
          const int y = y0 + line;
          BYTE* row = band.data() + line * rowBytes;
          const int at = line * w - bx;
          long long b;
          if (F.y == T.y)
            b = y < F.y ? Wr : y > F.y ? -1 : (side ? Wr : -1);
          else
            b = static_cast<long long>(y - F.y) * (T.x - F.x) / (T.y - F.y) + F.x;
          b = std::clamp<long long>(b, -1, Wr);
          if (cx0 == bx)
          {
            std::memset(row, 255, rowBytes);
            // The master part; the seam column belongs to it.
            if (y - oy >= 0 && y - oy < Hm)
            {
              long long x0 = side ? 0 : std::max<long long>(b, 0), x1 = side ? std::min<long long>(b, Wr - 1) : Wr - 1;
              x0 = std::max<long long>({x0, bx, ox});
              x1 = std::min<long long>({x1, last, static_cast<long long>(Wm) - 1 + ox});
              if (x1 >= x0)
                M->ReadRowSpan(row + (x0 - bx) * bpp, y - oy, static_cast<int>(x0 - ox), static_cast<int>(x1 - x0 + 1));
            }
          }
          // The slave part, within the chunk.
          long long x0 = side ? std::max<long long>(b + 1, 0) : 0, x1 = side ? Wr - 1 : std::min<long long>(b - 1, Wr - 1);
          x0 = std::max<long long>(x0, cx0);
          x1 = std::min<long long>(x1, std::min(last, cx0 + chunk - 1));
          const int v = y - F.y;
          AXIS ay;
          bool rowInside = true;
          int syFixed = 0;
          if (!turned)
          {
            if (mix)
              rowInside = ResolveAxis((v + cy) * r, Hs, &ay);
            else
            {
              syFixed = JoinRound((v + cy) * r);
              rowInside = syFixed >= 0 && syFixed < Hs;
            }
          }
#if defined(__SSE2__)
          const __m128d rowTerm = _mm_set_pd(v * cs, v * sn);
#endif
          for (long long x = x0; rowInside && x <= x1; ++x)
          {
            const int u = static_cast<int>(x - F.x);
            if (!mix)
            {
              int sx, sy;
              if (turned)
              {
                sx = JoinRound((JoinRound(u * cs + v * sn) + cx) * r);
                sy = JoinRound((JoinRound(-u * sn + v * cs) + cy) * r);
              }
              else
              {
                sx = JoinRound((u + cx) * r);
                sy = syFixed;
              }
              if (sx >= 0 && sx < Ws && sy >= 0 && sy < Hs)
                samples.push_back({at + static_cast<int>(x), sx, sy, 0, 0});
              continue;
            }
#if defined(__SSE2__)
            if (turned)
            {
              // Both axes of ResolveAxis in one register, without branches:
              // the same operations, so the same positions and weights.
              const __m128d sv = _mm_mul_pd(
                  _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set_pd(-u, u), turn), rowTerm), centre), ratio);
              const __m128d near = _mm_cmplt_pd(_mm_andnot_pd(signBit, sv), far);
              const __m128d i = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_add_pd(sv, half)));
              const __m128d f = _mm_cvtepi32_pd(_mm_cvttpd_epi32(sv));
              const __m128d d = _mm_sub_pd(i, sv);
              const __m128d snapped = _mm_and_pd(_mm_cmpgt_pd(d, minusTenth), _mm_cmplt_pd(d, tenth));
              const __m128d snapOk = _mm_and_pd(_mm_cmpge_pd(i, zero), _mm_cmplt_pd(i, sizes));
              const __m128d f1 = _mm_add_pd(f, one);
              const __m128d twoOk = _mm_and_pd(_mm_cmpge_pd(sv, zero), _mm_cmplt_pd(f1, sizes));
              const __m128d ok = _mm_and_pd(_mm_and_pd(near, _mm_cmpgt_pd(sv, minusHalf)),
                                            _mm_or_pd(_mm_and_pd(snapped, snapOk), _mm_andnot_pd(snapped, twoOk)));
              if (_mm_movemask_pd(ok) != 3)
                continue;
              const __m128i pos = _mm_cvttpd_epi32(_mm_or_pd(_mm_and_pd(snapped, i), _mm_andnot_pd(snapped, f)));
              alignas(16) double wt[2];
              _mm_store_pd(wt, _mm_or_pd(_mm_and_pd(snapped, one), _mm_andnot_pd(snapped, _mm_sub_pd(f1, sv))));
              samples.push_back({at + static_cast<int>(x), _mm_cvtsi128_si32(pos), _mm_cvtsi128_si32(_mm_srli_si128(pos, 4)),
                                 wt[0], wt[1]});
              continue;
            }
#endif
            AXIS ax;
            if (turned)
            {
              if (!ResolveAxis((u * cs + v * sn + cx) * r, Ws, &ax) || !ResolveAxis((-u * sn + v * cs + cy) * r, Hs, &ay))
                continue;
            }
            else if (!ResolveAxis((u + cx) * r, Ws, &ax))
              continue;
            samples.push_back({at + static_cast<int>(x), ax.f, ay.f, ax.two ? ax.w0 : 1.0, ay.two ? ay.w0 : 1.0});
          }
        }
        SampleJoinBand(S, samples, mix ? JOINMIX::rotate : JOINMIX::nearest, bpp, band.data(), *sc.window);
      }
      for (int line = 0; line < rows; ++line)
        R->WriteRowSpan(band.data() + line * rowBytes, y0 + line, bx, w);
    }
  };
  // Only this thread steps the progress (a step each tile height of rows),
  // whose Esc stops the others.
  ShareUnits(stripsAcross * bandsDown, JoinThreads(), makeScratch, runUnit, [&](int unit) {
    const int top = unit % bandsDown * unitRows, bottom = std::min(top + unitRows, Hr);
    for (int y = top; y < bottom; y += tileH)
      StepOrBreak(progress, steps++);
  });

  // Seam softening: each seam pixel (the master's) averaged with slave-side
  // neighbours.
  if (mix)
  {
    if (F.y == T.y)
    {
      if (F.y > 0 && F.y < Hr - 1)
      {
        std::vector<BYTE> p(static_cast<std::size_t>(Wr) * bpp), q(p.size());
        R->ReadRow(p.data(), F.y);
        R->ReadRow(q.data(), T.x < F.x ? F.y + 1 : F.y - 1);
        for (std::size_t i = 0; i < p.size(); ++i)
          p[i] = static_cast<BYTE>((p[i] + q[i]) / 2);
        R->WriteRow(p.data(), F.y);
      }
      // A level line on the first or last row has no neighbour row there.
    }
    else if (F.x == T.x)
    {
      if (F.x > 0 && F.x < Wr - 1)
      {
        std::vector<BYTE> p(static_cast<std::size_t>(Hr) * bpp), q(p.size());
        R->ReadColumn(p.data(), F.x);
        R->ReadColumn(q.data(), F.y < T.y ? F.x + 1 : F.x - 1);
        for (std::size_t i = 0; i < p.size(); ++i)
          p[i] = static_cast<BYTE>((p[i] + q[i]) / 2);
        R->WriteColumn(p.data(), F.x);
      }
    }
    else
    {
      const int dy = (side == 1 && T.x < F.x) || (side == 0 && F.x <= T.x) ? 1 : -1;
      for (int y = 1; y <= Hr - 2; ++y)
      {
        const long long xl = static_cast<long long>(y - F.y) * (T.x - F.x) / (T.y - F.y) + F.x;
        if (!(xl > 0 && xl < Wr - 1))
          continue;
        const int x = static_cast<int>(xl), nx = side ? x + 1 : x - 1, ny = y + dy;
        DWORD p[4];
        R->GetPixelRaw(&p[0], x, y);
        R->GetPixelRaw(&p[1], nx, y);
        R->GetPixelRaw(&p[2], x, ny);
        R->GetPixelRaw(&p[3], nx, ny);
        DWORD mean = 0;
        for (int c = 0; c < bpp; ++c)
        {
          const int shift = 8 * c;
          const DWORD sum = (p[0] >> shift & 255) + (p[1] >> shift & 255) + (p[2] >> shift & 255) + (p[3] >> shift & 255);
          mean |= (sum / 4) << shift;
        }
        R->SetPixelRaw(mean, x, y);
      }
    }
  }

  if (bits == 8)
    std::memcpy(R->m_pPalette, M->m_pPalette, 256 * sizeof(RGBQUAD));
  R->m_bModified = TRUE;
  R->m_nSepType = grey ? 2 : 0;
  // The header states the resolution the picture carries: the master's.
  if (R->m_pDibHeader)
    R->FillDibHeader(R->m_pDibHeader);
  return R;
}
