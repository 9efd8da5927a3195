#include "tools/shapes/Gradient.h"

#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/CurveTrace.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ShareUnits.h"
#include "imaging/ToolErrors.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
constexpr double kByteToUnit = 0.00392156862745098; // 1 / 255

int Trunc(double v)
{
  return static_cast<int>(v);
}

int RoundHalfAway(double v)
{
  return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

BYTE ToByte(int v)
{
  return static_cast<BYTE>(std::clamp(v, 0, 255));
}

// The tracer works in the screen scratch buffer; before the first view (and
// in tests) it may be missing or too small for a long gradient.
void EnsureTraceRoom(int points)
{
  CAppState& app = AppState();
  const long long need = (static_cast<long long>(points) + 64) * static_cast<long long>(sizeof(POINT)) * 4;
  if (need > app.m_nScreenBufSize && need < 0x7FFFFFFF)
    app.AllocateScreenBuffer(static_cast<int>(need));
}

// Floor division for tile-grid boundaries of coordinates below 0.
int FloorDiv(int a, int b)
{
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
} // namespace

CGradientCurveValues::CGradientCurveValues(const std::vector<POINT>& screenPoints)
{
  // As the curve control: the percent points traced on a copy (the tracer
  // drops repeated points in place), the traced y turned into the share.
  std::vector<POINT> pts(screenPoints.begin(),
                         screenPoints.begin() + std::min<std::size_t>(screenPoints.size(), GRADIENT_CURVE_MAX));
  if (pts.size() < 2)
    return;
  std::vector<POINT> traced(1024);
  EnsureTraceRoom(1024);
  const int n = TraceCurve(static_cast<int>(pts.size()), pts.data(), 1024, traced.data());
  if (n < 1)
    return;
  traced.resize(static_cast<std::size_t>(n));
  for (POINT& p : traced)
    p.y = 100 - p.y;
  m_traced = std::move(traced);
}

int CGradientCurveValues::GetValueAt(int x) const
{
  if (m_traced.empty())
    return 0;
  x = std::clamp(x, 0, 99);
  if (x < m_traced.front().x)
    return static_cast<int>(m_traced.front().y);
  for (const POINT& p : m_traced)
    if (p.x == x)
      return static_cast<int>(p.y);
  if (x > m_traced.back().x)
    return static_cast<int>(m_traced.back().y);
  return 0;
}

int BuildRampTable(const GRADIENTSETTINGS& s, int n, std::vector<int>& table)
{
  if (n < 1)
    return -1;
  try
  {
    const int qmax = s.bPaletteMode ? s.nPaletteLen - 1 : n;
    const int k = static_cast<int>(std::min<std::size_t>(s.curve.size(), GRADIENT_CURVE_MAX));
    std::vector<POINT> pts(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i)
    {
      const long long x = s.curve[i].x, y = s.curve[i].y > 96 ? 100 : s.curve[i].y;
      pts[i] = {static_cast<LONG>(n * x / 100), static_cast<LONG>(y * qmax / 100)};
    }
    const long long cap = s.bPaletteMode ? n + static_cast<long long>(s.nPaletteLen) * k : static_cast<long long>(n) * k;
    if (cap < 1 || cap > 0x7FFFFFF)
      return -1;
    std::vector<POINT> traced(static_cast<std::size_t>(cap));
    EnsureTraceRoom(static_cast<int>(cap));
    const int got = TraceCurve(k, pts.data(), static_cast<int>(cap), traced.data());
    if (got < 1)
      return -1;
    std::vector<int> t(static_cast<std::size_t>(n) + 2, 0);
    const auto qy = [&](const POINT& p) { return static_cast<int>(std::clamp<long long>(p.y, 0, qmax)); };
    const int firstX = static_cast<int>(std::clamp<long long>(traced[0].x, 0, n + 1));
    for (int i = 0; i < firstX; ++i)
      t[i] = qy(traced[0]);
    for (int i = 0; i < got; ++i)
      t[static_cast<std::size_t>(std::clamp<long long>(traced[i].x, 0, n))] = qy(traced[i]);
    const int lastY = qy(traced[got - 1]);
    for (long long i = std::clamp<long long>(traced[got - 1].x, 0, n); i <= n; ++i)
      t[static_cast<std::size_t>(i)] = lastY;
    table = std::move(t);
    return 0;
  }
  catch (const std::bad_alloc&)
  {
    PaintHost().ShowMemoryError();
    return -1;
  }
}

int BuildThresholdTable(const GRADIENTSETTINGS& s, int n, std::vector<int>& table)
{
  n = std::max(n, 1);
  const CGradientCurveValues curve(s.curve);
  std::vector<int> t(static_cast<std::size_t>(n) + 2, 0);
  for (int i = 0; i < n; ++i)
  {
    const int x = Trunc(std::floor(i * 100.0 / n + 0.5));
    // The smooth curve may overshoot its points: a share is 0..255.
    t[i] = std::clamp(RoundHalfAway(curve.GetValueAt(x) * 2.55), 0, 255);
  }
  t[n] = t[n - 1];
  table = std::move(t);
  return 0;
}

CGradientRamp::CGradientRamp(COLORREF fore, COLORREF back, int n)
{
  // The colours go in with red and blue exchanged, and the bytes come back
  // in the same exchange: the hue circle is walked with red and blue swapped.
  const auto swapped = [](COLORREF c) { return RGB(GetBValue(c), GetGValue(c), GetRValue(c)); };
  int a[3], b[3];
  RgbToHsl(swapped(fore), a);
  RgbToHsl(swapped(back), b);
  m_h1 = a[0], m_s1 = a[1], m_l1 = a[2];
  n = std::max(n, 1);
  m_dh = static_cast<double>(b[0] - a[0]) / n;
  m_ds = static_cast<double>(b[1] - a[1]) / n;
  m_dl = static_cast<double>(b[2] - a[2]) / n;
  if (a[1] < 5 || b[1] < 5)
    m_dh = 0.0;
}

void CGradientRamp::At(int q, BYTE out[3]) const
{
  HslToRgb(Trunc(m_h1 + q * m_dh), Trunc(m_s1 + q * m_ds), Trunc(m_l1 + q * m_dl), out);
}

COLORREF CGradientRamp::ColorAt(int q) const
{
  BYTE bgr[3];
  At(q, bgr);
  return RGB(bgr[2], bgr[1], bgr[0]);
}

CGradientJitter::CGradientJitter(int n) : CGradientJitter(n, static_cast<std::uint32_t>(g_paintContext.m_nRandState))
{
  m_bBound = true;
}

CGradientJitter::CGradientJitter(int n, std::uint32_t state)
    : m_n(n), m_m(static_cast<std::uint32_t>(2 * std::max(n, 1))), m_magic((std::uint64_t{1} << 32) / m_m + 1),
      m_state(state)
{
  int l = 0;
  while ((std::uint32_t{1} << l) < m_m)
    ++l;
  if (l <= 15)
  {
    m_shift = 15 + l;
    m_mul = static_cast<std::uint32_t>(((std::uint64_t{1} << m_shift) + m_m - 1) / m_m);
  }
}

namespace
{
// Sixteen lanes of the sequence in two vectors; lane j holds the state after
// draw g x 16 + j, and one step jumps sixteen draws (s -> A s + C with the
// step composed sixteen times), so the two chains of multiplies overlap.
// Built once plainly and once for AVX2, which give the same numbers.
using LANES = std::uint32_t __attribute__((vector_size(32)));
constexpr int kJitterLanes = 16;

struct JITTERLANES
{
  std::uint32_t mul, m;
  int shift, n;
  std::uint32_t A, C;
};

[[gnu::always_inline]] inline std::uint32_t DrawLanes(const std::uint32_t* first, const JITTERLANES& c, int* out,
                                                     int groups)
{
  LANES lo, hi;
  std::memcpy(&lo, first, sizeof lo);
  std::memcpy(&hi, first + 8, sizeof hi);
  std::uint32_t last = 0;
  const std::uint32_t n = static_cast<std::uint32_t>(c.n);
  for (int g = 0; g < groups; ++g)
  {
    int* o = out + static_cast<std::size_t>(g) * kJitterLanes;
    const LANES ra = (lo >> 16) & 0x7FFF, rb = (hi >> 16) & 0x7FFF;
    const LANES a = ra - ((ra * c.mul) >> c.shift) * c.m - n;
    const LANES b = rb - ((rb * c.mul) >> c.shift) * c.m - n;
    std::memcpy(o, &a, sizeof a);
    std::memcpy(o + 8, &b, sizeof b);
    last = hi[7];
    lo = lo * c.A + c.C;
    hi = hi * c.A + c.C;
  }
  return last;
}

std::uint32_t DrawLanesPlain(const std::uint32_t* lane, const JITTERLANES& c, int* out, int groups)
{
  return DrawLanes(lane, c, out, groups);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) std::uint32_t DrawLanesAvx2(const std::uint32_t* lane, const JITTERLANES& c,
                                                             int* out, int groups)
{
  return DrawLanes(lane, c, out, groups);
}
#endif

using DRAWLANES = std::uint32_t (*)(const std::uint32_t*, const JITTERLANES&, int*, int);
DRAWLANES PickDrawLanes()
{
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2"))
    return DrawLanesAvx2;
#endif
  return DrawLanesPlain;
}
} // namespace

void CGradientJitter::Fill(int* out, int k)
{
  constexpr int kLanes = kJitterLanes;
  if (m_mul == 0 || k < kLanes)
  {
    for (int i = 0; i < k; ++i)
      out[i] = Next();
    return;
  }
  std::uint32_t lane[kLanes];
  JITTERLANES c{m_mul, m_m, m_shift, m_n, 1, 0};
  std::uint32_t s = m_state;
  for (int j = 0; j < kLanes; ++j)
  {
    s = s * 214013u + 2531011u;
    lane[j] = s;
    c.C = c.C * 214013u + 2531011u;
    c.A *= 214013u;
  }
  static const DRAWLANES draw = PickDrawLanes();
  const int groups = k / kLanes;
  m_state = draw(lane, c, out, groups);
  for (int i = groups * kLanes; i < k; ++i)
    out[i] = Next();
}

void CGradientJitter::Skip(std::uint64_t k)
{
  // s -> A s + C composed by squaring: (A, C) twice is (A A, A C + C).
  std::uint32_t A = 214013u, C = 2531011u;
  for (; k; k >>= 1)
  {
    if (k & 1)
      m_state = m_state * A + C;
    C = A * C + C;
    A *= A;
  }
}

CGradientJitter::~CGradientJitter()
{
  if (m_bBound)
    g_paintContext.m_nRandState = static_cast<int>(m_state);
}

int BlendIndexedRamp(int command, int p, int q, int B, int P, double a)
{
  switch (command)
  {
  case GRADIENT_DARKEN: return B + std::max(0, Trunc((p - B) - a * (P - q)));
  case GRADIENT_LIGHTEN: return B + std::min(P, Trunc((p - B) + a * (P - q)));
  default: return Trunc((p - B) * (1 - a) + q * a + B);
  }
}

int BlendTemplateIndex(int command, int p, int F, double a, BOOL paletteRange)
{
  switch (command)
  {
  case GRADIENT_DARKEN: return std::max(0, Trunc(p - a * (255 - F)));
  case GRADIENT_LIGHTEN: return std::min(255, Trunc(p + a * (255 - F)));
  default: return paletteRange ? Trunc(F * a + p * (1 - a)) : F;
  }
}

GradientRenderer ChooseGradientRenderer(const GRADIENTSETTINGS& s, const CTiledImage& layer)
{
  if (s.nStyle == GRADIENT_STYLE_GRADIENT)
    return layer.m_nBits == 24 ? GradientRenderer::GradientRgb : GradientRenderer::GradientIndexed;
  if (layer.m_nBits == 24)
    return GradientRenderer::TemplateRgb;
  if (layer.m_nBits == 8 && (layer.m_nSepType == 2 || layer.m_nSepType == 3))
    return GradientRenderer::TemplatePaletteRange;
  return GradientRenderer::TemplateIndexed;
}

namespace
{
// The position of a pixel along the drag: the signed projection onto the
// drag direction (Line) or the distance from the start (Round).
struct PROJECTION
{
  int nType;
  POINT p0;
  double dSin, dCos;
};

// The region of a linear render: the selection's rectangle (columns for the
// mask's width) while a region is in force with a mask, else the layer.
RECT RenderRegion(const CTiledImage& layer, CTiledImage** mask, RECT* selection)
{
  *mask = nullptr;
  const CAppState& app = AppState();
  const SELECTIONSTATE* sel = app.m_pSelectionSource ? app.m_pSelectionSource->GetActiveSelection() : nullptr;
  if (app.m_bRegionValid && sel && sel->m_pSelectionMask)
  {
    *mask = sel->m_pSelectionMask;
    const RECT& r = sel->m_rcSelection;
    *selection = r;
    return {r.left, r.top, r.left + sel->m_pSelectionMask->m_nWidth, r.bottom};
  }
  return {0, 0, layer.m_nWidth, layer.m_nHeight};
}

// Everything a pixel of a linear render needs, made once per render.
struct LINEARPASS
{
  GradientRenderer renderer;
  const GRADIENTSETTINGS* s;
  PROJECTION proj;
  int L;
  double a;
  std::vector<int> table;
  // GradientRgb: B, G, R per position d 0..L (the ramp colour at table[d]),
  // so a pixel needs one look-up.
  std::vector<BYTE> colours;
  std::vector<BYTE> colours4; // the same as B, G, R, 0 for four-byte copies, 15 spare entries
  BYTE fore[3];              // TemplateRgb: B, G, R of the fore colour
  int F;                     // fore index
  CTiledImage* tmpl = nullptr;

  // Overlaid at full opacity without a mask: the 24-bit renderer lays every
  // pixel from the colour table alone, whatever the layer held.
  bool CopiesColours(bool masked) const { return !masked && a == 1.0 && s->nCommand == GRADIENT_OVERLAID; }
};

// Buffers of one render, reused by every block row.
struct LINEARSCRATCH
{
  std::vector<int> dist;  // the position of each pixel along the drag
  std::vector<int> draws; // the jitter of the block row, in draw order
};

// The undithered position of each pixel of a block row: the same sums as
// pixel by pixel (the row's term made once, which is the same number), in a
// loop free of the jitter's chain, so that it runs in vector registers.
void Distances(const PROJECTION& proj, int x0, int y, int count, int* d)
{
  const double dy = y - proj.p0.y;
  const int first = x0 - proj.p0.x;
  if (proj.nType == GRADIENT_TYPE_ROUND)
  {
    const double dy2 = dy * dy;
    for (int i = 0; i < count; ++i)
    {
      const double dx = first + i;
      d[i] = Trunc(std::sqrt(dx * dx + dy2));
    }
    return;
  }
  const double base = dy * proj.dSin, c = proj.dCos;
  for (int i = 0; i < count; ++i)
  {
    const double dx = first + i;
    d[i] = Trunc(base + dx * c);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Overlaid at full opacity on 24-bit without a mask, eight pixels at a time:
// the position by the same sums as Distances (so the same numbers), the
// jitter added, held in 0..L, the colour gathered from the four-byte table
// and its three bytes stored. Stores 32 bytes per eight pixels, so it stops
// while 11 pixels are left at most; answers how many pixels it laid. The
// table holds 15 spare entries past L.
__attribute__((target("avx2"))) int CopyColoursAvx2(const PROJECTION& proj, int x0, int y, int count, int L,
                                                    const BYTE* c4, const int* draws, BYTE* row)
{
  const double dy = y - proj.p0.y;
  const bool round = proj.nType == GRADIENT_TYPE_ROUND;
  const __m256d base = _mm256_set1_pd(round ? dy * dy : dy * proj.dSin);
  const __m256d c = _mm256_set1_pd(proj.dCos);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i lo = _mm256_setzero_si256(), hi = _mm256_set1_epi32(L);
  // B, G, R of each four-byte colour packed within each half, then the two
  // halves' twelve bytes joined.
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                        9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  const __m256i seven = _mm256_set1_epi32(7), fifteen = _mm256_set1_epi32(15);
  const int first = x0 - proj.p0.x;
  // The eight columns as doubles, stepped by eight: whole numbers, so the
  // same values as converting each column.
  const __m256i xi = _mm256_add_epi32(_mm256_set1_epi32(first), lanes);
  __m256d a = _mm256_cvtepi32_pd(_mm256_castsi256_si128(xi));
  __m256d b = _mm256_cvtepi32_pd(_mm256_extracti128_si256(xi, 1));
  const __m256d eight = _mm256_set1_pd(8.0);
  int i = 0;
  for (; i + 11 <= count; i += 8, a = _mm256_add_pd(a, eight), b = _mm256_add_pd(b, eight))
  {
    __m256d va, vb;
    if (round)
    {
      va = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(a, a), base));
      vb = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(b, b), base));
    }
    else
    {
      va = _mm256_add_pd(base, _mm256_mul_pd(a, c));
      vb = _mm256_add_pd(base, _mm256_mul_pd(b, c));
    }
    __m256i d = _mm256_set_m128i(_mm256_cvttpd_epi32(vb), _mm256_cvttpd_epi32(va));
    if (draws)
      d = _mm256_add_epi32(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draws + i)));
    d = _mm256_min_epi32(_mm256_max_epi32(d, lo), hi);
    // Eight neighbouring positions lie within a few entries of each other:
    // the colours come from the sixteen entries from the smallest one by two
    // lane permutes (a gather is far slower on processors that guard it).
    __m256i m = _mm256_min_epi32(d, _mm256_shuffle_epi32(d, 0x4E));
    m = _mm256_min_epi32(m, _mm256_shuffle_epi32(m, 0xB1));
    m = _mm256_min_epi32(m, _mm256_permute2x128_si256(m, m, 1));
    const __m256i k = _mm256_sub_epi32(d, m);
    BYTE* out = row + static_cast<std::size_t>(i) * 3;
    if (!_mm256_movemask_epi8(_mm256_cmpgt_epi32(k, fifteen)))
    {
      const int* window = reinterpret_cast<const int*>(c4) + _mm256_cvtsi256_si32(m);
      const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
      const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 8));
      __m256i px = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(w0, k), _mm256_permutevar8x32_epi32(w1, k),
                                      _mm256_cmpgt_epi32(k, seven));
      px = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, pack), join);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), px);
    }
    else
    {
      alignas(32) int at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), d);
      for (int j = 0; j < 8; ++j)
        std::memcpy(out + j * 3, c4 + static_cast<std::size_t>(at[j]) * 4, 4);
    }
  }
  return i;
}

