#include "workbench/PopupDialog.h"

#include "platform/gui/MessageBox.h"
#include "workbench/Workbench.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

CPopupDialog* g_pPopup = nullptr;
BOOL g_bPopupActive = FALSE;

// The events a popup keeps away from other windows: button presses and key
// presses, in the client area and on frames.
bool IsExaminedEvent(QEvent::Type type)
{
  switch (type)
  {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::NonClientAreaMouseButtonPress:
  case QEvent::NonClientAreaMouseButtonDblClick:
  case QEvent::KeyPress:
    return true;
  default:
    return false;
  }
}

bool IsWithin(const QWidget* widget, const QWidget* window)
{
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w == window)
      return true;
  return false;
}

} // namespace

CPopupDialog::CPopupDialog(UINT nIDTemplate, QWidget* parent) : QDialog(parent), m_nIDTemplate(nIDTemplate)
{
  ClosePopupDialog();
  g_pPopup = this;
  g_bPopupActive = TRUE;
}

CPopupDialog::~CPopupDialog()
{
  // Deleted some other way than ClosePopupDialog (with its parent): nobody
  // may reach it any more.
  if (g_pPopup == this)
  {
    g_pPopup = nullptr;
    g_bPopupActive = FALSE;
  }
}

BOOL CPopupDialog::DestroyWindow()
{
  g_bPopupActive = FALSE;
  hide();
  return TRUE;
}

void CPopupDialog::OnPaletteColor(int, COLORREF, int) {}

void ClosePopupDialog()
{
  CPopupDialog* popup = g_pPopup;
  g_pPopup = nullptr;
  g_bPopupActive = FALSE;
  if (popup)
  {
    popup->DestroyWindow();
    delete popup;
  }
}

CPopupDialog* GetPopupDialog()
{
  return g_pPopup;
}

void SetPopupActive(BOOL bActive)
{
  g_bPopupActive = bActive;
}

BOOL IsPopupActive()
{
  return g_bPopupActive;
}

BOOL FilterPopupMessage(QObject* target, QEvent* event)
{
  if (!g_pPopup || !g_bPopupActive || !IsExaminedEvent(event->type()))
    return FALSE;
  // Qt hands input to the top-level QWindow before the widget under it; only
  // the widget says where the input goes.
  auto* widget = qobject_cast<QWidget*>(target);
  if (!widget)
    return FALSE;
  if (IsWithin(widget, g_pPopup))
    return FALSE;
  CWorkbench& program = Workbench();
  if (QWidget* view = program.ActiveViewWindow(); view && IsWithin(widget, view))
    return FALSE;
  if (QWidget* palette = program.PalettePanel(); palette && IsWithin(widget, palette))
    return FALSE;
  if (g_pPopup->isVisible())
  {
    MessageBeep();
    return TRUE;
  }
  // Hidden: the popup has stepped aside; the filter stays off until a new
  // popup is made.
  g_bPopupActive = FALSE;
  return FALSE;
}

void NotifyPopupDialog(int code, COLORREF color, int index)
{
  if (g_pPopup && g_bPopupActive && g_pPopup->isVisible())
    g_pPopup->OnPaletteColor(code, color, index);
}
