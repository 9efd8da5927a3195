/*
 * Lets the user place a regular polygon or a star with the mouse, shows it as xor feedback on the
 * view and paints it into the active layer as one undo step. A left press sets the centre, the
 * drag moves vertex 0 while the others follow by rotation, and right drags then edit the centre or
 * a vertex until the next left press commits. Vertices are kept in image pixels, while the mouse
 * and the feedback work in client pixels. Drawing the feedback a second time removes it, so it
 * must be hidden before a vertex, the centre or the ratio changes and shown again afterwards.
 * CStarTool keeps this course and replaces the geometry, the drawing and the right-button editing.
 */
#include "tools/shapes/PolygonTools.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "tools/common/ShapeMarks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr double kPi = 3.14159265358979323846;
// Raster operation for the feedback: the same shape drawn twice gives the old pixels back.
constexpr int kXor = 7;
constexpr COLORREF kGreen = 0x00FF00;
// These three are the Win32 mouse message flags MK_LBUTTON, MK_RBUTTON and MK_CONTROL.
constexpr UINT kLeft = 0x0001;
constexpr UINT kRight = 0x0002;
constexpr UINT kControl = 0x0008;
constexpr int kNear = 8;

int Round(double v)
{
  return static_cast<int>(v + 0.5);
}

double Distance(POINT a, POINT b)
{
  return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y));
}

// A square test, 8 pixels to each side on both axes. It is used on client points, so handles are
// equally easy to hit at any zoom.
bool Near(POINT a, POINT b)
{
  return std::abs(static_cast<int>(a.x - b.x)) <= kNear && std::abs(static_cast<int>(a.y - b.y)) <= kNear;
}

POINT Add(POINT a, POINT b)
{
  return {a.x + b.x, a.y + b.y};
}

POINT Sub(POINT a, POINT b)
{
  return {a.x - b.x, a.y - b.y};
}
} // namespace

// With y running down, a positive angle turns clockwise on screen: (10, 0) turned by pi / 2 about
// (0, 0) gives (0, 10). The result is rounded to whole pixels, so callers turn from one fixed
// vertex by growing angles instead of chaining small turns.
POINT RotatePoint(double angle, POINT centre, POINT point)
{
  const double dx = static_cast<double>(point.x - centre.x), dy = static_cast<double>(point.y - centre.y);
  const double c = std::cos(angle), s = std::sin(angle);
  return {centre.x + Round(dx * c - dy * s), centre.y + Round(dx * s + dy * c)};
}

// --- Polygon -------------------------------------------------------------------------

CPolygonTool::CPolygonTool()
{
  g_paintContext.EnablePenBar(TRUE, FALSE);
  AttachPage(MakeToolPage(POLYGON_PAGE, *this));
}

// The int merely selects this overload, which attaches no page. A derived tool attaches its own
// once its constructor runs, since the object does not have the derived type before that.
CPolygonTool::CPolygonTool(int)
{
  g_paintContext.EnablePenBar(TRUE, FALSE);
}

// The feedback is taken off only while the view window still exists.
CPolygonTool::~CPolygonTool()
{
  if (m_pView && PaintHost().IsViewWindow(m_pView))
    HideAll();
}

CTiledImage* CPolygonTool::Layer() const
{
  return g_paintContext.GetActiveImage(m_pView);
}

POINT CPolygonTool::ImagePoint(POINT client) const
{
  return ViewClientToLayer(m_pView, client);
}

POINT CPolygonTool::ClientPoint(POINT image) const
{
  // Starts as the image point, so the result has a value even if the host writes none.
  POINT client = image;
  PaintHost().ViewImageToClient(m_pView, Layer(), &image, &client);
  return client;
}

// The angle between neighbouring vertices in radians; a count of 5 gives 72 degrees.
double CPolygonTool::Step() const
{
  return 2 * kPi / Count();
}

void CPolygonTool::ReadPage()
{
  if (auto* link = dynamic_cast<CFigurePageLink*>(GetPage()))
    link->ReadControls();
}

void CPolygonTool::ShowPage()
{
  if (auto* link = dynamic_cast<CFigurePageLink*>(GetPage()))
    link->ShowSettings();
}

// Must follow ReadPage, as it checks the side count the page may have changed. A count outside
// 3..30 becomes 3, so 31 gives a triangle and not 30 sides.
void CPolygonTool::ReadCounts()
{
  m_nCorners = m_nSides >= 3 && m_nSides <= 30 ? m_nSides : 3;
}

void CPolygonTool::Regenerate()
{
  for (int i = 1; i < Count(); ++i)
    m_aVertices[i] = RotatePoint(i * Step(), m_ptCenter, m_aVertices[0]);
}

