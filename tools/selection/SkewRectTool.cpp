// The rectangle skew tool.
#include "tools/selection/SkewRectTool.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "tools/selection/Warp.h"

#include <algorithm>

// Works in two phases: while m_bRectMode is set the user shapes m_rect, then Space turns it into
// four corners, of which the bottom edge (direction 0) or right edge (direction 1) can be dragged.
CSkewRectTool::CSkewRectTool() : CWarpDirectionTool(FALSE, WARP_R2_NOT)
{
  m_pDialog = MakeToolPage(SKEWRECT_DIALOG, *this);
}

CSkewRectTool::~CSkewRectTool()
{
  // The page was built with a reference to this tool, so it is released while the tool's members
  // still exist.
  InvalidateOwnView();
  m_pDialog.reset();
}

void CSkewRectTool::SetCornersFromRect()
{
  const RECT r = m_rect.Rect();
  m_ptTL = {r.left, r.top};
  m_ptTR = {r.right, r.top};
  m_ptBL = {r.left, r.bottom};
  m_ptBR = {r.right, r.bottom};
}

void CSkewRectTool::DrawParallelogram() const
{
  // Listed around the perimeter; swapping the last two would draw crossing diagonals.
  const POINT corners[4] = {m_ptTL, m_ptTR, m_ptBR, m_ptBL};
  DrawWarpPolyline(m_pView, m_rect.m_pImage, WARP_R2_NOT, corners, 4, TRUE);
}

void CSkewRectTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (!DrawRectPhase(mode, view))
    DrawParallelogram();
}

void CSkewRectTool::OnViewDestroyed(COstrelView* view)
{
  if (ForgetView(view))
    Cancel();
}

void CSkewRectTool::OnLButtonDown(UINT, int x, int y)
{
  PressLeft(x, y);
}

void CSkewRectTool::OnMouseMove(UINT, int x, int y)
{
  if (!m_bLButtonDown || DragRect(x, y))
    return;
  // OnSetCursor picks the corner while the button is up, so a drag that began away from a corner
  // does nothing.
  if (m_nCorner == 0 || !m_rect.m_pImage)
    return;
  ReadDialog();
  CTiledImage& image = *m_rect.m_pImage;
  // Drawing inverts pixels, so this call erases the old outline and must precede any corner
  // change; the call at the end draws the new one.
  DrawParallelogram();
  POINT p = ToLayer(x, y);
  ClampPointToExtent(image, &p);
  // The moving edge keeps its length and direction: a move that would put
  // either of its corners outside the extent is ignored.
  if (m_nDirection == 1)
  {
    // The shift is measured from the grabbed corner: with m_ptTR.y at 40 and the pointer at 55, g
    // is 15 and both right corners move down 15.
    const LONG g = p.y - (m_nCorner == 2 ? m_ptTR.y : m_ptBR.y);
    POINT a = {m_ptTR.x, m_ptTR.y + g}, b = {m_ptBR.x, m_ptBR.y + g};
    if (ClampPointToExtent(image, &a) && ClampPointToExtent(image, &b))
    {
      m_ptTR.y += g;
      m_ptBR.y += g;
    }
  }
  else
  {
    const LONG g = p.x - (m_nCorner == 3 ? m_ptBR.x : m_ptBL.x);
    POINT a = {m_ptBL.x + g, m_ptBL.y}, b = {m_ptBR.x + g, m_ptBR.y};
    if (ClampPointToExtent(image, &a) && ClampPointToExtent(image, &b))
    {
      m_ptBL.x += g;
      m_ptBR.x += g;
    }
  }
  DrawParallelogram();
}

void CSkewRectTool::OnLButtonUp(UINT, int, int)
{
  ReleaseLeft();
}

BOOL CSkewRectTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  if (m_bLButtonDown)
  {
    if (!m_bRectMode)
      m_rect.m_nHandle = 0;
    host.SetStandardCursor(IDC_ARROW);
    return TRUE;
  }
  const POINT client = host.GetViewCursorPos(m_pView);
  if (SetRectCursor(client))
    return TRUE;
  // The box is measured in client pixels and then mapped, so the grab area keeps its screen size
  // at any zoom.
  const POINT lo = ToLayer(client.x - 5, client.y - 5), hi = ToLayer(client.x + 5, client.y + 5);
  auto hit = [&](POINT c) { return c.x >= lo.x && c.x < hi.x && c.y >= lo.y && c.y < hi.y; };
  m_nCorner = 0;
  if (m_nDirection == 1)
    m_nCorner = hit(m_ptTR) ? 2 : hit(m_ptBR) ? 3 : 0;
  else
    m_nCorner = hit(m_ptBR) ? 3 : hit(m_ptBL) ? 4 : 0;
  if (m_nCorner)
    host.SetResourceCursor(WARP_HAND_CURSOR);
  else
    host.SetStandardCursor(IDC_ARROW);
  return TRUE;
}

void CSkewRectTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key != 32 || !m_bRectMode || !m_rect.m_bDone)
    return;
  // Ordering comes first because the corners are copied from the rectangle.
  m_rect.Order();
  SetCornersFromRect();
  m_bRectMode = FALSE;
  // The overlay changes from the rectangle to the parallelogram with the
  // repaint.
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
  ReadDialog();
}

void CSkewRectTool::Ok()
{
  // Only the parallelogram on screen is applied: after a Reset the corners
  // of the last one are no longer shown.
  ChangeThenReset([this](CTiledImage& image) {
    const RECT r = m_rect.Rect();
    // An edge that was not shifted leaves the image alone. With m_ptTL.x at 10 and m_ptBL.x
    // dragged to 4, the last argument is 4, the leftmost column of the slanted edge.
    if (m_nDirection == 0 && m_ptTL.x != m_ptBL.x)
      ShiftRows(image, r, m_ptTL, m_ptBL, std::min(m_ptTL.x, m_ptBL.x));
    else if (m_nDirection == 1 && m_ptTL.y != m_ptTR.y)
      ShiftColumns(image, r, m_ptTL, m_ptTR, std::min(m_ptTL.y, m_ptTR.y));
  });
}

void CSkewRectTool::Reset()
{
  ResetRect();
  m_nCorner = 0;
}

void CSkewRectTool::Cancel()
{
  // No pixels need restoring, since dragging changes only the corner points.
  PaintHost().PostToolCommand(WARP_CLEAR_ALL_TOOLS);
}
