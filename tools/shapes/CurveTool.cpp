/*
 * Turns mouse and key input into a list of control points and keeps one painted curve in step with
 * it. The handlers edit m_aPoints, then Refresh() takes the live curve back and paints it anew, or
 * Paint() adds a piece; m_live.Keep() comes first wherever a painted curve must outlast the next
 * change. The base class holds the shared input handling, while CCurveTool supplies the painting,
 * the drag curve of mode 2 and the closing option. Modes 0 and 1 fit a freehand stroke, and mode 3
 * adds a point per click. Input relies on m_pView, set when a view draws, and right presses use
 * the m_nHotPoint that OnSetCursor last found.
 */
#include "tools/shapes/CurveTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <string>

namespace
{
const char* const kSection = "Curve";
constexpr UINT kLeftButton = 0x0001;
// One below kMaxPoints. The count is tested before a point is appended, so a stroke stops at 4999
// points and stays inside m_aPoints.
constexpr int kFreehandLimit = 4999;

bool Same(POINT a, POINT b)
{
  return a.x == b.x && a.y == b.y;
}
} // namespace

// --- The live curve tools ------------------------------------------------------------

CLiveCurveTool::CLiveCurveTool() : m_aPoints(kMaxPoints, POINT{0, 0})
{
  g_paintContext.EnablePenBar(TRUE, FALSE);
  g_paintContext.EnablePenTipShape(TRUE);
}

CTiledImage* CLiveCurveTool::Layer() const
{
  return g_paintContext.GetActiveImage(nullptr);
}

// With no active layer the client coordinates come back unchanged, so the handlers test Layer()
// before they use the result as an image position.
POINT CLiveCurveTool::ToLayer(int x, int y) const
{
  const POINT client{x, y};
  POINT p{x, y};
  if (CTiledImage* layer = Layer())
    PaintHost().ViewClientToImage(m_pView, layer, &client, &p);
  return p;
}

void CLiveCurveTool::Repaint(BOOL erase)
{
  PaintHost().InvalidateView(m_pView, nullptr, erase);
}

void CLiveCurveTool::Refresh()
{
  // The old curve has to go before Paint(), or the new one would be laid over it.
  m_live.TakeForRepaint();
  Paint();
}

void CLiveCurveTool::DropPoints()
{
  // Must come before the count is cleared: the feedback is taken off by drawing it again from the
  // same points.
  HideFeedback();
  m_nPoints = 0;
  m_nHotPoint = -1;
  // What the user saw finished stays finished: a later change must not take
  // it back.
  m_live.Keep();
}

void CLiveCurveTool::ShowFeedback()
{
  if (m_bFeedbackShown || !ControlsShown() || m_nPoints < 1 || !m_pView || !Layer())
    return;
  DrawControlFeedback(m_pView, Layer(), m_aPoints.data(), m_nPoints, Closed(), TRUE);
  m_bFeedbackShown = TRUE;
}

// Erases by repeating the call that drew the feedback. The points, their count and Closed() must
// therefore still be what they were in ShowFeedback(), so callers hide first and change
// afterwards.
void CLiveCurveTool::HideFeedback()
{
  if (!m_bFeedbackShown)
    return;
  DrawControlFeedback(m_pView, Layer(), m_aPoints.data(), m_nPoints, Closed(), TRUE);
  m_bFeedbackShown = FALSE;
}

// Moves the feedback alone; the painted curve follows when the button is released and Refresh()
// runs. The caller has checked that m_nHotPoint is a valid index.
void CLiveCurveTool::MoveHotPoint(POINT p)
{
  HideFeedback();
  m_aPoints[static_cast<std::size_t>(m_nHotPoint)] = p;
  ShowFeedback();
}

void CLiveCurveTool::ShowPageMode()
{
  if (auto* link = dynamic_cast<CCurvePageLink*>(GetPage()))
    link->ShowMode();
}

void CLiveCurveTool::SetMode(int mode)
{
  m_nMode = mode;
}

void CLiveCurveTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  m_pView = view;
  if (mode == 0)
  {
    // The layers are composed over both; the outline only in its own view.
    m_bFeedbackShown = FALSE;
    if (view == m_pOutlineView)
      m_bOutlineShown = FALSE;
  }
  else if (mode == 1)
  {
    ShowFeedback();
    ShowPenOutline();
  }
  else if (mode == 2)
  {
    // The view is about to scroll its pixels: what was drawn over them would
    // move with the picture, so the whole view is painted again instead.
    PaintHost().InvalidateView(view, nullptr, TRUE);
  }
}

void CLiveCurveTool::ShowPenOutline()
{
  CTiledImage* layer = Layer();
  if (!ShowsPenOutline() || !m_bPointerIn || m_pView != m_pPointerView || m_bOutlineShown || !m_pView || !layer)
    return;
  // Position, width and tip are stored as drawn, because HidePenOutline() has to repeat exactly
  // this shape even if the pointer or the pen settings have changed since.
  m_pOutlineView = m_pView;
  m_ptOutline = PaintHost().GetViewCursorPos(m_pView);
  m_nOutlineWidth = std::max(1, AppState().m_nPenWidth);
  m_bOutlineSquare = AppState().m_bSquareTip;
  DrawPenOutline(m_pView, layer, m_ptOutline, m_nOutlineWidth, m_bOutlineSquare);
  m_bOutlineShown = TRUE;
}

void CLiveCurveTool::HidePenOutline()
{
  if (!m_bOutlineShown)
    return;
  m_bOutlineShown = FALSE;
  if (CTiledImage* layer = Layer(); layer && m_pOutlineView)
    DrawPenOutline(m_pOutlineView, layer, m_ptOutline, m_nOutlineWidth, m_bOutlineSquare);
}

void CLiveCurveTool::OnCursorLeftView(COstrelView* view)
{
  // A late notice from a view the pointer has already left for another must not clear the state of
  // the new one.
  if (view != m_pPointerView)
    return;
  if (view == m_pOutlineView)
    HidePenOutline();
  m_bPointerIn = FALSE;
  m_pPointerView = nullptr;
}

void CLiveCurveTool::OnLButtonDown(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_nMouseFlags = flags;
  m_ptLastClient = POINT{x, y};
  host.SetViewWaitCursorFlag(m_pView, TRUE);
  m_nHotPoint = -1;
  if (!Layer())
    return;
  const POINT p = ToLayer(x, y);
  if (m_nMode == 2 && !PolylineMode())
  {
    DragCurveDown(p);
    return;
  }
  // Freehand strokes start over at each press: the previous curve is kept and the list restarts
  // with this point.
  if (m_nMode <= 2)
  {
    HideFeedback();
    m_live.Keep();
    m_aPoints[0] = p;
    m_nPoints = 1;
    m_bFreehand = TRUE;
    Repaint(TRUE);
    host.SetViewCapture(m_pView);
    return;
  }
  // Multi-points.
  if (m_nPoints >= kMaxPoints)
    return;
  HideFeedback();
  m_aPoints[static_cast<std::size_t>(m_nPoints++)] = p;
  // A single point has nothing to refresh. Keeping the live step at the first click stops the
  // second click's Refresh() from taking back the curve before it.
  if (m_nPoints >= 2)
    Refresh();
  else
    m_live.Keep();
  Repaint(FALSE);
}

void CLiveCurveTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_nMouseFlags = flags;
  m_bPointerIn = TRUE;
  m_pPointerView = m_pView;
  if (!host.HasViewCapture(m_pView))
  {
    MoveWithoutCapture(x, y);
    return;
  }
  if (!Layer())
    return;
  const POINT p = ToLayer(x, y);
  if (m_bFreehand)
  {
    // Fitted strokes skip a point equal to the last one stored, which happens when several client
    // pixels fall on one image pixel; a polyline stores repeats too.
    if (m_nPoints > 0 && m_nPoints < kFreehandLimit && (PolylineMode() || !Same(p, m_aPoints[static_cast<std::size_t>(m_nPoints - 1)])))
    {
      m_aPoints[static_cast<std::size_t>(m_nPoints++)] = p;
      if (!PolylineMode())
        DrawFreehandTrail(m_pView, m_ptLastClient, POINT{x, y});
    }
    m_ptLastClient = POINT{x, y};
    return;
  }
  if (m_nHotPoint >= 0 && m_nHotPoint < m_nPoints)
    MoveHotPoint(p);
}

