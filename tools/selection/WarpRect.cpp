// The rectangle phase of the warp tools.
#include "tools/selection/WarpRect.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ToolFactory.h"
#include "imaging/TiledImage.h"
#include "tools/selection/Warp.h"

#include <algorithm>
#include <cstdlib>

// Without an image there is no layer mapping to apply, so the client point comes back unchanged.
// Callers that need a real layer pixel must have an image first.
POINT WarpClientToLayer(COstrelView* view, CTiledImage* image, POINT client)
{
  POINT p = client;
  if (image)
    PaintHost().ViewClientToImage(view, image, &client, &p);
  return p;
}

POINT WarpLayerToClient(COstrelView* view, CTiledImage* image, POINT pixel)
{
  POINT c = pixel;
  PaintHost().ViewImageToClient(view, image, &pixel, &c);
  return c;
}

// Each layer point is converted to client coordinates as it is reached, and the previous end is
// reused as the next start. The first converted point is kept so that the closing line ends
// exactly where the outline began.
void DrawWarpPolyline(COstrelView* view, CTiledImage* image, int rop, const POINT* points, int n, BOOL closed)
{
  if (!image || n < 2)
    return;
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(view, rop, host.GetRubberBandColor());
  if (!dc)
    return;
  POINT from = WarpLayerToClient(view, image, points[0]);
  const POINT first = from;
  for (int i = 1; i < n; ++i)
  {
    const POINT to = WarpLayerToClient(view, image, points[i]);
    host.DrawDCLine(dc, from.x, from.y, to.x, to.y);
    from = to;
  }
  if (closed)
    host.DrawDCLine(dc, from.x, from.y, first.x, first.y);
  host.ReleaseViewDC(view, dc);
}

// Works in client pixels and returns the first match, so the order of the tests matters. Corners
// come before edges, and top left comes before the others: if tl and br coincide, a point on them
// gives 3.
int WarpHandleAt(POINT p, POINT tl, POINT br, int* cursor)
{
  const POINT tr = {br.x, tl.y}, bl = {tl.x, br.y};
  // The box is half open: for a corner at x = 100 it takes 95 to 104, and 105 is already outside.
  auto inCorner = [p](POINT c) { return p.x >= c.x - 5 && p.x < c.x + 5 && p.y >= c.y - 5 && p.y < c.y + 5; };
  struct CORNER
  {
    POINT c;
    int code, cursor;
  };
  const CORNER corners[4] = {{tl, 3, WARP_IDC_SIZENWSE},
                             {br, 1, WARP_IDC_SIZENWSE},
                             {tr, 4, WARP_IDC_SIZENESW},
                             {bl, 2, WARP_IDC_SIZENESW}};
  for (const CORNER& c : corners)
    if (inCorner(c.c))
    {
      *cursor = c.cursor;
      return c.code;
    }
  // The edge strips stop short of the corner boxes. With tl (100,100) and br (200,180), the point
  // (103,140) gives 7. Both limits are strict, so a side needs a height of at least 12 before it
  // can be taken at all.
  if (std::abs(p.x - tl.x) < 5 && tl.y + 5 < p.y && p.y < bl.y - 5)
  {
    *cursor = WARP_IDC_SIZEWE;
    return 7;
  }
  if (std::abs(p.x - tr.x) < 5 && tr.y + 5 < p.y && p.y < br.y - 5)
  {
    *cursor = WARP_IDC_SIZEWE;
    return 5;
  }
  if (std::abs(p.y - tl.y) < 5 && tl.x + 5 < p.x && p.x < tr.x - 5)
  {
    *cursor = WARP_IDC_SIZENS;
    return 8;
  }
  if (std::abs(p.y - br.y) < 5 && bl.x + 5 < p.x && p.x < br.x - 5)
  {
    *cursor = WARP_IDC_SIZENS;
    return 6;
  }
  *cursor = (tl.y + 5 <= p.y && p.y <= bl.y - 5 && tl.x + 5 <= p.x && p.x <= tr.x - 5) ? WARP_IDC_CROSS : IDC_ARROW;
  return 0;
}