// Rebuilds the ring around vertex k, which stays put. With n = 5 and k = 2, vertices 3 and 4 are
// turned from vertex 2 by one and two steps, then 0 and 1 from the new vertex 4 by one and two
// steps. The second loop thus relies on the first; for k = n - 1 the first does nothing and vertex
// k itself is the start.
void CPolygonTool::RegenerateRing(POINT* ring, int k)
{
  const int n = Count();
  const double s = Step();
  for (int i = k + 1; i < n; ++i)
    ring[i] = RotatePoint((i - k) * s, m_ptCenter, ring[k]);
  for (int j = 0; j < k; ++j)
    ring[j] = RotatePoint((j + 1) * s, m_ptCenter, ring[n - 1]);
}

// The largest distance is needed, not that of vertex 0, since a right drag can move a single
// vertex away from the regular shape.
int CPolygonTool::Radius() const
{
  int r = 0;
  for (int i = 0; i < m_nCorners; ++i)
    r = std::max(r, Round(Distance(m_aVertices[i], m_ptCenter)));
  return r;
}

// Changes the held vertex's distance from the centre by the length of the cursor's move since the
// last call; a move to the left shrinks, any other grows. With the centre at (100, 100), the
// vertex at (150, 100) and a move of (3, 4), the radius goes from 50 to 55 and the vertex to (155,
// 100). m_dScaleX and m_dScaleY keep the fractions, so many small moves add up without rounding
// loss. The caller must set them and the anchor before the first step.
POINT CPolygonTool::ScaleHeld(POINT cursor)
{
  const double delta = Distance(cursor, m_ptAnchor);
  const bool shrink = cursor.x < m_ptAnchor.x;
  m_ptAnchor = cursor;
  const double vx = m_dScaleX - static_cast<double>(m_ptCenter.x), vy = m_dScaleY - static_cast<double>(m_ptCenter.y);
  const double r = std::hypot(vx, vy), phi = std::atan2(vy, vx);
  const double radius = shrink ? r - delta : r + delta;
  m_dScaleX = static_cast<double>(m_ptCenter.x) + radius * std::cos(phi);
  m_dScaleY = static_cast<double>(m_ptCenter.y) + radius * std::sin(phi);
  return {Round(m_dScaleX), Round(m_dScaleY)};
}

// --- Feedback ----------------------------------------------------------------------

CDC* CPolygonTool::RubberDC()
{
  CPaintHost& host = PaintHost();
  const COLORREF colour = host.GetRubberBandColor();
  CDC* dc = host.GetViewDC(m_pView, kXor, colour);
  if (!dc)
    return nullptr;
  // A figure on screen is taken off with the pen it was drawn with, even
  // when the pen width changed meanwhile.
  if (!m_bFigureShown)
  {
    const int p = AppState().m_nPenWidth, zoom = host.GetViewZoom(m_pView);
    // A positive zoom multiplies and a negative one divides: pen 3 at zoom 4 gives 12, pen 8 at -4
    // gives 2, and pen 3 at -4 gives 0, which is raised to 1.
    m_nShownPen = std::max(1, zoom > 0 ? p * zoom : -(p / zoom));
  }
  host.SelectDCPen(dc, DC_PEN_SOLID, m_nShownPen, colour);
  return dc;
}

CDC* CPolygonTool::MarkDC()
{
  return PaintHost().GetViewDC(m_pView, kXor, kGreen);
}

void CPolygonTool::DrawFigure(CDC* dc)
{
  const POINT first = ClientPoint(m_aVertices[0]);
  g_paintContext.MoveTo(static_cast<int>(first.x), static_cast<int>(first.y), dc);
  // The index wraps at m_nCorners, so the last line runs back to vertex 0 and closes the figure.
  for (int i = 1; i <= m_nCorners; ++i)
  {
    const POINT p = ClientPoint(m_aVertices[i % m_nCorners]);
    g_paintContext.LineTo(static_cast<int>(p.x), static_cast<int>(p.y), dc);
  }
}

void CPolygonTool::DrawVertexMarks(CDC* dc)
{
  for (int i = 0; i < m_nCorners; ++i)
  {
    const POINT p = ClientPoint(m_aVertices[i]);
    DrawCrossMarker(dc, static_cast<int>(p.x), static_cast<int>(p.y));
  }
}

// Showing and hiding are the same xor drawing, so a call for the state already reached must do
// nothing. The flag changes only after something was drawn; without a DC it keeps matching the
// screen.
void CPolygonTool::ShowFigure(bool on)
{
  if ((m_bFigureShown != FALSE) == on || !Layer())
    return;
  if (CDC* dc = RubberDC())
  {
    DrawFigure(dc);
    PaintHost().ReleaseViewDC(m_pView, dc);
    m_bFigureShown = on;
  }
}

