/*
 * Lets the user shape an ellipse on screen in XOR and paints it into a layer on request.
 * OnSetCursor does the hit test and leaves the result in m_nHandle; OnLButtonDown captures the
 * mouse for a valid handle, and Drag uses it to choose what changes. Drawing is a toggle:
 * ToggleAll erases the figure by drawing it a second time, so it has to run before the geometry
 * changes, and m_bShown records whether the figure is on screen. Commit works from the centre,
 * axes and angle, not from the screen figure.
 */
#include "tools/shapes/EllipseTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "platform/core/TimedProgress.h"
#include "tools/common/ShapeMarks.h"
#include "tools/shapes/StatusText.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kXor = 7;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kLightGrey = 0xC0C0C0;
constexpr int kEsc = 27;
constexpr UINT kShiftFlag = 0x0004;
constexpr int kMinAxis = 2;

int Round(double v)
{
  return static_cast<int>(v + 0.5); // toward zero after adding a half
}

// Turns the integer offset of p from c by angle, rounding each coordinate.
POINT Turn(POINT c, POINT p, double angle)
{
  const double dx = static_cast<double>(p.x - c.x), dy = static_cast<double>(p.y - c.y);
  const double cs = std::cos(angle), sn = std::sin(angle);
  return {Round(static_cast<double>(c.x) + dx * cs - dy * sn), Round(static_cast<double>(c.y) + dx * sn + dy * cs)};
}

// Even-odd test: each edge crossed by a ray running from p towards larger x flips the result, so
// an odd number of crossings means inside.
bool InsidePolygon(const POINT* pts, int n, POINT p)
{
  bool in = false;
  for (int i = 0, j = n - 1; i < n; j = i++)
  {
    const double xi = static_cast<double>(pts[i].x), yi = static_cast<double>(pts[i].y);
    const double xj = static_cast<double>(pts[j].x), yj = static_cast<double>(pts[j].y);
    const double px = static_cast<double>(p.x), py = static_cast<double>(p.y);
    // The first condition holds only when the edge's ends lie on different sides of p.y. It skips
    // horizontal edges and so also keeps yj - yi from being zero in the division.
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
      in = !in;
  }
  return in;
}
} // namespace

void EllipseHandles(POINT c, int w, int h, double angle, POINT out[10])
{
  const double a = w / 2.0, b = h / 2.0;
  const double cx = static_cast<double>(c.x), cy = static_cast<double>(c.y);
  // The sides are rounded before the turn. With c.x = 10 and w = 5 they come to 13 and 8, which
  // are 5 apart.
  const int xp = Round(cx + a), xm = Round(cx - a), ym = Round(cy - b), yp = Round(cy + b);
  const int x0 = static_cast<int>(c.x), y0 = static_cast<int>(c.y);
  // The order matters to Drag: after the shift by one in out, odd numbers 1 to 7 are the middles
  // of the sides and even numbers 2 to 8 are the corners.
  const POINT box[9] = {{xp, y0}, {xp, ym}, {x0, ym}, {xm, ym}, {xm, y0}, {xm, yp}, {x0, yp}, {xp, yp}, {xp, y0}};
  out[0] = c;
  for (int i = 0; i < 9; ++i)
    out[i + 1] = Turn(c, box[i], angle);
}

