/*
 * Paints a stroke as a chain of soft elliptic dabs, each mixed into the layer's pixels.
 * BuildProfile prepares a fall-off table indexed by squared distance for the longer brush side,
 * and PaintDab stretches that table to the dab's shape and pressure, so the table must be rebuilt
 * when size or hardness changes. A press opens an undo step and paints the first dab, moves place
 * further dabs at even spacing from m_ptLast, and the release closes the step. Holding the view
 * capture marks a running stroke. Dragging with the right button resizes the brush under an XOR
 * outline instead.
 */
#include "tools/brushes/SprayTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const kSection = "Spray";
constexpr int kXorPen = 7;
constexpr UINT kRightButton = 0x0002;
} // namespace

CSprayTool::CSprayTool() : CBrushTool(FALSE, TRUE)
{
  m_nCursor = BRUSH_CURSOR_SPRAY;
  m_settings.m_nSpacing = static_cast<int>(GetProfileInt(kSection, "m_nSpacing", 25));
  m_settings.m_nHardness = static_cast<int>(GetProfileInt(kSection, "m_nHardness", 0));
  m_settings.m_bSize = GetProfileInt(kSection, "m_bSize", 0) != 0;
  m_settings.m_bColor = GetProfileInt(kSection, "m_bColor", 0) != 0;
  AttachNamedPage(SPRAY_PAGE);
  // BuildProfile writes into this table without sizing it, so it is allocated first; the hardness
  // it uses has already been read above.
  m_profile.assign(kProfileEntries, 0);
  BuildProfile(std::max(m_nWidth, m_nHeight));
}

CSprayTool::~CSprayTool()
{
  WriteProfileInt(kSection, "m_nSpacing", m_settings.m_nSpacing);
  WriteProfileInt(kSection, "m_nHardness", m_settings.m_nHardness);
  WriteProfileInt(kSection, "m_bSize", m_settings.m_bSize);
  WriteProfileInt(kSection, "m_bColor", m_settings.m_bColor);
}

void CSprayTool::OnNotify(int code, int, int)
{
  if (code == TOOL_NOTIFY_SPRAY)
    BuildProfile(std::max(m_nWidth, m_nHeight));
}

// Fills the table for a brush whose longer side is n: first the distances that pixels of an n x n
// box really have, then the gaps between them.
void CSprayTool::BuildProfile(int n)
{
  std::fill(m_profile.begin(), m_profile.end(), BYTE{0});
  const double e = n / 2.0;
  // The solid core is the hardness in percent of the half size: n = 40 and hardness 50 give 10 of
  // 20 pixels.
  const double core = n * m_settings.m_nHardness * 0.005;
  const double g0 = std::pow(2.0, -7.29);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
    {
      // The squared distance is the index, which spares PaintDab a square root per pixel.
      const int q = static_cast<int>((j - e) * (j - e) + (i - e) * (i - e));
      // Many pixels share a distance; the first one computes the value for all.
      if (m_profile[q] != 0)
        continue;
      const double dist = std::sqrt(static_cast<double>(q));
      double v;
      if (dist < core)
        v = 1.0;
      else
      {
        const double t = dist - core;
        // With less than one pixel left for the fall-off the edge is hard, which also avoids
        // dividing by a width near zero.
        if (e - core >= 1.0)
        {
          // At the rim u is 2.7 and the power equals g0. For n = 40 and hardness 0, distance 0
          // gives 255, distance 5 gives 186 and distance 20 still gives 1.
          const double u = 2.7 * t / (e - core);
          v = std::max(0.0, (std::pow(2.0, -(u * u)) - g0 / 2) / (1 - g0 / 2));
        }
        else
          v = t == 0 ? 1.0 : 0.0;
      }
      m_profile[q] = static_cast<BYTE>(255 * v + 0.5);
    }
  // Squared distances no pixel centre hits take their neighbour's value with
  // a little noise, so the fall-off has no holes.
  const int r = static_cast<int>(e + 0.5);
  int last = m_profile[0];
  for (int q = 0; q < r * r && q < kProfileEntries; ++q)
  {
    // For n = 40 no pixel has squared distance 3, so entry 3 takes the value of entry 2 plus
    // noise. Filled entries do not update last, so the noise does not add up from gap to gap.
    if (m_profile[q] == 0)
      m_profile[q] = static_cast<BYTE>(std::clamp(last + g_paintContext.RandomOffset(2), 0, 255));
    else
      last = m_profile[q];
  }
}