void CPolygonTool::ShowMarks(bool on)
{
  if ((m_bMarksShown != FALSE) == on || !Layer())
    return;
  if (CDC* dc = MarkDC())
  {
    DrawVertexMarks(dc);
    PaintHost().ReleaseViewDC(m_pView, dc);
    m_bMarksShown = on;
  }
}

void CPolygonTool::ShowCentre(bool on)
{
  if ((m_bCentreShown != FALSE) == on || !Layer())
    return;
  if (CDC* dc = MarkDC())
  {
    const POINT c = ClientPoint(m_ptCenter);
    DrawCrossMarker(dc, static_cast<int>(c.x), static_cast<int>(c.y));
    PaintHost().ReleaseViewDC(m_pView, dc);
    m_bCentreShown = on;
  }
}

void CPolygonTool::HideAll()
{
  ShowFigure(false);
  ShowMarks(false);
  ShowCentre(false);
}

// In mode 0 the flags are cleared without drawing: the feedback is already gone, and xoring it
// again would make it appear. Mode 1 puts it back while a figure is placed.
void CPolygonTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  m_pView = view;
  if (mode == 0)
  {
    // The view composes its layers over whatever was shown.
    m_bFigureShown = m_bMarksShown = m_bCentreShown = FALSE;
    return;
  }
  if (mode == 1 && m_bPlaced)
  {
    ShowFigure(true);
    ShowMarks(true);
    ShowCentre(true);
  }
}

// --- Mouse and keys ------------------------------------------------------------------

void CPolygonTool::OnLButtonDown(UINT flags, int x, int y)
{
  if (!Layer())
    return;
  if (m_bPlaced)
  {
    // Commit comes before the controls are read, so the figure is painted with the corner count it
    // was shown with.
    Commit();
    m_bPlaced = FALSE;
    PaintHost().InvalidateView(m_pView, nullptr, TRUE);
    ReadPage();
    ReadCounts();
    return;
  }
  // The page first, so that what is drawn now is what a later step erases.
  ReadPage();
  ReadCounts();
  const POINT cursor = {x, y};
  m_ptLastMouse = cursor;
  m_bPlaced = TRUE;
  m_ptAnchor = cursor;
  m_bLeftAnchored = FALSE;
  if (!(flags & kControl))
  {
    m_ptCenter = ImagePoint(cursor);
    // All vertices collapse onto the centre, so there is no figure to see yet; only the centre
    // mark is drawn, and the first move opens the figure.
    std::fill(m_aVertices, m_aVertices + kMaxVertices, m_ptCenter);
    Regenerate();
    ShowCentre(true);
    return;
  }
  // With ctrl the earlier centre is kept. Either the earlier vertex 0 becomes the start for
  // scaling, or with m_bRotate it jumps to the cursor, and the figure is shown at once.
  if (!m_bRotate)
  {
    m_dScaleX = static_cast<double>(m_aVertices[0].x);
    m_dScaleY = static_cast<double>(m_aVertices[0].y);
    m_bLeftAnchored = TRUE;
  }
  else
    m_aVertices[0] = ImagePoint(cursor);
  Regenerate();
  ShowFigure(true);
  ShowCentre(true);
}

void CPolygonTool::OnMouseMove(UINT flags, int x, int y)
{
  if (!m_bPlaced || !Layer())
    return;
  const POINT cursor = {x, y};
  // A right drag under way goes before the left button. m_nDragMode is nonzero only after
  // RightPress has hit a handle.
  if ((flags & kRight) && m_nDragMode != 0)
  {
    RightDrag(flags, cursor);
    return;
  }
  if (!(flags & kLeft))
    return;
  ShowFigure(false);
  ShowMarks(false);
  if (!(flags & kControl) || m_bRotate)
  {
    m_ptLastMouse = cursor;
    m_aVertices[0] = ImagePoint(cursor);
    // Dropping the anchor makes a later ctrl press start from the cursor's position then; with the
    // old one kept, the whole distance moved in between would be scaled in one jump.
    m_bLeftAnchored = FALSE;
  }
  else
  {
    // Ctrl pressed during the drag takes its anchor at its first step.
    if (!m_bLeftAnchored)
    {
      m_ptAnchor = cursor;
      m_dScaleX = static_cast<double>(m_aVertices[0].x);
      m_dScaleY = static_cast<double>(m_aVertices[0].y);
      m_bLeftAnchored = TRUE;
    }
    m_aVertices[0] = ScaleHeld(cursor);
  }
  Regenerate();
  ShowFigure(true);
}