void CLiveCurveTool::MoveWithoutCapture(int x, int y)
{
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  const int zoom = host.GetViewZoom(m_pView);
  const int pen = std::max(1, AppState().m_nPenWidth);
  // Margin for the pen outline in client pixels: a positive zoom multiplies, a negative one
  // divides. A pen of 8 gives 8 * 3 + 10 = 34 at zoom 3 and 8 / 2 + 10 = 14 at zoom -2. The
  // rectangle spans the last and the new pointer position, so the outline's old place is repainted
  // as well.
  const int grow = (zoom > 0 ? pen * zoom : pen / -zoom) + 10;
  const RECT r{std::min<LONG>(m_ptLastClient.x, x) - grow, std::min<LONG>(m_ptLastClient.y, y) - grow,
               std::max<LONG>(m_ptLastClient.x, x) + grow, std::max<LONG>(m_ptLastClient.y, y) + grow};
  host.InvalidateView(m_pView, &r, FALSE);
  host.UpdateView(m_pView);
  m_ptLastClient = POINT{x, y};
}

void CLiveCurveTool::OnLButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_nMouseFlags = flags;
  // Multi-point clicks take no capture, and a key that ended a stroke has already released it, so
  // neither goes further here.
  if (!host.HasViewCapture(m_pView))
    return;
  host.ReleaseViewCapture(m_pView);
  if (!Layer())
    return;
  const POINT p = ToLayer(x, y);
  if (!m_bFreehand)
  {
    DragCurveUp(p);
    return;
  }
  m_bFreehand = FALSE;
  if (m_nPoints > 0 && m_nPoints < kFreehandLimit && (PolylineMode() || !Same(p, m_aPoints[static_cast<std::size_t>(m_nPoints - 1)])))
    m_aPoints[static_cast<std::size_t>(m_nPoints++)] = p;
  if (PolylineMode())
  {
    Repaint(TRUE);
    return;
  }
  POINT fitted[4];
  // Mode 0 asks for 3 points and mode 1 for 4. The result replaces the whole stroke, so from here
  // on only the fitted points can be dragged.
  const int n = FitFreehandStroke(m_aPoints.data(), m_nPoints, m_nMode == 0 ? 3 : 4, fitted);
  std::copy(fitted, fitted + n, m_aPoints.begin());
  m_nPoints = n;
  if (n > 0)
    AfterFit();
  Repaint(TRUE);
}

void CLiveCurveTool::OnRButtonDown(UINT flags, int x, int y)
{
  m_nMouseFlags = flags;
  if (!Layer())
    return;
  const POINT p = ToLayer(x, y);
  // No point was under the pointer. RightPressAway() either picks one to drag or deals with the
  // press itself and returns FALSE.
  if (m_nHotPoint < 0)
  {
    if (!RightPressAway(p))
      return;
  }
  // The index may be stale, since Space can shorten the list without resetting m_nHotPoint.
  if (m_nHotPoint < 0 || m_nHotPoint >= m_nPoints)
    return;
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  MoveHotPoint(p);
  m_bRightDrag = TRUE;
  host.SetViewCapture(m_pView);
}

BOOL CLiveCurveTool::RightPressAway(POINT p)
{
  m_nHotPoint = CPaintContext::FindNearestInnerPoint(m_aPoints.data(), m_nPoints, p.x, p.y);
  return m_nHotPoint >= 0;
}

void CLiveCurveTool::OnRButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_nMouseFlags = flags;
  if (!host.HasViewCapture(m_pView))
    return;
  // Checked again because a key pressed during the drag may have dropped the points.
  if (m_bRightDrag && m_nHotPoint >= 0 && m_nHotPoint < m_nPoints && Layer())
  {
    MoveHotPoint(ToLayer(x, y));
    Refresh();
  }
  m_bRightDrag = FALSE;
  host.ReleaseViewCapture(m_pView);
  Repaint(TRUE);
}

