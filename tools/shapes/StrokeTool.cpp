/*
 * Gathers layer points from the mouse and paints them as one tapered stroke that can be replaced
 * until it is fixed. For types 0 to 2 a press starts the list, moves extend it and the release
 * completes and paints it; type 3 adds one point and repaints at each press. PaintStroke saves the
 * covered area through m_live and TakeBack restores it, so a changed stroke is taken back before
 * it is painted again. The control points are a separate overlay on the view, hidden before points
 * are moved or dropped.
 */
#include "tools/shapes/StrokeTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ToolFactory.h"

#include <algorithm>
#include <string>

namespace
{
constexpr UINT kLeftButton = 0x0001;
constexpr UINT kShift = 0x0004;

bool Same(POINT a, POINT b)
{
  return a.x == b.x && a.y == b.y;
}

// Squared, so that distances are compared without a square root; the products are formed in 64
// bits and do not overflow for large offsets.
long long Dist2(POINT a, POINT b)
{
  const long long dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
} // namespace

CStrokeTool::CStrokeTool() : CStrokeToolBase(FALSE), m_aPoints(kMaxPoints)
{
  m_nType = m_settings.nType;
  AttachPage(MakeToolPage(STROKE_PAGE, *this));
}

CStrokeTool::~CStrokeTool()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CStrokeTool::Repaint(BOOL erase)
{
  PaintHost().InvalidateView(m_pView, nullptr, erase);
}

BOOL CStrokeTool::Dragging() const
{
  return m_nHit >= 0 && m_nHit < m_nPoints;
}

void CStrokeTool::ShowPoints()
{
  if (m_bShown || !m_bShowPoints || m_nPoints < 1 || !m_pView || !Layer())
    return;
  DrawControlFeedback(m_pView, Layer(), m_aPoints.data(), m_nPoints, FALSE, TRUE);
  m_bShown = TRUE;
}

// The same draw call a second time removes the overlay, so m_aPoints and m_nPoints must still hold
// what ShowPoints drew. Callers therefore hide first and change the points afterwards.
void CStrokeTool::HidePoints()
{
  if (!m_bShown)
    return;
  m_bShown = FALSE;
  if (Layer() && m_pView)
    DrawControlFeedback(m_pView, Layer(), m_aPoints.data(), m_nPoints, FALSE, TRUE);
}

void CStrokeTool::PaintStroke()
{
  ReadPage();
  m_bPainted = FALSE;
  CTiledImage* layer = Layer();
  // m_bPainted is already FALSE here, so a stroke too short to paint leaves TakeBack nothing to
  // undo.
  if (!layer || m_nPoints < 2)
    return;
  // Painted only when its area was saved: else nothing of it is the tool's
  // to take back.
  if (!PaintStrokeStep(*layer, m_aPoints.data(), m_nPoints, StrokeWidth(), m_settings.shape, m_live))
    return;
  m_bPainted = TRUE;
}

// Clearing the flag makes a second call harmless. Each Keep in this class is also followed by
// clearing it, so a fixed stroke is not taken back.
void CStrokeTool::TakeBack()
{
  if (m_bPainted)
    m_live.Take();
  m_bPainted = FALSE;
}

// The vector gets its full 2000 entries in the constructor; points beyond that are dropped without
// notice.
void CStrokeTool::Append(POINT p)
{
  if (m_nPoints < kMaxPoints)
    m_aPoints[static_cast<std::size_t>(m_nPoints++)] = p;
}

void CStrokeTool::OnLButtonDown(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(m_pView, TRUE);
  m_nLastFlags = flags;
  if (!Layer())
    return;
  m_ptLastClient = POINT{x, y};
  const POINT p = ToLayer(x, y);
  m_nHit = -1;
  ReadPage();
  m_nType = std::clamp(m_settings.nType, 0, 3);
  HidePoints();
  // Type 3 returns before the capture is set, so OnMouseMove and OnLButtonUp ignore the rest of
  // the click. The first click only stores a point; from the second on the whole stroke is
  // replaced.
  if (m_nType == 3)
  {
    Append(p);
    if (m_nPoints < 2)
      m_bPainted = FALSE;
    else
    {
      TakeBack();
      PaintStroke();
    }
    Repaint(TRUE);
    return;
  }
  if (m_nType <= 1)
  {
    // With Shift the origin of an earlier stroke is kept and OnLButtonUp puts it in place of the
    // first point; without it this press becomes the new origin.
    m_bOriginShift = (flags & kShift) != 0;
    if (!m_bOriginShift)
      m_ptOrigin = p;
  }
  // The earlier stroke stays as it is painted.
  m_live.Keep();
  m_bPainted = FALSE;
  m_aPoints[0] = p;
  m_nPoints = 1;
  host.SetViewCapture(m_pView);
}

void CStrokeTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_nLastFlags = flags;
  if (!host.HasViewCapture(m_pView) || !Layer())
    return;
  const POINT p = ToLayer(x, y);
  // A right drag moves only the overlay; the stroke itself is repainted once, in OnRButtonUp.
  if (m_bRightDrag)
  {
    if (Dragging())
    {
      HidePoints();
      m_aPoints[static_cast<std::size_t>(m_nHit)] = p;
      ShowPoints();
    }
    return;
  }
  // Moves stop adding at 1999 points, which leaves one slot of the 2000 for the release point of
  // type 2.
  if (m_nPoints < 1 || m_nPoints >= kMaxPoints - 1)
    return;
  const POINT last = m_aPoints[static_cast<std::size_t>(m_nPoints - 1)];
  // Type 2 needs more than 48 pixels, a square above 2304: an offset of (30, 40) gives 2500 and is
  // taken, (48, 0) gives exactly 2304 and is not.
  const bool take = m_nType == 2 ? Dist2(p, last) > static_cast<long long>(kType2Spacing) * kType2Spacing
                                 : !Same(p, last);
  if (!take)
    return;
  Append(p);
  DrawFreehandTrail(m_pView, m_ptLastClient, POINT{x, y});
  m_ptLastClient = POINT{x, y};
}