void CPolygonTool::OnLButtonUp(UINT flags, int x, int y)
{
  if (!m_bPlaced || !Layer())
    return;
  const POINT cursor = {x, y};
  ShowFigure(false);
  ShowMarks(false);
  if ((flags & kControl) && !m_bRotate)
  {
    // Ctrl pressed just before the release: with the anchor at the cursor itself the distance is
    // 0, and ScaleHeld leaves the radius as it is.
    if (!m_bLeftAnchored)
    {
      m_ptAnchor = cursor;
      m_dScaleX = static_cast<double>(m_aVertices[0].x);
      m_dScaleY = static_cast<double>(m_aVertices[0].y);
    }
    m_aVertices[0] = ScaleHeld(cursor);
  }
  else
    m_aVertices[0] = ImagePoint(cursor);
  m_bLeftAnchored = FALSE;
  Regenerate();
  ShowFigure(true);
  ShowMarks(true);
}

bool CPolygonTool::NearVertex(POINT client) const
{
  for (int i = 0; i < Count(); ++i)
    if (Near(ClientPoint(m_aVertices[i]), client))
      return true;
  return false;
}

// The centre is tested first and wins where a vertex lies close to it. m_ptGrab is the offset from
// cursor to handle, so the handle does not jump: a handle at (50, 50) pressed at (53, 48) gives
// (-3, 2), and a cursor at (60, 60) then aims at (57, 62).
void CPolygonTool::RightPress(UINT flags, POINT cursor)
{
  const POINT cc = ClientPoint(m_ptCenter);
  if (Near(cc, cursor))
  {
    m_nDragMode = 1;
    m_ptGrab = Sub(cc, cursor);
    m_ptLastMouse = cc;
    m_bEditing = TRUE;
    return;
  }
  for (int k = 0; k < m_nCorners; ++k)
  {
    const POINT vc = ClientPoint(m_aVertices[k]);
    if (!Near(vc, cursor))
      continue;
    m_bEditing = TRUE;
    m_nDragVertex = k;
    m_ptGrab = Sub(vc, cursor);
    // Mode 2 moves this vertex alone, mode 3 rebuilds the ring around it. The choice is made at
    // the press; ctrl pressed or released during the drag changes nothing, as RightDrag ignores
    // its flags.
    m_nDragMode = (flags & kControl) ? 3 : 2;
    if ((flags & kControl) && !m_bRotate)
    {
      // The anchor is the handle, not the cursor, because RightDrag passes ScaleHeld the cursor
      // plus the grab offset.
      m_ptAnchor = vc;
      m_dScaleX = static_cast<double>(m_aVertices[k].x);
      m_dScaleY = static_cast<double>(m_aVertices[k].y);
    }
    return;
  }
}

void CPolygonTool::RightDrag(UINT, POINT cursor)
{
  ShowFigure(false);
  ShowMarks(false);
  const POINT target = Add(cursor, m_ptGrab);
  const int k = m_nDragVertex;
  if (m_nDragMode == 1)
  {
    ShowCentre(false);
    // Client pixels added to image pixels, whatever the zoom.
    const POINT d = Sub(target, m_ptLastMouse);
    for (int i = 0; i < m_nCorners; ++i)
      m_aVertices[i] = Add(m_aVertices[i], d);
    m_ptCenter = Add(m_ptCenter, d);
    m_ptLastMouse = target;
    ShowCentre(true);
  }
  else if (m_nDragMode == 2)
    m_aVertices[k] = ImagePoint(target);
  else if (m_nDragMode == 3)
  {
    m_aVertices[k] = m_bRotate ? ImagePoint(target) : ScaleHeld(target);
    RegenerateRing(m_aVertices, k);
  }
  ShowFigure(true);
  ShowMarks(true);
}

void CPolygonTool::OnRButtonDown(UINT flags, int x, int y)
{
  if (!m_bPlaced || !Layer())
    return;
  RightPress(flags, {x, y});
}

void CPolygonTool::OnRButtonUp(UINT, int, int)
{
  m_nDragMode = 0;
  m_ptGrab = {0, 0};
  m_bEditing = FALSE;
  m_bAnchored = FALSE;
}

// Uses the tests of RightPress in the same order, so the cursor tells which handle a right press
// would take. TRUE stops the default handling from replacing the cursor.
BOOL CPolygonTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  if (m_bPlaced && Layer())
  {
    const POINT p = host.GetViewCursorPos(m_pView);
    if (Near(ClientPoint(m_ptCenter), p))
    {
      host.SetResourceCursor(FIGURE_CURSOR_CENTRE);
      return TRUE;
    }
    if (NearVertex(p))
    {
      host.SetResourceCursor(FIGURE_CURSOR_VERTEX);
      return TRUE;
    }
  }
  host.SetStandardCursor(IDC_ARROW);
  return TRUE;
}

