#include "tools/brushes/SmudgeTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
const char* const kSection = "Smudge";
constexpr int kMaxSteps = 1000;

int Luminance(const BYTE* bgr)
{
  return static_cast<int>(0.30 * bgr[2] + 0.59 * bgr[1] + 0.11 * bgr[0] + 0.5);
}

// out = (dst (255 - w) + src w + 127) / 255 byte by byte. The sum stays
// below 65536 and the division is exact as (v + (v >> 8)) >> 8 with
// v = sum + 128, so the loop runs in 16-bit vector lanes.
void BlendBytes(const BYTE* __restrict dst, const BYTE* __restrict src, const BYTE* __restrict weight,
                BYTE* __restrict out, size_t n)
{
  for (size_t i = 0; i < n; ++i)
  {
    const auto w = static_cast<uint16_t>(weight[i]);
    const auto v = static_cast<uint16_t>(dst[i] * (255 - w) + src[i] * w + 128);
    out[i] = static_cast<BYTE>((v + (v >> 8)) >> 8);
  }
}

DWORD PixelValue(CTiledImage* layer, int x, int y)
{
  BYTE px[3] = {0, 0, 0};
  layer->GetRow(x, y, 1, px, 0);
  return layer->m_nBits == 24 ? px[0] | px[1] << 8 | static_cast<DWORD>(px[2]) << 16 : px[0];
}
} // namespace

CSmudgeTool::CSmudgeTool() : CBrushTool(TRUE, FALSE)
{
  // The pen bar's range: the dab's profile holds diameter x diameter weights.
  m_nDiameter = std::clamp(static_cast<int>(GetProfileInt(kSection, "m_nDiameter", 40)), 1, 200);
  m_nMode = std::clamp(static_cast<int>(GetProfileInt(kSection, "m_nMode", 0)), 0, 2);
  m_nHardness = std::clamp(static_cast<int>(GetProfileInt(kSection, "m_nHardness", 0)), 0, 100);
  m_nStrength = std::clamp(static_cast<int>(GetProfileInt(kSection, "m_nPressure", 100)), 0, 100);
  // The pressure options start cleared whatever is stored.
  m_bSize = m_bPressure = FALSE;
  m_nCursor = SMUDGE_CURSOR;
  m_nOldPenWidth = AppState().m_nPenWidth;
  // The pen bar shows the diameter the dab is built with.
  g_paintContext.SetPenWidthOpacity(m_nDiameter, 0);
  BuildProfile();
  AttachNamedPage(SMUDGE_PAGE);
}

CSmudgeTool::~CSmudgeTool()
{
  WriteProfileInt(kSection, "m_nDiameter", m_nDiameter);
  WriteProfileInt(kSection, "m_nMode", m_nMode);
  WriteProfileInt(kSection, "m_nHardness", m_nHardness);
  WriteProfileInt(kSection, "m_nPressure", m_nStrength);
  WriteProfileInt(kSection, "m_bSize", m_bSize);
  WriteProfileInt(kSection, "m_bPressure", m_bPressure);
  g_paintContext.SetPenWidthOpacity(m_nOldPenWidth, 0);
}

void CSmudgeTool::BuildProfile()
{
  const int r = m_nDiameter / 2;
  m_nProfile = m_nDiameter < 2 ? 0 : 2 * r;
  m_profile.assign(static_cast<size_t>(m_nProfile) * m_nProfile, 0);
  if (!m_nProfile)
    return;
  const int l = m_nHardness * r / 110;
  for (int i = 0; i < m_nProfile; ++i)
    for (int j = 0; j < m_nProfile; ++j)
    {
      const int t = static_cast<int>(std::sqrt(static_cast<double>((i - r) * (i - r) + (j - r) * (j - r))));
      int w = 0;
      if (t < l)
        w = 255;
      else if (t <= r)
      {
        const double fall = std::min(255.0, 255.0 * (1.0 - static_cast<double>(t - l) / (r - l)));
        w = std::clamp(static_cast<int>(fall + g_paintContext.RandomOffset(3) + 0.5), 0, 255);
      }
      m_profile[static_cast<size_t>(i) * m_nProfile + j] = w;
    }
}

void CSmudgeTool::OnNotify(int code, int, int)
{
  if (code != TOOL_NOTIFY_PEN_WIDTH)
    return;
  m_nDiameter = AppState().m_nPenWidth;
  BuildProfile();
  RefreshPage();
}

std::vector<POINT> CSmudgeTool::Path(POINT a, POINT b) const
{
  if (m_nMode != SMUDGE_NORMAL)
    return {a, b};
  const int dx = static_cast<int>(b.x - a.x), dy = static_cast<int>(b.y - a.y);
  const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  int divisor = 3;
  double w = d / divisor;
  while (w > kMaxSteps)
    w = d / ++divisor;
  if (w < 2)
    return {a, b};
  const int c = static_cast<int>(w);
  std::vector<POINT> path(static_cast<size_t>(c));
  for (int k = 0; k < c - 1; ++k)
    path[k] = {a.x + k * dx / c, a.y + k * dy / c};
  path[c - 1] = b;
  return path;
}

