/*
 * Runs a two-state tool: the view's events go to m_entry while a line is being entered, and to an
 * XOR preview and its copies once the line is painted. PaintLine is the way into the parallel
 * state and EndParallelState the way out, and m_bParallelState picks the branch in each handler.
 * The figure in m_entry outlives the painting, because the preview and the copies are both built
 * from it until the state ends. OnViewDraw stores the view that the other handlers draw in, so it
 * has to run before them.
 */
#include "tools/shapes/ParallelLineTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char* const kSection = "Parallel";

CTiledImage* ActiveLayer()
{
  return g_paintContext.GetActiveImage(nullptr);
}
} // namespace

CParallelTool::CParallelTool()
{
  // The stored mode is forced into 0..2, so a damaged profile entry such as 7 becomes 2. It is set
  // before the page is made, since the page is handed this tool.
  m_entry.m_nMode = std::clamp(static_cast<int>(GetProfileInt(kSection, "m_nMode", 0)), 0, 2);
  AttachPage(MakeToolPage(PARALLEL_PAGE, *this));
  // The page is looked up at each call, and one that is not a CCurvePageLink is passed over.
  m_entry.m_showMode = [this] {
    if (auto* link = dynamic_cast<CCurvePageLink*>(GetPage()))
      link->ShowMode();
  };
  g_paintContext.EnablePenBar(TRUE, FALSE);
}

CParallelTool::~CParallelTool()
{
  WriteProfileInt(kSection, "m_nMode", m_entry.m_nMode);
  WriteProfileInt(kSection, "m_bAutoClose", m_bAutoClose ? 1 : 0);
}

// Drawing the same XOR figure twice restores the screen, so one routine both shows and hides.
// Hiding works only while the figure and m_nOffset are those it was shown with. The flag flips
// even when nothing is drawn because the controls are off.
void CParallelTool::TogglePreview()
{
  if (m_entry.m_bShowControls && m_pView)
    DrawParallelPreview(m_pView, ActiveLayer(), m_entry.m_figure, m_nOffset);
  m_bPreviewShown = !m_bPreviewShown;
}

void CParallelTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  m_pView = view;
  if (!m_bParallelState)
  {
    m_entry.ViewDraw(mode, view);
    return;
  }
  // Mode 0 only forgets the preview, without drawing, so that mode 1 can draw it afresh; a toggle
  // at mode 0 would put XOR pixels on the view instead.
  if (mode == 0)
    m_bPreviewShown = FALSE;
  else if (mode == 1 && !m_bPreviewShown)
    TogglePreview();
  else if (mode == 2)
    PaintHost().InvalidateView(view, nullptr, TRUE);
}

void CParallelTool::OnLButtonDown(UINT flags, int x, int y)
{
  if (!m_bParallelState)
  {
    m_entry.LeftDown(m_pView, flags, x, y);
    return;
  }
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  try
  {
    const CHostWaitCursor wait;
    // The copy takes its offset from the last mouse move, not from this click's x and y. The state
    // stays on, so further clicks go on painting from the same line.
    const std::vector<POINT> line = m_entry.m_figure.PiecePoints(m_nPieces);
    PaintParallelCopy(*layer, ForegroundOf(*layer), line.data(), static_cast<int>(line.size()), m_nOffset,
                      std::max(1, AppState().m_nPenWidth));
  }
  catch (...)
  {
    ReportCaughtException();
  }
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CParallelTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_entry.m_nMouseFlags = flags;
  if (m_bParallelState)
  {
    CTiledImage* layer = ActiveLayer();
    if (!layer || m_entry.m_figure.m_nPoints < 2)
      return;
    const POINT client{x, y};
    POINT p{x, y};
    host.ViewClientToImage(m_pView, layer, &client, &p);
    // The old preview has to go before m_nOffset changes, or the second XOR would miss the first
    // and leave it on the screen.
    if (m_bPreviewShown)
      TogglePreview();
    // Only x counts, in image pixels: with the line's last point at x = 100, a pointer at 130
    // gives 30 and one at 80 gives -20.
    m_nOffset = p.x - m_entry.m_figure.Last().x;
    char text[128];
    std::snprintf(text, sizeof text, LoadString(IDS_PARALLEL_OFFSET).c_str(), m_nOffset);
    host.SetStatusText(text);
    TogglePreview();
    return;
  }
  if (!host.HasViewCapture(m_pView))
    return;
  if (m_entry.m_bRightDrag)
    m_entry.RightDrag(m_pView, x, y);
  else
    m_entry.LeftDrag(m_pView, x, y);
}

