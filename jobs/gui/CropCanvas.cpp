/*
 * Shows a picture stretched to the window and lets the mouse draw, move or resize a crop rectangle
 * on it, in client pixels. A press picks one of three drag modes from the hit test, moves update
 * the rectangle through the crop rules, and the release reports the result through m_onRelease.
 * Rescale prepares the stretched picture when the size or picture changes; RenderFrame copies it
 * and inverts the outlines on top. Handle points are derived from the rectangle, so the two must
 * be changed together.
 */
#include "jobs/gui/CropCanvas.h"

#include "imaging/TiledImage.h"
#include "platform/gui/Dc.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

POINT PointOf(const QMouseEvent* e)
{
  const QPoint p = e->position().toPoint();
  return {p.x(), p.y()};
}

bool IsEmptyRect(const RECT& r)
{
  // Zero extent in either direction counts as empty; swapped edges do not.
  return r.left == r.right || r.top == r.bottom;
}

} // namespace

QImage CropPictureOf(CTiledImage* image)
{
  if (!image || image->m_nWidth <= 0 || image->m_nHeight <= 0)
    return {};
  QImage out(image->m_nWidth, image->m_nHeight, QImage::Format_RGB32);
  std::vector<BYTE> row(static_cast<std::size_t>(image->m_nWidth) * image->GetBytesPerPixel());
  for (int y = 0; y < image->m_nHeight; ++y)
  {
    image->ReadRow(row.data(), y);
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < image->m_nWidth; ++x)
    {
      // 24-bit pixels are stored blue, green, red. Other images are read as one byte per pixel, an
      // index into the palette or a grey level without one.
      if (image->m_nBits == 24)
      {
        const BYTE* p = &row[static_cast<std::size_t>(x) * 3];
        dst[x] = qRgb(p[2], p[1], p[0]);
      }
      else
      {
        const BYTE v = row[static_cast<std::size_t>(x)];
        const RGBQUAD* pal = image->m_pPalette;
        dst[x] = pal ? qRgb(pal[v].rgbRed, pal[v].rgbGreen, pal[v].rgbBlue) : qRgb(v, v, v);
      }
    }
  }
  return out;
}

CCropCanvas::CCropCanvas() : QWidget(nullptr, Qt::Window)
{
  // Without tracking, Qt sends moves only while a button is held, and the cursor would not change
  // on hovering over a handle.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCropCanvas::SetPicture(QImage picture, double widthCm, double heightCm, bool keepAspect)
{
  m_picture = std::move(picture);
  m_dWidthCm = widthCm;
  m_dHeightCm = heightCm;
  m_bKeepAspect = keepAspect;
  // A new picture drops the old rectangle, so a caller has to set the crop after this call, not
  // before.
  m_rcCrop = m_rcMove = {};
  m_ptDown = {-1, -1};
  m_bNewRect = m_bMoving = m_bSizing = FALSE;
  Rescale();
  update();
}

void CCropCanvas::SetCropRect(const RECT& rc)
{
  m_rcCrop = rc;
  JobCropHandles(m_rcCrop, m_aptHandle);
  update();
}

JOBCROPCANVAS CCropCanvas::Geometry() const
{
  return {width(), height(), m_dWidthCm, m_dHeightCm};
}

void CCropCanvas::Rescale()
{
  // At least one pixel each way, since a QImage of zero size is null and could not be drawn on.
  const QSize size(std::max(width(), 1), std::max(height(), 1));
  if (m_picture.isNull())
  {
    m_scaled = QImage(size, QImage::Format_RGB32);
    m_scaled.fill(Qt::white);
  }
  else
    m_scaled = m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_RGB32);
  m_back = QImage(size, QImage::Format_RGB32);
}

const QImage& CCropCanvas::RenderFrame()
{
  if (m_back.size() != m_scaled.size())
    m_back = QImage(m_scaled.size(), QImage::Format_RGB32);
  // A plain byte copy works because both images are RGB32 and of equal size. Starting from a fresh
  // copy also keeps inverted outlines of the last frame from cancelling new ones.
  std::memcpy(m_back.bits(), m_scaled.constBits(), static_cast<std::size_t>(m_scaled.sizeInBytes()));
  CDC dc(&m_back);
  dc.SetROP2(R2_NOT);
  dc.SelectStockObject(NULL_BRUSH);
  if (!IsEmptyRect(m_rcCrop))
  {
    dc.Rectangle(m_rcCrop.left, m_rcCrop.top, m_rcCrop.right, m_rcCrop.bottom);
    // Each square is centred on its point: a handle at x = 100 covers pixels 97 to 102.
    for (const POINT& h : m_aptHandle)
      dc.PatBlt(h.x - 3, h.y - 3, 6, 6, DSTINVERT); // a grey square under NOT: the inverse
  }
  // During a move the old rectangle stays visible along with the new one.
  if (m_bMoving)
    dc.Rectangle(m_rcMove.left, m_rcMove.top, m_rcMove.right, m_rcMove.bottom);
  return m_back;
}