void CPolygonTool::Discard()
{
  HideAll();
  m_bPlaced = FALSE;
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CPolygonTool::OnKeyDown(UINT key, UINT, UINT)
{
  const auto set = [this](BOOL& option, BOOL value) {
    // The page is refreshed only on a real change.
    if (option != value)
    {
      option = value;
      ShowPage();
    }
  };
  switch (key)
  {
  case 27:
    Discard();
    break;
  case ' ':
    // Replays a left press, which commits because a figure is placed; the coordinates play no part
    // in that branch.
    if (m_bPlaced)
      OnLButtonDown(0, static_cast<int>(m_ptLastMouse.x), static_cast<int>(m_ptLastMouse.y));
    break;
  case 'E':
    set(m_bRotate, TRUE);
    break;
  case 'F':
    set(m_bRotate, FALSE);
    break;
  case 'G':
    set(m_bCross, TRUE);
    break;
  case 'H':
    set(m_bCross, FALSE);
    break;
  default:
    break;
  }
}

// --- Commit ------------------------------------------------------------------------

void CPolygonTool::PaintFigure(CTiledImage& layer, int colour, int pen)
{
  for (int i = 0; i < m_nCorners; ++i)
  {
    const POINT a = m_aVertices[i], b = m_aVertices[(i + 1) % m_nCorners];
    g_paintContext.DrawThickLine(&layer, colour, static_cast<int>(a.x), static_cast<int>(a.y),
                                 static_cast<int>(b.x), static_cast<int>(b.y), pen);
  }
}

void CPolygonTool::Commit()
{
  HideAll();
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  const CAppState& app = AppState();
  const int colour = layer->m_nBits == 24 ? static_cast<int>(app.m_crForeColor) : app.m_nForeIndex;
  const int p = app.m_nPenWidth;
  const int cx = static_cast<int>(m_ptCenter.x), cy = static_cast<int>(m_ptCenter.y);
  // Half the pen width and one pixel go on top of the radius. Radius 40 and pen 5 give 43, and
  // since right and bottom are exclusive the box is 87 pixels wide.
  const int g = Radius() + p / 2 + 1;
  RECT box = {cx - g, cy - g, cx + g + 1, cy + g + 1};
  // The cross reaches 6 pixels each way, which a small figure's box would not hold.
  if (m_bCross)
    box = {std::min<LONG>(box.left, cx - 6), std::min<LONG>(box.top, cy - 6), std::max<LONG>(box.right, cx + 7),
           std::max<LONG>(box.bottom, cy + 7)};
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  // Painting depends on the save, as pixels that were not saved could not be taken back. EndStep
  // runs in either case to close the step begun above.
  if (undo.SaveRect(box) == 0)
  {
    if (m_bCross)
    {
      g_paintContext.DrawThickLine(layer, colour, cx - 6, cy, cx + 6, cy, 1);
      g_paintContext.DrawThickLine(layer, colour, cx, cy - 6, cx, cy + 6, 1);
    }
    PaintFigure(*layer, colour, p);
  }
  undo.EndStep();
}

// --- Star ----------------------------------------------------------------------------

CStarTool::CStarTool() : CPolygonTool(0)
{
  m_nCorners = m_nPoints;
  DeriveInner();
  // Made here, where the tool is a star: the page factory looks at its type.
  AttachPage(MakeToolPage(STAR_PAGE, *this));
}

// The hiding has to happen here: in the base destructor virtual calls no longer reach the star's
// drawing, and a polygon would be xored instead.
CStarTool::~CStarTool()
{
  if (m_pView && PaintHost().IsViewWindow(m_pView))
    HideAll();
}

// Unlike the polygon's count, this one is clamped: 31 gives 30 points and 2 gives 5.
void CStarTool::ReadCounts()
{
  m_nPoints = std::clamp(m_nPoints, 5, 30);
  m_nCorners = m_nPoints;
  m_dRatio = m_nRatioPercent * 0.01;
}

// Outer point 0 is turned by half a step, then pulled towards the centre by the ratio. With 5
// points, ratio 0.5 and outer point 0 at (100, 0) from the centre, the turn gives (81, 59) and the
// scaling (41, 30); the other inner points are this one turned by whole steps.
void CStarTool::DeriveInner()
{
  const POINT turned = RotatePoint(kPi / m_nPoints, m_ptCenter, m_aOuter[0]);
  const double ux = static_cast<double>(turned.x - m_ptCenter.x), uy = static_cast<double>(turned.y - m_ptCenter.y);
  m_aInner[0] = {m_ptCenter.x + Round(ux * m_dRatio), m_ptCenter.y + Round(uy * m_dRatio)};
  for (int i = 1; i < m_nPoints; ++i)
    m_aInner[i] = RotatePoint(i * Step(), m_ptCenter, m_aInner[0]);
}

// Every inner point is set anew, so inner points moved singly by a right drag lose their places.
void CStarTool::Regenerate()
{
  CPolygonTool::Regenerate();
  DeriveInner();
}

// Both rings count, since a single inner point can be dragged beyond the outer ones. The circles
// pass through point 0 of their ring and are covered by the same maximum.
int CStarTool::Radius() const
{
  int r = 0;
  for (int i = 0; i < m_nPoints; ++i)
    r = std::max({r, Round(Distance(m_aOuter[i], m_ptCenter)), Round(Distance(m_aInner[i], m_ptCenter))});
  return r;
}

// Draws one element complete and on its own, which lets Switch xor it in or out without touching
// the rest. Corner alternates the rings: outer 0, inner 0, outer 1 and so on, back to outer 0.
void CStarTool::DrawElement(CDC* dc, Element e)
{
  const int n = m_nPoints;
  const auto client = [this](POINT p) { return ClientPoint(p); };
  const auto moveTo = [dc](POINT p) { g_paintContext.MoveTo(static_cast<int>(p.x), static_cast<int>(p.y), dc); };
  const auto lineTo = [dc](POINT p) { g_paintContext.LineTo(static_cast<int>(p.x), static_cast<int>(p.y), dc); };
  const POINT cc = client(m_ptCenter);
  switch (e)
  {
  case Corner:
    moveTo(client(m_aOuter[0]));
    for (int i = 0; i < n; ++i)
    {
      lineTo(client(m_aInner[i]));
      lineTo(client(m_aOuter[(i + 1) % n]));
    }
    break;
  case InnerWall:
  case OuterWall:
  {
    const POINT* ring = e == InnerWall ? m_aInner : m_aOuter;
    moveTo(client(ring[0]));
    for (int i = 1; i <= n; ++i)
      lineTo(client(ring[i % n]));
    break;
  }
  case InnerRadial:
  case OuterRadial:
  {
    const POINT* ring = e == InnerRadial ? m_aInner : m_aOuter;
    for (int i = 0; i < n; ++i)
    {
      moveTo(cc);
      lineTo(client(ring[i]));
    }
    break;
  }
  case InnerCircle:
  case OuterCircle:
  {
    const int r = Round(Distance(cc, client(e == InnerCircle ? m_aInner[0] : m_aOuter[0])));
    const int x = static_cast<int>(cc.x), y = static_cast<int>(cc.y);
    // The radius was measured in client pixels, so it follows the zoom; the 1 is added because
    // right and bottom lie outside the ellipse.
    PaintHost().DrawDCEllipse(dc, x - r, y - r, x + r + 1, y + r + 1);
    break;
  }
  }
}

void CStarTool::DrawFigure(CDC* dc)
{
  const std::pair<BOOL, Element> parts[] = {{m_bCorner, Corner},           {m_bInnerWall, InnerWall},
                                            {m_bOuterWall, OuterWall},     {m_bInnerRadial, InnerRadial},
                                            {m_bOuterRadial, OuterRadial}, {m_bInnerCircle, InnerCircle},
                                            {m_bOuterCircle, OuterCircle}};
  for (const auto& [on, e] : parts)
    if (on)
      DrawElement(dc, e);
}

void CStarTool::DrawVertexMarks(CDC* dc)
{
  for (int i = 0; i < m_nPoints; ++i)
    for (POINT v : {m_aOuter[i], m_aInner[i]})
    {
      const POINT p = ClientPoint(v);
      DrawCrossMarker(dc, static_cast<int>(p.x), static_cast<int>(p.y));
    }
}

bool CStarTool::NearVertex(POINT client) const
{
  for (int i = 0; i < m_nPoints; ++i)
    if (Near(ClientPoint(m_aOuter[i]), client) || Near(ClientPoint(m_aInner[i]), client))
      return true;
  return false;
}

// An unchanged option must return before the drawing, as xoring a visible element again would
// remove it.
void CStarTool::Switch(BOOL& option, BOOL value, Element e)
{
  if (option == value)
    return;
  // Shown or removed by drawing that element alone.
  if (m_bPlaced && m_bFigureShown)
    if (CDC* dc = RubberDC())
    {
      DrawElement(dc, e);
      PaintHost().ReleaseViewDC(m_pView, dc);
    }
  option = value;
  ShowPage();
}

// Keys handled here return and never reach the polygon's handler; Esc, space, E and F do. G has
// another meaning than in the polygon: it rebuilds the inner ring from the percentage, undoing
// single moves of inner points.
void CStarTool::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  switch (key)
  {
  case 'X':
    Discard();
    return;
  case '1': Switch(m_bInnerWall, TRUE, InnerWall); return;
  case '2': Switch(m_bInnerWall, FALSE, InnerWall); return;
  case '3': Switch(m_bOuterWall, TRUE, OuterWall); return;
  case '4': Switch(m_bOuterWall, FALSE, OuterWall); return;
  case '5': Switch(m_bInnerRadial, TRUE, InnerRadial); return;
  case '6': Switch(m_bInnerRadial, FALSE, InnerRadial); return;
  case '7': Switch(m_bOuterRadial, TRUE, OuterRadial); return;
  case '8': Switch(m_bOuterRadial, FALSE, OuterRadial); return;
  case '9': Switch(m_bInnerCircle, TRUE, InnerCircle); return;
  case '0': Switch(m_bInnerCircle, FALSE, InnerCircle); return;
  case 'A': Switch(m_bOuterCircle, TRUE, OuterCircle); return;
  case 'B': Switch(m_bOuterCircle, FALSE, OuterCircle); return;
  case 'I': Switch(m_bCorner, TRUE, Corner); return;
  case 'J': Switch(m_bCorner, FALSE, Corner); return;
  case 'G':
  {
    if (!m_bPlaced)
      return;
    HideAll();
    m_dRatio = m_nRatioPercent * 0.01;
    const double dx = static_cast<double>(m_aOuter[0].x - m_ptCenter.x),
                 dy = static_cast<double>(m_aOuter[0].y - m_ptCenter.y);
    // The radius loses its fraction, and phi points half a step past outer point 0. With 5 points,
    // 50 percent and outer point 0 at (60, 0) from the centre, inner point 0 lands at (24, 18).
    const double R = static_cast<int>(std::hypot(dx, dy)), phi = std::atan2(dy, dx) + Step() / 2;
    m_aInner[0] = {m_ptCenter.x + Round(std::cos(phi) * R * m_dRatio), m_ptCenter.y + Round(std::sin(phi) * R * m_dRatio)};
    for (int i = 1; i < m_nPoints; ++i)
      m_aInner[i] = RotatePoint(i * Step(), m_ptCenter, m_aInner[0]);
    // The feedback was hidden above and is not drawn here; OnViewDraw shows it when the view
    // repaints.
    PaintHost().InvalidateView(m_pView, nullptr, TRUE);
    PaintHost().UpdateView(m_pView);
    return;
  }
  case 'H': // the polygon's cross key; the star's cross is the page's alone
    return;
  default:
    break;
  }
  CPolygonTool::OnKeyDown(key, repeat, flags);
}

