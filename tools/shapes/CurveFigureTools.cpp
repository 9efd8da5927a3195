/*
 * Lets the user build a figure of curve and line pieces with the mouse, then fills it on the
 * active layer or turns it into a selection. Both tools pass their mouse and key events to a
 * shared entry object, which owns the figure, the hot point and the XOR feedback. A press starts a
 * stroke or adds a point, the release fits the stroke to a few control points, and a finishing key
 * closes the figure. The feedback must be hidden before the figure changes, because erasing means
 * drawing the same figure again. The entry's shown flag tracks this across redraws.
 */
#include "tools/shapes/CurveFigureTools.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <string>

namespace
{
constexpr UINT kLeftButton = 0x0001;
constexpr int kVkShift = 16, kVkControl = 17;

bool Same(POINT a, POINT b)
{
  return a.x == b.x && a.y == b.y;
}

CTiledImage* ActiveLayer()
{
  return g_paintContext.GetActiveImage(nullptr);
}

// Holds the selection off while the shape mask is drawn, so that the spans
// land whole.
class CRegionOff
{
public:
  // SetRegionValid hands back the previous state, and the destructor restores it even when drawing
  // throws. Copying is ruled out so that the state is put back once.
  CRegionOff() : m_bSaved(g_paintContext.SetRegionValid(FALSE)) {}
  ~CRegionOff() { g_paintContext.SetRegionValid(m_bSaved); }
  CRegionOff(const CRegionOff&) = delete;
  CRegionOff& operator=(const CRegionOff&) = delete;

private:
  BOOL m_bSaved;
};
} // namespace

// --- The figure entry -------------------------------------------------------------------

POINT CFigureEntry::ToLayer(COstrelView* view, int x, int y) const
{
  // Without an active layer the client coordinates come back unchanged, so callers that store the
  // point test for a layer first.
  const POINT client{x, y};
  POINT p{x, y};
  if (CTiledImage* layer = ActiveLayer())
    PaintHost().ViewClientToImage(view, layer, &client, &p);
  return p;
}

void CFigureEntry::Show(COstrelView* view)
{
  // The shown flag keeps the XOR drawing from being applied twice, which would erase it instead.
  if (m_bShown || !m_bShowControls || m_figure.m_nPoints < 1 || !view || !ActiveLayer())
    return;
  DrawFigureFeedback(view, ActiveLayer(), m_figure);
  m_bShown = TRUE;
}

void CFigureEntry::Hide(COstrelView* view)
{
  if (!m_bShown)
    return;
  // Erases by drawing again, which works only while the figure is the one Show drew. That is why
  // edits run as Hide, change, Show.
  DrawFigureFeedback(view, ActiveLayer(), m_figure);
  m_bShown = FALSE;
}

void CFigureEntry::ViewDraw(int mode, COstrelView* view)
{
  // Mode 0 only drops the flag: calling Hide there would XOR the figure onto pixels about to be
  // replaced. Mode 1 then draws it afresh.
  if (mode == 0)
    m_bShown = FALSE; // the layers are composed over it
  else if (mode == 1)
    Show(view);
  else
    PaintHost().InvalidateView(view, nullptr, TRUE);
}

void CFigureEntry::Clear()
{
  // Leaves the shown flag alone, so the feedback has to be hidden beforehand; the tools reach this
  // after Finish, which does so.
  m_figure.Clear();
  m_nHotPoint = -1;
}

void CFigureEntry::MoveHot(COstrelView* view, POINT p)
{
  Hide(view);
  // The hot point must be a valid index of the figure; RightDown and RightDrag check it before
  // they come here.
  m_figure.m_points[static_cast<std::size_t>(m_nHotPoint)] = p;
  Show(view);
}

void CFigureEntry::LeftDown(COstrelView* view, UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_nMouseFlags = flags;
  m_ptLastClient = POINT{x, y};
  host.SetViewWaitCursorFlag(view, TRUE);
  if (!ActiveLayer())
    return;
  const POINT p = ToLayer(view, x, y);
  m_nHotPoint = -1;
  CURVEPIECE& cur = m_figure.Current();
  // In multi-point mode each click adds one point to the same curve. No capture is taken and no
  // stroke begins, so the move and release handlers of the tools have nothing to do.
  if (IsMulti())
  {
    Hide(view);
    cur.bCurve = TRUE;
    m_figure.AppendToPiece(p, FALSE);
    Show(view);
    return;
  }
  if (IsPolyline())
  {
    Hide(view);
    cur.bCurve = FALSE;
    m_figure.AppendToPiece(p, TRUE);
    Show(view);
  }
  else
  {
    // Freehand: the raw points follow the piece without counting in it.
    Hide(view);
    cur.bCurve = TRUE;
    // Drops uncounted points beyond the piece before the new stroke starts: with nStart 3 and
    // nCount 1 the first raw point lands at index 4.
    m_figure.m_nPoints = cur.nStart + cur.nCount;
    if (m_figure.RoomForPoint())
      m_figure.m_points[static_cast<std::size_t>(m_figure.m_nPoints++)] = p;
    Show(view);
  }
  m_bFreehand = TRUE;
  host.SetViewCapture(view);
}