std::vector<DPOINT> EllipseCommitPoints(POINT c, int w, int h, double angle)
{
  // Both axes must be below a limit for the smaller count, so 40 x 100 gets 18 points and 40 x 200
  // gets 36.
  const int n = (w < 50 && h < 50) ? 8 : (w < 150 && h < 150) ? 18 : 36;
  const double a = w / 2.0, b = h / 2.0, cs = std::cos(angle), sn = std::sin(angle);
  std::vector<DPOINT> pts(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
  {
    const double t = i * 2 * kPi / n, dx = a * std::cos(t), dy = b * std::sin(t);
    pts[static_cast<std::size_t>(i)] = {static_cast<double>(c.x) + dx * cs - dy * sn,
                                        static_cast<double>(c.y) + dx * sn + dy * cs};
  }
  return pts;
}

double NextEllipseAngle(double angle)
{
  if (angle < 0)
    angle += 2 * kPi;
  // The floor plus one moves on even from an exact multiple: 100 degrees gives 135, and 180 gives
  // 225, which the loop below turns into -135.
  angle = (std::floor(angle * 4 / kPi) + 1) * kPi / 4;
  // The small tolerance lets a result of pi stay pi instead of flipping to -pi through rounding.
  while (angle > kPi + 1e-9)
    angle -= 2 * kPi;
  while (angle < -kPi - 1e-9)
    angle += 2 * kPi;
  return angle;
}

double SnapEllipseAngle(double angle)
{
  // fmod keeps the sign of its argument, so a negative remainder is moved up by a full turn before
  // the division into eighths.
  double phi = std::fmod(angle, 2 * kPi);
  if (phi < 0)
    phi += 2 * kPi;
  int k = static_cast<int>(phi * 4 / kPi);
  // A rest of more than 22.5 degrees goes to the next multiple: 100 degrees gives 90 and 120 gives
  // 135. From 350 degrees k becomes 8, so the result can be a full turn rather than 0.
  if (phi - k * kPi / 4 > kPi / 8)
    ++k;
  return k * kPi / 4;
}

CEllipseTool::CEllipseTool()
{
  CPaintHost& host = PaintHost();
  RECT rc = {0, 0, 0, 0};
  host.GetViewClientRect(m_pView, &rc);
  // The ellipse starts in the middle of the view's client area, converted to layer pixels.
  m_ptCenter = ImagePoint({(rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2});
  g_paintContext.EnablePenBar(TRUE, FALSE);
  AttachPage(MakeToolPage(ELLIPSE_PAGE, *this));
  host.InvalidateView(m_pView, nullptr, TRUE);
}

CEllipseTool::~CEllipseTool()
{
  WriteProfileInt("Ellipse", "nHeight", m_nEllipseHeight);
  WriteProfileInt("Ellipse", "nWidth", m_nEllipseWidth);
  // A figure still on screen is drawn once more to erase it, provided the view's window still
  // exists.
  if (m_bShown && m_pView && PaintHost().IsViewWindow(m_pView))
    ToggleAll();
}

CTiledImage* CEllipseTool::Layer() const
{
  return g_paintContext.GetActiveImage(m_pView);
}

POINT CEllipseTool::ImagePoint(POINT client) const
{
  return ViewClientToLayer(m_pView, client);
}

void CEllipseTool::ShowPage()
{
  if (auto* link = dynamic_cast<CEllipsePageLink*>(GetPage()))
    link->ShowSettings();
}

// --- Feedback ----------------------------------------------------------------------

void CEllipseTool::ComputeHandles()
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = Layer();
  POINT image[10];
  EllipseHandles(m_ptCenter, m_nEllipseWidth, m_nEllipseHeight, m_dAngle, image);
  for (int i = 0; i < 10; ++i)
    host.ViewImageToClient(m_pView, layer, &image[i], &m_aHandles[i]);
  // The arm is lengthened after the conversion to client pixels, so its 40 pixels don't depend on
  // the zoom. At angle 0 it points right, at 90 degrees down.
  m_aHandles[9].x += Round(40 * std::cos(m_dAngle));
  m_aHandles[9].y += Round(40 * std::sin(m_dAngle));
}

void CEllipseTool::DrawHandles()
{
  CPaintHost& host = PaintHost();
  // The handles are computed even when the frame is hidden, because DrawCentreCross and Drag read
  // the centre from m_aHandles[0].
  ComputeHandles();
  host.SetStatusText(EllipseStatusText(StatusUnitOf(Layer()), m_dAngle, m_nEllipseWidth, m_nEllipseHeight).c_str());
  if (!m_bShowFrame)
    return;
  CDC* dc = host.GetViewDC(m_pView, kXor, 0);
  if (!dc)
    return;
  host.SelectDCPen(dc, DC_PEN_DOT, 1, 0);
  const POINT* h = m_aHandles;
  // The path runs from the arm's end to handle 1, then round the four corners and back to 1. It
  // covers no stretch twice, since a second XOR pass would erase it.
  static constexpr int kFrame[] = {9, 1, 2, 4, 6, 8, 1};
  g_paintContext.MoveTo(static_cast<int>(h[9].x), static_cast<int>(h[9].y), dc);
  for (int i = 1; i < 7; ++i)
    g_paintContext.LineTo(static_cast<int>(h[kFrame[i]].x), static_cast<int>(h[kFrame[i]].y), dc);
  host.SelectDCPen(dc, DC_PEN_SOLID, 1, 0);
  host.SelectDCBrush(dc, kLightGrey);
  for (int i = 1; i <= 9; ++i)
    DrawHandleCircle(dc, static_cast<int>(h[i].x), static_cast<int>(h[i].y), 4);
  host.ReleaseViewDC(m_pView, dc);
}

void CEllipseTool::DrawOutline()
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = Layer();
  const double a = m_nEllipseWidth / 2.0, b = m_nEllipseHeight / 2.0;
  const double cs = std::cos(m_dAngle), sn = std::sin(m_dAngle);
  const double cx = static_cast<double>(m_ptCenter.x), cy = static_cast<double>(m_ptCenter.y);
  POINT pts[36];
  for (int i = 0; i < 36; ++i)
  {
    const double t = i * kPi / 18, dx = a * std::cos(t), dy = b * std::sin(t);
    const POINT image = {Round(cx + dx * cs - dy * sn), Round(cy + dx * sn + dy * cs)};
    // The points are converted before the curve is rasterized, so the curve is made in client
    // pixels at the view's own scale.
    host.ViewImageToClient(m_pView, layer, &image, &pts[i]);
  }
  int n = 36;
  std::vector<POINT> curve(65536);
  CPathRaster raster;
  // A failed or empty result leaves the outline undrawn, and curve[0] is not read.
  if (raster.RasterizeThroughPoints(pts, &n, TRUE, curve.data(), static_cast<int>(curve.size())) != 0 ||
      raster.m_nOut <= 0)
    return;
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return;
  const int count = raster.m_nOut;
  g_paintContext.MoveTo(static_cast<int>(curve[0].x), static_cast<int>(curve[0].y), dc);
  // Joining every fourth point saves line calls. The last point needs its own call, as count - 1
  // may not be a multiple of 4: with 10 points the lines go to 4, 8 and then 9.
  for (int i = 4; i < count; i += 4)
    g_paintContext.LineTo(static_cast<int>(curve[static_cast<std::size_t>(i)].x),
                          static_cast<int>(curve[static_cast<std::size_t>(i)].y), dc);
  g_paintContext.LineTo(static_cast<int>(curve[static_cast<std::size_t>(count - 1)].x),
                        static_cast<int>(curve[static_cast<std::size_t>(count - 1)].y), dc);
  host.ReleaseViewDC(m_pView, dc);
}