// The drag modes differ from the polygon's: 1 is an outer point, 2 an inner one and 3 the centre.
// RightDrag must use the same numbering, while the shared mouse handler only tests for nonzero.
void CStarTool::RightPress(UINT flags, POINT cursor)
{
  const POINT cc = ClientPoint(m_ptCenter);
  m_bAnchored = FALSE;
  if (Near(cc, cursor))
  {
    m_nDragMode = 3;
    m_ptGrab = Sub(cc, cursor);
    m_ptLastMouse = cc;
    m_bEditing = TRUE;
    return;
  }
  for (int k = 0; k < m_nPoints; ++k)
    for (int mode : {1, 2})
    {
      const POINT v = mode == 1 ? m_aOuter[k] : m_aInner[k];
      const POINT vc = ClientPoint(v);
      if (!Near(vc, cursor))
        continue;
      m_bEditing = TRUE;
      m_nDragMode = mode;
      m_nDragVertex = k;
      m_ptGrab = Sub(vc, cursor);
      if ((flags & kControl) && !m_bRotate)
      {
        m_ptAnchor = vc;
        m_dScaleX = static_cast<double>(v.x);
        m_dScaleY = static_cast<double>(v.y);
        m_bAnchored = TRUE;
      }
      return;
    }
}

// Accepts the held pair only while the inner point is nearer to the centre than the outer one;
// otherwise nothing changes. Distances 30 and 80 give a ratio of 0.375 and a percentage cut to 37.
// Only the dragged ring is rebuilt; the other keeps its points.
bool CStarTool::TakeRatio(int k, bool outer)
{
  const double dOuter = Distance(m_aOuter[k], m_ptCenter), dInner = Distance(m_aInner[k], m_ptCenter);
  if (!(dInner < dOuter) || dOuter <= 0)
    return false;
  m_dRatio = dInner / dOuter;
  m_nRatioPercent = static_cast<int>(m_dRatio * 100);
  ShowPage();
  RegenerateRing(outer ? m_aOuter : m_aInner, k);
  return true;
}

