#pragma once
// Comparing a window's picture with a kept one so that other fonts pass: the
// share of 8 x 8 blocks whose mean colour differs by more than 40 in a
// channel. Text in another font moves a few blocks, a control that moves or
// grows moves whole rows of them.
#include <QImage>

#include <cstdlib>

inline double DifferingBlockShare(const QImage& a, const QImage& b)
{
  const QSize blocks(a.width() / 8, a.height() / 8);
  const QImage sa = a.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage sb = b.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  int differing = 0;
  for (int y = 0; y < blocks.height(); ++y)
    for (int x = 0; x < blocks.width(); ++x)
    {
      const QRgb p = sa.pixel(x, y), q = sb.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 || std::abs(qBlue(p) - qBlue(q)) > 40)
        ++differing;
    }
  return static_cast<double>(differing) / (blocks.width() * blocks.height());
}