void CEllipseTool::DrawCentreCross()
{
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, kXor, kGreen);
  if (!dc)
    return;
  DrawCrossMarker(dc, static_cast<int>(m_aHandles[0].x), static_cast<int>(m_aHandles[0].y));
  host.ReleaseViewDC(m_pView, dc);
}

void CEllipseTool::ToggleAll()
{
  // Without a layer nothing is drawn, so m_bShown must stay as it is.
  if (!Layer())
    return;
  // DrawHandles has to come first: it fills m_aHandles, from which DrawCentreCross takes its
  // position.
  DrawHandles();
  DrawOutline();
  DrawCentreCross();
  m_bShown = !m_bShown;
}

// The view being drawn becomes the tool's view. Mode 2 just asks for a redraw, mode 0 marks the
// figure as gone without touching the screen, and other modes put it back.
void CEllipseTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  m_pView = view;
  CPaintHost& host = PaintHost();
  if (mode == 2)
  {
    host.InvalidateView(view, nullptr, FALSE);
    return;
  }
  if (mode == 0)
  {
    m_bShown = FALSE; // the view composes its layers over it
    return;
  }
  // Toggling a figure that is already shown would erase it. During a drag the view has the
  // capture, and Drag does the drawing itself.
  if (!m_bShown && !host.HasViewCapture(view))
    ToggleAll();
}

// --- Mouse and keys ------------------------------------------------------------------