void CStarTool::RightDrag(UINT flags, POINT cursor)
{
  ShowFigure(false);
  ShowMarks(false);
  const POINT target = Add(cursor, m_ptGrab);
  const int k = m_nDragVertex;
  if (m_nDragMode == 3)
  {
    ShowCentre(false);
    const POINT d = Sub(target, m_ptLastMouse);
    for (int i = 0; i < m_nPoints; ++i)
    {
      m_aOuter[i] = Add(m_aOuter[i], d);
      m_aInner[i] = Add(m_aInner[i], d);
    }
    m_ptCenter = Add(m_ptCenter, d);
    m_ptLastMouse = target;
    ShowCentre(true);
  }
  else if (m_nDragMode == 1 || m_nDragMode == 2)
  {
    const bool outer = m_nDragMode == 1;
    POINT* ring = outer ? m_aOuter : m_aInner;
    // Ctrl is looked at on every step here, not just at the press: without it the point moves
    // alone, with it the whole ring follows.
    if (!(flags & kControl))
      ring[k] = ImagePoint(target);
    else
    {
      const POINT old = ring[k];
      const double oldX = m_dScaleX, oldY = m_dScaleY;
      if (m_bRotate)
        ring[k] = ImagePoint(target);
      else
      {
        // Ctrl pressed after the press: the anchor is taken at this first step.
        if (!m_bAnchored)
        {
          m_ptAnchor = target;
          m_dScaleX = static_cast<double>(ring[k].x);
          m_dScaleY = static_cast<double>(ring[k].y);
          m_bAnchored = TRUE;
        }
        ring[k] = ScaleHeld(target);
      }
      if (!TakeRatio(k, outer) && !m_bRotate)
      {
        // A refused scaling step is taken back with its fractions. The anchor stays at the refused
        // position, so the next step measures only its own move. With m_bRotate the point stays
        // where the cursor put it and only the ring is not rebuilt.
        ring[k] = old;
        m_dScaleX = oldX;
        m_dScaleY = oldY;
      }
    }
  }
  ShowFigure(true);
  ShowMarks(true);
}

