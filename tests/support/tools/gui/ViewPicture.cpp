/*
 * Copies the bench's composed buffer into an image at the offset of its visible rectangle, then
 * XORs the canvas's line operations over it; pixels outside the image are dropped, and other
 * operation kinds are not drawn.
 */
#include "tests/support/tools/gui/ViewPicture.h"

#include <QPainter>

QImage ViewPicture(CToolBench& bench, QSize size)
{
  CDisplayBuffer buffer = bench.Compose();
  const RECT v = buffer.m_rcVisible;
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkGray);
  for (int y = 0; y < buffer.Height(); ++y)
    for (int x = 0; x < buffer.Width(); ++x)
      if (image.valid(v.left + x, v.top + y))
        image.setPixel(v.left + x, v.top + y, 0xFF000000 | buffer.ColourAt(x, y));
  QPainter p(&image);
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  for (const CANVASOP& op : bench.Canvas().ShowsNow())
    if (op.kind == CANVASOP::Line)
    {
      // COLORREF keeps red in the low byte, so 0x0000FF becomes QColor(255, 0, 0).
      const COLORREF c = op.colour;
      p.setPen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
      p.drawLine(op.box.left, op.box.top, op.box.right, op.box.bottom);
    }
  return image;
}
