/*
 * Lets the user edit a curve by dragging, adding and removing control points, and turns it into a
 * table of values. The control points in whole percent are the master copy; pixel positions and
 * the traced table are derived from them by Redraw, using scales that SetClientSize must have set.
 * A mouse action changes the pixels, converts them back to percent and redraws, so points snap to
 * whole percents. The control part translates Qt events into these model calls and repaints after
 * a change. Point y counts down from the top, while table values count up from the bottom.
 */
#include "platform/gui/CurveCtrl.h"

#include "platform/core/StringTable.h"
#include "platform/gui/Frame.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinInput.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// Rounds halves up, 2.5 to 3. Meant for values from zero up, because the cast cuts towards zero.
int Round(double v)
{
  return static_cast<int>(v + 0.5);
}

bool Same(const POINT& a, const POINT& b)
{
  return a.x == b.x && a.y == b.y;
}

} // namespace

// --- CCurveModel --------------------------------------------------------------------------------

int CCurveModel::Trace(int nPoints, POINT* points, int nMax, POINT* out) const
{
  // Without a tracer the result is -1, which callers treat like any failed trace, namely a count
  // below 1.
  return m_pfnTrace ? m_pfnTrace(nPoints, points, nMax, out) : -1;
}

// Null points clear the curve, and points beyond the maximum are dropped. Pixels and table stay as
// they were until the next Redraw.
void CCurveModel::SetPoints(const POINT* points, int n)
{
  m_nPoints = points ? std::clamp(n, 0, kCurveMaxPoints) : 0;
  std::copy(points, points + m_nPoints, m_ptPercent);
}

// Either pointer may be null. The points buffer needs room for the current count, which can be as
// high as kCurveMaxPoints.
int CCurveModel::GetPoints(POINT* points, int* n) const
{
  if (n)
    *n = m_nPoints;
  if (points)
    std::copy(m_ptPercent, m_ptPercent + m_nPoints, points);
  return 0;
}

void CCurveModel::SetClientSize(int cw, int ch)
{
  // Takes off one frame pixel on each side. A 202 by 102 control gives 200 by 100 and scales 2.0
  // and 1.0; mirrored, the height is 50 and its scale 0.5.
  m_nInnerW = std::max(cw - 2, 0);
  m_nInnerH = std::max(ch - 2, 0);
  if (m_bMirrored)
    m_nInnerH /= 2;
  m_dScaleX = m_nInnerW * 0.01;
  m_dScaleY = m_nInnerH * 0.01;
}

void CCurveModel::PercentToPixels()
{
  for (int i = 0; i < m_nPoints; ++i)
    m_ptPixels[i] = {Round(m_ptPercent[i].x * m_dScaleX), Round(m_ptPercent[i].y * m_dScaleY)};
}

// Loses precision: at scale 2.0 pixel 33 becomes 17 percent, which Redraw puts at pixel 34.
void CCurveModel::PixelsToPercent()
{
  // Before the first layout there are no scales to divide by.
  if (m_dScaleX <= 0.0 || m_dScaleY <= 0.0)
    return;
  for (int i = 0; i < m_nPoints; ++i)
    m_ptPercent[i] = {Round(m_ptPixels[i].x / m_dScaleX), Round(m_ptPixels[i].y / m_dScaleY)};
}

void CCurveModel::Redraw()
{
  PercentToPixels();
  // The tracer drops repeated points in place; it gets a copy so the owner's
  // points keep their count and order.
  POINT pts[16];
  std::copy(m_ptPercent, m_ptPercent + m_nPoints, pts);
  POINT traced[kCurveTraceMax];
  const int n = Trace(m_nPoints, pts, kCurveTraceMax, traced);
  if (n < 1)
    return; // a failed trace keeps the previous curve
  std::copy(traced, traced + n, m_ptTraced);
  // Turns downward y into a value: a point at y 100 has the value 0.
  for (int i = 0; i < n; ++i)
    m_ptTraced[i].y = 100 - m_ptTraced[i].y;
  // Short curves are extended flat so the table reaches index 100.
  for (int i = n; i <= 100; ++i)
    m_ptTraced[i] = {m_ptTraced[i - 1].x + 1, m_ptTraced[i - 1].y};
  // Counts the traced entries without the flat extension, so GetValueAt does not search the added
  // ones.
  m_nTraced = n;
}