void CCropCanvas::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.drawImage(0, 0, RenderFrame());
}

void CCropCanvas::resizeEvent(QResizeEvent* e)
{
  // The rectangle stands for a part of the picture, so it is stretched with
  // it; left in place it would no longer show the values the dialog holds.
  // Before the aspect is restored: that resize comes as an event of its own.
  const QSize old = e->oldSize();
  // An old size without area gives no ratio to scale by.
  if (!IsEmptyRect(m_rcCrop) && old.width() > 0 && old.height() > 0 && old != size())
  {
    // An edge at 100 in a client 400 wide goes to 150 when the width becomes 600. The product is
    // taken in double, so the division does not truncate.
    const auto scale = [](LONG v, int from, int to) {
      return static_cast<LONG>(std::lround(static_cast<double>(v) * to / from));
    };
    SetCropRect({scale(m_rcCrop.left, old.width(), width()), scale(m_rcCrop.top, old.height(), height()),
                 scale(m_rcCrop.right, old.width(), width()), scale(m_rcCrop.bottom, old.height(), height())});
  }
  if (m_bKeepAspect && isVisible())
  {
    // The width leads and the height follows. The nested resize finds the height already right,
    // which ends the recursion, and does the rescaling this call skips.
    const int h = JobCropCanvasHeightFor(width(), m_dWidthCm, m_dHeightCm);
    if (h != height())
    {
      resize(width(), h);
      return;
    }
  }
  Rescale();
}

void CCropCanvas::UpdateCursor(POINT pt)
{
  int handle = -1;
  const JobCropHit hit = JobCropHitTest(m_rcCrop, pt, &handle);
  m_bInside = hit == JobCropHit::Inside;
  m_bOnHandle = hit == JobCropHit::Handle;
  m_nHandle = handle;
  // In handle order; handles i and i + 4 lie opposite each other and share a shape.
  static const Qt::CursorShape kHandleCursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                    Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                    Qt::SizeBDiagCursor, Qt::SizeHorCursor};
  if (m_bInside)
    setCursor(Qt::SizeAllCursor);
  else if (m_bOnHandle)
    setCursor(kHandleCursors[handle]);
  else
    unsetCursor();
}

void CCropCanvas::mousePressEvent(QMouseEvent* e)
{
  if (e->button() != Qt::LeftButton)
    return;
  const POINT pt = PointOf(e);
  // Tested again at the press point, so the mode does not depend on an earlier move event.
  UpdateCursor(pt);
  // Qt sends the moves and the release to the widget the press went to.
  m_ptDown = pt;
  m_bMoving = m_bInside;
  m_bSizing = !m_bInside && m_bOnHandle;
  m_bNewRect = !m_bInside && !m_bOnHandle;
  m_rcMove = m_rcCrop;
}

void CCropCanvas::mouseMoveEvent(QMouseEvent* e)
{
  const POINT pt = PointOf(e);
  // A negative x marks that no drag is under way.
  if (m_ptDown.x < 0)
  {
    UpdateCursor(pt);
    return;
  }
  const JOBCROPCANVAS c = Geometry();
  // New and moved rectangles are worked out from the press point, and a move leaves m_rcCrop alone
  // until the release. A resize rewrites m_rcCrop at every step and starts from the previous
  // step's result.
  if (m_bNewRect)
    SetCropRect(JobCropNewRect(c, m_ptDown, pt));
  else if (m_bMoving)
    m_rcMove = JobCropMovedRect(c, m_rcCrop, m_ptDown, pt);
  else if (m_bSizing)
  {
    m_rcCrop = JobCropResizedRect(c, m_rcCrop, m_nHandle, pt);
    JobCropHandles(m_rcCrop, m_aptHandle);
  }
  update();
}

void CCropCanvas::mouseReleaseEvent(QMouseEvent* e)
{
  if (e->button() != Qt::LeftButton || m_ptDown.x < 0)
    return;
  const POINT pt = PointOf(e);
  const bool dragged = pt.x != m_ptDown.x || pt.y != m_ptDown.y;
  if (dragged)
  {
    // Applies the release point as a last move. It has to run before the mode flags are cleared
    // below.
    mouseMoveEvent(e);
    if (m_bMoving)
      m_rcCrop = m_rcMove;
  }
  m_bNewRect = m_bMoving = m_bSizing = FALSE;
  m_ptDown = {-1, -1};
  if (!dragged)
    return;
  SetCropRect(m_rcCrop);
  if (m_onRelease)
    m_onRelease(m_rcCrop);
}

void CCropCanvas::closeEvent(QCloseEvent* e)
{
  // The window stays alive; its owner decides through m_onClose what closing means.
  e->ignore();
  if (m_onClose)
    m_onClose();
}
