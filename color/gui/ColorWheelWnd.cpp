/*
 * Shows the wheel computed by the CColorWheel base and turns mouse input into picks. paintEvent
 * and Render both go through Draw, so an image made off screen refreshes the same cached disc as
 * the window does. A left click reaches m_onPicked only when PickColor accepts the point.
 */
#include "color/gui/ColorWheelWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

QCursor EyedropperCursor()
{
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A pipette lying from the bottom-left tip up to the bulb at the top right.
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
  // The wide white stroke goes down first and the narrower black one over it, which leaves a white
  // rim that shows on dark colours.
  p.drawLine(2, 29, 20, 11);
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(2, 29, 20, 11);
  p.setBrush(Qt::black);
  p.setPen(QPen(Qt::white, 1));
  p.drawEllipse(QPoint(24, 7), 5, 5);
  p.drawLine(17, 8, 23, 14);
  p.end();
  return QCursor(pixmap, 1, 30);
}

QCursor OpenCrossCursor()
{
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  // The arms stop at 12 and resume at 20, so the pixels around the hot spot (16, 16) stay clear.
  for (const QColor& colour : {QColor(Qt::white), QColor(Qt::black)})
  {
    p.setPen(QPen(colour, colour == Qt::white ? 3 : 1));
    p.drawLine(16, 2, 16, 12);
    p.drawLine(16, 20, 16, 30);
    p.drawLine(2, 16, 12, 16);
    p.drawLine(20, 16, 30, 16);
  }
  p.end();
  return QCursor(pixmap, 16, 16);
}

CColorWheelWnd::CColorWheelWnd(QWidget* parent) : QWidget(parent)
{
  setFixedSize(SIZE + 4, SIZE + 8);
  // Without tracking, Qt sends moves only while a button is held, and the cursor would not change
  // on a plain hover.
  setMouseTracking(true);
  SetClientOrigin(0, 0);
}

void CColorWheelWnd::Draw(QPainter& painter)
{
  // The disc is made again only for a new lightness or window size; other
  // paint events draw the image made last.
  if (m_nLightness != m_nPaintedLightness || size() != m_paintedSize)
  {
    SetClientOrigin(0, 0);
    Paint();
    m_nPaintedLightness = m_nLightness;
    m_paintedSize = size();
  }
  // The QImage wraps m_image without copying it. The stride is passed because the rows are packed
  // at SIZE * 3 bytes, while QImage would otherwise assume rows padded to four.
  const QImage disc(m_image.data(), SIZE, SIZE, SIZE * 3, QImage::Format_BGR888);
  painter.drawImage(m_left, m_top, disc);
  if (m_nBoundary > 0)
  {
    QPolygon outline;
    for (int i = 0; i < m_nBoundary; ++i)
      outline << QPoint(m_aBoundary[i].x, m_aBoundary[i].y);
    painter.setPen(QPen(OutlineBlack() ? Qt::black : Qt::white, 1));
    painter.drawPolyline(outline); // not closed: the last hue is not joined to the first
  }
}

QImage CColorWheelWnd::Render()
{
  QImage image(size(), QImage::Format_RGB32);
  // A new QImage has undefined pixels, and the disc image does not cover the whole window.
  image.fill(palette().color(QPalette::Window));
  QPainter painter(&image);
  Draw(painter);
  return image;
}

void CColorWheelWnd::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  Draw(painter);
}

void CColorWheelWnd::OnLButtonDown(int x, int y)
{
  if (PickColor(x, y) && m_onPicked)
    m_onPicked(m_pickedColor, m_nPickedHue);
}

void CColorWheelWnd::mousePressEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonDown(e->position().toPoint().x(), e->position().toPoint().y());
  QWidget::mousePressEvent(e);
}

void CColorWheelWnd::mouseMoveEvent(QMouseEvent* e)
{
  const QPoint at = e->position().toPoint();
  if (InsideDisc(at.x(), at.y()))
    setCursor(EyedropperCursor());
  else
    unsetCursor();
  QWidget::mouseMoveEvent(e);
}