// Positions are limited to 0 to 99, so 100 reads as 99. Left and right of the trace the end values
// hold, and an x skipped inside it gives 0.
int CCurveModel::GetValueAt(int x) const
{
  if (m_nTraced < 1)
    return 0;
  x = std::clamp(x, 0, 99);
  if (x < m_ptTraced[0].x)
    return m_ptTraced[0].y;
  for (int i = 0; i < m_nTraced; ++i)
    if (m_ptTraced[i].x == x)
      return m_ptTraced[i].y;
  if (x > m_ptTraced[m_nTraced - 1].x)
    return m_ptTraced[m_nTraced - 1].y;
  return 0;
}

// Traces the pixel points, not the percent ones, so they must be up to date. Results are shifted
// by 1 for the frame, and flat ends reach both edges. The mirror list is emptied in any case and
// filled in mirrored mode.
std::vector<POINT> CCurveModel::CurvePolyline(std::vector<POINT>* mirror) const
{
  std::vector<POINT> line;
  if (mirror)
    mirror->clear();
  const int n = m_nPoints;
  if (n < 1)
    return line;
  // The slot after the last point holds a copy of it, so the walk can always
  // look one control point ahead.
  POINT cp[17];
  std::copy(m_ptPixels, m_ptPixels + n, cp);
  cp[n] = cp[n - 1];
  POINT pts[16];
  std::copy(cp, cp + n, pts);
  std::vector<POINT> traced(kCurveTraceMax);
  const int m = Trace(n, pts, kCurveTraceMax, traced.data());
  if (m < 1)
    return line;
  line.push_back({1, traced[0].y + 1});
  int seg = 0;
  for (int i = 0; i < m && seg < n - 1; ++i)
  {
    POINT t = traced[static_cast<std::size_t>(i)];
    // Reaching the next control point moves on to the next segment; the loop ends at the last one.
    if (Same(t, cp[seg + 1]))
      ++seg;
    const int lo = std::min(cp[seg].x, cp[seg + 1].x);
    const int hi = std::max(cp[seg].x, cp[seg + 1].x);
    // Keeps an overshooting trace within the x range of its two control points.
    t.x = std::clamp(t.x, lo, hi);
    t.y = std::max(t.y, 0);
    if (!m_bMirrored)
      t.y = std::min(t.y, m_nInnerH - 1);
    line.push_back({t.x + 1, t.y + 1});
  }
  line.push_back({m_nInnerW + 1, traced[static_cast<std::size_t>(m - 1)].y + 1});
  if (mirror && m_bMirrored)
    for (const POINT& p : line)
      mirror->push_back({p.x, 2 * m_nInnerH - (p.y - 1) + 1});
  return line;
}

// Compares x alone, and a tie goes to the lower index. Callers make sure there is at least one
// point.
int CCurveModel::NearestPoint(int x) const
{
  int best = 0;
  for (int i = 1; i < m_nPoints; ++i)
    if (std::abs(x - m_ptPixels[i].x) < std::abs(x - m_ptPixels[best].x))
      best = i;
  return best;
}

BOOL CCurveModel::MouseDown(POINT pt, BOOL bShift)
{
  m_bCapture = TRUE;
  // -1 means no point is chosen yet; the MouseMove that follows picks or inserts one.
  m_nDragged = -1;
  return MouseMove(pt, bShift);
}

// Adds a point in the gap that strictly contains x and makes it the dragged one. If no gap does,
// the first point is dragged instead. The caller has checked that there is room for one more.
void CCurveModel::InsertAt(POINT pt)
{
  Redraw();
  const int x = pt.x - 1;
  for (int j = 1; j < m_nPoints; ++j)
  {
    if (m_ptPixels[j - 1].x < x && x < m_ptPixels[j].x)
    {
      // Copies from the back because the ranges overlap.
      std::copy_backward(m_ptPixels + j, m_ptPixels + m_nPoints, m_ptPixels + m_nPoints + 1);
      m_ptPixels[j] = {x, pt.y - 1};
      ++m_nPoints;
      PixelsToPercent();
      Redraw();
      m_nDragged = j;
      return;
    }
  }
  m_nDragged = 0;
}

// Refuses a move that would reach or pass a neighbour in x; y then stays unchanged too.
BOOL CCurveModel::MoveDragged(int x, int y)
{
  const int i = m_nDragged;
  const int last = m_nPoints - 1;
  bool inOrder = true;
  if (i > 0 && x <= m_ptPixels[i - 1].x)
    inOrder = false;
  if (i < last && x >= m_ptPixels[i + 1].x)
    inOrder = false;
  if (!inOrder)
    return FALSE;
  m_ptPixels[i] = {x, y};
  return TRUE;
}