BOOL CEllipseTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  if (!Layer())
  {
    host.SetStandardCursor(IDC_ARROW);
    return TRUE;
  }
  // The positions are computed afresh, so the hit test fits the current view even if it has
  // changed since the last drawing.
  ComputeHandles();
  const POINT p = host.GetViewCursorPos(m_pView);
  // A handle counts as hit inside an 8 x 8 pixel square: with the pointer at x = 100, handles from
  // 96 to 103 match.
  const auto hit = [&](POINT h) { return h.x >= p.x - 4 && h.x < p.x + 4 && h.y >= p.y - 4 && h.y < p.y + 4; };
  // The handles are tested before the interior because they lie on its edge. Where they overlap on
  // a small ellipse, the lowest number wins.
  for (int i = 1; i <= 8; ++i)
    if (hit(m_aHandles[i]))
    {
      m_nHandle = i;
      double deg = std::atan2(static_cast<double>(m_aHandles[i].y - m_aHandles[0].y),
                              static_cast<double>(m_aHandles[i].x - m_aHandles[0].x)) * 180 / kPi;
      if (deg < 0)
        deg += 360;
      // Adding 22.5 centres each 45-degree sector on its direction, and opposite directions share
      // a cursor, hence the modulo 4. A handle at 50 degrees, to the lower right, gives e = 1 and
      // the NWSE cursor.
      const int e = static_cast<int>((deg + 22.5) / 45);
      static constexpr int kCursors[4] = {IDC_SIZEWE, IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW};
      host.SetStandardCursor(kCursors[e % 4]);
      return TRUE;
    }
  if (hit(m_aHandles[9]))
  {
    m_nHandle = 9;
    host.SetResourceCursor(ELLIPSE_CURSOR_ROTATE);
  }
  else if (InsidePolygon(m_aHandles + 1, 8, p))
  {
    m_nHandle = 0;
    host.SetResourceCursor(ELLIPSE_CURSOR_MOVE);
  }
  else
  {
    m_nHandle = -1;
    host.SetResourceCursor(ELLIPSE_CURSOR_OUTSIDE);
  }
  return TRUE;
}

void CEllipseTool::OnLButtonDown(UINT, int x, int y)
{
  if (!Layer())
    return;
  // A press outside the handles and the ellipse takes no capture, so OnMouseMove ignores the moves
  // that follow.
  if (m_nHandle < 0 || m_nHandle > 9)
  {
    m_nHandle = -1;
    return;
  }
  CPaintHost& host = PaintHost();
  m_ptLastMouse = {x, y};
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  host.SetViewCapture(m_pView);
}

void CEllipseTool::OnMouseMove(UINT flags, int x, int y)
{
  if (!Layer() || !PaintHost().HasViewCapture(m_pView))
    return;
  Drag(flags, {x, y});
}

void CEllipseTool::Drag(UINT flags, POINT cursor)
{
  // The old figure must be erased while the fields still hold the values it was drawn with;
  // otherwise the second XOR pass would miss it and leave traces.
  if (m_bShown)
    ToggleAll();
  const POINT P = ImagePoint(cursor), C = ImagePoint(m_aHandles[0]);
  const double dx = static_cast<double>(P.x - C.x), dy = static_cast<double>(P.y - C.y);
  const double d = std::hypot(dx, dy);
  int& w = m_nEllipseWidth;
  int& h = m_nEllipseHeight;
  switch (m_nHandle)
  {
  case 0:
  {
    // Both positions are converted before subtracting, so the centre moves by layer pixels and not
    // by client pixels.
    const POINT last = ImagePoint(m_ptLastMouse);
    m_ptCenter.x += P.x - last.x;
    m_ptCenter.y += P.y - last.y;
    break;
  }
  case 1:
  case 5:
    // The distance to the centre is half the axis: a pointer 60 pixels away gives a width of 120.
    // The direction doesn't count, so this works at any rotation.
    w = std::max(kMinAxis, Round(2 * d));
    h = std::max(kMinAxis, h);
    if (m_bCircle)
      h = w;
    break;
  case 3:
  case 7:
    h = std::max(kMinAxis, Round(2 * d));
    w = std::max(kMinAxis, w);
    if (m_bCircle)
      w = h;
    break;
  case 2:
  case 4:
  case 6:
  case 8:
  {
    // Subtracting the ellipse's own angle gives the pointer's direction relative to its axes;
    // cosine and sine then yield the half width and half height.
    const double alpha = std::atan2(dy, dx) - m_dAngle;
    // The ratio must be taken before w and h are overwritten below.
    const double ratio = static_cast<double>(w) / h;
    w = std::max(kMinAxis, Round(2 * std::fabs(d * std::cos(alpha))));
    h = std::max(kMinAxis, Round(2 * std::fabs(d * std::sin(alpha))));
    if (m_bCircle)
      w = h = std::max(w, h);
    // The proportions from before the move are kept. The shorter axis leads and the longer one
    // follows: 200 x 100 with a new height of 150 becomes 300 x 150. The scaled axis can't fall
    // below the leading one, so kMinAxis still holds.
    if (ratio > 1)
      w = Round(h * ratio);
    else
      h = Round(w / ratio);
    break;
  }
  case 9:
    m_dAngle = std::atan2(dy, dx);
    if (flags & kShiftFlag)
      m_dAngle = SnapEllipseAngle(m_dAngle);
    break;
  default:
    break;
  }
  m_ptLastMouse = cursor;
  ToggleAll();
}

void CEllipseTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  // The capture is released before the redraw is requested, because OnViewDraw doesn't draw the
  // figure while the view has the capture.
  host.ReleaseViewCapture(m_pView);
  host.SetViewWaitCursorFlag(m_pView, TRUE);
  host.InvalidateView(m_pView, nullptr, TRUE);
}

void CEllipseTool::OnKeyDown(UINT key, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  switch (key)
  {
  case ' ':
    Commit();
    break;
  case 'O':
  case '0':
    // The flag changes before ShowPage, which makes the page show the new state. Switching on
    // takes the larger axis, so 80 x 120 becomes 120 x 120; switching off leaves the axes equal.
    m_bCircle = !m_bCircle;
    ShowPage();
    if (m_bCircle)
      m_nEllipseWidth = m_nEllipseHeight = std::max(m_nEllipseWidth, m_nEllipseHeight);
    // The view is redrawn instead of toggling the figure, since the values the old figure was
    // drawn with are already overwritten.
    host.InvalidateView(m_pView, nullptr, TRUE);
    break;
  case 'D':
    m_bShowFrame = !m_bShowFrame;
    host.InvalidateView(m_pView, nullptr, TRUE);
    break;
  case 'R':
    m_dAngle = NextEllipseAngle(m_dAngle);
    host.InvalidateView(m_pView, nullptr, TRUE);
    break;
  default:
    break;
  }
}

// --- Commit ------------------------------------------------------------------------

