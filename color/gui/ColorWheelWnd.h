#pragma once
// CColorWheelWnd: the window of the colour wheel (color/ColorWheel.h). It
// paints the disc and the gamut outline, reports a click inside the disc to
// its owner with the picked colour and hue, and shows an eyedropper over the
// disc.
#include "color/ColorWheel.h"

#include <QImage>
#include <QWidget>

#include <functional>

class CColorWheelWnd : public QWidget, public CColorWheel
{
public:
  explicit CColorWheelWnd(QWidget* parent = nullptr);

  // The window as it paints: the disc at the current lightness, made again
  // only when the lightness or the window size changed since the last paint.
  QImage Render();
  // What the owner receives for a pick (the picked a, b and chroma are the
  // wheel's members).
  std::function<void(COLORREF colour, int hue)> m_onPicked;

  void OnLButtonDown(int x, int y);

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

private:
  void Draw(QPainter& painter);
  int m_nPaintedLightness = -1;
  QSize m_paintedSize;
};

// The eyedropper (hot spot at its tip, bottom left) and the cross-hair with an
// open centre (hot spot in the middle), drawn here rather than loaded.
QCursor EyedropperCursor();
QCursor OpenCrossCursor();