BOOL CCurveModel::MouseMove(POINT pt, BOOL bShift)
{
  if (!m_bCapture || m_nPoints < 1 || m_nInnerW < 1 || m_nInnerH < 1)
    return FALSE;
  if (bShift && m_nDragged == -1 && m_nPoints < kCurveMaxPoints)
    InsertAt(pt);
  const int w = m_nInnerW;
  // The inner area less the frame; in mirrored mode the points stay in the
  // upper half, whose bottom line is the value 0, as a right click sets it.
  const int cw = w + 2;
  const int ch = m_bMirrored ? 2 * m_nInnerH + 2 : m_nInnerH + 2;
  // With an inner width of 200, a mouse at 350 is limited to 200 and gives x 199.
  int x = std::clamp(pt.x, 1, cw - 2) - 1;
  int y = std::clamp(pt.y, 1, ch - 2) - 1;
  if (m_bMirrored)
    y = std::min(y, m_nInnerH);
  Redraw();
  if (m_nDragged == -1)
  {
    // With points in x order, the nearest one can jump to the mouse without passing a neighbour,
    // so no order check is needed.
    m_nDragged = NearestPoint(x);
    m_ptPixels[m_nDragged] = {x, y};
  }
  else
    MoveDragged(x, y);
  if (m_bMirrored)
  {
    // Mirrored curves keep their ends at the left and right edges, so these points move only up
    // and down.
    m_ptPixels[0].x = 0;
    if (m_nPoints > 1)
      m_ptPixels[m_nPoints - 1].x = w - 1;
  }
  PixelsToPercent();
  Redraw();
  return TRUE;
}

BOOL CCurveModel::MouseUp(POINT pt, BOOL bShift, BOOL bCtrl)
{
  if (!m_bCapture)
    return FALSE;
  BOOL changed = MouseMove(pt, bShift);
  // Ctrl removes the dragged point, except the first one or when just two are left. The new last
  // point moves to x 100: with points at 0, 40 and 100, removing the third turns 40 into 100.
  if (bCtrl && m_nDragged > 0 && m_nPoints > 2)
  {
    std::copy(m_ptPercent + m_nDragged + 1, m_ptPercent + m_nPoints, m_ptPercent + m_nDragged);
    m_ptPercent[0].x = 0;
    --m_nPoints;
    m_ptPercent[m_nPoints - 1].x = 100;
    m_nDragged = -1;
    Redraw();
    changed = TRUE;
  }
  m_bCapture = FALSE;
  return changed;
}

// Sets the nearest point to the value 0, its y being the bottom line. Needs no capture.
BOOL CCurveModel::RightDown(POINT pt)
{
  if (m_nPoints < 1 || m_nInnerH < 1)
    return FALSE;
  PercentToPixels();
  const int i = NearestPoint(pt.x - 1);
  m_ptPixels[i].y = m_nInnerH;
  PixelsToPercent();
  Redraw();
  return TRUE;
}

// --- CCurveCtrl ---------------------------------------------------------------------------------

CCurveCtrl::CCurveCtrl(CurveTracer trace, QWidget* parent) : QWidget(parent), CWnd(this), CCurveModel(trace)
{
  // Moves must arrive without a pressed button too, for the owner's position display and the hint.
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
}

BOOL CCurveCtrl::Create(const QRect& rect, QWidget* parent, UINT nID)
{
  return CreateChildControl(rect, parent, nID);
}

void CCurveCtrl::OnPaint()
{
  SetClientSize(width(), height());
  DrawCurve();
}

void CCurveCtrl::DrawCurve()
{
  Redraw();
  update();
}

// Draws from the model's current pixels, so SetClientSize and Redraw come first, as in paintEvent.
QImage CCurveCtrl::Render() const
{
  QImage image(size(), QImage::Format_RGB32);
  QColor ground = palette().color(QPalette::Window);
  // A white page would hide the frame of the curve field.
  if ((ground.rgb() & 0xFFFFFF) == 0xFFFFFF)
    ground = QColor(192, 192, 192);
  image.fill(ground);
  QPainter p(&image);
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(0, 0, width() - 1, height() - 1);
  const POINT* pix = PixelPoints();
  // A rectangle of size 2 covers 3 by 3 pixels and so centres on x + 1, y + 1, the same shift the
  // curve has.
  for (int i = 0; i < GetCount(); ++i)
    p.drawRect(pix[i].x, pix[i].y, 2, 2);
  auto polyline = [&p](const std::vector<POINT>& line) {
    for (std::size_t i = 1; i < line.size(); ++i)
      p.drawLine(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y);
  };
  std::vector<POINT> mirror;
  polyline(CurvePolyline(&mirror));
  polyline(mirror);
  if (ShowsGrid())
  {
    QPen dots(QColor(80, 80, 80), 1, Qt::DotLine);
    p.setPen(dots);
    p.setBackground(ground);
    // Fills the gaps between the dots with the ground colour, so the grid stands out where it
    // crosses the curve.
    p.setBackgroundMode(Qt::OpaqueMode);
    const int cw = width();
    const int ch = height();
    // A width of 202 gives lines at 50, 100 and 150; 200 is too close to the edge. The test for a
    // step above 0 prevents an endless loop in a tiny control.
    for (int x = cw / 4; cw / 4 > 0 && x < cw - 10; x += cw / 4)
      p.drawLine(x, 0, x, ch - 1);
    for (int y = ch / 4; ch / 4 > 0 && y < ch - 10; y += ch / 4)
      p.drawLine(0, y, cw - 1, y);
  }
  return image;
}