int CopyColoursFast(const PROJECTION& proj, int x0, int y, int count, int L, const BYTE* c4, const int* draws,
                    BYTE* row)
{
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? CopyColoursAvx2(proj, x0, y, count, L, c4, draws, row) : 0;
}
#else
int CopyColoursFast(const PROJECTION&, int, int, int, int, const BYTE*, const int*, BYTE*)
{
  return 0;
}
#endif

// One span of a block: the renderer's rule per pixel. R is the renderer,
// fixed per render so the pixel loop holds no choice of it.
template <GradientRenderer R>
void LaySpan(const LINEARPASS& pass, int x0, int y, int count, BYTE* row, const BYTE* mask, const BYTE* tmpl,
             CGradientJitter& jitter, LINEARSCRATCH& scratch)
{
  const GRADIENTSETTINGS& s = *pass.s;
  const int dither = s.nDither;
  const int L = pass.L;
  const int command = s.nCommand;
  const bool skipBeyond = command == GRADIENT_DARKEN || command == GRADIENT_LIGHTEN;
  const int B = s.nPaletteBegin, P = s.nPaletteLen - 1;
  const int* table = pass.table.data();
  const bool copy = pass.CopiesColours(mask != nullptr);
  int* dist = scratch.dist.data();
  if constexpr (R == GradientRenderer::GradientRgb)
  {
    if (copy)
    {
      // One draw per pixel, drawn ahead; the colour of the position copied.
      const int* draws = nullptr;
      if (dither)
      {
        jitter.Fill(scratch.draws.data(), count);
        draws = scratch.draws.data();
      }
      const BYTE* c4 = pass.colours4.data();
      const int done = CopyColoursFast(pass.proj, x0, y, count, L, c4, draws, row);
      Distances(pass.proj, x0 + done, y, count - done, dist + done);
      for (int i = done; i < count; ++i)
      {
        const int d = std::clamp(dist[i] + (draws ? draws[i] : 0), 0, L);
        std::memcpy(row + static_cast<std::size_t>(i) * 3, c4 + static_cast<std::size_t>(d) * 4, 3);
      }
      return;
    }
  }
  Distances(pass.proj, x0, y, count, dist);
  if constexpr (R == GradientRenderer::GradientRgb || R == GradientRenderer::GradientIndexed)
  {
    // One draw per pixel the mask leaves open, in pixel order: drawn ahead.
    if (dither)
    {
      int k = 0;
      int* draws = scratch.draws.data();
      if (mask)
      {
        for (int i = 0; i < count; ++i)
          k += mask[i] != 255;
        jitter.Fill(draws, k);
        for (int i = 0, j = 0; i < count; ++i)
          if (mask[i] != 255)
            dist[i] += draws[j++];
      }
      else
      {
        jitter.Fill(draws, count);
        for (int i = 0; i < count; ++i)
          dist[i] += draws[i];
      }
    }
  }
  for (int i = 0; i < count; ++i)
  {
    double a = pass.a;
    if (mask)
    {
      if (mask[i] == 255)
        continue;
      a = pass.a * (255 - mask[i]) * kByteToUnit;
    }
    int d = dist[i];
    if constexpr (R == GradientRenderer::GradientRgb || R == GradientRenderer::GradientIndexed)
    {
      if (skipBeyond && d > L)
        continue;
      d = std::clamp(d, 0, L);
      if constexpr (R == GradientRenderer::GradientRgb)
      {
        BYTE* px = row + static_cast<std::size_t>(i) * 3;
        const BYTE* c = pass.colours.data() + static_cast<std::size_t>(d) * 3;
        for (int k = 0; k < 3; ++k)
          px[k] = ToByte(BlendChannel(command, px[k], c[k], a));
      }
      else
        row[i] = ToByte(BlendIndexedRamp(command, row[i], table[d], B, P, a));
    }
    else
    {
      constexpr bool indexed = R != GradientRenderer::TemplateRgb;
      if (indexed && dither)
        d += jitter.Next();
      d = std::clamp(d, 0, L);
      int v = tmpl[i] + table[d * 255 / L];
      if (dither)
        v += jitter.Next();
      if (v <= 255)
        continue;
      if constexpr (!indexed)
      {
        BYTE* px = row + static_cast<std::size_t>(i) * 3;
        for (int k = 0; k < 3; ++k)
          px[k] = ToByte(BlendChannel(command, px[k], pass.fore[k], a));
      }
      else
        row[i] = ToByte(BlendTemplateIndex(command, row[i], pass.F, a, R == GradientRenderer::TemplatePaletteRange));
    }
  }
}

