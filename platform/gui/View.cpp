/*
 * Keeps each view's picture in m_backBuffer and shows it from there. Invalidation collects stale
 * areas in m_rgnInvalid, and the next paintEvent has OnDraw renew them before copying the buffer
 * to the screen. A CClientDC draws into the same buffer and, when destroyed, passes its dirty
 * rectangle to FlushDrawing, which schedules a repaint without marking anything stale.
 */
#include "platform/gui/View.h"

#include "platform/gui/Document.h"
#include "platform/gui/Frame.h"

#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cstring>

CView::CView() : QWidget(nullptr), CWnd(this)
{
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent covers the exposed area from the buffer, so Qt need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CView::~CView()
{
  if (m_pDocument)
    m_pDocument->RemoveView(this);
}

BOOL CView::OnCmdMsg(UINT nID, CmdCode code, CCmdUI* pCmdUI)
{
  if (OnOwnCmdMsg(nID, code, pCmdUI))
    return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, code, pCmdUI);
}

QImage* CView::GetDrawingSurface()
{
  // A new buffer loses the old picture, so the whole view becomes stale. At zero width or height
  // the old buffer stays, which may be a null image; callers test for that.
  if (m_backBuffer.size() != size() && width() > 0 && height() > 0)
  {
    m_backBuffer = QImage(size(), QImage::Format_RGB32);
    m_backBuffer.fill(Qt::white);
    m_rgnInvalid = QRegion(rect());
  }
  return &m_backBuffer;
}

void CView::FlushDrawing(int left, int top, int right, int bottom)
{
  // right and bottom are exclusive, while QRect's corner points are inclusive: 0 to 10 covers
  // pixels 0 to 9.
  if (right > left && bottom > top)
    update(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void CView::InvalidateRect(const RECT* rc, BOOL)
{
  InvalidateView(rc ? QRect(QPoint(rc->left, rc->top), QPoint(rc->right - 1, rc->bottom - 1)) : QRect());
}

void CView::InvalidateView(const QRect& r)
{
  m_rgnInvalid += r.isNull() ? rect() : r;
  update(r.isNull() ? rect() : r);
}

void CView::ScrollWindow(int dx, int dy, const RECT* rc)
{
  QImage* buffer = GetDrawingSurface();
  if (buffer->isNull())
    return;
  QRect r = rc ? QRect(QPoint(rc->left, rc->top), QPoint(rc->right - 1, rc->bottom - 1)) : rect();
  r &= buffer->rect();
  if (r.isEmpty())
    return;
  // Only pixels that land inside r again are moved. With r spanning x 0 to 99 and dx 10, src is 0
  // to 89 and dst 10 to 99, leaving 0 to 9 to be drawn.
  const QRect src = r.translated(-dx, -dy) & r;
  const QRect dst = src.translated(dx, dy);
  if (!src.isEmpty())
  {
    // Rows are moved through a copy: source and destination overlap.
    const QImage part = buffer->copy(src);
    const int bytes = src.width() * 4;
    for (int y = 0; y < part.height(); ++y)
      std::memcpy(buffer->scanLine(dst.top() + y) + dst.left() * 4, part.constScanLine(y), static_cast<size_t>(bytes));
  }
  // Saved before r is subtracted, because the stale pixels have moved along with the picture.
  const QRegion pending = m_rgnInvalid & r;
  m_rgnInvalid -= r;
  m_rgnInvalid += pending.translated(dx, dy) & r;
  m_rgnInvalid += QRegion(r) - QRegion(dst);
  update(r);
}

void CView::paintEvent(QPaintEvent* e)
{
  QImage* buffer = GetDrawingSurface();
  if (buffer->isNull())
    return;
  // What Invalidate asked for is drawn into the buffer first; a plain repaint
  // only shows the buffer, rubber bands included.
  QRegion invalid = m_rgnInvalid.intersected(rect());
  if (!invalid.isEmpty())
  {
    // Cleared before OnDraw, so an invalidation made while drawing is kept for the next paint.
    m_rgnInvalid = QRegion();
    // One box encloses all stale parts, so areas between them are whitened and redrawn too.
    QRect box = invalid.boundingRect();
    CDC dc(buffer);
    dc.IntersectClipRect(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
    dc.FillSolidRect(box.left(), box.top(), box.width(), box.height(), 0xFFFFFF);
    OnDraw(&dc);
  }
  QPainter p(this);
  p.drawImage(e->rect(), *buffer, e->rect());
}

void CView::resizeEvent(QResizeEvent* e)
{
  QWidget::resizeEvent(e);
  m_rgnInvalid = QRegion(rect());
}

void CView::focusInEvent(QFocusEvent* e)
{
  QWidget::focusInEvent(e);
  if (auto* frame = dynamic_cast<CMDIChildWnd*>(GetParentFrame()))
    if (frame->GetActiveView() != this)
      frame->SetActiveView(this);
}

CClientDC::CClientDC(CWnd* pWnd) : m_pWnd(pWnd)
{
  QImage* surface = pWnd ? pWnd->GetDrawingSurface() : nullptr;
  if (!surface)
  {
    // A window without a surface: drawing goes nowhere.
    m_scratch = QImage(1, 1, QImage::Format_RGB32);
    surface = &m_scratch;
  }
  Attach(surface);
}

CClientDC::~CClientDC()
{
  QRect r = TakeDirtyRect();
  if (m_pWnd && !r.isEmpty())
    m_pWnd->FlushDrawing(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}