void CCurveCtrl::paintEvent(QPaintEvent*)
{
  SetClientSize(width(), height());
  Redraw();
  QPainter p(this);
  p.drawImage(0, 0, Render());
}

// A parent that is not a CCurveCtrlOwner is simply not told.
void CCurveCtrl::Notify(POINT pt)
{
  if (auto* owner = dynamic_cast<CCurveCtrlOwner*>(parentWidget()))
    owner->OnCurveMouse(pt.x, pt.y);
}

void CCurveCtrl::Changed()
{
  update();
  if (parentWidget())
    parentWidget()->update();
}

void CCurveCtrl::OnLButtonDown(UINT nFlags, POINT pt)
{
  Notify(pt);
  // The scales must fit the present size before the click is converted, even if no paint has come
  // first.
  SetClientSize(width(), height());
  if (MouseDown(pt, (nFlags & MK_SHIFT) != 0))
    Changed();
}

void CCurveCtrl::OnMouseMove(UINT nFlags, POINT pt)
{
  Notify(pt);
  OnSetCursor(pt);
  // Without a button held this returns FALSE, so hovering just updates the owner and the hint.
  if (MouseMove(pt, (nFlags & MK_SHIFT) != 0))
    Changed();
}

void CCurveCtrl::OnLButtonUp(UINT nFlags, POINT pt)
{
  Notify(pt);
  if (MouseUp(pt, (nFlags & MK_SHIFT) != 0, (nFlags & MK_CONTROL) != 0))
    Changed();
}

void CCurveCtrl::OnRButtonDown(POINT pt)
{
  SetClientSize(width(), height());
  if (RightDown(pt))
    Changed();
}

// Shows the hint in the frame's message text while the mouse is inside the border; the cursor
// shape itself is set in the constructor.
BOOL CCurveCtrl::OnSetCursor(POINT pt)
{
  const bool inside = pt.x >= 1 && pt.y >= 1 && pt.x < width() - 1 && pt.y < height() - 1;
  if (CMDIFrameWnd* frame = AfxGetMainWnd())
    frame->SetMessageText(inside ? LoadString(IDS_CURVE_CTRL_HINT) : std::string(" "));
  return TRUE;
}

namespace {

// Reports Shift and Ctrl but no mouse buttons; whether a drag is going on is known from the
// model's capture flag.
UINT FlagsOf(const QMouseEvent* e)
{
  UINT flags = 0;
  if (e->modifiers() & Qt::ShiftModifier)
    flags |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier)
    flags |= MK_CONTROL;
  return flags;
}

POINT PointOf(const QMouseEvent* e)
{
  const QPoint p = e->position().toPoint();
  return POINT{p.x(), p.y()};
}

} // namespace

void CCurveCtrl::mousePressEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonDown(FlagsOf(e), PointOf(e));
  else if (e->button() == Qt::RightButton)
    OnRButtonDown(PointOf(e));
}

// Qt keeps sending moves here while a button is held, even outside the control; the model limits
// such positions.
void CCurveCtrl::mouseMoveEvent(QMouseEvent* e)
{
  OnMouseMove(FlagsOf(e), PointOf(e));
}

void CCurveCtrl::mouseReleaseEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonUp(FlagsOf(e), PointOf(e));
}

void CCurveCtrl::enterEvent(QEnterEvent* e)
{
  const QPoint p = e->position().toPoint();
  OnSetCursor(POINT{p.x(), p.y()});
}

void CCurveCtrl::leaveEvent(QEvent*)
{
  // A point outside the control takes the hint away.
  OnSetCursor(POINT{-1, -1});
}