// Mixes one dab into the layer around (x, y). fs scales the size and fc the strength, both as
// fractions of full; a dab that shrinks below one pixel in either direction paints nothing.
void CSprayTool::PaintDab(CTiledImage* layer, int paint, int x, int y, double fs, double fc)
{
  const int bits = layer->m_nBits;
  if (bits != 24 && bits != 8)
    return;
  const int W = m_nWidth, H = m_nHeight, M = std::max(W, H);
  const int n = static_cast<int>(fs * M + 0.5);
  const int hx = W * (n / 2) / M, hy = H * (n / 2) / M;
  const int w = W * n / M, h = H * n / M;
  if (w <= 0 || h <= 0 || fs <= 0)
    return;
  // Maps dab pixels back to distances in the full-size profile. With W = 40, H = 20 and fs = 0.5
  // the dab is 20 x 10, sx is 2 and sy is 4, so the top row, 5 pixels above the centre, lands at
  // distance 20, the profile's rim.
  const double sx = static_cast<double>(M) / W / fs, sy = static_cast<double>(M) / H / fs;
  const double A = AppState().m_nPenOpacity * fc;
  // The strength depends on the profile value alone: one table per dab.
  double strength[256];
  // At pen opacity 100, fc = 1 and profile value 255 the paint's share is 0.2, so overlapping dabs
  // build up gradually.
  for (int v = 0; v < 256; ++v)
    strength[v] = A * v / 127500.0;
  const int bpp = bits / 8;
  std::vector<BYTE> row(static_cast<std::size_t>(w) * bpp);
  std::vector<int> qx(static_cast<std::size_t>(w));
  for (int j = 0; j < w; ++j)
  {
    const int d = static_cast<int>((j - hx) * sx);
    qx[j] = d * d;
  }
  const BYTE pc[3] = {static_cast<BYTE>((paint >> 16) & 0xFF), static_cast<BYTE>((paint >> 8) & 0xFF),
                      static_cast<BYTE>(paint & 0xFF)}; // blue, green, red
  // Every term is non-negative, so adding 0.5 and truncating rounds half
  // away from zero.
  const auto blend = [](int v, int c, double e) { return std::clamp(static_cast<int>(v * (1 - e) + c * e + 0.5), 0, 255); };
  for (int i = 0; i < h; ++i)
  {
    const int ly = y - hy + i;
    int lx = x - hx, len = w;
    layer->ClipRowToRepeat(&lx, ly, &len);
    if (len <= 0)
      continue;
    // Clipping may move the row's start to the right; skip keeps each pixel paired with its own
    // column in qx.
    const int skip = lx - (x - hx);
    layer->ReadRowRepeat(lx, ly, len, row.data());
    const int dy = static_cast<int>((i - hy) * sy);
    const int qy = dy * dy;
    for (int k = 0; k < len; ++k)
    {
      // The cap keeps the far corners of large dabs from indexing beyond entry 1000000.
      const double E = strength[m_profile[std::min(qy + qx[skip + k], 1000000)]];
      if (E == 0)
        continue;
      BYTE* px = row.data() + static_cast<std::size_t>(k) * bpp;
      if (bpp == 3)
      {
        px[0] = static_cast<BYTE>(blend(px[0], pc[0], E));
        px[1] = static_cast<BYTE>(blend(px[1], pc[1], E));
        px[2] = static_cast<BYTE>(blend(px[2], pc[2], E));
      }
      else
        px[0] = static_cast<BYTE>(std::clamp(static_cast<int>(px[0] * (1 - E) + (paint & 0xFF) * E), 0, 255));
    }
    CPaintContext::PutSpanMasked(layer, lx, ly, len, row.data());
  }
}

// A mouse counts as full pressure; a tablet never goes below kMinPressure, so a light touch still
// paints.
int CSprayTool::Pressure() const
{
  return m_bTabletData ? std::clamp(m_nTabletPressure, kMinPressure, 255) : 255;
}

