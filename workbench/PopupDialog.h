#pragma once
// The single modeless popup dialog of image operations, which the windows of
// several subsystems derive from, and its message filter.
#include "platform/core/Types.h"

#include <QDialog>

class QEvent;
class QObject;

// A modeless dialog of an image operation. Making one closes any other;
// while it is visible, clicks and keys anywhere but in it, the active view
// and the palette panel are swallowed with a beep.
class CPopupDialog : public QDialog
{
public:
  CPopupDialog(UINT nIDTemplate, QWidget* parent);
  ~CPopupDialog() override;
  // Clears the active flag, then closes the window.
  virtual BOOL DestroyWindow();
  // A colour was picked in the palette panel; nothing in the base.
  virtual void OnPaletteColor(int code, COLORREF color, int index);
  UINT m_nIDTemplate;
};

// Destroys the current popup's window and deletes it.
void ClosePopupDialog();
CPopupDialog* GetPopupDialog();
void SetPopupActive(BOOL bActive);
BOOL IsPopupActive();
// Called first by the application's message pre-translation: TRUE swallows
// the event.
BOOL FilterPopupMessage(QObject* target, QEvent* event);
// A palette pick, for the popup when it exists, is active and is visible.
void NotifyPopupDialog(int code, COLORREF color, int index);
