/*
 * Ties each CWnd to its Qt widget by storing the object's address in a dynamic property of the
 * widget, and carries out window calls on that widget. FromWidget reads the address back while
 * climbing the parents, and GetParentFrame builds on it. Timers live in a map by id and belong to
 * the object. The methods that act on the widget do not check it for null, unlike the constructor
 * and destructor.
 */
#include "platform/gui/Wnd.h"

#include "platform/gui/Frame.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace {
const char kWndProperty[] = "orvo_cwnd";
}

CWnd::CWnd(QWidget* self) : m_pWidget(self)
{
  if (m_pWidget)
    m_pWidget->setProperty(kWndProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

CWnd::~CWnd()
{
  for (auto& t : m_timers)
    delete t.second;
  if (m_pWidget)
    m_pWidget->setProperty(kWndProperty, QVariant());
}

CWnd* CWnd::FromWidget(const QWidget* widget)
{
  for (const QWidget* w = widget; w; w = w->parentWidget())
  {
    QVariant v = w->property(kWndProperty);
    if (v.isValid())
      return reinterpret_cast<CWnd*>(v.value<quintptr>());
  }
  return nullptr;
}

void CWnd::SetWindowText(const std::string& text)
{
  m_pWidget->setWindowTitle(QString::fromStdString(text));
}

std::string CWnd::GetWindowText() const
{
  return m_pWidget->windowTitle().toStdString();
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
  BOOL wasVisible = m_pWidget->isVisible();
  switch (nCmdShow)
  {
  case SW_HIDE:
    m_pWidget->hide();
    break;
  case SW_SHOWMAXIMIZED:
    m_pWidget->showMaximized();
    break;
  case SW_SHOWMINIMIZED:
    m_pWidget->showMinimized();
    break;
  case SW_SHOWNA:
  case SW_SHOWNOACTIVATE:
  {
    bool old = m_pWidget->testAttribute(Qt::WA_ShowWithoutActivating);
    // The attribute is set only around show(), so later shows activate the window as before.
    m_pWidget->setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_pWidget->show();
    m_pWidget->setAttribute(Qt::WA_ShowWithoutActivating, old);
    break;
  }
  case SW_RESTORE:
  case SW_SHOWNORMAL:
    m_pWidget->showNormal();
    break;
  default:
    m_pWidget->show();
    break;
  }
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
  return m_pWidget->isVisible();
}

void CWnd::EnableWindow(BOOL bEnable)
{
  m_pWidget->setEnabled(bEnable != 0);
}

void CWnd::Invalidate(BOOL)
{
  // Goes through the virtual InvalidateRect, so an override there sees full repaints too, as a
  // null rectangle.
  InvalidateRect(nullptr);
}

void CWnd::InvalidateRect(const RECT* rc, BOOL)
{
  // RECT excludes its right and bottom edges, while a QRect made from two points includes both:
  // left 10 and right 20 become columns 10 to 19.
  if (rc)
    m_pWidget->update(QRect(QPoint(rc->left, rc->top), QPoint(rc->right - 1, rc->bottom - 1)));
  else
    m_pWidget->update();
}

void CWnd::UpdateWindow()
{
  if (m_pWidget->isVisible())
    m_pWidget->repaint();
}

void CWnd::GetClientRect(RECT* rc) const
{
  *rc = {0, 0, m_pWidget->width(), m_pWidget->height()};
}

void CWnd::GetWindowRect(RECT* rc) const
{
  QPoint tl = m_pWidget->mapToGlobal(QPoint(0, 0));
  QRect frame = m_pWidget->isWindow() ? m_pWidget->frameGeometry() : QRect(tl, m_pWidget->size());
  *rc = {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

BOOL CWnd::CreateChildControl(const QRect& rect, QWidget* parent, UINT nID)
{
  if (!parent)
    return FALSE;
  // setParent hides the widget, hence the show() below; the geometry is relative to the new
  // parent, so it follows.
  m_pWidget->setParent(parent);
  m_pWidget->setGeometry(rect);
  SetDlgCtrlID(nID);
  m_pWidget->show();
  return TRUE;
}

void CWnd::SetFocus()
{
  m_pWidget->setFocus(Qt::OtherFocusReason);
}

UINT CWnd::SetTimer(UINT nIDEvent, UINT nElapse)
{
  // A reference into the map: a new id starts as null and is filled in below, while a known id
  // keeps its timer and its single connection.
  QTimer*& timer = m_timers[nIDEvent];
  if (!timer)
  {
    timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [this, nIDEvent] { OnTimer(nIDEvent); });
  }
  timer->start(static_cast<int>(nElapse));
  return nIDEvent;
}

BOOL CWnd::KillTimer(UINT nIDEvent)
{
  auto it = m_timers.find(nIDEvent);
  if (it == m_timers.end())
    return FALSE;
  // A timer may kill itself from its own OnTimer: delete it later.
  it->second->stop();
  it->second->deleteLater();
  // Erased at once, so SetTimer with this id makes a fresh timer even before the old one is
  // deleted.
  m_timers.erase(it);
  return TRUE;
}

CFrameWnd* CWnd::GetParentFrame() const
{
  for (QWidget* w = m_pWidget->parentWidget(); w; w = w->parentWidget())
  {
    CWnd* wnd = CWnd::FromWidget(w);
    if (auto* frame = dynamic_cast<CFrameWnd*>(wnd))
      return frame;
    // FromWidget may have climbed past w already.
    if (wnd)
      w = wnd->GetSafeHwnd(); // continue above that window
  }
  return nullptr;
}