void CFigureEntry::LeftDrag(COstrelView* view, int x, int y)
{
  if (!m_bFreehand || !ActiveLayer())
    return;
  const POINT p = ToLayer(view, x, y);
  // Moves within one layer pixel add nothing, and the trail's start stays put until a point is
  // accepted, so the next segment still joins on. A full figure ignores the rest of the stroke.
  if (!m_figure.RoomForPoint() || (m_figure.m_nPoints > 0 && Same(p, m_figure.Last())))
    return;
  DrawFreehandTrail(view, m_ptLastClient, POINT{x, y});
  m_ptLastClient = POINT{x, y};
  if (IsPolyline())
  {
    Hide(view);
    m_figure.AppendToPiece(p, TRUE);
    Show(view);
  }
  else
    m_figure.m_points[static_cast<std::size_t>(m_figure.m_nPoints++)] = p;
}

void CFigureEntry::LeftUp(COstrelView* view, int x, int y)
{
  if (!m_bFreehand)
    return;
  // The release point is taken while m_bFreehand is still set, as LeftDrag does nothing without
  // it.
  LeftDrag(view, x, y);
  m_bFreehand = FALSE;
  Hide(view);
  if (!IsPolyline())
  {
    CURVEPIECE& cur = m_figure.Current();
    POINT fitted[4];
    // The fit starts at nStart, so for a later piece it includes the joining point kept from the
    // piece before. Mode 0 asks for 3 control points, the other freehand modes for 4, which is
    // also the size of the buffer.
    const int n = FitFreehandStroke(m_figure.m_points.data() + cur.nStart, m_figure.m_nPoints - cur.nStart,
                                    m_nMode == 0 ? 3 : 4, fitted);
    std::copy(fitted, fitted + n, m_figure.m_points.begin() + cur.nStart);
    cur.nCount = n;
    // The raw points end here: a stroke of 40 points from nStart 3 fitted to 4 leaves 7 points in
    // the figure.
    m_figure.m_nPoints = cur.nStart + n;
    // A stroke too short to keep leaves a later piece at the previous
    // piece's end point, which the next stroke must not overwrite.
    if (n == 0 && m_figure.m_nCurrent > 0)
    {
      cur.nCount = 1;
      m_figure.m_nPoints = cur.nStart + 1;
    }
  }
  m_figure.StartNextPiece();
  // Only a repaint removes the freehand trail, as it was not drawn with XOR.
  PaintHost().InvalidateView(view, nullptr, TRUE);
}

BOOL CFigureEntry::RightDown(COstrelView* view, int x, int y, BOOL nearest)
{
  if (!ActiveLayer())
    return FALSE;
  const POINT p = ToLayer(view, x, y);
  // A point already under the cursor wins. Only when there is none, and the caller allows it, is
  // the nearest one looked up.
  if (m_nHotPoint < 0 && nearest)
    m_nHotPoint = CPaintContext::FindNearestInnerPoint(m_figure.m_points.data(), m_figure.m_nPoints, p.x, p.y);
  // The index is checked against the current count because the figure may have become shorter
  // since the hit test set it.
  if (m_nHotPoint < 0 || m_nHotPoint >= m_figure.m_nPoints)
    return FALSE;
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(view, FALSE);
  MoveHot(view, p);
  m_bRightDrag = TRUE;
  host.SetViewCapture(view);
  return TRUE;
}

void CFigureEntry::RightDrag(COstrelView* view, int x, int y)
{
  if (m_bRightDrag && m_nHotPoint >= 0 && m_nHotPoint < m_figure.m_nPoints)
    MoveHot(view, ToLayer(view, x, y));
}

void CFigureEntry::RightUp(COstrelView* view, int x, int y)
{
  CPaintHost& host = PaintHost();
  // Without the capture no drag of this view is running, so the release is ignored.
  if (!host.HasViewCapture(view))
    return;
  RightDrag(view, x, y);
  m_bRightDrag = FALSE;
  host.ReleaseViewCapture(view);
}

