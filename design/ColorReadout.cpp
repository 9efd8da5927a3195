/*
 * Paints a small colour panel over the left end of a status bar. Show stores the values, sizes and
 * raises the widget and requests a repaint, and the paint handler then draws from the stored copy
 * alone. The panel is a child of the status bar, which owns it, and StatusColorReadout finds that
 * child again instead of making a second one.
 */
#include "design/ColorReadout.h"

#include "imaging/ColorModels.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr const char* kObjectName = "ColorReadout";

// A COLORREF keeps red in the lowest byte, so 0x0000FF is pure red.
QColor ToQColor(COLORREF c)
{
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
}

} // namespace

CColorReadout::CColorReadout(QWidget* statusBar) : QWidget(statusBar)
{
  setObjectName(kObjectName);
  // Promises Qt that every pixel gets painted, so paintEvent must begin by filling the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
}

void CColorReadout::Show(const COLORREADOUT& readout, int* readoutWidth)
{
  m_readout = readout;
  // Text starts at x = 150, so the 180 leaves 30 pixels behind it. The width never shrinks: a text
  // of 100 raises 200 to 280, and a shorter one later keeps 280.
  const int textWidth = QFontMetrics(font()).horizontalAdvance(QString::fromStdString(readout.text));
  *readoutWidth = std::max(*readoutWidth, textWidth + 180);
  setGeometry(0, 0, *readoutWidth, std::max(parentWidget() ? parentWidget()->height() : 0, 19));
  raise();
  show();
  update();
}

void CColorReadout::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), QColor(192, 192, 192));
  const COLORREADOUT& r = m_readout;
  if (r.swatches)
  {
    // QRect includes both corner points, so this is 30 by 10 pixels. The back swatch goes first
    // because the fore swatch covers its upper left part.
    p.fillRect(QRect(QPoint(30, 6), QPoint(59, 15)), ToQColor(r.back));
    p.fillRect(QRect(QPoint(10, 3), QPoint(39, 12)), ToQColor(r.fore));
  }
  p.fillRect(QRect(QPoint(70, 3), QPoint(139, 15)), ToQColor(r.colour));
  if (r.index >= 0)
  {
    const int grey = RgbToGray(static_cast<int>(r.colour & 0xFF), static_cast<int>(r.colour >> 8 & 0xFF),
                               static_cast<int>(r.colour >> 16 & 0xFF));
    // White digits on dark colours and black on light ones keep the index readable.
    p.setPen(grey < 120 ? QColor(255, 255, 255) : QColor(0, 0, 0));
    p.drawText(QRect(100, 3, 40, 13), Qt::AlignLeft | Qt::AlignVCenter, QString::number(r.index));
  }
  p.setPen(QColor(0, 0, 0));
  p.drawText(QRect(150, 2, std::max(width() - 150, 0), 15), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(r.text));
}

CColorReadout* StatusColorReadout(QWidget* statusBar)
{
  if (!statusBar)
    return nullptr;
  // The class has no meta-object of its own: found by name and type.
  for (QObject* child : statusBar->children())
    if (auto* existing = dynamic_cast<CColorReadout*>(child); existing && child->objectName() == kObjectName)
      return existing;
  return new CColorReadout(statusBar);
}