void CWarpRect::Start(POINT pixel)
{
  m_tl = m_br = pixel;
}

void CWarpRect::Drag(POINT pixel)
{
  if (!m_pImage)
    return;
  if (!m_bClampWhole)
    ClampPointToExtent(*m_pImage, &pixel);
  // While the rectangle is first being laid, m_tl stays at the press point and only m_br follows.
  // Under the whole-rectangle rule nothing is clamped at this stage; Finish does that.
  if (!m_bDone)
  {
    m_br = pixel;
    return;
  }
  // The codes are those WarpHandleAt returns. An edge moves one coordinate and a corner two. The
  // switch does not reorder the corners, so a handle keeps moving the same coordinate when it
  // passes the opposite side.
  switch (m_nHandle)
  {
  case 1: m_br = pixel; break;
  case 2:
    m_tl.x = pixel.x;
    m_br.y = pixel.y;
    break;
  case 3: m_tl = pixel; break;
  case 4:
    m_tl.y = pixel.y;
    m_br.x = pixel.x;
    break;
  case 5: m_br.x = pixel.x; break;
  case 6: m_br.y = pixel.y; break;
  case 7: m_tl.x = pixel.x; break;
  case 8: m_tl.y = pixel.y; break;
  default: return;
  }
  if (m_bClampWhole)
    ClampRectToExtent(*m_pImage, &m_tl, &m_br, FALSE, &m_bClampedRight, &m_bClampedBottom);
}

void CWarpRect::Order()
{
  // Both corners are copied first, because the new m_tl would otherwise spoil the values m_br is
  // computed from. Corners (50,80) and (20,90) become (20,80) and (50,90).
  const POINT a = m_tl, b = m_br;
  m_tl = {std::min(a.x, b.x), std::min(a.y, b.y)};
  m_br = {std::max(a.x, b.x), std::max(a.y, b.y)};
}

BOOL CWarpRect::Finish()
{
  if (!m_pImage)
    return FALSE;
  // Start stores the press pixel unclamped, so m_tl needs the clamp here as much as m_br does.
  if (!m_bClampWhole)
  {
    ClampPointToExtent(*m_pImage, &m_tl);
    ClampPointToExtent(*m_pImage, &m_br);
  }
  Order();
  if (m_bClampWhole)
    ClampRectToExtent(*m_pImage, &m_tl, &m_br, FALSE, &m_bClampedRight, &m_bClampedBottom);
  // Only a single pixel is refused. Corners that share just x or just y still make a finished
  // rectangle.
  if (m_tl.x == m_br.x && m_tl.y == m_br.y)
    return FALSE;
  m_bDone = TRUE;
  return TRUE;
}

// The corners are converted to client points before the comparison, so the grip size stays the
// same on screen at any zoom. The stored handle is what a later Drag moves.
int CWarpRect::HitTest(POINT client)
{
  int cursor = IDC_ARROW;
  m_nHandle = 0;
  if (m_bDone && m_pImage)
    m_nHandle = WarpHandleAt(client, WarpLayerToClient(m_pView, m_pImage, m_tl),
                             WarpLayerToClient(m_pView, m_pImage, m_br), &cursor);
  return cursor;
}

void CWarpRect::Draw() const
{
  const POINT corners[4] = {m_tl, {m_br.x, m_tl.y}, m_br, {m_tl.x, m_br.y}};
  DrawWarpPolyline(m_pView, m_pImage, m_nRop, corners, 4, TRUE);
}

// --- CWarpRectTool ------------------------------------------------------------------------

CWarpRectTool::CWarpRectTool(BOOL clampWhole, int rop) : m_rect(clampWhole, rop)
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
  m_rect.m_pView = m_pView;
  m_rect.m_pImage = g_paintContext.GetActiveImage(nullptr);
}