BOOL CLiveCurveTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  // While the left button is down the hot point is left alone, as the drag curve is moving it.
  if (m_nMouseFlags & kLeftButton)
  {
    host.SetStatusText(std::to_string(m_nHotPoint).c_str());
    host.SetResourceCursor(CURVE_CURSOR_DRAW);
    return TRUE;
  }
  if (PolylineMode())
  {
    m_nHotPoint = -1;
    host.SetResourceCursor(CURVE_CURSOR_DRAW);
    return TRUE;
  }
  CTiledImage* layer = Layer();
  m_nHotPoint = -1;
  if (layer && m_pView)
  {
    const POINT cursor = host.GetViewCursorPos(m_pView);
    POINT p{0, 0};
    host.ViewClientToImage(m_pView, layer, &cursor, &p);
    m_nHotPoint = HitControlPoint(m_aPoints.data(), m_nPoints, p, ControlPointTolerance(host.GetViewZoom(m_pView)));
  }
  host.SetStatusText(std::to_string(m_nHotPoint).c_str());
  host.SetResourceCursor(m_nHotPoint >= 0 ? CURVE_CURSOR_HAND : CURVE_CURSOR_DRAW);
  return TRUE;
}

void CLiveCurveTool::EndFreehandOnKey(UINT key)
{
  // A held modifier leaves the stroke alone; any other key ends it, so no
  // later move or release adds to a stroke whose points a key has dropped.
  if (!m_bFreehand || key == 16 || key == 17 || key == 18)
    return;
  m_bFreehand = FALSE;
  m_nPoints = 0;
  CPaintHost& host = PaintHost();
  if (host.HasViewCapture(m_pView))
    host.ReleaseViewCapture(m_pView);
}

void CLiveCurveTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (!m_pView)
    return;
  // Runs before the key's own action. After a cut-off stroke the count is 0, so Esc then finds no
  // points and takes nothing back.
  EndFreehandOnKey(key);
  switch (key)
  {
  // Ctrl keeps the painted curve but leaves the points, so the next change paints a further curve
  // from them.
  case 17: m_live.Keep(); break;
  case 27:
  case 'X':
    if (m_nPoints > 0)
    {
      HideFeedback();
      m_live.Take();
      m_nPoints = 0;
      m_nHotPoint = -1;
      Repaint(TRUE);
    }
    break;
  case ' ':
    if (!ContinuesOnSpace())
      DropPoints();
    else if (m_nPoints > 0)
    {
      // The next curve continues from the last point.
      HideFeedback();
      m_aPoints[0] = m_aPoints[static_cast<std::size_t>(m_nPoints - 1)];
      m_nPoints = 1;
      m_live.Keep();
    }
    Repaint(TRUE);
    break;
  case '3':
  case '4':
  case '5':
  case '6':
    DropPoints();
    // Keys '3' to '6' give modes 0 to 3; '5' gives 2, for instance.
    SetMode(static_cast<int>(key - '3'));
    Repaint(TRUE);
    ShowPageMode();
    break;
  case 'D':
    HideFeedback();
    m_bShowControls = !m_bShowControls;
    Repaint(TRUE);
    break;
  default: break;
  }
}

// --- The curve tool ---------------------------------------------------------------------

CCurveTool::CCurveTool()
{
  // A stored value outside the four modes is pulled to the nearest one, so 7 becomes 3.
  m_nMode = std::clamp(static_cast<int>(GetProfileInt(kSection, "m_nMode", 0)), 0, 3);
  m_bAutoClose = GetProfileInt(kSection, "m_bAutoClose", 0) != 0;
  // Attached after the settings are read, so the page is made for a tool that already holds them.
  AttachPage(MakeToolPage(CURVE_PAGE, *this));
}