void LayRow(const LINEARPASS& pass, int x0, int y, int count, BYTE* row, const BYTE* mask, const BYTE* tmpl,
            CGradientJitter& jitter, LINEARSCRATCH& scratch)
{
  switch (pass.renderer)
  {
  case GradientRenderer::GradientRgb:
    LaySpan<GradientRenderer::GradientRgb>(pass, x0, y, count, row, mask, tmpl, jitter, scratch);
    break;
  case GradientRenderer::GradientIndexed:
    LaySpan<GradientRenderer::GradientIndexed>(pass, x0, y, count, row, mask, tmpl, jitter, scratch);
    break;
  case GradientRenderer::TemplateRgb:
    LaySpan<GradientRenderer::TemplateRgb>(pass, x0, y, count, row, mask, tmpl, jitter, scratch);
    break;
  case GradientRenderer::TemplateIndexed:
    LaySpan<GradientRenderer::TemplateIndexed>(pass, x0, y, count, row, mask, tmpl, jitter, scratch);
    break;
  case GradientRenderer::TemplatePaletteRange:
    LaySpan<GradientRenderer::TemplatePaletteRange>(pass, x0, y, count, row, mask, tmpl, jitter, scratch);
    break;
  }
}

// The jitter numbers a pixel the mask leaves open draws: the template
// renderers on indexed layers jitter the position and the share, the others
// one of them.
int DrawsPerPixel(const LINEARPASS& pass)
{
  if (!pass.s->nDither)
    return 0;
  return pass.renderer == GradientRenderer::TemplateIndexed || pass.renderer == GradientRenderer::TemplatePaletteRange
             ? 2
             : 1;
}