void CWarpRectTool::InvalidateOwnView()
{
  CPaintHost& host = PaintHost();
  if (m_pView && host.IsViewWindow(m_pView))
    host.InvalidateView(m_pView, nullptr, TRUE);
}

// Uses the image held by the rectangle, so pointer positions and corners refer to the same layer.
POINT CWarpRectTool::ToLayer(int x, int y) const
{
  return WarpClientToLayer(m_pView, m_rect.m_pImage, {x, y});
}

void CWarpRectTool::PressLeft(int x, int y)
{
  PaintHost().SetViewCapture(m_pView);
  m_bLButtonDown = TRUE;
  // With a finished rectangle the press leaves the corners alone, and the handle from the last
  // HitTest decides what the drag moves.
  if (m_bRectMode && !m_rect.m_bDone)
    m_rect.Start(ToLayer(x, y));
}

BOOL CWarpRectTool::DragRect(int x, int y)
{
  if (!m_bRectMode)
    return FALSE;
  // A finished rectangle with no handle taken ignores the drag, but TRUE still tells the caller
  // that the move is dealt with.
  if (m_rect.m_bDone && m_rect.m_nHandle == 0)
    return TRUE;
  // This call removes the outline drawn at the old corners, so it must come before Drag changes
  // them; the second call draws the new one.
  m_rect.Draw();
  m_rect.Drag(ToLayer(x, y));
  m_rect.Draw();
  return TRUE;
}

BOOL CWarpRectTool::ReleaseLeft()
{
  if (!m_bLButtonDown)
    return FALSE;
  CPaintHost& host = PaintHost();
  m_bLButtonDown = FALSE;
  host.ReleaseViewCapture(m_pView);
  if (!m_bRectMode || m_rect.m_bDone)
    return TRUE;
  // The rubber band of the drag goes; the finished outline comes with the
  // repaint.
  m_rect.Draw();
  // Finish may clamp and reorder the corners, so it must run after the Draw above, which needs the
  // corners as last drawn.
  if (!m_rect.Finish())
  {
    Reset();
    return TRUE;
  }
  OnRectFinished();
  host.InvalidateView(m_pView, nullptr, TRUE);
  return TRUE;
}

BOOL CWarpRectTool::DrawRectPhase(int mode, COstrelView* view) const
{
  // The view composes into its back buffer: the overlay is drawn once,
  // after the layers.
  if (mode != 1 || view != m_pView)
    return TRUE;
  if (!m_bRectMode)
    return FALSE;
  // The outline is also drawn during a drag, so that after a repaint in mid-drag the next DragRect
  // still finds one to remove.
  if (m_bLButtonDown || m_rect.m_bDone)
    m_rect.Draw();
  return TRUE;
}

BOOL CWarpRectTool::SetRectCursor(POINT client)
{
  if (!m_bRectMode)
    return FALSE;
  // Setting the cursor also stores the handle in m_nHandle, so this must have run at the pointer's
  // position before a drag of a finished rectangle begins.
  PaintHost().SetStandardCursor(m_rect.HitTest(client));
  return TRUE;
}

BOOL CWarpRectTool::ForgetView(COstrelView* view)
{
  if (view != m_pView)
    return FALSE;
  m_pView = nullptr;
  m_rect.m_pView = nullptr;
  return TRUE;
}

void CWarpRectTool::ResetRect()
{
  CPaintHost& host = PaintHost();
  // The old view is repainted before m_pView is replaced below, or its outline would stay on
  // screen when another view has become active. The corners keep their old values, which the next
  // Start overwrites.
  if (m_pView)
    host.InvalidateView(m_pView, nullptr, TRUE);
  m_bRectMode = TRUE;
  m_bLButtonDown = FALSE;
  m_rect.m_bDone = FALSE;
  m_rect.m_nHandle = 0;
  m_pView = host.GetActiveView();
  m_rect.m_pView = m_pView;
  m_rect.m_pImage = g_paintContext.GetActiveImage(nullptr);
}
