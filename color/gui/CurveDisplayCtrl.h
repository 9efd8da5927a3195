#pragma once
// CCurveDisplayCtrl: the window of the ink lightness curve (color/
// CurveDisplay.h): a framed plot on silver with the control points, the
// traced curve and, on a plot higher than 100 pixels, a dotted grid. The
// mouse edits the curve; the owner hears every step.
#include "color/CurveDisplay.h"

#include <QImage>
#include <QWidget>

class CCurveDisplayCtrl : public QWidget, public CCurveDisplay
{
public:
  static constexpr int IDC_CURVE = 1023;
  explicit CCurveDisplayCtrl(QWidget* parent = nullptr);

  // The control as it paints, at its size.
  QImage Render();

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void Draw(QPainter& painter);
};
