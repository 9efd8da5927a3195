#pragma once
// CNotifySliderCtrl: a slider that tells its parent when the user lets go of
// the mouse button on it, so that a dialog can act once the thumb is released
// instead of on every move. The parent gets a left-button release of its
// own, at its client point (0, 0) with no buttons or keys held, before the
// slider ends its drag; it cannot tell this release from one on its own
// surface. A slider without a parent releases normally and sends nothing.
#include "platform/gui/Wnd.h"

#include <QSlider>

class CNotifySliderCtrl : public QSlider, public CWnd
{
public:
  explicit CNotifySliderCtrl(QWidget* parent = nullptr);

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