void CParallelTool::OnLButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_entry.m_nMouseFlags = flags;
  // The release that follows a click in the parallel state stops here, as does a left release
  // during a right drag, which keeps its capture.
  if (m_bParallelState || !host.HasViewCapture(m_pView) || m_entry.m_bRightDrag)
    return;
  m_entry.LeftUp(m_pView, x, y);
  host.ReleaseViewCapture(m_pView);
}

void CParallelTool::OnRButtonDown(UINT flags, int x, int y)
{
  m_entry.m_nMouseFlags = flags;
  if (m_bParallelState)
  {
    EndParallelState();
    return;
  }
  m_entry.RightDown(m_pView, x, y, TRUE);
}

void CParallelTool::OnRButtonUp(UINT flags, int x, int y)
{
  m_entry.m_nMouseFlags = flags;
  if (!m_bParallelState)
    m_entry.RightUp(m_pView, x, y);
}

BOOL CParallelTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  // The parallel state skips the hit test, so no control point stays hot while the line is fixed.
  if (m_bParallelState || !m_entry.HitTest(m_pView, CURVE_CURSOR_PENCIL))
  {
    if (!m_bParallelState)
      host.SetStatusText("-1");
    m_entry.m_nHotPoint = -1;
    host.SetResourceCursor(CURVE_CURSOR_PENCIL);
  }
  return TRUE;
}

void CParallelTool::EndParallelState()
{
  // The preview is erased first, while the figure it was drawn from still exists; Clear would
  // leave nothing to XOR it away with.
  if (m_bPreviewShown)
    TogglePreview();
  m_bParallelState = FALSE;
  m_entry.Clear();
  m_nPieces = 0;
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CParallelTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (!m_pView)
    return;
  if (m_bParallelState)
  {
    if (key == 27 || key == 'X')
      EndParallelState();
    return;
  }
  // The hidden check box's key does nothing here.
  if (key == '0' || key == '5' || m_entry.Key(m_pView, key))
    return;
  if (key == ' ')
    PaintLine();
}

void CParallelTool::PaintLine()
{
  // Finish closes the entry and gives the number of pieces; with 0 the tool stays in the entry
  // state.
  const int pieces = m_entry.Finish(m_pView, m_bAutoClose);
  if (pieces == 0)
    return;
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  const CAppState& app = AppState();
  const int w = std::max(1, app.m_nPenWidth);
  try
  {
    const CHostWaitCursor wait;
    CUndoManager& undo = AppState().m_undo;
    // All pieces share one step, so a single undo takes back the whole line.
    undo.BeginStep(FALSE);
    for (int k = 0; k < pieces; ++k)
    {
      const CURVEPIECE& piece = m_entry.m_figure.m_pieces[static_cast<std::size_t>(k)];
      if (piece.nCount > 0)
        PaintCurvePiece(*layer, ForegroundOf(*layer), m_entry.m_figure.m_points.data() + piece.nStart, piece.nCount,
                        w, app.m_bSquareTip, m_bAutoClose, TRUE, nullptr);
    }
    // The token is read while the step is still open and compared after EndStep, which shows
    // whether this very step was kept.
    const int token = undo.GetStepToken();
    undo.EndStep();
    // A line the undo pool could not hold is not painted: no copies of it.
    if (!undo.IsNewestStep(token))
    {
      m_entry.Clear();
      PaintHost().InvalidateView(m_pView, nullptr, TRUE);
      return;
    }
  }
  catch (...)
  {
    ReportCaughtException();
  }
  // The piece count is kept for the clicks, which rebuild the same line from it. The offset starts
  // at 0 with no preview shown, so the first mouse move has nothing to erase.
  m_nPieces = pieces;
  m_bParallelState = TRUE;
  m_nOffset = 0;
  m_bPreviewShown = FALSE;
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}