BOOL CFigureEntry::HitTest(COstrelView* view, int cursorWhenNone)
{
  CPaintHost& host = PaintHost();
  // While the left button is down the hot point is kept and no new search is made. The flags come
  // from the last mouse message the tool passed on, so every mouse handler has to store them.
  if (m_nMouseFlags & kLeftButton)
  {
    host.SetStatusText(std::to_string(m_nHotPoint).c_str());
    host.SetResourceCursor(cursorWhenNone);
    return TRUE;
  }
  m_nHotPoint = -1;
  CTiledImage* layer = ActiveLayer();
  if (layer && view)
  {
    const POINT cursor = host.GetViewCursorPos(view);
    POINT p{0, 0};
    host.ViewClientToImage(view, layer, &cursor, &p);
    m_nHotPoint = HitControlPoint(m_figure.m_points.data(), m_figure.m_nPoints, p,
                                  ControlPointTolerance(host.GetViewZoom(view)));
  }
  // FALSE leaves cursor and status text to the caller.
  if (m_nHotPoint < 0)
    return FALSE;
  host.SetStatusText(std::to_string(m_nHotPoint).c_str());
  host.SetResourceCursor(CURVE_CURSOR_HAND);
  return TRUE;
}

BOOL CFigureEntry::Key(COstrelView* view, UINT key)
{
  CPaintHost& host = PaintHost();
  // With multi-point mode 3 the keys 3, 4 and 5 choose modes 0, 1 and 2; with multi-point mode 2
  // only 3 and 4 do. Key 6 chooses the multi-point mode in both cases.
  const int single = m_nMultiMode == 3 ? '5' : '4'; // the last of the keys 3.. that are not multi-points
  if (key == 27 || key == 'X')
  {
    Hide(view);
    m_figure.StepBack();
    m_nHotPoint = -1;
  }
  else if (key >= '3' && static_cast<int>(key) <= single)
  {
    // An unfinished multi-point curve is ended first, so that the new mode does not add to it.
    if (IsMulti())
      m_figure.StartNextPiece();
    m_nMode = static_cast<int>(key - '3');
    if (m_showMode)
      m_showMode();
  }
  else if (key == '6')
  {
    m_nMode = m_nMultiMode;
    if (m_showMode)
      m_showMode();
  }
  else if (key == 'D')
  {
    Hide(view);
    m_bShowControls = !m_bShowControls;
  }
  else
    return FALSE;
  // Every key handled above needs a repaint, which also brings the feedback back through ViewDraw
  // if it is switched on.
  host.InvalidateView(view, nullptr, TRUE);
  return TRUE;
}

int CFigureEntry::Finish(COstrelView* view, BOOL toStart)
{
  // Returns 0 when there is nothing to commit: an empty figure, a drag still holding the capture,
  // or a multi-point curve that this key has only just ended. The callers then leave the figure as
  // it is.
  if (m_figure.m_nPoints == 0 || PaintHost().HasViewCapture(view))
    return 0;
  Hide(view);
  if (IsMulti() && m_figure.Current().nCount > 1)
  {
    // The first key ends the multi-point curve, the second finishes.
    m_figure.StartNextPiece();
    PaintHost().InvalidateView(view, nullptr, TRUE);
    return 0;
  }
  return m_figure.Close(toStart);
}

// --- Curve block ---------------------------------------------------------------------------

CCurveBlockTool::CCurveBlockTool()
{
  // A stored mode outside 0..3 is pulled to the nearest end, so 7 becomes 3.
  m_entry.m_nMode = std::clamp(static_cast<int>(GetProfileInt("CurveBlock", "m_nMode", 0)), 0, 3);
  m_bOutline = GetProfileInt("CurveBlock", "m_bOutline", 0) != 0;
  AttachPage(MakeToolPage(CURVEBLOCK_PAGE, *this));
  // Set once the page is attached, so a mode changed by key shows there too. The cast gives null
  // when there is no page or it lacks the link, and the tool runs on without it.
  m_entry.m_showMode = [this] {
    if (auto* link = dynamic_cast<CCurvePageLink*>(GetPage()))
      link->ShowMode();
  };
  g_paintContext.EnablePenBar(TRUE, FALSE);
}

