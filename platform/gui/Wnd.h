#pragma once
// CWnd: what the program's windows have in common, as a companion of the Qt
// widget that is the window (the widget derives from both). It carries the
// window's command table, its timers by id, its text and its visibility.
#include "platform/gui/CmdTarget.h"
#include "platform/gui/CommandIds.h"

#include <map>
#include <string>

class QRect;
class QWidget;
class QTimer;
class QImage;
class CFrameWnd;

class CWnd : public CCmdTarget
{
public:
  explicit CWnd(QWidget* self);
  ~CWnd() override;

  QWidget* GetSafeHwnd() const { return m_pWidget; }
  // The CWnd of a widget, or of its nearest ancestor that has one.
  static CWnd* FromWidget(const QWidget* widget);

  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  void EnableWindow(BOOL bEnable);
  void Invalidate(BOOL bErase = TRUE);
  virtual void InvalidateRect(const RECT* rc, BOOL bErase = TRUE);
  void UpdateWindow();
  virtual void GetClientRect(RECT* rc) const;
  void GetWindowRect(RECT* rc) const; // screen coordinates
  void SetFocus();

  UINT GetDlgCtrlID() const { return m_nID; }
  void SetDlgCtrlID(UINT nID) { m_nID = nID; }
  // Makes the window a shown child of parent at rect with control id nID,
  // as controls made over a dialog's placeholder are; FALSE without a parent.
  BOOL CreateChildControl(const QRect& rect, QWidget* parent, UINT nID);

  // Timers by id: OnTimer(id) runs every nElapse milliseconds until killed.
  // Setting an id again restarts it with the new period.
  UINT SetTimer(UINT nIDEvent, UINT nElapse);
  BOOL KillTimer(UINT nIDEvent);
  BOOL HasTimer(UINT nIDEvent) const { return m_timers.count(nIDEvent) != 0; }
  virtual void OnTimer(UINT nIDEvent) {}

  // The frame the window lies in (a child frame for views), or nullptr.
  CFrameWnd* GetParentFrame() const;

  // The image a CClientDC of this window draws into; nullptr when the window
  // keeps none. FlushDrawing shows what was drawn into it.
  virtual QImage* GetDrawingSurface() { return nullptr; }
  virtual void FlushDrawing(int left, int top, int right, int bottom) {}

private:
  QWidget* m_pWidget;
  std::map<UINT, QTimer*> m_timers;
  UINT m_nID = 0;
};