void CStrokeTool::OnLButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_nLastFlags = flags;
  if (!host.HasViewCapture(m_pView) || m_bRightDrag)
    return;
  host.ReleaseViewCapture(m_pView);
  if (!Layer() || m_nPoints < 1)
  {
    Repaint(TRUE);
    return;
  }
  const POINT p = ToLayer(x, y);
  const POINT last = m_aPoints[static_cast<std::size_t>(m_nPoints - 1)];
  if (m_nType == 2)
  {
    if (Dist2(p, last) > static_cast<long long>(kType2Spacing) * kType2Spacing)
      Append(p);
    PaintStroke();
  }
  else
  {
    if (m_bOriginShift)
    {
      // (-50000, -50000) is the initial value and means no origin yet: a first stroke with Shift
      // starts at its own first point and makes that the origin.
      if (m_ptOrigin.x == -50000 && m_ptOrigin.y == -50000)
        m_ptOrigin = m_aPoints[0];
      else
        m_aPoints[0] = m_ptOrigin;
    }
    if (!Same(p, last) && m_nPoints < kMaxPoints - 1)
      Append(p);
    POINT fitted[4];
    // Type 0 asks for 3 control points and type 1 for 4. They replace the samples at the front of
    // the list, so a later right drag moves fitted points.
    const int n = FitFreehandStroke(m_aPoints.data(), m_nPoints, m_nType == 0 ? 3 : 4, fitted);
    std::copy(fitted, fitted + n, m_aPoints.begin());
    m_nPoints = n; // a flick under 11 pixels of curve leaves no stroke
    if (n > 0)
      PaintStroke();
  }
  Repaint(TRUE);
}

void CStrokeTool::OnRButtonDown(UINT flags, int x, int y)
{
  m_nLastFlags = flags;
  if (!Layer())
    return;
  const POINT p = ToLayer(x, y);
  // A point already found under the cursor by OnSetCursor is used first; the search runs only when
  // there is none.
  if (m_nHit < 0)
    m_nHit = CPaintContext::FindNearestInnerPoint(m_aPoints.data(), m_nPoints, p.x, p.y);
  if (m_nHit < 0)
    return;
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  if (Dragging())
  {
    HidePoints();
    m_aPoints[static_cast<std::size_t>(m_nHit)] = p;
    ShowPoints();
  }
  m_bRightDrag = TRUE;
  host.SetViewCapture(m_pView);
}

