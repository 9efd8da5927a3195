#include "tools/shapes/Gradient.h"

#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/CurveTrace.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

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

CGradientJitter::CGradientJitter(int n)
    : m_n(n), m_m(static_cast<std::uint32_t>(2 * std::max(n, 1))), m_magic((std::uint64_t{1} << 32) / m_m + 1),
      m_state(static_cast<std::uint32_t>(g_paintContext.m_nRandState))
{
}

CGradientJitter::~CGradientJitter()
{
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
  BYTE fore[3];              // TemplateRgb: B, G, R of the fore colour
  int F;                     // fore index
  CTiledImage* tmpl = nullptr;
};

// One span of a block: the renderer's rule per pixel. R is the renderer,
// fixed per render so the pixel loop holds no choice of it.
template <GradientRenderer R>
void LaySpan(const LINEARPASS& pass, int x0, int y, int count, BYTE* row, const BYTE* mask, const BYTE* tmpl,
             CGradientJitter& jitter)
{
  const GRADIENTSETTINGS& s = *pass.s;
  const int dither = s.nDither;
  const int L = pass.L;
  const int command = s.nCommand;
  const bool skipBeyond = command == GRADIENT_DARKEN || command == GRADIENT_LIGHTEN;
  const int B = s.nPaletteBegin, P = s.nPaletteLen - 1;
  const int* table = pass.table.data();
  const double dy = y - pass.proj.p0.y;
  const bool copy = !mask && pass.a == 1.0 && command == GRADIENT_OVERLAID;
  for (int i = 0; i < count; ++i)
  {
    double a = pass.a;
    if (mask)
    {
      if (mask[i] == 255)
        continue;
      a = pass.a * (255 - mask[i]) * kByteToUnit;
    }
    const double dx = x0 + i - pass.proj.p0.x;
    int d = pass.proj.nType == GRADIENT_TYPE_ROUND ? Trunc(std::sqrt(dx * dx + dy * dy))
                                                   : Trunc(dy * pass.proj.dSin + dx * pass.proj.dCos);
    if constexpr (R == GradientRenderer::GradientRgb || R == GradientRenderer::GradientIndexed)
    {
      if (dither)
        d += jitter.Next();
      if (skipBeyond && d > L)
        continue;
      d = std::clamp(d, 0, L);
      if constexpr (R == GradientRenderer::GradientRgb)
      {
        BYTE* px = row + static_cast<std::size_t>(i) * 3;
        const BYTE* c = pass.colours.data() + static_cast<std::size_t>(d) * 3;
        if (copy)
        {
          px[0] = c[0], px[1] = c[1], px[2] = c[2];
          continue;
        }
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

void LayRow(const LINEARPASS& pass, int x0, int y, int count, BYTE* row, const BYTE* mask, const BYTE* tmpl)
{
  CGradientJitter jitter(pass.s->nDither);
  switch (pass.renderer)
  {
  case GradientRenderer::GradientRgb:
    LaySpan<GradientRenderer::GradientRgb>(pass, x0, y, count, row, mask, tmpl, jitter);
    break;
  case GradientRenderer::GradientIndexed:
    LaySpan<GradientRenderer::GradientIndexed>(pass, x0, y, count, row, mask, tmpl, jitter);
    break;
  case GradientRenderer::TemplateRgb:
    LaySpan<GradientRenderer::TemplateRgb>(pass, x0, y, count, row, mask, tmpl, jitter);
    break;
  case GradientRenderer::TemplateIndexed:
    LaySpan<GradientRenderer::TemplateIndexed>(pass, x0, y, count, row, mask, tmpl, jitter);
    break;
  case GradientRenderer::TemplatePaletteRange:
    LaySpan<GradientRenderer::TemplatePaletteRange>(pass, x0, y, count, row, mask, tmpl, jitter);
    break;
  }
}
} // namespace

GradientResult RenderLinearGradient(CTiledImage& layer, const GRADIENTSETTINGS& s, POINT p0, POINT p1,
                                    GradientRenderer renderer)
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
        for (int d = 0; d <= L; ++d)
          ramp.At(pass.table[static_cast<std::size_t>(d)], pass.colours.data() + static_cast<std::size_t>(d) * 3);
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

    const int bpp = layer.GetBytesPerPixel();
    const int tileW = std::max(layer.m_nTileWidth, 1);
    const int band = std::max(layer.m_nTileHeight * layer.m_nInterleave, 1);
    std::vector<BYTE> row(static_cast<std::size_t>(tileW) * bpp), maskRow, tmplRow;
    if (mask)
      maskRow.resize(static_cast<std::size_t>(tileW));
    if (pass.tmpl)
      tmplRow.resize(static_cast<std::size_t>(tileW));
    CTimedProgressCtrl progress(rows, nullptr);
    try
    {
      for (int by = region.top; by < region.bottom;)
      {
        const int byEnd = std::min(region.bottom, (FloorDiv(by, band) + 1) * band);
        if (progress.Step(by - region.top) == VK_ESCAPE)
          throw IDS_USER_BREAK;
        for (int bx = region.left; bx < region.right;)
        {
          const int bxEnd = std::min(region.right, (FloorDiv(bx, tileW) + 1) * tileW);
          const int count = bxEnd - bx;
          for (int y = by; y < byEnd; ++y)
          {
            layer.GetRow(bx, y, count, row.data(), 0xFFFFFFFF);
            if (mask)
              mask->GetRow(bx - sel.left, y - sel.top, count, maskRow.data(), 0xFFFFFFFF);
            if (pass.tmpl)
              pass.tmpl->GetRow(bx, y, count, tmplRow.data(), 0xFFFFFFFF);
            LayRow(pass, bx, y, count, row.data(), mask ? maskRow.data() : nullptr,
                   pass.tmpl ? tmplRow.data() : nullptr);
            CPaintContext::PutSpanMasked(&layer, bx, y, count, row.data());
          }
          bx = bxEnd;
        }
        by = byEnd;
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
