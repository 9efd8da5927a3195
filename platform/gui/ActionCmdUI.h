#pragma once
// The update-handler state of a menu item or tool-bar button (a QAction).
// Used inside platform/gui only.
#include "platform/gui/CmdTarget.h"

#include <QAction>

class CActionCmdUI : public CCmdUI
{
public:
  explicit CActionCmdUI(QAction* action) : m_pAction(action) {}
  void Enable(BOOL bOn) override
  {
    CCmdUI::Enable(bOn);
    m_pAction->setEnabled(bOn != 0);
  }
  void SetCheck(int nCheck) override
  {
    CCmdUI::SetCheck(nCheck);
    m_pAction->setCheckable(true);
    m_pAction->setChecked(nCheck != 0);
  }
  void SetText(const char* text) override
  {
    CCmdUI::SetText(text);
    m_pAction->setText(QString::fromUtf8(text ? text : ""));
  }

private:
  QAction* m_pAction;
};
