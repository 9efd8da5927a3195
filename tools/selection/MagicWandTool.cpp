// The magic wand tool.
#include "tools/selection/MagicWandTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "tools/selection/MagicWandTrace.h"

#include <algorithm>
#include <utility>

CMagicWandTool::CMagicWandTool() : CRegionTool(kWandRegionCursors)
{
  m_nTolerance = std::clamp(static_cast<int>(GetProfileInt("MagicWand", "Tol", 32)), 0, 100);
  AttachPage(MakeToolPage("CCmdSelectMagicProperty", *this));
}

void CMagicWandTool::XorLine(POINT a, POINT b)
{
  if (CDC* dc = BeginFeedback())
  {
    PaintHost().DrawDCLine(dc, a.x, a.y, b.x, b.y);
    EndFeedback(dc);
  }
}

void CMagicWandTool::OnLButtonDown(UINT, int x, int y)
{
  if (!g_paintContext.GetDocument(m_pView))
    return;
  if (auto* link = dynamic_cast<CMagicWandPageLink*>(GetPage()))
    m_nTolerance = link->ReadTolerance();
  BeginMoveDrag(x, y);
  // A line of no length shows nothing; the line starts with the first move.
}

void CMagicWandTool::OnMouseMove(UINT, int x, int y)
{
  if (!g_paintContext.GetDocument(m_pView) || !g_paintContext.GetActiveImage(m_pView) ||
      !PaintHost().HasViewCapture(m_pView))
    return;
  if (m_bMoveSelection)
  {
    MoveDragTo(x, y);
    return;
  }
  if (m_ptLast.x != m_ptDown.x || m_ptLast.y != m_ptDown.y)
    XorLine(m_ptDown, m_ptLast);
  m_ptLast = {x, y};
  if (m_ptLast.x != m_ptDown.x || m_ptLast.y != m_ptDown.y)
    XorLine(m_ptDown, m_ptLast);
}

void CMagicWandTool::OnLButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  host.ReleaseViewCapture(m_pView);
  if (m_bMoveSelection)
    return;
  // The line goes with the repaint the combination ends in; take it away
  // first so that nothing is left should the view not repaint.
  if (m_ptLast.x != m_ptDown.x || m_ptLast.y != m_ptDown.y)
    XorLine(m_ptDown, m_ptLast);
  m_ptLast = m_ptDown;
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!layer)
    return;
  POINT press, release;
  const POINT up = {x, y};
  g_paintContext.ClientToImage(&m_ptDown, &press);
  g_paintContext.ClientToImage(&up, &release);

  // The shape goes into a mask of its own: the selection must not clip it.
  const BOOL region = g_paintContext.SetRegionValid(FALSE);
  const BOOL byColour = WandTracesByColour(layer, press, release, IsWandClick(m_ptDown, up));
  RECT area;
  std::unique_ptr<CTiledImage> shape = TraceWandShape(layer, press, release, byColour, m_nTolerance, &area);
  g_paintContext.SetRegionValid(region);
  CombineWithSelection(std::move(shape), area, flags & (REGION_MK_SHIFT | REGION_MK_CONTROL));
  host.InvalidateView(m_pView, nullptr, TRUE);
}