void CEllipseTool::Commit()
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  const CAppState& app = AppState();
  // A 24-bit layer is painted with the colour itself, other depths with a palette index.
  const int colour = layer->m_nBits == 24 ? static_cast<int>(app.m_crForeColor) : app.m_nForeIndex;
  const int p = app.m_nPenWidth;
  const int cx = static_cast<int>(m_ptCenter.x), cy = static_cast<int>(m_ptCenter.y);
  // The saved area also holds the cross's 13 x 13 box when it is painted.
  const auto withCross = [&](RECT r) {
    // The right and bottom edges are exclusive, so cx + 7 takes in the cross's last pixel at cx +
    // 6.
    if (m_bCross)
      r = {std::min<LONG>(r.left, cx - 6), std::min<LONG>(r.top, cy - 6), std::max<LONG>(r.right, cx + 7),
           std::max<LONG>(r.bottom, cy + 7)};
    return r;
  };
  const auto cross = [&] {
    if (!m_bCross)
      return;
    g_paintContext.DrawThickLine(layer, colour, cx - 6, cy, cx + 6, cy, 1);
    g_paintContext.DrawThickLine(layer, colour, cx, cy - 6, cx, cy + 6, 1);
  };
  CUndoManager& undo = AppState().m_undo;
  CPathRaster raster;
  layer->m_bModified = TRUE;
  // Equal axes make a circle, for which the angle has no effect and is not used.
  if (m_nEllipseWidth == m_nEllipseHeight)
  {
    std::vector<SCANRUN> runs(static_cast<std::size_t>(m_nEllipseWidth) * 4 + 64);
    raster.CircleOutlineRuns(cx, cy, m_nEllipseWidth, runs.data(), static_cast<int>(runs.size()));
    const int n = raster.m_nOut;
    // Starting from the centre pixel keeps the box valid even when there are no runs.
    RECT box = {cx, cy, cx + 1, cy + 1};
    for (int i = 0; i < n; ++i)
    {
      const SCANRUN& r = runs[static_cast<std::size_t>(i)];
      box = {std::min<LONG>(box.left, r.x1), std::min<LONG>(box.top, r.y), std::max<LONG>(box.right, r.x2),
             std::max<LONG>(box.bottom, r.y + 1)};
    }
    // The dots reach beyond the runs by about half the pen, so the saved box grows with it: a pen
    // of 7 gives a margin of 4.
    const int g = p / 2 + 1;
    box = withCross({box.left - g, box.top - g, box.right + g, box.bottom + g});
    undo.BeginStep(FALSE);
    // SaveRect must come before the first painted pixel, as undo needs the old contents. Here
    // nothing is painted unless it returns 0.
    if (undo.SaveRect(box) == 0)
    {
      CTimedProgressCtrl progress(n, nullptr);
      for (int i = 0; i < n; ++i)
      {
        const SCANRUN& r = runs[static_cast<std::size_t>(i)];
        for (int x = r.x1; x < r.x2; ++x)
          g_paintContext.DrawDot(layer, colour, x, r.y, p);
        // Esc ends the outline early. What is already painted stays, the cross is still added, and
        // the step is closed as usual.
        if (progress.Step(i + 1) == kEsc)
          break;
      }
      cross();
    }
    undo.EndStep();
  }
  else
  {
    std::vector<DPOINT> pts = EllipseCommitPoints(m_ptCenter, m_nEllipseWidth, m_nEllipseHeight, m_dAngle);
    int n = static_cast<int>(pts.size());
    const int pen = std::max(1, p);
    // Pens wider than 14 are filled as spans of the whole stroke; narrower ones stamp a dot at
    // each curve pixel.
    if (pen > 14)
    {
      std::vector<SCANRUN> spans(1 << 18);
      raster.RasterizeThickOpenCurve(pts.data(), n, pen, TRUE, spans.data(), static_cast<int>(spans.size()));
      const int count = raster.m_nOut;
      RECT box = {cx, cy, cx + 1, cy + 1};
      for (int i = 0; i < count; ++i)
      {
        const SCANRUN& r = spans[static_cast<std::size_t>(i)];
        // The ends of a span may come in either order, so both the box and the fill below sort
        // them.
        box = {std::min<LONG>(box.left, std::min(r.x1, r.x2)), std::min<LONG>(box.top, r.y),
               std::max<LONG>(box.right, std::max(r.x1, r.x2)), std::max<LONG>(box.bottom, r.y + 1)};
      }
      undo.BeginStep(FALSE);
      undo.SaveRect(withCross({box.left - 3, box.top - 3, box.right + 3, box.bottom + 3}));
      undo.EndStep();
      for (int i = 0; i < count; ++i)
      {
        const SCANRUN& r = spans[static_cast<std::size_t>(i)];
        g_paintContext.FillSpan(layer, colour, std::min(r.x1, r.x2), r.y, std::abs(r.x2 - r.x1));
      }
    }
    else
    {
      std::vector<POINT> pixels(1 << 18);
      raster.RasterizeThroughPointsF(pts.data(), &n, TRUE, pixels.data(), static_cast<int>(pixels.size()));
      const int count = raster.m_nOut;
      RECT box = {cx, cy, cx + 1, cy + 1};
      for (int i = 0; i < count; ++i)
      {
        const POINT& q = pixels[static_cast<std::size_t>(i)];
        box = {std::min(box.left, q.x), std::min(box.top, q.y), std::max(box.right, q.x + 1),
               std::max(box.bottom, q.y + 1)};
      }
      // The margin is at least 5 pixels and otherwise the pen plus 2: a pen of 1 gives 5, a pen of
      // 10 gives 12.
      const int g = std::max(pen + 2, 5);
      undo.BeginStep(FALSE);
      undo.SaveRect(withCross({box.left - g, box.top - g, box.right + g, box.bottom + g}));
      undo.EndStep();
      for (int i = 0; i < count; ++i)
        g_paintContext.DrawDotAt(layer, colour, static_cast<int>(pixels[static_cast<std::size_t>(i)].x),
                                 static_cast<int>(pixels[static_cast<std::size_t>(i)].y), pen);
    }
    cross();
  }
  host.InvalidateView(m_pView, nullptr, TRUE);
}