void CStarTool::PaintFigure(CTiledImage& layer, int colour, int pen)
{
  const int n = m_nPoints;
  const auto line = [&](POINT a, POINT b) {
    g_paintContext.DrawThickLine(&layer, colour, static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                                 static_cast<int>(b.y), pen);
  };
  for (int i = 0; i < n; ++i)
  {
    if (m_bCorner)
    {
      line(m_aOuter[i], m_aInner[i]);
      line(m_aInner[i], m_aOuter[(i + 1) % n]);
    }
    if (m_bInnerWall)
      line(m_aInner[i], m_aInner[(i + 1) % n]);
    if (m_bOuterWall)
      line(m_aOuter[i], m_aOuter[(i + 1) % n]);
    if (m_bInnerRadial)
      line(m_ptCenter, m_aInner[i]);
    if (m_bOuterRadial)
      line(m_ptCenter, m_aOuter[i]);
  }
  for (const auto& [on, ring] : {std::pair{m_bInnerCircle, m_aInner}, std::pair{m_bOuterCircle, m_aOuter}})
  {
    if (!on)
      continue;
    // Rounding the diameter instead of the radius keeps odd sizes possible: a distance of 7.3
    // gives 15.
    const int diameter = Round(2 * Distance(ring[0], m_ptCenter));
    // The buffer grows with the diameter, and the fixed part leaves room even when the diameter is
    // 0.
    std::vector<SCANRUN> runs(static_cast<std::size_t>(diameter) * 4 + 64);
    CPathRaster raster;
    raster.CircleOutlineRuns(static_cast<int>(m_ptCenter.x), static_cast<int>(m_ptCenter.y), diameter, runs.data(),
                             static_cast<int>(runs.size()));
    for (int i = 0; i < raster.m_nOut; ++i)
    {
      const SCANRUN& r = runs[static_cast<std::size_t>(i)];
      // x2 is exclusive. Each outline pixel is stamped as a dot of the pen width, which gives the
      // circle its thickness.
      for (int x = r.x1; x < r.x2; ++x)
        g_paintContext.DrawDot(&layer, colour, x, r.y, pen);
    }
  }
}
