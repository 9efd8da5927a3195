#include "platform/gui/NotifySlider.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>

CNotifySliderCtrl::CNotifySliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent), CWnd(this)
{
}

void CNotifySliderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
  QWidget* parent = parentWidget();
  if (event->button() == Qt::LeftButton && parent)
  {
    // Synchronous, like the release the parent would get itself: the
    // thumb is still held while the parent handles it.
    QMouseEvent forwarded(QEvent::MouseButtonRelease, QPointF(0, 0), parent->mapToGlobal(QPointF(0, 0)),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QPointer<CNotifySliderCtrl> self(this);
    QCoreApplication::sendEvent(parent, &forwarded);
    // The parent may have closed and deleted its controls.
    if (!self)
      return;
  }
  QSlider::mouseReleaseEvent(event);
}
