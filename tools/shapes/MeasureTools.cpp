/*
 * Two mouse tools that act only while the view holds the capture taken on the button press. The
 * ruler toggles its marks with an XOR pen, so drawing them again at the same points erases them;
 * the hand turns the step between two pointer positions into a new scroll position. Both pass the
 * release through their move handler before giving up the capture, because that handler ignores a
 * view without it.
 */
#include "tools/shapes/MeasureTools.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "tools/common/ShapeMarks.h"
#include "tools/shapes/StatusText.h"

#include <algorithm>

namespace
{
constexpr int kXorPen = 7; // R2_XORPEN
constexpr int kRulerCursor = 338;
constexpr int kHandCursor = 325;

POINT ClientToLayer(COstrelView* view, CTiledImage* layer, POINT client)
{
  POINT p{0, 0};
  PaintHost().ViewClientToImage(view, layer, &client, &p);
  return p;
}
} // namespace

// --- Ruler -------------------------------------------------------------------------

void CRulerTool::DrawMarks()
{
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, kXorPen, host.GetRubberBandColor());
  if (!dc)
    return;
  DrawCrossMarker(dc, m_ptStart.x, m_ptStart.y);
  // A line to its own start draws nothing, as on any DC.
  if (m_ptStart.x != m_ptEnd.x || m_ptStart.y != m_ptEnd.y)
  {
    g_paintContext.MoveTo(m_ptStart.x, m_ptStart.y, dc);
    g_paintContext.LineTo(m_ptEnd.x, m_ptEnd.y, dc);
  }
  DrawCrossMarker(dc, m_ptEnd.x, m_ptEnd.y);
  host.ReleaseViewDC(m_pView, dc);
}

void CRulerTool::OnLButtonDown(UINT, int x, int y)
{
  PaintHost().SetViewCapture(m_pView);
  m_ptStart = m_ptEnd = POINT{x, y};
  DrawMarks();
}

void CRulerTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!host.HasViewCapture(m_pView) || !layer)
    return;
  // Erase before m_ptEnd changes: this call must get the points of the last drawing, or a stale
  // line stays on screen. A move refused above leaves marks and points in step.
  DrawMarks();
  m_ptEnd = POINT{x, y};
  DrawMarks();
  const POINT s = ClientToLayer(m_pView, layer, m_ptStart), e = ClientToLayer(m_pView, layer, m_ptEnd);
  host.SetStatusText(RulerStatusText(StatusUnitOf(layer), s, e).c_str());
}

void CRulerTool::OnLButtonUp(UINT flags, int x, int y)
{
  OnMouseMove(flags, x, y);
  PaintHost().ReleaseViewCapture(m_pView);
}

BOOL CRulerTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetResourceCursor(kRulerCursor);
  return TRUE;
}

// --- Hand move ---------------------------------------------------------------------

void CHandMoveTool::OnLButtonDown(UINT, int x, int y)
{
  PaintHost().SetViewCapture(m_pView);
  m_ptLast = POINT{x, y};
}

void CHandMoveTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!host.HasViewCapture(m_pView) || !layer)
    return;
  int w = layer->m_nWidth, h = layer->m_nHeight;
  if (layer->m_bRepeat)
  {
    // Types 3 and 4 double both sides, 5 to 12 only the height, 13 to 20 only the width. A 100 x
    // 80 layer of type 5 counts as 100 x 160, so tx ends at 99 and ty at 159.
    const int type = layer->m_nRepeatType;
    if (type == 3 || type == 4 || (type >= 13 && type <= 20))
      w *= 2;
    if (type >= 3 && type <= 12)
      h *= 2;
  }
  RECT client{};
  host.GetViewClientRect(m_pView, &client);
  // All three points are converted before the view scrolls, so they share one mapping. With the
  // centre at x 500 and the pointer going from 300 to 320, tx becomes 480.
  const POINT a = ClientToLayer(m_pView, layer, m_ptLast);
  const POINT b = ClientToLayer(m_pView, layer, POINT{x, y});
  const POINT c = ClientToLayer(m_pView, layer, POINT{(client.right - client.left) / 2, (client.bottom - client.top) / 2});
  // The inner max keeps the upper bound at 0 for an empty layer, since clamp needs a range that is
  // not reversed.
  const int tx = std::clamp(c.x + a.x - b.x, 0, std::max(0, w - 1));
  const int ty = std::clamp(c.y + a.y - b.y, 0, std::max(0, h - 1));
  m_ptLast = POINT{x, y};
  host.SetViewScrollPositions(m_pView, tx, ty);
}

void CHandMoveTool::OnLButtonUp(UINT flags, int x, int y)
{
  OnMouseMove(flags, x, y);
  CPaintHost& host = PaintHost();
  host.ReleaseViewCapture(m_pView);
  host.InvalidateView(m_pView, nullptr, TRUE);
}

BOOL CHandMoveTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetResourceCursor(kHandCursor);
  return TRUE;
}
