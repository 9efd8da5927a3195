/*
 * Paints the curve held by the CCurveDisplay base and passes mouse events to it with the Shift and
 * Ctrl states. A paint runs in a fixed order: the client size goes to the base, ToPixels prepares
 * the control points, and Trace prepares the points the line is drawn through. The plot lies one
 * pixel inside the frame, hence the + 1 on points taken from the base.
 */
#include "color/gui/CurveDisplayCtrl.h"

#include "color/gui/ColorWheelWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CCurveDisplayCtrl::CCurveDisplayCtrl(QWidget* parent) : QWidget(parent)
{
  setObjectName(QString::number(IDC_CURVE));
  setCursor(OpenCrossCursor());
}

void CCurveDisplayCtrl::resizeEvent(QResizeEvent* e)
{
  SetClientSize(width(), height());
  QWidget::resizeEvent(e);
}

void CCurveDisplayCtrl::Draw(QPainter& painter)
{
  SetClientSize(width(), height());
  QColor ground = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Window);
  // The mask drops the alpha byte, so that any opaque or transparent white is replaced by silver.
  if ((ground.rgb() & 0xFFFFFF) == 0xFFFFFF)
    ground = QColor(192, 192, 192);
  painter.fillRect(rect(), ground);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(0, 0, width() - 1, height() - 1);
  ToPixels();
  for (int i = 0; i < m_nCount; ++i)
    painter.drawRect(m_pixels[i].x + 1, m_pixels[i].y + 1, 2, 2);
  if (HasGrid())
  {
    painter.setPen(QPen(QColor(80, 80, 80), 1, Qt::DotLine));
    // The grid quarters the control. Below 4 pixels a step is 0, and the s > 0 and t > 0 tests
    // then prevent an endless loop. The - 10 drops a line at the far edge: at width 258 the step
    // is 64, lines fall at 64, 128 and 192, and 256 is left out.
    const int s = width() / 4, t = height() / 4;
    for (int x = s; s > 0 && x < width() - 10; x += s)
      painter.drawLine(x, 0, x, height());
    for (int y = t; t > 0 && y < height() - 10; y += t)
      painter.drawLine(0, y, width(), y);
  }
  if (m_nCount < 1 || Trace() < 1)
    return;
  // The walk keeps each traced x within the segment of control points it is
  // in, and the y within the plot.
  POINT cp[MAX_POINTS + 1];
  std::copy(m_pixels, m_pixels + m_nCount, cp);
  // The last point is repeated so that cp[seg] stays valid when seg reaches m_nCount.
  cp[m_nCount] = cp[m_nCount - 1];
  painter.setPen(QPen(Qt::black, 1));
  QPoint from(1, m_traced[0].y + 1);
  int seg = 1, matches = 0;
  for (int i = 0; i < m_nTraced && matches < m_nCount; ++i)
  {
    POINT p = m_traced[i];
    if (p.x == cp[seg].x && p.y == cp[seg].y)
    {
      ++matches;
      seg = std::min(seg + 1, m_nCount);
    }
    // Neighbouring points may come in either x order, and std::clamp needs its low bound first.
    p.x = std::clamp(p.x, std::min(cp[seg - 1].x, cp[seg].x), std::max(cp[seg - 1].x, cp[seg].x));
    p.y = std::clamp(p.y, 0, std::max(m_nPlotHeight - 1, 0));
    const QPoint to(p.x + 1, p.y + 1);
    painter.drawLine(from, to);
    from = to;
  }
  // Carries the curve level with its last traced y to the right edge of the plot.
  painter.drawLine(from, QPoint(m_nPlotWidth + 1, m_traced[m_nTraced - 1].y + 1));
}

QImage CCurveDisplayCtrl::Render()
{
  QImage image(size(), QImage::Format_RGB32);
  QPainter painter(&image);
  Draw(painter);
  return image;
}

void CCurveDisplayCtrl::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  Draw(painter);
}

void CCurveDisplayCtrl::mousePressEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
  {
    const QPoint at = e->position().toPoint();
    ButtonDown(at.x(), at.y(), e->modifiers() & Qt::ShiftModifier);
    update();
  }
}

void CCurveDisplayCtrl::mouseMoveEvent(QMouseEvent* e)
{
  const QPoint at = e->position().toPoint();
  MouseMove(at.x(), at.y(), e->modifiers() & Qt::ShiftModifier);
  update();
}

void CCurveDisplayCtrl::mouseReleaseEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
  {
    const QPoint at = e->position().toPoint();
    ButtonUp(at.x(), at.y(), e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier);
    update();
  }
}