// A tile block of a linear render: columns bx .. bx + count - 1 of rows
// by .. byEnd - 1, and how many jitter numbers the blocks before it draw.
struct LINEARBLOCK
{
  int bx, by, byEnd, count;
  std::uint64_t drawsBefore;
};

// What every block of one render reads and writes.
struct LINEARTARGET
{
  CTiledImage* layer;
  CTiledImage* mask; // or null
  RECT sel;          // the mask's place on the layer
  bool overwrites;   // every pixel laid from the colour table: the layer's row is not read
};

// The row buffers of one thread.
struct LINEARROWS
{
  LINEARROWS(const LINEARPASS& pass, const LINEARTARGET& t, int tileW)
      : row(static_cast<std::size_t>(tileW) * t.layer->GetBytesPerPixel()),
        maskRow(t.mask ? static_cast<std::size_t>(tileW) : 0), tmplRow(pass.tmpl ? static_cast<std::size_t>(tileW) : 0)
  {
    scratch.dist.resize(static_cast<std::size_t>(tileW));
    scratch.draws.resize(static_cast<std::size_t>(tileW));
  }
  std::vector<BYTE> row, maskRow, tmplRow;
  LINEARSCRATCH scratch;
};

// The pixels of a block the mask leaves open.
std::uint64_t OpenPixels(const LINEARTARGET& t, const LINEARBLOCK& b, LINEARROWS& rows)
{
  std::uint64_t open = 0;
  for (int y = b.by; y < b.byEnd; ++y)
  {
    t.mask->GetRow(b.bx - t.sel.left, y - t.sel.top, b.count, rows.maskRow.data(), 0xFFFFFFFF);
    open += static_cast<std::uint64_t>(b.count - std::count(rows.maskRow.begin(), rows.maskRow.begin() + b.count, 255));
  }
  return open;
}