void CSprayTool::OnLButtonDown(UINT, int x, int y)
{
  // Set even when no layer can be painted: it keeps a right drag from resizing while the left
  // button is down.
  m_bStroke = TRUE;
  CTiledImage* layer = VisibleActiveLayer();
  if (!layer)
    return;
  CPaintHost& host = PaintHost();
  host.SetViewCapture(m_pView);
  const POINT at = ToLayer(x, y);
  const int ax = static_cast<int>(at.x), ay = static_cast<int>(at.y);
  const int p = Pressure();
  const int S = m_settings.m_bSize ? p : 255, C = m_settings.m_bColor ? p : 255;
  const int M = std::max(m_nWidth, m_nHeight);
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(TRUE);
  // The area is saved before the dab changes it. With M = 40 and S = 128 grow is 20, about twice
  // the dab's real reach.
  const int grow = static_cast<int>(M * S / 255.0 + 0.5);
  undo.SaveRectLTRB(ax - grow, ay - grow, ax + grow, ay + grow);
  PaintDab(layer, PaintValue(*layer), ax, ay, S / 255.0, C / 255.0);
  m_lastDabs.assign(1, at);
  // grow is in layer pixels and the rectangle in client pixels, hence the zoom: grow 20 at zoom 2
  // gives 41.
  const int margin = grow * std::max(1, host.GetViewZoom(m_pView)) + 1;
  const RECT rc = {x - margin, y - margin, x + margin, y + margin};
  host.InvalidateView(m_pView, &rc, FALSE);
  host.UpdateView(m_pView);
  m_ptLast = at;
  m_nLastSize = S;
  m_nLastColor = C;
}

void CSprayTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if ((flags & kRightButton) && !m_bStroke)
  {
    const POINT at = ToLayer(x, y);
    host.SetViewWaitCursorFlag(m_pView, FALSE);
    // The first call erases the XOR outline with the old size and corner, the one after the
    // changes draws the new one.
    DrawOutline();
    // The lower limit of 2 also keeps PaintDab from dividing by a zero width or height.
    m_nWidth = std::clamp(m_nWidth + static_cast<int>(at.x - m_ptOutline.x), 2, kSizeLimit);
    m_nHeight = std::clamp(m_nHeight + static_cast<int>(at.y - m_ptOutline.y), 2, kSizeLimit);
    m_ptOutline = at;
    DrawOutline();
    m_bSizeChanged = TRUE;
    return;
  }
  if (!host.HasViewCapture(m_pView))
    return;
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  const int p = Pressure();
  const int S = m_settings.m_bSize ? p : 255, C = m_settings.m_bColor ? p : 255;
  const int Sa = m_nLastSize, Ca = m_nLastColor;
  const POINT a = m_ptLast, b = ToLayer(x, y);
  const int ax = static_cast<int>(a.x), ay = static_cast<int>(a.y);
  const int bx = static_cast<int>(b.x), by = static_cast<int>(b.y);
  const int M = std::max(m_nWidth, m_nHeight);
  const int ra = static_cast<int>(M * Sa / 255.0 + 0.5), rb = static_cast<int>(M * S / 255.0 + 0.5);
  // Pressure may rise or fall along the segment, so the larger end decides how much is saved and
  // repainted.
  const int grow = std::max(ra, rb);
  AppState().m_undo.SaveRectLTRB(std::min(ax, bx) - grow, std::min(ay, by) - grow, std::max(ax, bx) + grow,
                                 std::max(ay, by) + grow);
  const double length = std::hypot(bx - ax, by - ay);
  const int dist = std::max(1, static_cast<int>(length + 0.5));
  const double theta = std::atan2(by - ay, bx - ax);
  const int paint = PaintValue(*layer);
  const int small = std::min(m_nWidth, m_nHeight);
  int D = 0, sc = Sa, cc = Ca;
  POINT pos = a;
  m_lastDabs.clear();
  for (;;)
  {
    // No dab is painted at D = 0, because the previous event already left one at a.
    if (D > 0)
    {
      PaintDab(layer, paint, static_cast<int>(pos.x), static_cast<int>(pos.y), sc / 255.0, cc / 255.0);
      m_lastDabs.push_back(pos);
    }
    // The spacing is a percentage of the shorter side at the current pressure: 40 wide, sc = 255
    // and spacing 25 give 10 pixels, sc = 128 gives 5. The minimum of 1 makes sure the loop ends.
    const int step = std::max(1, small * sc * m_settings.m_nSpacing / 25500);
    D += step;
    // A move of 35 pixels with step 10 paints at 10, 20 and 30. The next move starts from the dab
    // at 30, so the remaining 5 pixels count towards its first step.
    if (D >= dist)
      break;
    // Each position is measured from a, not from the previous dab, so rounding errors do not add
    // up.
    pos.x = std::lround(ax + D * std::cos(theta));
    pos.y = std::lround(ay + D * std::sin(theta));
    // Size and strength run linearly from the last dab's values to the present pressure: from 55
    // to 255 over 40 pixels, D = 10 gives 105.
    sc = static_cast<int>(Sa + static_cast<double>(S - Sa) * D / dist + 0.5);
    cc = static_cast<int>(Ca + static_cast<double>(C - Ca) * D / dist + 0.5);
  }
  // Short moves add up: without a dab the stroke stays at a.
  m_ptLast = m_lastDabs.empty() ? a : m_lastDabs.back();
  m_nLastSize = m_lastDabs.empty() ? Sa : sc;
  m_nLastColor = cc;
  RepaintSegment(layer, a, x, y, grow);
}