void CSmudgeTool::Step(CTiledImage* layer, POINT a, POINT b, int s, int strength)
{
  if (s <= 0 || m_nProfile <= 0)
    return;
  const int ax = static_cast<int>(a.x) - s / 2, ay = static_cast<int>(a.y) - s / 2;
  const int bx = static_cast<int>(b.x) - s / 2, by = static_cast<int>(b.y) - s / 2;
  const CAppState& app = AppState();
  const SELECTIONSTATE* state = app.m_bRegionValid && app.m_pSelectionSource ? app.m_pSelectionSource->GetActiveSelection() : nullptr;
  if (state)
  {
    const RECT& sel = state->m_rcSelection;
    if (ax - 2 >= sel.right || ax + s + 2 <= sel.left || ay - 2 >= sel.bottom || ay + s + 2 <= sel.top)
      return;
  }
  const int bpp = layer->m_nBits == 24 ? 3 : 1;
  const size_t bytes = static_cast<size_t>(s) * bpp;
  std::vector<BYTE> src(bytes), dst(bytes), out(bytes), weight(bytes);
  // The profile column each dab column reads: the same in every row.
  std::vector<int> column(static_cast<size_t>(s));
  for (int col = 0; col < s; ++col)
    column[static_cast<size_t>(col)] = col * m_nProfile / s;
  const bool upward = b.y > a.y;
  // Pixels beyond the repeat's extent read as the destination row's pixel at
  // the extent's left or right edge (the layer's own without a repeat); on
  // a repeat the dab goes on in the copies the extent holds.
  const RECT extent = layer->GetRepeatExtent();
  const bool endless = extent.right == INT_MAX; // nothing lies beyond it
  const int edge = b.x > a.x || endless ? 0 : static_cast<int>(extent.right) - 1;
  // Only the part of the destination row inside the extent is written.
  const int x0 = static_cast<int>(std::max<LONG>(extent.left, bx));
  const int x1 = static_cast<int>(std::min<long long>(extent.right, static_cast<long long>(bx) + s));
  for (int k = 0; k < s; ++k)
  {
    const int row = upward ? s - 1 - k : k;
    const int dy = by + row;
    if (dy < extent.top || dy >= extent.bottom || x0 >= x1)
      continue;
    const DWORD fill = PixelValue(layer, edge, dy);
    layer->GetRow(ax, ay + row, s, src.data(), fill);
    layer->GetRow(bx, dy, s, dst.data(), fill);
    // The row's weights, one per byte, so that the blend below runs over
    // bytes alone.
    const int* weights = &m_profile[static_cast<size_t>(row * m_nProfile / s) * m_nProfile];
    for (int col = 0; col < s; ++col)
      std::fill_n(&weight[static_cast<size_t>(col) * bpp], bpp,
                  static_cast<BYTE>((weights[column[static_cast<size_t>(col)]] * strength + 50) / 100));
    BlendBytes(dst.data(), src.data(), weight.data(), out.data(), bytes);
    if (m_nMode != SMUDGE_NORMAL)
      for (int col = 0; col < s; ++col)
      {
        // Lighten and Dark keep the old pixel where the blend does not
        // lighten or darken it.
        BYTE* po = &out[static_cast<size_t>(col) * bpp];
        const BYTE* pd = &dst[static_cast<size_t>(col) * bpp];
        const int nv = bpp == 3 ? Luminance(po) : po[0];
        const int ov = bpp == 3 ? Luminance(pd) : pd[0];
        if (m_nMode == SMUDGE_LIGHTEN ? nv <= ov : nv >= ov)
          std::copy_n(pd, bpp, po);
      }
    CPaintContext::PutSpanMasked(layer, x0, dy, x1 - x0, &out[static_cast<size_t>(x0 - bx) * bpp]);
  }
}

void CSmudgeTool::Move(CTiledImage* layer, POINT a, POINT b, int p0, int p1)
{
  const std::vector<POINT> path = Path(a, b);
  const int steps = static_cast<int>(path.size()) - 1;
  for (int k = 0; k < steps; ++k)
  {
    const int percent = (p0 + (p1 - p0) * (k + 1) / steps) * 100 / 255;
    const int s = m_bSize ? percent * m_nProfile / 100 : m_nProfile;
    Step(layer, path[k], path[k + 1], s, m_bPressure ? percent : m_nStrength);
  }
}

void CSmudgeTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = VisibleActiveLayer();
  if (!layer)
    return;
  m_ptLast = ToLayer(x, y);
  m_nLastPressure = m_nTabletPressure;
  if (layer->m_nBits != 24 && !(layer->m_nBits == 8 && layer->m_nSepType == 2))
  {
    PaintHost().ShowMessage(SMUDGE_STRING_INDEXED);
    return;
  }
  PaintHost().SetViewCapture(m_pView);
  AppState().m_undo.BeginStep(TRUE);
  m_bDragging = true;
}

void CSmudgeTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!m_bDragging || !host.HasViewCapture(m_pView))
    return;
  RECT client;
  if (host.GetViewClientRect(m_pView, &client) && (x < client.left || x >= client.right || y < client.top || y >= client.bottom))
    return;
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  const int p = std::max(25, m_nTabletPressure);
  const POINT b = ToLayer(x, y);
  const int g = m_nProfile;
  // A segment that cannot be taken back is not painted.
  if (AppState().m_undo.SaveRectLTRB(static_cast<int>(std::min(m_ptLast.x, b.x)) - g, static_cast<int>(std::min(m_ptLast.y, b.y)) - g,
                                     static_cast<int>(std::max(m_ptLast.x, b.x)) + g, static_cast<int>(std::max(m_ptLast.y, b.y)) + g) != 0)
    return;
  Move(layer, m_ptLast, b, m_nLastPressure, p);
  const POINT a = m_ptLast;
  m_ptLast = b;
  m_nLastPressure = p;
  RepaintSegment(layer, a, x, y, g);
}

void CSmudgeTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  if (!m_bDragging)
    return;
  m_bDragging = false;
  AppState().m_undo.EndStep();
  if (host.HasViewCapture(m_pView))
    host.ReleaseViewCapture(m_pView);
}
