// The paint tool base: construction and end of a tool, its property page and
// the default hooks.
#include "imaging/PaintTool.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "platform/core/Profile.h"

#include <utility>

// Ties a tool to the view and command that started it and cleans up after it. The constructor
// records both; the destructor detaches the page, repaints the view if its window remains and
// hides the property window. The tool owns its page while the sheet works with a raw pointer, so
// page changes go through AttachPage and DetachPage, which tell the sheet first. The event hooks
// below are neutral defaults for derived tools to override.
CPaintTool::CPaintTool()
{
  CPaintHost& host = PaintHost();
  m_pView = host.GetActiveView();
  // The tool palette shows the button of the command that made the tool
  // pressed, also after a restart.
  if (const UINT command = host.GetCurrentCommandId())
  {
    // With command id 0 this block is skipped: the member stays 0 and the profile keeps the
    // previous tool's id.
    m_nCommandID = static_cast<int>(command);
    WriteProfileInt("Command", "ID", m_nCommandID);
  }
  // A derived constructor body runs after this one, so the controls it enables there stay enabled.
  g_paintContext.EnablePenBar(FALSE, FALSE);
}

CPaintTool::~CPaintTool()
{
  // Left to the member's own destructor, the page would be freed without the sheet being told.
  DetachPage();
  CPaintHost& host = PaintHost();
  // The view is not owned and its window may be gone before the tool, so the host is asked before
  // it is used.
  if (m_pView && host.IsViewWindow(m_pView))
  {
    host.InvalidateView(m_pView, nullptr, TRUE);
    host.SetWaitCursorOnDraw(m_pView);
  }
  host.HideToolPropertyWindow();
}

void CPaintTool::AttachPage(std::unique_ptr<CToolPage> page)
{
  // Must precede the assignment, which would destroy the old page while the sheet still shows it.
  // A null page therefore just detaches.
  DetachPage();
  m_pPage = std::move(page);
  if (m_pPage)
    PaintHost().SendToolSheetMessage(WM_ADD_TOOL_PAGE, m_pPage.get());
}

void CPaintTool::DetachPage()
{
  if (!m_pPage)
    return;
  PaintHost().SendToolSheetMessage(WM_REMOVE_TOOL_PAGE, m_pPage.get());
  m_pPage.reset();
}

void CPaintTool::OnLayerAdded(CTiledImage*, int) {}
void CPaintTool::OnLayerNotify(CTiledImage*, int) {}
void CPaintTool::OnActiveLayerChanged(CTiledImage*) {}
void CPaintTool::RebindActiveImage(CTiledImage*) {}
BOOL CPaintTool::OnLayerDeleting(CTiledImage*)
{
  return FALSE;
}
void CPaintTool::OnViewDraw(int, COstrelView*, CDC*) {}
void CPaintTool::RenderPreview(COstrelView*, CTiledImage*, BITMAPINFO*, BYTE*, int, int, int, int) {}
int CPaintTool::OnTracePoint(int, int, int)
{
  return 0;
}
void CPaintTool::OnNotify(int, int, int) {}
void CPaintTool::OnViewDestroyed(COstrelView*) {}
void CPaintTool::OnViewActivated(COstrelView*) {}
void CPaintTool::OnCursorLeftView(COstrelView*) {}
void CPaintTool::OnLButtonDblClk(UINT, int, int) {}
void CPaintTool::OnLButtonDown(UINT, int, int) {}
void CPaintTool::OnRButtonDown(UINT, int, int) {}
void CPaintTool::OnLButtonUp(UINT, int, int) {}
void CPaintTool::OnMouseReserved(UINT, int, int) {}
void CPaintTool::OnMButtonDown(UINT, int, int) {}
void CPaintTool::OnMButtonUp(UINT, int, int) {}
void CPaintTool::OnMouseMove(UINT, int, int) {}
void CPaintTool::OnRButtonUp(UINT, int, int) {}
void CPaintTool::OnRButtonDblClk(UINT, int, int) {}
BOOL CPaintTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetStandardCursor(IDC_ARROW);
  return TRUE;
}
void CPaintTool::OnKeyDown(UINT, UINT, UINT) {}
void CPaintTool::OnKeyUp(UINT, UINT, UINT) {}
void CPaintTool::OnSysKeyDown(UINT, UINT, UINT) {}
void CPaintTool::OnSysKeyUp(UINT, UINT, UINT) {}
void CPaintTool::OnKillFocus(CWnd*) {}
void CPaintTool::OnTimer(UINT) {}
void CPaintTool::OnSubToolDone(int) {}