void CSprayTool::OnLButtonUp(UINT, int, int)
{
  // Cleared before the capture check, so that a press that found no layer also allows resizing
  // again.
  m_bStroke = FALSE;
  CPaintHost& host = PaintHost();
  // Without the capture no undo step was opened by the press, so there is none to close.
  if (!host.HasViewCapture(m_pView))
    return;
  AppState().m_undo.EndStep();
  host.ReleaseViewCapture(m_pView);
  host.InvalidateView(m_pView, nullptr, TRUE);
}

void CSprayTool::OnRButtonDown(UINT, int x, int y)
{
  m_ptOutline = ToLayer(x, y);
  DrawOutline();
  m_bSizeChanged = FALSE;
}

void CSprayTool::OnRButtonUp(UINT, int, int)
{
  if (!m_bSizeChanged)
  {
    DrawOutline();
    RefreshPage();
    DrawOutline();
  }
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
  // The table still belongs to the size before the drag; the next dab needs it for the new longer
  // side.
  BuildProfile(std::max(m_nWidth, m_nHeight));
}

void CSprayTool::DrawOutline()
{
  // The position is the lower-right corner of the brush box, so a resize
  // drag moves that corner.
  CPaintHost& host = PaintHost();
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  const POINT tl = {m_ptOutline.x - m_nWidth, m_ptOutline.y - m_nHeight};
  POINT c0 = {0, 0}, c1 = {0, 0};
  // Brush size and corner are in layer pixels, so both corners are converted and the outline
  // follows the zoom.
  host.ViewImageToClient(m_pView, layer, &tl, &c0);
  host.ViewImageToClient(m_pView, layer, &m_ptOutline, &c1);
  CDC* dc = host.GetViewDC(m_pView, kXorPen, host.GetRubberBandColor());
  if (!dc)
    return;
  const int l = static_cast<int>(c0.x), t = static_cast<int>(c0.y);
  const int r = static_cast<int>(c1.x), b = static_cast<int>(c1.y);
  // Two arcs with start and end swapped make up the whole ellipse.
  host.DrawDCArc(dc, l, t, r, b, l, t, r, b);
  host.DrawDCArc(dc, l, t, r, b, r, b, l, t);
  const int cx = (l + r) / 2, cy = (t + b) / 2;
  g_paintContext.MoveTo(cx - 5, cy, dc);
  g_paintContext.LineTo(cx + 6, cy, dc);
  g_paintContext.MoveTo(cx, cy - 5, dc);
  g_paintContext.LineTo(cx, cy + 6, dc);
  host.ReleaseViewDC(m_pView, dc);
}