CCurveTool::~CCurveTool()
{
  WriteProfileInt(kSection, "m_nMode", m_nMode);
  WriteProfileInt(kSection, "m_bAutoClose", m_bAutoClose ? 1 : 0);
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CCurveTool::Paint()
{
  CTiledImage* layer = Layer();
  if (!layer)
    return;
  // The page's controls are read before the pen width and tip are used below.
  if (auto* link = dynamic_cast<CCurvePageLink*>(GetPage()))
    link->ReadControls();
  const CAppState& app = AppState();
  PaintCurvePiece(*layer, ForegroundOf(*layer), m_aPoints.data(), m_nPoints, std::max(1, app.m_nPenWidth),
                  app.m_bSquareTip, m_bAutoClose, FALSE, &m_live);
}

// A new inner point goes in just before the end point and becomes the one being dragged. From A B,
// a press at P gives A P B with hot point 1, and a press at Q gives A P Q B with hot point 2. One
// more press keeps that curve and starts another from B.
void CCurveTool::DragCurveDown(POINT p)
{
  HideFeedback();
  switch (m_nPoints)
  {
  case 0:
    m_aPoints[0] = m_aPoints[1] = p;
    m_nPoints = 2;
    m_nHotPoint = 1;
    break;
  case 1:
    m_aPoints[1] = p;
    m_nPoints = 2;
    Paint();
    m_nHotPoint = 1;
    break;
  case 2:
    m_aPoints[2] = m_aPoints[1];
    m_aPoints[1] = p;
    m_nPoints = 3;
    m_nHotPoint = 1;
    Refresh();
    break;
  case 3:
    m_aPoints[3] = m_aPoints[2];
    m_aPoints[2] = p;
    m_nPoints = 4;
    m_nHotPoint = 2;
    Refresh();
    break;
  default:
    m_live.Keep();
    m_aPoints[0] = m_aPoints[static_cast<std::size_t>(m_nPoints - 1)];
    m_aPoints[1] = p;
    m_nPoints = 2;
    Paint();
    m_nHotPoint = 1;
    break;
  }
  ShowFeedback();
  PaintHost().SetViewCapture(m_pView);
}

void CCurveTool::DragCurveUp(POINT p)
{
  // In other modes the capture can belong to a right drag, and a left release must not move points
  // then.
  if (m_nMode != 2)
    return;
  HideFeedback();
  if (m_nPoints == 2)
  {
    m_aPoints[1] = p;
    // Released where it started, the drag leaves just the start point, and the next press sets the
    // other end.
    if (Same(p, m_aPoints[0]))
    {
      m_nPoints = 1;
      m_nHotPoint = -1;
    }
    else
      Refresh();
  }
  else if (m_nPoints == 3)
  {
    m_aPoints[1] = p;
    m_nHotPoint = -1;
    Refresh();
  }
  else if (m_nPoints == 4)
  {
    m_aPoints[2] = p;
    Refresh();
  }
  ShowFeedback();
  Repaint(TRUE);
}

// Undoes the presses of DragCurveDown() one at a time: A P Q B becomes A P B, then A B, then A,
// then nothing. Returning FALSE keeps OnRButtonDown() from starting a drag.
BOOL CCurveTool::RightPressAway(POINT p)
{
  if (m_nMode != 2)
    return CLiveCurveTool::RightPressAway(p);
  // The drag curve steps back.
  HideFeedback();
  switch (m_nPoints)
  {
  case 1: m_nPoints = 0; break;
  case 2:
    m_nPoints = 1;
    // One point makes no curve, so the live step is taken back without painting again.
    m_live.Take();
    break;
  case 3:
    m_aPoints[1] = m_aPoints[2];
    m_nPoints = 2;
    Refresh();
    break;
  case 4:
    m_aPoints[2] = m_aPoints[3];
    m_nPoints = 3;
    Refresh();
    break;
  default: break;
  }
  Repaint(TRUE);
  return FALSE;
}

void CCurveTool::OnLButtonDblClk(UINT flags, int x, int y)
{
  // Acts as Space: the curve stays and its last point begins the next one.
  if (m_nMode == 3)
    OnKeyDown(' ', 1, 0);
  else
    CLiveCurveTool::OnLButtonDblClk(flags, x, y);
}

void CCurveTool::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  if (!m_pView)
    return;
  if (key == 'Q' || key == 'O' || key == '0')
  {
    // This branch returns before the base handler, so it has to end a running stroke itself.
    EndFreehandOnKey(key);
    // Has to precede the toggle, because Closed() returns m_bAutoClose and the erasing draw must
    // match the one on screen.
    HideFeedback();
    m_bAutoClose = !m_bAutoClose;
    if (auto* link = dynamic_cast<CCurvePageLink*>(GetPage()))
      link->ShowOption();
    Refresh();
    Repaint(TRUE);
    return;
  }
  CLiveCurveTool::OnKeyDown(key, repeat, flags);
}