void CStrokeTool::OnRButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  m_nLastFlags = flags;
  if (!host.HasViewCapture(m_pView) || !m_bRightDrag)
    return;
  m_bRightDrag = FALSE;
  if (Dragging() && Layer())
  {
    HidePoints();
    m_aPoints[static_cast<std::size_t>(m_nHit)] = ToLayer(x, y);
    ShowPoints();
    // The old version goes first, so the area saved for the new step does not contain it.
    TakeBack();
    PaintStroke();
  }
  host.ReleaseViewCapture(m_pView);
  Repaint(TRUE);
}

BOOL CStrokeTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  if (m_nLastFlags & kLeftButton)
  {
    host.SetStatusText(std::to_string(m_nHit).c_str());
    host.SetResourceCursor(CURVE_CURSOR_DRAW);
    return TRUE;
  }
  // During a right drag m_nHit must keep naming the dragged point, so the search is skipped.
  if (!m_bRightDrag)
  {
    m_nHit = -1;
    if (CTiledImage* layer = Layer(); layer && m_pView)
    {
      const POINT cursor = host.GetViewCursorPos(m_pView);
      POINT p{0, 0};
      host.ViewClientToImage(m_pView, layer, &cursor, &p);
      m_nHit = HitControlPoint(m_aPoints.data(), m_nPoints, p, PickRadius());
    }
  }
  host.SetStatusText(std::to_string(m_nHit).c_str());
  host.SetResourceCursor(m_nHit >= 0 ? CURVE_CURSOR_HAND : CURVE_CURSOR_DRAW);
  return TRUE;
}

void CStrokeTool::OnKeyDown(UINT key, UINT, UINT)
{
  // A key during a drag ends it, so no later move or release reads points
  // the key dropped.
  CPaintHost& host = PaintHost();
  // 16, 17 and 18 are Shift, Ctrl and Alt, which may be pressed during a drag without ending it.
  if (key != 16 && key != 17 && key != 18 && host.HasViewCapture(m_pView))
  {
    host.ReleaseViewCapture(m_pView);
    m_bRightDrag = FALSE;
  }
  switch (key)
  {
  // Ctrl fixes the stroke but keeps its points, so moving one afterwards paints a further stroke
  // beside the fixed one.
  case 17:
    m_live.Keep();
    m_bPainted = FALSE;
    break;
  case 27:
  case 'X':
    if (m_nPoints > 0)
    {
      HidePoints();
      TakeBack();
      m_nPoints = 0;
      m_nHit = -1;
    }
    Repaint(TRUE);
    break;
  case ' ':
    HidePoints();
    m_live.Keep();
    m_bPainted = FALSE;
    m_nPoints = 0;
    m_nHit = -1;
    Repaint(FALSE);
    break;
  case '3':
  // The keys map to types 0 to 3, '5' giving 2. The settings get the type too, because
  // OnLButtonDown takes it from there.
  case '4':
  case '5':
  case '6':
    HidePoints();
    m_nType = static_cast<int>(key - '3');
    m_settings.nType = m_nType;
    m_live.Keep();
    m_bPainted = FALSE;
    m_nPoints = 0;
    m_nHit = -1;
    if (auto* link = dynamic_cast<CStrokePageLink*>(GetPage()))
      link->ShowType();
    Repaint(TRUE);
    break;
  case 'D':
    HidePoints();
    m_bShowPoints = !m_bShowPoints;
    Repaint(TRUE);
    break;
  default: break;
  }
}

void CStrokeTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  m_pView = view;
  // The flag is cleared without drawing, so the next mode 1 call draws the points anew instead of
  // taking them as shown.
  if (mode == 0)
    m_bShown = FALSE;
  else if (mode == 1 && m_nPoints > 0)
    ShowPoints();
  else if (mode == 2)
  {
    m_bShown = FALSE;
    PaintHost().InvalidateView(view, nullptr, TRUE);
  }
}