CCurveBlockTool::~CCurveBlockTool()
{
  WriteProfileInt("CurveBlock", "m_nMode", m_entry.m_nMode);
  WriteProfileInt("CurveBlock", "m_bOutline", m_bOutline ? 1 : 0);
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CCurveBlockTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  // The later mouse and key events carry no view, so they act on the one drawn last.
  m_pView = view;
  m_entry.ViewDraw(mode, view);
}

void CCurveBlockTool::OnLButtonDown(UINT flags, int x, int y)
{
  m_entry.LeftDown(m_pView, flags, x, y);
}

void CCurveBlockTool::OnMouseMove(UINT flags, int x, int y)
{
  m_entry.m_nMouseFlags = flags;
  if (!PaintHost().HasViewCapture(m_pView))
    return;
  if (m_entry.m_bRightDrag)
    m_entry.RightDrag(m_pView, x, y);
  else
    m_entry.LeftDrag(m_pView, x, y);
}

void CCurveBlockTool::OnLButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_entry.m_nMouseFlags = flags;
  // A release during a right drag must not end the stroke or free the capture, which belongs to
  // that drag until RightUp.
  if (!host.HasViewCapture(m_pView) || m_entry.m_bRightDrag)
    return;
  m_entry.LeftUp(m_pView, x, y);
  host.ReleaseViewCapture(m_pView);
}

void CCurveBlockTool::OnRButtonDown(UINT flags, int x, int y)
{
  m_entry.m_nMouseFlags = flags;
  m_entry.RightDown(m_pView, x, y, TRUE);
}

void CCurveBlockTool::OnRButtonUp(UINT flags, int x, int y)
{
  m_entry.m_nMouseFlags = flags;
  m_entry.RightUp(m_pView, x, y);
}

BOOL CCurveBlockTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  if (m_entry.IsPolyline())
  {
    // Polyline mode has no hot point under the cursor, so a right press falls back to the nearest
    // point.
    m_entry.m_nHotPoint = -1;
    host.SetResourceCursor(CURVE_CURSOR_PENCIL);
    return TRUE;
  }
  if (!m_entry.HitTest(m_pView, CURVE_CURSOR_PENCIL))
  {
    host.SetStatusText("-1");
    host.SetResourceCursor(CURVE_CURSOR_PENCIL);
  }
  return TRUE;
}

void CCurveBlockTool::OnKeyDown(UINT key, UINT, UINT)
{
  // The entry sees the key first; only what it does not know reaches the outline toggle and the
  // fill.
  if (!m_pView || m_entry.Key(m_pView, key))
    return;
  if (key == 'Q' || key == 'O' || key == '0')
  {
    m_bOutline = !m_bOutline;
    if (auto* link = dynamic_cast<CCurvePageLink*>(GetPage()))
      link->ShowOption();
    PaintHost().InvalidateView(m_pView, nullptr, TRUE);
    return;
  }
  if (key != ' ')
    return;
  const int pieces = m_entry.Finish(m_pView, TRUE);
  if (pieces == 0)
    return;
  if (CTiledImage* layer = ActiveLayer())
  {
    try
    {
      const CHostWaitCursor wait;
      FillCurveFigure(*layer, m_entry.m_figure, pieces, m_bOutline, AppState().m_nPenWidth);
    }
    catch (...)
    {
      ReportCaughtException();
    }
  }
  // The figure goes even when the fill failed or no layer was active, so the next press starts a
  // new one.
  m_entry.Clear();
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

// --- Curve region ------------------------------------------------------------------------

CCurveRegionTool::CCurveRegionTool() : CRegionTool(kCurveRegionCursors)
{
  // The mode chosen on the page is not kept: every start reads the stored one.
  m_entry.m_nMode = std::clamp(static_cast<int>(GetProfileInt("CurveRegion", "m_nMode", 0)), 0, 3);
  AttachPage(MakeToolPage(CURVEREGION_PAGE, *this));
  m_entry.m_showMode = [this] {
    if (auto* link = dynamic_cast<CCurvePageLink*>(GetPage()))
      link->ShowMode();
  };
  g_paintContext.EnablePenBar(FALSE, FALSE);
}

CCurveRegionTool::~CCurveRegionTool()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CCurveRegionTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  m_pView = view;
  m_entry.ViewDraw(mode, view);
}

void CCurveRegionTool::OnLButtonDown(UINT flags, int x, int y)
{
  if (m_bMoveSelection)
  {
    BeginMoveDrag(x, y);
    return;
  }
  m_entry.LeftDown(m_pView, flags, x, y);
}

