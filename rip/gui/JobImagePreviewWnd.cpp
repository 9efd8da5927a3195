/*
 * Keeps a picture twice: m_preview as given, and m_displayed, in which printed rows are inverted
 * and which is what gets painted. SetImage fills both and resets the progress, SetProgress moves
 * the edge of the inverted part, and Fit works out the target rectangle whenever the picture or
 * the window size changes.
 */
#include "rip/gui/JobImagePreviewWnd.h"

#include <QPainter>

#include <algorithm>

CJobImagePreviewWnd::CJobImagePreviewWnd(QWidget* parent) : QWidget(parent)
{
  // paintEvent fills the whole window itself, so Qt need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CJobImagePreviewWnd::SetImage(const BYTE* pixels, int width, int height)
{
  m_preview = QImage();
  m_displayed = QImage();
  m_nRow = m_nShownRow = 0;
  if (pixels && width > 0 && height > 0)
  {
    m_preview = QImage(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
    {
      // The input rows are packed without padding, while QImage aligns its rows to 4 bytes, so
      // each row is addressed separately. The casts keep the offset of a large picture from
      // overflowing int.
      const BYTE* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
      uchar* out = m_preview.scanLine(y);
      for (int x = 0; x < width; ++x)
      {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    }
    // A deep copy, so inverting rows here leaves the original to restore them from.
    m_displayed = m_preview.copy();
  }
  Fit();
  update();
}

void CJobImagePreviewWnd::Fit()
{
  m_fitted = QRect();
  if (m_preview.isNull())
    return;
  const std::int64_t cw = width(), ch = height(), w = m_preview.width(), h = m_preview.height();
  // Compares the aspect ratios by cross-multiplying, without rounding. A 200 x 100 picture in a
  // 100 x 100 window is 50 high, so top is 25 and the rectangle covers rows 25 to 74.
  if (w * ch >= cw * h)
  {
    const int top = static_cast<int>((ch - cw * h / w) / 2);
    m_fitted = QRect(QPoint(0, top), QPoint(static_cast<int>(cw) - 1, static_cast<int>(ch) - top - 1));
  }
  else
  {
    const int left = static_cast<int>((cw - ch * w / h) / 2);
    m_fitted = QRect(QPoint(left, 0), QPoint(static_cast<int>(cw) - left - 1, static_cast<int>(ch) - 1));
  }
}

void CJobImagePreviewWnd::SetProgress(int row)
{
  if (m_preview.isNull())
  {
    update();
    return;
  }
  m_nRow = std::clamp(row, 0, m_preview.height() - 1);
  RedrawProgress();
}

void CJobImagePreviewWnd::RedrawProgress()
{
  if (m_displayed.isNull() || m_nRow == m_nShownRow)
    return;
  // Rows 0 .. m_nRow - 1 are the preview inverted, the others its own.
  const int from = std::min(m_nRow, m_nShownRow), to = std::max(m_nRow, m_nShownRow);
  const int bytes = m_preview.width() * 3;
  // Works in both directions: going from 3 to 8 inverts rows 3 to 7, going back from 10 to 4
  // restores rows 4 to 9.
  for (int y = from; y < to; ++y)
  {
    const uchar* in = m_preview.constScanLine(y);
    uchar* out = m_displayed.scanLine(y);
    if (y < m_nRow)
      for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<uchar>(255 - in[i]);
    else
      std::copy(in, in + bytes, out);
  }
  m_nShownRow = m_nRow;
  update();
}

void CJobImagePreviewWnd::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgb(kBackground));
  if (!m_displayed.isNull() && m_fitted.isValid())
    painter.drawImage(m_fitted, m_displayed);
}

void CJobImagePreviewWnd::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  Fit();
}