void LayBlock(const LINEARPASS& pass, const LINEARTARGET& t, const LINEARBLOCK& b, CGradientJitter& jitter,
              LINEARROWS& rows)
{
  for (int y = b.by; y < b.byEnd; ++y)
  {
    if (!t.overwrites)
      t.layer->GetRow(b.bx, y, b.count, rows.row.data(), 0xFFFFFFFF);
    if (t.mask)
      t.mask->GetRow(b.bx - t.sel.left, y - t.sel.top, b.count, rows.maskRow.data(), 0xFFFFFFFF);
    if (pass.tmpl)
      pass.tmpl->GetRow(b.bx, y, b.count, rows.tmplRow.data(), 0xFFFFFFFF);
    LayRow(pass, b.bx, y, b.count, rows.row.data(), t.mask ? rows.maskRow.data() : nullptr,
           pass.tmpl ? rows.tmplRow.data() : nullptr, jitter, rows.scratch);
    CPaintContext::PutSpanMasked(t.layer, b.bx, y, b.count, rows.row.data());
  }
}

// A thread more for every so many pixels of the region: below it, starting
// a thread costs more than it saves.
constexpr std::size_t kLinearPixelsPerThread = 1 << 18;
} // namespace

GradientResult RenderLinearGradient(CTiledImage& layer, const GRADIENTSETTINGS& s, POINT p0, POINT p1,
                                    GradientRenderer renderer, int threads)
{
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  const int L = RoundHalfAway(std::sqrt(dx * dx + dy * dy));
  if (L < 5)
    return GradientResult::TooShort;
  // A 1-bit layer has no palette range to ramp through: it is left alone, as
  // the gradient between boundaries leaves it.
  if (layer.m_nBits == 1)
    return GradientResult::Skipped;
  const bool templateStyle = renderer == GradientRenderer::TemplateRgb || renderer == GradientRenderer::TemplateIndexed ||
                             renderer == GradientRenderer::TemplatePaletteRange;
  if (templateStyle && !s.pTemplate)
    return GradientResult::Skipped;
  const CAppState& app = AppState();
  try
  {
    LINEARPASS pass;
    pass.renderer = renderer;
    pass.s = &s;
    pass.L = L;
    pass.a = s.nOpacity * 0.01;
    const double angle = std::atan2(dy, dx);
    pass.proj = {s.nType, p0, std::sin(angle), std::cos(angle)};
    pass.F = app.m_nForeIndex;
    pass.fore[0] = GetBValue(app.m_crForeColor);
    pass.fore[1] = GetGValue(app.m_crForeColor);
    pass.fore[2] = GetRValue(app.m_crForeColor);
    if (templateStyle)
    {
      BuildThresholdTable(s, 255, pass.table);
      pass.tmpl = s.pTemplate;
      pass.tmpl->m_bRepeat = TRUE;
    }
    else
    {
      GRADIENTSETTINGS t = s;
      t.bPaletteMode = renderer == GradientRenderer::GradientIndexed;
      if (BuildRampTable(t, L, pass.table) < 0)
        return GradientResult::Skipped;
      if (renderer == GradientRenderer::GradientRgb)
      {
        const CGradientRamp ramp(app.m_crForeColor, app.m_crBackColor, L);
        pass.colours.resize(static_cast<std::size_t>(L + 1) * 3);
        pass.colours4.resize(static_cast<std::size_t>(L + 16) * 4);
        for (int d = 0; d <= L; ++d)
        {
          BYTE* c = pass.colours.data() + static_cast<std::size_t>(d) * 3;
          ramp.At(pass.table[static_cast<std::size_t>(d)], c);
          std::memcpy(pass.colours4.data() + static_cast<std::size_t>(d) * 4, c, 3);
        }
      }
    }

    CTiledImage* mask = nullptr;
    RECT sel{};
    const RECT region = RenderRegion(layer, &mask, &sel);
    const int rows = region.bottom - region.top;
    if (rows <= 0 || region.right <= region.left)
      return GradientResult::Skipped;
    CUndoManager& undo = AppState().m_undo;
    undo.BeginStep(FALSE);
    undo.SaveRect(region);
    undo.EndStep();

    const int tileW = std::max(layer.m_nTileWidth, 1);
    const int band = std::max(layer.m_nTileHeight * layer.m_nInterleave, 1);
    // Where every pixel of a block row is laid from the colour table alone,
    // the layer's row is not read.
    const LINEARTARGET target{&layer, mask, sel,
                              renderer == GradientRenderer::GradientRgb && pass.CopiesColours(mask != nullptr)};
    const int perPixel = DrawsPerPixel(pass);
    const std::size_t pixels = static_cast<std::size_t>(rows) * static_cast<std::size_t>(region.right - region.left);
    if (threads <= 0)
      threads = static_cast<int>(std::min<std::size_t>(
          {std::max(std::thread::hardware_concurrency(), 1u), 8, pixels / kLinearPixelsPerThread + 1}));
    // Blocks write tiles of their own, but the repeat maps a region reaching
    // outside the layer onto pixels inside it, where two blocks could meet:
    // there the blocks are laid one by one.
    if (layer.m_bRepeat && (region.left < 0 || region.top < 0 || region.right > layer.m_nWidth ||
                            region.bottom > layer.m_nHeight))
      threads = 1;
    // One thread lays the blocks in order with one run of the sequence.
    // On several, each block starts its own run where the draws of the
    // blocks before it leave the sequence; this one is passed over the
    // group's draws as the group is handed out, and gives the paint context
    // the state after the blocks laid.
    CGradientJitter sequence(s.nDither);
    // The progress passes a group of bands (and takes Esc) here before the
    // group's blocks are laid side by side; Esc at a band lays the bands
    // before it, as the bands laid one by one would.
    const int group = threads == 1 ? 1 : 2 * threads;
    const auto makeRows = [&] { return LINEARROWS(pass, target, tileW); };
    std::vector<LINEARBLOCK> blocks;
    std::vector<std::uint64_t> open;
    CTimedProgressCtrl progress(rows, nullptr);
    try
    {
      for (int by = region.top; by < region.bottom;)
      {
        blocks.clear();
        bool esc = false;
        for (int bands = 0; bands < group && by < region.bottom; ++bands)
        {
          if (progress.Step(by - region.top) == VK_ESCAPE)
          {
            esc = true;
            break;
          }
          const int byEnd = std::min(region.bottom, (FloorDiv(by, band) + 1) * band);
          for (int bx = region.left; bx < region.right;)
          {
            const int bxEnd = std::min(region.right, (FloorDiv(bx, tileW) + 1) * tileW);
            blocks.push_back({bx, by, byEnd, bxEnd - bx, 0});
            bx = bxEnd;
          }
          by = byEnd;
        }
        const int units = static_cast<int>(blocks.size());
        if (threads > 1 && perPixel && mask)
        {
          open.assign(blocks.size(), 0);
          ShareUnits(
            units, threads, makeRows,
            [&](int i, LINEARROWS& r) {
              open[static_cast<std::size_t>(i)] = OpenPixels(target, blocks[static_cast<std::size_t>(i)], r);
            },
            [](int) {});
        }
        const std::uint32_t groupFirst = sequence.State();
        std::uint64_t drawn = 0;
        for (std::size_t i = 0; i < blocks.size() && threads > 1 && perPixel; ++i)
        {
          LINEARBLOCK& b = blocks[i];
          b.drawsBefore = drawn;
          drawn += static_cast<std::uint64_t>(perPixel) *
                   (mask ? open[i] : static_cast<std::uint64_t>(b.byEnd - b.by) * static_cast<std::uint64_t>(b.count));
        }
        if (threads > 1)
          sequence.Skip(drawn);
        ShareUnits(
          units, threads, makeRows,
          [&](int i, LINEARROWS& r) {
            const LINEARBLOCK& b = blocks[static_cast<std::size_t>(i)];
            if (threads == 1)
            {
              LayBlock(pass, target, b, sequence, r);
              return;
            }
            CGradientJitter jitter(s.nDither, groupFirst);
            jitter.Skip(b.drawsBefore);
            LayBlock(pass, target, b, jitter, r);
          },
          [](int) {});
        if (esc)
          throw IDS_USER_BREAK;
      }
    }
    catch (int id)
    {
      if (id != IDS_USER_BREAK)
        throw;
      PaintHost().ShowMessage(IDS_USER_BREAK);
      return GradientResult::UserBreak;
    }
    return GradientResult::Drawn;
  }
  catch (...)
  {
    ReportCaughtException();
    return GradientResult::Skipped;
  }
}

int LimitPaletteLen(int begin, int len)
{
  return begin + len >= 256 ? 255 - begin : len;
}

void ApplyGradientPalette(CTiledImage& layer, int begin, int len)
{
  if (!layer.m_pPalette || begin < 0 || len < 1 || begin + len > 256)
    return;
  CAppState& app = AppState();
  const CGradientRamp ramp(app.m_crForeColor, app.m_crBackColor, len);
  for (int i = 0; i < len; ++i)
  {
    BYTE bgr[3];
    ramp.At(i, bgr);
    RGBQUAD& e = layer.m_pPalette[begin + i];
    e.rgbBlue = bgr[0];
    e.rgbGreen = bgr[1];
    e.rgbRed = bgr[2];
  }
  app.m_nForeIndex = begin;
  app.m_nBackIndex = begin + len - 1;
  const auto colourOf = [&](int i) {
    const RGBQUAD& e = layer.m_pPalette[i];
    return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
  };
  app.m_crForeColor = colourOf(begin);
  app.m_crBackColor = colourOf(begin + len - 1);
  layer.m_nSepType = 3;
  layer.m_nSepColors = 1;
  layer.m_aSepRange[0] = {begin, len};
}