void CCurveRegionTool::OnMouseMove(UINT flags, int x, int y)
{
  m_entry.m_nMouseFlags = flags;
  // The flags are stored above even when this returns, since the hit test reads them without a
  // drag as well.
  if (!g_paintContext.GetDocument(m_pView) || !ActiveLayer() || !PaintHost().HasViewCapture(m_pView))
    return;
  if (m_bMoveSelection)
    MoveDragTo(x, y);
  else if (m_entry.m_bRightDrag)
    m_entry.RightDrag(m_pView, x, y);
  else
    m_entry.LeftDrag(m_pView, x, y);
}

void CCurveRegionTool::OnLButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_entry.m_nMouseFlags = flags;
  if (!ActiveLayer() || !host.HasViewCapture(m_pView) || m_entry.m_bRightDrag)
    return;
  // The capture can go before LeftUp here, because the entry goes by m_bFreehand and not by the
  // capture. This also ends a drag that moves the selection.
  host.ReleaseViewCapture(m_pView);
  if (!m_bMoveSelection)
    m_entry.LeftUp(m_pView, x, y);
}

void CCurveRegionTool::OnRButtonDown(UINT flags, int x, int y)
{
  m_entry.m_nMouseFlags = flags;
  // The right button is shared: on a control point it drags that point, elsewhere it opens the
  // popup. So no nearest point is looked up here, unlike in the block tool.
  if (m_entry.m_nHotPoint < 0)
  {
    ShowSelectionPopup(x, y);
    return;
  }
  m_entry.RightDown(m_pView, x, y, FALSE);
}

void CCurveRegionTool::OnRButtonUp(UINT flags, int x, int y)
{
  m_entry.m_nMouseFlags = flags;
  m_entry.RightUp(m_pView, x, y);
}

BOOL CCurveRegionTool::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
  // Cleared before the hit test, so that a control point lying over the selection is edited and a
  // left press there does not start moving the selection.
  m_bMoveSelection = FALSE;
  if (m_entry.HitTest(m_pView, CURVE_CURSOR_DRAW))
    return TRUE;
  CPaintHost& host = PaintHost();
  if (host.GetKeyState(kVkShift) >= 0 && host.GetKeyState(kVkControl) >= 0 && m_entry.m_nMode != 2)
    host.SetStatusText("-1");
  return CRegionTool::OnSetCursor(wnd, hitTest, message);
}

void CCurveRegionTool::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  if (!m_pView)
    return;
  if (key == kVkShift || key == kVkControl)
  {
    // Shift and Ctrl affect the cursor, so it is refreshed at once instead of at the next mouse
    // move.
    OnSetCursor(nullptr, 0, 0);
    return;
  }
  if (m_entry.Key(m_pView, key))
    return;
  if (key == '0' || key == 'O' || key == 'Q')
  {
    m_bCheck = !m_bCheck;
    if (auto* link = dynamic_cast<CCurvePageLink*>(GetPage()))
      link->ShowOption();
    PaintHost().InvalidateView(m_pView, nullptr, TRUE);
  }
  else if (key == 13 || key == ' ')
    Commit();
}

void CCurveRegionTool::Commit()
{
  CPaintHost& host = PaintHost();
  const int pieces = m_entry.Finish(m_pView, TRUE);
  if (pieces == 0)
    return;
  try
  {
    std::vector<SCANRUN> spans;
    RECT r{};
    // A figure that yields no spans or an empty rectangle skips the combining and leaves the
    // selection as it was, but is still cleared below.
    if (ActiveLayer() && FigureSpans(m_entry.m_figure, pieces, spans, &r) && r.left < r.right && r.top < r.bottom)
    {
      auto shape = MakeShapeMask(r);
      {
        // The inner block ends this object's life before CombineWithSelection runs, which
        // therefore sees the selection state restored.
        const CRegionOff off;
        for (const SCANRUN& s : spans)
          g_paintContext.FillSpan(shape.get(), 0, std::min(s.x1, s.x2) - r.left, s.y - r.top, std::abs(s.x2 - s.x1));
      }
      UINT mods = 0;
      // The modifiers are read now, at the finishing key, not when the figure was begun; a
      // negative key state means the key is held.
      if (host.GetKeyState(kVkShift) < 0)
        mods |= REGION_MK_SHIFT;
      if (host.GetKeyState(kVkControl) < 0)
        mods |= REGION_MK_CONTROL;
      CombineWithSelection(std::move(shape), r, mods);
    }
  }
  catch (...)
  {
    ReportCaughtException();
  }
  m_entry.Clear();
  host.InvalidateView(m_pView, nullptr, TRUE);
}
