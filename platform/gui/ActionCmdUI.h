#pragma once
// The update-handler state of a menu item or tool-bar button (a QAction).
// Used inside platform/gui only.
#include "platform/gui/CmdTarget.h"
#include "platform/gui/Resources.h"

#include <QAction>

// The property of a menu item's QAction that holds the key shown for it.
inline constexpr char kMenuKeyProperty[] = "orvo_key";

// A menu item's text: the label, and the key after a tab, where the menu
// shows it in its own column.
inline QString MenuActionText(const std::string& label, const std::string& key)
{
  QString text = QString::fromStdString(label);
  if (!key.empty())
    text += QLatin1Char('\t') + QString::fromStdString(key);
  return text;
}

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
  // A new text keeps the key the item was given: the key a handler's text
  // names need not be the one that sends the command.
  void SetText(const char* text) override
  {
    CCmdUI::SetText(text);
    std::string label, named;
    SplitMenuText(text ? text : "", &label, &named);
    m_pAction->setText(MenuActionText(label, m_pAction->property(kMenuKeyProperty).toString().toStdString()));
  }

private:
  QAction* m_pAction;
};
