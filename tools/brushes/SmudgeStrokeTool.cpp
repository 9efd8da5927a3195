/*
 * Collects client points while the left button is down and turns them into filled layer rectangles
 * only on release. A press starts m_points, moves append to it and draw grey marks in the view,
 * and the release saves undo, fills and empties the list. Between strokes an XOR outline follows
 * the cursor, with m_bOutlineShown recording whether it is on screen. Drawing it again with the
 * same point, size and shape takes it off, so the handlers hide it before they change one of
 * these.
 */
#include "tools/brushes/SmudgeStrokeTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ToolFactory.h"
#include "imaging/TiledImage.h"

#include <algorithm>

namespace
{
constexpr int kXor = 7, kCopy = 13;
constexpr UINT kLeft = 0x0001, kRight = 0x0002;
constexpr COLORREF kGrey = 0x808080;
} // namespace

CSmudgeStrokeTool::CSmudgeStrokeTool() : CBrushTool(FALSE, FALSE)
{
  m_pLayer = ActiveLayer();
  m_nCursor = 0;
  // Without an active layer no dialog is made and m_pDialog stays null.
  if (m_pLayer)
    m_pDialog = MakeToolPage(SMUDGESTROKE_DIALOG, *this);
}

CSmudgeStrokeTool::~CSmudgeStrokeTool() = default;

BOOL CSmudgeStrokeTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetStandardCursor(IDC_ARROW);
  return TRUE;
}

void CSmudgeStrokeTool::DrawShape(POINT p, bool mark)
{
  CPaintHost& host = PaintHost();
  if (!m_pView)
    return;
  CDC* dc = host.GetViewDC(m_pView, mark ? kCopy : kXor, mark ? kGrey : 0xFFFFFF);
  if (!dc)
    return;
  host.SelectDCBrush(dc, mark ? kGrey : 0);
  // The box lies up and to the left of p: a 30 x 30 brush at (100, 80) spans (70, 50) to (100,
  // 80).
  const int l = static_cast<int>(p.x) - m_nBrushW, t = static_cast<int>(p.y) - m_nBrushH;
  if (m_bEllipse)
    host.DrawDCEllipse(dc, l, t, static_cast<int>(p.x), static_cast<int>(p.y));
  else
    host.DrawDCRect(dc, l, t, static_cast<int>(p.x), static_cast<int>(p.y));
  host.ReleaseViewDC(m_pView, dc);
}

void CSmudgeStrokeTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (mode == 2 || (m_pView && view != m_pView))
    return;
  m_pView = view;
  // The repaint took the outline away; it comes back where it was.
  if (mode == 1 && m_bOutlineShown)
  {
    // ShowOutline returns at once when the flag already matches, so the flag has to go down before
    // the outline can be drawn again.
    m_bOutlineShown = false;
    ShowOutline(true);
  }
}

void CSmudgeStrokeTool::OnCursorLeftView(COstrelView*)
{
  ShowOutline(false);
}

void CSmudgeStrokeTool::ShowOutline(bool show)
{
  if (m_bOutlineShown == show || !m_pView)
    return;
  DrawShape(m_ptCursor, false);
  m_bOutlineShown = show;
}

void CSmudgeStrokeTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = VisibleActiveLayer();
  if (!layer)
    return;
  m_pLayer = layer;
  const POINT at = ToLayer(x, y);
  // Inside the layer but off its first row and column, or on a copy its
  // repeat shows beside it (the fill goes through the repeat).
  int mx = static_cast<int>(at.x), my = static_cast<int>(at.y);
  // On a layer 100 wide, x from 1 to 99 is inside. Elsewhere the press counts only on a repeating
  // layer, and a MapRepeat result of 4 still refuses it.
  const bool inside = at.x >= 1 && at.x < layer->m_nWidth && at.y >= 1 && at.y < layer->m_nHeight;
  if (!inside && (!layer->m_bRepeat || layer->MapRepeat(&mx, &my) == 4))
  {
    PaintHost().Beep(3000, 150);
    return;
  }
  ShowOutline(false);
  const POINT p = {x, y};
  DrawShape(p, true);
  m_points.assign(1, p);
  m_ptCursor = p;
  PaintHost().SetViewCapture(m_pView);
}

void CSmudgeStrokeTool::OnMouseMove(UINT flags, int x, int y)
{
  const POINT p = {x, y};
  if (flags & kLeft)
  {
    // The list is empty when the press was refused, so the drag leaves no marks.
    if (m_points.empty())
      return;
    DrawShape(p, true);
    if (static_cast<int>(m_points.size()) < kMaxPoints)
      m_points.push_back(p);
    else
    {
      // At the cap the newest point replaces the last one, so the list stops growing while the
      // stroke still ends at the mouse.
      m_points.back() = p;
      PaintHost().Beep(1000, 500);
    }
    return;
  }
  ShowOutline(false);
  if (flags & kRight)
  {
    // The size follows the mouse from the last cursor point: width 30 with a move from x = 100 to
    // 90 gives 20, and the floor of 2 keeps the box from collapsing or turning over.
    m_nBrushW = std::max(2, m_nBrushW + static_cast<int>(p.x - m_ptCursor.x));
    m_nBrushH = std::max(2, m_nBrushH + static_cast<int>(p.y - m_ptCursor.y));
  }
  m_ptCursor = p;
  ShowOutline(true);
}

void CSmudgeStrokeTool::OnLButtonUp(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (host.HasViewCapture(m_pView))
    host.ReleaseViewCapture(m_pView);
  if (!m_points.empty() && m_pLayer)
  {
    CUndoManager& undo = AppState().m_undo;
    undo.BeginStep(FALSE);
    RECT saved;
    // Must come before the fill, while the old pixels are still there. The longer brush side is
    // the margin because each box reaches that far from its point at most.
    undo.SavePolygonAreaClient(m_points.data(), static_cast<int>(m_points.size()), std::max(m_nBrushW, m_nBrushH), &saved);
    undo.EndStep();
    for (const POINT& p : m_points)
    {
      // The brush size is in client pixels, so both corners are converted; taking the size off
      // after the conversion would mix units.
      const POINT a = ToLayer(static_cast<int>(p.x) - m_nBrushW, static_cast<int>(p.y) - m_nBrushH);
      const POINT b = ToLayer(static_cast<int>(p.x), static_cast<int>(p.y));
      g_paintContext.FillRect(m_pLayer, 0, static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                              static_cast<int>(b.y));
    }
    m_points.clear();
    host.InvalidateView(m_pView, nullptr, FALSE);
  }
  m_ptCursor = {x, y};
  ShowOutline(true);
}

void CSmudgeStrokeTool::OnRButtonDown(UINT, int x, int y)
{
  // Hidden before m_pView changes, since the erasing XOR has to go to the view that shows the
  // outline.
  ShowOutline(false);
  m_ptCursor = {x, y};
  m_pView = PaintHost().GetActiveView();
  ShowOutline(true);
}

void CSmudgeStrokeTool::OnRButtonDblClk(UINT, int, int)
{
  ShowOutline(false);
  m_bEllipse = !m_bEllipse;
  if (auto* link = dynamic_cast<CBrushPageLink*>(m_pDialog.get()))
    link->RefreshControls();
  ShowOutline(true);
}
